#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;
class QProgressBar;

// The "Data  Transfer" window that the re-linearising tool shows while it
// reads the instrument's tables. It cannot be closed, not even with its
// close box, until its owner sets flgCanCancel; the main window does so and
// closes it when the main window itself closes.
class frmProgress : public QWidget
{
    Q_OBJECT
public:
    explicit frmProgress(QWidget *parent = nullptr);

    // The tool window it sits over: each activation places it 3000 twips
    // below the tool's top edge and 2500 twips right of its left edge.
    void setToolWindow(QWidget *tool) { m_tool = tool; }
    QWidget *toolWindow() const { return m_tool; }
    void placeOverTool();

    bool flgCanCancel = false;

    QLabel *lblMessage;
    QProgressBar *pbaProgress;

protected:
    void closeEvent(QCloseEvent *event) override;
    bool event(QEvent *event) override;

private:
    QPointer<QWidget> m_tool;
};
