#pragma once

#include <QString>
#include <QStringList>

// The processes seam: start another program without waiting for it. The
// program and its arguments are passed apart, never through a shell.
class Processes
{
public:
    virtual ~Processes() = default;
    // True when the program was started.
    virtual bool startDetached(const QString &program, const QStringList &arguments) = 0;
};

class QtProcesses final : public Processes
{
public:
    bool startDetached(const QString &program, const QStringList &arguments) override;
};

// The tests' processes: records each start and answers as told.
class RecordedProcesses final : public Processes
{
public:
    struct Start
    {
        QString program;
        QStringList arguments;
    };
    bool startDetached(const QString &program, const QStringList &arguments) override
    {
        m_starts.append(Start{program, arguments});
        return m_succeed;
    }
    void setSucceed(bool succeed) { m_succeed = succeed; }
    const QList<Start> &starts() const { return m_starts; }

private:
    bool m_succeed = true;
    QList<Start> m_starts;
};
