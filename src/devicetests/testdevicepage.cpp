/*
 * Builds the widgets of the device-test tab and offers small helpers that write values or return
 * buttons to idle; it sends nothing to the instrument itself. The constructor creates the outer
 * frame, lets three builders fill it with group boxes, then arranges these. The widgets are
 * reached directly by the code that drives the tests, which connects to their signals after
 * construction. The ADC test and the internal measurement occupy the same place and show the same
 * readings, so a value written to one of the first two rows appears in both.
 */
#include "testdevicepage.h"

#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

namespace {

const QString kZeroTx2Tip = QStringLiteral("Click this button to zero the device.");

// Hands back the pointer with its own type, so a widget can be created, named and assigned in one
// expression.
template <class T> T *named(T *w, const char *name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

QLabel *boxedLabel(QWidget *parent, const char *name)
{
    auto *l = named(new QLabel(parent), name);
    // Reply text is shown literally; QLabel's default would guess whether it is rich text.
    l->setTextFormat(Qt::PlainText);
    l->setFrameShape(QFrame::Box);
    l->setFrameShadow(QFrame::Plain);
    l->setMinimumWidth(90);
    QFont mono = l->font();
    // The hint lets Qt choose another fixed-width font where the family named below is not
    // installed, which keeps the digits aligned.
    mono.setStyleHint(QFont::Monospace);
    mono.setFamily(QStringLiteral("monospace"));
    l->setFont(mono);
    return l;
}

QLabel *boldLabel(QWidget *parent, const char *name, const QString &text = {})
{
    auto *l = named(new QLabel(text, parent), name);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

// A coloured ON/OFF button in 12-point bold.
QPushButton *testButton(QWidget *parent, const char *name, const QString &text)
{
    auto *b = named(new QPushButton(text, parent), name);
    QFont f = b->font();
    f.setPointSize(12);
    f.setBold(true);
    b->setFont(f);
    return b;
}

QLabel *hint(QWidget *parent, const QStringList &lines)
{
    auto *l = new QLabel(lines.join(QLatin1Char('\n')), parent);
    // Bottom alignment keeps hints of different length, four and five lines here, resting directly
    // above their value boxes.
    l->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    return l;
}

} // namespace

// Makes a label act like a button: a click counts when the left button is released inside it, so
// dragging off before letting go cancels it.
void ClickableLabel::mouseReleaseEvent(QMouseEvent *event)
{
    QLabel::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}

TestDevicePage::TestDevicePage(AppContext &, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TestDevicePage"));
    // Must exist before the builders run, since their group boxes take it as parent.
    Frame1_2 = named(new QFrame(this), "Frame1_2");
    buildAdcTest();
    buildInternalMeasurement();
    buildOutputTests();

    // The two measurement frames share one place; the later one lies on top.
    auto *measure = new QGridLayout;
    measure->addWidget(fraADCtest, 0, 0);
    // Same cell as the ADC test, so both frames get the same rectangle and hiding the upper one
    // uncovers the lower without moving anything else.
    measure->addWidget(fraInternalMeas, 0, 0);
    // A plain widget does not paint its background, and the ADC test would show through.
    fraInternalMeas->setAutoFillBackground(true);
    fraInternalMeas->raise();
    auto *inner = new QHBoxLayout(Frame1_2);
    // Stretch 3 to 2: of 1000 spare pixels, about 600 go to the measurements and 400 to the output
    // tests, as far as minimum sizes allow.
    inner->addLayout(measure, 3);
    inner->addWidget(fraOutputTests, 2);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(Frame1_2);
}

// Builds the frame with the four readings and their verdicts. The labels are created before the
// loops that fetch them through valueLabels() and verdictLabels().
void TestDevicePage::buildAdcTest()
{
    fraADCtest = named(new QGroupBox(QStringLiteral("ADC bit limit test"), Frame1_2), "fraADCtest");
    ZeroTx2 = named(new QPushButton(QStringLiteral("Zero Tx"), fraADCtest), "ZeroTx2");
    ZeroTx2->setToolTip(kZeroTx2Tip);
    cmdTestZero = named(new QPushButton(QStringLiteral("Test Zero"), fraADCtest), "cmdTestZero");
    cmdTestStop = named(new QPushButton(QStringLiteral("Stop"), fraADCtest), "cmdTestStop");
    // Only a running test has something to stop; OutputTests turns it on when the test starts.
    cmdTestStop->setEnabled(false);
    lblText1 = boxedLabel(fraADCtest, "lblText1");
    lbltext2 = boxedLabel(fraADCtest, "lbltext2");
    lbltext3 = boxedLabel(fraADCtest, "lbltext3");
    lbltext4 = boxedLabel(fraADCtest, "lbltext4");
    lblTempOK = boldLabel(fraADCtest, "lblTempOK");
    lblRawOK = boldLabel(fraADCtest, "lblRawOK");
    lblTmpOK = boldLabel(fraADCtest, "lblTmpOK");
    lblLinOK = boldLabel(fraADCtest, "lblLinOK");
    // The design text; the main window clears it as it loads.
    for (QLabel *l : valueLabels())
        l->setText(QStringLiteral("   -00000"));

    auto *grid = new QGridLayout(fraADCtest);
    const QStringList captions{QStringLiteral("Temperature Sensor Bits"),
                               QStringLiteral("Raw bits"), QStringLiteral("Temperature Comp. Bits"),
                               QStringLiteral("Linearised Bits")};
    // Row i must stay in the order of the reply's fields, because OutputTests writes value and
    // verdict by that same index.
    for (int i = 0; i < 4; ++i) {
        grid->addWidget(new QLabel(captions.at(i), fraADCtest), i, 0);
        grid->addWidget(valueLabels().at(static_cast<size_t>(i)), i, 1);
        grid->addWidget(verdictLabels().at(static_cast<size_t>(i)), i, 2);
    }
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(cmdTestZero);
    buttons->addWidget(cmdTestStop);
    buttons->addStretch();
    buttons->addWidget(ZeroTx2);
    // Row 4 follows the four readings (0 to 3) and spans all three columns.
    grid->addLayout(buttons, 4, 0, 1, 3);
    // The empty row 5 takes the spare height, so the readings stay together at the top.
    grid->setRowStretch(5, 1);
}

void TestDevicePage::buildInternalMeasurement()
{
    fraInternalMeas =
        named(new QGroupBox(QStringLiteral("Internal Measurement"), Frame1_2), "fraInternalMeas");
    btnMeasStart = named(new QPushButton(QStringLiteral("START"), fraInternalMeas), "btnMeasStart");
    btnMeasStop = named(new QPushButton(QStringLiteral("STOP"), fraInternalMeas), "btnMeasStop");
    btnMeasStop->setEnabled(false);
    // These two boxes have no source of their own: setValueText() copies rows 0 and 1 into them.
    lblText1_2 = boxedLabel(fraInternalMeas, "lblText1_2");
    lblText2_2 = boxedLabel(fraInternalMeas, "lblText2_2");

    auto *grid = new QGridLayout(fraInternalMeas);
    grid->addWidget(
        hint(fraInternalMeas,
             {QStringLiteral("Internal Temperature"), QStringLiteral("A correctly working"),
              QStringLiteral("instrument will show"), QStringLiteral("between 1000 and 6000")}),
        0, 0);
    grid->addWidget(
        hint(fraInternalMeas,
             {QStringLiteral("Internal Pressure"), QStringLiteral("With no pressure applied,"),
              QStringLiteral("a correctly working"), QStringLiteral("instrument will show"),
              QStringLiteral("between -2500 and 2500")}),
        0, 1);
    grid->addWidget(lblText1_2, 1, 0);
    grid->addWidget(lblText2_2, 1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnMeasStart);
    buttons->addWidget(btnMeasStop);
    grid->addLayout(buttons, 2, 0, 1, 2);
    grid->setRowStretch(3, 1);
}

void TestDevicePage::buildOutputTests()
{
    fraOutputTests =
        named(new QGroupBox(QStringLiteral("Output tests"), Frame1_2), "fraOutputTests");

    fraOUTtest =
        named(new QGroupBox(QStringLiteral("Electrical Output"), fraOutputTests), "fraOUTtest");
    Slider1 = named(new QSlider(Qt::Vertical, fraOUTtest), "Slider1");
    // The slider's value is sent unchanged as the test level, so the range must match the levels 1
    // to 3. Level 0, the normal output, cannot be chosen here; the reset sends it.
    Slider1->setRange(1, 3);
    Slider1->setPageStep(1);
    Slider1->setTickPosition(QSlider::TicksRight);
    // A vertical slider normally has its minimum at the bottom; inverted, it matches the labels,
    // which start with Minimum.
    Slider1->setInvertedAppearance(true); // 1 at the top
    // Nothing is connected yet during construction, so this does not arm the output test.
    Slider1->setValue(1);
    lblMinOP = named(new ClickableLabel(QStringLiteral("Minimum"), fraOUTtest), "lblMinOP");
    lblMidOP = named(new ClickableLabel(QStringLiteral("Mid"), fraOUTtest), "lblMidOP");
    lblMaxOP = named(new ClickableLabel(QStringLiteral("Maximum"), fraOUTtest), "lblMaxOP");
    auto *levels = new QVBoxLayout;
    for (ClickableLabel *l : levelLabels()) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
        l->setCursor(Qt::PointingHandCursor);
        levels->addWidget(l);
        levels->addStretch();
    }
    auto *outLayout = new QHBoxLayout(fraOUTtest);
    outLayout->addWidget(Slider1);
    outLayout->addLayout(levels);

    // Builds one frame with its ON and OFF pair. The button pointers come in by reference, so that
    // the new buttons land in the page's members.
    const auto relayFrame = [this](const QString &caption, const char *name, QPushButton *&on,
                                   const char *onName, QPushButton *&off, const char *offName) {
        auto *frame = named(new QGroupBox(caption, fraOutputTests), name);
        on = testButton(frame, onName, QStringLiteral("ON"));
        off = testButton(frame, offName, QStringLiteral("OFF"));
        auto *l = new QHBoxLayout(frame);
        l->addWidget(on);
        l->addWidget(off);
        return frame;
    };
    fraRL1test = relayFrame(QStringLiteral("Relay 1 output"), "fraRL1test", btnR1ON, "btnR1ON",
                            btnR1OFF, "btnR1OFF");
    fraRL2test = relayFrame(QStringLiteral("Relay 2 output"), "fraRL2test", btnR2ON, "btnR2ON",
                            btnR2OFF, "btnR2OFF");
    fraAZtest = relayFrame(QStringLiteral("Auto Zero Valve"), "fraAZtest", btnAzON, "btnAzON",
                           btnAzOFF, "btnAzOFF");

    StopDACTest2 =
        named(new QPushButton(QStringLiteral("Reset Outputs to normal conditions"), fraOutputTests),
              "StopDACTest2");
    QFont f = StopDACTest2->font();
    f.setPointSize(12);
    f.setBold(true);
    StopDACTest2->setFont(f);
    // Nothing is forced at the start; moving the slider or pressing a relay button enables it.
    StopDACTest2->setEnabled(false);

    auto *relays = new QVBoxLayout;
    relays->addWidget(fraRL1test);
    relays->addWidget(fraRL2test);
    relays->addWidget(fraAZtest);
    auto *row = new QHBoxLayout;
    row->addWidget(fraOUTtest);
    row->addLayout(relays);
    auto *layout = new QVBoxLayout(fraOutputTests);
    layout->addLayout(row);
    layout->addWidget(StopDACTest2);
    layout->addStretch();
}

// Shows one reading; row runs from 0 to 3. Rows 0 and 1 also go to the internal measurement, so an
// empty text clears both places at once.
void TestDevicePage::setValueText(int row, const QString &text)
{
    valueLabels().at(static_cast<size_t>(row))->setText(text);
    if (row == 0)
        lblText1_2->setText(text);
    else if (row == 1)
        lblText2_2->setText(text);
}

// Hiding the upper frame is what brings the ADC bit limit test into view; turning the mode off
// covers it again.
void TestDevicePage::setCalibrationMode(bool on)
{
    fraInternalMeas->setVisible(!on);
}

// Clears only the four ADC boxes, the ones that were given a design text; the two internal
// measurement boxes are created empty.
void TestDevicePage::BlankAtStartUp()
{
    for (QLabel *label : valueLabels())
        label->setText(QString());
}

// The buttons as they stand with no test running, including Zero Tx, which is disabled while a
// zero is pending.
void TestDevicePage::showIdle()
{
    ZeroTx2->setEnabled(true);
    cmdTestZero->setEnabled(true);
    cmdTestStop->setEnabled(false);
}

// Unlike showIdle(), leaves Zero Tx as it is and gives back only the test's own pair.
void TestDevicePage::ResetAfterLostInstrument()
{
    cmdTestZero->setEnabled(true);
    cmdTestStop->setEnabled(false);
}
