#pragma once

#include <QDialog>

// The small wait window shown while the instrument zeroes: "Please wait...",
// "ZEROING..." in 18-point bold, no buttons, no logic of its own. One
// instance per main window, shown modeless over it by whichever "Zero Tx"
// runs and closed by whatever ends the zero.
class dlgZeroing : public QDialog
{
    Q_OBJECT
public:
    explicit dlgZeroing(QWidget *parent = nullptr);

    // The main window's zeroing window, made on first use.
    static dlgZeroing *of(QWidget *mainWindow);
    // The main window's zeroing window if one was made, else nullptr.
    static dlgZeroing *existing(QWidget *mainWindow);
    // Created and shown over the main window, not blocking.
    void showOver(QWidget *mainWindow);
    // Hidden and closed.
    void finish();
};
