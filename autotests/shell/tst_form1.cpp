// The main window: load, ports, closing, tabs and gates, on the virtual clock.
#include "formrig.h"

#include <QTest>

class TestForm1 : public QObject
{
    Q_OBJECT
private slots:
    void loadsIdleOnFirstTab();
};

void TestForm1::loadsIdleOnFirstTab()
{
    FormRig f;
    QCOMPARE(f.window().windowTitle(), QStringLiteral("740 Series Setup Software"));
    QCOMPARE(f.tabs()->currentIndex(), 0);
    QVERIFY(f.rig.utils.StartupDone);
}

QTEST_MAIN(TestForm1)
#include "tst_form1.moc"
