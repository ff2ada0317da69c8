/*
 * Keeps four output settings per unit in a small text file and turns such texts back into write
 * commands. save and load share one layout: a header line, then one line per reply in the order of
 * OutputSettings::Parameters. load checks only the layout, not the numbers; restoreCommands does
 * that before any command is handed out.
 */
#include "outputbackup.h"

#include "link/commands.h"
#include "link/numbers.h"
#include "platform/savefile.h"

#include <QDir>
#include <QFile>

#include <cmath>

namespace {
// load compares the first line with this exactly, so changing it makes files already kept
// unreadable.
const QByteArray kHeader = "txsetup output settings 0001 0003 0004 0005";
constexpr int kCount = 4;
constexpr qint64 kMaxFile = 4096;
} // namespace

QString OutputBackupStore::fileFor(const QString &unitId) const
{
    QString name;
    for (const QChar c : unitId) {
        // "AB-1" becomes "AB_002d1". The underscore is itself encoded, and the code has at least
        // four digits, so an escape cannot be confused with plain text.
        if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
            (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
            (c >= QLatin1Char('a') && c <= QLatin1Char('z')))
            name += c;
        else
            name += QStringLiteral("_%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
    }
    // No other identity yields a bare "_", because an escape always has digits after it.
    if (name.isEmpty())
        name = QStringLiteral("_");
    return QDir(m_folder).filePath(name + QStringLiteral(".outputs"));
}

bool OutputBackupStore::save(const QString &unitId, const QStringList &replies)
{
    if (m_folder.isEmpty() || !QDir().mkpath(m_folder)) {
        m_error = QStringLiteral("cannot make the folder %1").arg(m_folder);
        return false;
    }
    QByteArray text = kHeader + '\n';
    for (int i = 0; i < kCount; ++i) {
        // value() gives an empty text for a missing reply, so four lines are written in any case.
        // Line ends are removed because one inside a reply would shift the lines after it.
        QString r = replies.value(i);
        r.remove(QLatin1Char('\r'));
        r.remove(QLatin1Char('\n'));
        text += r.toLatin1() + '\n';
    }
    const QString path = fileFor(unitId);
    if (const std::optional<QString> reason = saveFileAt(path, text)) {
        m_error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), *reason);
        return false;
    }
    m_error.clear();
    return true;
}

std::optional<QStringList> OutputBackupStore::load(const QString &unitId) const
{
    if (m_folder.isEmpty())
        return std::nullopt;
    QFile file(fileFor(unitId));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QList<QByteArray> lines = file.read(kMaxFile).split('\n');
    // A file cut off after the third reply without a line end splits into four parts, not the five
    // needed, and is refused.
    if (lines.size() < kCount + 1 || lines.front() != kHeader)
        return std::nullopt;
    QStringList out;
    // The CR that save removed is put back, so the texts again end like replies.
    for (int i = 1; i <= kCount; ++i)
        out << QString::fromLatin1(lines.at(i)) + QLatin1Char('\r');
    return out;
}

void OutputBackupStore::remove(const QString &unitId)
{
    // With an empty folder the path would be relative to the current directory, and a file there
    // could be deleted.
    if (!m_folder.isEmpty())
        QFile::remove(fileFor(unitId));
}

bool OutputBackupStore::isEmpty() const
{
    if (m_folder.isEmpty())
        return true;
    return QDir(m_folder).entryList({QStringLiteral("*.outputs")}, QDir::Files).isEmpty();
}

namespace OutputSettings {

std::optional<int> countOf(QStringView text)
{
    const std::optional<double> v = leadingNumberIfAny(text);
    // "12.5" fails the whole-number test and 70000 the range test; both signed and unsigned 16-bit
    // values pass.
    if (!v || *v != std::trunc(*v) || *v < -32768 || *v > 65535)
        return std::nullopt; // NaN and infinity fail the comparisons too
    return static_cast<int>(*v);
}

std::optional<QString> writeCommand(int parameter, QStringView text)
{
    const std::optional<int> count = countOf(text);
    if (!count)
        return std::nullopt;
    return Commands::setCommand(parameter, Commands::NumberForm::FourDigit, *count);
}

std::optional<QStringList> restoreCommands(const QStringList &texts, int *firstRefused)
{
    QStringList commands;
    for (int i = 0; i < static_cast<int>(Parameters.size()); ++i) {
        const std::optional<QString> c =
            writeCommand(Parameters[static_cast<std::size_t>(i)], texts.value(i));
        // One bad text discards the commands already built, so a caller gets all four or none. A
        // bad third text sets firstRefused to 2, which is also its index in Names; on success
        // firstRefused is left untouched.
        if (!c) {
            if (firstRefused)
                *firstRefused = i;
            return std::nullopt;
        }
        commands << *c;
    }
    return commands;
}

QString quoted(const QString &text)
{
    QString t = text;
    t.remove(QLatin1Char('\r'));
    t.remove(QLatin1Char('\n'));
    // The line ends are removed before measuring; a text of 25 characters comes out as 23, the
    // dots included.
    return t.size() > 20 ? t.left(20) + QStringLiteral("...") : t;
}

} // namespace OutputSettings
