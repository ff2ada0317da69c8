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
    QSqlDatabase db = QSqlDatabase::database(connection, false);
    QSqlQuery q(db);
    // The meaning column is filled in data(); the query gives it a place.
    prepareChangeQuery(q,
                       QStringLiteral("utc_ms, \"user\", port, unit_id, firmware, command,"
                                      " '' AS meaning, reply, %1, before")
                           .arg(HistoryStore::outcomeSql()),
                       query);
    q.setForwardOnly(false);
    q.exec();
    setQuery(std::move(q));
}

QVariant HistoryModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid())
        return QSqlQueryModel::data(index, role);
    const QVariant raw = QSqlQueryModel::data(index, role);
    switch (index.column()) {
    case Time:
        return HistoryExport::utcText(raw.toLongLong());
    case Meaning:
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
        const QStringList names = HistoryExport::entryHeader();
        if (section >= 0 && section < names.size())
            return names.at(section);
    }
    return QSqlQueryModel::headerData(section, orientation, role);
}
