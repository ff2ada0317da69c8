#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <array>
#include <cstdint>
#include <optional>

class QIODevice;

// The instrument data file: a raw image of the instrument's numbered
// parameters, one value text per line, each line ended by CR LF, with no
// header. Files written by every version of the program must load into
// every other, so the layout is fixed to the byte:
//
//   short form, 26 lines: the value texts of parameters 0 to 25 (the user
//       block and its checksum), written when the instrument reports no
//       serial number;
//   long form, 65 lines: parameters 0 to 63, then the serial-number line,
//       the number without leading zeros between two blanks (" 12345 ").
//
// A value text is the first six characters of the instrument's reply to
// "!VE n" (a sign position and five digits, " 00100" or "-00250"), written
// as it came.
//
// Loading is stricter than the layout needs: every field (a line with the
// blanks around it removed) must be a plain decimal number, an optional
// minus sign and digits, 2 to 8 characters long. Each loaded field is sent
// inside "!SE n <field>", and the instrument takes further numbers in that
// command as writes of the following parameters, so a field such as
// "0 0 0" would overwrite parameters the file never meant to touch. Files
// the program writes always pass, because a block is only saved when every
// value text in it passes the same rule and the block's checksum holds.
namespace DataFile {
inline constexpr int ShortFormFields = 26; // parameters 0 to 25
inline constexpr int LongFormFields = 65;  // parameters 0 to 63 and the serial number
inline constexpr int SerialField = 64;     // index of the serial number in ParamText
inline constexpr int MinFieldLength = 2;
inline constexpr int MaxFieldLength = 8;
// Bytes the reader takes at most before the reading has ended; a file that
// has not ended by then is not a data file (see DataFileReader).
inline constexpr long long MaxReadBytes = 1024 * 1024;
inline constexpr int ValueTextLength = 6; // characters kept of a "!VE" reply
inline constexpr int LastUserParameter = 25;
inline constexpr int LastParameter = 63;
inline constexpr char Filter[] = "Text (*.txt)|*.txt";
} // namespace DataFile

// Entries 0 to 63: the value text of the parameter with that number; 64:
// the serial-number field of a loaded file; 65 is never used.
using ParamTextTable = std::array<QString, 66>;

// What the data file operations keep between runs: the value texts last
// read from an instrument or a file, and the serial number last read from
// an instrument. Lives as long as the main window.
struct DataFileState
{
    ParamTextTable ParamText;
    // The serial number from the last successful ReadUnitSerial; keeps its
    // value when a read fails.
    double UnitSerial = 0;
};

// One wrap-around addition of the block checksum: sum and value taken
// modulo 65536, added, and the result as a signed 16-bit number.
std::int16_t AddWord16(long long sum, long long value);

// Whether a field (already trimmed, or not) is a plain decimal number, an
// optional minus sign and at least one digit, 2 to 8 characters after the
// blanks around it are removed.
bool isPlainNumberField(QStringView text);
// The value of such a field; empty for any other text.
std::optional<long long> plainNumberValue(QStringView text);

// Whether block first..last with its checksum parameter is intact in
// ParamText: every value text of the block and the checksum text is a
// plain number, and the checksum's value equals -1 minus the 16-bit
// wrap-around sum of the block. A block beyond the highest parameter read
// (highestRead <= last) counts as intact.
bool VerifyBlockChecksum(const ParamTextTable &ParamText, int highestRead, int first, int last,
                         int checksum);

// The value text kept of a "!VE" reply line: its first six characters, but
// never the CR that ends a shorter reply (the text before the CR).
QString valueTextFromReply(const QString &replyLine);

// The serial-number line without its CR LF: one blank, the number in
// decimal without leading zeros, one blank.
QString serialLine(double unitSerial);

// The bytes of a data file holding ParamText 0 to highestParameter (25 or
// 63), and after 63 the serial-number line.
QByteArray dataFileText(const ParamTextTable &ParamText, int highestParameter, double unitSerial);

// The outcome of reading a data file: F fields were stored into ParamText
// (26 for a short-form file, 65 for a long-form one), and whether the file
// is unusable.
struct DataFileRead
{
    int F = 0;
    bool FileFieldCorrupt = false;
};

// The field reader, fed the file's bytes as they come (so a file of any
// size is read in small pieces and never held whole).
//
// A line ends at CR LF, or at a CR or LF standing alone. Each line is a
// field, stored into ParamText(0), ParamText(1), ... with the blanks
// (spaces, tabs) around it removed; a field that is no plain number of 2 to
// 8 characters marks the file corrupt (and is stored cut to a few
// characters). The file is a short-form file when it ends right after field
// 26, a long-form file when it reaches field 65 (anything after that is not
// read); ending anywhere else marks it corrupt. A file that has not ended
// within its first MaxReadBytes bytes is taken as one that cannot be read:
// corrupt, and nothing more of it is read, so a huge file chosen by mistake
// does not hold the window for minutes.
class DataFileReader
{
public:
    explicit DataFileReader(ParamTextTable &ParamText) : m_paramText(ParamText) {}

    // Takes the next bytes of the file; nothing more is looked at once the
    // reading has ended (done()).
    void feed(QByteArrayView bytes);
    // The end of the file; after it done() is true.
    void finish();
    // The file could not be read further: marks it corrupt and ends.
    void fail();

    bool done() const { return m_done; }
    DataFileRead result() const { return DataFileRead{m_fields, m_corrupt}; }

private:
    void endLine();
    void finishField();

    static constexpr int StoredFieldLength = 16;

    ParamTextTable &m_paramText;
    QString m_field;         // the field's first characters from its first non-blank
    long long m_length = 0;  // characters since the first non-blank
    long long m_trimmed = 0; // length up to and including the last non-blank
    bool m_lineStarted = false;
    bool m_afterCR = false; // the last byte was a CR ending a line
    long long m_bytes = 0;  // bytes taken so far
    int m_fields = 0;
    bool m_corrupt = false;
    bool m_done = false;
};

// Reads a whole text as a data file.
DataFileRead readDataFile(QByteArrayView text, ParamTextTable &ParamText);
// Reads from an open device until the reading ends or the device does.
DataFileRead readDataFile(QIODevice &device, ParamTextTable &ParamText);
// Opens and reads the file at path; a file that cannot be opened or read
// is corrupt. The file is closed in every case.
DataFileRead readDataFileAt(const QString &path, ParamTextTable &ParamText);

// Writes contents to path through QSaveFile, so an existing file stays
// whole until the new one is complete. Empty on success, else the reason.
std::optional<QString> writeDataFileAt(const QString &path, const QByteArray &contents);
