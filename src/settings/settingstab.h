#pragma once

#include <QWidget>

struct AppContext;

// The "Set Custom Values" tab: the instrument's user settings, read from and
// written to the instrument.
class SettingsTab : public QWidget
{
    Q_OBJECT
public:
    explicit SettingsTab(AppContext &context, QWidget *parent = nullptr);

    // Empties and disables the settings controls.
    void BlankTxSettings();
    // "Read from Tx".
    void UpFromTxr_Click();

private:
    AppContext &m_ctx;
};
