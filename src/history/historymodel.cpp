#include "historymodel.h"

#include "historyexport.h"

#include <QSqlDatabase>
#include <QSqlQuery>

HistoryModel::HistoryModel(QObject *parent) : QSqlQueryModel(parent) {}

void HistoryModel::select(const QString &connection, const QString &unitId, qint64 fromMs,
                          qint64 toMs)
{
    QSqlDatabase db = QSqlDatabase::database(connection, false);
    QSqlQuery q(db);
    // The meaning column is filled in data(); the query gives it a place.
    QString sql = QStringLiteral(
        "SELECT utc_ms, user, port, unit_id, firmware, command, '' AS meaning, reply,"
        " ok, before FROM changes WHERE 1=1");
    if (!unitId.isEmpty())
        sql += QStringLiteral(" AND unit_id = :unit");
    if (fromMs > 0)
        sql += QStringLiteral(" AND utc_ms >= :from");
    if (toMs > 0)
        sql += QStringLiteral(" AND utc_ms <= :to");
    sql += QStringLiteral(" ORDER BY id DESC");
    q.prepare(sql);
    if (!unitId.isEmpty())
        q.bindValue(QStringLiteral(":unit"), unitId);
    if (fromMs > 0)
        q.bindValue(QStringLiteral(":from"), fromMs);
    if (toMs > 0)
        q.bindValue(QStringLiteral(":to"), toMs);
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
        return raw.toBool() ? QStringLiteral("OK") : QStringLiteral("failed");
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
