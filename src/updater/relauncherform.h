#pragma once

#include "checkforupdate.h"
#include "relaunchcommand.h"

#include <QWidget>

#include <functional>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class UpdaterSystem;

// relauncher's offer window: a small borderless blue panel that names the
// application and the offered version and asks "Would you like to update
// now ?". "YES" starts the checked installer, "NO" starts the application
// again; either way relauncher then ends (the end callback). Closing the
// window by other means (Alt+F4) counts as "NO", so the technician always
// gets the application back.
class Form1 : public QWidget
{
    Q_OBJECT
public:
    Form1(Offer offer, Relaunch::Received received, UpdaterSystem &system,
          std::function<void()> end, QWidget *parent = nullptr);

    void btnYES_Click();
    void btnNO_Click();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void finish();

    Offer m_offer;
    Relaunch::Received m_received;
    UpdaterSystem &m_system;
    std::function<void()> m_end;
    bool m_done = false;

    QFrame *m_frame = nullptr;
    QLabel *m_lblAppName = nullptr;
    QLabel *m_lblVersion = nullptr;
    QPushButton *m_btnYES = nullptr;
    QPushButton *m_btnNO = nullptr;
    QFrame *m_fraMsg = nullptr;
    QLineEdit *m_txtMsg = nullptr;
};
