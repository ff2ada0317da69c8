/*
 * Shows the change log from one of two sources: an SQL query run by the base class, or a list of
 * entries held in memory. m_hasEntries says which, and the overridden methods test it first.
 * select() and setEntries() both begin with clear(), so the sources do not mix. Times, meanings
 * and results get their text from HistoryExport in either case.
 */
#include "historymodel.h"

#include "historyexport.h"
#include "historystore.h"

#include <QSqlDatabase>
#include <QSqlQuery>

HistoryModel::HistoryModel(QObject *parent) : QSqlQueryModel(parent) {}

void HistoryModel::select(const QString &connection, const QString &unitId, qint64 fromMs,
                          qint64 toMs, int limit)
{
    ChangeQuery query;
    query.unitId = unitId;
    query.fromMs = fromMs;
    query.toMs = toMs;
    query.limit = limit;
    select(connection, query);
}

void HistoryModel::select(const QString &connection, const ChangeQuery &query)
{
    clear();
    // The false keeps Qt from opening the connection here if it is not open.
    QSqlDatabase db = QSqlDatabase::database(connection, false);
    QSqlQuery q(db);
    // The meaning column is filled in data(); the query gives it a place.
    prepareChangeQuery(q,
                       QStringLiteral("utc_ms, \"user\", port, unit_id, firmware, command,"
                                      " '' AS meaning, reply, %1, before")
                           .arg(HistoryStore::outcomeSql()),
                       query);
    // QSqlQueryModel moves back and forth in the result and refuses a forward-only query. This
    // must be set before exec().
    q.setForwardOnly(false);
    q.exec();
    setQuery(std::move(q));
}

void HistoryModel::setEntries(const QList<ChangeEntry> &entries)
{
    clear();
    // The flag and the list change inside one reset, so a view does not see the row count of one
    // source with the data of the other.
    beginResetModel();
    m_hasEntries = true;
    m_entries = entries;
    endResetModel();
}

void HistoryModel::clear()
{
    if (m_hasEntries) {
        beginResetModel();
        // Dropped before the base class clears itself, so from then on the row and column counts
        // come from the query side.
        m_hasEntries = false;
        m_entries.clear();
        endResetModel();
    }
    QSqlQueryModel::clear();
}

int HistoryModel::rowCount(const QModelIndex &parent) const
{
    if (!m_hasEntries)
        return QSqlQueryModel::rowCount(parent);
    return parent.isValid() ? 0 : int(m_entries.size());
}

int HistoryModel::columnCount(const QModelIndex &parent) const
{
    if (!m_hasEntries)
        return QSqlQueryModel::columnCount(parent);
    // Before is the last column, number 9, which makes ten. A column added after it must be
    // counted here.
    return parent.isValid() ? 0 : Before + 1;
}

bool HistoryModel::canFetchMore(const QModelIndex &parent) const
{
    return !m_hasEntries && QSqlQueryModel::canFetchMore(parent);
}

QVariant HistoryModel::entryData(const ChangeEntry &e, int column) const
{
    switch (column) {
    case Time:
        return HistoryExport::utcText(e.utcMs);
    case User:
        return e.user;
    case Port:
        return e.port;
    case UnitId:
        return e.unitId;
    case Firmware:
        return e.firmware;
    case Command:
        return e.command;
    case Meaning:
        return HistoryExport::meaningOfCommand(e.command);
    case Reply:
        return e.reply;
    case Result:
        return HistoryExport::resultText(e.outcome);
    case Before:
        return e.before;
    default:
        return {};
    }
}

QVariant HistoryModel::data(const QModelIndex &index, int role) const
{
    if (m_hasEntries) {
        if (role != Qt::DisplayRole || !index.isValid() || index.row() >= m_entries.size())
            return {};
        return entryData(m_entries.at(index.row()), index.column());
    }
    if (role != Qt::DisplayRole || !index.isValid())
        return QSqlQueryModel::data(index, role);
    const QVariant raw = QSqlQueryModel::data(index, role);
    switch (index.column()) {
    case Time:
        return HistoryExport::utcText(raw.toLongLong());
    case Meaning:
        // The query leaves this column empty, so the text is made from the Command cell of the
        // same row. this-> is needed because the parameter hides index().
        return HistoryExport::meaningOfCommand(
            QSqlQueryModel::data(this->index(index.row(), Command), role).toString());
    case Result:
        return HistoryExport::resultText(raw.toString());
    default:
        return raw;
    }
}

QVariant HistoryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
        // These names must follow the order of the Column enum too; a section beyond them gets the
        // base class's header.
        const QStringList names = HistoryExport::entryHeader();
        if (section >= 0 && section < names.size())
            return names.at(section);
    }
    return QSqlQueryModel::headerData(section, orientation, role);
}
