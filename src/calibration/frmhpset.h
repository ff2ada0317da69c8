#pragma once

#include <QDialog>

#include <array>
#include <optional>

class QButtonGroup;
class QFrame;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
struct Utils;

// "High Pressure Range Selection": the technician picks one of five
// full-scale ranges and types the instrument's unit ID. The window only
// collects the choice (RangeSet tells that the user has finished with it);
// HPConfigLauncher runs the configuration and shows the wait panel
// fraHPprogress over the window meanwhile.
class frmHPSet : public QDialog
{
    Q_OBJECT
public:
    explicit frmHPSet(const Utils &utils, QWidget *transientFor = nullptr);

    // Load and every showing: no range, no entry, "OK" off, "Cancel" on.
    void Form_Load();
    void HPOption_Click();
    void txtUIDentry_Change();
    void cmdOK_Click();
    void cmdCancel_Click();

    // The chosen range option 0-4; nullopt after Cancel or closing.
    std::optional<int> selectedOption() const;
    // From "OK" until the run has ended (setRunning(false)) the window stays
    // up: closing it is refused.
    void setRunning(bool running) { m_running = running; }

    bool RangeSet = false;
    bool OptClicked = false;

    std::array<QLabel *, 2> lblLabels{};
    std::array<QRadioButton *, 5> HPOption{};
    QLineEdit *txtUIDentry;
    QPushButton *cmdOK;
    QPushButton *cmdCancel;
    QFrame *fraHPprogress;
    QLabel *Label1;
    QProgressBar *pbaHPconfig;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void reject() override; // Esc: as "Cancel"

private:
    void clearOptions();

    const Utils &m_utils;
    QButtonGroup *m_group;
    bool m_running = false;
};
