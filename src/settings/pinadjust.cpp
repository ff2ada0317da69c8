/*
 * Lets the user change a four-digit PIN by spinner or keyboard and tells its owner when the choice
 * is made. The text of the four labels is the result that digits() returns; spinners and key
 * presses write into it, while m_remembered keeps the opening PIN for Cancel and Backspace.
 * m_place tracks where the next typed digit goes. OK and Cancel both end in finish(), which emits
 * done() but does not hide the dialog.
 */
#include "pinadjust.h"

#include "updown.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QWindow>

// No parent widget is passed on, so transientFor neither owns nor deletes this dialog.
PinAdjust::PinAdjust(const QString &pinValue, QWidget *transientFor)
    : QDialog(nullptr, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                           Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_remembered(pinValue)
{
    setObjectName(QStringLiteral("PinAdjust"));
    setWindowTitle(QStringLiteral("Pin Adjustment"));
    setAttribute(Qt::WA_DeleteOnClose, false);

    auto *grid = new QGridLayout(this);
    QFont big = font();
    big.setPointSize(14);
    big.setBold(true);
    for (int i = 0; i < 4; ++i) {
        // Load: each digit and its spinner from the PIN shown.
        const QString ch = m_remembered.mid(i, 1);
        auto *digit = new QLabel(ch, this);
        digit->setObjectName(QStringLiteral("PinDigit_%1").arg(i));
        digit->setFont(big);
        digit->setAlignment(Qt::AlignCenter);
        digit->setFrameShape(QFrame::Box);
        digit->setMinimumWidth(28);
        digit->setFocusPolicy(Qt::StrongFocus); // the place a typed digit goes
        digit->installEventFilter(this);
        auto *spin = new UpDown(this);
        spin->setObjectName(QStringLiteral("UpDown1_%1").arg(i));
        spin->setRange(0, 9);
        // A PIN shorter than four characters gives an empty ch here; toInt() makes that 0 while
        // the label stays blank.
        spin->setValue(ch.toInt());
        spin->setBuddy(digit);
        // Connected after the starting value is set, since the slot writes to m_digits, whose
        // entry for i is filled just below.
        connect(spin, &UpDown::change, this, [this, i] { UpDown1_Change(i); });
        m_digits[static_cast<size_t>(i)] = digit;
        m_spinners[static_cast<size_t>(i)] = spin;
        // Digit i takes column 2i and its spinner 2i + 1, so place 3 uses columns 6 and 7 and the
        // note spans 8.
        grid->addWidget(digit, 0, 2 * i);
        grid->addWidget(spin, 0, 2 * i + 1);
    }
    auto *note = new QLabel(QStringLiteral("All zero's will disable the pin function"), this);
    note->setObjectName(QStringLiteral("lblPinNote"));
    grid->addWidget(note, 1, 0, 1, 8);
    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setObjectName(QStringLiteral("OKButton"));
    m_ok->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("CancelButton"));
    grid->addWidget(m_ok, 2, 0, 1, 4);
    grid->addWidget(m_cancel, 2, 4, 1, 4);
    connect(m_ok, &QPushButton::clicked, this, &PinAdjust::OKButton_Click);
    connect(m_cancel, &QPushButton::clicked, this, &PinAdjust::CancelButton_Click);
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    if (transientFor) {
        winId(); // make the native window so it can name its owner
        if (QWindow *own = windowHandle(); own && transientFor->window()->windowHandle())
            own->setTransientParent(transientFor->window()->windowHandle());
    }
}

QString PinAdjust::digits() const
{
    QString out;
    for (const QLabel *d : m_digits)
        out += d->text();
    return out;
}

void PinAdjust::showCentred()
{
    focusPlace(0);
    // Settles the size first, as the centring below is worked out from rect().
    adjustSize();
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - rect().center());
    }
    show();
    raise();
    activateWindow();
}

void PinAdjust::UpDown1_Change(int i)
{
    m_digits[static_cast<size_t>(i)]->setText(QString::number(UpDown1(i)->value()));
}

void PinAdjust::OKButton_Click()
{
    finish();
}

void PinAdjust::CancelButton_Click()
{
    // The labels go back before finish(), so a slot on done() that reads digits() gets the opening
    // PIN.
    for (int i = 0; i < 4; ++i)
        m_digits[static_cast<size_t>(i)]->setText(m_remembered.mid(i, 1));
    finish();
}

void PinAdjust::finish()
{
    if (m_done)
        return;
    // Set before the signal, so a slot that closes the dialog gets through closeEvent() without
    // undoing the chosen digits or emitting again.
    m_done = true;
    emit done();
}

void PinAdjust::closeEvent(QCloseEvent *event)
{
    // Closed by its frame: the same as "Cancel", so the main window's wait
    // ends and it is enabled again.
    if (!m_done)
        CancelButton_Click();
    event->accept();
}

int PinAdjust::place() const
{
    for (int i = 0; i < 4; ++i)
        if (m_digits[static_cast<size_t>(i)]->hasFocus())
            return i;
    // Focus is on no digit, perhaps on a spinner or button: the last place counts, where 4 means
    // past the last digit.
    return m_place;
}

void PinAdjust::focusPlace(int i)
{
    m_place = i;
    if (i < 4)
        m_digits[static_cast<size_t>(i)]->setFocus(Qt::OtherFocusReason);
    else
        m_ok->setFocus(Qt::OtherFocusReason);
}

bool PinAdjust::eventFilter(QObject *watched, QEvent *event)
{
    // Tab or a click on a digit: typing goes on from there.
    if (event->type() == QEvent::FocusIn)
        for (int i = 0; i < 4; ++i)
            if (watched == m_digits[static_cast<size_t>(i)])
                m_place = i;
    return QDialog::eventFilter(watched, event);
}

void PinAdjust::keyPressEvent(QKeyEvent *event)
{
    const int at = place();
    const QString text = event->text();
    // The keypad modifier is masked out so that digits from the numeric keypad count as plain.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (plain && text.size() == 1 && text[0] >= QLatin1Char('0') && text[0] <= QLatin1Char('9')) {
        // As the spinner set to that digit.
        if (at < 4) {
            UpDown1(at)->setValue(text[0].digitValue());
            // Called directly, so the label is written even if setValue() leaves the value
            // unchanged and reports nothing.
            UpDown1_Change(at);
            focusPlace(at + 1);
        }
        event->accept();
        return;
    }
    if (plain && event->key() == Qt::Key_Backspace) {
        if (at > 0) {
            const int back = at - 1;
            // Steps back and restores the opening digit instead of blanking it: with 1234, typing
            // 9 gives 9234, and Backspace then gives 1234 with place 0 focused.
            const QString digit = m_remembered.mid(back, 1);
            UpDown1(back)->setValue(digit.toInt());
            m_digits[static_cast<size_t>(back)]->setText(digit);
            focusPlace(back);
        }
        event->accept();
        return;
    }
    if (plain && (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right)) {
        const int to = at + (event->key() == Qt::Key_Left ? -1 : 1);
        // Left at place 0 and Right at place 3 do nothing; the arrows do not step on to OK.
        if (to >= 0 && to < 4)
            focusPlace(to);
        event->accept();
        return;
    }
    // Escape closes a dialog: treat it as "Cancel" too.
    if (event->key() == Qt::Key_Escape) {
        // QDialog's own Escape handling would hide the dialog without emitting the done() signal
        // the owner waits for.
        CancelButton_Click();
        event->accept();
        return;
    }
    // The rest is left to QDialog, such as Enter, which presses the default button.
    QDialog::keyPressEvent(event);
}
