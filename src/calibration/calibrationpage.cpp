/*
 * Runs the tab that reads three calibration values, lets the user trim them and writes them back,
 * and that switches the output test levels. A read goes through m_exchange into m_values and from
 * there into the boxes; an accepted edit, typed or by arrow, goes into m_values and enables
 * UpToTxr2; a write sends m_values and then reads again. Commands sent by other operations arrive
 * through the transport's exchangeFinished signal and can blank and lock the boxes. Two flags
 * steer this: m_writing marks the page's own write, and m_stale marks held values that no longer
 * match the instrument. A complete read has to come before any edit, as the boxes and arrows start
 * disabled.
 */
#include "calibrationpage.h"

#include "link/appcontext.h"
#include "link/transport.h"
#include "platform/operationgate.h"
#include "platform/prompts.h"
#include "platform/reservedspace.h"
#include "settings/textbox.h"
#include "settings/updown.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTabWidget>
#include <QVBoxLayout>

#include <iterator>

using GainLevels::Field;

namespace {

// Hands the widget back with its own type, so that creating, naming and assigning it fit into one
// expression.
template <class T> T *named(T *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// Font and palette are changed as copies and set back on the label; without the set calls the
// changes would have no effect.
QLabel *warningLabel(QWidget *parent, const char *name, const QString &text, qreal points,
                     bool underline)
{
    auto *label = named(new QLabel(text, parent), name);
    QFont font = label->font();
    font.setBold(true);
    font.setPointSizeF(points);
    font.setUnderline(underline);
    label->setFont(font);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, Qt::red);
    label->setPalette(pal);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// The bars run from 0 to 100, so three steps of 33, one for each value, take them to 99 without
// passing the end.
constexpr int ReadStep = 33;

} // namespace

CalibrationPage::CalibrationPage(AppContext &context, QWidget *parent)
    : QWidget(parent), m_ctx(context),
      m_exchange(context.transport, context.instrument, context.prompts)
{
    setObjectName(QStringLiteral("CalibrationPage"));
    buildControls();
    connectHandlers();
    // Stays connected for the life of the page, so a change made from another tab is noticed while
    // this one is not showing.
    connect(&m_ctx.transport, &Transport::exchangeFinished, this,
            [this](const QString &command) { Transport_ExchangeFinished(command); });
}

void CalibrationPage::buildControls()
{
    Frame1_4 = named(new QGroupBox(this), "Frame1_4");

    auto *warning = named(new QGroupBox(Frame1_4), "fraWarning");
    Label21 = warningLabel(warning, "Label21", QStringLiteral("WARNING"), 18, true);
    Label3 = warningLabel(warning, "Label3",
                          QStringLiteral("Using this function will permanently alter the "
                                         "calibration of the attached instrument."),
                          13.5, false);
    auto *warningLayout = new QVBoxLayout(warning);
    warningLayout->addWidget(Label21);
    warningLayout->addWidget(Label3);

    // The text given here is display only and does not go into m_values; the box stays disabled
    // until a complete read.
    const auto box = [](QWidget *parent, const char *name, const QString &text) {
        auto *b = named(new TextBox(parent), name);
        b->setText(text);
        b->setEnabled(false);
        b->setFixedWidth(80);
        return b;
    };
    const auto arrows = [](QWidget *parent, const char *name, int minimum, int maximum) {
        auto *u = named(new UpDown(parent), name);
        u->setRange(minimum, maximum);
        u->setEnabled(false);
        return u;
    };
    // The arrows take their limits from the same rules that GainLevels holds for the fields, so no
    // limit is repeated in this page.
    const GainLevels::Rule &gain = GainLevels::ruleOf(Field::Gain);
    const GainLevels::Rule &opMin = GainLevels::ruleOf(Field::OpMin);
    const GainLevels::Rule &opMax = GainLevels::ruleOf(Field::OpMax);

    auto *gainFrame =
        named(new QGroupBox(QStringLiteral("Gain Adjust"), Frame1_4), "fraGainAdjust");
    lblGain = named(new QLabel(QStringLiteral("Gain  factor %"), gainFrame), "lblGain");
    Gain = box(gainFrame, "Gain", QStringLiteral("100"));
    UpDown6 = arrows(gainFrame, "UpDown6", gain.minimum, gain.maximum);
    UpDown6->setBuddy(Gain);
    auto *gainLayout = new QGridLayout(gainFrame);
    gainLayout->addWidget(lblGain, 0, 0);
    gainLayout->addWidget(Gain, 0, 1);
    gainLayout->addWidget(UpDown6, 0, 2);
    // The empty fourth column takes the spare width, which keeps caption, box and arrows together
    // on the left.
    gainLayout->setColumnStretch(3, 1);

    auto *outputFrame =
        named(new QGroupBox(QStringLiteral("Output Adjust"), Frame1_4), "fraOutputAdjust");
    lblOpMin = named(new QLabel(QStringLiteral("Min. O/P level"), outputFrame), "lblOpMin");
    OpMin = box(outputFrame, "OpMin", QStringLiteral("0"));
    UpDown7 = arrows(outputFrame, "UpDown7", opMin.minimum, opMin.maximum);
    UpDown7->setBuddy(OpMin);
    lblOpMax = named(new QLabel(QStringLiteral("Max. O/P level"), outputFrame), "lblOpMax");
    OpMax = box(outputFrame, "OpMax", QStringLiteral("4000"));
    UpDown8 = arrows(outputFrame, "UpDown8", opMax.minimum, opMax.maximum);
    UpDown8->setBuddy(OpMax);
    auto *outputLayout = new QGridLayout(outputFrame);
    outputLayout->addWidget(lblOpMin, 0, 0);
    outputLayout->addWidget(OpMin, 0, 1);
    outputLayout->addWidget(UpDown7, 0, 2);
    outputLayout->addWidget(lblOpMax, 1, 0);
    outputLayout->addWidget(OpMax, 1, 1);
    outputLayout->addWidget(UpDown8, 1, 2);
    outputLayout->setColumnStretch(3, 1);

    UpFromTxr2 = named(new QPushButton(QStringLiteral("Read from Tx"), Frame1_4), "UpFromTxr2");
    UpToTxr2 = named(new QPushButton(QStringLiteral("Write to Tx"), Frame1_4), "UpToTxr2");
    // Enabled by lostFocus or arrowClick once a held value has been edited.
    UpToTxr2->setEnabled(false);
    Frame12 = named(new QGroupBox(Frame1_4), "Frame12");
    ProgressBar3 = named(new QProgressBar(Frame12), "ProgressBar3");
    ProgressBar3->setRange(0, 100);
    ProgressBar3->setValue(0);
    ProgressBar3->setTextVisible(false);
    auto *progressLayout = new QVBoxLayout(Frame12);
    progressLayout->addWidget(ProgressBar3);
    keepTitleSpace(*Frame12); // the transfer's caption comes and goes above the bar

    auto *testFrame =
        named(new QGroupBox(QStringLiteral("Output Test"), Frame1_4), "fraOutputTest");
    DACMinimum = named(new QPushButton(QStringLiteral("Minimum"), testFrame), "DACMinimum");
    DACMid = named(new QPushButton(QStringLiteral("Mid"), testFrame), "DACMid");
    DACMaximum = named(new QPushButton(QStringLiteral("Maximum"), testFrame), "DACMaximum");
    StopDACTest = named(new QPushButton(QStringLiteral("Stop"), testFrame), "StopDACTest");
    auto *testLayout = new QHBoxLayout(testFrame);
    for (QPushButton *b : {DACMinimum, DACMid, DACMaximum, StopDACTest})
        testLayout->addWidget(b);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(UpFromTxr2);
    buttons->addWidget(UpToTxr2);
    buttons->addStretch(1);
    auto *adjust = new QHBoxLayout;
    adjust->addWidget(gainFrame, 1);
    adjust->addWidget(outputFrame, 1);
    auto *frameLayout = new QVBoxLayout(Frame1_4);
    frameLayout->addWidget(warning);
    frameLayout->addLayout(adjust);
    frameLayout->addLayout(buttons);
    frameLayout->addWidget(Frame12);
    frameLayout->addWidget(testFrame);
    frameLayout->addStretch(1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Frame1_4);
}

void CalibrationPage::connectHandlers()
{
    connect(UpFromTxr2, &QPushButton::clicked, this, [this] { UpFromTxr2_Click(); });
    connect(UpToTxr2, &QPushButton::clicked, this, &CalibrationPage::UpToTxr2_Click);
    connect(Gain, &TextBox::lostFocus, this, &CalibrationPage::Gain_LostFocus);
    connect(OpMin, &TextBox::lostFocus, this, &CalibrationPage::OpMin_LostFocus);
    connect(OpMax, &TextBox::lostFocus, this, &CalibrationPage::OpMax_LostFocus);
    const struct
    {
        UpDown *arrows;
        void (CalibrationPage::*click)(int);
    } spinners[] = {{UpDown6, &CalibrationPage::UpDown6_Click},
                    {UpDown7, &CalibrationPage::UpDown7_Click},
                    {UpDown8, &CalibrationPage::UpDown8_Click}};
    for (const auto &s : spinners) {
        // The lambdas outlive the local table, so each one takes its own copy of the member
        // pointer instead of a reference into the table.
        const auto click = s.click;
        connect(s.arrows, &UpDown::upClick, this, [this, click] { (this->*click)(+1); });
        connect(s.arrows, &UpDown::downClick, this, [this, click] { (this->*click)(-1); });
    }
    connect(DACMinimum, &QPushButton::clicked, this, &CalibrationPage::DACMinimum_Click);
    connect(DACMid, &QPushButton::clicked, this, &CalibrationPage::DACMid_Click);
    connect(DACMaximum, &QPushButton::clicked, this, &CalibrationPage::DACMaximum_Click);
    connect(StopDACTest, &QPushButton::clicked, this, &CalibrationPage::StopDACTest_Click);
}

TextBox *CalibrationPage::boxOf(Field field) const
{
    switch (field) {
    case Field::Gain:
        return Gain;
    case Field::OpMin:
        return OpMin;
    case Field::OpMax:
        return OpMax;
    }
    return Gain;
}

UpDown *CalibrationPage::arrowsOf(Field field) const
{
    switch (field) {
    case Field::Gain:
        return UpDown6;
    case Field::OpMin:
        return UpDown7;
    case Field::OpMax:
        return UpDown8;
    }
    return UpDown6;
}

// Takes effect at the next read, which hands the bar to m_bar4. The QPointer turns null if the bar
// is deleted, and a null bar is skipped there.
void CalibrationPage::setReportBar(QProgressBar *bar)
{
    m_reportBar = bar;
}

// Resets the widgets only: m_values and m_stale keep what they hold. The texts are the same
// defaults that buildControls sets.
void CalibrationPage::BlankAtStartUp()
{
    for (QWidget *w :
         std::initializer_list<QWidget *>{UpToTxr2, UpDown6, UpDown7, UpDown8, Gain, OpMin, OpMax})
        w->setEnabled(false);
    Gain->setText(QStringLiteral("100"));
    OpMin->setText(QStringLiteral("0"));
    OpMax->setText(QStringLiteral("4000"));
}

void CalibrationPage::ResetAfterLostInstrument()
{
    UpFromTxr2->setEnabled(true);
    // With the range of 0 to 100 this gives 0. QProgressBar ignores a value below its minimum, so
    // a minimum above 0 would be used in its place.
    ProgressBar3->setValue(ProgressBar3->minimum() > 0 ? ProgressBar3->minimum() : 0);
    Frame12->setTitle(QString());
}

// Leaves UpToTxr2 alone, because being editable is not yet a reason to write: callers that lock
// the boxes turn that button off themselves.
void CalibrationPage::setEditable(bool on)
{
    for (QWidget *w : {static_cast<QWidget *>(Gain), static_cast<QWidget *>(OpMin),
                       static_cast<QWidget *>(OpMax), static_cast<QWidget *>(UpDown6),
                       static_cast<QWidget *>(UpDown7), static_cast<QWidget *>(UpDown8)})
        w->setEnabled(on);
}

// The page's own write is left out through m_writing, since UpToTxr2_Click reads the values back
// itself.
void CalibrationPage::Transport_ExchangeFinished(const QString &command)
{
    // Tried or done: a write that failed may still have reached the
    // instrument.
    if (!m_writing && GainLevels::changesCalibration(command))
        calibrationChangedElsewhere();
}

// The old numbers stay in m_values. m_stale records that they no longer count, and
// UpFromTxr2_Click uses it to decide which boxes may show text after a partial read.
void CalibrationPage::calibrationChangedElsewhere()
{
    m_stale = true;
    // Locked first: a box disabled with the focus in it reports no lost
    // focus, so nothing is taken from it.
    setEditable(false);
    UpToTxr2->setEnabled(false);
    for (const Field field : GainLevels::ReadOrder)
        boxOf(field)->clear();
}

bool CalibrationPage::UpFromTxr2_Click()
{
    // 1.
    OperationGate gate{m_ctx.TabStrip1, UpFromTxr2};
    // The bars are attached anew for each read, since the report bar may have been set or deleted
    // since the last one.
    m_bar3.setBar(ProgressBar3);
    m_bar4.setBar(m_reportBar);
    for (QueuedProgress *bar : {&m_bar3, &m_bar4}) {
        if (!bar->bar())
            continue;
        bar->bar()->setMaximum(100);
        bar->setValueNow(0);
    }
    Frame12->setTitle(QStringLiteral("Upload Progress"));
    // 2. Between the exchanges: the bars follow once the next command is out.
    int taken = 0;
    const bool complete = m_exchange.read(m_values, [this, &taken] {
        ++taken;
        m_bar3.stepLater(ReadStep);
        m_bar4.stepLater(ReadStep);
    });
    // The last step shows; the first tab's bar keeps where the read ended.
    m_bar3.flush();
    m_bar4.flush();
    // 3. The boxes show what is held, read or not; they are editable only
    // when they hold the instrument's values. After a change elsewhere the
    // values held are no longer the instrument's: those this read did not
    // bring stay blank.
    setEditable(complete);
    // Values that were not all read must not be written back, even if an earlier edit had enabled
    // the button.
    if (!complete)
        UpToTxr2->setEnabled(false);
    for (int i = 0; i < static_cast<int>(std::size(GainLevels::ReadOrder)); ++i) {
        const Field field = GainLevels::ReadOrder[i];
        // Example: after a change elsewhere a read that stops after one value has taken = 1, so
        // only the first field in ReadOrder shows its value and the other two are blank. Without
        // such a change all three show what m_values holds, even when the read failed.
        const bool known = !m_stale || i < taken;
        boxOf(field)->setText(known ? GainLevels::shownText(field, m_values.of(field)) : QString());
    }
    // A partial read leaves the flag set, so the next read still blanks whatever it does not
    // bring.
    if (complete)
        m_stale = false;
    // 4.
    m_bar3.setValueNow(0);
    Frame12->setTitle(QString());
    gate.release(); // "Read from Tx", then the tab strip
    return complete;
}

// The gate lasts to the end of the method and so covers the read-back too, which leaves no gap
// between write and read for another operation started from those controls.
void CalibrationPage::UpToTxr2_Click()
{
    // 1.
    const OperationGate gate{m_ctx.fraPortSelection, m_ctx.TabStrip1};
    m_bar3.setBar(ProgressBar3);
    m_bar3.setValueNow(0);
    Frame12->setTitle(QStringLiteral("Download Progress"));
    // 2. and 3. The values as validated, not the boxes' texts.
    {
        // Without this flag the page would take its own write for a change by another operation
        // and lock its boxes. The inner scope restores the flag before the read-back starts.
        const QScopedValueRollback<bool> own(m_writing, true);
        m_exchange.write(m_values, [this] { m_bar3.stepLater(ReadStep); });
    }
    m_bar3.flush();
    // 4.
    m_bar3.setValueNow(0);
    Frame12->setTitle(QString());
    // The edit has been sent, so there is nothing left to write until the next one.
    UpToTxr2->setEnabled(false);
    // 5.
    UpFromTxr2_Click();
    // 6. The gate ends.
}

// Takes over what was typed if typedValue accepts it. Rejected text never reaches m_values: the
// user gets the field's message and the box returns to the value held.
void CalibrationPage::lostFocus(Field field)
{
    TextBox *box = boxOf(field);
    const std::optional<int> value = GainLevels::typedValue(m_ctx.utils, field, box->text());
    if (value) {
        // Only a changed value is something to write (the focus moves
        // through the boxes without an edit, too).
        if (*value == m_values.of(field))
            return;
        m_values.of(field) = *value;
        UpToTxr2->setEnabled(true);
        return;
    }
    m_ctx.prompts.tell(QLatin1String(GainLevels::ruleOf(field).message));
    box->setText(GainLevels::shownText(field, m_values.of(field)));
}

void CalibrationPage::Gain_LostFocus()
{
    lostFocus(Field::Gain);
}

void CalibrationPage::OpMin_LostFocus()
{
    lostFocus(Field::OpMin);
}

void CalibrationPage::OpMax_LostFocus()
{
    lostFocus(Field::OpMax);
}

// Steps from the value held in m_values, not from the text in the box. When steppedValue gives
// nothing, the value, the text and the write button all stay as they were.
void CalibrationPage::arrowClick(Field field, int delta)
{
    const std::optional<int> next = GainLevels::steppedValue(field, m_values.of(field), delta);
    if (!next)
        return;
    m_values.of(field) = *next;
    boxOf(field)->setText(GainLevels::shownText(field, *next));
    UpToTxr2->setEnabled(true);
}

void CalibrationPage::UpDown6_Click(int delta)
{
    arrowClick(Field::Gain, delta);
}

void CalibrationPage::UpDown7_Click(int delta)
{
    arrowClick(Field::OpMin, delta);
}

void CalibrationPage::UpDown8_Click(int delta)
{
    arrowClick(Field::OpMax, delta);
}

// The level is 1 for minimum, 2 for mid, 3 for maximum and 0 to stop. The gate covers the exchange
// only, so the tabs are usable again while the chosen level is being measured.
void CalibrationPage::outputTest(int level)
{
    const OperationGate gate{m_ctx.TabStrip1};
    m_exchange.outputTest(level);
}

void CalibrationPage::DACMinimum_Click()
{
    outputTest(1);
}

void CalibrationPage::DACMid_Click()
{
    outputTest(2);
}

void CalibrationPage::DACMaximum_Click()
{
    outputTest(3);
}

void CalibrationPage::StopDACTest_Click()
{
    outputTest(0);
}
