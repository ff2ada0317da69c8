#pragma once

#include "history/historylocation.h"

#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

// The PostgreSQL server of the tests: tools/test.sh starts a throw-away one
// (tools/pg-test-server.sh) and hands its URI over in TXSETUP_TEST_POSTGRES.
// A test that needs it fails without it, saying how to start it.
inline QString testServerUri()
{
    return qEnvironmentVariable("TXSETUP_TEST_POSTGRES");
}

#define REQUIRE_TEST_SERVER()                                                                      \
    do {                                                                                           \
        if (testServerUri().isEmpty())                                                             \
            QFAIL("TXSETUP_TEST_POSTGRES is not set: run the suite with tools/test.sh, or start "  \
                  "a server with 'sh tools/pg-test-server.sh start /tmp/txpg' and export the URI " \
                  "it prints as TXSETUP_TEST_POSTGRES (stop it with 'sh tools/pg-test-server.sh "  \
                  "stop /tmp/txpg')");                                                             \
    } while (false)

// A connection of the tests' own, for what no program of ours does (making
// an earlier version's database, editing entries behind the triggers, as a
// superuser could). On a server it is the test server's superuser.
class AdminDb
{
public:
    explicit AdminDb(const QString &location)
        : m_name(QStringLiteral("admin-%1").arg(QUuid::createUuid().toString()))
    {
        QString error;
        const std::optional<HistoryLocation> l = HistoryLocation::parse(location, {}, &error);
        QSqlDatabase db;
        if (l && l->isServer()) {
            db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_name);
            db.setHostName(l->host);
            db.setPort(l->port);
            db.setUserName(l->user);
            db.setDatabaseName(l->database);
        } else {
            db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
            db.setDatabaseName(location);
        }
        db.open();
    }
    ~AdminDb()
    {
        {
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }
    AdminDb(const AdminDb &) = delete;
    AdminDb &operator=(const AdminDb &) = delete;

    // The error text, empty when the statement went through.
    QString exec(const QString &sql)
    {
        QSqlQuery q(QSqlDatabase::database(m_name, false));
        return q.exec(sql) ? QString() : q.lastError().text();
    }
    // The first column of the first row.
    QVariant value(const QString &sql)
    {
        QSqlQuery q(QSqlDatabase::database(m_name, false));
        return q.exec(sql) && q.next() ? q.value(0) : QVariant();
    }

private:
    QString m_name;
};

// A database of its own on the test server, for one test (tests run at the
// same time share the server), dropped afterwards.
class TestServerDatabase
{
public:
    TestServerDatabase()
    {
        const QString base = testServerUri();
        QString error;
        const std::optional<HistoryLocation> l = HistoryLocation::parse(base, {}, &error);
        if (!l || !l->isServer())
            return;
        m_base = base;
        m_database =
            QStringLiteral("txtest_%1").arg(QUuid::createUuid().toString(QUuid::Id128).left(16));
        AdminDb admin(base);
        m_error = admin.exec(QStringLiteral("CREATE DATABASE %1").arg(m_database));
        if (!m_error.isEmpty())
            return;
        m_uri = QStringLiteral("postgresql://%1@%2/%3%4")
                    .arg(l->user, l->host.startsWith(QLatin1Char('/')) ? QString() : l->host,
                         m_database,
                         l->host.startsWith(QLatin1Char('/')) ? QStringLiteral("?host=") + l->host
                                                              : QString());
        if (l->port > 0 && !l->host.startsWith(QLatin1Char('/')))
            m_uri.replace(l->host + QLatin1Char('/'),
                          l->host + QStringLiteral(":%1/").arg(l->port));
        else if (l->port > 0)
            m_uri += QStringLiteral("&port=%1").arg(l->port);
    }
    ~TestServerDatabase()
    {
        if (m_uri.isEmpty())
            return;
        AdminDb admin(m_base);
        admin.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_database));
    }
    TestServerDatabase(const TestServerDatabase &) = delete;
    TestServerDatabase &operator=(const TestServerDatabase &) = delete;

    // Empty when it could not be made (error()).
    QString uri() const { return m_uri; }
    QString error() const { return m_error; }

private:
    QString m_base;
    QString m_database;
    QString m_uri;
    QString m_error;
};
