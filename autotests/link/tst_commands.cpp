// The command texts the program puts on the wire and the parameter map
// they refer to.
#include "link/commands.h"

#include <QTest>

#include <limits>

using namespace Commands;

// Checks the texts the Commands builders produce, character by character, and the tables that
// describe parameters and replies. No device or transport takes part: a builder runs, or a table
// is asked, and the result is compared. In the set command table the builder already runs while a
// row is made, so one comparing function serves several builders. The parameter checks tie number,
// block, checksum and store command together, and the lookup checks lead from a finished line back
// to its table entry.
Q_DECLARE_METATYPE(Commands::NumberForm)

class TestCommands : public QObject
{
    Q_OBJECT
private slots:
    // The form decides the padding of the parameter number, not its meaning: 0 goes out as "0" in
    // the plain form and as "00" in the two-digit form. A number that already fills the width,
    // such as 42, is left as it is.
    void numberForms_data()
    {
        QTest::addColumn<int>("n");
        // A test table keeps its cells as QVariant, which works for this enum through the metatype
        // declared above. The type here has to be the one QFETCH names later.
        QTest::addColumn<NumberForm>("form");
        QTest::addColumn<QString>("view");
        QTest::newRow("plain 22") << 22 << NumberForm::Plain << "!VE 22";
        QTest::newRow("plain 0") << 0 << NumberForm::Plain << "!VE 0";
        QTest::newRow("plain 5") << 5 << NumberForm::Plain << "!VE 5";
        QTest::newRow("plain 63") << 63 << NumberForm::Plain << "!VE 63";
        QTest::newRow("two digits 04") << 4 << NumberForm::TwoDigit << "!VE 04";
        QTest::newRow("two digits 00") << 0 << NumberForm::TwoDigit << "!VE 00";
        QTest::newRow("two digits 42") << 42 << NumberForm::TwoDigit << "!VE 42";
        QTest::newRow("four digits 0001") << 1 << NumberForm::FourDigit << "!VE 0001";
        QTest::newRow("four digits 0032") << 32 << NumberForm::FourDigit << "!VE 0032";
    }
    void numberForms()
    {
        QFETCH(int, n);
        QFETCH(NumberForm, form);
        QFETCH(QString, view);
        QCOMPARE(viewCommand(n, form), view);
    }

    // The first column holds the result of the builder call itself, so builders with different
    // arguments can share one table.
    void setCommands_data()
    {
        QTest::addColumn<QString>("built");
        QTest::addColumn<QString>("expected");
        // One blank separates number and value here, and a minus follows that blank. The
        // leading-blank form further down treats the sign differently.
        QTest::newRow("negative after the blank")
            << setCommand(4, NumberForm::TwoDigit, -250) << "!SE 04 -250";
        QTest::newRow("display low end")
            << setCommand(7, NumberForm::TwoDigit, -19999) << "!SE 07 -19999";
        QTest::newRow("plain number") << setCommand(22, NumberForm::Plain, 65534) << "!SE 22 65534";
        QTest::newRow("zero") << setCommand(19, NumberForm::TwoDigit, 0) << "!SE 19 0";
        // The braces pick the variant that takes several values. They follow the number in the
        // given order, with one blank before each.
        QTest::newRow("two values")
            << setCommand(40, NumberForm::TwoDigit, {8211, 529}) << "!SE 40 8211 529";
        QTest::newRow("two zeros") << setCommand(28, NumberForm::TwoDigit, {0, 0}) << "!SE 28 0 0";
        QTest::newRow("ten values")
            << setCommand(43, NumberForm::TwoDigit,
                          {5000, 10000, 15000, 20000, 25000, 5000, 10000, 15000, 20000, 25000})
            << "!SE 43 5000 10000 15000 20000 25000 5000 10000 15000 20000 25000";
        // Text is passed on unchanged. As a number this value would shrink to "0", so leading
        // zeros survive by way of the text form.
        QTest::newRow("value text as it stands")
            << setCommandText(1, NumberForm::FourDigit, QStringLiteral("0000")) << "!SE 0001 0000";
        // The text brings its own blank and the builder still adds the separator, hence two blanks
        // between "5" and "00250".
        QTest::newRow("data file text")
            << setCommandText(5, NumberForm::Plain, " 00250") << "!SE 5  00250";
        // In this form the blank is the sign position of the value: 120 gives "!SE 0026 120",
        // while -120 puts the minus there and gives "!SE 0026-120" with no blank at all.
        QTest::newRow("leading blank")
            << setCommandLeadingBlank(26, NumberForm::FourDigit, 120) << "!SE 0026 120";
        QTest::newRow("leading blank, zero")
            << setCommandLeadingBlank(27, NumberForm::FourDigit, 0) << "!SE 0027 0";
        QTest::newRow("minus in place of the blank")
            << setCommandLeadingBlank(26, NumberForm::FourDigit, -120) << "!SE 0026-120";
        // The prefix ends right after the number. Joined from "!SE 30", a blank, " 9960" and a
        // blank, the line has two blanks before the value and one behind it.
        QTest::newRow("gain tweak spacing")
            << setPrefix(30, NumberForm::TwoDigit) + QLatin1Char(' ') + leadingBlankNumber(9960) +
                   QLatin1Char(' ')
            << "!SE 30  9960 ";
        QTest::newRow("test level") << testLevelCommand(3) << "!T3";
        // The mask follows the letter directly, as a decimal number. 255 has its eight low bits
        // set, and 253 is the same with bit 1 clear.
        QTest::newRow("relay mask") << relayMaskCommand(255) << "!R255";
        QTest::newRow("relay mask, relay 1 on") << relayMaskCommand(253) << "!R253";
    }
    void setCommands()
    {
        QFETCH(QString, built);
        QFETCH(QString, expected);
        QCOMPARE(built, expected);
    }

    // The text must be plain digits with at most a point, whatever the size of the double. Whole
    // values carry no point, so 4000.0 becomes "4000".
    void plainNumbers_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << 4000.0 << "4000";
        QTest::newRow("negative whole") << -250.0 << "-250";
        QTest::newRow("zero") << 0.0 << "0";
        QTest::newRow("fraction") << 12.5 << "12.5";
        QTest::newRow("negative fraction") << -0.25 << "-0.25";
        // Beyond the whole numbers a long long holds, and below a millionth:
        // still digits and a point, no exponent (1e38 as the double's own
        // digits, which read back as it).
        QTest::newRow("1e38") << 1e38 << "99999999999999997748809823456034029568";
        QTest::newRow("9e15") << 9e15 << "9000000000000000";
        QTest::newRow("negative, huge") << -2.5e20 << "-250000000000000000000";
        QTest::newRow("ten millionth") << 1e-7 << "0.0000001";
        // Infinity has no digits to write, so the result is an empty text, which a caller can tell
        // from the "0" of a real zero.
        QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << "";
    }
    void plainNumbers()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(plainNumber(value), text);
    }

    // Zero counts as non-negative and gets the blank. The minus takes the place of the blank, so
    // -7 is two characters long.
    void leadingBlankNumbers()
    {
        QCOMPARE(leadingBlankNumber(550), QStringLiteral(" 550"));
        QCOMPARE(leadingBlankNumber(0), QStringLiteral(" 0"));
        QCOMPARE(leadingBlankNumber(-7), QStringLiteral("-7"));
    }

    void blocks()
    {
        // Every parameter belongs to exactly the block its number says, and
        // each block is closed by its checksum.
        for (int n = 0; n < ParameterCount; ++n) {
            const ParameterInfo &p = parameter(n);
            QCOMPARE(p.number, n);
            // The checksum at 25 belongs to the user block, so the calibration block starts at 26.
            const Block expected = n <= 25 ? Block::User : Block::Calibration;
            QCOMPARE(p.block, expected);
            // blockOf gives an optional, and QCOMPARE wants the same type on both sides, so the
            // expected block is wrapped.
            QCOMPARE(blockOf(n), std::optional<Block>(expected));
            QCOMPARE(p.isChecksum, n == 25 || n == 63);
            QCOMPARE(storeCommandFor(n), expected == Block::User ? "!SU" : "!SC");
            // formsUsed is a set of bits with one bit for each NumberForm, which is why it is
            // tested with a mask and not compared.
            QVERIFY(p.formsUsed & int(NumberForm::Plain));
        }
        // -1 and 64 are the first numbers outside the map on either side. They give no block and
        // an empty store command instead of the nearest block.
        QCOMPARE(blockOf(-1), std::nullopt);
        QCOMPARE(blockOf(64), std::nullopt);
        QCOMPARE(storeCommandFor(64), QString());
        // The first and last members span the data parameters and leave the checksum out: 0 to 24
        // with the checksum at 25, although blockOf(25) still answers User.
        QCOMPARE(UserBlock.first, 0);
        QCOMPARE(UserBlock.last, 24);
        QCOMPARE(UserBlock.checksum, 25);
        QCOMPARE(CalibrationBlock.first, 26);
        QCOMPARE(CalibrationBlock.last, 62);
        QCOMPARE(CalibrationBlock.checksum, 63);
    }

    void fourDigitParameters()
    {
        // The output set-up is the only user of the four-digit form.
        QList<int> four;
        for (const ParameterInfo &p : parameterMap())
            if (p.formsUsed & int(NumberForm::FourDigit))
                four << p.number;
        // The comparison includes the order, so the map has to list its parameters by rising
        // number.
        QCOMPARE(four, (QList<int>{1, 3, 4, 5, 26, 27, 32}));
    }

    void commandLookup_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("reply");
        // An entry for a command with a parameter number ends in a blank, so "!VE 04" is found by
        // its first four characters, "!VE ".
        QTest::newRow("view") << "!VE 04"
                              << "!VE " << int(Reply::ValueLine);
        QTest::newRow("set") << "!SE 0026 120"
                             << "!SE " << int(Reply::Unexamined);
        QTest::newRow("store user") << "!SU"
                                    << "!SU" << int(Reply::Unexamined);
        QTest::newRow("store calibration") << "!SC"
                                           << "!SC" << int(Reply::Unexamined);
        QTest::newRow("identify") << "!I"
                                  << "!I" << int(Reply::FirmwareIssue);
        QTest::newRow("unit identity") << "!U"
                                       << "!U" << int(Reply::UnitIdentity);
        QTest::newRow("measurement") << "!M"
                                     << "!M" << int(Reply::MeasurementLine);
        // The level digit follows the letter without a blank, so this entry is "!T" alone and the
        // digit is not part of it.
        QTest::newRow("test level") << "!T2"
                                    << "!T" << int(Reply::Unexamined);
        QTest::newRow("zero") << "!Z"
                              << "!Z" << int(Reply::None);
        // -1 marks a line that has no entry. This relies on the Reply values used in the table not
        // being negative.
        QTest::newRow("unknown") << "!X"
                                 << "" << -1;
    }
    void commandLookup()
    {
        QFETCH(QString, line);
        QFETCH(QString, command);
        QFETCH(int, reply);
        const CommandInfo *c = commandFor(line);
        // An unknown line has to give a null pointer, and the test ends here because the checks
        // below read through that pointer.
        if (reply < 0) {
            QVERIFY(!c);
            return;
        }
        QVERIFY(c);
        QCOMPARE(QString::fromLatin1(c->text), command);
        QCOMPARE(int(c->reply), reply);
    }
};

// Runs the tests with a core application and no display. The moc output is included below because
// the class with Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(TestCommands)
#include "tst_commands.moc"
