/*
 * Collects the multimeter's bytes into a line and extracts the measured value from it.
 * takeReceived appends each batch and reports when a line has ended; readingOf then chains
 * thirdItem and valueOf. An empty optional from either stage means there is no reading, which
 * keeps it distinct from a measured 0.
 */
#include "meterreply.h"

#include "link/numbers.h"

namespace MeterReply {

bool lineComplete(QStringView buffer)
{
    return !buffer.isEmpty() && buffer.back() == QLatin1Char('\r');
}

bool takeReceived(QString &buffer, QByteArrayView data, qsizetype maxLine)
{
    buffer += QString::fromLatin1(data);
    if (lineComplete(buffer))
        return true;
    // Tested only after the completeness check, so an overlong buffer that ends in CR still counts
    // as a line.
    if (buffer.size() > maxLine)
        buffer.clear(); // a stream without line ends is no reply
    return false;
}

std::optional<QString> thirdItem(QStringView buffer)
{
    // After two passes start is just behind the second comma: in "a,b,1.5" it goes from 0 to 2 to
    // 4, and the item is "1.5".
    qsizetype start = 0;
    for (int item = 0; item < 2; ++item) {
        const qsizetype comma = buffer.indexOf(QLatin1Char(','), start);
        if (comma < 0)
            return std::nullopt;
        start = comma + 1;
    }
    const qsizetype end = buffer.indexOf(QLatin1Char(','), start);
    return (end < 0 ? buffer.mid(start) : buffer.mid(start, end - start)).toString();
}

std::optional<double> valueOf(const Utils &utils, const QString &item, const QLocale &locale)
{
    const QString text = item.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    return ValLocal(utils, text, locale);
}

std::optional<double> readingOf(const Utils &utils, QStringView buffer, const QLocale &locale)
{
    const std::optional<QString> item = thirdItem(buffer);
    if (!item)
        return std::nullopt;
    return valueOf(utils, *item, locale);
}

} // namespace MeterReply
