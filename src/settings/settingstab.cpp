/*
 * Builds the settings page and passes changes both ways between its widgets and ShownSettings. A
 * change made in m_shown arrives at draw through the changed hook and is put on the widget, while
 * typing and list picks go back through takeText and takeIndex. The flag m_drawing separates the
 * two directions, so a drawn change is not reported as user input. User events go to the editor,
 * reader and writer, which share m_model and m_shown and reach the bars, the focus and the PIN
 * window through the closures of makeCalls. Controls must be built before the hook and the signals
 * are connected.
 */
#include "settingstab.h"

#include "pinadjust.h"
#include "textbox.h"
#include "updown.h"

#include "link/appcontext.h"
#include "platform/clock.h"
#include "platform/operationgate.h"
#include "platform/reservedspace.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace {

using S = ShownSettings;

// A frame made here gets an object name but no slot in m_controls. Captions follow Qt's mnemonic
// rule, so a visible ampersand has to be written twice, as in "Display && Range Settings".
QGroupBox *makeFrame(QWidget *parent, const char *name, const QString &caption)
{
    auto *frame = new QGroupBox(caption, parent);
    frame->setObjectName(QLatin1String(name));
    return frame;
}

} // namespace

// The members are initialised in the order of their declaration: model and shown settings first,
// then the editor, the reader that takes its address, and the writer that takes the reader.
// makeCalls runs here before the bars and m_controls are initialised. That works because its
// closures capture just the tab's pointer and look at those members when they are called.
SettingsTab::SettingsTab(AppContext &context, QWidget *parent)
    : QWidget(parent), m_ctx(context),
      m_editor(context.utils, context.instrument, context.prompts, m_model, m_shown, makeCalls()),
      m_reader(context.transport, context.instrument, context.utils, m_model, m_shown, makeCalls(),
               &m_editor),
      m_writer(context.transport, context.instrument, context.utils, context.prompts, m_model,
               m_shown, makeCalls(), m_reader)
{
    setObjectName(QStringLiteral("SettingsTab"));
    // Fills m_controls and m_progressBar2, which the next steps use: the bar is handed to m_bar2,
    // draw indexes the table, and connectHandlers dereferences its entries.
    buildControls();
    m_bar2.setBar(m_progressBar2);
    // Set before the reader opens, so that the opening state is drawn on the widgets as it is
    // made.
    m_shown.changed = [this](Control c, ShownSettings::Change change) { draw(c, change); };
    connectHandlers();
    // The state the main window opens with.
    m_reader.open();
}

SettingsTab::~SettingsTab()
{
    // QWidget deletes the controls after the members: their signals must
    // not reach the model then.
    m_shown.changed = nullptr;
    // Drops each control's connections to this tab, including the lambdas that use the tab as
    // their context. Slots of the table that hold no widget are skipped.
    for (QWidget *w : m_controls)
        if (w)
            w->disconnect(this);
    // The PIN window is a child of the main window, so it would outlive the tab. The pointer is
    // null when no window is open or it is already gone, and deleting null does nothing.
    delete m_pinWindow.data();
}

// Each call returns a fresh set of closures, but all sets act on the same tab, so the editor,
// reader and writer move the same bars.
SettingsTabCalls SettingsTab::makeCalls()
{
    SettingsTabCalls calls;
    calls.holdWindow = [this] {
        return OperationGate{m_ctx.fraPortSelection, m_ctx.TabStrip1}.toHold();
    };
    // The report bar is looked up anew at each start because it belongs to another tab and may be
    // set late or be destroyed. A bar without a widget is skipped. The range is set before the
    // value, so that zero is counted against the new maximum.
    calls.startProgress = [this](int maximum) {
        m_bar4.setBar(m_reportBar);
        for (QueuedProgress *bar : {&m_bar2, &m_bar4}) {
            if (!bar->bar())
                continue;
            bar->bar()->setRange(0, maximum);
            bar->setValueNow(0);
        }
    };
    calls.stepProgress = [this](int step, bool withReportBar) {
        m_bar2.stepLater(step);
        if (withReportBar)
            m_bar4.stepLater(step);
    };
    calls.setProgressNow = [this](int value, bool withReportBar) {
        // QProgressBar ignores a value outside its range, so the value is capped: with a maximum
        // of 40, a value of 45 fills the bar instead of leaving it where it was.
        m_bar2.setValueNow(std::min(value, m_progressBar2->maximum()));
        if (withReportBar)
            m_bar4.setValueNow(value);
    };
    calls.autoZeroOptionRead = [this](bool fitted) { emit autoZeroOptionRead(fitted); };
    calls.highPressureRangingNeeded = [this] { emit highPressureRangingNeeded(); };
    calls.focusWriteButton = [this] { button(S::UpToTxr)->setFocus(Qt::OtherFocusReason); };
    // Does not return until the PIN window is finished, so the caller gets the digits as a plain
    // result.
    calls.askPin = [this](const QString &pinShown) { return askPin(pinShown); };
    return calls;
}

// --- Layout ------------------------------------------------------------------------

TextBox *SettingsTab::box(Control c) const
{
    // The cast is unchecked, here and in the three lookups below: the control must have been made
    // as this very type, or the pointer is invalid. Before buildControls the result is null.
    return static_cast<TextBox *>(m_controls[static_cast<size_t>(c)]);
}

QComboBox *SettingsTab::list(Control c) const
{
    return static_cast<QComboBox *>(m_controls[static_cast<size_t>(c)]);
}

UpDown *SettingsTab::spinner(Control c) const
{
    return static_cast<UpDown *>(m_controls[static_cast<size_t>(c)]);
}

QPushButton *SettingsTab::button(Control c) const
{
    return static_cast<QPushButton *>(m_controls[static_cast<size_t>(c)]);
}

// The parent owns the widget and the table just points to it. Each control may be made once, since
// a second call would overwrite the slot and leave the first widget undrawn and unconnected.
template <class T> T *SettingsTab::make(Control c, QWidget *parent)
{
    auto *w = new T(parent);
    w->setObjectName(QLatin1String(ShownSettings::name(c)));
    m_controls[static_cast<size_t>(c)] = w;
    return w;
}

QLabel *SettingsTab::makeLabel(Control c, QWidget *parent, const QString &caption)
{
    auto *label = make<QLabel>(c, parent);
    label->setText(caption);
    return label;
}

// The list's width follows its entries, which are replaced while the program runs.
QComboBox *SettingsTab::makeList(Control c, QWidget *parent)
{
    auto *l = make<QComboBox>(c, parent);
    l->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    return l;
}

TextBox *SettingsTab::makeBox(Control c, QWidget *parent, int width)
{
    auto *b = make<TextBox>(c, parent);
    b->setFixedWidth(width);
    return b;
}

// Qt's default tab order follows the order in which widgets are created, so moving a line here can
// change how the Tab key walks through the page, even if the layout looks the same.
void SettingsTab::buildControls()
{
    auto *outer = new QHBoxLayout(this);
    auto *left = new QVBoxLayout;
    auto *right = new QVBoxLayout;
    outer->addLayout(left);
    outer->addLayout(right);

    // Display and range settings.
    auto *frame7 = makeFrame(this, "Frame7", QStringLiteral("Display && Range Settings"));
    {
        auto *g = new QGridLayout(frame7);
        int row = 0;
        // Captures row by reference and advances it, so the order of the calls is the order on the
        // page. The list spans two columns to line up with the box and arrows of the rows made by
        // boxRow.
        auto listRow = [&](Control label, const QString &caption, Control list) {
            g->addWidget(makeLabel(label, frame7, caption), row, 0);
            g->addWidget(makeList(list, frame7), row, 1, 1, 2);
            ++row;
        };
        listRow(S::lblDisplayCombo, QStringLiteral("Display"), S::DisplayCombo);
        listRow(S::lblUnitsCombo, QStringLiteral("Units"), S::UnitsCombo);
        listRow(S::lblCustCombo, QStringLiteral("Custom Units"), S::CustCombo);
        listRow(S::lblDecCombo, QStringLiteral("Decimal Pnt."), S::DecCombo);
        // Places label, box and arrows in columns 0, 1 and 2 and ties the arrows to their box. The
        // clicks themselves are connected in connectHandlers, which must pair the same box and
        // spinner.
        auto boxRow = [&](Control label, const QString &caption, Control box, Control spin) {
            g->addWidget(makeLabel(label, frame7, caption), row, 0);
            TextBox *b = makeBox(box, frame7);
            g->addWidget(b, row, 1);
            auto *arrows = make<UpDown>(spin, frame7);
            arrows->setBuddy(b);
            g->addWidget(arrows, row, 2, Qt::AlignLeft);
            ++row;
        };
        boxRow(S::lbldplo, QStringLiteral("Diff. Press. Low"), S::dplo, S::UpDown1);
        boxRow(S::lbldphi, QStringLiteral("Diff. Press. Hi"), S::dphi, S::UpDown2);
        boxRow(S::lbldslo, QStringLiteral("Display Low"), S::dslo, S::UpDown3);
        boxRow(S::lbldshi, QStringLiteral("Display Hi"), S::dshi, S::UpDown4);
        g->addWidget(makeLabel(S::lblRangeText, frame7, QStringLiteral("Instrument Range:")), row++,
                     0, 1, 3);
        QLabel *range = makeLabel(S::RangeText, frame7, QString());
        range->setWordWrap(true);
        range->setMinimumWidth(180);
        g->addWidget(range, row++, 0, 1, 3);
    }
    left->addWidget(frame7);

    // Identity and transfer.
    {
        auto *g = new QGridLayout;
        g->addWidget(makeLabel(S::lblIssueNo, this, QStringLiteral("Firmware:")), 0, 0);
        g->addWidget(makeLabel(S::IssueNo, this, QString()), 0, 1);
        g->addWidget(makeLabel(S::lblUnitID, this, QStringLiteral("Unit ID:")), 1, 0);
        g->addWidget(makeLabel(S::UnitID, this, QString()), 1, 1);
        left->addLayout(g);
    }
    left->addStretch(1);

    // Relay settings.
    auto *relays = makeFrame(this, "RelaySettings", QStringLiteral("Relay Settings"));
    relays->setToolTip(QStringLiteral("For instruments with relays define trigger levels here."));
    {
        auto *g = new QGridLayout(relays);
        // Box and arrows share one grid cell without a gap, and the stretch keeps them together at
        // the left when the column is wider.
        auto pair = [&](int row, int column, Control box, Control spin, int width) {
            auto *cell = new QHBoxLayout;
            cell->setSpacing(0);
            TextBox *b = makeBox(box, relays, width);
            cell->addWidget(b);
            auto *arrows = make<UpDown>(spin, relays);
            arrows->setBuddy(b);
            cell->addWidget(arrows);
            cell->addStretch(1);
            g->addLayout(cell, row, column);
        };
        // The headings go in the grid row above the given one, so row must be at least 1. Relay 1
        // with row 1 takes grid rows 0 and 1, and relay 2 with row 3 takes 2 and 3. The boxes
        // array alternates box and spinner for on, off and delay, and ends with the alarm list.
        const auto relayRow = [&](int row, Control name, const QString &caption,
                                  std::array<Control, 4> headings, std::array<Control, 7> boxes) {
            QLabel *label = makeLabel(name, relays, caption);
            const QString captions[] = {QStringLiteral("On"), QStringLiteral("Off"),
                                        QStringLiteral("Delay (s)"),
                                        QStringLiteral("Display Alarm")};
            QLabel *heads[4];
            for (int i = 0; i < 4; ++i)
                heads[i] = makeLabel(headings[static_cast<size_t>(i)], relays, captions[i]);
            g->addWidget(label, row, 0);
            for (int i = 0; i < 4; ++i)
                g->addWidget(heads[i], row - 1, i + 1);
            pair(row, 1, boxes[0], boxes[1], 60);
            pair(row, 2, boxes[2], boxes[3], 60);
            pair(row, 3, boxes[4], boxes[5], 40);
            g->addWidget(makeList(boxes[6], relays), row, 4);
        };
        // The delay spinners do not follow the numbering of the relays: UpDown14 belongs to relay
        // 1 and UpDown13 to relay 2. The array delaySpinners in connectHandlers has the same
        // order.
        relayRow(1, S::Label25, QStringLiteral("Relay 1"),
                 {S::Label26, S::Label27, S::Label33, S::lblRelay1Cond},
                 {S::Relay1Set, S::UpDown9, S::Relay1Reset, S::UpDown10, S::Relay1Delay,
                  S::UpDown14, S::Relay1Cond});
        relayRow(3, S::Relay2, QStringLiteral("Relay 2"),
                 {S::Label29, S::Label31, S::Label34, S::lblRelay2Cond},
                 {S::Relay2Set, S::UpDown11, S::Relay2Reset, S::UpDown12, S::Relay2Delay,
                  S::UpDown13, S::Relay2Cond});
    }
    right->addWidget(relays);

    // Functional settings.
    auto *frame5 = makeFrame(this, "Frame5", QStringLiteral("Functional Settings"));
    {
        auto *g = new QGridLayout(frame5);
        g->addWidget(makeLabel(S::lblFilter, frame5, QStringLiteral("Filter")), 0, 0);
        auto *filterCell = new QHBoxLayout;
        filterCell->setSpacing(0);
        TextBox *filter = makeBox(S::Filter, frame5, 50);
        filterCell->addWidget(filter);
        auto *filterArrows = make<UpDown>(S::UpDown5, frame5);
        filterArrows->setBuddy(filter);
        filterCell->addWidget(filterArrows);
        filterCell->addStretch(1);
        g->addLayout(filterCell, 0, 1);
        g->addWidget(makeLabel(S::lblFilterUnit, frame5, QStringLiteral("sec's")), 0, 2);
        g->addWidget(makeLabel(S::lblFailCombo, frame5, QStringLiteral("Fault O/P")), 1, 0);
        g->addWidget(makeList(S::FailCombo, frame5), 1, 1);
        g->addWidget(makeLabel(S::lblFailLevel, frame5, QStringLiteral("level")), 1, 2);
        g->addWidget(makeLabel(S::lblAZ1, frame5, QStringLiteral("Auto Zero Interval")), 2, 0);
        QComboBox *interval = makeList(S::cboAZero, frame5);
        interval->setMaxVisibleItems(12);
        g->addWidget(interval, 2, 1);
        g->addWidget(makeLabel(S::lblAZ2, frame5, QStringLiteral("hour's")), 2, 2);
    }
    right->addWidget(frame5);

    // PIN.
    auto *frame15 = makeFrame(this, "Frame15", QStringLiteral("Pin Number"));
    {
        auto *h = new QHBoxLayout(frame15);
        // The PIN is a label, so it cannot be typed over; a change goes through the button and the
        // PIN window.
        QLabel *pin = makeLabel(S::PinValue, frame15, QString());
        pin->setFrameShape(QFrame::Box);
        pin->setMinimumWidth(60);
        pin->setAlignment(Qt::AlignCenter);
        h->addWidget(pin);
        QPushButton *change = make<QPushButton>(S::PinChange, frame15);
        change->setText(QStringLiteral("Change Pin"));
        h->addWidget(change);
    }
    right->addWidget(frame15);

    // Transfer buttons and progress.
    {
        auto *h = new QHBoxLayout;
        make<QPushButton>(S::UpFromTxr, this)->setText(QStringLiteral("Read from Tx"));
        make<QPushButton>(S::UpToTxr, this)->setText(QStringLiteral("Write to Tx"));
        h->addWidget(button(S::UpFromTxr));
        h->addWidget(button(S::UpToTxr));
        right->addLayout(h);
        auto *frame8 = makeFrame(this, "Frame8", QString());
        // makeFrame does not register its frame, so this one is entered by hand. Without it draw
        // would have no widget for the title, which is set as the text of Frame8.
        m_controls[static_cast<size_t>(S::Frame8)] = frame8;
        auto *v = new QVBoxLayout(frame8);
        // The bar has no entry in the control table and is not drawn from m_shown; it is moved
        // through m_bar2 or directly through this pointer.
        m_progressBar2 = new QProgressBar(frame8);
        m_progressBar2->setObjectName(QStringLiteral("ProgressBar2"));
        m_progressBar2->setRange(0, SettingsReader::ReadBarMaximum);
        m_progressBar2->setValue(0);
        m_progressBar2->setTextVisible(false);
        v->addWidget(m_progressBar2);
        keepTitleSpace(*frame8); // "Upload Progress" comes and goes above the bar
        right->addWidget(frame8);
    }
    right->addStretch(1);
}

// --- Wiring ------------------------------------------------------------------------

void SettingsTab::connectHandlers()
{
    // The lambdas below copy this pointer. The editor is a member of the tab, so it lives until
    // the destructor has disconnected the controls.
    SettingsEditor *e = &m_editor;
    connect(button(S::UpFromTxr), &QPushButton::clicked, this, &SettingsTab::UpFromTxr_Click);
    connect(button(S::UpToTxr), &QPushButton::clicked, this, &SettingsTab::UpToTxr_Click);
    connect(button(S::PinChange), &QPushButton::clicked, this, [e] { e->PinChange_Click(); });

    // A list's click is the user's choice (activated), never the program's
    // own selection; what any list shows is passed on as it changes.
    const std::pair<Control, void (SettingsEditor::*)()> lists[] = {
        {S::UnitsCombo, &SettingsEditor::UnitsCombo_Click},
        {S::DisplayCombo, &SettingsEditor::DisplayCombo_Click},
        {S::CustCombo, &SettingsEditor::CustCombo_Click},
        {S::DecCombo, &SettingsEditor::DecCombo_Click},
        {S::FailCombo, &SettingsEditor::FailCombo_Click},
        {S::cboAZero, &SettingsEditor::cboAZero_Click},
        {S::Relay1Cond, &SettingsEditor::Relay1Cond_Click},
        {S::Relay2Cond, &SettingsEditor::Relay2Cond_Click},
    };
    for (const auto &[c, handler] : lists) {
        // Qt reports the changed index before it emits activated, so m_shown already holds the new
        // choice when the editor's handler runs. Changes made by draw are left out, because
        // m_shown is where they came from.
        connect(list(c), &QComboBox::currentIndexChanged, this, [this, c](int i) {
            if (!m_drawing)
                m_shown.takeIndex(c, i);
        });
        // Qt emits activated even when the user picks the entry already shown, so a handler can
        // run without a change of index.
        connect(list(c), &QComboBox::activated, this, [e, handler] { (e->*handler)(); });
    }
    // Goes through the whole table and picks the text boxes by type, so a box added with makeBox
    // is passed on without being listed here. Empty slots give a null cast and are skipped.
    for (int c = 0; c < ShownSettings::ControlCount; ++c) {
        if (auto *b = qobject_cast<TextBox *>(m_controls[static_cast<size_t>(c)]))
            connect(b, &QLineEdit::textChanged, this, [this, c](const QString &text) {
                // textChanged also fires for text set by the program, hence the test of m_drawing.
                if (!m_drawing)
                    m_shown.takeText(static_cast<Control>(c), text);
            });
    }

    // The position in this array is the index given to the editor's range handlers: 0 and 1 for
    // the pressure ends, 2 and 3 for the display ends. The spinner array must keep the same order,
    // or arrows would change another box's value.
    const Control ranges[] = {S::dplo, S::dphi, S::dslo, S::dshi};
    const Control rangeSpinners[] = {S::UpDown1, S::UpDown2, S::UpDown3, S::UpDown4};
    for (int i = 0; i < 4; ++i) {
        TextBox *b = box(ranges[i]);
        connect(b, &TextBox::gotFocus, this, [e, i] { e->RangeBox_GotFocus(i); });
        connect(b, &TextBox::lostFocus, this, [e, i] { e->RangeBox_LostFocus(i); });
        connect(b, &TextBox::keyPressed, this,
                [e, i](int key, const QString &) { e->RangeBox_KeyPress(i, key); });
        UpDown *spin = spinner(rangeSpinners[i]);
        connect(spin, &UpDown::upClick, this, [e, i] { e->RangeSpinner_Click(i, +1); });
        connect(spin, &UpDown::downClick, this, [e, i] { e->RangeSpinner_Click(i, -1); });
    }

    connect(box(S::Filter), &TextBox::gotFocus, this, [e] { e->Filter_GotFocus(); });
    // The filter's arrows run the same got-focus handler as its box, so the editor is also told
    // when the user goes straight to the arrows.
    connect(spinner(S::UpDown5), &UpDown::gotFocus, this, [e] { e->Filter_GotFocus(); });
    connect(box(S::Filter), &TextBox::lostFocus, this, [e] { e->Filter_LostFocus(); });
    connect(spinner(S::UpDown5), &UpDown::upClick, this, [e] { e->UpDown5_Click(+1); });
    connect(spinner(S::UpDown5), &UpDown::downClick, this, [e] { e->UpDown5_Click(-1); });

    // Indexes 0 to 3 follow the order that SettingsRules::relayMessages uses, on and off for relay
    // 1 and then for relay 2. Reordering the arrays would pair a level with another level's
    // messages.
    const Control levels[] = {S::Relay1Set, S::Relay1Reset, S::Relay2Set, S::Relay2Reset};
    const Control levelSpinners[] = {S::UpDown9, S::UpDown10, S::UpDown11, S::UpDown12};
    for (int i = 0; i < 4; ++i) {
        TextBox *b = box(levels[i]);
        connect(b, &TextBox::lostFocus, this, [e, i] { e->RelayLevel_LostFocus(i); });
        connect(b, &TextBox::keyPressed, this,
                [e, i](int key, const QString &text) { e->RelayLevel_KeyPress(i, key, text); });
        UpDown *spin = spinner(levelSpinners[i]);
        connect(spin, &UpDown::upClick, this, [e, i] { e->RelaySpinner_Click(i, +1); });
        connect(spin, &UpDown::downClick, this, [e, i] { e->RelaySpinner_Click(i, -1); });
    }
    // Index 0 is relay 1 and index 1 is relay 2, for the boxes as well as for the arrows.
    const Control delays[] = {S::Relay1Delay, S::Relay2Delay};
    const Control delaySpinners[] = {S::UpDown14, S::UpDown13};
    for (int r = 0; r < 2; ++r) {
        TextBox *b = box(delays[r]);
        connect(b, &TextBox::lostFocus, this, [e, r] { e->RelayDelay_LostFocus(r); });
        connect(b, &TextBox::keyPressed, this,
                [e, r](int key, const QString &text) { e->RelayDelay_KeyPress(r, key, text); });
        UpDown *spin = spinner(delaySpinners[r]);
        connect(spin, &UpDown::upClick, this, [e, r] { e->DelaySpinner_Click(r, +1); });
        connect(spin, &UpDown::downClick, this, [e, r] { e->DelaySpinner_Click(r, -1); });
    }
}

// --- Drawing -----------------------------------------------------------------------

void SettingsTab::draw(Control c, ShownSettings::Change change)
{
    using Change = ShownSettings::Change;
    QWidget *w = m_controls[static_cast<size_t>(c)];
    // Restores the earlier value rather than plain false, on every way out. If one draw runs
    // inside another, the flag stays set until the outer one ends.
    const QScopedValueRollback drawing(m_drawing, true);
    switch (change) {
    case Change::Text:
        // The kind of widget decides where the text goes: the content of a box, the caption of a
        // label or the title of a frame.
        if (auto *edit = qobject_cast<QLineEdit *>(w)) {
            if (m_shown.text(c).isEmpty())
                edit->clear();
            else
                edit->setText(m_shown.text(c));
        } else if (auto *label = qobject_cast<QLabel *>(w)) {
            label->setText(m_shown.text(c));
        } else if (auto *frame = qobject_cast<QGroupBox *>(w)) {
            frame->setTitle(m_shown.text(c));
        }
        break;
    case Change::Enabled:
        // Switched off with the focus in it: the focus is given up rather
        // than passed on (which would run the next control's got-focus
        // handler).
        if (!m_shown.enabled(c) && w->hasFocus())
            w->clearFocus();
        w->setEnabled(m_shown.enabled(c));
        break;
    case Change::EnabledPassingFocus:
        // A control disabled while it has the focus loses it to the next one in Qt's tab order,
        // and here that is allowed to happen, with the focus handlers it sets off.
        w->setEnabled(m_shown.enabled(c));
        break;
    case Change::Entries:
        drawEntries(c);
        break;
    case Change::Selection:
        // An index of -1 leaves the list with nothing selected.
        list(c)->setCurrentIndex(m_shown.index(c));
        break;
    case Change::Limits:
        // Limits may be sent for spinners alone, as the lookup casts without a check.
        spinner(c)->setRange(m_shown.minimum(c), m_shown.maximum(c));
        break;
    case Change::Font: {
        QFont font(QStringLiteral("MS Sans Serif"), m_shown.rangeFont().points);
        font.setBold(m_shown.rangeFont().bold);
        w->setFont(font);
        break;
    }
    }
    // Comes after the switch, so the label already shows the new identity when receivers are told.
    if (c == S::UnitID && change == Change::Text)
        emit unitIdChanged(m_shown.text(c));
}

// Must run inside draw: renaming, clearing and refilling can emit index changes, and m_drawing
// keeps these passing states out of m_shown.
void SettingsTab::drawEntries(Control c)
{
    QComboBox *l = list(c);
    const QStringList &entries = m_shown.entries(c);
    // With an equal count the entries are renamed in place, which keeps the selection and touches
    // just the texts that differ.
    if (l->count() == entries.size()) {
        for (int i = 0; i < l->count(); ++i)
            if (l->itemText(i) != entries.at(i))
                l->setItemText(i, entries.at(i));
    } else {
        l->clear();
        l->addItems(entries);
    }
    // Refilling disturbs the selection. Going from three entries to four with index 2 shown, clear
    // gives -1, addItems on the empty list selects 0, and this step brings back 2.
    if (l->currentIndex() != m_shown.index(c))
        l->setCurrentIndex(m_shown.index(c));
}

// --- What the main window asks -------------------------------------------------------

void SettingsTab::UpFromTxr_Click()
{
    m_reader.UpFromTxr_Click();
}

void SettingsTab::UpToTxr_Click()
{
    m_writer.UpToTxr_Click();
}

void SettingsTab::BlankTxSettings()
{
    m_reader.BlankTxSettings();
}

void SettingsTab::BlankAtStartUp()
{
    // These controls are switched off by name first; the reader then blanks the settings as it
    // does at other times.
    m_shown.setEnabled({S::PinChange, S::PinValue, S::DisplayCombo, S::UnitsCombo, S::CustCombo,
                        S::DecCombo, S::FailCombo, S::dplo, S::dphi, S::dslo, S::dshi, S::Filter},
                       false, ShownSettings::FocusOut::PassOn);
    m_reader.BlankTxSettings();
}

void SettingsTab::ReadyToRead()
{
    m_shown.setEnabled(S::UpFromTxr, true);
    m_shown.setEnabled(S::UpToTxr, false, ShownSettings::FocusOut::PassOn);
}

void SettingsTab::setReadEnabled(bool on)
{
    m_shown.setEnabled(S::UpFromTxr, on, ShownSettings::FocusOut::PassOn);
}

void SettingsTab::ResetAfterLostInstrument()
{
    m_shown.setEnabled(S::UpFromTxr, true);
    // Gives 0 unless the bar's minimum lies above it, so the value is inside the range and
    // QProgressBar accepts it.
    m_progressBar2->setValue(std::max(m_progressBar2->minimum(), 0));
    // Removes the title above the bar; keepTitleSpace was applied to this frame so that the title
    // can come and go.
    m_shown.setText(S::Frame8, QString());
    m_reader.BlankTxSettings();
}

void SettingsTab::setReportBar(QProgressBar *bar)
{
    // Takes effect at the next startProgress, which hands the pointer to m_bar4. The bar stays the
    // property of its own tab, and the pointer turns null when that bar is destroyed.
    m_reportBar = bar;
}

PinAdjust *SettingsTab::pinWindow() const
{
    // Null except while askPin is waiting for the user.
    return m_pinWindow.data();
}

// Opens the window, waits for it to be done and returns its digits. The gate on the main window is
// taken before the PIN window exists and released after it is hidden.
QString SettingsTab::askPin(const QString &pinShown)
{
    QWidget *main = window();
    OperationGate gate{main};
    auto *pin = new PinAdjust(pinShown, main);
    // Stored before the signal is emitted, so that a receiver, or the destructor, can find the
    // open window.
    m_pinWindow = pin;
    emit closingWindowOpened(pin);
    pin->showCentred();
    // The user's "OK" or "Cancel" (or the window's close box) ends the wait.
    if (!m_ctx.clock.waitUntil([pin] { return pin->isDone(); }, Clock::Forever))
        pin->close(); // nothing can end the wait any more: as "Cancel"
    // Read while the window still exists; the copy outlives it.
    const QString digits = pin->digits();
    pin->hide();
    m_pinWindow = nullptr;
    // Deletion waits for the event loop, because the window may still be handling the event that
    // ended the wait.
    pin->deleteLater();
    gate.release();
    return digits;
}

void SettingsTab::showAutoZeroIntervalOff()
{
    for (const Control c : {S::lblAZ1, S::lblAZ2, S::cboAZero})
        m_controls[static_cast<size_t>(c)]->setEnabled(false);
    // The list shows "OFF"; while the option counts as fitted (until the
    // next read) "Write to Tx" sends that interval.
    QComboBox *interval = list(S::cboAZero);
    // m_drawing is not set here, so a changed index reaches m_shown through the list's signal.
    // cboAZero_Click does not run, since Qt emits activated for the user's picks and not for
    // setCurrentIndex.
    if (interval->count() > 0)
        interval->setCurrentIndex(0);
}

// Counterpart of showAutoZeroIntervalOff: the three controls come on first, then the list moves to
// the entry that listIndexFor finds for the interval. As there, a new index reaches m_shown
// through the list's signal.
void SettingsTab::showAutoZeroInterval(double interval)
{
    for (const Control c : {S::lblAZ1, S::lblAZ2, S::cboAZero})
        m_controls[static_cast<size_t>(c)]->setEnabled(true);
    QComboBox *intervals = list(S::cboAZero);
    if (intervals->count() > 0) {
        const int index = listIndexFor(interval, static_cast<int>(intervals->count()));
        // A negative index means no entry was found for the interval, and the list then keeps its
        // selection.
        if (index >= 0)
            intervals->setCurrentIndex(index);
    }
}
