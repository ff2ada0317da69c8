#pragma once

#include "platform/serialline.h"

#include <QList>
#include <QObject>
#include <QProgressBar>

#include <optional>

// Watches a progress bar against the instrument's line: for every value the
// bar takes, what last crossed the line before it. A transfer that sends
// first and repaints after moves its bar only once the next command is
// written; a bar that moved straight after a reply was read held that
// command back by a repaint.
//
//     ProgressWatch watch(page->ProgressBar3, rig.MSComm1);
//     page->UpFromTxr2->click();
//     QCOMPARE(watch.takenAfterARead(), QList<int>{99}); // only the last step
struct ProgressWatch
{
    QList<int> values;
    QList<std::optional<SerialLine::Traffic>> lastTraffic;
    std::optional<SerialLine::Traffic> last;
    QObject context;

    ProgressWatch(QProgressBar *bar, SerialLine &line)
    {
        QObject::connect(&line, &SerialLine::traffic, &context,
                         [this](SerialLine::Traffic way, const QByteArray &) { last = way; });
        QObject::connect(bar, &QProgressBar::valueChanged, &context, [this](int v) {
            values << v;
            lastTraffic << last;
        });
    }

    // The values other than 0 that the bar took right after a read, before
    // the next command went out.
    QList<int> takenAfterARead() const
    {
        QList<int> out;
        for (qsizetype i = 0; i < values.size(); ++i)
            if (values[i] != 0 && lastTraffic[i] == SerialLine::Traffic::Read)
                out << values[i];
        return out;
    }
};
