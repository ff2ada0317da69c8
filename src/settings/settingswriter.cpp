#include "settingswriter.h"

#include "settingsmodel.h"
#include "settingsreader.h"
#include "settingstransfer.h"
#include "writerefusals.h"

#include "link/instrument.h"
#include "link/transport.h"
#include "platform/prompts.h"

#include <algorithm>

namespace {

using S = ShownSettings;

} // namespace

SettingsWriter::SettingsWriter(Transport &transport, Instrument &instrument, Utils &utils,
                               Prompts &prompts, SettingsModel &model, ShownSettings &shown,
                               SettingsTabCalls calls, SettingsReader &reader)
    : m_transport(transport), m_instrument(instrument), m_utils(utils), m_prompts(prompts),
      m_model(model), m_shown(shown), m_calls(std::move(calls)), m_reader(reader)
{
}

void SettingsWriter::holdWriteGates()
{
    // The lost-instrument reset turns "Read from Tx" on: off again.
    m_shown.setEnabled({S::UpToTxr, S::UpFromTxr, S::PinChange}, false);
}

QString SettingsWriter::listEntryText(int param, int index) const
{
    S::Control list;
    switch (param) {
    case 2:
        list = S::DisplayCombo;
        break;
    case 3:
        list = S::UnitsCombo;
        break;
    case 6:
        list = S::DecCombo;
        break;
    case 9:
        list = S::FailCombo;
        break;
    case 10:
        list = S::CustCombo;
        break;
    case 19:
        list = S::cboAZero;
        break;
    case 20:
        list = S::Relay1Cond;
        break;
    case 21:
        list = S::Relay2Cond;
        break;
    default:
        return QString();
    }
    return index >= 0 && index < m_shown.count(list) ? m_shown.itemText(list, index) : QString();
}

void SettingsWriter::UpToTxr_Click()
{
    const auto setBar = [this](int value) {
        if (m_calls.setProgressNow)
            m_calls.setProgressNow(value, false);
    };

    // 1 and 2.
    const bool pinChangeWas = m_shown.enabled(S::PinChange);
    m_reader.setWriteRunning(true);
    holdWriteGates();
    if (m_model.PendingWrites == 0)
        m_model.PendingWrites = 1;
    setBar(0);
    const int step = progressStep(m_model.PendingWrites);
    m_shown.setText(S::Frame8, QStringLiteral("Download Progress"));

    // 3. The writes that are due, in their order, up to the first failure.
    QList<RefusedWrite> refused;
    SettingsTransfer transfer(m_transport, m_instrument, m_utils, m_model);
    transfer.writeDue(
        [this, step] {
            if (m_calls.stepProgress)
                m_calls.stepProgress(step, false);
        },
        [this] {
            return WriteListIndexes{m_shown.index(S::cboAZero), m_shown.index(S::Relay1Cond),
                                    m_shown.index(S::Relay2Cond)};
        },
        &refused);
    holdWriteGates();

    // 4. Closing steps, also after a failed write.
    m_instrument.SaveUserSettings();
    holdWriteGates();
    // The refused values as the tab showed them, before the read below
    // changes the lists and the units.
    QStringList refusedItems;
    for (const RefusedWrite &w : refused)
        refusedItems << refusedItem(
            w, m_utils, [this](int param, int index) { return listEntryText(param, index); },
            m_shown.locale());
    setBar(140);
    m_transport.WaitSeconds(0.7);
    holdWriteGates();
    m_model.PendingWrites = 0;
    setBar(0);
    m_shown.setText(S::Frame8, QString());
    // The read gates itself ("Read from Tx" on again at its end); "Change
    // Pin" comes back as it was, or on when the read filled the tab.
    m_shown.setEnabled(S::UpFromTxr, true);
    m_reader.UpFromTxr_Click();
    m_reader.setWriteRunning(false);
    m_shown.setEnabled(S::PinChange, pinChangeWas || m_reader.filled(),
                       ShownSettings::FocusOut::PassOn);

    // After the read, so the tab behind the message shows what the
    // instrument holds: a refused setting is back at its old value.
    if (!refusedItems.isEmpty())
        m_prompts.tell(refusalMessage(refusedItems));
}
