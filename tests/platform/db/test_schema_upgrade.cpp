// A shop's database made by an earlier build: it opens (with its smaller pages) and is brought up
// to the current schema in one transaction, keeping every record; a new database is current
// from the start and has the larger pages.
// sqlite3_key, to make a database the way an earlier build did.
#define SQLITE_HAS_CODEC 1
#include "tests/platform/db/db_test_util.h"

#include <sqlite3.h>

#include <QFile>

using namespace wf;
using wf::test::FreshDatabase;
using wf::test::must_execute;

namespace {

// One number from a statement run directly (PRAGMA included); -1 when there is none.
qint64 number(Connection& c, const char* sql)
{
    sqlite3_stmt* st = nullptr;
    qint64 v = -1;
    if (sqlite3_prepare_v2(c.handle(), sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        v = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    return v;
}

bool has_index(Connection& c, const QString& name)
{
    return test::scalar(c, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name = ?"),
                        {name}) == 1;
}

// A database as the first builds made it: SQLCipher's default page size, schema version 1,
// the index wxd_id where wxd_list and wxd_kh_id now stand, and a customer with an order.
bool make_earlier_database(const QString& path)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
        sqlite3_close(db);
        return false;
    }
    QByteArray password = database_password();
    const QString script = schema_sql() + QStringLiteral(
        "DROP INDEX wxd_list; DROP INDEX wxd_kh_id; CREATE INDEX wxd_id ON wxd (id);"
        "PRAGMA user_version = 1;"
        "INSERT INTO khb (id, khmc) VALUES (7, '京A12345');"
        "INSERT INTO wxd (id, kh_id, jdrq) VALUES (3, 7, '2024-03-05 00:00:00');"
        "INSERT INTO sfmx (wxd_id, sfxm, je) VALUES (3, '机油', 91.5);");
    const bool ok = sqlite3_key(db, password.constData(), int(password.size())) == SQLITE_OK &&
                    sqlite3_exec(db, script.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

class SchemaUpgrade : public ::testing::Test {
protected:
    void SetUp() override
    {
        set_run_directory(dir.path());
        path = dir.filePath(QStringLiteral("db.accdb"));
        ASSERT_TRUE(make_earlier_database(path));
    }
    void TearDown() override { set_run_directory(QString()); }

    QTemporaryDir dir;
    QString path;
};

}  // namespace

TEST_F(SchemaUpgrade, AnEarlierDatabaseIsBroughtUpToDateAndKeepsItsRecords)
{
    ASSERT_GE(schema_version(), 2);
    Connection c;
    ASSERT_TRUE(connect_database(c, path)) << c.error_text().toStdString();
    EXPECT_EQ(number(c, "PRAGMA page_size"), 1024);
    bool upgraded = false;
    QString error;
    ASSERT_TRUE(upgrade_database(c, &error, &upgraded)) << error.toStdString();
    EXPECT_TRUE(upgraded);
    EXPECT_EQ(number(c, "PRAGMA user_version"), schema_version());
    EXPECT_TRUE(has_index(c, QStringLiteral("wxd_list")));
    EXPECT_TRUE(has_index(c, QStringLiteral("wxd_kh_id")));
    EXPECT_FALSE(has_index(c, QStringLiteral("wxd_id")));
    EXPECT_EQ(test::scalar(c, QStringLiteral("SELECT kh_id FROM wxd WHERE id = 3")), 7);
    EXPECT_EQ(test::scalar(c, QStringLiteral("SELECT count(*) FROM sfmx")), 1);
    // The totals are still kept.
    must_execute(c, QStringLiteral("INSERT INTO sfmx (wxd_id, je) VALUES (3, 8.5)"));
    EXPECT_EQ(test::scalar(c, QStringLiteral("SELECT CAST(hj AS INTEGER) FROM sfmx_hj WHERE wxd_id = 3")), 100);

    // Once current, opening it again changes nothing; it still opens with its own page size.
    c.close();
    ASSERT_TRUE(connect_database(c, path));
    ASSERT_TRUE(upgrade_database(c, &error, &upgraded));
    EXPECT_FALSE(upgraded);
    EXPECT_EQ(number(c, "PRAGMA page_size"), 1024);
}

TEST_F(SchemaUpgrade, AnUpgradeThatCannotBeWrittenLeavesTheDatabaseAsItWas)
{
    Connection holder;
    ASSERT_TRUE(connect_database(holder, path));
    ASSERT_TRUE(holder.begin());  // another program holds the file for writing
    Connection c;
    c.set_busy_timeout(50);
    ASSERT_TRUE(connect_database(c, path));
    bool upgraded = true;
    QString error;
    EXPECT_FALSE(upgrade_database(c, &error, &upgraded));
    EXPECT_FALSE(upgraded);
    EXPECT_FALSE(error.isEmpty());
    ASSERT_TRUE(holder.rollback());
    EXPECT_EQ(number(c, "PRAGMA user_version"), 1);
    EXPECT_TRUE(has_index(c, QStringLiteral("wxd_id")));
    EXPECT_FALSE(has_index(c, QStringLiteral("wxd_list")));
    // Tried again once the file is free, it succeeds.
    ASSERT_TRUE(upgrade_database(c, &error, &upgraded)) << error.toStdString();
    EXPECT_TRUE(upgraded);
}

TEST(SchemaOfNewDatabases, CurrentWithLargerPages)
{
    FreshDatabase db;
    Connection c;
    ASSERT_TRUE(connect_database(c, db.path));
    EXPECT_EQ(number(c, "PRAGMA page_size"), kCipherPageSize);
    EXPECT_EQ(number(c, "PRAGMA user_version"), schema_version());
    bool upgraded = true;
    QString error;
    EXPECT_TRUE(upgrade_database(c, &error, &upgraded));
    EXPECT_FALSE(upgraded);
}
