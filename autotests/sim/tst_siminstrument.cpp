// The simulated instrument on the virtual clock, seen from the wire: echo and
// reply layouts, the three number forms, multi-value "!SE", the checksums kept
// by "!SU"/"!SC", the firmware variants and their parameter sets, the fault
// switches and the record of received lines.
#include "platform/virtualclock.h"
#include "sim/siminstrument.h"
#include "sim/simserialline.h"

#include <QSet>
#include <QTest>

#include <cmath>

namespace {

// The instrument on a 2400 baud line; every character that comes back is
// kept with the time it arrived.
struct SimRig
{
    // The clock is declared first because the line and the instrument are both built with a
    // reference to it, and members are initialised in the order of declaration.
    VirtualClock clock;
    SimSerialLine line{clock};
    SimInstrument instrument{clock};
    QByteArray output;
    QList<Clock::Micros> arrivals;
    // Unlike output and arrivals, this list is not cleared by send(), so it gathers the port
    // events of the rig's whole life.
    QList<SerialLine::Event> events;

    // Connects the instrument to the line and opens it, so that a test can send at once. The
    // lambdas keep a pointer to this rig, so it has to stay where it was built.
    SimRig()
    {
        line.setDevice(&instrument);
        line.setLineSettings(QStringLiteral("2400,N,8,1"));
        line.open();
        QObject::connect(&line, &SerialLine::received, &line, [this] {
            // Drains whatever is waiting in one go. Each character gets its own entry in arrivals,
            // so output[i] and arrivals[i] belong together.
            while (line.bytesWaiting() > 0) {
                output += line.readOne();
                arrivals << clock.now();
            }
        });
        QObject::connect(&line, &SerialLine::portEvent, &line,
                         [this](SerialLine::Event e) { events << e; });
    }

    // Sends the command with its CR and lets the line run until nothing more
    // is on its way; returns everything that came back.
    QByteArray send(const QByteArray &command)
    {
        // Cleared for each command, so that index 0 is the first character answered to this one.
        // The clock is not reset: the arrival times stay absolute, and a test that sends twice has
        // to measure from a time it noted itself.
        output.clear();
        arrivals.clear();
        line.write(command + '\r');
        // Runs the virtual time forward until nothing is scheduled. This is what makes the
        // exchange happen, and it also lets long reply delays pass without real waiting.
        clock.runUntilIdle();
        return output;
    }
    // As send(), checking the echo; returns what followed it.
    QByteArray reply(const QByteArray &command)
    {
        // Meant for commands whose echo comes back unchanged. Tests of silence, of an altered echo
        // or of "!Z" use send() and compare the whole answer.
        const QByteArray all = send(command);
        const QByteArray echo = command + '\r';
        if (!all.startsWith(echo)) {
            qWarning() << "bad echo" << all;
            // A text that equals none of the expected replies, so the caller's comparison fails
            // instead of passing on an empty remainder.
            return "<no echo>";
        }
        return all.mid(echo.size());
    }
    Clock::Micros charTime() const { return line.charTime(); }
};

using Params = std::array<int, SimInstrument::ParamCount>;

// Takes a snapshot of the whole parameter set straight from the object and not by "!VE", so that
// no time passes and no extra line gets into the record of received lines. Comparing two snapshots
// shows that nothing else changed.
Params paramsOf(const SimInstrument &instrument)
{
    // Value-initialised, so every element starts at 0 before the loop fills it.
    Params p{};
    for (int n = 0; n < SimInstrument::ParamCount; ++n)
        p[static_cast<size_t>(n)] = instrument.param(n);
    return p;
}

} // namespace

// Qt Test runs the private slots in the order declared and calls a test once for each row of the
// slot with the same name and "_data". Each test builds its own rig or instruments, so no
// parameter, fault or clock time carries over from one row to the next.
class TestSimInstrument : public QObject
{
    Q_OBJECT
private slots:
    void valueReplies_data();
    void valueReplies();
    void echoThenReplyPacedOnTheLine();
    void setCommands_data();
    void setCommands();
    void refusedWritesSetNothing_data();
    void refusedWritesSetNothing();
    void storeCommandsKeepChecksums();
    void checksumRule_data();
    void checksumRule();
    void identityAndUnitId();
    void variants_data();
    void variants();
    void highPressureRangingMatchesItsConfiguration();
    void liveReading_data();
    void liveReading();
    void measurement();
    void testLevelsAndRelayMask_data();
    void testLevelsAndRelayMask();
    void outputDacFollowsTestLevelAndPressure();
    void outputFollowsTheSquareRootOption_data();
    void outputFollowsTheSquareRootOption();
    void testFunctionsByIssue_data();
    void testFunctionsByIssue();
    void liveReadingNoise();
    void zeroAnswersWithEchoOnly();
    void otherLinesAnswerError_data();
    void otherLinesAnswerError();
    void faultsChangeTheAnswer_data();
    void faultsChangeTheAnswer();
    void silentHearsNothing();
    void replyDelayCountsFromTheEchoEnd();
    void echoAsHeardEndsOneCharacterAfterTheCommand();
    void stopAfterAnswersThatManyMore();
    void portErrorReachesTheHost();
    void receivedLinesRecordTimes();
    void garbageNeverStopsTheInstrument();
    void hostReopeningDropsAHalfLine();
};

void TestSimInstrument::valueReplies_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<int>("value"); // put into parameter 5 first
    QTest::addColumn<QByteArray>("reply");
    // The reply is a sign column, blank or minus, and five digits padded with zeros: 5000 gives "
    // 05000" and -250 gives "-00250". The parameter number may have one, two or four digits.
    QTest::newRow("two digits") << QByteArray("!VE 05") << 5000 << QByteArray(" 05000\r");
    QTest::newRow("plain") << QByteArray("!VE 5") << 5000 << QByteArray(" 05000\r");
    QTest::newRow("four digits") << QByteArray("!VE 0005") << 5000 << QByteArray(" 05000\r");
    QTest::newRow("negative") << QByteArray("!VE 05") << -250 << QByteArray("-00250\r");
    QTest::newRow("zero") << QByteArray("!VE 05") << 0 << QByteArray(" 00000\r");
    // Together with the next row this shows that a value is reported as it was stored, from -32768
    // to 65535. 65535 does not come back as -1, although the checksum counts it so.
    QTest::newRow("16-bit unsigned") << QByteArray("!VE 05") << 65535 << QByteArray(" 65535\r");
    QTest::newRow("16-bit signed") << QByteArray("!VE 05") << -32768 << QByteArray("-32768\r");
    // This row does not use the value column for its reply. Numbers run from 0 to 63, so 64 in the
    // next row is the first one refused.
    QTest::newRow("highest number") << QByteArray("!VE 63") << 0 << QByteArray(" 11231\r");
    QTest::newRow("past the last") << QByteArray("!VE 64") << 0 << QByteArray("Error\r");
    QTest::newRow("negative number") << QByteArray("!VE -1") << 0 << QByteArray("Error\r");
    QTest::newRow("no number") << QByteArray("!VE") << 0 << QByteArray("Error\r");
    QTest::newRow("not a number") << QByteArray("!VE x5") << 0 << QByteArray("Error\r");
    QTest::newRow("lower case") << QByteArray("!ve 05") << 0 << QByteArray("Error\r");
}

void TestSimInstrument::valueReplies()
{
    QFETCH(QByteArray, command);
    QFETCH(int, value);
    QFETCH(QByteArray, reply);
    SimRig rig;
    rig.instrument.setParam(5, value);
    // Parameter 63 holds a checksum that comes from the loaded variant, so the row puts a known
    // number there before viewing it.
    if (command == "!VE 63")
        rig.instrument.setParam(63, 11231);
    QCOMPARE(rig.reply(command), reply);
}

void TestSimInstrument::echoThenReplyPacedOnTheLine()
{
    SimRig rig;
    const Clock::Micros c = rig.charTime();
    QCOMPARE(rig.send("!VE 05"), QByteArray("!VE 05\r 05000\r"));
    // Heard when its CR has crossed (7 characters); the echo follows at
    // once, then the reply, each character one character time after the last.
    QCOMPARE(rig.instrument.received().size(), 1);
    QCOMPARE(rig.instrument.received().front().at, 7 * c);
    QCOMPARE(rig.arrivals.size(), 14);
    // Worked through: the first echo character comes at 8 c, the echo's CR (i = 6) at 14 c, the
    // blank that opens the reply (i = 7) at 15 c and the last CR (i = 13) at 21 c. There is no gap
    // between echo and reply.
    for (int i = 0; i < 14; ++i)
        QCOMPARE(rig.arrivals[i], (8 + i) * c);
}

void TestSimInstrument::setCommands_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QByteArray>("reply");
    // An empty list means that the command must leave all parameters as they were.
    QTest::addColumn<QList<int>>("changed"); // pairs: parameter, new value
    QTest::newRow("one value") << QByteArray("!SE 04 -250") << QByteArray("OK\r")
                               << QList<int>{4, -250};
    QTest::newRow("four-digit number")
        << QByteArray("!SE 0026 120") << QByteArray("OK\r") << QList<int>{26, 120};
    QTest::newRow("plain number") << QByteArray("!SE 7 -19999") << QByteArray("OK\r")
                                  << QList<int>{7, -19999};
    // The value is written here as "!VE" prints it, with a blank in the sign column, so two blanks
    // follow the number.
    QTest::newRow("file value text")
        << QByteArray("!SE 4  00250") << QByteArray("OK\r") << QList<int>{4, 250};
    QTest::newRow("blanks around the value")
        << QByteArray("!SE 0030 10050 ") << QByteArray("OK\r") << QList<int>{30, 10050};
    QTest::newRow("two values") << QByteArray("!SE 40 8211 529") << QByteArray("OK\r")
                                << QList<int>{40, 8211, 41, 529};
    // Several values go to consecutive parameters from the number given: seven from 32 on fill 32
    // to 38.
    QTest::newRow("seven values") << QByteArray("!SE 32 6000 6000 6000 8702 2409 4500 1772")
                                  << QByteArray("OK\r")
                                  << QList<int>{32,   6000, 33,   6000, 34,   6000, 35,
                                                8702, 36,   2409, 37,   4500, 38,   1772};
    QTest::newRow("up to the last")
        << QByteArray("!SE 62 7 8") << QByteArray("OK\r") << QList<int>{62, 7, 63, 8};
    // The first value would fit into 63, but the second would need 64. The whole command is
    // refused and 63 keeps its value, so the values have to be checked before any is stored.
    QTest::newRow("past the last")
        << QByteArray("!SE 63 7 8") << QByteArray("Error\r") << QList<int>{};
    QTest::newRow("no value") << QByteArray("!SE 04") << QByteArray("Error\r") << QList<int>{};
    QTest::newRow("fraction") << QByteArray("!SE 04 12.5") << QByteArray("Error\r") << QList<int>{};
    QTest::newRow("text value") << QByteArray("!SE 04 Error") << QByteArray("Error\r")
                                << QList<int>{};
    // As with a number past the end, the good first value must not be stored when a later one
    // cannot be read.
    QTest::newRow("one bad of two")
        << QByteArray("!SE 04 1 x") << QByteArray("Error\r") << QList<int>{};
    QTest::newRow("beyond 16 bits")
        << QByteArray("!SE 04 65536") << QByteArray("Error\r") << QList<int>{};
    QTest::newRow("bad number") << QByteArray("!SE 64 1") << QByteArray("Error\r") << QList<int>{};
    // The same sign column with a minus in it: after a four-digit number the value may follow
    // without a blank, so "0026-120" is parameter 26 and -120.
    QTest::newRow("leading-blank form, negative")
        << QByteArray("!SE 0026-120") << QByteArray("OK\r") << QList<int>{26, -120};
    // Exactly one blank belongs between "!SE" and the number. This row has none and the next has
    // two, and both are refused.
    QTest::newRow("no blank after the command")
        << QByteArray("!SE04 7") << QByteArray("Error\r") << QList<int>{};
    QTest::newRow("two blanks after the command")
        << QByteArray("!SE  04 7") << QByteArray("Error\r") << QList<int>{};
    QTest::newRow("letter after the number")
        << QByteArray("!SE 04x 7") << QByteArray("Error\r") << QList<int>{};
}

void TestSimInstrument::setCommands()
{
    QFETCH(QByteArray, command);
    QFETCH(QByteArray, reply);
    QFETCH(QList<int>, changed);
    SimRig rig;
    // Starts from the values before the command and puts in just the listed changes. Comparing all
    // parameters afterwards also catches a write to a wrong neighbour, or a checksum that moved
    // without a store command.
    Params expected = paramsOf(rig.instrument);
    // Steps through the pairs: {40, 8211, 41, 529} sets expected[40] to 8211 and then expected[41]
    // to 529. An empty list leaves the snapshot as it is.
    for (qsizetype i = 0; i + 1 < changed.size(); i += 2)
        expected[static_cast<size_t>(changed[i])] = changed[i + 1];
    QCOMPARE(rig.reply(command), reply);
    QCOMPARE(paramsOf(rig.instrument), expected);
}

void TestSimInstrument::refusedWritesSetNothing_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<bool>("refused");
    QTest::newRow("the refused parameter") << QByteArray("!SE 01 5") << true;
    // The values are for parameters 0 and 1. Parameter 1 is the refused one, so 1234 must not
    // reach parameter 0 either.
    QTest::newRow("among several") << QByteArray("!SE 0 1234 5") << true;
    QTest::newRow("another parameter") << QByteArray("!SE 02 1") << false;
}

void TestSimInstrument::refusedWritesSetNothing()
{
    QFETCH(QByteArray, command);
    QFETCH(bool, refused);
    SimRig rig;
    rig.instrument.refuseWritesTo(1);
    const Params before = paramsOf(rig.instrument);
    QCOMPARE(rig.reply(command), refused ? QByteArray("Error\r") : QByteArray("OK\r"));
    // Equality is compared with the flag, so a refused command must change nothing and an accepted
    // one must change something. The last row therefore needs parameter 2 to hold another value
    // than 1 beforehand.
    QCOMPARE(paramsOf(rig.instrument) == before, refused);
    // Taken back, the same write goes through.
    rig.instrument.refuseWritesTo(1, false);
    QCOMPARE(rig.reply(command), QByteArray("OK\r"));
}

void TestSimInstrument::storeCommandsKeepChecksums()
{
    SimRig rig;
    // A freshly built instrument has to start with both checksums matching, otherwise the checks
    // for invalid ones further down would prove nothing.
    QVERIFY(rig.instrument.userChecksumValid());
    QVERIFY(rig.instrument.calibrationChecksumValid());
    // Parameter 25 holds the checksum of the user block and parameter 63 that of the calibration
    // block. Both are noted here because the later checks compare with how far they move.
    const int user = rig.instrument.param(25);
    const int calibration = rig.instrument.param(63);

    // A set leaves the block's checksum as it was until the block is stored.
    rig.reply("!SE 05 2500");
    // Parameter 27 counts in the calibration block and parameter 5 in the user block, so these two
    // commands put one block each out of step.
    rig.reply("!SE 27 3600");
    QCOMPARE(rig.instrument.param(25), user);
    QVERIFY(!rig.instrument.userChecksumValid());
    QVERIFY(!rig.instrument.calibrationChecksumValid());

    QCOMPARE(rig.reply("!SU"), QByteArray("OK\r"));
    QVERIFY(rig.instrument.userChecksumValid());
    QVERIFY(!rig.instrument.calibrationChecksumValid()); // the other block is not stored
    QCOMPARE(rig.instrument.param(63), calibration);
    // The checksum is the negated sum less one, so it moves against the values: parameter 5 went
    // from 5000 to 2500, and the checksum rises by 2500.
    QCOMPARE(rig.instrument.param(25), user + 2500); // 2500 less in the sum

    QCOMPARE(rig.reply("!SC"), QByteArray("OK\r"));
    QVERIFY(rig.instrument.calibrationChecksumValid());
    // By the same rule a rise of 10 means that the block's sum fell by 10: parameter 27 stood at
    // 3610 before it was set to 3600.
    QCOMPARE(rig.instrument.param(63), calibration + 10);
    const int v = rig.instrument.param(63);
    // The expected text is built from the stored number because a checksum may have either sign.
    // The sign goes into its own column, so the digits are made from the absolute value and padded
    // to five.
    QCOMPARE(rig.reply("!VE 63"), QByteArray(v < 0 ? "-" : " ") +
                                      QByteArray::number(std::abs(v)).rightJustified(5, '0') +
                                      '\r');
}

void TestSimInstrument::checksumRule_data()
{
    QTest::addColumn<QList<int>>("values"); // parameters 0, 1, 2, ... (the rest 0)
    QTest::addColumn<int>("checksum");
    // The rule is minus the sum, less one, kept as a signed 16-bit number. Here 100 + 200 - 50 is
    // 250, which gives -251; a sum of zero gives -1.
    QTest::newRow("example") << QList<int>{100, 200, -50} << -251;
    QTest::newRow("all zero") << QList<int>{} << -1;
    // As a 16-bit word 65535 is -1, so the sum is -1 and the checksum is 1 - 1 = 0.
    QTest::newRow("65535 counts as -1") << QList<int>{65535} << 0;
    // The sum 60000 does not fit a signed 16-bit number and becomes 60000 - 65536 = -5536, so the
    // checksum is 5536 - 1 = 5535.
    QTest::newRow("wraps at 16 bits") << QList<int>{30000, 30000} << -(60000 - 65536) - 1;
    // The sum -32769 wraps to 32767, and -32767 - 1 is -32768, the lowest value the word can hold.
    QTest::newRow("wraps below") << QList<int>{-32768, -1} << -32768;
}

void TestSimInstrument::checksumRule()
{
    QFETCH(QList<int>, values);
    QFETCH(int, checksum);
    SimRig rig;
    // Writes all of the parameters 0 to 24 and not just the listed ones, since the loaded variant
    // has values of its own there, such as 5000 in parameter 5, that would get into the sum.
    // Parameter 25 takes the result and is not part of it.
    for (int n = 0; n <= 24; ++n)
        rig.instrument.setParam(n, n < values.size() ? values[n] : 0);
    QCOMPARE(rig.reply("!SU"), QByteArray("OK\r"));
    QCOMPARE(rig.instrument.param(25), checksum);
    // The sum worked out on request has to agree with the one "!SU" stored.
    QCOMPARE(rig.instrument.blockChecksum(0, 24), checksum);
}

void TestSimInstrument::identityAndUnitId()
{
    SimRig rig;
    QCOMPARE(rig.reply("!I"), QByteArray("E740A03\r"));
    // The unit id is parameter 17 and then parameter 18, each as four upper-case hexadecimal
    // digits, so 0xABCD and 0x12 give "ABCD0012" below.
    QCOMPARE(rig.reply("!U"), QByteArray("00012345\r"));
    rig.instrument.setParam(17, 0xABCD);
    rig.instrument.setParam(18, 0x12);
    QCOMPARE(rig.reply("!U"), QByteArray("ABCD0012\r"));
    // A fixed reply takes the place of the one made from the parameters. It is sent as given, even
    // when it has the wrong length or reads like the answer to some other command.
    for (const QString &r : {QStringLiteral("OK"), QStringLiteral("Error"),
                             QStringLiteral("123456789"), QStringLiteral("0000")}) {
        rig.instrument.setUnitIdReply(r);
        QCOMPARE(rig.reply("!U"), r.toLatin1() + '\r');
    }
    // The parameters were left alone by the fixed replies, so the id made from them comes back.
    rig.instrument.clearUnitIdReply();
    QCOMPARE(rig.reply("!U"), QByteArray("ABCD0012\r"));
    rig.instrument.setFirmwareIssue(QStringLiteral("E741S01"));
    QCOMPARE(rig.reply("!I"), QByteArray("E741S01\r"));
}

void TestSimInstrument::variants_data()
{
    QTest::addColumn<QString>("issue");
    QTest::addColumn<bool>("unconfigured");
    QTest::addColumn<double>("fullScalePa"); // 0: not ranged
    QTest::addColumn<bool>("relays");
    QTest::addColumn<bool>("autoZero");
    QTest::addColumn<bool>("squareRoot");
    QTest::addColumn<bool>("alarms");
    QTest::addColumn<QString>("unitId");
    QTest::newRow("E740A03") << QStringLiteral("E740A03") << false << 500.0 << true << true << true
                             << false << QStringLiteral("00012345");
    QTest::newRow("E740A07") << QStringLiteral("E740A07") << false << 2500.0 << true << true << true
                             << true << QStringLiteral("00023456");
    QTest::newRow("E740B03") << QStringLiteral("E740B03") << false << 200000.0 << true << true
                             << true << false << QStringLiteral("00034567");
    // Without its configuration the unit has no range: the full scale is 0 in all units. The
    // relays column is still true, but the switching level in parameter 11 has to be 0 as well.
    QTest::newRow("E740B03 unconfigured") << QStringLiteral("E740B03") << true << 0.0 << true
                                          << true << true << false << QStringLiteral("00034567");
    QTest::newRow("E741S01") << QStringLiteral("E741S01") << false << 100.0 << false << false
                             << false << false << QStringLiteral("00045678");
    QTest::newRow("E741B02") << QStringLiteral("E741B02") << false << 1000.0 << true << true << true
                             << false << QStringLiteral("00056789");
    // An issue the simulation does not know keeps its own name in "!I" but gets the range, the
    // fittings and the unit id of E740A03. Parameter 19 is the difference: 10 here and 60 there.
    QTest::newRow("unknown issue") << QStringLiteral("X999Z99") << false << 500.0 << true << true
                                   << true << false << QStringLiteral("00012345");
}

void TestSimInstrument::variants()
{
    QFETCH(QString, issue);
    QFETCH(bool, unconfigured);
    QFETCH(double, fullScalePa);
    QFETCH(bool, relays);
    QFETCH(bool, autoZero);
    QFETCH(bool, squareRoot);
    QFETCH(bool, alarms);
    QFETCH(QString, unitId);
    SimRig rig;
    SimInstrument &in = rig.instrument;
    // Spoils some state on purpose, so that the checks below show that loadVariant() replaces the
    // parameters and drops the fixed unit id.
    in.setSilent(true);
    in.setUnitIdReply(QStringLiteral("OK"));
    in.setParam(0, 1234);
    in.loadVariant(issue, unconfigured ? SimInstrument::Setup::Unconfigured
                                       : SimInstrument::Setup::Configured);
    // Has to come before the first command below, since a silent instrument would send neither
    // echo nor reply.
    in.setSilent(false);

    QCOMPARE(in.firmwareIssue(), issue);
    QCOMPARE(rig.reply("!I"), issue.toLatin1() + '\r');
    QCOMPARE(rig.reply("!U"), unitId.toLatin1() + '\r');
    QVERIFY(in.userChecksumValid());
    QVERIFY(in.calibrationChecksumValid());
    QCOMPARE(in.param(0), 0);

    // The full scale in each unit's counts and decimals is the same pressure.
    for (int u = 0; u < 7; ++u) {
        // Parameters 32 to 38 hold the full scale once for each of the seven units, as whole
        // counts with an implied decimal point. On the E740A03, 5000 counts with one decimal are
        // 500.0 Pa.
        const int counts = in.param(32 + u);
        QVERIFY2(counts >= 0 && counts <= 32767, qPrintable(QString::number(u)));
        const double pa = counts / std::pow(10.0, in.unitDecimals(u)) * in.pascalPerUnit(u);
        // Full scale 0 is handled apart because the relative error would divide by it. Counts are
        // whole numbers, so the units cannot agree exactly: half a count in 250 is 0.2 percent,
        // which is inside the 0.4 percent allowed.
        if (fullScalePa == 0)
            QCOMPARE(counts, 0);
        else
            QVERIFY2(std::abs(pa - fullScalePa) / fullScalePa < 0.004,
                     qPrintable(QStringLiteral("unit %1: %2 Pa").arg(u).arg(pa)));
        // Four significant digits or more, so the counts carry the range.
        QVERIFY(fullScalePa == 0 || counts >= 250);
    }
    QCOMPARE(in.param(39), 0);
    const bool highPressureCode = in.param(40) == 4115 || in.param(40) == 8211;
    // Compared as two conditions, so the code must be there on a configured E740B unit and must be
    // missing on all the other variants as well as on an unconfigured E740B.
    QCOMPARE(highPressureCode, issue.startsWith(QLatin1String("E740B")) && !unconfigured);

    // The user settings fit the range and the fittings.
    QCOMPARE(in.param(4), 0);
    // Parameter 5 is in the counts of unit 0, so it has to equal that unit's full scale, which is
    // 0 on an unconfigured unit.
    QCOMPARE(in.param(5), in.param(32));
    QCOMPARE(in.param(11) != 0, relays && !unconfigured);
    QVERIFY(in.param(11) <= in.param(5) && in.param(13) <= in.param(5));
    // Bit 0 of parameter 22 works the other way round: it is set when the unit has no auto-zero.
    // Parameter 19 is then 0 too.
    QCOMPARE(in.param(22) & 1, autoZero ? 0 : 1);
    QCOMPARE(in.param(19) != 0, autoZero);
    QCOMPARE(in.param(19), issue == QLatin1String("E740A03") ? 60 : autoZero ? 10 : 0);
    QCOMPARE(in.param(42), squareRoot ? 2 : 1);
    // With alarms both parameters must be non-zero. Without them this check is met as soon as one
    // of the two is 0.
    QCOMPARE(in.param(20) != 0 && in.param(21) != 0, alarms);
    QCOMPARE(in.param(30), 10000);
    // The output runs from the count in parameter 26 up to the one in parameter 27, so the span
    // between them has to be positive.
    QVERIFY(in.param(26) < in.param(27));

    // loadVariant starts afresh.
    QCOMPARE(in.unitIdReply(), unitId);
    QCOMPARE(in.testLevel(), 0);
    QCOMPARE(in.relayMask(), 255);
}

void TestSimInstrument::highPressureRangingMatchesItsConfiguration()
{
    // A configured 2 bar unit holds what the high-pressure configuration
    // writes for that range.
    VirtualClock clock;
    // Two instruments share one clock, but just the fresh one is connected to the line. The
    // configured one is the pattern and is read directly.
    SimInstrument configured(clock);
    configured.loadVariant(QStringLiteral("E740B03"));
    SimInstrument fresh(clock);
    fresh.loadVariant(QStringLiteral("E740B03"), SimInstrument::Setup::Unconfigured);
    SimSerialLine line(clock);
    line.setDevice(&fresh);
    line.open();
    // The commands fill 32 to 38, 40 and 41, 43 to 52, 53 to 62, and 28 and 29. "!SC" has to come
    // last, because it works out parameter 63 from what the block holds at that moment.
    for (const char *command : {"!SE 32 2000 2000 2000 2901 8029 1500 5906", "!SE 40 8211 513",
                                "!SE 43 5000 10000 15000 20000 25000 5000 10000 15000 20000 25000",
                                "!SE 53 5000 10000 15000 20000 25000 5000 10000 15000 20000 25000",
                                "!SE 28 0 0", "!SC"}) {
        line.write(QByteArray(command) + '\r');
        // Lets each command be heard and answered before the next one is written.
        clock.runUntilIdle();
    }
    // Covers the calibration block with its checksum. The commands do not write 26, 27, 30, 31, 39
    // and 42, so those must already be the same in both setups.
    for (int n = 26; n <= 63; ++n)
        QVERIFY2(fresh.param(n) == configured.param(n), qPrintable(QString::number(n)));
    // These decimals give the counts written above their meaning: 2000 is 2.000 bar and 2901 is
    // 29.01 PSI.
    QCOMPARE(configured.unitDecimals(0), 3); // bar
    QCOMPARE(configured.unitDecimals(3), 2); // PSI
}

void TestSimInstrument::liveReading_data()
{
    QTest::addColumn<double>("pressure");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("unit");
    QTest::addColumn<QByteArray>("reply");
    // E740A03: 0..500.0 Pa, display 0.0..100.0 in the custom modes.
    QTest::newRow("Pa") << 123.46 << 0 << 0 << QByteArray("123.5\r");
    QTest::newRow("negative") << -12.5 << 0 << 0 << QByteArray("-12.5\r");
    // -0.01 rounds to zero at one decimal, and the sign must go with it: "0.0" and not "-0.0".
    QTest::newRow("no minus zero") << -0.01 << 0 << 0 << QByteArray("0.0\r");
    // The unit sets both the factor and the decimals: 123.45 Pa is 1.2345 mb and shows as 1.23
    // with two decimals.
    QTest::newRow("mb") << 123.45 << 0 << 2 << QByteArray("1.23\r");
    QTest::newRow("kPa") << 250.0 << 0 << 1 << QByteArray("0.250\r");
    // Mode 1 shows the place in the range on the display scale: 250 of 500 Pa is half, so 50.0 of
    // 100.0.
    QTest::newRow("custom") << 250.0 << 1 << 0 << QByteArray("50.0\r");
    // Mode 2 takes the root of that place first: 125 / 500 is 0.25, its root is 0.5, and the
    // display shows 50.0. Below zero there is no root, so the next row shows 0.0.
    QTest::newRow("square root") << 125.0 << 2 << 0 << QByteArray("50.0\r");
    QTest::newRow("square root below zero") << -5.0 << 2 << 0 << QByteArray("0.0\r");
}

void TestSimInstrument::liveReading()
{
    QFETCH(double, pressure);
    QFETCH(int, mode);
    QFETCH(int, unit);
    QFETCH(QByteArray, reply);
    SimRig rig;
    // Parameter 2 selects the display mode and parameter 3 the unit. Both are set directly, so
    // "!L" is the only command sent.
    rig.instrument.setParam(2, mode);
    rig.instrument.setParam(3, unit);
    rig.instrument.setPressure(pressure);
    QCOMPARE(rig.reply("!L"), reply);
}

void TestSimInstrument::measurement()
{
    SimRig rig;
    SimInstrument &in = rig.instrument;
    const QByteArray idle = rig.reply("!M");
    // Four values of six characters with a blank between them make 27, then a blank, six zeros and
    // the CR make 35.
    QCOMPARE(idle.size(), 35);
    QCOMPARE(idle, QByteArray(" 03456  00000  00000  00000 000000\r"));

    // Fields at characters 1, 8, 15 and 22: a fifth of the range is 5000 of
    // the internal 25000; zeroing moves the compensated and linearised bits.
    in.setPressure(-100);
    QCOMPARE(rig.reply("!M").left(27), QByteArray(" 03456 -05000 -05000 -05000"));
    in.setPressure(110);
    // Takes 110 Pa as the new zero. send() is used because "!Z" is answered by its echo alone.
    rig.send("!Z");
    in.setPressure(210);
    const QByteArray m = rig.reply("!M");
    // mid() counts from 0, so the second field starts at 7. It ignores the zero: 210 / 500 * 25000
    // is 10500. The other two fields work with 210 - 110 = 100 Pa, which is 5000.
    QCOMPARE(m.mid(7, 6), QByteArray(" 10500"));
    QCOMPARE(m.mid(14, 6), QByteArray(" 05000"));
    QCOMPARE(m.mid(21, 6), QByteArray(" 05000"));

    // The breakpoint table bends the linearised value only.
    in.setParam(48, 5100);
    QCOMPARE(rig.reply("!M").mid(14, 13), QByteArray(" 05000  05100"));
    in.setPressure(110 + 50);
    QCOMPARE(rig.reply("!M").mid(14, 13), QByteArray(" 02500  02550"));

    // Given values replace all four fields, whatever pressure and zero are set, until
    // clearMeasurement() takes them back.
    in.setMeasurement({3456, -120, 45, -99});
    QCOMPARE(rig.reply("!M"), QByteArray(" 03456 -00120  00045 -00099 000000\r"));
    in.clearMeasurement();
    in.setTemperatureBits(1999);
    QCOMPARE(rig.reply("!M").left(6), QByteArray(" 01999"));
}

void TestSimInstrument::testLevelsAndRelayMask_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("mask");
    QTest::newRow("minimum") << QByteArray("!T1") << QByteArray("OK\r") << 1 << 255;
    QTest::newRow("mid") << QByteArray("!T2") << QByteArray("OK\r") << 2 << 255;
    QTest::newRow("maximum") << QByteArray("!T3") << QByteArray("OK\r") << 3 << 255;
    QTest::newRow("normal") << QByteArray("!T0") << QByteArray("OK\r") << 0 << 255;
    // Levels are a single digit from 0 to 3. The refused rows expect level 0 and mask 255, which
    // is the state of a fresh instrument.
    QTest::newRow("no such level") << QByteArray("!T4") << QByteArray("Error\r") << 0 << 255;
    QTest::newRow("two digits") << QByteArray("!T12") << QByteArray("Error\r") << 0 << 255;
    QTest::newRow("no level") << QByteArray("!T") << QByteArray("Error\r") << 0 << 255;
    QTest::newRow("relays on") << QByteArray("!R249") << QByteArray("OK\r") << 0 << 249;
    QTest::newRow("all clear") << QByteArray("!R0") << QByteArray("OK\r") << 0 << 0;
    QTest::newRow("mask too big") << QByteArray("!R256") << QByteArray("Error\r") << 0 << 255;
    QTest::newRow("negative mask") << QByteArray("!R-1") << QByteArray("Error\r") << 0 << 255;
    // The mask is a number from 0 to 255 directly after the letter. Unlike "!SE" and "!VE", this
    // command takes no blank before its number.
    QTest::newRow("blank before") << QByteArray("!R 249") << QByteArray("Error\r") << 0 << 255;
    QTest::newRow("no mask") << QByteArray("!R") << QByteArray("Error\r") << 0 << 255;
}

void TestSimInstrument::testLevelsAndRelayMask()
{
    QFETCH(QByteArray, command);
    QFETCH(QByteArray, reply);
    QFETCH(int, level);
    QFETCH(int, mask);
    SimRig rig;
    QCOMPARE(rig.reply(command), reply);
    QCOMPARE(rig.instrument.testLevel(), level);
    QCOMPARE(rig.instrument.relayMask(), mask);
    // The state stays for whatever reads it later.
    rig.reply("!I");
    QCOMPARE(rig.instrument.testLevel(), level);
    QCOMPARE(rig.instrument.relayMask(), mask);
}

void TestSimInstrument::testFunctionsByIssue_data()
{
    QTest::addColumn<QString>("issue");
    QTest::addColumn<bool>("tests");
    QTest::newRow("740 A 03") << "E740A03" << true;
    // Among these rows the test functions are missing on issue 01 of model 741 with the letter S
    // or A. Another issue number, the letter B, another model or a model that is not a number all
    // have them.
    QTest::newRow("741 S 01") << "E741S01" << false;
    QTest::newRow("741 A 01") << "E741A01" << false;
    QTest::newRow("741 S 02") << "E741S02" << true;
    QTest::newRow("741 B 01") << "E741B01" << true;
    QTest::newRow("773 S 01") << "E773S01" << true;
    QTest::newRow("model not a number") << "EXYZS01" << true;
}

void TestSimInstrument::testFunctionsByIssue()
{
    QFETCH(QString, issue);
    QFETCH(bool, tests);
    SimRig rig;
    SimInstrument &in = rig.instrument;
    in.loadVariant(issue);
    QCOMPARE(in.hasTestFunctions(), tests);
    const QByteArray answer = tests ? QByteArray("OK\r") : QByteArray("Error\r");
    QCOMPARE(rig.reply("!T3"), answer);
    // A cleared bit switches something on: 241 is 255 with three bits cleared, and both relays and
    // the valve are then on. At 255 all three are off.
    QCOMPARE(rig.reply("!R241"), answer);
    QCOMPARE(in.testLevel(), tests ? 3 : 0);
    // Without test functions this line shows just that not all three are on; the text compared
    // below pins each of them, together with level and mask.
    QCOMPARE(in.relay1On() && in.relay2On() && in.valveOn(), tests);
    QCOMPARE(in.outputsText(),
             tests ? QStringLiteral("level 3 relay1 on relay2 on valve on mask 241")
                   : QStringLiteral("level 0 relay1 off relay2 off valve off mask 255"));
    // The other commands are not affected.
    QCOMPARE(rig.reply("!I"), issue.toLatin1() + '\r');
}

void TestSimInstrument::liveReadingNoise()
{
    SimRig rig;
    SimInstrument &in = rig.instrument;
    in.setPressure(250);
    QCOMPARE(in.noise(), 0.0); // off unless asked for
    for (int i = 0; i < 5; ++i)
        QCOMPARE(rig.reply("!L"), QByteArray("250.0\r"));
    in.setNoise(2.0);
    // 2.0 Pa of noise around 250 allows 41 different texts from "248.0" to "252.0". More than five
    // among fifty readings shows that the noise really varies.
    QSet<QByteArray> seen;
    for (int i = 0; i < 50; ++i) {
        const QByteArray r = rig.reply("!L");
        const double v = r.trimmed().toDouble();
        QVERIFY2(v >= 248.0 && v <= 252.0, r.constData());
        seen << r;
    }
    QVERIFY(seen.size() > 5);
    // The noise is the reading's only: the pressure, the zero and "!M" keep
    // the applied pressure.
    QCOMPARE(in.pressure(), 250.0);
    // 250 / 500 * 25000 is exactly 12500, so any noise in this field would show.
    QCOMPARE(rig.reply("!M").mid(7, 6), QByteArray(" 12500"));
    rig.send("!Z");
    QCOMPARE(in.zeroOffset(), 250.0);
}

void TestSimInstrument::outputDacFollowsTestLevelAndPressure()
{
    SimRig rig;
    SimInstrument &in = rig.instrument;
    in.setParam(42, 1); // square root off: a linear output
    // Parameters 26 and 27 are the output counts at zero pressure and at full scale. With no
    // pressure applied the output sits at the first.
    const double zero = in.param(26), full = in.param(27);
    QCOMPARE(in.outputDac(), zero);
    in.setPressure(250); // half the range
    QCOMPARE(in.outputDac(), (zero + full) / 2);
    // Parameter 30 scales the span with 10000 as 1: 10100 stretches the distance from the zero
    // count by 1.01 and leaves the zero count itself alone.
    in.setParam(30, 10100);
    QCOMPARE(in.outputDac(), zero + (full - zero) / 2 * 1.01);
    rig.reply("!T1");
    QCOMPARE(in.outputDac(), zero);
    rig.reply("!T3");
    // At test level 3 the output is the plain full count. Neither the pressure nor the 1.01 from
    // parameter 30 comes into it.
    QCOMPARE(in.outputDac(), full);
    // Sent while level 3 is still on: the output is worked out from the current parameters and
    // follows the new full count at once.
    rig.reply("!SE 27 3700");
    QCOMPARE(in.outputDac(), 3700.0);
    rig.reply("!T0");
    QCOMPARE(in.outputDac(), zero + (3700 - zero) / 2 * 1.01);
}

// The square-root option of parameter 42 (bits 0 and 1 holding 2) roots the
// output's place in the range, as it roots the display; other bits of the
// word do not matter, and nothing goes below the zero count.
void TestSimInstrument::outputFollowsTheSquareRootOption_data()
{
    QTest::addColumn<int>("parameter42");
    QTest::addColumn<double>("pressure"); // of 500 Pa
    QTest::addColumn<double>("fraction"); // of the output's span
    QTest::newRow("off, a quarter") << 1 << 125.0 << 0.25;
    // The root of a quarter is a half, so 125 Pa of 500 moves the output to the middle of its
    // span.
    QTest::newRow("on, a quarter") << 2 << 125.0 << 0.5;
    // 6 has bit 2 set besides the value 2 in bits 0 and 1, so the root stays on. By the same
    // reading 5 holds 1 and 3 holds 3 in those bits, and both mean off.
    QTest::newRow("on, other bits set") << 6 << 125.0 << 0.5;
    QTest::newRow("on, full scale") << 2 << 500.0 << 1.0;
    QTest::newRow("on, below zero") << 2 << -50.0 << 0.0;
    // Without the root the output goes on in a straight line: -50 / 500 is -0.1 of the span, which
    // is below the zero count.
    QTest::newRow("off, below zero") << 5 << -50.0 << -0.1;
    QTest::newRow("bits 0 and 1 both set: off") << 3 << 125.0 << 0.25;
}

void TestSimInstrument::outputFollowsTheSquareRootOption()
{
    QFETCH(int, parameter42);
    QFETCH(double, pressure);
    QFETCH(double, fraction);
    SimRig rig;
    SimInstrument &in = rig.instrument;
    in.setParam(42, parameter42);
    in.setPressure(pressure);
    const double zero = in.param(26), full = in.param(27);
    // Compared with a small absolute tolerance, because the root and the span arithmetic need not
    // give the same last digits as the expected fraction.
    QVERIFY(std::abs(in.outputDac() - (zero + (full - zero) * fraction)) < 1e-9);
}

void TestSimInstrument::zeroAnswersWithEchoOnly()
{
    SimRig rig;
    rig.instrument.setPressure(12);
    QCOMPARE(rig.send("!Z"), QByteArray("!Z\r"));
    QCOMPARE(rig.instrument.zeroCount(), 1);
    QCOMPARE(rig.instrument.zeroOffset(), 12.0);
    // The zero offset is taken off the applied pressure, so 12 Pa now reads as 12 - 12 = 0.0.
    QCOMPARE(rig.reply("!L"), QByteArray("0.0\r"));
}

void TestSimInstrument::otherLinesAnswerError_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::newRow("unknown") << QByteArray("!X");
    // A CR alone is a line too: its echo is the CR, and then comes the error.
    QTest::newRow("empty line") << QByteArray("");
    QTest::newRow("no bang") << QByteArray("VE 05");
    QTest::newRow("lower case") << QByteArray("!i");
    QTest::newRow("trailing text") << QByteArray("!I x");
    QTest::newRow("store with blank") << QByteArray("!SU ");
    // A line feed is not skipped. It becomes part of the line, so a host that ends its lines with
    // CR and LF would spoil its next command.
    QTest::newRow("line feed") << QByteArray("\n!I");
    QTest::newRow("view without blank") << QByteArray("!VE04");
    QTest::newRow("view with two blanks") << QByteArray("!VE  04");
    // "!VE" is stricter than "!SE" here, which accepts a blank after its value.
    QTest::newRow("view with trailing blank") << QByteArray("!VE 04 ");
}

void TestSimInstrument::otherLinesAnswerError()
{
    QFETCH(QByteArray, command);
    SimRig rig;
    const Params before = paramsOf(rig.instrument);
    QCOMPARE(rig.reply(command), QByteArray("Error\r"));
    QCOMPARE(paramsOf(rig.instrument), before);
    // Refused lines are recorded as well, as they came but without the CR.
    QCOMPARE(rig.instrument.receivedLines(), QStringList{QString::fromLatin1(command)});
}

void TestSimInstrument::faultsChangeTheAnswer_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QByteArray>("answer");
    QTest::newRow("none") << QStringLiteral("") << QByteArray("!VE 05")
                          << QByteArray("!VE 05\r 05000\r");
    // Just the last character of the echo is changed. The reply still belongs to parameter 5, so
    // the host can notice the trouble from the echo alone.
    QTest::newRow("garbled echo") << QStringLiteral("garbled") << QByteArray("!VE 05")
                                  << QByteArray("!VE 04\r 05000\r");
    // There is no character to change in an empty line, so a "#" is put in front of the CR.
    QTest::newRow("garbled empty line")
        << QStringLiteral("garbled") << QByteArray("") << QByteArray("#\rError\r");
    QTest::newRow("echo case") << QStringLiteral("case") << QByteArray("!VE 05")
                               << QByteArray("!ve 05\r 05000\r");
    QTest::newRow("echo only") << QStringLiteral("echoOnly") << QByteArray("!VE 05")
                               << QByteArray("!VE 05\r");
    QTest::newRow("noise") << QStringLiteral("noise") << QByteArray("!I")
                           << QByteArray("\x7f?!I\rE740A03\r");
}

void TestSimInstrument::faultsChangeTheAnswer()
{
    QFETCH(QString, fault);
    QFETCH(QByteArray, command);
    QFETCH(QByteArray, answer);
    SimRig rig;
    // Each switch gets the result of its own comparison, so no more than one is on in a row and
    // the first row runs with all of them off.
    rig.instrument.setGarbledEcho(fault == QLatin1String("garbled"));
    rig.instrument.setEchoCaseSwapped(fault == QLatin1String("case"));
    rig.instrument.setEchoOnly(fault == QLatin1String("echoOnly"));
    if (fault == QLatin1String("noise"))
        rig.instrument.setNoiseBeforeEcho("\x7f?");
    QCOMPARE(rig.send(command), answer);
    // The command itself was heard as sent.
    QCOMPARE(rig.instrument.receivedLines(), QStringList{QString::fromLatin1(command)});
}

void TestSimInstrument::silentHearsNothing()
{
    SimRig rig;
    rig.instrument.setSilent(true);
    QVERIFY(rig.instrument.isSilent());
    // The command is lost, not kept for later: parameter 5 stays at 5000, and after the silence
    // just the new command is answered.
    QCOMPARE(rig.send("!SE 05 1"), QByteArray());
    QVERIFY(rig.instrument.received().isEmpty());
    QCOMPARE(rig.instrument.param(5), 5000);
    rig.instrument.setSilent(false);
    QCOMPARE(rig.reply("!VE 05"), QByteArray(" 05000\r"));
}

void TestSimInstrument::replyDelayCountsFromTheEchoEnd()
{
    SimRig rig;
    const Clock::Micros c = rig.charTime();
    rig.instrument.setReplyDelay(Clock::ms(600));
    QCOMPARE(rig.send("!I"), QByteArray("!I\rE740A03\r"));
    // Echo of 3 characters from the CR at 3 c, then 600 ms, then the reply.
    QCOMPARE(rig.arrivals[2], 6 * c);
    QCOMPARE(rig.arrivals[3], 6 * c + Clock::ms(600) + c);
    QCOMPARE(rig.arrivals.back(), 6 * c + Clock::ms(600) + 8 * c);
}

void TestSimInstrument::echoAsHeardEndsOneCharacterAfterTheCommand()
{
    SimRig rig;
    const Clock::Micros c = rig.charTime();
    const QByteArray command = "!SE 43 5000 10000 15000 20000 25000 5000 10000 15000 20000 25000";
    // The command has 64 characters, so n is 65. With the echo as heard its CR is back at 66 c and
    // the reply "OK" with its CR ends at 69 c.
    const qsizetype n = command.size() + 1; // with its CR
    rig.instrument.setEchoAsHeard(true);
    QCOMPARE(rig.send(command), command + "\rOK\r");
    // Each character goes back as it arrives: the echo's CR one character
    // after the command's, the reply right behind it.
    QCOMPARE(rig.arrivals[n - 1], (n + 1) * c);
    QCOMPARE(rig.arrivals.back(), (n + 4) * c);
    // The ten values fill parameters 43 to 52, so the last of them is in 52.
    QCOMPARE(rig.instrument.param(52), 25000);

    rig.instrument.setEchoAsHeard(false);
    // The clock has moved on since the first exchange and arrivals holds absolute times, so the
    // second one is measured from here.
    const Clock::Micros t0 = rig.clock.now();
    rig.send(command);
    // Echoed as a whole, the line needs n characters out and n back, so the echo ends at 130 c
    // instead of 66 c.
    QCOMPARE(rig.arrivals[n - 1] - t0, 2 * n * c); // the whole line after its CR
}

void TestSimInstrument::stopAfterAnswersThatManyMore()
{
    SimRig rig;
    rig.reply("!I");
    // The count starts at this call, so the "!I" answered before it does not use up one of the
    // two.
    rig.instrument.stopAfter(2);
    QCOMPARE(rig.reply("!VE 05"), QByteArray(" 05000\r"));
    QCOMPARE(rig.reply("!SE 05 7"), QByteArray("OK\r"));
    // From here on the instrument acts as if silent: no echo, no change to parameter 5, and no
    // entry in the record of received lines.
    QCOMPARE(rig.send("!SE 05 8"), QByteArray());
    QCOMPARE(rig.send("!I"), QByteArray());
    QCOMPARE(rig.instrument.param(5), 7);
    QCOMPARE(
        rig.instrument.receivedLines(),
        (QStringList{QStringLiteral("!I"), QStringLiteral("!VE 05"), QStringLiteral("!SE 05 7")}));
    // A negative number lifts the limit, while 0 further down stops the instrument at once.
    rig.instrument.stopAfter(-1);
    QCOMPARE(rig.reply("!VE 05"), QByteArray(" 00007\r"));
    rig.instrument.stopAfter(0);
    QCOMPARE(rig.send("!I"), QByteArray());
}

void TestSimInstrument::portErrorReachesTheHost()
{
    SimRig rig;
    rig.instrument.raisePortError();
    QCOMPARE(rig.events, QList<SerialLine::Event>{SerialLine::Event::DeviceControlBlock});
    rig.line.close();
    rig.instrument.raisePortError(); // a closed port reports nothing
    QCOMPARE(rig.events.size(), 1);
}

void TestSimInstrument::receivedLinesRecordTimes()
{
    SimRig rig;
    const Clock::Micros c = rig.charTime();
    rig.send("!VE 05"); // 7 characters out, 14 back
    // Puts idle time between the two commands, so that the second time stamp depends on the clock
    // and not just on the number of characters sent.
    rig.clock.advance(Clock::ms(100));
    const Clock::Micros second = rig.clock.now();
    rig.send("!I");
    QCOMPARE(rig.instrument.receivedLines(),
             (QStringList{QStringLiteral("!VE 05"), QStringLiteral("!I")}));
    QCOMPARE(rig.instrument.received()[0].at, 7 * c);
    // The time noted is that of the CR's arrival: "!I" with its CR is 3 characters, so 3 c after
    // sending began.
    QCOMPARE(rig.instrument.received()[1].at, second + 3 * c);
    rig.instrument.clearReceived();
    QVERIFY(rig.instrument.receivedLines().isEmpty());
}

void TestSimInstrument::garbageNeverStopsTheInstrument()
{
    SimRig rig;
    QByteArray junk(5000, 'x');
    // Spreads all 256 byte values over the junk, seven places apart: the last one goes to 255 * 7
    // = 1785, so none overwrites another.
    for (int i = 0; i < 256; ++i)
        junk[i * 7 % 5000] = static_cast<char>(i);
    // A CR inside would end the line early; byte 13 was put at place 91. With it replaced, the CR
    // that send() adds is the one that ends the junk.
    junk.replace('\r', 'y');
    rig.send(junk); // a line far longer than any command
    QCOMPARE(rig.reply("!I"), QByteArray("E740A03\r"));
}

void TestSimInstrument::hostReopeningDropsAHalfLine()
{
    SimRig rig;
    // Five characters without a CR: the instrument has heard the beginning of a line and waits for
    // the rest.
    rig.line.write("!VE 0");
    rig.clock.runUntilIdle();
    rig.line.close();
    // Closing and opening must throw the waiting characters away. If they stayed, the next command
    // would be taken as the end of the line "!VE 0!I" and refused.
    QVERIFY(rig.line.open());
    QCOMPARE(rig.reply("!I"), QByteArray("E740A03\r"));
}

// Makes a main() with a QCoreApplication, so the test needs no display. The moc file is included
// after it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestSimInstrument)
#include "tst_siminstrument.moc"
