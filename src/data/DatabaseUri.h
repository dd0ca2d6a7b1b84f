#pragma once

#include <QSqlDatabase>
#include <QString>

// Where the database lives, as the datapath setting names it: a SQLite file path, or a PostgreSQL connection URI
// (postgresql://user:password@host:port/dbname?param=value, libpq's parameters allowed). This is the one place that
// turns datapath into a Qt driver and its connection options.
class DatabaseUri
{
public:
    enum class Engine { Sqlite, Postgres };

    static DatabaseUri parse(const QString &datapath);

    Engine engine() const { return m_engine; }
    bool isServer() const { return m_engine == Engine::Postgres; }
    // Empty when datapath is usable; otherwise why not (a malformed URI).
    const QString &error() const { return m_error; }

    // The file of a SQLite database.
    const QString &filePath() const { return m_filePath; }
    // The parts of a server URI; port -1 and empty texts leave libpq's defaults (and its environment) in charge.
    const QString &host() const { return m_host; }
    int port() const { return m_port; }
    const QString &databaseName() const { return m_databaseName; }
    const QString &userName() const { return m_userName; }
    const QString &password() const { return m_password; }
    // The other URI parameters as libpq keywords, "key='value'" separated by ";" for Qt's driver.
    const QString &options() const { return m_options; }

    QString driverName() const;
    // The URI without its password, or the file path: what messages show.
    QString displayName() const;

    // Adds a connection named connectionName set up for this database (not yet open).
    QSqlDatabase addConnection(const QString &connectionName) const;

private:
    Engine m_engine = Engine::Sqlite;
    QString m_datapath;
    QString m_error;
    QString m_filePath;
    QString m_host;
    int m_port = -1;
    QString m_databaseName;
    QString m_userName;
    QString m_password;
    QString m_options;
};
