#pragma once

// Pieces the benchmarks share: CPU time, a character-counting serial line
// and starting txsim on a pseudo-terminal.
#include "platform/clock.h"
#include "platform/serialline.h"

#include <QCommandLineOption>
#include <QFile>
#include <QProcess>
#include <QStringList>

#include <cstdio>
#include <sys/resource.h>
#include <unistd.h>

namespace bench {

// CPU time (user and system) of this process so far, in seconds.
inline double cpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// CPU time of another process so far, in seconds (Linux /proc; -1 elsewhere
// or when it cannot be read).
inline double cpuSecondsOf(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readAll();
    // Fields after the command name in parentheses; utime and stime are the
    // 14th and 15th fields of the line.
    const QList<QByteArray> f = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (f.size() < 13)
        return -1;
    return static_cast<double>(f[11].toLongLong() + f[12].toLongLong()) /
           static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Ten bits a character.
inline double wireSeconds(qint64 chars, int baud)
{
    return static_cast<double>(chars) * 10.0 / baud;
}

// A serial line that passes everything on to another; the lines that watch
// the traffic build on it.
class ForwardingLine : public SerialLine
{
public:
    explicit ForwardingLine(SerialLine &inner) : m_inner(inner)
    {
        connect(&inner, &SerialLine::received, this, &SerialLine::received);
        connect(&inner, &SerialLine::portEvent, this, &SerialLine::portEvent);
    }
    void setPortNumber(int number) override { m_inner.setPortNumber(number); }
    int portNumber() const override { return m_inner.portNumber(); }
    void setLineSettings(const QString &s) override { m_inner.setLineSettings(s); }
    bool open() override { return m_inner.open(); }
    void close() override { m_inner.close(); }
    bool isOpen() const override { return m_inner.isOpen(); }
    QString errorString() const override { return m_inner.errorString(); }
    int bytesWaiting() const override { return m_inner.bytesWaiting(); }
    void setRts(bool on) override { m_inner.setRts(on); }

protected:
    QByteArray readData(int maxBytes) override { return m_inner.read(maxBytes); }
    bool writeData(const QByteArray &data) override { return m_inner.write(data); }
    void discardData() override { m_inner.discardInput(); }
    SerialLine &inner() const { return m_inner; }

private:
    SerialLine &m_inner;
};

// A serial line that counts the characters crossing it, both ways.
class CountingLine : public ForwardingLine
{
public:
    using ForwardingLine::ForwardingLine;

    qint64 chars = 0;

protected:
    QByteArray readData(int maxBytes) override
    {
        const QByteArray data = ForwardingLine::readData(maxBytes);
        chars += data.size();
        return data;
    }
    bool writeData(const QByteArray &data) override
    {
        chars += data.size();
        return ForwardingLine::writeData(data);
    }
    void discardData() override
    {
        chars += inner().bytesWaiting();
        ForwardingLine::discardData();
    }
};

// The benchmarks run without a screen unless a platform is chosen.
inline void offscreenUnlessChosen()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

#ifdef TXSIM_PATH
// --txsim PATH: the txsim program, by default the one built alongside
// (TXSIM_PATH, which bench/CMakeLists.txt sets for every benchmark).
inline QCommandLineOption txsimOption()
{
    return QCommandLineOption(QStringLiteral("txsim"), QStringLiteral("The txsim program."),
                              QStringLiteral("path"), QStringLiteral(TXSIM_PATH));
}
#endif

// Starts txsim with the arguments and returns the device path it prints, or
// an empty text (with a message on stderr) when it does not come up. The
// instrument echoes each command whole after its CR (--echo-after-cr), so
// that nothing overlaps on the line and the wire time of an exchange is the
// sum of its characters, as the figures assume.
inline QByteArray startTxsim(QProcess &txsim, Clock &clock, const QString &program,
                             const QStringList &arguments)
{
    txsim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    txsim.start(program, QStringList{QStringLiteral("--echo-after-cr")} + arguments);
    clock.waitFor([&] { return txsim.canReadLine() || txsim.state() == QProcess::NotRunning; },
                  Clock::ms(10000));
    if (!txsim.canReadLine()) {
        std::fprintf(stderr, "txsim did not start (%s)\n", qPrintable(txsim.errorString()));
        return {};
    }
    return txsim.readLine().trimmed();
}

// The next device path txsim prints (its second pseudo-terminal, for the
// meter or the reference); empty when none comes within 5 s.
inline QByteArray nextTxsimDevice(QProcess &txsim, Clock &clock)
{
    clock.waitFor([&] { return txsim.canReadLine(); }, Clock::ms(5000));
    return txsim.readLine().trimmed();
}

inline void stopTxsim(QProcess &txsim, Clock &clock)
{
    if (txsim.state() == QProcess::NotRunning)
        return;
    txsim.terminate();
    clock.waitFor([&] { return txsim.state() == QProcess::NotRunning; }, Clock::ms(3000));
    if (txsim.state() != QProcess::NotRunning) {
        txsim.kill();
        clock.waitFor([&] { return txsim.state() == QProcess::NotRunning; }, Clock::ms(3000));
    }
}

// txsim's own delay beyond the line's pace so far, in seconds (its
// "lateness" control line); 0 when it does not answer.
inline double txsimLateness(QProcess &txsim, Clock &clock)
{
    txsim.write("lateness\n");
    clock.waitFor([&] { return txsim.canReadLine() || txsim.state() == QProcess::NotRunning; },
                  Clock::ms(2000));
    const QByteArray line = txsim.readLine().trimmed();
    if (!line.startsWith("lateness "))
        return 0;
    return line.mid(9).toDouble() / 1e6;
}

} // namespace bench
