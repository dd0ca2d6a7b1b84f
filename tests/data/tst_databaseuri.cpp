#include "DatabaseUri.h"

#include <QTest>

class TestDatabaseUri : public QObject
{
    Q_OBJECT

private slots:
    void parse_data()
    {
        QTest::addColumn<QString>("datapath");
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("database");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("options");
        QTest::addColumn<QString>("shown"); // the display name: never the password

        QTest::newRow("file") << "/srv/kelvo/kelvo.mdb" << "QSQLITE" << "" << -1 << "" << "" << "" << ""
                              << "/srv/kelvo/kelvo.mdb";
        QTest::newRow("file named like a scheme") << "postgresql.mdb" << "QSQLITE" << "" << -1 << "" << "" << "" << ""
                                                  << "postgresql.mdb";
        QTest::newRow("full") << "postgresql://merleg@db.telep.hu:5433/kelvo" << "QPSQL" << "db.telep.hu" << 5433
                              << "kelvo" << "merleg" << "" << "" << "postgresql://merleg@db.telep.hu:5433/kelvo";
        QTest::newRow("short scheme, defaults") << "postgres://" << "QPSQL" << "" << -1 << "" << "" << "" << ""
                                                << "postgres://";
        QTest::newRow("password, encoded") << "postgresql://merleg:j%C3%B3%40x@szerver/kelvo" << "QPSQL" << "szerver"
                                           << -1 << "kelvo" << "merleg" << "jó@x" << ""
                                           << "postgresql://merleg@szerver/kelvo";
        QTest::newRow("socket folder and user as parameters")
            << "postgresql:///kelvo?host=/run/kelvo&user=postgres" << "QPSQL" << "/run/kelvo" << -1 << "kelvo"
            << "postgres" << "" << "" << "postgresql:///kelvo?host=/run/kelvo&user=postgres";
        QTest::newRow("password parameter hidden")
            << "postgresql://szerver/kelvo?password=titok&port=6000" << "QPSQL" << "szerver" << 6000 << "kelvo" << ""
            << "titok" << "" << "postgresql://szerver/kelvo?port=6000";
        QTest::newRow("other libpq parameters quoted")
            << "postgresql://szerver/kelvo?sslmode=require&application_name=o'k" << "QPSQL" << "szerver" << -1
            << "kelvo" << "" << "" << "sslmode='require';application_name='o\\'k'"
            << "postgresql://szerver/kelvo?sslmode=require&application_name=o'k";
    }
    void parse()
    {
        QFETCH(QString, datapath);
        const DatabaseUri uri = DatabaseUri::parse(datapath);
        QCOMPARE(uri.error(), QString());
        QTEST(uri.driverName(), "driver");
        QTEST(uri.host(), "host");
        QTEST(uri.port(), "port");
        QTEST(uri.databaseName(), "database");
        QTEST(uri.userName(), "user");
        QTEST(uri.password(), "password");
        QTEST(uri.options(), "options");
        QTEST(uri.displayName(), "shown");
        QCOMPARE(uri.filePath(), uri.isServer() ? QString() : datapath);
    }

    void malformed_data()
    {
        QTest::addColumn<QString>("datapath");
        QTest::newRow("port not a number") << "postgresql://szerver:kelvo/db";
        QTest::newRow("semicolon in a parameter") << "postgresql://szerver/kelvo?options=a;b";
    }
    void malformed()
    {
        QFETCH(QString, datapath);
        const DatabaseUri uri = DatabaseUri::parse(datapath);
        QVERIFY(uri.isServer());
        QVERIFY(uri.error().startsWith(QStringLiteral("Hibás adatbázis-cím: \"")));
    }
};

QTEST_GUILESS_MAIN(TestDatabaseUri)
#include "tst_databaseuri.moc"
