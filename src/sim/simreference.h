#pragma once

#include "simdevice.h"

#include <QByteArray>
#include <QList>
#include <QObject>

#include <functional>

class SimInstrument;

// A simulated pressure reference at the far end of a serial line (9600
// baud), reading the pressure applied to a simulated instrument in that
// instrument's base unit (its unit 0).
//
//   MRX-2   hears ESC "P" and answers one line: the reading right-justified
//           in ten characters, then " MRX2" and CR LF. In its x10 display
//           it shows a tenth of the pressure.
//   KTR-9   hears "!T" (no terminator needed) and answers
//           "KTR9 READING=" + the reading in seven characters + " U" CR LF.
//   DMX-7   hears "!T" and answers "DMX7 0001 P= " + seven characters +
//           " U" CR LF.
// Any other bytes are ignored. A silent reference hears nothing.
class SimReference : public QObject, public SimDevice
{
    Q_OBJECT
public:
    enum class Model { Mrx2x1, Mrx2x10, Ktr9, Dmx7 };

    explicit SimReference(QObject *parent = nullptr);

    void setModel(Model model) { m_model = model; }
    Model model() const { return m_model; }
    // Where the reading comes from (base-unit pressure).
    void setSource(std::function<double()> source) { m_source = std::move(source); }
    // Reads what the instrument has applied: pressure / pascal per unit 0.
    void followInstrument(const SimInstrument &instrument);
    // Called when the host opens the line: may pick the model afresh (the
    // simulation mode follows the reference chosen in the tool).
    void setOnOpen(std::function<void(SimReference &)> onOpen) { m_onOpen = std::move(onOpen); }
    void setSilent(bool on) { m_silent = on; }
    // Reads this much above the truth (in the base unit).
    void setOffset(double offset) { m_offset = offset; }

    double reading() const;
    // The reply line for the model now, CR LF included.
    QByteArray replyLine() const;
    // The requests heard.
    const QList<QByteArray> &requests() const { return m_requests; }
    void clearRequests() { m_requests.clear(); }

    // The reading in n characters, as many decimals as fit.
    static QByteArray fitted(double value, int width);

    // SimDevice
    void receiveByte(char byte) override;
    void lineOpened() override;
    void lineClosed() override { m_incoming.clear(); }

private:
    Model m_model = Model::Mrx2x1;
    std::function<double()> m_source;
    std::function<void(SimReference &)> m_onOpen;
    bool m_silent = false;
    double m_offset = 0;
    QByteArray m_incoming;
    QList<QByteArray> m_requests;
};
