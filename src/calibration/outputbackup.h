#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <optional>

// An older instrument's four output settings (parameters 0001, 0003, 0004,
// 0005) kept on disk while a calibration has replaced them by the standard
// set, one small text file per unit identity in a folder of its own. The
// file is written (through the save-file helper) before the standard
// settings go out and removed once the settings are back on the instrument,
// so settings that a lost instrument, a closed program or a crash kept from
// coming back are offered again the next time that unit is identified.
class OutputBackupStore
{
public:
    explicit OutputBackupStore(QString folder = QString()) : m_folder(std::move(folder)) {}

    void setFolder(const QString &folder) { m_folder = folder; }
    QString folder() const { return m_folder; }

    // Keeps the four reply texts for the unit; false (with errorString():
    // the file and the reason) when the file could not be written whole. A
    // file kept before stays as it was then.
    bool save(const QString &unitId, const QStringList &replies);
    // The kept texts of the unit; empty when none are kept or the file is
    // not one of ours.
    std::optional<QStringList> load(const QString &unitId) const;
    // Forgets the unit's kept texts.
    void remove(const QString &unitId);
    // Whether any unit's settings are kept.
    bool isEmpty() const;
    QString errorString() const { return m_error; }

    // The file of a unit: its identity with every character other than a
    // letter or digit written as "_" and its code, so no identity can name
    // another path.
    QString fileFor(const QString &unitId) const;

private:
    QString m_folder;
    QString m_error;
};

// The output settings as commands. A reply or a kept line stands for a
// setting only when its leading number is a whole count that fits the
// instrument's 16-bit word (-32768 to 65535); any other text (no number, a
// fraction, a number out of range such as 400 nines) is refused before a
// command is built from it, so nothing but a plain count ever goes out.
namespace OutputSettings {

// The four parameters, in the order they are kept and written back.
inline constexpr std::array<int, 4> Parameters{1, 3, 4, 5};
// What the messages call them, in the same order.
inline constexpr std::array<const char *, 4> Names{"filter (0001)", "units (0003)",
                                                   "range low (0004)", "range high (0005)"};

// The count a reply or kept text stands for; empty when it is none.
std::optional<int> countOf(QStringView text);
// "!SE " + the four-digit parameter + " " + the count of text ("!SE 0005
// 1000"); empty when the text is no count.
std::optional<QString> writeCommand(int parameter, QStringView text);
// The four commands that write texts (in the order of Parameters) back;
// empty when any of them is no count, and then firstRefused (when given)
// is the index of the first such text.
std::optional<QStringList> restoreCommands(const QStringList &texts, int *firstRefused = nullptr);
// A text as a message quotes it: without CR and LF, and cut to 20
// characters with "..." when longer.
QString quoted(const QString &text);

} // namespace OutputSettings
