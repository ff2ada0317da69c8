// The portable reader of a Windows program file's version resource, on tiny
// synthetic program files: read back, damaged, cut short, not a program.
#include "updater/peversion.h"
#include "updater/versionnumber.h"

#include "tinype.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTest>

// Builds small program files in memory with TinyPe and compares what peFileVersion reads from them
// with an expected text or with nothing. Good builds must give their four version words back;
// damaged, shortened and random bytes must give an empty optional. Qt Test calls a slot ending in
// _data first and then runs the slot of the same name once for each row. The slots share no state,
// so their order is free.
class TestPeVersion : public QObject
{
    Q_OBJECT
private slots:
    void readsTheFixedFileVersion_data();
    void readsTheFixedFileVersion();
    void damagedFilesHaveNoVersion_data();
    void damagedFilesHaveNoVersion();
    void everyTruncationHasNoVersion();
    void garbageHasNoVersion();
    void seedCorpusMatchesTheseFiles();
};

void TestPeVersion::readsTheFixedFileVersion_data()
{
    QTest::addColumn<bool>("pe32plus");
    QTest::addColumn<int>("a");
    QTest::addColumn<int>("b");
    QTest::addColumn<int>("c");
    QTest::addColumn<int>("d");
    QTest::addColumn<QString>("text");

    QTest::newRow("PE32") << false << 4 << 8 << 0 << 5 << "4.8.0.5";
    QTest::newRow("PE32+") << true << 4 << 8 << 0 << 5 << "4.8.0.5";
    QTest::newRow("zero") << false << 0 << 0 << 0 << 0 << "0.0.0.0";
    // Each part is one 16-bit word of the resource, so 65535 is the top of the range; larger row
    // values would wrap in the casts of the test.
    QTest::newRow("largest") << true << 65535 << 65535 << 65535 << 65535
                             << "65535.65535.65535.65535";
    QTest::newRow("parts past 99") << false << 1 << 200 << 3 << 1000 << "1.200.3.1000";
}

void TestPeVersion::readsTheFixedFileVersion()
{
    QFETCH(bool, pe32plus);
    QFETCH(int, a);
    QFETCH(int, b);
    QFETCH(int, c);
    QFETCH(int, d);
    QFETCH(QString, text);
    TinyPe::Options o;
    o.pe32plus = pe32plus;
    o.version = {std::uint16_t(a), std::uint16_t(b), std::uint16_t(c), std::uint16_t(d)};
    const QByteArray file = TinyPe::build(o);
    QCOMPARE(peFileVersion(file), std::optional<QString>(text));
    QVERIFY(VersionNumber(text));
    // Bytes after the image (an installer's appended payload) change nothing.
    QCOMPARE(peFileVersion(file + QByteArray(5000, 'x')), std::optional<QString>(text));
}

// Each row overwrites bytes of one good PE32 file. The offsets 96 and 224 hold for PE32; PE32+ has
// 112 and 240 there.
void TestPeVersion::damagedFilesHaveNoVersion_data()
{
    QTest::addColumn<int>("offset");
    QTest::addColumn<QByteArray>("bytes");

    using namespace TinyPe;
    QTest::newRow("no MZ") << 0 << QByteArray("ZM");
    QTest::newRow("PE header pointer past the end") << 0x3C << QByteArray("\xff\xff\xff\x7f", 4);
    QTest::newRow("no PE signature") << int(PeHeader) << QByteArray("NE");
    QTest::newRow("unknown optional header") << int(PeHeader + 24) << QByteArray("\x07\x01", 2);
    // The explicit length matters: without it QByteArray would stop at the first zero byte and the
    // patch would be empty.
    QTest::newRow("no resource directory")
        << int(PeHeader + 24 + 96 + 16) << QByteArray("\0\0\0\0", 4);
    QTest::newRow("resources outside every section")
        << int(PeHeader + 24 + 96 + 16) << QByteArray("\0\0\x10\0", 4);
    QTest::newRow("section data past the end")
        << int(PeHeader + 24 + 224 + 20) << QByteArray("\0\0\0\x7f", 4);
    QTest::newRow("huge section count") << int(PeHeader + 6) << QByteArray("\xff\xff", 2);
    // Sets the count of ID entries to 65535 and the first entry's type to 3, where a version
    // resource has type 16.
    QTest::newRow("huge entry count, none of them a version")
        << int(Resources + 14) << QByteArray("\xff\xff\x03\0\0\0", 6);
    QTest::newRow("type entry not a directory")
        << int(Resources + 20) << QByteArray("\x18\0\0\0", 4);
    // The top bit of an entry's offset marks a subdirectory; at the language level it has to be
    // clear, as a data entry is due there.
    QTest::newRow("language entry is a directory")
        << int(Resources + 0x30 + 20) << QByteArray("\x48\0\0\x80", 4);
    QTest::newRow("directory loops on itself")
        << int(Resources + 0x18 + 20) << QByteArray("\x18\0\0\x80", 4);
    QTest::newRow("data entry past the end")
        << int(Resources + 0x48 + 4) << QByteArray("\0\0\0\x10", 4);
    QTest::newRow("wrong key") << int(VersionInfo + 6) << QByteArray("X");
    QTest::newRow("value too short") << int(VersionInfo + 2) << QByteArray("\x10\0", 2);
    QTest::newRow("length past the resource") << int(VersionInfo) << QByteArray("\xff\x7f", 2);
    // 0x50 is 80 bytes, but header, key and padding take 40 and the fixed info 52, so 92 are
    // needed.
    QTest::newRow("length cuts the fixed info") << int(VersionInfo) << QByteArray("\x50\0", 2);
    QTest::newRow("wrong fixed info signature") << int(FixedInfo) << QByteArray("\0\0\0\0", 4);
}

void TestPeVersion::damagedFilesHaveNoVersion()
{
    QFETCH(int, offset);
    QFETCH(QByteArray, bytes);
    QByteArray file = TinyPe::build(4, 8, 0, 5);
    file.replace(offset, bytes.size(), bytes);
    QCOMPARE(peFileVersion(file), std::nullopt);

    TinyPe::Options noVersion;
    noVersion.withVersionResource = false;
    QCOMPARE(peFileVersion(TinyPe::build(noVersion)), std::nullopt);
}

void TestPeVersion::everyTruncationHasNoVersion()
{
    const QByteArray file = TinyPe::build(4, 8, 0, 5);
    // The file version fills bytes 8 to 15 of the fixed info, so a file cut before byte 16 lacks
    // part of it.
    const qsizetype needed = TinyPe::FixedInfo + 16;
    for (qsizetype n = 0; n < needed; ++n)
        QVERIFY2(!peFileVersion(file.left(n)), qPrintable(QString::number(n)));
}

void TestPeVersion::garbageHasNoVersion()
{
    // The fixed seed gives the same 200 inputs on each run, so a failure can be repeated.
    QRandomGenerator random(740);
    for (int i = 0; i < 200; ++i) {
        QByteArray junk(qsizetype(random.bounded(2000)), '\0');
        for (char &c : junk)
            c = char(random.bounded(256));
        if (i % 2)
            junk.replace(0, 2, "MZ"); // with the DOS signature at least
        QVERIFY(!peFileVersion(junk));
    }
    QVERIFY(!peFileVersion(QByteArray("MZ")));
    QVERIFY(!peFileVersion(QByteArray()));
}

// The fuzz corpus is written by a script of its own; it must stay the same
// layout as the files these tests build.
void TestPeVersion::seedCorpusMatchesTheseFiles()
{
    QFile seed(QStringLiteral(PEVERSION_CORPUS "/pe32_4.8.0.5"));
    QVERIFY(seed.open(QIODevice::ReadOnly));
    QCOMPARE(seed.readAll(), TinyPe::build(4, 8, 0, 5));
}

QTEST_GUILESS_MAIN(TestPeVersion)
#include "tst_peversion.moc"
