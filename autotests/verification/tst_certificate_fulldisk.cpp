// A certificate written on a disk that fills up half-way: the documents
// written before the one that did not fit are removed again, no temporary
// file stays, and the error names the file and the system's reason. The
// disk is a small tmpfs the test mounts for itself (smalldisk.h); a test
// that cannot mount it fails and says why.
#include "certificatefixture.h"
#include "smalldisk.h"
#include "verification/certificate.h"
#include "verification/signingkey.h"
#include "verificationbench.h"

#include <QGuiApplication>
#include <QTest>

class TestCertificateFullDisk : public QObject
{
    Q_OBJECT
public:
    explicit TestCertificateFullDisk(QString mountsProblem)
        : m_mountsProblem(std::move(mountsProblem))
    {
    }

private slots:
    void diskFullAfterTheCertificate()
    {
        QVERIFY2(m_mountsProblem.isEmpty(), qPrintable(m_mountsProblem));
        SmallDisk disk;
        QVERIFY2(disk.problem().isEmpty(), qPrintable(disk.problem()));

        Verification::Record record = VerificationBench::adjustedRecord();
        record.certificateNumber = "VC-0001";
        const QString key = fixturePath("test-laboratory-key.pem");
        QString error;
        const Certificate::Signing signing{true, SigningKey::load(key, &error)->fingerprint()};
        const QDate issued(2026, 3, 11);
        // Room for the certificate and its signature, not for the JSON.
        const qint64 pdfPages = (Certificate::certificatePdf(record, issued, signing).size() +
                                 SmallDisk::PageSize - 1) /
                                SmallDisk::PageSize;
        QVERIFY(disk.fill((pdfPages + 1) * SmallDisk::PageSize));

        Certificate::CountingSequence numbers("VC-");
        const Certificate::Issued out =
            Certificate::issue(record, {disk.path(), key, true, issued}, numbers);
        QVERIFY2(out.error.startsWith("The certificate could not be written: " +
                                      disk.filePath("VC-0001.json")),
                 qPrintable(out.error));
        QVERIFY2(out.error.contains("No space left on device"), qPrintable(out.error));
        QVERIFY(out.files.isEmpty());
        QCOMPARE(disk.files(), QStringList());
    }

private:
    QString m_mountsProblem;
};

int main(int argc, char **argv)
{
    const QString mounts = SmallDisk::enterPrivateMounts(); // while there is one thread
    QGuiApplication app(argc, argv);
    TestCertificateFullDisk test(mounts);
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_certificate_fulldisk.moc"
