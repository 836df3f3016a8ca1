// The schema upgrade at start: every earlier shape of a shop's database (earlier builds, another
// tool's file, one that an earlier upgrade stamped current without its totals table) is brought
// to the current schema in one transaction, keeping every record and filling the totals from
// the charge lines; a database that cannot be upgraded now is left exactly as it was, and the
// result says whether the program can still work on it.
#include "tests/support/earlier_database.h"
#include "tests/support/file_flags.h"
#include "tests/platform/db/db_test_util.h"

#include <sqlite3.h>

#include <QFile>
#include <QSet>

#include <unistd.h>

using namespace wf;
using wf::test::set_immutable;
using wf::test::EarlierSchema;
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

QString kind_of(Connection& c, const QString& name)
{
    RecordSet rs(&c);
    if (!rs.open_sql(QStringLiteral("SELECT type FROM sqlite_master WHERE name = ?"), {name}) || rs.eof())
        return QString();
    return rs.text(0);
}

bool has_field(Connection& c, const QString& table, const QString& field)
{
    RecordSet rs(&c);
    return rs.open_sql(QStringLiteral("SELECT * FROM %1 WHERE 0").arg(table)) && rs.field_index(field) >= 0;
}

// "type name" of every table, trigger and index.
QSet<QString> schema_objects(Connection& c)
{
    QSet<QString> objects;
    RecordSet rs(&c);
    if (rs.open_sql(QStringLiteral("SELECT type, name FROM sqlite_master WHERE name NOT LIKE 'sqlite%'")))
        for (; !rs.eof(); rs.move_next())
            objects.insert(rs.text(0) + QLatin1Char(' ') + rs.text(1));
    return objects;
}

// The totals table as "order=total" pairs, in order.
QStringList totals(Connection& c)
{
    QStringList rows;
    RecordSet rs(&c);
    if (rs.open_sql(QStringLiteral("SELECT wxd_id, hj FROM sfmx_hj ORDER BY wxd_id")))
        for (; !rs.eof(); rs.move_next())
            rows.append(QStringLiteral("%1=%2").arg(rs.integer(0)).arg(rs.number(1)));
    return rows;
}

class EarlierDatabase {
public:
    explicit EarlierDatabase(EarlierSchema shape)
    {
        set_run_directory(dir.path());
        path = dir.filePath(QStringLiteral("db.accdb"));
        made = test::make_earlier_database(path, shape);
    }
    ~EarlierDatabase() { set_run_directory(QString()); }

    QTemporaryDir dir;
    QString path;
    bool made = false;
};

struct ShapeCase {
    const char* name;
    EarlierSchema shape;
};

const ShapeCase kUpgradable[] = {
    {"Version0WithoutTotals", EarlierSchema::version0_without_totals},
    {"Version0WithStaleTotals", EarlierSchema::version0_with_totals},
    {"Version0WithTriggersAndStaleTotals", EarlierSchema::version0_with_triggers},
    {"OtherTool", EarlierSchema::other_tool},
    {"Version1", EarlierSchema::version1},
    {"StampedWithoutTotals", EarlierSchema::stamped_without_totals},
    {"StampedWithOlderTriggers", EarlierSchema::stamped_with_older_triggers},
};

void PrintTo(const ShapeCase& c, std::ostream* os) { *os << c.name; }

class UpgradeOfEachShape : public ::testing::TestWithParam<ShapeCase> {};

}  // namespace

TEST_P(UpgradeOfEachShape, EndsCurrentWithItsRecordsAndExactTotals)
{
    EarlierDatabase db(GetParam().shape);
    ASSERT_TRUE(db.made);
    Connection c;
    ASSERT_TRUE(connect_database(c, db.path)) << c.error_text().toStdString();
    const SchemaUpgrade r = upgrade_schema(c);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_TRUE(r.upgraded);
    EXPECT_TRUE(r.usable);
    EXPECT_EQ(number(c, "PRAGMA user_version"), schema_version());

    // Every table, trigger and index a new database has.
    QSet<QString> fresh_objects;
    {
        FreshDatabase fresh;
        Connection f;
        ASSERT_TRUE(connect_database(f, fresh.path));
        fresh_objects = schema_objects(f);
    }
    set_run_directory(db.dir.path());
    const QSet<QString> objects = schema_objects(c);
    for (const QString& object : fresh_objects)
        EXPECT_TRUE(objects.contains(object)) << object.toStdString();
    EXPECT_FALSE(objects.contains(QStringLiteral("index wxd_id")));

    // The records as they were, the totals from the lines (stale rows gone).
    EXPECT_EQ(test::scalar(c, QStringLiteral("SELECT kh_id FROM wxd WHERE id = 3")), 7);
    EXPECT_EQ(test::scalar(c, QStringLiteral("SELECT count(*) FROM sfmx")), 3);
    EXPECT_EQ(totals(c), (QStringList{QStringLiteral("3=100"), QStringLiteral("4=20")}));

    // Lines are added, changed, moved and deleted as the order windows do it, the totals kept.
    must_execute(c, QStringLiteral("INSERT INTO sfmx (wxd_id, sfxm, je) VALUES (4, '补胎', 5)"));
    EXPECT_EQ(totals(c), (QStringList{QStringLiteral("3=100"), QStringLiteral("4=25")}));
    must_execute(c, QStringLiteral("UPDATE sfmx SET je = 1.5 WHERE sfxm = '机油'"));
    must_execute(c, QStringLiteral("UPDATE sfmx SET wxd_id = 3 WHERE sfxm = '补胎'"));
    EXPECT_EQ(totals(c), (QStringList{QStringLiteral("3=15"), QStringLiteral("4=20")}));
    must_execute(c, QStringLiteral("DELETE FROM sfmx WHERE wxd_id = 4"));
    EXPECT_EQ(totals(c), (QStringList{QStringLiteral("3=15")}));
    // The fields the windows write exist.
    must_execute(c, QStringLiteral("UPDATE wxd SET xgr = '张三', xgrq = '2024-03-07 10:00:00' WHERE id = 3"));
    must_execute(c, QStringLiteral("UPDATE dyjsz SET db3 = '维修'"));

    // Once current, opening it again changes nothing.
    c.close();
    ASSERT_TRUE(connect_database(c, db.path));
    const SchemaUpgrade again = upgrade_schema(c);
    EXPECT_TRUE(again.ok);
    EXPECT_FALSE(again.upgraded);
}

INSTANTIATE_TEST_SUITE_P(Shapes, UpgradeOfEachShape, ::testing::ValuesIn(kUpgradable),
                         [](const ::testing::TestParamInfo<ShapeCase>& info) { return info.param.name; });

TEST(SchemaUpgrade, AnEarlierDatabaseKeepsItsPageSize)
{
    EarlierDatabase db(EarlierSchema::version1);
    ASSERT_TRUE(db.made);
    Connection c;
    ASSERT_TRUE(connect_database(c, db.path));
    EXPECT_EQ(number(c, "PRAGMA page_size"), 1024);
    ASSERT_TRUE(upgrade_schema(c).upgraded);
    c.close();
    ASSERT_TRUE(connect_database(c, db.path));
    EXPECT_EQ(number(c, "PRAGMA page_size"), 1024);
}

namespace {

struct LockedCase {
    const char* name;
    EarlierSchema shape;
    bool usable;  // whether the program may go on with it as it is
};

const LockedCase kLocked[] = {
    {"WithoutTotalsTable", EarlierSchema::version0_without_totals, false},
    {"OnlyIndexesBehind", EarlierSchema::version1, true},
    {"StampedWithoutTotals", EarlierSchema::stamped_without_totals, false},
};

void PrintTo(const LockedCase& c, std::ostream* os) { *os << c.name; }

class UpgradeOfALockedFile : public ::testing::TestWithParam<LockedCase> {};

}  // namespace

TEST_P(UpgradeOfALockedFile, LeavesItAsItWasAndSaysWhetherItServes)
{
    EarlierDatabase db(GetParam().shape);
    ASSERT_TRUE(db.made);
    Connection c;
    ASSERT_TRUE(connect_database(c, db.path));
    const QSet<QString> before = schema_objects(c);
    const qint64 version = number(c, "PRAGMA user_version");

    Connection holder;
    ASSERT_TRUE(connect_database(holder, db.path));
    ASSERT_TRUE(holder.begin());  // another program holds the file for writing
    c.set_busy_timeout(50);
    const SchemaUpgrade r = upgrade_schema(c);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.upgraded);
    EXPECT_EQ(r.usable, GetParam().usable);
    EXPECT_EQ(r.error_code, SQLITE_BUSY);
    EXPECT_FALSE(r.error.isEmpty());
    ASSERT_TRUE(holder.rollback());
    EXPECT_EQ(number(c, "PRAGMA user_version"), version);
    EXPECT_EQ(schema_objects(c), before);

    // Tried again once the file is free, it succeeds.
    const SchemaUpgrade later = upgrade_schema(c);
    ASSERT_TRUE(later.ok) << later.error.toStdString();
    EXPECT_TRUE(later.upgraded);
}

INSTANTIATE_TEST_SUITE_P(Shapes, UpgradeOfALockedFile, ::testing::ValuesIn(kLocked),
                         [](const ::testing::TestParamInfo<LockedCase>& info) { return info.param.name; });

TEST(SchemaUpgrade, AnotherComputerThatUpgradedMeanwhileIsTakenAsDone)
{
    EarlierDatabase db(EarlierSchema::version0_without_totals);
    ASSERT_TRUE(db.made);
    Connection first, second;
    ASSERT_TRUE(connect_database(first, db.path));
    ASSERT_TRUE(connect_database(second, db.path));
    ASSERT_TRUE(upgrade_schema(first).upgraded);
    const SchemaUpgrade r = upgrade_schema(second);
    EXPECT_TRUE(r.ok);
    EXPECT_FALSE(r.upgraded);
}

TEST(SchemaUpgrade, AFieldNoUpgradeCanAddUndoesEverything)
{
    // wxd without kdsj: its default, the time of the insert, cannot be added to a table.
    EarlierDatabase db(EarlierSchema::other_tool_without_kdsj);
    ASSERT_TRUE(db.made);
    Connection c;
    ASSERT_TRUE(connect_database(c, db.path));
    const SchemaUpgrade r = upgrade_schema(c);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.upgraded);
    EXPECT_FALSE(r.usable);
    EXPECT_EQ(r.unmendable, QStringList{QStringLiteral("wxd.kdsj")});
    // The fields and the table made before it was found are gone again.
    EXPECT_EQ(kind_of(c, QStringLiteral("sfmx_hj")), QStringLiteral("view"));
    EXPECT_FALSE(has_field(c, QStringLiteral("dyjsz"), QStringLiteral("db3")));
    EXPECT_FALSE(has_field(c, QStringLiteral("wxd"), QStringLiteral("xgr")));
    EXPECT_EQ(number(c, "PRAGMA user_version"), 0);
    EXPECT_EQ(test::scalar(c, QStringLiteral("SELECT count(*) FROM sfmx")), 3);
}

TEST(SchemaUpgrade, AReadOnlyFileIsLeftAsItWas)
{
    EarlierDatabase db(EarlierSchema::version0_without_totals);
    ASSERT_TRUE(db.made);
    const bool root = geteuid() == 0;
    const bool read_only = root ? set_immutable(db.path, true) : QFile::setPermissions(db.path, QFile::ReadOwner);
    if (!read_only)
        GTEST_SKIP() << "no way to make a file read-only here";
    Connection c;
    const bool opened = connect_database(c, db.path);
    const SchemaUpgrade r = opened ? upgrade_schema(c) : SchemaUpgrade{};
    const qint64 version = opened ? number(c, "PRAGMA user_version") : -1;
    const QString totals_kind = opened ? kind_of(c, QStringLiteral("sfmx_hj")) : QStringLiteral("?");
    c.close();
    if (root)
        set_immutable(db.path, false);
    ASSERT_TRUE(opened);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.usable);
    EXPECT_EQ(r.error_code, SQLITE_READONLY);
    EXPECT_EQ(version, 0);
    EXPECT_EQ(totals_kind, QString());
}

TEST(SchemaOfNewDatabases, CurrentWithLargerPages)
{
    FreshDatabase db;
    Connection c;
    ASSERT_TRUE(connect_database(c, db.path));
    EXPECT_EQ(number(c, "PRAGMA page_size"), kCipherPageSize);
    EXPECT_EQ(number(c, "PRAGMA user_version"), schema_version());
    const SchemaUpgrade r = upgrade_schema(c);
    EXPECT_TRUE(r.ok);
    EXPECT_TRUE(r.usable);
    EXPECT_FALSE(r.upgraded);
    bool upgraded = true;
    QString error;
    EXPECT_TRUE(upgrade_database(c, &error, &upgraded));
    EXPECT_FALSE(upgraded);
}
