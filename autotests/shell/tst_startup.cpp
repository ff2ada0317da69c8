#include "formrig.h"

#include <QTest>

class Teststartup : public QObject
{
    Q_OBJECT
private slots:
    void placeholder() {}
};

QTEST_MAIN(Teststartup)
#include "tst_startup.moc"
