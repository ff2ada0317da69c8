/*
 * Turns parameter texts into the lines of a data file and back, and checks number fields and block
 * checksums. For reading, bytes go into DataFileReader::feed, each line end closes a field through
 * endLine and finishField, and finish or fail settles the result. Fields reach the caller's table
 * as they are read, so a corrupt file may have changed it before the result is known. For writing,
 * dataFileText builds the whole contents before writeDataFileAt saves them.
 */
#include "datafile.h"

#include "platform/savefile.h"

#include <QFile>
#include <QIODevice>

#include <cmath>

namespace {

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

QStringView trimBlanks(QStringView text)
{
    qsizetype from = 0;
    qsizetype to = text.size();
    while (from < to && isBlank(text.at(from)))
        ++from;
    while (to > from && isBlank(text.at(to - 1)))
        --to;
    return text.sliced(from, to - from);
}

long long low16(long long x)
{
    // The remainder takes the sign of x, so -1 stays -1 here and is then lifted to 65535.
    const long long r = x % 65536;
    return r < 0 ? r + 65536 : r;
}

} // namespace

std::int16_t AddWord16(long long sum, long long value)
{
    // Wraps into -32768 to 32767: 32767 + 1 gives 65536 % 65536 - 32768, which is -32768.
    const long long r = (low16(sum) + low16(value) + 32768) % 65536 - 32768;
    return static_cast<std::int16_t>(r);
}

std::optional<long long> plainNumberValue(QStringView text)
{
    const QStringView field = trimBlanks(text);
    // Checked before the digits are added up, so the field length limits how large value can grow.
    if (field.size() < DataFile::MinFieldLength || field.size() > DataFile::MaxFieldLength)
        return std::nullopt;
    const qsizetype digitsFrom = field.startsWith(QLatin1Char('-')) ? 1 : 0;
    if (digitsFrom == field.size())
        return std::nullopt;
    long long value = 0;
    for (qsizetype i = digitsFrom; i < field.size(); ++i) {
        const char16_t c = field.at(i).unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c - u'0');
    }
    return digitsFrom ? -value : value;
}

bool isPlainNumberField(QStringView text)
{
    return plainNumberValue(text).has_value();
}

bool VerifyBlockChecksum(const ParamTextTable &ParamText, int highestRead, int first, int last,
                         int checksum)
{
    // A block is checked only when reading went past its last parameter; otherwise it passes
    // unchecked.
    if (highestRead <= last)
        return true;
    long long sum = 0;
    for (int n = first; n <= last; ++n) {
        const std::optional<long long> v = plainNumberValue(ParamText.at(static_cast<size_t>(n)));
        if (!v)
            return false;
        sum = AddWord16(sum, *v);
    }
    const std::optional<long long> c =
        plainNumberValue(ParamText.at(static_cast<size_t>(checksum)));
    // Sum and checksum must add up to -1, so a sum of 5 needs a checksum of -6.
    return c && *c == -1 - sum;
}

QString valueTextFromReply(const QString &replyLine)
{
    QString text = replyLine.left(DataFile::ValueTextLength);
    const qsizetype cr = text.indexOf(QLatin1Char('\r'));
    if (cr >= 0)
        text.truncate(cr);
    return text;
}

QString serialLine(double unitSerial)
{
    // llround has no defined result for NaN or infinity, so these become 0.
    const long long n = std::isfinite(unitSerial) ? std::llround(unitSerial) : 0;
    return QLatin1Char(' ') + QString::number(n) + QLatin1Char(' ');
}

QByteArray dataFileText(const ParamTextTable &ParamText, int highestParameter, double unitSerial)
{
    QByteArray out;
    for (int n = 0; n <= highestParameter && n <= DataFile::LastParameter; ++n)
        out += ParamText.at(static_cast<size_t>(n)).toLatin1() + "\r\n";
    // Only a full table gets the serial line; a shorter one ends after its last parameter.
    if (highestParameter == DataFile::LastParameter)
        out += serialLine(unitSerial).toLatin1() + "\r\n";
    return out;
}

void DataFileReader::feed(QByteArrayView bytes)
{
    for (const char byte : bytes) {
        if (m_done)
            return;
        // Counted byte by byte, so the outcome does not depend on how the
        // file is split into reads.
        if (++m_bytes > DataFile::MaxReadBytes) {
            fail();
            return;
        }
        // The flag outlives the call, so a CR ending one chunk and the LF starting the next still
        // make one line end.
        if (m_afterCR) {
            m_afterCR = false;
            if (byte == '\n')
                continue; // the LF of a CR LF
        }
        if (byte == '\r') {
            endLine();
            m_afterCR = true;
            continue;
        }
        if (byte == '\n') {
            endLine();
            continue;
        }
        // Set for blanks too, so a last line of blanks without a line end still counts as a field
        // in finish.
        m_lineStarted = true;
        const QChar c = QLatin1Char(byte);
        if (isBlank(c) && m_length == 0)
            continue;
        // Storing stops at StoredFieldLength while m_length counts on, so a very long line takes
        // little memory and is still found too long.
        if (m_field.size() < StoredFieldLength)
            m_field += c;
        ++m_length;
        // Remembers where the last non-blank ended: "12" with two blanks after it has m_length 4
        // and m_trimmed 2.
        if (!isBlank(c))
            m_trimmed = m_length;
    }
}

void DataFileReader::endLine()
{
    finishField();
    m_field.clear();
    m_length = 0;
    m_trimmed = 0;
    m_lineStarted = false;
}

void DataFileReader::finishField()
{
    const QString field = m_field.left(static_cast<qsizetype>(
        std::min<long long>(m_trimmed, static_cast<long long>(m_field.size()))));
    m_paramText.at(static_cast<size_t>(m_fields)) = field;
    if (m_trimmed > DataFile::MaxFieldLength || !isPlainNumberField(field))
        m_corrupt = true;
    ++m_fields;
    // The long form is complete here, and feed ignores whatever follows.
    if (m_fields == DataFile::LongFormFields)
        m_done = true;
}

void DataFileReader::finish()
{
    if (m_done)
        return;
    // Any byte after field 26 has begun field 27, so a file that ends with
    // 26 fields ends right after the 26th: the short form.
    if (m_lineStarted)
        endLine();
    m_done = true;
    if (m_fields != DataFile::ShortFormFields && m_fields != DataFile::LongFormFields)
        m_corrupt = true;
}

void DataFileReader::fail()
{
    if (m_done)
        return;
    m_corrupt = true;
    m_done = true;
}

DataFileRead readDataFile(QByteArrayView text, ParamTextTable &ParamText)
{
    DataFileReader reader(ParamText);
    reader.feed(text);
    reader.finish();
    return reader.result();
}

DataFileRead readDataFile(QIODevice &device, ParamTextTable &ParamText)
{
    DataFileReader reader(ParamText);
    char chunk[4096];
    // A read error leads to fail and the end of the data to finish; both set m_done and so end the
    // loop.
    while (!reader.done()) {
        const qint64 got = device.read(chunk, sizeof chunk);
        if (got < 0)
            reader.fail();
        else if (got == 0)
            reader.finish();
        else
            reader.feed(QByteArrayView(chunk, got));
    }
    return reader.result();
}

DataFileRead readDataFileAt(const QString &path, ParamTextTable &ParamText)
{
    QFile file(path);
    // No reader exists yet, so a file that cannot be opened leaves ParamText as it was.
    if (!file.open(QIODevice::ReadOnly))
        return DataFileRead{0, true};
    const DataFileRead read = readDataFile(file, ParamText);
    file.close();
    return read;
}

std::optional<QString> writeDataFileAt(const QString &path, const QByteArray &contents)
{
    return saveFileAt(path, contents);
}
