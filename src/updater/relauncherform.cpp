/*
 * Builds the offer window in code and turns the technician's answer into one action. The
 * constructor creates the widgets, lays them out, connects the two buttons and places the window.
 * YES, NO and closing the window share the m_done flag, so the first answer is carried out and
 * later ones are ignored; finish then disables the buttons and calls the end callback.
 */
#include "relauncherform.h"

#include "updatersystem.h"

#include <QCloseEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

const QColor Blue(0, 0, 255);
const QColor LightCyan(192, 255, 255);

// palette() gives a reference to the current palette, so the change is made on a copy and set
// back.
void paint(QWidget *w, QPalette::ColorRole role, const QColor &color)
{
    QPalette p = w->palette();
    p.setColor(role, color);
    w->setPalette(p);
}

QLabel *cyanLabel(const QString &text, const QString &name, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignCenter);
    paint(label, QPalette::WindowText, LightCyan);
    return label;
}

QPushButton *whiteButton(const QString &text, const QString &name, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(name);
    QFont f = button->font();
    f.setBold(true);
    button->setFont(f);
    button->setAutoFillBackground(true);
    paint(button, QPalette::Button, Qt::white);
    paint(button, QPalette::ButtonText, Qt::black);
    return button;
}

} // namespace

// The system is kept by reference and must outlive the form; the offer and the received data are
// moved in. Qt does not end the application by itself when a tool window closes, so that is left
// to the end callback.
Form1::Form1(Offer offer, Relaunch::Received received, UpdaterSystem &system,
             std::function<void()> end, QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint), m_offer(std::move(offer)),
      m_received(std::move(received)), m_system(system), m_end(std::move(end))
{
    setObjectName(QStringLiteral("Form1"));

    m_frame = new QFrame(this);
    m_frame->setObjectName(QStringLiteral("fraUpdate"));
    // A plain child frame does not paint its background unless asked; the blue depends on this.
    m_frame->setAutoFillBackground(true);
    paint(m_frame, QPalette::Window, Blue);

    auto *title = cyanLabel(QStringLiteral("There is a version update available"),
                            QStringLiteral("Label1"), m_frame);
    // The blanks widen the cyan strip beyond the text on both sides.
    m_lblAppName = new QLabel(QLatin1Char(' ') + m_offer.AppExeName + QLatin1Char(' '), m_frame);
    m_lblAppName->setObjectName(QStringLiteral("lblAppName"));
    QFont nameFont = m_lblAppName->font();
    nameFont.setBold(true);
    nameFont.setPointSizeF(13.5);
    m_lblAppName->setFont(nameFont);
    m_lblAppName->setAutoFillBackground(true);
    paint(m_lblAppName, QPalette::Window, LightCyan);
    paint(m_lblAppName, QPalette::WindowText, Qt::black);
    m_lblAppName->adjustSize();
    m_lblAppName->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    m_lblVersion = cyanLabel(QStringLiteral("Ver: ") + m_offer.OfferedVersion,
                             QStringLiteral("lblVersion"), m_frame);
    auto *question = cyanLabel(QStringLiteral("Would you like to update now ?"),
                               QStringLiteral("Label2"), m_frame);
    m_btnYES = whiteButton(QStringLiteral("YES"), QStringLiteral("btnYES"), m_frame);
    m_btnNO = whiteButton(QStringLiteral("NO"), QStringLiteral("btnNO"), m_frame);

    // The message frame of the local update mode: never shown here.
    m_fraMsg = new QFrame(m_frame);
    m_fraMsg->setObjectName(QStringLiteral("fraMsg"));
    m_txtMsg = new QLineEdit(m_fraMsg);
    m_txtMsg->setObjectName(QStringLiteral("txtMsg"));
    m_txtMsg->setReadOnly(true);
    m_fraMsg->hide();

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_btnYES);
    buttons->addWidget(m_btnNO);
    auto *inner = new QVBoxLayout(m_frame);
    inner->addWidget(title);
    inner->addWidget(m_lblAppName, 0, Qt::AlignHCenter);
    inner->addWidget(m_lblVersion);
    inner->addWidget(question);
    inner->addLayout(buttons);
    auto *outer = new QVBoxLayout(this);
    // No margin, so the blue panel reaches the window's edges.
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_frame);

    connect(m_btnYES, &QPushButton::clicked, this, &Form1::btnYES_Click);
    connect(m_btnNO, &QPushButton::clicked, this, &Form1::btnNO_Click);

    // About 2.5 x 1.7 inches, centred on the screen.
    const qreal dpi = logicalDpiX();
    // At 96 dpi this is 240 x 163 pixels; a long application name enlarges it through sizeHint,
    // which needs the finished layouts.
    resize(QSize(qRound(2.5 * dpi), qRound(1.7 * dpi)).expandedTo(sizeHint()));
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // Uses the size just set, so it must follow resize.
        move(area.center() - rect().center());
    }
}

void Form1::btnYES_Click()
{
    if (m_done)
        return;
    // Set before acting, so a close event during the steps below does not start the application as
    // well.
    m_done = true;
    // acceptOffer restarts the application itself when the installer cannot be started, so finish
    // follows in either case.
    acceptOffer(m_offer, m_received, m_system);
    finish();
}

void Form1::btnNO_Click()
{
    if (m_done)
        return;
    m_done = true;
    restartApplication(m_received, m_system);
    finish();
}

void Form1::closeEvent(QCloseEvent *event)
{
    if (!m_done)
        btnNO_Click();
    event->accept();
}

void Form1::finish()
{
    m_btnYES->setEnabled(false);
    m_btnNO->setEnabled(false);
    if (m_end)
        m_end();
}
