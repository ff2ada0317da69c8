// The six-character read of an option bit (ParamFlag) on any reply: a word
// only when the first six characters hold a number; a bit written back only
// into a 16-bit word, changing that one bit and nothing else, in a command
// of the form "!SE 22 v".
//
// The first byte picks the bit (0..17, so two are out of range) and whether
// it is set or cleared; the rest is the reply line.
#include "link/commands.h"
#include "link/instrument.h"
#include "link/numbers.h"

#include "fuzzsupport.h"

#include <QRegularExpression>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const int bit = (data[0] & 0x7F) % 18;
    const bool set = (data[0] & 0x80) != 0;
    const QString reply = inputLatin1(data + 1, size - 1);

    const std::optional<int> word = flagWordOfReply(reply);
    check(word.has_value() == leadingNumberIfAny(QStringView(reply).left(6)).has_value());
    // Whatever follows the sixth character is not read.
    check(flagWordOfReply(reply.left(6)) == word);
    if (!word)
        return 0;
    // Six characters hold at most a sign and five digits' worth.
    check(*word >= -99999 && *word <= 999999);

    const std::optional<int> written = wordWithFlag(*word, bit, set);
    const bool writable = bit <= 15 && *word >= -32768 && *word <= 65535;
    check(written.has_value() == writable);
    if (!written)
        return 0;
    check(*written >= -32768 && *written <= 65535);
    const unsigned mask = 1u << bit;
    const unsigned before = static_cast<unsigned>(*word) & 0xFFFFu;
    const unsigned after = static_cast<unsigned>(*written) & 0xFFFFu;
    check(((before ^ after) & ~mask) == 0);
    check(((after & mask) != 0) == set);

    static const QRegularExpression form(QStringLiteral("^!SE 22 -?\\d+$"));
    const QString command = Commands::setCommand(22, Commands::NumberForm::Plain, *written);
    check(form.match(command).hasMatch());
    check(command.mid(7).toInt() == *written);
    return 0;
}
