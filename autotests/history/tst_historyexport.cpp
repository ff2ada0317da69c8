// The exports of the history: CSV fields as RFC 4180 quotes them, a record
// as CSV, and a record's PDF sheet read back with pdftotext.
#include "history/historyexport.h"
#include "history/historystore.h"

#include <QFile>

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <limits>

namespace {

// Each call builds the record anew, so a test may change its own copy. Parameters 26 and 27 differ
// between as found and as left, while 30 does not, which gives the exports a changed and an
// unchanged row to tell apart.
CalibrationRecord sampleRecord()
{
    CalibrationRecord r;
    r.id = 7;
    r.startedMs = 1798761600000; // 2027-01-01 00:00 UTC
    // 97000 ms later, so the record ends at 00:01:37 UTC.
    r.endedMs = r.startedMs + 97000;
    // Kept as text: as a number it would lose the two leading zeros that the CSV and PDF tests
    // look for.
    r.unitId = QStringLiteral("00123456");
    r.firmware = QStringLiteral("E740A03");
    r.user = QStringLiteral("tech");
    r.operation = QStringLiteral("Output calibration (zero and full-scale counts)");
    r.outcome = QStringLiteral("success");
    r.values = {{26, QStringLiteral("550"), QStringLiteral("569")},
                {27, QStringLiteral("3600"), QStringLiteral("3638")},
                {30, QStringLiteral("10000"), QStringLiteral("10000")}};
    // The comma inside the reading forces the CSV export to quote that field.
    r.readings = {{r.startedMs + 1000, QStringLiteral("meter"), QStringLiteral("+3.900,mA"),
                   QStringLiteral("4.000"), QStringLiteral("0.004")}};
    return r;
}

} // namespace

class TestHistoryExport : public QObject
{
    Q_OBJECT
private slots:
    void csvField_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("field");
        // Blanks alone do not call for quotes.
        QTest::newRow("plain") << "!SE 04 100"
                               << "!SE 04 100";
        QTest::newRow("comma") << "+3.900,mA"
                               << "\"+3.900,mA\"";
        // Each quote inside is doubled and the whole is then wrapped in quotes, so these 5
        // characters become 9.
        QTest::newRow("quote") << "a \"b\""
                               << "\"a \"\"b\"\"\"";
        // The break stays as it is inside the quotes, neither escaped nor shortened to a bare line
        // feed.
        QTest::newRow("line break") << "a\r\nb"
                                    << "\"a\r\nb\"";
        // An empty text gives an empty field, not a pair of quotes.
        QTest::newRow("empty") << ""
                               << "";
    }
    void csvField()
    {
        QFETCH(QString, text);
        QFETCH(QString, field);
        QCOMPARE(HistoryExport::csvField(text), field);
    }

    void entriesCsvIsUtf8WithCrLf()
    {
        ChangeEntry e;
        // The last three digits are the milliseconds, which must come out as ".123" in the row.
        e.utcMs = 1798761600123;
        e.user = QStringLiteral("Jürgen, \"JK\"");
        e.port = QStringLiteral("1");
        e.command = QStringLiteral("!SE 04 -250");
        e.reply = QStringLiteral("OK");
        e.outcome = ChangeEntry::Outcome::Ok;
        e.before = QStringLiteral("500");
        const QByteArray csv = HistoryExport::entriesCsv({e});
        // Splitting at the line feed leaves the carriage return on each line and an empty piece
        // after the last one: header, entry and that piece make 3.
        const QList<QByteArray> lines = csv.split('\n');
        QCOMPARE(lines.size(), 3);
        QVERIFY(lines.at(0).endsWith('\r'));
        // The meaning of parameter 4 holds a comma: quoted too.
        QCOMPARE(lines.at(1),
                 QStringLiteral("2027-01-01 00:00:00.123,\"Jürgen, \"\"JK\"\"\",1,,,!SE 04 -250,"
                                "\"differential-pressure range, low end\",OK,OK,500\r")
                     .toUtf8());
    }

    void recordCsvMarksTheChanges()
    {
        const QByteArray csv = HistoryExport::recordCsv(sampleRecord());
        QVERIFY(csv.contains("Unit ID,00123456\r\n"));
        QVERIFY(csv.contains("26,"));
        // The last field says "yes" when as found and as left differ, here 550 and 569, and stays
        // empty when they are equal, as with 10000 in the next check.
        QVERIFY(csv.contains(",550,569,yes\r\n"));
        QVERIFY(csv.contains(",10000,10000,\r\n"));
        // Matched from the source onwards; the time in front of it is not checked here.
        QVERIFY(csv.contains("meter,\"+3.900,mA\",4.000,0.004\r\n"));
    }

    void recordPdfReadsBack()
    {
        const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
        // A missing tool fails the test instead of skipping it, so a run cannot pass with the
        // sheet unread.
        if (pdftotext.isEmpty())
            QFAIL("pdftotext (poppler-utils) is needed by this test; tools/deps.sh installs it");
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("record.pdf"));
        // writeRecordPdf() returns an error text only on failure; std::nullopt means the file was
        // written.
        QCOMPARE(HistoryExport::writeRecordPdf(sampleRecord(), pdf), std::nullopt);
        QProcess p;
        // "-" as the output name makes pdftotext write the text to its standard output.
        p.start(pdftotext, {pdf, QStringLiteral("-")});
        QVERIFY(p.waitForFinished(20000));
        const QString text = QString::fromUtf8(p.readAllStandardOutput());
        QVERIFY2(text.contains(QStringLiteral("00123456")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("569")));
        QVERIFY(text.contains(QStringLiteral("3638")));
        QVERIFY(text.contains(QStringLiteral("CHANGED")));
    }

    // The sheet leaves out a column none of its rows has anything in, and
    // keeps every meaning whole on its row. Read back with pdftotext.
    void recordPdfLeavesOutEmptyColumns_data()
    {
        // The four flags say which columns get any content in the record built by the test; the
        // last column lists the headers that must then be left, first those of the values table,
        // then those of the readings table.
        QTest::addColumn<bool>("target");
        QTest::addColumn<bool>("tolerance");
        QTest::addColumn<bool>("changed");
        QTest::addColumn<bool>("asFound");
        QTest::addColumn<QStringList>("headers"); // the sheet's headers, in order
        const QStringList values{"Parameter", "Meaning", "As found", "As left", "Changed"};
        const QStringList readings{"Time (UTC)", "Source", "Reading"};
        QTest::newRow("readings without targets and tolerances, as the program takes them")
            << false << false << true << true << values + readings;
        QTest::newRow("a reading with its target")
            << true << false << true << true << values + readings + QStringList{"Target"};
        QTest::newRow("every column") << true << true << true << true
                                      << values + readings + QStringList{"Target", "Tolerance"};
        // As found and as left are the same on all rows here, so the "Changed" column has nothing
        // to show and goes.
        QTest::newRow("nothing changed")
            << false << false << false << true
            << QStringList{"Parameter", "Meaning", "As found", "As left"} + readings;
        QTest::newRow("nothing known as found")
            << false << false << true << false
            << QStringList{"Parameter", "Meaning", "As left", "Changed"} + readings;
    }
    void recordPdfLeavesOutEmptyColumns()
    {
        QFETCH(bool, target);
        QFETCH(bool, tolerance);
        QFETCH(bool, changed);
        QFETCH(bool, asFound);
        QFETCH(QStringList, headers);
        const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
        if (pdftotext.isEmpty())
            QFAIL("pdftotext (poppler-utils) is needed by this test; tools/deps.sh installs it");
        CalibrationRecord r = sampleRecord();
        // The sample's values would fill columns on their own; without them only the flags decide.
        // With "changed" set just parameter 53 differs, 5000 against 5020, so one row must be
        // enough to keep the column.
        r.values.clear();
        // The longest meanings there are, on both sides of the table.
        for (const int n : {26, 28, 43, 53, 57, 62})
            r.values.append({n, asFound ? QStringLiteral("5000") : QString(),
                             changed && n == 53 ? QStringLiteral("5020") : QStringLiteral("5000")});
        // The second reading has neither target nor tolerance in any case: a column must stay when
        // a single row fills it.
        r.readings = {{r.startedMs + 1000, QStringLiteral("meter"), QStringLiteral("+3.900,mA"),
                       target ? QStringLiteral("4.000") : QString(),
                       tolerance ? QStringLiteral("0.004") : QString()},
                      {r.startedMs + 2000, QStringLiteral("meter"), QStringLiteral("+4.001,mA"),
                       QString(), QString()}};
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("record.pdf"));
        QCOMPARE(HistoryExport::writeRecordPdf(r, pdf), std::nullopt);
        QProcess p;
        // With -layout pdftotext keeps what stands side by side on the sheet on one line of text,
        // which the search for header lines and whole rows relies on.
        p.start(pdftotext, {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        QVERIFY(p.waitForFinished(20000));
        const QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split('\n');
        QStringList found;
        for (const QString &line : lines) {
            // The layout is padded with runs of blanks; simplified() makes each run a single one,
            // so that texts can be compared.
            const QString l = line.simplified();
            const bool valuesHeader = l.startsWith(QLatin1String("Parameter "));
            const bool readingsHeader = l.startsWith(QLatin1String("Time (UTC) "));
            if (!valuesHeader && !readingsHeader)
                continue;
            // The headers stand in the line in their order, nothing between.
            QString rest = l;
            // Takes each expected header off the front of the line in turn. Headers of the other
            // table do not match and are passed over: for "Time (UTC) Source Reading" the first
            // ones to match are those of the readings.
            for (const QString &h : headers)
                if (rest.startsWith(h)) {
                    found << h;
                    rest = rest.mid(h.size()).trimmed();
                }
            // Anything left over is a column that should not be there, or one out of order.
            QVERIFY2(rest.isEmpty(), qPrintable(l));
        }
        // A header missing from the sheet shows up here, and so does one printed twice, since both
        // tables add to the same list.
        QCOMPARE(found, headers);
        for (const CalibrationRecord::Value &v : std::as_const(r.values)) {
            // Number and meaning must stand together at the start of one line; a meaning wrapped
            // onto a second line would match none.
            const QString row = QString::number(v.parameter) + QLatin1Char(' ') +
                                HistoryExport::meaningOfParameter(v.parameter);
            QVERIFY2(std::any_of(lines.begin(), lines.end(),
                                 [&](const QString &l) { return l.simplified().startsWith(row); }),
                     qPrintable(row));
        }
    }

    // A record read back from a damaged or another program's database may
    // name any parameter: the exports show it without a meaning.
    void parameterTheInstrumentDoesNotHave_data()
    {
        QTest::addColumn<int>("parameter");
        QTest::newRow("99") << 99;
        QTest::newRow("64, one past the last") << 64;
        QTest::newRow("negative") << -1;
        // The largest int would overflow in a range check that adds to the number before
        // comparing.
        QTest::newRow("largest") << std::numeric_limits<int>::max();
    }

    void parameterTheInstrumentDoesNotHave()
    {
        QFETCH(int, parameter);
        CalibrationRecord r = sampleRecord();
        r.values.append({parameter, QStringLiteral("1"), QStringLiteral("2")});
        // QString() equals any empty string here, so null and empty both pass.
        QCOMPARE(HistoryExport::meaningOfParameter(parameter), QString());
        // The field of the meaning stays, empty, so the columns after it do not shift: 99 gives
        // "99,,1,2,yes".
        QVERIFY(HistoryExport::recordCsv(r).contains(
            QStringLiteral("%1,,1,2,yes\r\n").arg(parameter).toUtf8()));
        // The same in HTML: an empty cell, not a missing one.
        QVERIFY(HistoryExport::recordHtml(r).contains(
            QStringLiteral("<tr><td>%1</td><td></td>").arg(parameter)));
        QTemporaryDir dir;
        QCOMPARE(HistoryExport::writeRecordPdf(r, dir.filePath(QStringLiteral("r.pdf"))),
                 std::nullopt);
    }

    // The folder "no" is never made, so the file cannot be opened for writing; the caller must get
    // an error back instead of a silent success.
    void pdfToAFolderThatIsNotThere()
    {
        QTemporaryDir dir;
        const auto error =
            HistoryExport::writeRecordPdf(sampleRecord(), dir.filePath(QStringLiteral("no/x.pdf")));
        QVERIFY(error.has_value());
    }
};

// Laying out text for a PDF needs fonts and so a GUI application, which the guiless main would not
// create.
QTEST_MAIN(TestHistoryExport)
#include "tst_historyexport.moc"
