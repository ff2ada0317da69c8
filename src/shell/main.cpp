// txsetup: set-up, test and calibration of 740 Series transmitters.
//
// main() makes every seam and shared object once and hands each window the
// references it needs; nothing is global.
//
// Command line: txsetup [--simulate] [--sim-issue=<firmware issue>]
// [--sim-unranged] [--sim-output=STAGE] [<calibration token>] BypassUpdate.
// Another word starting with "--", or a --sim-output= naming no stage, is
// refused on standard error with exit code 2. Without the trailing
// BypassUpdate the program starts relauncher from its own folder and ends
// (see startup.h).
// --simulate (anywhere) puts the built-in simulated instrument on the
// instrument port, in real time at the line's baud rate, and a simulated
// multimeter reading its analogue output on the meter port (calibration
// mode); --sim-issue= picks the simulated instrument's firmware
// issue text (for example E741S01); --sim-unranged makes it a high-pressure
// unit not ranged yet; --sim-output= its output stage ("mA", "3:0:10",
// "4:-5:5", see simOutputFromText and simulationoptions.h). The re-linearising tool's
// reference port then has a simulated reference of the kind chosen in the
// tool, reading the pressure applied to the simulated instrument.
//
// TXSETUP_QUIT_AFTER_LOAD=<file> in the environment: once the main window has
// loaded and is on the screen, write LaunchArguments to <file> and end (the
// test of the hand-off through relauncher and bench_startup use it).
#include "appinfo.h"
#include "form1.h"
#include "programkeys.h"
#include "simulationoptions.h"
#include "startup.h"

#include "history/changelog.h"
#include "history/historystore.h"
#include "history/verificationdatabase.h"
#include "link/appcontext.h"
#include "link/instrument.h"
#include "link/transport.h"
#include "link/utils.h"
#include "platform/portmap.h"
#include "platform/processes.h"
#include "platform/qtclock.h"
#include "platform/qtprompts.h"
#include "platform/qtserialline.h"
#include "platform/qtsettingsstore.h"
#include "platform/savefile.h"
#include "sim/simhandpump.h"
#include "sim/siminstrument.h"
#include "sim/simmeter.h"
#include "sim/simreference.h"
#include "sim/simserialline.h"
#include "verification/frmverify.h"
#include "verification/verificationbench.h"

#include <QApplication>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(AppInfo::title());
    QCoreApplication::setOrganizationName(AppInfo::companyName());

    QtProcesses processes;
    const QStringList arguments = QCoreApplication::arguments();
    const std::optional<QString> launchArguments =
        Startup::initialise(Startup::receivedCommandLine(arguments),
                            QCoreApplication::applicationFilePath(), processes);
    if (!launchArguments)
        return 0; // relauncher carries on

    QtClock clock;
    QtPrompts prompts;
    QtSettingsStore settings(&prompts);
    // An option it does not know (a typing error, say) is refused before
    // anything opens, rather than passed over.
    if (const std::optional<QString> refused =
            refusedArgument(arguments, Startup::calibrationToken(settings))) {
        std::fprintf(stderr, "%s\n", qPrintable(*refused));
        return 2;
    }
    Utils utils;

    std::unique_ptr<SerialLine> MSComm1;
    std::unique_ptr<SerialLine> MSComm2;
    std::unique_ptr<SerialLine> MSCommRef;
    std::unique_ptr<SimInstrument> simInstrument;
    std::unique_ptr<SimMeter> simMeter;
    std::unique_ptr<SimReference> simReference;
    std::unique_ptr<SimHandPump> handPump;
    const SimulationOptions simulation = simulationOptionsFrom(arguments);
    if (simulation.simulate) {
        auto line1 = std::make_unique<SimSerialLine>(clock);
        simInstrument = std::make_unique<SimInstrument>(clock);
        if (!simulation.note.isEmpty())
            std::fprintf(stderr, "txsetup: %s\n", qPrintable(simulation.note));
        if (simulation.issue)
            simInstrument->loadVariant(*simulation.issue, simulation.unranged
                                                              ? SimInstrument::Setup::Unconfigured
                                                              : SimInstrument::Setup::Configured);
        // As a real unit does, it echoes each character as it hears it: the
        // long writes of the high-pressure set-up could not be echoed whole
        // within the 500 ms line limit otherwise.
        simInstrument->setEchoAsHeard(true);
        // A live reading that moves a little, a thousandth of the range.
        const double fullScalePa = simInstrument->param(32) /
                                   std::pow(10.0, simInstrument->unitDecimals(0)) *
                                   simInstrument->pascalPerUnit(0);
        simInstrument->setNoise(fullScalePa / 1000);
        if (simulation.output) {
            simInstrument->setOutputStage(simulation.output->stage);
            simInstrument->setPotFactor(simulation.output->potFactor);
        }
        line1->setDevice(simInstrument.get());
        MSComm1 = std::move(line1);
        auto line2 = std::make_unique<SimSerialLine>(clock);
        simMeter = std::make_unique<SimMeter>(clock);
        simMeter->setSource([sim = simInstrument.get()] { return sim->analogueOutput(); });
        line2->setDevice(simMeter.get());
        MSComm2 = std::move(line2);
        auto lineRef = std::make_unique<SimSerialLine>(clock);
        simReference = std::make_unique<SimReference>();
        simReference->followInstrument(*simInstrument);
        simReference->setOnOpen([&settings](SimReference &ref) {
            // The device the tool is set to (manual entry opens no port).
            const int i = settings
                              .get(SettingsStore::ProgramApplication, SettingsStore::ConfigSection,
                                   QStringLiteral("CalRefSelection"), QStringLiteral("0"))
                              .toInt();
            ref.setModel(static_cast<SimReference::Model>(std::clamp(i, 0, 3)));
        });
        lineRef->setDevice(simReference.get());
        MSCommRef = std::move(lineRef);
        // The hand on the pressure source: the verification window moves it
        // to each target by itself.
        handPump = std::make_unique<SimHandPump>(
            clock, [sim = simInstrument.get()](double pascal) { sim->setPressure(pascal); });
    } else {
        // The window says only that a port is unavailable; a mapping that
        // cannot be used is told here, by its name.
        for (const QString &problem : PortMap(&settings).problems())
            prompts.tell(problem, Prompts::Icon::Warning);
        MSComm1 = std::make_unique<QtSerialLine>(PortMap(&settings));
        MSComm2 = std::make_unique<QtSerialLine>(PortMap(&settings));
        MSCommRef = std::make_unique<QtSerialLine>(PortMap(&settings));
    }

    Transport transport(clock, *MSComm1, prompts, utils);
    Instrument instrument(transport);
    const AppContext services{clock,    prompts,   settings,   processes, utils,   *MSComm1,
                              *MSComm2, transport, instrument, nullptr,   nullptr, MSCommRef.get()};

    // The history of changes (a simulated instrument keeps its own).
    const bool simulated = simInstrument != nullptr;
    // The window reads it; the log writes it from a thread of its own.
    HistoryStore history(HistoryStore::defaultPath(simulated, &settings), HistoryStore::Mode::Read);
    ChangeLog changeLog(clock, transport, prompts, utils, history);
    changeLog.setOrigin(historyOrigin(&settings));
    if (simulated)
        changeLog.setPortName([] { return QStringLiteral("simulated"); });
    // The program never ends with entries unwritten and nothing said.
    const auto endHistory = [&] {
        if (!changeLog.finish())
            prompts.tell(changeLog.unwrittenText(), Prompts::Icon::Warning);
    };

    // The splash comes up first; the pages are made while it is shown.
    Form1 form(services, nullptr, Form1::SplashShown::First);
    form.attachHistory(history, changeLog);
    frmVerify::Bench bench;
    bench.historyPath = HistoryStore::defaultPath(simulated, &settings);
    bench.reference = MSCommRef.get();
    bench.meter = MSComm2.get();
    if (simulated) {
        // A simulated bench comes with its references in its own history.
        VerificationDatabase database(bench.historyPath);
        const double fullScale =
            simInstrument->param(32) / std::pow(10.0, simInstrument->unitDecimals(0));
        if (const std::optional<QString> failed = VerificationBench::addSimulatedReferences(
                database, fullScale,
                simInstrument->pascalPerUnit(0) == 100000 ? QStringLiteral("bar")
                                                          : QStringLiteral("Pa"),
                QDate::currentDate()))
            std::fprintf(stderr, "txsetup: the simulated references were not registered: %s\n",
                         qPrintable(*failed));
        bench.simulatedReference = [ref = simReference.get()](Ref::Device device) {
            ref->setModel(static_cast<SimReference::Model>(static_cast<int>(device)));
        };
        bench.handPump = [pump = handPump.get(), sim = simInstrument.get()](double reading) {
            pump->moveTo(reading * sim->pascalPerUnit(0));
        };
    }
    bench.lineTaken = [&form] { return form.instrumentLineTaken(); };
    form.attachVerification([bench](const AppContext &context, QWidget *parent) -> QWidget * {
        return new frmVerify(context, bench, parent);
    });
    const ProgramKeys keys(form);
    form.setEndProgram([&] {
        if (!form.isVisible()) {
            QCoreApplication::quit();
            return;
        }
        // The close was refused (an operation runs); "Cl&ose" ends the
        // program all the same, at once.
        MSComm1->close();
        MSComm2->close();
        endHistory();
        std::exit(0);
    });
    form.Form_Load(*launchArguments);
    form.show();
    if (const QString record = qEnvironmentVariable("TXSETUP_QUIT_AFTER_LOAD"); !record.isEmpty()) {
        // Once the window is on the screen (exposed, and so painted).
        clock.waitFor(
            [&form] {
                const QWindow *window = form.windowHandle();
                return window && window->isExposed();
            },
            Clock::ms(5000));
        clock.yieldEvents();
        return saveFileAt(record, launchArguments->toUtf8()) ? 1 : 0;
    }
    const int code = app.exec();
    endHistory();
    return code;
}
