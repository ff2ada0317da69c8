#include "readingfeed.h"

#include "changelog.h"

namespace {

// The recorder appends to a log; the feed looks at each entry once.
constexpr qsizetype kLinesKept = 4;

} // namespace

ReadingFeed::ReadingFeed(Clock &clock, ChangeLog &log, QObject *parent)
    : QObject(parent), m_log(log), m_lines(kLinesKept), m_recorder(clock, m_lines)
{
    connect(&m_recorder, &LineRecorder::entryAdded, this, &ReadingFeed::onEntry);
}

ReadingFeed::~ReadingFeed()
{
    m_recorder.unwatchAll();
}

void ReadingFeed::watch(SerialLine &line, LineRecorder::Source source)
{
    if (source == LineRecorder::Source::Instrument)
        return;
    m_recorder.watch(line, source);
}

void ReadingFeed::onEntry(const MonitorEntry &entry)
{
    QString source;
    if (entry.kind == MonitorEntry::Kind::Meter)
        source = QStringLiteral("meter");
    else if (entry.kind == MonitorEntry::Kind::Reference)
        source = QStringLiteral("reference");
    else
        return;
    // A line ends at its CR (or a lone LF); one without is a line cut short.
    QByteArray text = entry.bytes;
    if (!text.endsWith('\r') && !text.endsWith('\n'))
        return;
    while (text.endsWith('\r') || text.endsWith('\n'))
        text.chop(1);
    if (text.isEmpty())
        return;
    m_log.noteReading(source, QString::fromLatin1(text));
}
