// What "Save to file" and "Load from file" report as their outcome (the
// command line turns it into its exit code), on the virtual clock.
#include "fixture.h"
#include "testrig.h"

#include "files/datafileexchange.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Lets the outcome travel through QTest's data table, in addColumn() and QFETCH.
Q_DECLARE_METATYPE(DataFileOutcome)

namespace {

// The members must stay in this order: exchange is built last, from references to the rig and the
// state. Its one filled-in control is a lambda that captures this, so an Exchange must be used
// where it was built and not copied. The lambda reads calibration when called, so a test may set
// it after construction.
struct Exchange
{
    TestRig r;
    DataFileState state;
    bool calibration = false;
    DataFileExchange exchange{
        r.transport, r.ops,
        r.prompts,   r.utils,
        state,       DataFileControls{{}, {}, {}, {}, {}, {}, [this] { return calibration; }, {}}};
};

} // namespace

class TestDataFileOutcome : public QObject
{
    Q_OBJECT
private slots:
    void save_data();
    void save();
    void load_data();
    void load();
};

void TestDataFileOutcome::save_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("writable");
    QTest::addColumn<DataFileOutcome>("outcome");
    QTest::newRow("saved") << QString() << true << DataFileOutcome::Done;
    QTest::newRow("instrument silent") << "silent" << true << DataFileOutcome::InstrumentLost;
    QTest::newRow("checksum wrong") << "checksum" << true << DataFileOutcome::ChecksumFailed;
    QTest::newRow("file unwritable") << QString() << false << DataFileOutcome::FileUnwritable;
}

void TestDataFileOutcome::save()
{
    QFETCH(QString, fault);
    QFETCH(bool, writable);
    QFETCH(DataFileOutcome, outcome);
    Exchange x;
    QTemporaryDir dir;
    // The folder is absent from the fresh temporary directory, so the write fails without relying
    // on file permissions.
    const QString path = dir.filePath(writable ? "a.txt" : "no/folder/a.txt");
    if (fault == QLatin1String("silent"))
        x.r.instrument.setSilent(true);
    // Changing parameter 25 alone leaves the values and their checksum in disagreement.
    if (fault == QLatin1String("checksum"))
        x.r.instrument.setParam(25, x.r.instrument.param(25) + 1);
    x.r.prompts.answerFiles({path});
    QCOMPARE(x.exchange.SaveToFile(), outcome);
    // A save that fails must leave no file behind, also where the path itself was writable.
    QCOMPARE(QFile::exists(path), outcome == DataFileOutcome::Done);

    // A cancelled dialog.
    Exchange cancelled;
    // A second Exchange is used because the first one's instrument may have been silenced or
    // altered by the row.
    cancelled.r.prompts.answerFiles({std::nullopt});
    QCOMPARE(cancelled.exchange.SaveToFile(), DataFileOutcome::Cancelled);
}

void TestDataFileOutcome::load_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("situation");
    QTest::addColumn<int>("answer"); // to the calibration question
    QTest::addColumn<DataFileOutcome>("outcome");
    QTest::addColumn<bool>("calibrationWritten");
    const QByteArray longForm = fixture("longform.txt");
    const QByteArray shortForm = fixture("shortform.txt");
    QTest::newRow("short form") << shortForm << QString() << 0 << DataFileOutcome::Done << false;
    // Each of the 30 fields is a plain number, but 30 is neither the 26 of the short form nor the
    // 65 of the long one.
    QTest::newRow("corrupt") << QByteArray(" 00100\r\n").repeated(30) << QString() << 0
                             << DataFileOutcome::FileCorrupt << false;
    QTest::newRow("other unit, refused")
        << longForm << "calibration" << int(Prompts::Answer::Cancel)
        << DataFileOutcome::NotConfirmed << false;
    // Ok still ends in Done, but without the calibration; only the last column tells this row from
    // the one for the same unit.
    QTest::newRow("other unit, user data only")
        << longForm << "calibration" << int(Prompts::Answer::Ok) << DataFileOutcome::Done << false;
    QTest::newRow("same unit, calibration")
        << longForm << "same unit" << 0 << DataFileOutcome::Done << true;
    QTest::newRow("no square root")
        << shortForm << "no sqrt" << 0 << DataFileOutcome::NoSquareRoot << false;
    QTest::newRow("instrument lost")
        << shortForm << "stop" << 0 << DataFileOutcome::InstrumentLost << false;
}

void TestDataFileOutcome::load()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, situation);
    QFETCH(int, answer);
    QFETCH(DataFileOutcome, outcome);
    QFETCH(bool, calibrationWritten);
    Exchange x;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("in.txt"));
    {
        // The inner scope closes the file, so its bytes are on disk before LoadFromFile() opens
        // it.
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(file);
    }
    // A separate read of the same bytes, used to learn the serial in the file without touching the
    // state under test.
    DataFileState probe;
    readDataFile(file, probe.ParamText);
    if (situation == QLatin1String("calibration")) {
        x.calibration = true;
        x.r.instrument.setUnitIdReply(QStringLiteral("00099999")); // another unit
        x.r.prompts.answerMessages({Prompts::Answer(answer)});
    }
    if (situation == QLatin1String("same unit")) {
        x.calibration = true;
        const long long serial = probe.ParamText.at(DataFile::SerialField).trimmed().toLongLong();
        // The serial is padded to eight digits, the form of a unit id reply: 12345 becomes
        // "00012345". With matching serials no answer is queued, since no question is expected.
        x.r.instrument.setUnitIdReply(QStringLiteral("%1").arg(serial, 8, 10, QLatin1Char('0')));
    }
    if (situation == QLatin1String("no sqrt")) {
        // Clears bit 1 of parameter 42 and keeps the others, for example 7 becomes 5.
        x.r.instrument.setParam(42, x.r.instrument.param(42) & ~2);
        x.r.instrument.setParam(2, 2);
    }
    if (situation == QLatin1String("stop"))
        x.r.instrument.stopAfter(4);
    x.r.prompts.answerFiles({path});
    if (situation == QLatin1String("no sqrt")) {
        // The file asks for square-root scaling.
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QByteArray changed = file;
        // Finds the start of the third line, field 2 counted from 0. With 8-byte lines the line
        // ends are at 6 and 14, so third is 16 and the six characters up to 22 are replaced. This
        // needs a fixture with CR LF line ends.
        const qsizetype third = changed.indexOf("\r\n", changed.indexOf("\r\n") + 2) + 2;
        changed.replace(third, changed.indexOf("\r\n", third) - third, " 00002");
        f.write(changed);
    }
    QCOMPARE(x.exchange.LoadFromFile(), outcome);
    QCOMPARE(x.exchange.calibrationWritten(), calibrationWritten);
}

QTEST_GUILESS_MAIN(TestDataFileOutcome)
#include "tst_datafileoutcome.moc"
