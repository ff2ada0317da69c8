// bench_startup_minimal: the least a Qt Widgets program with txsetup's
// splash does, for bench_startup to measure txsetup's start-up against.
//
// A frameless 420 x 240 splash with a framed panel and three labels (as
// txsetup's), shown for 1.5 s; then a plain 760 x 560 main window is shown
// and, once it is on the screen and painted, the program ends. It links Qt
// Widgets only.
#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

namespace {

// Ends the program at the event loop's next pass after its window was
// exposed (and so painted), as txsetup does under TXSETUP_QUIT_AFTER_LOAD.
class QuitWhenExposed : public QObject
{
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Expose && static_cast<QWindow *>(watched)->isExposed())
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        return false;
    }
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);

    QWidget splash(nullptr, Qt::Window | Qt::FramelessWindowHint);
    auto *panel = new QFrame(&splash);
    panel->setFrameShape(QFrame::Box);
    auto *panelLayout = new QVBoxLayout(panel);
    auto *series = new QLabel(QStringLiteral("740 Series"), panel);
    series->setAlignment(Qt::AlignCenter);
    auto *product = new QLabel(QStringLiteral("740 Series Setup Software"), panel);
    QFont big = product->font();
    big.setPointSize(big.pointSize() * 2);
    big.setBold(true);
    product->setFont(big);
    product->setAlignment(Qt::AlignCenter);
    panelLayout->addWidget(series);
    panelLayout->addWidget(product);
    auto *layout = new QVBoxLayout(&splash);
    layout->addWidget(panel);
    layout->addWidget(new QLabel(QStringLiteral("Version 4.8.4"), &splash));
    layout->addWidget(new QLabel(QStringLiteral("Tessary Controls"), &splash));
    splash.setFixedSize(420, 240);

    QWidget window;
    window.setWindowTitle(QStringLiteral("740 Series Setup Software"));
    window.setFixedSize(760, 560);

    QuitWhenExposed quitter;
    splash.show();
    QTimer::singleShot(1500, &splash, [&] {
        splash.close();
        window.winId(); // makes its QWindow, to be watched before it is shown
        window.windowHandle()->installEventFilter(&quitter);
        window.show();
    });
    return app.exec();
}
