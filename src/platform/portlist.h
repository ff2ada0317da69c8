#pragma once

#include <QObject>
#include <QString>

class QComboBox;
class QLabel;
class SerialLine;

// Makes a port list tell the device behind each port number. Entry i of the
// list is port number i + 1 (the lists hold "1" to "8", or "COM1" to
// "COM8"); the entries' texts stay as they are. Each entry carries its
// device as its tip ("/dev/ttyS0", "/dev/ttyUSB0 (missing)"), and the
// selector's status text ("1 — /dev/ttyS0", "5 — missing") is its status
// tip and, when one is given, the text of a label beside it (elided to the
// label's width, whole in its tip).
//
// The devices are looked at again when the list is about to open (a click,
// a key), when the choice changes and on refresh(), so an adapter plugged in
// meanwhile shows.
class PortList : public QObject
{
    Q_OBJECT
public:
    PortList(QComboBox &combo, const SerialLine &line, QLabel *status = nullptr);

    void refresh();
    // The status text of the chosen entry; empty when none is chosen.
    QString statusText() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QComboBox &m_combo;
    const SerialLine &m_line;
    QLabel *m_status;
};
