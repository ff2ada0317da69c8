// "Compare with file" on the "Load and Save" tab: an identical file, a file
// that differs in both blocks, a corrupt file, an instrument lost while it
// is read. The compare never writes to the instrument.
#include "formrig.h"

#include "files/comparewindow.h"
#include "files/datafilecompare.h"
#include "files/loadsavetab.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QGroupBox>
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

QByteArray fileOf(const SimInstrument &sim, const QMap<int, int> &changes = {})
{
    QByteArray out;
    for (int n = 0; n <= 63; ++n)
        out += valueText(changes.value(n, sim.param(n))) + "\r\n";
    return out + " 123456 \r\n";
}

struct Rig
{
    FormRig f;
    LoadSaveTab *tab = nullptr;
    QTemporaryDir dir;
    Rig()
    {
        f.rig.instrument.setParam(17, 0x0012);
        f.rig.instrument.setParam(18, 0x3456);
        f.rig.instrument.storeChecksums();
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
            QCOMPARE(t->item(row, 0)->text(), QString::number(it.key()));
            QCOMPARE(t->item(row, 2)->text(), QString::number(sim.param(it.key())));
            QCOMPARE(t->item(row, 3)->text(), QString::number(it.value()));
            QVERIFY(!t->item(row, 1)->text().isEmpty());
        }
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
