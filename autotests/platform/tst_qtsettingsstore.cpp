// The per-user store through QSettings, in a folder of the test's own: what
// a save writes is what the next read gives, at once and whatever the text,
// and a save leaves the rest of the store as it was. (Full disks:
// tst_fulldisk.)
#include "platform/qtsettingsstore.h"
#include "platform/scriptedprompts.h"
#include "testfiles.h"

#include <QDir>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString kApp = SettingsStore::ProgramApplication;
const QString kConfig = SettingsStore::ConfigSection;

// Every value of the store file as the next start of the program reads it:
// from a copy under a new name, as QSettings answers a name it has read
// before from memory.
QMap<QString, QVariant> storeOnDisk(const QString &path)
{
    static int n = 0;
    const QString copy = path + QStringLiteral(".read%1").arg(++n);
    QMap<QString, QVariant> out;
    if (!QFile::copy(path, copy))
        return out;
    {
        const QSettings s(copy, QSettings::IniFormat);
        for (const QString &k : s.allKeys())
            out.insert(k, s.value(k));
    }
    QFile::remove(copy);
    return out;
}

} // namespace

class TestQtSettingsStore : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void textReadsBackAsSaved_data();
    void textReadsBackAsSaved();
    void savesInQuickSuccessionReadBack();
    void saveKeepsTheRestOfTheStore();

private:
    QTemporaryDir m_dir;
    QString m_folder;
    int m_run = 0;
};

void TestQtSettingsStore::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

void TestQtSettingsStore::init()
{
    // A fresh folder per test, so no store is left from the one before.
    m_folder = m_dir.filePath(QString::number(++m_run));
    QVERIFY(QDir().mkpath(m_folder));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_folder);
}

void TestQtSettingsStore::textReadsBackAsSaved_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QString();
    QTest::newRow("blanks round it") << QStringLiteral("  OpenTrimMode ");
    QTest::newRow("comma and semicolon") << QStringLiteral("a, b; c=d");
    QTest::newRow("quotes and backslashes") << QStringLiteral("C:\\Reports\\\"unit\" 42\\");
    QTest::newRow("at sign first") << QStringLiteral("@Variant(x)");
    QTest::newRow("line breaks") << QStringLiteral("one\r\ntwo\tthree");
    QTest::newRow("beyond Latin-1") << QStringLiteral("/home/Jürgen/Прибор/τ");
}

void TestQtSettingsStore::textReadsBackAsSaved()
{
    QFETCH(QString, text);
    ScriptedPrompts prompts;
    QtSettingsStore store(&prompts);
    store.save(kApp, kConfig, QStringLiteral("Settings Folder"), text);
    QCOMPARE(store.get(kApp, kConfig, QStringLiteral("Settings Folder"), QStringLiteral("<none>")),
             text);
    QCOMPARE(storeOnDisk(QtSettingsStore::locationOf(kApp))
                 .value(QStringLiteral("Config/Settings Folder"))
                 .toString(),
             text);
    QVERIFY2(prompts.messageTexts().isEmpty(), qPrintable(prompts.messageTexts().join('\n')));
    // Nothing is left beside the store.
    QCOMPARE(QDir(QFileInfo(QtSettingsStore::locationOf(kApp)).path()).entryList(QDir::Files),
             QStringList{QStringLiteral("txsetup.conf")});
}

void TestQtSettingsStore::savesInQuickSuccessionReadBack()
{
    // Values of one length, saved faster than the file system's clock
    // ticks: each read gives the value just saved, not one cached before.
    QtSettingsStore store;
    for (int i = 0; i < 40; ++i) {
        const QString value = QString::number(i % 8 + 1);
        store.save(QStringLiteral("741vura"), QStringLiteral("startup"), QStringLiteral("Com1Port"),
                   value);
        QCOMPARE(store.get(QStringLiteral("741vura"), QStringLiteral("startup"),
                           QStringLiteral("Com1Port"), QString()),
                 value);
    }
}

void TestQtSettingsStore::saveKeepsTheRestOfTheStore()
{
    // A store as an earlier version left it: other sections, a list, a
    // number, a key outside any section.
    const QString path = QtSettingsStore::locationOf(kApp);
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QVERIFY(writeFile(path, "[General]\n"
                            "loose=1\n"
                            "\n"
                            "[Config]\n"
                            "CalibrationToken=Bench7Trim\n"
                            "Settings%20Folder=/home/tech/reports\n"
                            "Recent=a, b, c\n"
                            "\n"
                            "[Ports]\n"
                            "Port1=/dev/ttyUSB3\n"));
    QMap<QString, QVariant> expected = storeOnDisk(path);
    QCOMPARE(expected.size(), 5);

    QtSettingsStore store;
    store.save(kApp, QStringLiteral("Ports"), QStringLiteral("Port2"),
               QStringLiteral("/dev/ttyS1"));
    expected.insert(QStringLiteral("Ports/Port2"), QStringLiteral("/dev/ttyS1"));
    QCOMPARE(storeOnDisk(path), expected);
    QCOMPARE(store.get(kApp, kConfig, QStringLiteral("CalibrationToken"), QString()),
             QStringLiteral("Bench7Trim"));
}

QTEST_GUILESS_MAIN(TestQtSettingsStore)
#include "tst_qtsettingsstore.moc"
