#include "formrig.h"

#include <QTest>

class Testsmallwindows : public QObject
{
    Q_OBJECT
private slots:
    void placeholder() {}
};

QTEST_MAIN(Testsmallwindows)
#include "tst_smallwindows.moc"
