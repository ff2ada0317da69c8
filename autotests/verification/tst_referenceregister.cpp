// The register of references: rows read from their texts, the rows a run
// may use (unknown and expired references refused), a store that cannot be
// written, and the warning of a test accuracy ratio below 4:1.
#include "verification/referenceregister.h"
#include "verification/verificationrun.h"
#include "verificationbench.h"

#include <QTest>

// ReferenceTexts is a column type of rowFromTexts_data(), so it has to be known as a metatype.
Q_DECLARE_METATYPE(ReferenceTexts)

class TestReferenceRegister : public QObject
{
    Q_OBJECT
private slots:
    // One good set of texts is the base, and the bad rows each spoil one field of a copy, so the
    // expected message can have only one cause. The messages are compared word for word.
    void rowFromTexts_data()
    {
        QTest::addColumn<ReferenceTexts>("texts");
        QTest::addColumn<QString>("error"); // empty: read
        const ReferenceTexts good{"pressure",   "Acme PR-100", "PR-7", "UKAS-0042/26", "2026-01-31",
                                  "2027-01-31", "0.01%FS",     "Pa",   "1000"};
        QTest::newRow("good") << good << "";
        ReferenceTexts t = good;
        t.kind = "thermometer";
        QTest::newRow("kind") << t
                              << "The kind of reference must be \"pressure\" or "
                                 "\"multimeter\", not \"thermometer\".";
        // The copy starts afresh from the good texts. The two rows after this one change only the
        // due date again and need no reset.
        t = good;
        t.dueOn = "31.01.2027";
        QTest::newRow("date form") << t << "The due date \"31.01.2027\" is no date (yyyy-MM-dd).";
        t.dueOn = "2027-02-30";
        // The form is right but the day does not exist, so checking the pattern alone would not
        // do.
        QTest::newRow("no such day") << t << "The due date \"2027-02-30\" is no date (yyyy-MM-dd).";
        t.dueOn = "2027-01-31T00:00";
        QTest::newRow("date and time") << t
                                       << "The due date \"2027-01-31T00:00\" is no date "
                                          "(yyyy-MM-dd).";
        t = good;
        t.dueOn = "2025-12-31";
        QTest::newRow("due before calibrated")
            << t << "The reference PR-7 cannot be due for calibration before it was calibrated.";
        // The full scale is required only because 0.01%FS needs it; storeFailureTold() reads a row
        // with an absolute accuracy and no full scale.
        t = good;
        t.fullScale = "";
        QTest::newRow("% FS without full scale")
            << t
            << "The reference PR-7 states its accuracy in % of full scale, but has no full "
               "scale.";
        // An absolute accuracy must be in the unit the reference reads in. It is refused, not
        // converted.
        t = good;
        t.accuracy = "0.05mb";
        QTest::newRow("absolute in another unit")
            << t << "The reference PR-7 states its accuracy in mb, but reads in Pa.";
        t = good;
        t.accuracy = "better than 0.01%";
        QTest::newRow("accuracy text") << t
                                       << "The accuracy \"better than 0.01%\" is not understood "
                                          "(for example 0.01%FS, 0.02%reading or 0.05).";
        // A serial of blanks counts as missing. This message cannot name the reference, as the
        // others do.
        t = good;
        t.serial = "  ";
        QTest::newRow("no serial") << t << "A reference needs its serial number.";
        t = good;
        t.certificate = "";
        QTest::newRow("no certificate")
            << t << "The reference PR-7 needs the number of its calibration certificate.";
    }
    void rowFromTexts()
    {
        QFETCH(ReferenceTexts, texts);
        QFETCH(QString, error);
        QString why;
        const std::optional<ReferenceRecord> row = referenceFromTexts(texts, &why);
        // On success the message stays empty, which is why an empty error column stands for a row
        // that was read.
        QCOMPARE(why, error);
        QCOMPARE(row.has_value(), error.isEmpty());
        if (row) {
            QCOMPARE(row->dueOn, QDate(2027, 1, 31));
            // The error pointer may be null here, where the texts are known to be readable.
            QCOMPARE(row->fullScale, 1000.0);
            // Its texts give the same row back.
            QCOMPARE(referenceFromTexts(textsOfReference(*row), nullptr), row);
        }
    }

    // The day of the run decides: due on the day is still in date, the day
    // after is refused with the register's message.
    void expiredReferenceRefused_data()
    {
        // The rows lie around the day of the run, 2026-03-10: due that day is accepted, due the
        // day before is refused.
        QTest::addColumn<QDate>("due");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("due next year") << QDate(2027, 1, 31) << "";
        QTest::newRow("due on the day of the run") << QDate(2026, 3, 10) << "";
        QTest::newRow("due the day before")
            << QDate(2026, 3, 9) << "The reference PR-7 was due for calibration on 2026-03-09.";
    }
    void expiredReferenceRefused()
    {
        QFETCH(QDate, due);
        QFETCH(QString, refusal);
        VerificationBench bench;
        bench.addReferences(due);
        auto run = bench.run(VerificationBench::setup());
        // prepare() does the checking and refusal() keeps the reason, empty if there is none.
        QCOMPARE(run->prepare(), refusal.isEmpty());
        QCOMPARE(run->refusal(), refusal);
        // A refused run takes no reading at all.
        if (!refusal.isEmpty()) {
            // Starting the run in spite of the refusal must give an aborted result with the same
            // reason. The clock still at 0 shows that no time was spent waiting on the instrument.
            const Verification::PhaseResult &r = run->runAsFound();
            QCOMPARE(r.verdict, Verification::RunVerdict::Aborted);
            QCOMPARE(r.abortReason, refusal);
            QVERIFY(r.points.isEmpty());
            QCOMPARE(bench.clock.now(), Clock::Micros(0));
        } else {
            // The record holds the pressure reference and the multimeter, with the due date as
            // registered.
            QCOMPARE(run->record().references.size(), 2);
            QCOMPARE(run->record().references.at(0).dueOn, due);
        }
    }

    void unknownReferenceRefused()
    {
        VerificationBench bench;
        Verification::RunSetup s = VerificationBench::setup();
        s.meterSerial = "DM-99";
        auto run = bench.run(s);
        QVERIFY(!run->prepare());
        QCOMPARE(run->refusal(), QStringLiteral("The reference DM-99 is not in the register."));
    }

    // A reference of the wrong kind, or a meter for the wrong quantity.
    void referenceOfTheWrongKind()
    {
        VerificationBench bench;
        Verification::RunSetup s = VerificationBench::setup();
        // The two serials are swapped, so each one names a device of the other kind.
        s.referenceSerial = "DM-3";
        s.meterSerial = "PR-7";
        QVERIFY(!bench.run(s)->prepare());
        // A fresh setup undoes the swap, so that the output unit is the only thing wrong in the
        // second half.
        s = VerificationBench::setup();
        s.output->unit = "V";
        auto run = bench.run(s);
        QVERIFY(!run->prepare());
        QCOMPARE(run->refusal(),
                 QStringLiteral("The multimeter DM-3 is registered for mA; the output is in V."));
    }

    // The ratio of the tolerance (0.25 % of a 5 mb span) to the reference's
    // accuracy: 0.01 % of its 1000 Pa is 0.1 Pa = 0.001 mb, 0.02 % of span,
    // a ratio of 12.5. The narrower side of a tolerance counts; one in % of
    // reading is judged at each point but the zero point, where it is 0.
    void lowTestAccuracyRatioWarned_data()
    {
        // The accuracy column applies to the pressure reference alone. The multimeter stays at
        // 0.025 % of the output span and is warned about only when the tolerance falls below 0.1 %
        // of span.
        QTest::addColumn<QString>("accuracy");
        QTest::addColumn<QString>("tolerance");
        QTest::addColumn<QStringList>("warnings");
        const QString ref = "The test accuracy ratio of the pressure reference PR-7 is ";
        // The meter: 0.02 % of 20 mA is 0.004 mA, 0.025 % of the output span.
        const QString meter = "The test accuracy ratio of the multimeter DM-3 is ";
        QTest::newRow("12.5:1") << "0.01%FS"
                                << "0.25%span" << QStringList();
        // 0.05 % of 1000 Pa is 0.5 Pa = 0.005 mb, 0.1 % of the 5 mb span, and 0.25 / 0.1 = 2.5.
        QTest::newRow("2.5:1") << "0.05%FS"
                               << "0.25%span" << QStringList{ref + "2.5:1, below 4:1."};
        // 0.25 Pa is 0.05 % of span, and 0.2 / 0.05 is just 4. Only a ratio below 4 is warned
        // about, so rounding must not tip this one.
        QTest::newRow("exactly 4:1") << "0.025%FS"
                                     << "0.2%span" << QStringList();
        // An accuracy without a unit is in the reference's own, here 0.2 Pa = 0.04 % of span. The
        // tolerance of 0.004 mb is 0.08 %, which gives 0.08 / 0.04 = 2.0 and, for the meter, 0.08
        // / 0.025 = 3.2.
        QTest::newRow("absolute, 2:1")
            << "0.2"
            << "0.004mb" << QStringList{ref + "2.0:1, below 4:1.", meter + "3.2:1, below 4:1."};
        // The lower side of 0.05 % decides: 0.05 / 0.02 = 2.5 and 0.05 / 0.025 = 2.0. The upper
        // side would give 12.5 and 10, with no warning.
        QTest::newRow("narrow side counts")
            << "0.01%FS"
            << "+0.25%span/-0.05%span"
            << QStringList{ref + "2.5:1, below 4:1.", meter + "2.0:1, below 4:1."};
        // At 25 % of span the tolerance is 0.5 % of a quarter, 0.125 % of span. The reference has
        // 0.4 Pa = 0.08 %, so the ratio is 1.5625, shown as 1.6. The zero point is left out, as
        // its ratio would be 0.
        QTest::newRow("% reading, lowest at 25 %")
            << "0.04%FS"
            << "0.5%reading" << QStringList{ref + "1.6:1, below 4:1."};
    }
    void lowTestAccuracyRatioWarned()
    {
        QFETCH(QString, accuracy);
        QFETCH(QString, tolerance);
        QFETCH(QStringList, warnings);
        VerificationBench bench;
        bench.addReferences(QDate(2027, 1, 31), accuracy);
        Verification::RunSetup s = VerificationBench::setup();
        s.tolerance = *Tolerances::parseTolerance(tolerance);
        auto run = bench.run(s);
        // A low ratio only warns: prepare() still succeeds.
        QVERIFY2(run->prepare(), qPrintable(run->refusal()));
        // Whole lists are compared, so an extra warning fails too, and the pressure reference
        // comes before the meter. The warnings are both announced and kept in the record.
        QCOMPARE(bench.warnings, warnings);
        QCOMPARE(run->record().warnings, warnings);
    }

    void storeFailureTold()
    {
        MemoryReferenceStore store;
        ReferenceRegister reg(store);
        QString error;
        const ReferenceRecord row = *referenceFromTexts(
            {"multimeter", "DM", "DM-1", "C-1", "2026-01-01", "2027-01-01", "0.002", "mA", ""},
            &error);
        // put() and remove() return nothing on success and the store's message on failure.
        QCOMPARE(reg.put(row), std::nullopt);
        store.setFailure("database is locked");
        ReferenceRecord changed = row;
        changed.certificate = "C-2";
        QCOMPARE(reg.put(changed), std::optional<QString>("database is locked"));
        // A failed write leaves the register as it was: the old certificate is still found, and
        // below the row is still there after the failed removal. Otherwise the register would show
        // a state that the store does not hold.
        QCOMPARE(reg.find("DM-1")->certificate, QStringLiteral("C-1"));
        QCOMPARE(reg.remove("DM-1"), std::optional<QString>("database is locked"));
        QVERIFY(reg.find("DM-1"));
    }
};

QTEST_GUILESS_MAIN(TestReferenceRegister)
#include "tst_referenceregister.moc"
