// The unit identity (text from the instrument) in the setup report and its
// default file name: never a crash, the name stays one plain file name in
// the chosen folder, and the report keeps its 30 lines whatever the texts.
#include "files/setupreport.h"

#include "fuzzsupport.h"

#include <QByteArray>
#include <QDate>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString text = inputLatin1(data, size);

    const QString name = SetupReport::defaultFileName(text, QDate(2020, 12, 25));
    if (name.size() != text.size() + 19 || !name.endsWith(QLatin1String("_25122020_Setup.txt")))
        std::abort();
    for (const QChar c : name.chopped(4)) {
        const char16_t u = c.unicode();
        if (!((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') ||
              u == ' ' || u == '-' || u == '_'))
            std::abort();
    }

    const QByteArray report =
        SetupReport::reportText([&](const char *) { return text; }, QDate(2020, 12, 25));
    if (report.count('\n') != SetupReport::LineCount ||
        report.count('\r') != SetupReport::LineCount || !report.endsWith("\r\n") ||
        report.count("\r\n") != SetupReport::LineCount)
        std::abort();
    return 0;
}
