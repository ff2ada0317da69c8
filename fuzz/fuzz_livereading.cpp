// The live reading ("!L" reply) on any text: the kept text, the shown text
// and the plotted value keep their promises.
#include "devicetests/livereading.h"

#include "fuzzsupport.h"

#include <QString>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString buffer = inputLatin1(data, size);
    const QString kept = withReadingBlank(buffer);
    // Nothing lost: the reply stands whole behind at most one added blank.
    if (buffer.isEmpty() ? !kept.isEmpty() : !kept.endsWith(buffer))
        std::abort();
    const bool blankAdded = !buffer.isEmpty() && buffer.front() != QLatin1Char('-');
    if (kept.size() != buffer.size() + (blankAdded ? 1 : 0))
        std::abort();
    if (blankAdded && kept.front() != QLatin1Char(' '))
        std::abort();
    const QString shown = displayTextOf(kept);
    if (shown.endsWith(QLatin1Char('\r')) && !kept.endsWith(QStringLiteral("\r\r")))
        std::abort();
    if (const std::optional<double> v = readingValue(shown)) {
        if (!std::isfinite(*v))
            std::abort();
        // A plotted value is a plain number: digits, at most one point, an
        // optional sign, blanks around it.
        const QString t = shown.trimmed();
        if (t.count(QLatin1Char('.')) > 1 || t.isEmpty())
            std::abort();
        for (qsizetype i = 0; i < t.size(); ++i) {
            const QChar c = t.at(i);
            const bool sign = i == 0 && (c == QLatin1Char('-') || c == QLatin1Char('+'));
            if (!sign && c != QLatin1Char('.') && !c.isDigit())
                std::abort();
        }
        if ((*v < 0) != (t.front() == QLatin1Char('-') && *v != 0))
            std::abort();
    }
    return 0;
}
