#pragma once

#include "platform/clock.h"

#include <QWidget>

#include <functional>

class QLabel;

// The splash window shown while the main window loads. It keeps itself up
// for at least 1.5 s (flgSplashViewedLongEnough, which the main window waits
// for); a key press closes it at once and brings up the main window.
class frmSplash : public QWidget
{
    Q_OBJECT
public:
    explicit frmSplash(Clock &clock, QWidget *parent = nullptr);

    // The load steps: clear the flag, centre, fill the labels, start the timer.
    void Form_Load();

    // What a key press shows in the splash's place (the main window).
    void setOnKeyClose(std::function<void()> show) { m_onKeyClose = std::move(show); }

    bool flgSplashViewedLongEnough = false;

    QLabel *lblVersion;
    QLabel *lblProductName;
    QLabel *lblCompany;
    ClockTimer Timer1;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    std::function<void()> m_onKeyClose;
};
