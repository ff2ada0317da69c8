// The "Fine tuning" frame of the "Final Settings" tab on the real main
// window: the gain tweak on the wire, its refusals, "Correct Linearity"
// opening the re-linearising tool with the main window disabled until the
// tool is closed and with what it uses of the main window, and the
// high-pressure ranging in its place while it is needed.
#include "formrig.h"

#include "linearise/finetuningframe.h"
#include "linearise/frmlinearise.h"

#include "devicetests/dlgzeroing.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>

namespace {

struct Frame
{
    FormRig f{FormRigOptions::calibration()};
    FineTuningFrame *frame = findControl<FineTuningFrame>(f.form.get(), "CalFrame");

    Frame()
    {
        f.clickTab(5);
        f.rig.instrument.clearReceived();
        f.rig.prompts.clear();
    }
    QStringList wire() const { return f.rig.wire(); }
    // The frame's controls, by name.
    QLineEdit *box(const char *name) const { return findControl<QLineEdit>(frame, name); }
    QPushButton *tweak() const { return findControl<QPushButton>(frame, "btnTweak"); }
};

} // namespace

class TestFineTuning : public QObject
{
    Q_OBJECT
private slots:
    void controlsAndNames();
    void gainTweak_data();
    void gainTweak();
    void gainTweakLostInstrument();
    void secondTweakClickTweaksNothing();
    void gainTweakNotDone_data();
    void gainTweakNotDone();
    void correctLinearityOpensTheTool();
    void highPressureRangingRunsItsAction();
    void eachOpeningStartsAfresh();
    void toolUsesWhatTheMainWindowShows();
};

void TestFineTuning::controlsAndNames()
{
    Frame r;
    QVERIFY(r.frame);
    QCOMPARE(r.frame->title(), QStringLiteral("Fine tuning"));
    for (const char *name : {"CalFrame", "btnTweak", "PosGainAdj", "NegGainAdj", "btnLinCorrect"})
        QCOMPARE(r.f.form->findChildren<QWidget *>(QLatin1String(name)).size(), 1);
    QCOMPARE(r.tweak()->text(), QStringLiteral("TWEAK GAIN"));
    QCOMPARE(r.frame->btnLinCorrect->text(), QStringLiteral("Correct Linearity"));
    QVERIFY(r.frame->btnLinCorrect->font().bold());
    // The page's button is the frame's.
    QCOMPARE(r.f.form->findChild<QPushButton *>(QStringLiteral("btnLinCorrect")),
             r.frame->btnLinCorrect);
    // The progress window the tool is given.
    QVERIFY(r.f.form->findChild<QWidget *>(QStringLiteral("frmProgress")));
}

void TestFineTuning::gainTweak_data()
{
    QTest::addColumn<QString>("pos");
    QTest::addColumn<QString>("neg");
    QTest::addColumn<QStringList>("wire");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("gain");
    // The gain before and after the tweak are told with the confirmation.
    const auto ok = [](const char *before, const char *after) {
        return QStringLiteral("OK, Gain setting now adjusted\n\nGain factor %1 % before, %2 % now.")
            .arg(QLatin1String(before), QLatin1String(after));
    };
    const QString badPos =
        QStringLiteral("You must enter a Positive adjust value between -5 and +5");
    const QString badNeg =
        QStringLiteral("You must enter a Negative adjust value between -5 and +5");
    const QString view = QStringLiteral("!VE 30");
    const QString store = QStringLiteral("!SC");
    QTest::newRow("+0.4, +0.2") << "0.4"
                                << "0.2"
                                << QStringList{view, QStringLiteral("!SE 30  9970 "), store}
                                << ok("100.00", "99.70") << 9970;
    QTest::newRow("4.99 and -4.99")
        << "4.99"
        << "-4.99" << QStringList{view, QStringLiteral("!SE 30  10000 "), store}
        << ok("100.00", "100.00") << 10000;
    QTest::newRow("0.3% reads 0.3")
        << "0.3%"
        << "0.1" << QStringList{view, QStringLiteral("!SE 30  9980 "), store}
        << ok("100.00", "99.80") << 9980;
    QTest::newRow("+5 refused") << "5"
                                << "0" << QStringList{} << badPos << 10000;
    QTest::newRow("-5 refused") << "0"
                                << "-5" << QStringList{} << badNeg << 10000;
    QTest::newRow("empty positive") << ""
                                    << "0" << QStringList{} << badPos << 10000;
    QTest::newRow("empty negative") << "1"
                                    << "" << QStringList{} << badNeg << 10000;
}

void TestFineTuning::gainTweak()
{
    QFETCH(QString, pos);
    QFETCH(QString, neg);
    QFETCH(QStringList, wire);
    QFETCH(QString, message);
    QFETCH(int, gain);
    Frame r;
    r.box("PosGainAdj")->setText(pos);
    r.box("NegGainAdj")->setText(neg);
    r.tweak()->click();
    QCOMPARE(r.wire(), wire);
    QCOMPARE(r.f.rig.prompts.messageTexts(), QStringList{message});
    QCOMPARE(r.f.rig.instrument.param(30), gain);
    QVERIFY(r.f.rig.instrument.calibrationChecksumValid());
    // A tweak that went through empties the errors; a refused entry keeps
    // them for correcting.
    const bool done = !wire.isEmpty();
    QCOMPARE(r.box("PosGainAdj")->text(), done ? QString() : pos);
    QCOMPARE(r.box("NegGainAdj")->text(), done ? QString() : neg);
}

void TestFineTuning::gainTweakLostInstrument()
{
    Frame r;
    r.box("PosGainAdj")->setText(QStringLiteral("0.4"));
    r.box("NegGainAdj")->setText(QStringLiteral("0.2"));
    r.f.rig.instrument.stopAfter(0);
    r.tweak()->click();
    QCOMPARE(r.f.rig.prompts.messageTexts(), QStringList{kLost});
    QCOMPARE(r.f.rig.instrument.param(30), 10000);
}

void TestFineTuning::secondTweakClickTweaksNothing()
{
    Frame r;
    r.box("PosGainAdj")->setText(QStringLiteral("0.4"));
    r.box("NegGainAdj")->setText(QStringLiteral("0.4"));
    r.tweak()->click();
    QCOMPARE(r.f.rig.instrument.param(30), 9960);
    // The same errors are not taken out twice: the second click finds the
    // boxes empty and sends nothing.
    r.f.rig.prompts.clear();
    r.tweak()->click();
    QCOMPARE(r.f.rig.prompts.messageTexts(),
             QStringList{"You must enter a Positive adjust value between -5 and +5"});
    QCOMPARE(r.wire(), (QStringList{"!VE 30", "!SE 30  9960 ", "!SC"}));
    QCOMPARE(r.f.rig.instrument.param(30), 9960);
}

void TestFineTuning::gainTweakNotDone_data()
{
    QTest::addColumn<QString>("refused"); // the command the instrument refuses
    QTest::addColumn<int>("answered");    // commands answered before it falls silent
    QTest::addColumn<QStringList>("wire");
    QTest::addColumn<QString>("message");
    const QStringList all{"!VE 30", "!SE 30  9970 ", "!SC"};
    QTest::newRow("write refused")
        << "!SE 30" << -1 << all
        << "The instrument refused \"!SE 30  9970\"; the gain setting was not adjusted.";
    QTest::newRow("store refused")
        << "!SC" << -1 << all
        << "The instrument refused \"!SC\"; the gain setting was not adjusted.";
    QTest::newRow("lost at the store") << "" << 2 << all.mid(0, 2) << kLost;
}

void TestFineTuning::gainTweakNotDone()
{
    QFETCH(QString, refused);
    QFETCH(int, answered);
    QFETCH(QStringList, wire);
    QFETCH(QString, message);
    Frame r;
    r.f.rig.instrument.refuseCommands(refused);
    if (answered >= 0)
        r.f.rig.instrument.stopAfter(answered);
    r.box("PosGainAdj")->setText(QStringLiteral("0.4"));
    r.box("NegGainAdj")->setText(QStringLiteral("0.2"));
    r.tweak()->click();
    // The same commands as always; told, never confirmed, and the errors
    // stay for another try.
    QCOMPARE(r.wire(), wire);
    QCOMPARE(r.f.rig.prompts.messageTexts(), QStringList{message});
    QCOMPARE(r.box("PosGainAdj")->text(), QStringLiteral("0.4"));
    QCOMPARE(r.box("NegGainAdj")->text(), QStringLiteral("0.2"));
}

void TestFineTuning::correctLinearityOpensTheTool()
{
    Frame r;
    struct Seen
    {
        bool mainEnabled = true;
        bool toolShown = false;
        QString title;
        bool flag = true;
    } seen;
    frmLinearise *opened = nullptr;
    QObject::connect(r.frame, &FineTuningFrame::toolOpened, r.frame,
                     [&](frmLinearise *tool) { opened = tool; });
    r.f.at(r.f.rig.clock.now() + Clock::ms(1000), [&] {
        frmLinearise *tool = r.frame->tool();
        seen.mainEnabled = r.f.form->isEnabled();
        seen.toolShown = tool && tool->isVisible();
        seen.title = tool ? tool->windowTitle() : QString();
        seen.flag = tool && tool->flgLinDone;
        // Clicks on the main window do nothing meanwhile.
        r.f.form->Command2->click();
        if (tool)
            tool->close();
    });
    r.frame->btnLinCorrect->click();
    QVERIFY(opened);
    QVERIFY(!seen.mainEnabled);
    QVERIFY(seen.toolShown);
    QVERIFY(!seen.flag);
    QCOMPARE(seen.title, QStringLiteral("740 Series Re-Linearising Tool"));
    QVERIFY(!r.f.form->about()->isVisible());
    // Closing the tool gave control back.
    QVERIFY(r.f.form->isEnabled());
    QVERIFY(r.f.form->isVisible());
    QVERIFY(!r.frame->tool());
    QVERIFY(r.wire().isEmpty());
}

void TestFineTuning::highPressureRangingRunsItsAction()
{
    Frame r;
    int runs = 0;
    bool ranged = false;
    r.frame->setHighPressureRanging([&] {
        ++runs;
        return ranged;
    });
    r.frame->setRangingNeeded(true);
    QCOMPARE(r.frame->btnLinCorrect->text(), QStringLiteral("Config.H.P.Ranging"));
    r.frame->btnLinCorrect->click();
    QCOMPARE(runs, 1);
    QVERIFY(!r.frame->tool());
    QVERIFY(r.f.form->isEnabled());
    // A ranging that failed leaves the caption for another try; one that
    // went through turns it back, and the button opens the tool again.
    QCOMPARE(r.frame->btnLinCorrect->text(), QStringLiteral("Config.H.P.Ranging"));
    ranged = true;
    r.frame->btnLinCorrect->click();
    QCOMPARE(runs, 2);
    QCOMPARE(r.frame->btnLinCorrect->text(), QStringLiteral("Correct Linearity"));
    QVERIFY(!r.frame->rangingNeeded());
}

void TestFineTuning::eachOpeningStartsAfresh()
{
    Frame r;
    QList<Lin::Table> tablesAtOpen;
    QList<bool> flags;
    QObject::connect(r.frame, &FineTuningFrame::toolOpened, r.frame, [&](frmLinearise *tool) {
        tablesAtOpen << tool->LinTable;
        flags << tool->flgLinDone;
        r.f.at(r.f.rig.clock.now() + Clock::ms(100), [&r] {
            frmLinearise *t = r.frame->tool();
            findControl<QPushButton>(t, "btnReadLinTbl")->click();
            t->close();
        });
    });
    r.frame->btnLinCorrect->click();
    r.frame->btnLinCorrect->click();
    QCOMPARE(tablesAtOpen.size(), 2);
    QCOMPARE(tablesAtOpen[1], Lin::Table{}); // the table read the first time is gone
    QCOMPARE(flags, (QList<bool>{false, false}));
    QCOMPARE(r.wire().count(QStringLiteral("!VE 43")), 2);
}

// The tool opened by "Correct Linearity" is given the base unit and the
// unit identity the first tab shows after a settings read, the main
// window's progress window, and its zero.
void TestFineTuning::toolUsesWhatTheMainWindowShows()
{
    Frame r;
    QTemporaryDir kept;
    r.f.rig.settings.save(QStringLiteral("txsetup"), QStringLiteral("Config"),
                          QStringLiteral("Linearisation Folder"), kept.path());
    r.f.rig.instrument.setUnitIdReply(QStringLiteral("0001ABCD"));
    r.f.rig.instrument.setParam(32, 2500);
    r.f.rig.instrument.setParam(40, 4115);
    r.f.rig.instrument.storeChecksums();
    QVERIFY(r.f.clickTab(0));
    findControl<QPushButton>(r.f.form.get(), "UpFromTxr")->click();
    QVERIFY(r.f.rig.prompts.messageTexts().isEmpty());
    const QString unit = findControl<QComboBox>(r.f.form.get(), "UnitsCombo")->itemText(0);
    QVERIFY(!unit.isEmpty());
    QVERIFY(r.f.clickTab(5));
    r.f.rig.instrument.clearReceived();

    QString range, units;
    int progress = -1;
    QStringList keptFiles, zeroWire;
    bool zeroingShown = false;
    QObject::connect(r.frame, &FineTuningFrame::toolOpened, r.frame, [&](frmLinearise *tool) {
        r.f.at(r.f.rig.clock.now() + Clock::ms(100), [&, tool] {
            findControl<QPushButton>(tool, "btnReadLinTbl")->click();
            range = findControl<QLabel>(tool, "lblRange")->text();
            units = findControl<QLabel>(tool, "lblUnits")->text();
            progress = findControl<QProgressBar>(r.f.form->progress(), "pbaProgress")->value();
            findControl<QPushButton>(tool, "btnWriteLinTbl")->click();
            keptFiles = QDir(kept.path()).entryList({QStringLiteral("*.lin")}, QDir::Files);
            r.f.rig.instrument.clearReceived();
            r.f.at(r.f.rig.clock.now() + Clock::ms(100), [&] {
                auto *z = r.f.form->findChild<dlgZeroing *>();
                zeroingShown = z && z->isVisible();
            });
            findControl<QPushButton>(tool, "btnZeroTx")->click();
            zeroWire = r.f.rig.wire();
            tool->close();
        });
    });
    r.frame->btnLinCorrect->click();

    QCOMPARE(range, QStringLiteral("2.5 ") + unit);
    QCOMPARE(units, unit);
    QCOMPARE(progress, 22);
    QCOMPARE(keptFiles.size(), 1);
    QVERIFY2(keptFiles[0].startsWith(QLatin1String("0001ABCD_")), qPrintable(keptFiles[0]));
    // "ZERO Tx" is the "View Display" tab's zero, with its zeroing window.
    QCOMPARE(zeroWire, QStringList{QStringLiteral("!Z")});
    QVERIFY(zeroingShown);
}

QTEST_MAIN(TestFineTuning)
#include "tst_finetuning.moc"
