// The transport's line assembly and echo check on any bytes from the
// instrument: SendNRecieve and SendCommandOnly against a device that answers
// each command line it hears with the next piece of the input.
//
// Checks: the result is true exactly when fFailRx is clear; a success came
// on the first try whose piece began with the command and its CR exactly
// (any other echo, in any letter case or byte, fails the try) and then held a
// whole line, which is Buffer, CR included and no other CR; without such a
// try the exchange fails after its tries (five, two while DacSetupAbort is
// set) with one device-lost message; the late reply of SendCommandOnly is
// empty or the start of what followed the echo, up to its first CR.
//
// Input: a flag byte (bit 0: DacSetupAbort), then pieces, each a length byte
// (taken modulo 100, so that a piece has crossed before the next try) and
// that many bytes.
#include "link/transport.h"
#include "link/utils.h"
#include "platform/scriptedprompts.h"
#include "platform/virtualclock.h"
#include "sim/simdevice.h"
#include "sim/simserialline.h"

#include "fuzzsupport.h"

#include <QCoreApplication>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>

namespace {

// Answers every line with the next piece; nothing when none is left.
class PieceDevice final : public SimDevice
{
public:
    std::deque<QByteArray> pieces;
    QList<QByteArray> heard;
    QList<QByteArray> answered;

    void receiveByte(char byte) override
    {
        m_line.append(byte);
        if (byte != '\r')
            return;
        heard << m_line;
        m_line.clear();
        QByteArray piece;
        if (!pieces.empty()) {
            piece = pieces.front();
            pieces.pop_front();
        }
        answered << piece;
        if (!piece.isEmpty() && line())
            line()->deviceSend(piece);
    }

private:
    QByteArray m_line;
};

// The reply line a piece gives a command, when its echo is right and a
// whole line follows.
std::optional<QByteArray> replyIn(const QByteArray &piece, const QByteArray &command)
{
    const QByteArray echo = command + '\r';
    if (!piece.startsWith(echo))
        return std::nullopt;
    const qsizetype end = piece.indexOf('\r', echo.size());
    if (end < 0)
        return std::nullopt;
    return piece.mid(echo.size(), end + 1 - echo.size());
}

QCoreApplication &application()
{
    static int argc = 1;
    static char name[] = "fuzz_transport";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    application();
    if (size == 0)
        return 0;
    Utils utils;
    utils.DacSetupAbort = (data[0] & 1) != 0;
    std::deque<QByteArray> pieces;
    for (std::size_t i = 1; i < size;) {
        const std::size_t n = std::min<std::size_t>(data[i] % 100, size - i - 1);
        pieces.emplace_back(reinterpret_cast<const char *>(data + i + 1),
                            static_cast<qsizetype>(n));
        i += 1 + n;
    }
    const std::deque<QByteArray> all = pieces;

    VirtualClock clock;
    ScriptedPrompts prompts;
    SimSerialLine port(clock);
    PieceDevice device;
    device.pieces = pieces;
    port.setDevice(&device);
    port.setLineSettings(QStringLiteral("2400,N,8,1"));
    port.open();
    Transport transport(clock, port, prompts, utils);

    // One exchange with a reply.
    const QByteArray command("!VE 04");
    const int tries = utils.DacSetupAbort ? 2 : 5;
    std::optional<QByteArray> expected;
    int expectedTry = 0;
    for (int k = 0; k < tries && k < static_cast<int>(all.size()); ++k) {
        if ((expected = replyIn(all[static_cast<size_t>(k)], command))) {
            expectedTry = k + 1;
            break;
        }
    }
    const bool ok = transport.SendNRecieve(QString::fromLatin1(command));
    check(ok == !transport.fFailRx);
    check(ok == expected.has_value());
    if (ok) {
        check(device.heard.size() == expectedTry);
        check(transport.Buffer.toLatin1() == *expected);
        check(transport.Buffer.endsWith(QLatin1Char('\r')));
        check(transport.Buffer.count(QLatin1Char('\r')) == 1);
        check(prompts.messageTexts().isEmpty());
    } else {
        check(device.heard.size() == tries);
        check(prompts.messageTexts().size() == 1);
    }
    for (const QByteArray &line : device.heard)
        check(line == command + '\r');
    // Never longer than its tries, their line limits and pauses allow.
    check(clock.now() <= Clock::ms(tries * 1500 + 100));

    // A command without a reply line; what came after its echo.
    const qsizetype before = device.heard.size();
    prompts.clear();
    const QByteArray zero("!Z");
    const bool zeroOk = transport.SendCommandOnly(QString::fromLatin1(zero));
    check(zeroOk == !transport.fFailRx);
    const qsizetype zeroTries = device.heard.size() - before;
    check(zeroTries >= 1 && zeroTries <= 5);
    check(zeroOk || (zeroTries == 5 && prompts.messageTexts().size() == 1));
    if (zeroOk) {
        const QByteArray &piece = device.answered.back();
        check(piece.startsWith(zero + '\r'));
        const QString late = transport.takeLateReply();
        if (!late.isEmpty()) {
            check(late.endsWith(QLatin1Char('\r')) && late.count(QLatin1Char('\r')) == 1);
            check(piece.mid(zero.size() + 1).startsWith(late.toLatin1()));
            check(Transport::isRefusal(late) == (late == QLatin1String("Error\r")));
        }
    }
    port.setDevice(nullptr);
    return 0;
}
