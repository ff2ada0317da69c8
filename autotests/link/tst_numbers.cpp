// The shared number conversions: the leading number of instrument replies,
// user entries with either decimal separator, and counts to and from the
// shown values, in a comma locale and a point locale.
#include "link/numbers.h"
#include "link/utils.h"
#include "localescope.h"

#include <QTest>

#include <climits>
#include <cmath>

namespace {

// These two locales differ in their decimal mark, a point and a comma. A conversion that wrongly
// follows the locale shows up as a difference between them.
const QLocale kPoint(QLocale::English, QLocale::UnitedStates);
const QLocale kComma(QLocale::German, QLocale::Germany);

// The flags as the program sets them at load for the given locale.
Utils utilsFor(const QLocale &locale)
{
    // Only DecimalComma is set here, derived from the locale; the other members keep the values a
    // new Utils has.
    Utils u;
    u.DecimalComma = decimalCommaFor(locale);
    return u;
}

// Adds the same text and the same expected result once per locale. The caller must already have
// declared the columns locale, text and expected, in that order. The parameter type turns a plain
// 1.5 or std::nullopt into the exact type of the expected column, which Qt Test checks on each
// insertion.
void addBothLocales(const char *name, const QString &text, std::optional<double> expected)
{
    QTest::addRow("point %s", name) << kPoint << text << expected;
    QTest::addRow("comma %s", name) << kComma << text << expected;
}

} // namespace

// Has to stand at global scope and ahead of the first addColumn or QFETCH that uses the type.
Q_DECLARE_METATYPE(std::optional<double>)
Q_DECLARE_METATYPE(std::optional<int>)

class TestNumbers : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs this slot first and then leadingNumber() once per row. The hasNumber column is
    // needed because LeadingNumber gives 0.0 both for a real zero and for a text without a number.
    void leadingNumber_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("expected");
        QTest::addColumn<bool>("hasNumber");

        QTest::newRow("blank inside") << "1 2" << 12.0 << true;
        // The shape of an instrument reply: a sign, leading zeros and a closing CR, read as -250.
        QTest::newRow("value reply") << "-00250\r" << -250.0 << true;
        QTest::newRow("positive reply") << " 04115\r" << 4115.0 << true;
        QTest::newRow("Error") << "Error\r" << 0.0 << false;
        QTest::newRow("empty") << "" << 0.0 << false;
        QTest::newRow("fraction then letter") << " 12.5x" << 12.5 << true;
        // Blanks, tabs and line feeds are skipped even between digits, so this reads as 12.5. A CR
        // is different: it ends the number, as the row with 12, CR and 34 shows.
        QTest::newRow("tab and LF inside") << "\t1\n2\t.\n5" << 12.5 << true;
        QTest::newRow("blank after sign") << "- 7" << -7.0 << true;
        QTest::newRow("plus") << "+5" << 5.0 << true;
        QTest::newRow("second point ends") << "1.2.3" << 1.2 << true;
        QTest::newRow("sign only") << "-" << 0.0 << false;
        QTest::newRow("point only") << "." << 0.0 << false;
        QTest::newRow("point first") << ".5" << 0.5 << true;
        QTest::newRow("trailing point") << "12." << 12.0 << true;
        // The comma ends the number, so the result is 1 and not 1.5. User entries with a comma go
        // through ValLocal instead.
        QTest::newRow("comma is no separator") << "1,5" << 1.0 << true;
        QTest::newRow("CR ends") << "12\r34" << 12.0 << true;
        // One sign may precede the digits. The second minus stops the reading before any digit was
        // seen, so there is no number at all.
        QTest::newRow("second sign ends") << "--5" << 0.0 << false;
        QTest::newRow("sign after digits ends") << "5-3" << 5.0 << true;
        // Reading stops at the letter, giving 1 and not 1000.
        QTest::newRow("no exponent") << "1e3" << 1.0 << true;
        // The escape takes exactly four hex digits, so the text is 1, a no-break space and 2. That
        // space is not among the skipped ones.
        QTest::newRow("other space ends") << QString::fromUtf8("1\u00a02") << 1.0 << true;
        // Unicode classes this character as a decimal digit, so a check with QChar::isDigit()
        // would accept it. Only 0 to 9 count here.
        QTest::newRow("non-ASCII digit ends") << QString::fromUtf8("1\u0663") << 1.0 << true;
        QTest::newRow("letter first") << "x12" << 0.0 << false;
        QTest::newRow("hex digit") << "A" << 0.0 << false;
        QTest::newRow("leading zeros") << "0007" << 7.0 << true;
    }
    void leadingNumber()
    {
        QFETCH(QString, text);
        QFETCH(double, expected);
        QFETCH(bool, hasNumber);
        QCOMPARE(LeadingNumber(text), expected);
        QCOMPARE(leadingNumberIfAny(text).has_value(), hasNumber);
    }

    void leadingNumberIgnoresTheLocale()
    {
        // The scope has to be a named local: a temporary would be gone at the semicolon, before
        // the comparison runs.
        const LocaleScope scope(kComma);
        QCOMPARE(LeadingNumber(u"2.5"), 2.5);
    }

    void leadingNumberOfHugeDigitStrings()
    {
        // Four hundred nines lie far above the largest double, about 1.8e308, so the result is
        // infinity, and the count made from it stops at the limits of int.
        const QString many(400, QLatin1Char('9'));
        QVERIFY(std::isinf(LeadingNumber(many)));
        QVERIFY(LeadingNumber(QLatin1Char('-') + many) < 0);
        QCOMPARE(countFromNumber(LeadingNumber(many)), INT_MAX);
        QCOMPARE(countFromNumber(LeadingNumber(QLatin1Char('-') + many)), INT_MIN);
        // Hundreds of zeros after the point: a tiny number, never infinity.
        const QString tiny =
            QStringLiteral("0.") + QString(400, QLatin1Char('0')) + QLatin1Char('1');
        // The value is 1e-401, below the smallest double, and becomes zero. QCOMPARE's tolerance
        // for doubles is relative, so against 0.0 it accepts nothing but zero, of either sign.
        QCOMPARE(LeadingNumber(tiny), 0.0);
        QCOMPARE(LeadingNumber(QLatin1Char('-') + tiny), 0.0);
        // The 1 joins the leading 0 of the tiny text to make 10, followed by a fraction too small
        // for a double to hold.
        QCOMPARE(LeadingNumber(QStringLiteral("1") + tiny), 10.0);
        QCOMPARE(countFromNumber(LeadingNumber(tiny)), 0);
    }

    void decimalComma_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<bool>("comma");
        QTest::newRow("en_US") << kPoint << false;
        QTest::newRow("C") << QLocale::c() << false;
        QTest::newRow("de_DE") << kComma << true;
        QTest::newRow("fr_FR") << QLocale(QLocale::French, QLocale::France) << true;
    }
    void decimalComma()
    {
        QFETCH(QLocale, locale);
        QFETCH(bool, comma);
        QCOMPARE(decimalCommaFor(locale), comma);
    }

    void valLocal_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<double>>("expected");

        // Both marks work in both locales: 1,5 is read as 1.5 under kPoint too.
        addBothLocales("comma decimal", "1,5", 1.5);
        addBothLocales("point decimal", "1.5", 1.5);
        addBothLocales("negative", "-2,25", -2.25);
        addBothLocales("whole", "600", 600.0);
        addBothLocales("blanks around", " 1.5 ", 1.5);
        // Two marks make the entry invalid, even when one could be taken for a thousands mark. The
        // user gets no value rather than a guessed one.
        addBothLocales("thousands and decimal", "1,000.5", std::nullopt);
        addBothLocales("two separators", "1.2.3", std::nullopt);
        addBothLocales("letters", "abc", std::nullopt);
        // The whole entry has to be a number. LeadingNumber would take the 12 and ignore the
        // letter; ValLocal gives nothing.
        addBothLocales("number then letter", "12x", std::nullopt);
        addBothLocales("empty", "", std::nullopt);
        // Common text-to-double routines accept inf and nan as numbers, so these words have to be
        // refused explicitly.
        addBothLocales("infinity", "inf", std::nullopt);
        addBothLocales("not a number", "nan", std::nullopt);
        // Too large for a double: the result is no value, not infinity.
        addBothLocales("out of range", "1e999", std::nullopt);
        // Either mark is a decimal separator, never a group separator.
        addBothLocales("one group mark", "1.000", 1.0);
    }
    void valLocal()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, text);
        QFETCH(std::optional<double>, expected);
        QCOMPARE(ValLocal(utilsFor(locale), text, locale), expected);
    }

    void roundHalfEven_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("expected");
        // A tie goes to the even neighbour, so 2.5 falls to 2 while 3.5 rises to 4. std::round
        // would give 3 and 4.
        QTest::newRow("2.5") << 2.5 << 2.0;
        QTest::newRow("3.5") << 3.5 << 4.0;
        QTest::newRow("-2.5") << -2.5 << -2.0;
        QTest::newRow("-3.5") << -3.5 << -4.0;
        QTest::newRow("0.5") << 0.5 << 0.0;
        // Just beside the tie the nearer whole number wins: 2.4999 gives 2 and 2.5001 gives 3.
        QTest::newRow("2.4999") << 2.4999 << 2.0;
        QTest::newRow("2.5001") << 2.5001 << 3.0;
        QTest::newRow("-0.7") << -0.7 << -1.0;
    }
    void roundHalfEven()
    {
        QFETCH(double, x);
        QFETCH(double, expected);
        // Without the leading colons the name would mean this slot, which takes no arguments, and
        // the call would not compile.
        QCOMPARE(::roundHalfEven(x), expected);
    }

    void countFromNumberSaturates()
    {
        QCOMPARE(countFromNumber(12.5), 12);
        QCOMPARE(countFromNumber(-250.0), -250);
        // A plain cast of a double outside the range of int is undefined behaviour, so the value
        // is held at the nearer limit.
        QCOMPARE(countFromNumber(1e12), INT_MAX);
        QCOMPARE(countFromNumber(-1e12), INT_MIN);
        // NaN is neither above nor below a limit, so clamping alone would not settle it; the
        // result is 0.
        QCOMPARE(countFromNumber(std::nan("")), 0);
    }

    void countsFromValue_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<std::optional<int>>("expected");

        // Counts are the value times ten to the power of decimals, with ties to even. The optional
        // is written out because the inserted type must match the column's type exactly.
        QTest::newRow("2.5 at 0") << 2.5 << 0 << std::optional<int>(2);
        QTest::newRow("3.5 at 0") << 3.5 << 0 << std::optional<int>(4);
        QTest::newRow("-2.5 at 0") << -2.5 << 0 << std::optional<int>(-2);
        // 0.125 is 12.5 counts and goes down to the even 12; 0.135 is 13.5 counts and goes up to
        // 14.
        QTest::newRow("0.125 at 2") << 0.125 << 2 << std::optional<int>(12);
        QTest::newRow("0.135 at 2") << 0.135 << 2 << std::optional<int>(14);
        // The binary value of 0.155 lies below the half; the user's text does not.
        QTest::newRow("0.155 at 2") << 0.155 << 2 << std::optional<int>(16);
        QTest::newRow("0.145 at 2") << 0.145 << 2 << std::optional<int>(14);
        // As written, 2.55 is 25.5 counts and 2.65 is 26.5. Both end at the even 26, one going up
        // and the other down.
        QTest::newRow("2.55 at 1") << 2.55 << 1 << std::optional<int>(26);
        QTest::newRow("2.65 at 1") << 2.65 << 1 << std::optional<int>(26);
        // In doubles 1.15 * 100 comes out just below 115, so cutting off the fraction would lose a
        // count.
        QTest::newRow("1.15 at 2") << 1.15 << 2 << std::optional<int>(115);
        QTest::newRow("250 at 0") << 250.0 << 0 << std::optional<int>(250);
        QTest::newRow("2.5 at 2") << 2.5 << 2 << std::optional<int>(250);
        QTest::newRow("-199.99 at 2") << -199.99 << 2 << std::optional<int>(-19999);
        QTest::newRow("60 at 1") << 60.0 << 1 << std::optional<int>(600);
        QTest::newRow("tiny at 0") << 0.0004 << 0 << std::optional<int>(0);
        QTest::newRow("tiny at 3") << 0.0004 << 3 << std::optional<int>(0);
        QTest::newRow("half of a count at 3") << 0.0005 << 3 << std::optional<int>(0);
        QTest::newRow("0.0015 at 3") << 0.0015 << 3 << std::optional<int>(2);
        QTest::newRow("zero") << 0.0 << 4 << std::optional<int>(0);
        QTest::newRow("minus zero") << -0.0 << 2 << std::optional<int>(0);
        QTest::newRow("1e20 at 0") << 1e20 << 0 << std::optional<int>();
        // Outside int there is no result, whereas countFromNumber would stop at INT_MAX. The next
        // row shows that INT_MAX itself is still accepted.
        QTest::newRow("beyond int") << 3e9 << 0 << std::optional<int>();
        QTest::newRow("int max") << 2147483647.0 << 0 << std::optional<int>(INT_MAX);
        QTest::newRow("infinity") << HUGE_VAL << 0 << std::optional<int>();
        QTest::newRow("NaN") << std::nan("") << 0 << std::optional<int>();
    }
    void countsFromValue()
    {
        QFETCH(double, value);
        QFETCH(int, decimals);
        QFETCH(std::optional<int>, expected);
        QCOMPARE(::countsFromValue(value, decimals), expected);
    }

    void countsFromText_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<std::optional<int>>("expected");
        for (const QLocale &l : {kPoint, kComma}) {
            const QByteArray n = l == kPoint ? "point" : "comma";
            // 2,55 at one decimal is 25.5 counts, which goes to the even 26 in either locale.
            QTest::addRow("%s 2,55", n.data()) << l << "2,55" << 1 << std::optional<int>(26);
            QTest::addRow("%s 2.5", n.data()) << l << "2.5" << 2 << std::optional<int>(250);
            QTest::addRow("%s -0.125", n.data()) << l << "-0.125" << 2 << std::optional<int>(-12);
            QTest::addRow("%s bad", n.data()) << l << "2..5" << 1 << std::optional<int>();
        }
    }
    void countsFromText()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, text);
        QFETCH(int, decimals);
        QFETCH(std::optional<int>, expected);
        QCOMPARE(::countsFromText(utilsFor(locale), text, decimals, locale), expected);
    }

    void countsToText_data()
    {
        QTest::addColumn<qlonglong>("counts");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("point");
        QTest::addColumn<QString>("comma");
        // The first column is declared as qlonglong, so the counts need the LL suffix; a plain int
        // would not match its type.
        QTest::newRow("2.5") << 25LL << 1 << "2.5"
                             << "2,5";
        QTest::newRow("whole") << 250LL << 0 << "250"
                               << "250";
        // 250 counts at two decimals are 2.50. The closing zero is dropped, and in the next row
        // the decimal mark goes too.
        QTest::newRow("trailing zero dropped") << 250LL << 2 << "2.5"
                                               << "2,5";
        QTest::newRow("whole after scaling") << 300LL << 2 << "3"
                                             << "3";
        QTest::newRow("negative") << -19999LL << 2 << "-199.99"
                                  << "-199,99";
        QTest::newRow("below one") << 1LL << 4 << "0.0001"
                                   << "0,0001";
        QTest::newRow("zero") << 0LL << 3 << "0"
                              << "0";
        // A general format with six significant digits would show 1e+06 here.
        QTest::newRow("no exponent") << 1000000LL << 0 << "1000000"
                                     << "1000000";
        // QLocale puts in group marks by default. Shown as 12.345 in the comma locale, this count
        // would read back through ValLocal as a little over twelve.
        QTest::newRow("no group separator") << 12345LL << 0 << "12345"
                                            << "12345";
        // Single precision: 16777217 has no float of its own.
        QTest::newRow("single precision") << 16777217LL << 0 << "16777216"
                                          << "16777216";
        // The float nearest to 0.1 is about 0.1000000015; the shown text must be the short form,
        // not those digits.
        QTest::newRow("0.1 is short") << 1LL << 1 << "0.1"
                                      << "0,1";
    }
    void countsToText()
    {
        QFETCH(qlonglong, counts);
        QFETCH(int, decimals);
        QFETCH(QString, point);
        QFETCH(QString, comma);
        QCOMPARE(::countsToText(counts, decimals, kPoint), point);
        QCOMPARE(::countsToText(counts, decimals, kComma), comma);
    }

    // What the window shows reads back, through ValLocal, as the same counts.
    void shownTextReadsBack()
    {
        for (const QLocale &l : {kPoint, kComma}) {
            const Utils u = utilsFor(l);
            // For example, -19999 at two decimals is shown as -199.99 or -199,99 and has to return
            // as -19999. The counts stay far below 16777217, where single precision would already
            // lose one.
            for (int d = 0; d <= 4; ++d)
                for (int counts : {-19999, -250, -1, 0, 1, 7, 125, 2500, 19999, 65535}) {
                    const QString shown = ::countsToText(counts, d, l);
                    QCOMPARE(::countsFromText(u, shown, d, l), std::optional<int>(counts));
                }
        }
    }
};

// Runs with a core application only, without a GUI. The moc output is included below because the
// Q_OBJECT class is defined in this source file and must be complete by then.
QTEST_GUILESS_MAIN(TestNumbers)
#include "tst_numbers.moc"
