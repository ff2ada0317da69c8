// What the port lists show of the devices behind the port numbers (a real
// QtSerialLine's mapping on Linux: the environment, the stored setting, a
// device that is not there), and the captions that keep their room so the
// controls beneath them stay where they are.
#include "platform/memorysettingsstore.h"
#include "platform/portlist.h"
#include "platform/portmap.h"
#include "platform/qtserialline.h"
#include "platform/reservedspace.h"

#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

namespace {

// Checks the texts PortList puts on a combo box and a label for the devices a QtSerialLine maps,
// and that reserved caption room stops a layout from moving. The two port tests build in a fixed
// order: folder and environment first, then the line, the eight entries, the label and last the
// PortList over them. The port variables belong to the whole process, so both tests set all four
// through Variables, which unsets them at the end of the scope.
const QString kDash = QStringLiteral(" \u2014 ");

// TXSETUP_PORT1..4 as given while it lives ("<unset>": not set).
struct Variables
{
    // Takes one value per port, in port order. A list that is too short gives an empty string for
    // the rest, so those variables are set but empty, not unset.
    explicit Variables(const QStringList &values)
    {
        for (int n = 1; n <= 4; ++n) {
            const QByteArray name = PortMap::variableFor(n).toLatin1();
            if (values.value(n - 1) == QLatin1String("<unset>"))
                qunsetenv(name.constData());
            else
                qputenv(name.constData(), values.value(n - 1).toLocal8Bit());
        }
    }
    ~Variables()
    {
        for (int n = 1; n <= 4; ++n)
            qunsetenv(PortMap::variableFor(n).toLatin1().constData());
    }
};

// An empty file is enough to stand for a device here, as the expected texts depend only on whether
// the path exists.
bool touch(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly);
}

} // namespace

class TestPortList : public QObject
{
    Q_OBJECT
private slots:
    void entriesNameTheirDevices_data();
    void entriesNameTheirDevices();
    void deviceThatComesLaterIsSeenWhenTheListOpens();
    void captionKeepsItsRoom_data();
    void captionKeepsItsRoom();
};

void TestPortList::entriesNameTheirDevices_data()
{
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("tip");    // %1: the temporary folder
    QTest::addColumn<QString>("status"); // after "n — "
    QTest::newRow("from the environment")
        << 1 << QStringLiteral("%1/tx1, from TXSETUP_PORT1") << QStringLiteral("%1/tx1");
    // The tip keeps the path of the absent device, while the status says only that it is missing.
    QTest::newRow("missing") << 2 << QStringLiteral("%1/gone (missing), from TXSETUP_PORT2")
                             << QStringLiteral("missing");
    // The variable holds two blanks, which count as empty. Neither text contains %1, so arg()
    // returns it unchanged.
    QTest::newRow("variable set but empty")
        << 3
        << QStringLiteral("TXSETUP_PORT3 is set but empty: set it to the device of port 3 (for "
                          "example /dev/ttyUSB0), or unset it")
        << QStringLiteral("TXSETUP_PORT3 is set but empty: set it to the device of port 3 (for "
                          "example /dev/ttyUSB0), or unset it");
    QTest::newRow("stored setting") << 4 << QStringLiteral("%1/meter, from the setting Ports/Port4")
                                    << QStringLiteral("%1/meter");
}

void TestPortList::entriesNameTheirDevices()
{
    QFETCH(int, port);
    QFETCH(QString, tip);
    QFETCH(QString, status);
    QTemporaryDir dir;
    QVERIFY(touch(dir.filePath(QStringLiteral("tx1"))));
    QVERIFY(touch(dir.filePath(QStringLiteral("meter"))));
    const Variables env({dir.filePath(QStringLiteral("tx1")), dir.filePath(QStringLiteral("gone")),
                         QStringLiteral("  "), QStringLiteral("<unset>")});
    MemorySettingsStore store;
    store.save(SettingsStore::ProgramApplication, QStringLiteral("Ports"), QStringLiteral("Port4"),
               dir.filePath(QStringLiteral("meter")));
    QtSerialLine line{PortMap(&store)};
    QComboBox combo;
    for (int n = 1; n <= 8; ++n)
        combo.addItem(QStringLiteral("COM%1").arg(n));
    QLabel label;
    // Wide enough to show the status whole, so label.text() can be compared with the full string.
    label.setFixedWidth(2000);
    // Declared last and so destroyed first, while the combo box, line and label it was given still
    // exist.
    PortList list(combo, line, &label);

    // Ports count from 1 and indexes from 0: port 3 is index 2. For port 1 the index is already 0,
    // so nothing changes here and the texts must be there from the construction.
    combo.setCurrentIndex(port - 1);
    QCOMPARE(combo.itemText(port - 1), QStringLiteral("COM%1").arg(port)); // the entry stays
    QCOMPARE(combo.itemData(port - 1, Qt::ToolTipRole).toString(), tip.arg(dir.path()));
    // For port 2 this gives "2 — missing".
    const QString expected = QString::number(port) + kDash + status.arg(dir.path());
    QCOMPARE(list.statusText(), expected);
    QCOMPARE(combo.statusTip(), expected);
    QCOMPARE(label.text(), expected);
    QCOMPARE(label.toolTip(), expected);
}

void TestPortList::deviceThatComesLaterIsSeenWhenTheListOpens()
{
    QTemporaryDir dir;
    const QString device = dir.filePath(QStringLiteral("usb0"));
    const Variables env(
        {device, QStringLiteral("<unset>"), QStringLiteral("<unset>"), QStringLiteral("<unset>")});
    QtSerialLine line{PortMap()};
    QComboBox combo;
    for (int n = 1; n <= 8; ++n)
        combo.addItem(QString::number(n));
    QLabel label;
    label.setFixedWidth(80); // too narrow for the path: elided, whole in its tip
    PortList list(combo, line, &label);
    // Pins the state before the file exists; without it the later checks would not show that
    // anything was updated.
    QCOMPARE(list.statusText(), QStringLiteral("1") + kDash + QStringLiteral("missing"));

    // The adapter is plugged in; the user opens the list.
    QVERIFY(touch(device));
    combo.show();
    // The index stays 0, so the new texts don't come from a change of selection.
    QTest::mouseClick(&combo, Qt::LeftButton);
    combo.hidePopup();
    QCOMPARE(combo.itemData(0, Qt::ToolTipRole).toString(),
             device + QStringLiteral(", from TXSETUP_PORT1"));
    QCOMPARE(label.toolTip(), QStringLiteral("1") + kDash + device);
    QVERIFY(label.text().size() < label.toolTip().size());
    QVERIFY(label.text().contains(QChar(0x2026))); // "…"
}

void TestPortList::captionKeepsItsRoom_data()
{
    QTest::addColumn<bool>("frameTitle"); // false: a label above the bar
    QTest::newRow("frame title") << true;
    QTest::newRow("label") << false;
}

void TestPortList::captionKeepsItsRoom()
{
    QFETCH(bool, frameTitle);
    // A caption and a bar in a frame, and a control beneath the frame.
    QWidget window;
    auto *outer = new QVBoxLayout(&window);
    auto *frame = new QGroupBox(&window);
    auto *inner = new QVBoxLayout(frame);
    auto *caption = new QLabel(frame);
    QFont big = caption->font();
    big.setPointSize(20);
    big.setBold(true);
    auto *bar = new QProgressBar(frame);
    inner->addWidget(caption);
    inner->addWidget(bar);
    auto *below = new QLabel(QStringLiteral("below"), &window);
    outer->addWidget(frame);
    outer->addWidget(below);
    // The stretch takes the spare height, so "below" sits right under the frame and moves if the
    // frame grows.
    outer->addStretch();
    if (frameTitle)
        keepTitleSpace(*frame);
    else
        reserveCaptionSpace(*caption, 1, 20, true);
    caption->hide();
    window.resize(400, 300);
    window.show();
    // Activating the layouts applies pending changes at once, the outer one first because it sizes
    // the frame. The bar's position is mapped to the window, as its own y() is relative to the
    // frame.
    const auto tops = [&] {
        window.layout()->activate();
        frame->layout()->activate();
        return std::pair(bar->mapTo(&window, QPoint()).y(), below->y());
    };
    const auto before = tops();

    // The caption appears, in its largest font, then goes again.
    if (frameTitle) {
        frame->setTitle(QStringLiteral("Upload Progress"));
    } else {
        caption->setText(QStringLiteral("SUCCESS!!"));
        caption->setFont(big);
        caption->show();
    }
    QCOMPARE(tops(), before);
    if (frameTitle) {
        frame->setTitle(QString());
    } else {
        caption->clear();
        caption->hide();
    }
    QCOMPARE(tops(), before);
}

QTEST_MAIN(TestPortList)
#include "tst_portlist.moc"
