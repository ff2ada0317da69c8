#include "finetuningframe.h"

#include "frmlinearise.h"
#include "lintable.h"

#include "link/appcontext.h"
#include "link/commands.h"
#include "link/instrument.h"
#include "link/numbers.h"
#include "link/transport.h"
#include "platform/clock.h"
#include "platform/operationgate.h"
#include "platform/prompts.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>

#include <cmath>
#include <memory>

namespace {

const QString kCorrectLinearity = QStringLiteral("Correct Linearity");
const QString kRanging = QStringLiteral("Config.H.P.Ranging");

// An entry of the tweak: the number at its start ("0.3%" is 0.3), empty when
// the box is empty or the value is not within the open interval -5..5.
std::optional<double> tweakEntry(const QLineEdit *box)
{
    if (box->text().isEmpty())
        return std::nullopt;
    const double v = LeadingNumber(box->text());
    if (!(std::fabs(v) < 5))
        return std::nullopt;
    return v;
}

// The gain (parameter 30, hundredths of a percent) in percent: "99.70".
QString gainPercent(double gain)
{
    return QLocale().toString(gain / 100.0, 'f', 2);
}

} // namespace

FineTuningFrame::FineTuningFrame(AppContext &context, QWidget *parent)
    : QGroupBox(QStringLiteral("Fine tuning"), parent), m_ctx(context)
{
    // Made in this order, which is the order the focus goes through them.
    btnTweak = new QPushButton(QStringLiteral("TWEAK GAIN"), this);
    PosGainAdj = new QLineEdit(this);
    NegGainAdj = new QLineEdit(this);
    btnLinCorrect = new QPushButton(kCorrectLinearity, this);
    setObjectName(QStringLiteral("CalFrame"));
    btnTweak->setObjectName(QStringLiteral("btnTweak"));
    PosGainAdj->setObjectName(QStringLiteral("PosGainAdj"));
    NegGainAdj->setObjectName(QStringLiteral("NegGainAdj"));
    btnLinCorrect->setObjectName(QStringLiteral("btnLinCorrect"));
    QFont bold = btnLinCorrect->font();
    bold.setBold(true);
    btnLinCorrect->setFont(bold);

    auto *pos = new QLabel(QStringLiteral("Enter + %FSD Error"), this);
    pos->setObjectName(QStringLiteral("lblPosGainAdj"));
    auto *neg = new QLabel(QStringLiteral("Enter -  %FSD Error"), this);
    neg->setObjectName(QStringLiteral("lblNegGainAdj"));
    auto *g = new QGridLayout(this);
    g->addWidget(pos, 0, 0);
    g->addWidget(PosGainAdj, 0, 1);
    g->addWidget(neg, 1, 0);
    g->addWidget(NegGainAdj, 1, 1);
    g->addWidget(btnTweak, 2, 0, 1, 2);
    g->addWidget(btnLinCorrect, 3, 0, 1, 2);

    connect(btnTweak, &QPushButton::clicked, this, &FineTuningFrame::btnTweak_Click);
    connect(btnLinCorrect, &QPushButton::clicked, this, &FineTuningFrame::btnLinCorrect_Click);
}

void FineTuningFrame::btnTweak_Click()
{
    Prompts &prompts = m_ctx.prompts;
    Transport &transport = m_ctx.transport;
    // 1. - 2.
    const std::optional<double> pos = tweakEntry(PosGainAdj);
    if (!pos) {
        prompts.tell(QStringLiteral("You must enter a Positive adjust value between -5 and +5"));
        return;
    }
    const std::optional<double> neg = tweakEntry(NegGainAdj);
    if (!neg) {
        prompts.tell(QStringLiteral("You must enter a Negative adjust value between -5 and +5"));
        return;
    }
    // 3.
    const std::optional<QString> reply =
        transport.replyTo(Commands::viewCommand(30, Commands::NumberForm::Plain));
    if (!reply)
        return;
    // A reply without a number (an "Error") is no gain to adjust.
    const std::optional<double> gain = leadingNumberIfAny(*reply);
    if (!gain) {
        prompts.tell(QStringLiteral("The instrument did not report its gain; nothing was changed."),
                     Prompts::Icon::Warning);
        return;
    }
    // 4. - 5.
    const int newGain = Lin::tweakedGain(*gain, *pos, *neg);
    const QString write = Commands::setPrefix(30, Commands::NumberForm::Plain) + QLatin1Char(' ') +
                          Commands::leadingBlankNumber(newGain) + QLatin1Char(' ');
    if (!transport.SendCommandOnly(write))
        return;
    // The write has no reply line; a refusal comes during the pause after
    // its echo.
    const bool writeRefused = Transport::isRefusal(transport.takeLateReply());
    // 6.
    m_ctx.instrument.SaveCalibration();
    if (transport.fFailRx)
        return; // told by the transport; the errors stay for another try
    if (writeRefused || transport.lastReplyRefused()) {
        const QString refused =
            writeRefused ? write.trimmed() : QLatin1String(Commands::StoreCalibration);
        prompts.tell(QStringLiteral("The instrument refused \"%1\"; the gain setting was not "
                                    "adjusted.")
                         .arg(refused),
                     Prompts::Icon::Warning);
        return;
    }
    // 7. The errors are taken out of the gain now: a second click would
    // take them out again, so the boxes are emptied for the next
    // measurement.
    PosGainAdj->clear();
    NegGainAdj->clear();
    prompts.tell(
        QStringLiteral("OK, Gain setting now adjusted\n\nGain factor %1 % before, %2 % now.")
            .arg(gainPercent(*gain), gainPercent(newGain)));
}

void FineTuningFrame::setRangingNeeded(bool needed)
{
    m_rangingNeeded = needed;
    btnLinCorrect->setText(needed ? kRanging : kCorrectLinearity);
}

void FineTuningFrame::btnLinCorrect_Click()
{
    if (m_rangingNeeded) {
        if (m_ranging && m_ranging())
            setRangingNeeded(false);
        return;
    }
    if (m_tool)
        return; // already open
    QWidget *main = window();
    // 1. - 2.
    OperationGate gate{main};
    frmLinearise::Links links = m_toolLinks;
    links.mainWindow = main;
    auto tool = std::make_unique<frmLinearise>(m_ctx, std::move(links));
    m_tool = tool.get();
    tool->Form_Load();
    tool->show();
    emit toolOpened(m_tool);
    m_ctx.clock.waitUntil([&] { return tool->flgLinDone; }, Clock::Forever);
    // 3.
    tool->hide();
    m_tool = nullptr;
    tool.reset();
    gate.release();
    main->show();
    main->update();
}
