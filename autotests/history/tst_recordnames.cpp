// The names the calibration records carry: what the technician did, as the
// program's functions name it, on the real main window in calibration mode
// with the history attached. The re-linearising tool is opened as "Correct
// Linearity" opens it; its table writes name their records after what the
// grid holds.
#include "formrig.h"

#include "controls.h"
#include "history/changelog.h"
#include "history/historystore.h"
#include "linearise/finetuningframe.h"
#include "linearise/frmlinearise.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The order of the members is the order of their making, and it matters: store needs the folder in
// dir, log needs store and the parts of f, and frame is looked up in the form f has made. On the
// way out log goes before store, and store before the folder its file lies in.
struct Rig
{
    FormRig f{FormRigOptions::calibration()};
    QTemporaryDir dir;
    HistoryStore store{dir.filePath(QStringLiteral("history.sqlite"))};
    ChangeLog log{f.rig.clock, f.rig.transport, f.rig.prompts, f.rig.utils, store};
    FineTuningFrame *frame = findControl<FineTuningFrame>(f.form.get(), "CalFrame");

    Rig()
    {
        // Kept tables go to a folder inside dir, so one rig's tables cannot turn up in another's.
        f.rig.settings.save(QStringLiteral("txsetup"), QStringLiteral("Config"),
                            QStringLiteral("Linearisation Folder"), dir.filePath("kept"));
        // A range of 100 Pa, for the point correction.
        f.rig.instrument.setParam(32, 1000);
        f.rig.instrument.setParam(40, 0x1231);
        f.rig.instrument.storeChecksums();
        f.window().attachHistory(store, log);
        f.clickTab(5);
    }
    // "Correct Linearity"; what the technician does in the tool, then its
    // closing.
    void inTheTool(const std::function<void(frmLinearise &)> &work)
    {
        // Booked before the click below, for 1000 ms later on the rig's clock, since frame->tool()
        // has a tool to give only once the click has opened it.
        f.at(f.rig.clock.now() + Clock::ms(1000), [this, work] {
            frmLinearise *tool = frame->tool();
            // With no tool open the work is skipped without a failure here; tableWrites still
            // notices, as each of its rows expects at least one record.
            if (!tool)
                return;
            work(*tool);
            tool->close();
        });
        frame->btnLinCorrect->click();
    }
    QStringList operations()
    {
        // Entries wait in the log before they reach the database, so they are flushed before the
        // store is read.
        log.flush();
        QStringList names;
        for (const CalibrationRecord &r : store.records())
            names.prepend(r.operation); // oldest first
        return names;
    }
};

} // namespace

class TestRecordNames : public QObject
{
    Q_OBJECT
private slots:
    // Each row pairs a gesture, which tableWrites turns into button clicks, with the full list of
    // record names expected, oldest first.
    void tableWrites_data()
    {
        QTest::addColumn<QString>("gesture");
        QTest::addColumn<QStringList>("operations");
        QTest::newRow("the table as read")
            << "write" << QStringList{QStringLiteral("Linearisation table")};
        QTest::newRow("a cell edited") << "edit" << QStringList{"Linearisation table"};
        QTest::newRow("a point correction")
            << "correct" << QStringList{QStringLiteral("Point correction")};
        // The correction names only the first write after it: the same grid written again is a
        // plain table write.
        QTest::newRow("a point correction, then the table once more")
            << "correct twice"
            << QStringList{QStringLiteral("Point correction"),
                           QStringLiteral("Linearisation table")};
        QTest::newRow("a kept table loaded back")
            << "kept"
            << QStringList{QStringLiteral("Point correction"),
                           QStringLiteral("Kept linearisation table")};
    }
    void tableWrites()
    {
        QFETCH(QString, gesture);
        QFETCH(QStringList, operations);
        // A new rig for each row starts with an empty history, so the whole list can be compared.
        Rig r;
        r.inTheTool([&](frmLinearise &t) {
            findControl<QPushButton>(&t, "btnReadLinTbl")->click();
            if (gesture == QLatin1String("edit")) {
                findControl<QLineEdit>(&t, "txtBPXP_0")->setText(QStringLiteral("5100"));
                findControl<QPushButton>(&t, "btnValidateBPs")->click();
            } else if (gesture != QLatin1String("write")) {
                // Reached by "correct", "correct twice" and "kept", so all three make their first
                // write with a point correction in the grid.
                findControl<QLineEdit>(&t, "txtPCP")->setText(QStringLiteral("30"));
                findControl<QLineEdit>(&t, "txtPRC")->setText(QStringLiteral("1"));
                findControl<QPushButton>(&t, "btnApply")->click();
            }
            // Every gesture makes this write; "kept" then loads a table and writes again, which
            // gives its second name.
            findControl<QPushButton>(&t, "btnWriteLinTbl")->click();
            if (gesture == QLatin1String("correct twice")) {
                findControl<QPushButton>(&t, "btnWriteLinTbl")->click();
            } else if (gesture == QLatin1String("kept")) {
                findControl<QPushButton>(&t, "btnLoadKeptTbl")->click();
                findControl<QPushButton>(&t, "btnWriteLinTbl")->click();
            }
        });
        // Checked before the names, so a reported failure shows its own message and not just a
        // list that differs.
        QCOMPARE(r.f.rig.prompts.messageTexts().filter(QStringLiteral("could not")), QStringList());
        QCOMPARE(r.operations(), operations);
    }

    // "TWEAK GAIN" writes the gain alone and stores it.
    void gainTweak()
    {
        Rig r;
        findControl<QLineEdit>(r.frame, "PosGainAdj")->setText(QStringLiteral("0.4"));
        findControl<QLineEdit>(r.frame, "NegGainAdj")->setText(QStringLiteral("0"));
        r.frame->btnTweak->click();
        // The wire is a list of whole commands, so this asks for one that is exactly "!SC".
        QVERIFY(r.f.rig.wire().contains(QStringLiteral("!SC")));
        // The gain's write and its storing together leave a single record.
        QCOMPARE(r.operations(), QStringList{QStringLiteral("Gain tweak")});
    }
};

// The rig builds real widgets, which need the application object QTEST_MAIN makes; the guiless
// variant would not do.
QTEST_MAIN(TestRecordNames)
#include "tst_recordnames.moc"
