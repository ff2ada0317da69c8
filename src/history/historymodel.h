#pragma once

#include "historystore.h"

#include <QSqlQueryModel>

// The change log as a table, newest first, filtered by unit ID and a time
// range. From a file, rows are fetched from the database as the view
// scrolls (Qt SQL's lazy fetching), so a log of any length opens at once;
// a server's page of entries is read on the reader's thread and handed over
// whole (setEntries).
class HistoryModel : public QSqlQueryModel
{
    Q_OBJECT
public:
    enum Column { Time, User, Port, UnitId, Firmware, Command, Meaning, Reply, Result, Before };

    explicit HistoryModel(QObject *parent = nullptr);

    // connection: the Qt SQL connection of the history store. unitId empty:
    // every unit; fromMs/toMs 0: no bound; limit: the newest that many rows
    // (0: all). Qt's PostgreSQL driver fetches a whole result at once, so a
    // server's rows are limited.
    void select(const QString &connection, const QString &unitId, qint64 fromMs, qint64 toMs,
                int limit = 0);
    void select(const QString &connection, const ChangeQuery &query);
    // Shows these entries (no query any more).
    void setEntries(const QList<ChangeEntry> &entries);
    // No rows, neither a query nor entries.
    void clear() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    bool canFetchMore(const QModelIndex &parent = QModelIndex()) const override;

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    QVariant entryData(const ChangeEntry &entry, int column) const;

    bool m_hasEntries = false;
    QList<ChangeEntry> m_entries;
};
