#pragma once

#include <QDialog>

#include <functional>
#include <optional>

class Prompts;
class Processes;
class QLabel;
class QPushButton;

// The about window opened by the main window's "Info" button: title,
// version, what the program is for, and a way to the system information.
class frmAbout : public QDialog
{
    Q_OBJECT
public:
    using ViewerLocator = std::function<std::optional<QString>()>;

    // locate finds the system-information viewer (SysInfo::locateViewer in
    // the program).
    frmAbout(Prompts &prompts, Processes &processes, ViewerLocator locate,
             QWidget *parent = nullptr);

    // Caption, labels and centring, each time the window is opened.
    void Form_Load();
    void cmdSysInfo_Click();

    QLabel *lblTitle;
    QLabel *lblVersion;
    QLabel *lblDescription;
    QPushButton *cmdOK;
    QPushButton *cmdSysInfo;

private:
    Prompts &m_prompts;
    Processes &m_processes;
    ViewerLocator m_locate;
};
