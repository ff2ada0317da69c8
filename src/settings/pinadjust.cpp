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
        auto *spin = new UpDown(this);
        spin->setObjectName(QStringLiteral("UpDown1_%1").arg(i));
        spin->setRange(0, 9);
        spin->setValue(ch.toInt());
        connect(spin, &UpDown::change, this, [this, i] { UpDown1_Change(i); });
        m_digits[static_cast<size_t>(i)] = digit;
        m_spinners[static_cast<size_t>(i)] = spin;
        grid->addWidget(digit, 0, 2 * i);
        grid->addWidget(spin, 0, 2 * i + 1);
    }
    auto *note = new QLabel(QStringLiteral("All zero's will disable the pin function"), this);
    note->setObjectName(QStringLiteral("lblPinNote"));
    grid->addWidget(note, 1, 0, 1, 8);
    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setObjectName(QStringLiteral("OKButton"));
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
    for (int i = 0; i < 4; ++i)
        m_digits[static_cast<size_t>(i)]->setText(m_remembered.mid(i, 1));
    finish();
}

void PinAdjust::finish()
{
    if (m_done)
        return;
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

void PinAdjust::keyPressEvent(QKeyEvent *event)
{
    // Escape closes a dialog: treat it as "Cancel" too.
    if (event->key() == Qt::Key_Escape) {
        CancelButton_Click();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
