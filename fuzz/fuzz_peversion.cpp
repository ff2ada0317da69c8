// The version-resource reader of Windows program files on any bytes: never a
// crash; a version it finds is always four parts of 0 to 65535 that the
// version comparison reads; and a well-formed file built around the input's
// first eight bytes always reads back exactly those four parts, also with
// the rest of the input appended after the image.
#include "updater/peversion.h"
#include "updater/versionnumber.h"

#include "../autotests/support/tinype.h"

#include "fuzzsupport.h"

#include <QByteArray>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void checkShape(const std::optional<QString> &version)
{
    if (!version)
        return;
    const QStringList parts = version->split(QLatin1Char('.'));
    if (parts.size() != 4 || !VersionNumber(*version))
        std::abort();
    for (const QString &p : parts) {
        bool ok = false;
        const uint v = p.toUInt(&ok);
        if (!ok || v > 65535)
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray input = inputBytes(data, size);
    checkShape(peFileVersion(input));

    TinyPe::Options o;
    for (int i = 0; i < 4; ++i) {
        const qsizetype at = 2 * i;
        o.version[std::size_t(i)] = std::uint16_t(
            (at < input.size() ? static_cast<unsigned char>(input[at]) : 0) |
            (at + 1 < input.size() ? static_cast<unsigned char>(input[at + 1]) << 8 : 0));
    }
    o.pe32plus = size % 2;
    const QString expected = QStringLiteral("%1.%2.%3.%4")
                                 .arg(o.version[0])
                                 .arg(o.version[1])
                                 .arg(o.version[2])
                                 .arg(o.version[3]);
    if (peFileVersion(TinyPe::build(o) + input.mid(8)) != expected)
        std::abort();
    return 0;
}
