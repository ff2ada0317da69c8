// The certificate of a verification run: its text read back with pdftotext
// holds every item a calibration certificate must carry; the JSON record
// has its documented fields; the detached signatures verify and fail after
// one changed byte; the label's QR code reads back as the certificate
// number; files are never written over and a failed write leaves nothing.
#include "certificatefixture.h"
#include "testfiles.h"
#include "updater/signature.h"
#include "verification/certificate.h"
#include "verification/signingkey.h"
#include "verificationbench.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using Certificate::IssueRequest;

namespace {

// Fixed, and one day after the calibration date of the bench records, 2026-03-10, so a mix-up of
// the two dates shows in the text.
const QDate IssuedOn(2026, 3, 11);

// Without a key the documents are issued unsigned; the signature test passes the path of a key
// file.
IssueRequest request(const QString &folder, const QString &key = {})
{
    return IssueRequest{folder, key, true, IssuedOn};
}

} // namespace

// Takes run records from VerificationBench, issues certificates from them into a temporary folder
// and reads the files back by other means: pdftotext for the text, Qt's JSON reader,
// Signature::verify, and pdftoppm with zbarimg for the label. Certificate::issue takes the record,
// the request and a number sequence; it writes the number into the record, so the records here are
// not const. Tests that issue have their own record, folder and sequence, which is why their
// numbers and file names can be foretold.
class TestCertificate : public QObject
{
    Q_OBJECT
private slots:
    // Every item of the certificate, as found and as left.
    void certificateTextHoldsEveryItem()
    {
        Verification::Record record = VerificationBench::adjustedRecord();
        // The record's verdict is that of the run after adjustment; as found this unit fails,
        // which puts both verdicts on the certificate.
        QCOMPARE(record.verdict(), Verification::RunVerdict::Pass);
        QTemporaryDir dir;
        // Numbers are the prefix and a count padded to four digits, from 1 unless told otherwise:
        // VC-2026- gives VC-2026-0001.
        Certificate::CountingSequence numbers("VC-2026-");
        const Certificate::Issued issued = Certificate::issue(record, request(dir.path()), numbers);
        QVERIFY2(issued.error.isEmpty(), qPrintable(issued.error));
        QCOMPARE(issued.certificateNumber, QStringLiteral("VC-2026-0001"));
        // Kept raw beside the joined text: pages are counted by their form feeds, and oneLine
        // turns those into blanks.
        const QString raw = pdfText(dir.filePath("VC-2026-0001.pdf"));
        const QString text = oneLine(raw);

        // Page x of y on every page.
        const int pages = static_cast<int>(raw.count(QLatin1Char('\f')));
        QVERIFY2(pages >= 2, qPrintable(raw));
        for (int p = 1; p <= pages; ++p)
            QVERIFY2(text.contains(QStringLiteral("Page %1 of %2").arg(p).arg(pages)),
                     qPrintable(text));
        // Compared with text that oneLine has joined, so an item is written with single blanks,
        // even where the page wraps it or sets it in table cells. Order and place are not checked.
        const QStringList items{
            "Calibration Certificate",
            "Certificate number: VC-2026-0001",
            "Laboratory Acme Calibration Laboratory, Unit 4, Mill Lane",
            "Customer Northern Water plc",
            "740 Series differential-pressure transmitter",
            "Unit ID 00012345",
            "Firmware E740A03",
            "Calibrated span 0 to 5 mb",
            "Analogue output 4-20mA (4 to 20 mA)",
            "Date of calibration 2026-03-10",
            "Date of issue 2026-03-11",
            "Method",
            "Comparison with a pressure reference at 0, 25, 50, 75, 100 % of the calibrated span, "
            "rising and falling",
            "Results as found",
            "Results as left",
            "Target (mb)",
            "Reading (mb)",
            "Output (mA)",
            "Error (% of span)",
            "U, k = 2 (% of span)",
            "Hysteresis",
            "Verdict: fail",
            "Verdict: pass",
            "Measurement uncertainty",
            "coverage factor k = 2",
            "Tolerance \u00b1 0.25 % of span",
            "Ambient temperature 21.5 \u00b0C",
            "Relative humidity not recorded",
            "Traceability of the standards",
            "PR-7",
            "UKAS-0042/26",
            "2027-01-31",
            "DM-3",
            "CAL-9/26",
            "Decision rule",
            "Simple acceptance",
            "Technician (signatory) A. Technician",
            "The results relate only to the item calibrated",
            "This certificate shall not be reproduced except in full",
            "This certificate is not signed electronically.",
        };
        for (const QString &item : items)
            QVERIFY2(text.contains(item), qPrintable(item + "\n---\n" + text));
        // The points table: nine points each way, with their verdicts.
        const QRegularExpression row(QStringLiteral("\\b\\d+ (up|down) \\d"));
        // A table row begins with point number, direction and a digit of the target. Two runs, as
        // found and as left, of nine points each give 18 rows: five rising, 0 to 100 %, and four
        // falling, as 100 % is measured once.
        QCOMPARE(text.count(row), 18);
    }

    // A unit that needed no adjustment has one result that stands for both.
    void unadjustedUnitHasOneResult()
    {
        Verification::Record record = VerificationBench::unadjustedRecord();
        QTemporaryDir dir;
        Certificate::CountingSequence numbers("VC-");
        QVERIFY(Certificate::issue(record, request(dir.path()), numbers).error.isEmpty());
        const QString text = oneLine(pdfText(dir.filePath("VC-0001.pdf")));
        QVERIFY2(text.contains("Results as found and as left (no adjustment)"), qPrintable(text));
        // The joint heading does not contain this shorter one, so finding it would mean a second
        // results section.
        QVERIFY(!text.contains("Results as left"));
        const QJsonObject json =
            QJsonDocument::fromJson(readFile(dir.filePath("VC-0001.json"))).object();
        QCOMPARE(json["adjusted"].toBool(), false);
        // The key is left out, not set to null; readers can test for its presence.
        QVERIFY(!json.contains("as_found"));
        QCOMPARE(json["verdict"].toString(), QStringLiteral("pass"));
    }

    // The JSON against its documented fields.
    void jsonHasTheDocumentedFields()
    {
        Verification::Record record = VerificationBench::adjustedRecord();
        // certificateJson assigns no number itself, so the test sets the one that issue would have
        // set.
        record.certificateNumber = "VC-0042";
        const QJsonDocument doc =
            QJsonDocument::fromJson(Certificate::certificateJson(record, IssuedOn, {}));
        QVERIFY(doc.isObject());
        const QJsonObject o = doc.object();
        QCOMPARE(o["unit_id"].toString(), QStringLiteral("00012345"));
        QCOMPARE(o["firmware"].toString(), QStringLiteral("E740A03"));
        QCOMPARE(o["certificate_number"].toString(), QStringLiteral("VC-0042"));
        const QJsonObject span = o["span"].toObject();
        QCOMPARE(span["low"].toDouble(), 0.0);
        QCOMPARE(span["high"].toDouble(), 5.0);
        QCOMPARE(span["unit"].toString(), QStringLiteral("mb"));
        const QJsonObject tolerance = o["tolerance"].toObject();
        QCOMPARE(tolerance["value"].toDouble(), 0.25);
        QCOMPARE(tolerance["kind"].toString(), QStringLiteral("%span"));
        QCOMPARE(o["decision_rule"].toString(), QStringLiteral("simple"));
        QCOMPARE(o["verdict"].toString(), QStringLiteral("pass"));
        QVERIFY(o["hysteresis_pct_span"].isDouble());
        QCOMPARE(o["adjusted"].toBool(), true);
        // The outer verdict and points are those as left; the run before adjustment sits in
        // as_found with its own verdict.
        QCOMPARE(o["as_found"].toObject()["verdict"].toString(), QStringLiteral("fail"));
        QVERIFY(o["as_found"].toObject()["hysteresis_pct_span"].toDouble() > 0.05);

        const QJsonArray points = o["points"].toArray();
        QCOMPARE(points.size(), 9);
        const QStringList fields{"index",           "direction",
                                 "target",          "applied",
                                 "reading",         "error_pct_span",
                                 "output",          "output_unit",
                                 "output_expected", "output_error_pct_span",
                                 "u_k2_pct_span",   "verdict"};
        for (const QJsonValue &v : points) {
            const QJsonObject p = v.toObject();
            for (const QString &f : fields)
                QVERIFY2(p.contains(f), qPrintable(f));
            QVERIFY(p["direction"].toString() == "up" || p["direction"].toString() == "down");
            QCOMPARE(p["output_unit"].toString(), QStringLiteral("mA"));
            QCOMPARE(p["verdict"].toString(), QStringLiteral("pass"));
            QVERIFY(p["u_k2_pct_span"].toDouble() > 0);
        }
        // The fifth point is the turn at full span. index counts from one, while the array counts
        // from zero.
        const QJsonObject top = points.at(4).toObject();
        QCOMPARE(top["index"].toInt(), 5);
        QCOMPARE(top["direction"].toString(), QStringLiteral("up"));
        QCOMPARE(top["target"].toDouble(), 5.0);
        // Full span on a 4 to 20 mA output is 4 + 16 * 5 / 5 = 20 mA; the margin takes up
        // rounding.
        QVERIFY(qAbs(top["output_expected"].toDouble() - 20.0) < 1e-3);

        const QJsonArray refs = o["references"].toArray();
        QCOMPARE(refs.size(), 2);
        QCOMPARE(refs.at(0).toObject()["serial"].toString(), QStringLiteral("PR-7"));
        QCOMPARE(refs.at(0).toObject()["certificate"].toString(), QStringLiteral("UKAS-0042/26"));
        QCOMPARE(refs.at(0).toObject()["due"].toString(), QStringLiteral("2027-01-31"));
        // Qt gives Undefined for a missing key, and isNull is false for that, so the field must be
        // present and hold null.
        QCOMPARE(o["conditions"].toObject()["humidity_pct"].isNull(), true);
        QCOMPARE(o["conditions"].toObject()["temperature_c"].toDouble(), 21.5);
    }

    // A skipped point has no values and no verdict; without a meter the
    // output fields are null; an asymmetric tolerance names both sides.
    void jsonOfASkippedPointWithoutMeter()
    {
        Verification::Record record = VerificationBench::unadjustedRecord(false);
        record.asFound->points[2].status = Verification::PointResult::Status::Skipped;
        // The verdict is stored beside the points, so after a change to a point by hand it has to
        // be computed again; one skipped point makes it incomplete.
        record.asFound->verdict = Verification::verdictOfPoints(record.asFound->points);
        // The plus side allows 2 mb, the minus side 0.5 % of the reading.
        record.setup.tolerance = *Tolerances::parseTolerance(QStringLiteral("+2mb/-0.5%reading"));
        const QJsonObject o =
            QJsonDocument::fromJson(Certificate::certificateJson(record, IssuedOn, {})).object();
        QCOMPARE(o["verdict"].toString(), QStringLiteral("incomplete"));
        const QJsonObject p = o["points"].toArray().at(2).toObject();
        QCOMPARE(p["verdict"].toString(), QStringLiteral("skipped"));
        QVERIFY(p["applied"].isNull());
        QVERIFY(p["error_pct_span"].isNull());
        const QJsonObject first = o["points"].toArray().at(0).toObject();
        QVERIFY(first["output"].isNull());
        QVERIFY(first["output_unit"].isNull());
        const QJsonObject t = o["tolerance"].toObject();
        // The plus side fills the tolerance object itself; the minus side goes into below, as a
        // size without its sign.
        QCOMPARE(t["kind"].toString(), QStringLiteral("absolute"));
        QCOMPARE(t["unit"].toString(), QStringLiteral("mb"));
        QCOMPARE(t["below"].toObject()["kind"].toString(), QStringLiteral("%reading"));
        QCOMPARE(t["below"].toObject()["value"].toDouble(), 0.5);
    }

    // Both documents signed: each signature verifies with the laboratory's
    // public key and fails after one changed byte.
    void signaturesVerifyAndFailAfterOneByte_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("certificate") << "VC-0001.pdf";
        QTest::newRow("JSON record") << "VC-0001.json";
    }
    void signaturesVerifyAndFailAfterOneByte()
    {
        QFETCH(QString, file);
        Verification::Record record = VerificationBench::adjustedRecord();
        QTemporaryDir dir;
        Certificate::CountingSequence numbers("VC-");
        const QString key = fixturePath("test-laboratory-key.pem");
        const Certificate::Issued issued =
            Certificate::issue(record, request(dir.path(), key), numbers);
        QVERIFY2(issued.error.isEmpty(), qPrintable(issued.error));
        // The certificate, the JSON record, a .sig for each of them, and the label, which has
        // none.
        QCOMPARE(issued.files.size(), 5);
        QString error;
        const QByteArray publicKey = SigningKey::load(key, &error)->publicKey();
        QByteArray data = readFile(dir.filePath(file));
        const QByteArray signature = readFile(dir.filePath(file + ".sig"));
        // An Ed25519 signature has 64 bytes; another size would point to an encoded file.
        QCOMPARE(signature.size(), 64);
        QCOMPARE(Signature::verify(data, signature, publicKey), Signature::Result::Valid);
        // XOR with 1 flips one bit and so changes the byte whatever its value. The change is made
        // to the copy in memory; the file read again below is intact.
        data[data.size() / 2] = static_cast<char>(data.at(data.size() / 2) ^ 0x01);
        QCOMPARE(Signature::verify(data, signature, publicKey), Signature::Result::Invalid);

        if (file.endsWith(".pdf")) {
            const QString text = oneLine(pdfText(dir.filePath(file)));
            // A signed certificate names the key's fingerprint and drops the unsigned notice.
            QVERIFY(!text.contains(Certificate::Unsigned));
            QVERIFY2(text.contains(SigningKey::load(key, &error)->fingerprint()), qPrintable(text));
        } else {
            QCOMPARE(QJsonDocument::fromJson(readFile(dir.filePath(file)))["signed"].toBool(),
                     true);
        }
    }

    // A key that cannot be used is told and nothing is written or numbered.
    void unusableKeyRefused_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("error");
        QTest::newRow("missing") << "no-such-key.pem"
                                 << "cannot be read";
        QTest::newRow("with a pass phrase") << "test-key-with-passphrase.pem"
                                            << "holds no unencrypted Ed25519 private key";
        QTest::newRow("not Ed25519") << "test-ec-key.pem"
                                     << "holds no unencrypted Ed25519 private key";
    }
    // The key is checked before a number is drawn or a file made, so after a refusal the folder is
    // empty and the record has no number.
    void unusableKeyRefused()
    {
        QFETCH(QString, key);
        QFETCH(QString, error);
        Verification::Record record = VerificationBench::unadjustedRecord();
        QTemporaryDir dir;
        Certificate::CountingSequence numbers("VC-");
        const Certificate::Issued issued = Certificate::issue(
            record, request(dir.path(), fixturePath(key.toLatin1().constData())), numbers);
        QVERIFY2(issued.error.contains(error), qPrintable(issued.error));
        QVERIFY(QDir(dir.path()).isEmpty());
        QVERIFY(record.certificateNumber.isEmpty());
    }

    // The label holds its items and a QR code that reads back as the
    // certificate number.
    void labelQrReadsBack()
    {
        const QString pdftoppm = QStandardPaths::findExecutable("pdftoppm");
        const QString zbarimg = QStandardPaths::findExecutable("zbarimg");
        if (pdftoppm.isEmpty() || zbarimg.isEmpty())
            QFAIL("pdftoppm (poppler-utils) and zbarimg (zbar-tools) are needed by this test; "
                  "tools/deps.sh installs them");
        Verification::Record record = VerificationBench::adjustedRecord();
        QTemporaryDir dir;
        // The second argument is the first count to hand out. The slashes in the prefix stay in
        // the number but become underscores in file names.
        Certificate::CountingSequence numbers("VC/2026/", 17);
        QVERIFY(Certificate::issue(record, request(dir.path()), numbers).error.isEmpty());
        const QString label = dir.filePath("VC_2026_0017-label.pdf");
        const QString text = oneLine(pdfText(label));
        const QStringList items{"Unit ID: 00012345", "Certificate: VC/2026/0017",
                                "Date: 2026-03-10", "Verdict: pass", "Technician: A. Technician"};
        for (const QString &item : items)
            QVERIFY2(text.contains(item), qPrintable(text));

        QProcess render;
        // -singlefile keeps the page number out of the name, so the picture is label.png.
        render.start(pdftoppm, {"-r", "300", "-png", "-singlefile", label, dir.filePath("label")});
        QVERIFY(render.waitForFinished(60000) && render.exitCode() == 0);
        QProcess scan;
        // --raw prints the content without the code's type before it, and -q drops the summary;
        // trimmed takes off the line end.
        scan.start(zbarimg, {"--raw", "-q", dir.filePath("label.png")});
        QVERIFY(scan.waitForFinished(60000));
        QCOMPARE(QString::fromUtf8(scan.readAllStandardOutput()).trimmed(),
                 QStringLiteral("VC/2026/0017"));
    }

    // An aborted run gets no certificate; nothing is numbered.
    void abortedRunRefused()
    {
        VerificationBench bench;
        auto run = bench.run(VerificationBench::setup());
        QVERIFY(run->prepare());
        // Cancels from within the run: the callback comes while runAsFound is working, so it must
        // be set before that call. The blank after the 2 keeps Point 20 and the like out.
        bench.onStatus = [&](const QString &t) {
            if (t.startsWith("Point 2 "))
                run->cancel();
        };
        run->runAsFound();
        Verification::Record record = run->record();
        QTemporaryDir dir;
        Certificate::CountingSequence numbers("VC-");
        QCOMPARE(Certificate::issue(record, request(dir.path()), numbers).error,
                 QStringLiteral("An aborted run gets no certificate."));
        QVERIFY(QDir(dir.path()).isEmpty());
    }

    // A certificate is never written over; a folder that cannot be written
    // is told with the path, and the retry issues the same number.
    void existingFileAndFailedWrite()
    {
        Verification::Record record = VerificationBench::unadjustedRecord();
        QTemporaryDir dir;
        // Just the JSON name is taken. The refusal must leave no PDF of the same number behind
        // either.
        QVERIFY(writeFile(dir.filePath("VC-0001.json"), "old"));
        Certificate::CountingSequence numbers("VC-");
        Certificate::Issued issued = Certificate::issue(record, request(dir.path()), numbers);
        QVERIFY2(issued.error.contains("VC-0001.json exists already"), qPrintable(issued.error));
        QCOMPARE(readFile(dir.filePath("VC-0001.json")), QByteArray("old"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"VC-0001.json"});

        // Clearing the number makes the next issue draw a new one, VC-0002, as the first try used
        // up VC-0001.
        record.certificateNumber.clear();
        // The missing folder is not created for the caller. The message names the PDF, so that is
        // the file tried first.
        const QString missing = dir.filePath("no/such/folder");
        issued = Certificate::issue(record, request(missing), numbers);
        QVERIFY2(issued.error.startsWith("The certificate could not be written: " +
                                         QDir::toNativeSeparators(missing + "/VC-0002.pdf")),
                 qPrintable(issued.error));
        QVERIFY(issued.files.isEmpty());
        // The number drawn stays in the record after the failed write. The retry takes it from
        // there; a second draw would give VC-0003.
        QCOMPARE(record.certificateNumber, QStringLiteral("VC-0002"));
        issued = Certificate::issue(record, request(dir.path()), numbers);
        QVERIFY2(issued.error.isEmpty(), qPrintable(issued.error));
        QCOMPARE(issued.certificateNumber, QStringLiteral("VC-0002"));
        QVERIFY(QFileInfo::exists(dir.filePath("VC-0002.pdf")));
    }

    void fileNames()
    {
        // Slashes and dots each become one underscore, so the parts of a path turn into one plain
        // name: the six characters ../../ give six underscores.
        QCOMPARE(Certificate::fileBaseName("VC/2026/0017"), QStringLiteral("VC_2026_0017"));
        QCOMPARE(Certificate::fileBaseName("../../etc"), QStringLiteral("______etc"));
        // An empty number gives a single underscore, so the file names are not left with an ending
        // alone.
        QCOMPARE(Certificate::fileBaseName(""), QStringLiteral("_"));
    }
};

// QTEST_MAIN sets up a GUI application when Qt Gui is linked, so the test then needs a platform
// plugin; offscreen serves where there is no display.
QTEST_MAIN(TestCertificate)
#include "tst_certificate.moc"
