#pragma once

#include "history/changelog.h"
#include "history/historystore.h"
#include "testrig.h"

#include <QTemporaryDir>

// A change log on a rig's transport, writing into a database in a
// temporary folder.
struct HistoryRig
{
    QTemporaryDir dir;
    HistoryStore store;
    ChangeLog log;

    HistoryRig(TestRig &rig, const QString &dbPath = QString())
        : store(dbPath.isEmpty() ? dir.filePath(QStringLiteral("history.sqlite")) : dbPath),
          log(rig.clock, rig.transport, rig.prompts, rig.utils, store)
    {
        log.setUser(QStringLiteral("tech"));
    }

    // The entries in the order they were made.
    QList<ChangeEntry> written()
    {
        log.flush();
        QList<ChangeEntry> e = store.entries();
        std::reverse(e.begin(), e.end());
        return e;
    }
    QStringList commands()
    {
        QStringList out;
        for (const ChangeEntry &e : written())
            out << e.command;
        return out;
    }
};
