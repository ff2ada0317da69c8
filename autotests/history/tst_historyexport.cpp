// The exports of the history: CSV fields as RFC 4180 quotes them, a record
// as CSV, and a record's PDF sheet read back with pdftotext.
#include "history/historyexport.h"
#include "history/historystore.h"

#include <QFile>

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <limits>

namespace {

CalibrationRecord sampleRecord()
{
    CalibrationRecord r;
    r.id = 7;
    r.startedMs = 1798761600000; // 2027-01-01 00:00 UTC
    r.endedMs = r.startedMs + 97000;
    r.unitId = QStringLiteral("00123456");
    r.firmware = QStringLiteral("E740A03");
    r.user = QStringLiteral("tech");
    r.operation = QStringLiteral("Output calibration (zero and full-scale counts)");
    r.outcome = QStringLiteral("success");
    r.values = {{26, QStringLiteral("550"), QStringLiteral("569")},
                {27, QStringLiteral("3600"), QStringLiteral("3638")},
                {30, QStringLiteral("10000"), QStringLiteral("10000")}};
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
        QTest::newRow("plain") << "!SE 04 100"
                               << "!SE 04 100";
        QTest::newRow("comma") << "+3.900,mA"
                               << "\"+3.900,mA\"";
        QTest::newRow("quote") << "a \"b\""
                               << "\"a \"\"b\"\"\"";
        QTest::newRow("line break") << "a\r\nb"
                                    << "\"a\r\nb\"";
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
        e.utcMs = 1798761600123;
        e.user = QStringLiteral("Jürgen, \"JK\"");
        e.port = QStringLiteral("1");
        e.command = QStringLiteral("!SE 04 -250");
        e.reply = QStringLiteral("OK");
        e.outcome = ChangeEntry::Outcome::Ok;
        e.before = QStringLiteral("500");
        const QByteArray csv = HistoryExport::entriesCsv({e});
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
        QVERIFY(csv.contains(",550,569,yes\r\n"));
        QVERIFY(csv.contains(",10000,10000,\r\n"));
        QVERIFY(csv.contains("meter,\"+3.900,mA\",4.000,0.004\r\n"));
    }

    void recordPdfReadsBack()
    {
        const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
        if (pdftotext.isEmpty())
            QFAIL("pdftotext (poppler-utils) is needed by this test; tools/deps.sh installs it");
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("record.pdf"));
        QCOMPARE(HistoryExport::writeRecordPdf(sampleRecord(), pdf), std::nullopt);
        QProcess p;
        p.start(pdftotext, {pdf, QStringLiteral("-")});
        QVERIFY(p.waitForFinished(20000));
        const QString text = QString::fromUtf8(p.readAllStandardOutput());
        QVERIFY2(text.contains(QStringLiteral("00123456")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("569")));
        QVERIFY(text.contains(QStringLiteral("3638")));
        QVERIFY(text.contains(QStringLiteral("CHANGED")));
    }

    // A record read back from a damaged or another program's database may
    // name any parameter: the exports show it without a meaning.
    void parameterTheInstrumentDoesNotHave_data()
    {
        QTest::addColumn<int>("parameter");
        QTest::newRow("99") << 99;
        QTest::newRow("64, one past the last") << 64;
        QTest::newRow("negative") << -1;
        QTest::newRow("largest") << std::numeric_limits<int>::max();
    }

    void parameterTheInstrumentDoesNotHave()
    {
        QFETCH(int, parameter);
        CalibrationRecord r = sampleRecord();
        r.values.append({parameter, QStringLiteral("1"), QStringLiteral("2")});
        QCOMPARE(HistoryExport::meaningOfParameter(parameter), QString());
        QVERIFY(HistoryExport::recordCsv(r).contains(
            QStringLiteral("%1,,1,2,yes\r\n").arg(parameter).toUtf8()));
        QVERIFY(HistoryExport::recordHtml(r).contains(
            QStringLiteral("<tr><td>%1</td><td></td>").arg(parameter)));
        QTemporaryDir dir;
        QCOMPARE(HistoryExport::writeRecordPdf(r, dir.filePath(QStringLiteral("r.pdf"))),
                 std::nullopt);
    }

    void pdfToAFolderThatIsNotThere()
    {
        QTemporaryDir dir;
        const auto error =
            HistoryExport::writeRecordPdf(sampleRecord(), dir.filePath(QStringLiteral("no/x.pdf")));
        QVERIFY(error.has_value());
    }
};

QTEST_MAIN(TestHistoryExport)
#include "tst_historyexport.moc"
