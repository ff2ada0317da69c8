#include "instrument.h"

#include "transport.h"

// Placeholder bodies; the identification is built next.
InstrumentId InstrumentId::fromFirmwareIssue(const QString &firmwareIssue)
{
    InstrumentId id;
    id.FirmwareIssue = firmwareIssue;
    return id;
}
std::optional<int> InstrumentId::modelNumber() const { return std::nullopt; }
bool InstrumentId::hasMlUnits() const { return false; }

Instrument::Instrument(Transport &transport, QObject *parent)
    : QObject(parent), m_transport(transport)
{
}
void Instrument::IdentifyInstrument() { emit identified(); }
std::optional<QString> Instrument::ShowUnitId() { return std::nullopt; }
bool Instrument::ParamFlag(int, int) { return false; }
void Instrument::ParamFlag(int, int, int) {}
void Instrument::SaveUserSettings() {}
void Instrument::SaveCalibration() {}
void Instrument::ZeroInstrument() {}
