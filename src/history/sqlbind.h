#pragma once

#include <QSqlQuery>
#include <QVariant>

#include <initializer_list>

// Binds the values in order to the prepared query and runs it; values are
// always bound, never pasted into the statement.
inline bool execWith(QSqlQuery &q, std::initializer_list<QVariant> values)
{
    for (const QVariant &v : values)
        q.addBindValue(v);
    return q.exec();
}
