/*
 * Builds a test program whose class declares no test functions.
 */
#include <QTest>
class TestOutputTests : public QObject
{
    Q_OBJECT
};
QTEST_MAIN(TestOutputTests)
#include "tst_outputtests.moc"
