// Which device a port number opens on Linux: the environment variable, the
// stored setting, the default; a variable set but empty is an error that
// names it, and the port is not opened at all.
#include "platform/memorysettingsstore.h"
#include "platform/portmap.h"
#include "platform/qtserialline.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

namespace {

const QString kUnset = QStringLiteral("<unset>");

// The master side of a pseudo-terminal, open as long as the object lives.
struct Pty
{
    int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    QString slave;
    Pty()
    {
        if (master >= 0 && ::grantpt(master) == 0 && ::unlockpt(master) == 0)
            slave = QString::fromLocal8Bit(::ptsname(master));
    }
    ~Pty()
    {
        if (master >= 0)
            ::close(master);
    }
};

// TXSETUP_PORT2 as given ("<unset>": not in the environment) while it lives.
struct Variable
{
    explicit Variable(const QString &value)
    {
        if (value == kUnset)
            qunsetenv("TXSETUP_PORT2");
        else
            qputenv("TXSETUP_PORT2", value.toLocal8Bit());
    }
    ~Variable() { qunsetenv("TXSETUP_PORT2"); }
};

MemorySettingsStore storeWithPort2(const QString &device)
{
    MemorySettingsStore store;
    if (!device.isEmpty())
        store.save(SettingsStore::ProgramApplication, QStringLiteral("Ports"),
                   QStringLiteral("Port2"), device);
    return store;
}

} // namespace

class TestPortMap : public QObject
{
    Q_OBJECT
private slots:
    void lookUp_data();
    void lookUp();
    void emptyVariableOpensNothing();
    void deviceThatWillNotOpenNamesTheVariable();
    void problemsOfAllPorts();
};

void TestPortMap::lookUp_data()
{
    QTest::addColumn<QString>("variable");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("device");  // empty: none
    QTest::addColumn<QString>("problem"); // the start of it; empty: none
    QTest::newRow("default") << kUnset << QString() << QStringLiteral("/dev/ttyS1") << QString();
    QTest::newRow("stored setting")
        << kUnset << QStringLiteral("/dev/ttyUSB4") << QStringLiteral("/dev/ttyUSB4") << QString();
    QTest::newRow("variable over the setting")
        << QStringLiteral("/tmp/tx2") << QStringLiteral("/dev/ttyUSB4")
        << QStringLiteral("/tmp/tx2") << QString();
    QTest::newRow("empty variable, no setting")
        << QString() << QString() << QString() << QStringLiteral("TXSETUP_PORT2 is set but empty");
    QTest::newRow("empty variable over a setting")
        << QString() << QStringLiteral("/dev/ttyUSB4") << QString()
        << QStringLiteral("TXSETUP_PORT2 is set but empty");
    QTest::newRow("blank variable") << QStringLiteral(" \t") << QString() << QString()
                                    << QStringLiteral("TXSETUP_PORT2 is set but empty");
}

void TestPortMap::lookUp()
{
    QFETCH(QString, variable);
    QFETCH(QString, stored);
    QFETCH(QString, device);
    QFETCH(QString, problem);
    const Variable v(variable);
    MemorySettingsStore store = storeWithPort2(stored);
    const PortMap::Device d = PortMap(&store).lookUp(2);
    QCOMPARE(d.name, device);
    QVERIFY2(problem.isEmpty() ? d.problem.isEmpty() : d.problem.startsWith(problem),
             qPrintable(d.problem));
}

// The stored setting names a device that would open: the empty variable
// still opens nothing, and says which variable is wrong.
void TestPortMap::emptyVariableOpensNothing()
{
    Pty pty;
    QVERIFY(!pty.slave.isEmpty());
    MemorySettingsStore store = storeWithPort2(pty.slave);
    {
        const Variable unset(kUnset);
        QtSerialLine line{PortMap(&store)};
        line.setPortNumber(2);
        QVERIFY2(line.open(), qPrintable(line.errorString())); // the device is good
    }
    const Variable empty{QString()};
    QtSerialLine line{PortMap(&store)};
    line.setPortNumber(2);
    QVERIFY(!line.open());
    QVERIFY(!line.isOpen());
    QVERIFY2(line.errorString().startsWith(QLatin1String("TXSETUP_PORT2 is set but empty")),
             qPrintable(line.errorString()));
}

void TestPortMap::deviceThatWillNotOpenNamesTheVariable()
{
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("ttyUSB9"));
    const Variable v(missing);
    QtSerialLine line{PortMap()};
    line.setPortNumber(2);
    QVERIFY(!line.open());
    QVERIFY2(line.errorString().endsWith(QStringLiteral("(%1, from TXSETUP_PORT2)").arg(missing)),
             qPrintable(line.errorString()));
}

void TestPortMap::problemsOfAllPorts()
{
    qputenv("TXSETUP_PORT3", "");
    qputenv("TXSETUP_PORT5", "/dev/ttyUSB0");
    const QStringList problems = PortMap().problems();
    qunsetenv("TXSETUP_PORT3");
    qunsetenv("TXSETUP_PORT5");
    QCOMPARE(problems.size(), 1);
    QVERIFY2(problems.front().startsWith(QLatin1String("TXSETUP_PORT3 is set but empty")),
             qPrintable(problems.front()));
}

QTEST_GUILESS_MAIN(TestPortMap)
#include "tst_portmap.moc"
