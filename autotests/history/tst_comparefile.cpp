// "Compare with file" on the "Load and Save" tab: an identical file, a file
// that differs in both blocks, a corrupt file, an instrument lost while it
// is read, and the values as the first tab shows them beside the counts.
// The compare never writes to the instrument.
#include "formrig.h"
#include "localescope.h"

#include "files/comparewindow.h"
#include "files/datafilecompare.h"
#include "files/loadsavetab.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

namespace {

QByteArray valueText(int v)
{
    return (v < 0 ? QByteArray("-") : QByteArray(" ")) +
           QByteArray::number(std::abs(v)).rightJustified(5, '0');
}

// A data file of the instrument's values with some changed: the long form
// (65 lines), or the short one (26).
QByteArray fileOf(const SimInstrument &sim, const QMap<int, int> &changes = {},
                  bool shortForm = false)
{
    QByteArray out;
    for (int n = 0; n <= (shortForm ? 25 : 63); ++n)
        out += valueText(changes.value(n, sim.param(n))) + "\r\n";
    return shortForm ? out : out + " 123456 \r\n";
}

using Params = QMap<int, int>;

struct Rig
{
    FormRig f;
    LoadSaveTab *tab = nullptr;
    QTemporaryDir dir;
    // issue: the instrument's firmware; params: set on it; read: "Read from
    // Tx" on the first tab first, so that the instrument is identified.
    explicit Rig(const QString &issue = QString(), const Params &params = {}, bool read = false)
    {
        if (!issue.isEmpty())
            f.rig.instrument.loadVariant(issue);
        f.rig.instrument.setParam(17, 0x0012);
        f.rig.instrument.setParam(18, 0x3456);
        for (auto it = params.cbegin(); it != params.cend(); ++it)
            f.rig.instrument.setParam(it.key(), it.value());
        f.rig.instrument.storeChecksums();
        if (read)
            QTest::mouseClick(f.window().findChild<QPushButton *>(QStringLiteral("UpFromTxr")),
                              Qt::LeftButton);
        if (!f.clickTab(3))
            qFatal("tab 3");
        tab = f.window().loadSaveTab();
        f.rig.instrument.clearReceived();
        f.rig.prompts.clear();
    }
    QString place(const QByteArray &bytes)
    {
        const QString p = dir.filePath(QStringLiteral("unit.txt"));
        QFile file(p);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return p;
    }
    void compare(const QString &path)
    {
        f.rig.prompts.answerFiles({path});
        QTest::mouseClick(tab->cmdCompare, Qt::LeftButton);
    }
    QStringList writes() const
    {
        QStringList w;
        for (const QString &l : f.rig.wire())
            if (!l.startsWith(QLatin1String("!VE")) && l != QLatin1String("!U"))
                w << l;
        return w;
    }
};

} // namespace

class TestCompareFile : public QObject
{
    Q_OBJECT
private slots:
    void identicalFileMatches()
    {
        Rig r;
        r.compare(r.place(fileOf(r.f.rig.instrument)));
        QCOMPARE(r.f.rig.prompts.messageTexts(), QStringList{DataFileTexts::instrumentMatches()});
        QCOMPARE(r.f.rig.wire().size(), 1 + 64); // "!U", then 0 to 63
        QVERIFY(r.writes().isEmpty());
        // Nothing to show: the window is not even made.
        QVERIFY(!r.tab->compareWindow());
        QVERIFY(!r.tab->findChild<CompareWindow *>());
        QVERIFY(r.tab->cmdCompare->isEnabled());
    }

    void differencesInBothBlocks()
    {
        Rig r;
        const SimInstrument &sim = r.f.rig.instrument;
        const QMap<int, int> changes{{1, sim.param(1) + 1},
                                     {4, sim.param(4) + 10},
                                     {9, 1 - sim.param(9)},
                                     {26, sim.param(26) + 5},
                                     {30, 9900},
                                     {50, sim.param(50) + 3}};
        r.compare(r.place(fileOf(sim, changes)));
        QVERIFY(r.f.rig.prompts.messageTexts().isEmpty());
        QVERIFY(r.writes().isEmpty());
        CompareWindow *w = r.tab->compareWindow();
        QVERIFY(w->isVisible());
        QTableWidget *t = w->tblCompare;
        QCOMPARE(t->rowCount(), changes.size());
        int row = 0;
        for (auto it = changes.cbegin(); it != changes.cend(); ++it, ++row) {
            QCOMPARE(t->item(row, CompareWindow::ParameterColumn)->text(),
                     QString::number(it.key()));
            QCOMPARE(t->item(row, CompareWindow::InstrumentCountsColumn)->text(),
                     QString::number(sim.param(it.key())));
            QCOMPARE(t->item(row, CompareWindow::FileCountsColumn)->text(),
                     QString::number(it.value()));
            QVERIFY(!t->item(row, CompareWindow::MeaningColumn)->text().isEmpty());
            // Not read on the first tab: the firmware's units and lists are
            // not known, nothing is shown for them, and the window says why.
            QCOMPARE(t->item(row, CompareWindow::InstrumentShownColumn)->text(), QString());
            QCOMPARE(t->item(row, CompareWindow::FileShownColumn)->text(), QString());
        }
        QVERIFY(w->lblCompareFile->text().contains(DataFileTexts::shownUnknown()));
    }

    // After a read of the first tab, each differing value as the tab shows
    // it: in its unit's decimals with the unit, lists by their texts. The
    // file's values as the tab would show them once the file were loaded:
    // with its own unit and decimals, or the instrument's where it has none.
    void shownValues_data()
    {
        QTest::addColumn<QString>("issue");     // empty: the simulator's own (E740A03)
        QTest::addColumn<Params>("instrument"); // values set on the instrument
        QTest::addColumn<Params>("file");       // the file's changes
        QTest::addColumn<bool>("shortFile");
        QTest::addColumn<int>("parameter");
        QTest::addColumn<QString>("instrumentShows");
        QTest::addColumn<QString>("fileShows");

        // Decimals of units 0 to 3 (one hexadecimal digit each, unit 0 the
        // lowest): Pa 1, KPa 2, mb 3, mm H2O 0.
        const Params units{{40, 0x0321}, {41, 0}, {3, 0}, {2, 0}, {6, 2}, {10, 8}};
        const auto with = [&](Params p, const Params &more) {
            for (auto it = more.cbegin(); it != more.cend(); ++it)
                p.insert(it.key(), it.value());
            return p;
        };
        QTest::newRow("a pressure in its unit's decimals")
            << "" << with(units, {{4, 105}}) << Params{{4, -250}} << false << 4 << "10.5 Pa"
            << "-25 Pa";
        QTest::newRow("the file's pressure in the file's unit and decimals")
            << "" << with(units, {{5, 105}}) << Params{{3, 1}, {5, 2050}} << false << 5 << "10.5 Pa"
            << "20.5 KPa";
        QTest::newRow("a short file's pressure in the instrument's decimals")
            << "" << with(units, {{4, 105}}) << Params{{4, 7}} << true << 4 << "10.5 Pa"
            << "0.7 Pa";
        QTest::newRow("the unit list") << "" << units << Params{{3, 4}} << false << 3 << "Pa"
                                       << "\"H2O";
        QTest::newRow("high-pressure units")
            << "E740B05" << Params{{3, 0}} << Params{{3, 3}} << false << 3 << "bar"
            << "PSI";
        QTest::newRow("the display mode list")
            << "" << units << Params{{2, 1}} << false << 2 << "Eng. Units"
            << "Cust. Units";
        QTest::newRow("the custom units list")
            << "" << units << Params{{10, 3}} << false << 10 << "m/sec"
            << "mm H2O";
        QTest::newRow("the decimal point list")
            << "" << units << Params{{6, 4}} << false << 6 << "NN.NN"
            << ".NNNN";
        QTest::newRow("the fault level list")
            << "" << with(units, {{9, 0}}) << Params{{9, 1}} << false << 9 << "Low"
            << "High";
        QTest::newRow("a display value in the display's decimals and unit")
            << "" << with(units, {{7, 1234}}) << Params{{7, -50}} << false << 7 << "12.34 m/sec"
            << "-0.5 m/sec";
        QTest::newRow("a relay level as a pressure in engineering units")
            << "" << with(units, {{11, 105}}) << Params{{11, 3}} << false << 11 << "10.5 Pa"
            << "0.3 Pa";
        QTest::newRow("a relay level as a display value in custom units")
            << "" << with(units, {{2, 1}, {11, 105}}) << Params{{11, 3}} << false << 11
            << "1.05 m/sec"
            << "0.03 m/sec";
        QTest::newRow("the filter in seconds")
            << "" << with(units, {{1, 25}}) << Params{{1, 30}} << false << 1 << "2.5 s"
            << "3 s";
        QTest::newRow("the PIN in four digits")
            << "" << with(units, {{0, 7}}) << Params{{0, 1234}} << false << 0 << "0007"
            << "1234";
        QTest::newRow("the auto-zero interval in minutes")
            << "" << with(units, {{19, 60}}) << Params{{19, 0}} << false << 19 << "60 min"
            << "OFF";
        QTest::newRow("the auto-zero interval in hours")
            << "E740A07" << Params{{19, 10}} << Params{{19, 25}} << false << 19 << "1.0 h"
            << "2.5 h";
        QTest::newRow("the full scale of a unit not selected")
            << "" << with(units, {{33, 1000}}) << Params{{33, 2000}} << false << 33 << "10  KPa"
            << "20  KPa";
        QTest::newRow("a calibration value the tab does not show")
            << "" << units << Params{{26, 600}} << false << 26 << ""
            << "";
    }

    void shownValues()
    {
        QFETCH(QString, issue);
        QFETCH(Params, instrument);
        QFETCH(Params, file);
        QFETCH(bool, shortFile);
        QFETCH(int, parameter);
        QFETCH(QString, instrumentShows);
        QFETCH(QString, fileShows);
        const LocaleScope locale(QLocale::c());
        Rig r(issue, instrument, true);
        const std::array<int, 8> decimals = r.f.rig.utils.UnitDecimals;
        const std::array<QString, 8> suffixes = r.f.rig.utils.UnitSuffix;
        r.compare(r.place(fileOf(r.f.rig.instrument, file, shortFile)));
        QVERIFY(r.writes().isEmpty());
        // The first tab's unit tables are as its read left them.
        QCOMPARE(r.f.rig.utils.UnitDecimals, decimals);
        QCOMPARE(r.f.rig.utils.UnitSuffix, suffixes);
        CompareWindow *w = r.tab->compareWindow();
        QVERIFY(w->isVisible());
        QVERIFY(!w->lblCompareFile->text().contains(DataFileTexts::shownUnknown()));
        QTableWidget *t = w->tblCompare;
        int row = -1;
        for (int i = 0; i < t->rowCount(); ++i)
            if (t->item(i, CompareWindow::ParameterColumn)->text() == QString::number(parameter))
                row = i;
        QVERIFY2(row >= 0, "the parameter is not listed as differing");
        QCOMPARE(t->item(row, CompareWindow::InstrumentShownColumn)->text(), instrumentShows);
        QCOMPARE(t->item(row, CompareWindow::FileShownColumn)->text(), fileShows);
        // The counts stay beside them, as the instrument and the file hold them.
        QCOMPARE(t->item(row, CompareWindow::InstrumentCountsColumn)->text(),
                 QString::number(r.f.rig.instrument.param(parameter)));
        QCOMPARE(t->item(row, CompareWindow::FileCountsColumn)->text(),
                 QString::number(file.value(parameter)));
    }

    void closedWindowIsReleasedAndMadeAnew()
    {
        // Closed, the window goes; the next comparison shows its own outcome
        // in a window made anew.
        Rig r;
        const SimInstrument &sim = r.f.rig.instrument;
        r.compare(r.place(fileOf(sim, {{1, sim.param(1) + 1}, {4, sim.param(4) + 10}})));
        const QPointer<CompareWindow> first = r.tab->compareWindow();
        QVERIFY(first && first->isVisible());
        QCOMPARE(first->tblCompare->rowCount(), 2);
        auto *buttons = first->findChild<QDialogButtonBox *>();
        QVERIFY(buttons);
        QTest::mouseClick(buttons->button(QDialogButtonBox::Close), Qt::LeftButton);
        r.f.rig.clock.yieldEvents();
        QVERIFY(!first);
        QVERIFY(!r.tab->compareWindow());

        r.compare(r.place(fileOf(sim, {{26, sim.param(26) + 5}})));
        CompareWindow *second = r.tab->compareWindow();
        QVERIFY(second && second->isVisible());
        QCOMPARE(second->tblCompare->rowCount(), 1);
        QCOMPARE(second->tblCompare->item(0, 0)->text(), QStringLiteral("26"));
        QCOMPARE(r.tab->findChildren<CompareWindow *>().size(), 1);
    }

    void windowClosesWithTheMainWindow()
    {
        // Each window made anew goes with the main window, not only the
        // first one.
        Rig r;
        const SimInstrument &sim = r.f.rig.instrument;
        const QString file = r.place(fileOf(sim, {{1, sim.param(1) + 1}}));
        r.compare(file);
        r.tab->compareWindow()->close();
        r.f.rig.clock.yieldEvents();
        r.compare(file);
        const QPointer<CompareWindow> shown = r.tab->compareWindow();
        QVERIFY(shown && shown->isVisible());
        QVERIFY(r.f.window().close());
        r.f.rig.clock.yieldEvents();
        QVERIFY(!shown || !shown->isVisible());
    }

    void corruptFileIsToldAndNothingIsRead()
    {
        Rig r;
        r.compare(r.place("garbage\r\n0 0 0\r\n"));
        QCOMPARE(r.f.rig.prompts.messageTexts(), QStringList{DataFileTexts::fileCorrupt()});
        QVERIFY(r.f.rig.wire().isEmpty());
        QVERIFY(!r.tab->compareWindow());
    }

    void instrumentLostDuringTheRead()
    {
        Rig r;
        const QString file = r.place(fileOf(r.f.rig.instrument));
        r.f.rig.instrument.stopAfter(20);
        r.compare(file);
        const QStringList told = r.f.rig.prompts.messageTexts();
        QCOMPARE(told.size(), 1);
        QCOMPARE(told.first(), QStringLiteral("The Device has stopped responding, try again"));
        QVERIFY(!r.tab->compareWindow());
        QVERIFY(r.tab->cmdCompare->isEnabled());
        QVERIFY(r.f.window().fraPortSelection->isEnabled());
    }

    void cancelledDoesNothing()
    {
        Rig r;
        r.compare(QString());
        QVERIFY(r.f.rig.wire().isEmpty());
        QVERIFY(r.f.rig.prompts.messageTexts().isEmpty());
    }
};

QTEST_MAIN(TestCompareFile)
#include "tst_comparefile.moc"
