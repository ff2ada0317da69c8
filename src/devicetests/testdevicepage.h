#pragma once

#include <QLabel>
#include <QWidget>

#include <array>

class QFrame;
class QGroupBox;
class QPushButton;
class QSlider;
struct AppContext;

// A label the user can click (the level labels beside the output slider).
class ClickableLabel : public QLabel
{
    Q_OBJECT
public:
    using QLabel::QLabel;

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
};

// Tab 2, "Test a Device": the controls only. In normal mode the frame
// "Internal Measurement" covers the "ADC bit limit test" that calibration
// mode uncovers; beside them the "Output tests". OutputTests gives the
// controls their behaviour.
class TestDevicePage : public QWidget
{
    Q_OBJECT
public:
    explicit TestDevicePage(AppContext &context, QWidget *parent = nullptr);

    QFrame *Frame1_2;

    // "ADC bit limit test" (calibration mode).
    QGroupBox *fraADCtest;
    QPushButton *ZeroTx2;
    QPushButton *cmdTestZero;
    QPushButton *cmdTestStop;
    QLabel *lblText1;
    QLabel *lbltext2;
    QLabel *lbltext3;
    QLabel *lbltext4;
    QLabel *lblTempOK;
    QLabel *lblRawOK;
    QLabel *lblTmpOK;
    QLabel *lblLinOK;
    std::array<QLabel *, 4> valueLabels() const { return {lblText1, lbltext2, lbltext3, lbltext4}; }
    std::array<QLabel *, 4> verdictLabels() const
    {
        return {lblTempOK, lblRawOK, lblTmpOK, lblLinOK};
    }

    // "Internal Measurement" (normal mode), over the frame above.
    QGroupBox *fraInternalMeas;
    QPushButton *btnMeasStart;
    QPushButton *btnMeasStop;
    QLabel *lblText1_2;
    QLabel *lblText2_2;

    // "Output tests".
    QGroupBox *fraOUTtest;
    QSlider *Slider1;
    ClickableLabel *lblMinOP;
    ClickableLabel *lblMidOP;
    ClickableLabel *lblMaxOP;
    std::array<ClickableLabel *, 3> levelLabels() const { return {lblMinOP, lblMidOP, lblMaxOP}; }
    QGroupBox *fraRL1test;
    QPushButton *btnR1ON;
    QPushButton *btnR1OFF;
    QGroupBox *fraRL2test;
    QPushButton *btnR2ON;
    QPushButton *btnR2OFF;
    QGroupBox *fraAZtest;
    QPushButton *btnAzON;
    QPushButton *btnAzOFF;
    QPushButton *StopDACTest2;

    // Sets a value label of the ADC test; the first two are copied to the
    // boxes of the internal measurement as they change.
    void setValueText(int row, const QString &text);

    // What the main window asks of the page.
    // The mode: calibration mode uncovers the ADC bit-limit test.
    void setCalibrationMode(bool on);
    // At load: the ADC test's value labels blank.
    void BlankAtStartUp();
    // Nothing runs on the tab: "Zero Tx" and the ADC test's start usable,
    // its stop not (a change of tab, the output tests' reset).
    void showIdle();
    // After the instrument was lost on this tab: the ADC test can start
    // again.
    void ResetAfterLostInstrument();

private:
    QGroupBox *fraOutputTests; // around the output tests, for the layout only

    void buildAdcTest();
    void buildInternalMeasurement();
    void buildOutputTests();
};
