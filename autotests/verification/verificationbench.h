#pragma once

// A verification bench on the virtual clock: a pressure that moves to each
// target shown (first order, a time constant of one second), a reference
// reading it in Pa, an instrument reading it in mb with a gain error and a
// hysteresis, and a multimeter on a 4-20 mA output. The faults of each
// source are switches.

#include "platform/virtualclock.h"
#include "verification/referenceregister.h"
#include "verification/verificationrun.h"

#include <QDateTime>
#include <QStringList>

#include <cmath>
#include <functional>
#include <memory>

struct VerificationBench
{
    VirtualClock clock;
    MemoryReferenceStore store;
    ReferenceRegister references{store};

    // The pressure, in Pa.
    double pressure = 0;
    double target = 0;
    double startPressure = 0;
    Clock::Micros startedAt = 0;
    double timeConstant = 1.0; // s
    bool stuck = false;        // the pressure stays where it is
    bool goingDown = false;

    // The instrument: reading = pressure (mb) x (1 + gain) + offset, +
    // hysteresis when coming down, shown to 0.001 mb.
    double gain = 0;
    double offsetMb = 0;
    double hysteresisMb = 0;
    // The output: 4-20 mA over 0..5 mb, with its own gain error.
    double outputGain = 0;

    // Faults: from this time on the source gives this kind (Value: none).
    struct Fault
    {
        Clock::Micros from = Clock::Forever;
        Clock::Micros until = Clock::Forever;
        Verification::Sample::Kind kind = Verification::Sample::Kind::Value;
        QString text;
        bool active(Clock::Micros now) const { return now >= from && now < until; }
    };
    Fault referenceFault, instrumentFault, meterFault;

    QStringList statuses;
    QList<Verification::PointResult> shown;
    QStringList warnings;
    // Called with each status (a test may skip or cancel from here).
    std::function<void(const QString &)> onStatus;

    static constexpr double PaPerMb = 100;

    VerificationBench() { addReferences(); }

    double pressureNow() const
    {
        if (stuck)
            return startPressure;
        const double t = static_cast<double>(clock.now() - startedAt) / 1e6;
        return target + (startPressure - target) * std::exp(-t / timeConstant);
    }

    void addReferences(const QDate &due = QDate(2027, 1, 31), const QString &accuracy = "0.01%FS")
    {
        ReferenceRecord p;
        p.kind = ReferenceRecord::Kind::PressureReference;
        p.makeModel = QStringLiteral("Acme PR-100");
        p.serial = QStringLiteral("PR-7");
        p.certificate = QStringLiteral("UKAS-0042/26");
        p.calibratedOn = QDate(2026, 1, 31);
        p.dueOn = due;
        p.accuracy = *Tolerances::parseAccuracy(accuracy);
        p.unit = QStringLiteral("Pa");
        p.fullScale = 1000;
        store.put(p);
        ReferenceRecord m;
        m.kind = ReferenceRecord::Kind::Multimeter;
        m.makeModel = QStringLiteral("Acme DM-6");
        m.serial = QStringLiteral("DM-3");
        m.certificate = QStringLiteral("CAL-9/26");
        m.calibratedOn = QDate(2026, 2, 1);
        m.dueOn = QDate(2027, 2, 1);
        m.accuracy = *Tolerances::parseAccuracy(QStringLiteral("0.02%reading"));
        m.unit = QStringLiteral("mA");
        m.fullScale = 20;
        store.put(m);
    }

    static Verification::RunSetup setup(bool withMeter = true)
    {
        Verification::RunSetup s;
        s.item.unitId = QStringLiteral("00012345");
        s.item.firmware = QStringLiteral("E740A03");
        s.span = Grading::Span{0, 5, QStringLiteral("mb")};
        s.display.scale = Grading::Scale{0, 5, false};
        s.display.unit = QStringLiteral("mb");
        s.display.resolution = 0.001;
        if (withMeter) {
            s.output = Verification::OutputRange{QStringLiteral("4-20mA"), QStringLiteral("mA"),
                                                 Grading::Scale{4, 20, false}};
            s.meterSerial = QStringLiteral("DM-3");
        }
        s.referenceToSpan = 1 / PaPerMb;
        s.referenceSerial = QStringLiteral("PR-7");
        s.tolerance = *Tolerances::parseTolerance(QStringLiteral("0.25%span"));
        s.laboratory = QStringLiteral("Acme Calibration Laboratory, Unit 4, Mill Lane");
        s.customer = QStringLiteral("Northern Water plc");
        s.technician = QStringLiteral("A. Technician");
        s.ambientTemperatureC = 21.5;
        return s;
    }

    Verification::Sample faulty(const Fault &f) const
    {
        Verification::Sample s;
        s.kind = f.kind;
        s.text = f.text;
        return s;
    }

    Verification::VerificationCalls calls()
    {
        Verification::VerificationCalls c;
        c.showStatus = [this](const QString &text) {
            statuses << text;
            if (onStatus)
                onStatus(text);
        };
        c.showTarget = [this](const Verification::TestPoint &point, double targetMb) {
            startPressure = pressureNow();
            startedAt = clock.now();
            target = targetMb * PaPerMb;
            goingDown = point.direction == Verification::Direction::Down;
        };
        c.showPoint = [this](const Verification::PointResult &p) { shown << p; };
        c.warn = [this](const QString &w) { warnings << w; };
        c.readReference = [this] {
            if (referenceFault.active(clock.now()))
                return faulty(referenceFault);
            return Verification::Sample::of(pressureNow());
        };
        c.readInstrument = [this] {
            if (instrumentFault.active(clock.now()))
                return faulty(instrumentFault);
            const double mb = pressureNow() / PaPerMb;
            const double shownMb = mb * (1 + gain) + offsetMb + (goingDown ? hysteresisMb : 0.0);
            return Verification::Sample::of(std::round(shownMb * 1000) / 1000);
        };
        c.readMeter = [this] {
            if (meterFault.active(clock.now()))
                return faulty(meterFault);
            const double f = pressureNow() / PaPerMb / 5;
            return Verification::Sample::of(4 + 16 * f * (1 + outputGain));
        };
        // The virtual clock's time from a fixed morning.
        c.wallClock = [this] {
            return QDateTime(QDate(2026, 3, 10), QTime(9, 0), Qt::UTC).addMSecs(clock.now() / 1000);
        };
        return c;
    }

    std::unique_ptr<Verification::VerificationRun> run(const Verification::RunSetup &s)
    {
        return std::make_unique<Verification::VerificationRun>(clock, references, s, calls());
    }

    // Records of whole runs for the certificate tests: found failing and
    // left passing after an adjustment, or found passing and left as found.
    static Verification::Record adjustedRecord()
    {
        VerificationBench bench;
        bench.gain = 0.01;
        bench.hysteresisMb = 0.004;
        auto run = bench.run(setup());
        run->prepare();
        run->runAsFound();
        bench.gain = 0;
        bench.hysteresisMb = 0;
        run->runAsLeft();
        return run->record();
    }
    static Verification::Record unadjustedRecord(bool withMeter = true)
    {
        VerificationBench bench;
        auto run = bench.run(setup(withMeter));
        run->prepare();
        run->runAsFound();
        return run->record();
    }
};
