#pragma once

#include "testfiles.h"
#include "testrig.h"

#include "linearise/lintabletransfer.h"
#include "linearise/referencecalibration.h"
#include "sim/simreference.h"
#include "sim/simserialline.h"

#include <QDir>
#include <QObject>
#include <QTemporaryDir>

// The re-linearising tool's procedures without a window: the table
// transfer and the reference calibration over a TestRig's transport, the
// simulated instrument, and a simulated pressure reference on its own line
// reading the pressure applied to the instrument. Kept tables go to a
// temporary folder. What the procedures show is recorded.
//
// The instrument's range is 2.5 Pa (parameter 32 = 2500, parameter 40 with
// its low four bits 3).
struct ProcRig
{
    TestRig rig;
    QObject context; // for the probes on the clock
    QTemporaryDir keptDir;
    SimReference reference;
    SimSerialLine MSCommRef{rig.clock};
    // The tool's copy of the table and its range.
    Lin::Table table{};
    double range = 0;

    // What the transfer showed.
    QList<bool> busy;
    QList<int> steps;
    int tablesLoaded = 0;
    QString unitId = QStringLiteral("0001ABCD");
    LinTableTransfer transfer{rig.transport, rig.prompts, rig.settings};

    // What the calibration showed.
    QList<bool> calibrating;
    int oksTaken = 0;
    QStringList instructions;
    QList<std::pair<QString, QString>> averages;
    QList<std::pair<int, int>> readings; // reading n of count, as reported
    int readBacks = 0;
    ReferenceCalibration calibration{rig.clock, rig.transport, rig.prompts,
                                     rig.utils, &MSCommRef,    transfer};

    ProcRig()
    {
        setKeptFolder(keptDir.path());
        reference.followInstrument(rig.instrument);
        MSCommRef.setDevice(&reference);
        rig.instrument.setParam(32, 2500);
        rig.instrument.setParam(40, 4115);
        rig.instrument.storeChecksums();

        LinTableTransferCalls t;
        t.setBusy = [this](bool on) { busy << on; };
        t.step = [this](int n) { steps << n; };
        t.unitId = [this] { return unitId; };
        t.tableLoaded = [this] { ++tablesLoaded; };
        transfer.setCalls(std::move(t));

        ReferenceCalibrationCalls c;
        c.setCalibrating = [this](bool on) { calibrating << on; };
        c.okTaken = [this] { ++oksTaken; };
        c.showInstruction = [this](const QString &text) { instructions << text; };
        c.showAverages = [this](const QString &ref, const QString &inst) {
            averages.append({ref, inst});
        };
        c.showReading = [this](int n, int count) { readings.append({n, count}); };
        // As the tool does: the whole table read back.
        c.readBack = [this] {
            ++readBacks;
            transfer.read(table, range);
        };
        calibration.setCalls(std::move(c));
    }
    ~ProcRig() { MSCommRef.setDevice(nullptr); }
    ProcRig(const ProcRig &) = delete;
    ProcRig &operator=(const ProcRig &) = delete;

    SimInstrument &instrument() { return rig.instrument; }
    ScriptedPrompts &prompts() { return rig.prompts; }
    VirtualClock &clock() { return rig.clock; }
    QStringList wire() const { return rig.wire(); }
    QStringList messages() const { return rig.prompts.messageTexts(); }

    void setKeptFolder(const QString &folder)
    {
        rig.settings.save(QStringLiteral("txsetup"), QStringLiteral("Config"),
                          QStringLiteral("Linearisation Folder"), folder);
    }
    QStringList keptFiles() const
    {
        return QDir(keptDir.path()).entryList({QStringLiteral("*.lin")}, QDir::Files, QDir::Name);
    }
    // A table read as the tool's "Read Linear table from Txr", then a clean slate.
    void readClean()
    {
        transfer.read(table, range);
        rig.instrument.clearReceived();
        rig.prompts.clear();
        busy.clear();
        steps.clear();
    }
    // Runs fn `after` seconds from now, while a procedure waits.
    void at(double after, std::function<void()> fn)
    {
        rig.clock.callAt(rig.clock.now() + static_cast<Clock::Micros>(after * 1e6), &context,
                         std::move(fn));
    }
    QStringList linesStartingWith(const QString &prefix) const
    {
        QStringList out;
        for (const QString &l : wire())
            if (l.startsWith(prefix))
                out << l;
        return out;
    }
};

// The 22 commands of a table read.
inline QStringList tableReadCommands()
{
    QStringList out;
    for (int p = 43; p <= 62; ++p)
        out << QStringLiteral("!VE %1").arg(p);
    out << QStringLiteral("!VE 32") << QStringLiteral("!VE 40");
    return out;
}
