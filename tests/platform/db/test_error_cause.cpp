// The Chinese cause of the connection's last error, for real failures on a real database file:
// another connection holding it, a read-only or full database, a record deleted meanwhile, a
// reference to a record that is gone, a failed step carried to the commit, a closed connection.
#include "platform/db/db.h"
#include "tests/platform/db/db_test_util.h"

#include <QRegularExpression>

#include <sqlite3.h>

#include <functional>

using namespace wf;
using namespace wf::test;

namespace {

// Each expected cause must match error_cause() character for character, so any change to the
// library's wording has to be repeated here.
const QString kBusy = QStringLiteral("另一台电脑或程序正在使用数据库，请稍后再试。");
const QString kReadOnly = QStringLiteral("数据库文件是只读的，无法写入。请取消只读属性，或让当前用户可以写入它。");
const QString kFull = QStringLiteral("磁盘已满，请腾出磁盘空间后再试。");
const QString kGone = QStringLiteral("要修改的记录已不存在，可能已被其他用户删除。");
const QString kReferenceGone = QStringLiteral("相关的记录已被其他用户删除，或仍有其他记录引用它。");
const QString kRefused = QStringLiteral("数据不符合数据库的规则，没有保存。");
const QString kNotOpen = QStringLiteral("数据库没有打开。");

// One scenario for the first test: a name for SCOPED_TRACE, the steps that cause the failure, and
// the cause the connection must report afterwards.
struct Case {
    const char* name;
    // Makes the failure happen on c (other is a second connection on the same file); returns
    // whether the failing operation reported a failure.
    std::function<bool(Connection& c, Connection& other)> fail;
    QString cause;
};

// Gives c and other their own connections to one fresh database file. Only c gets a short busy
// timeout, so a lock held by other makes c fail soon instead of waiting.
class ErrorCauseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(db.created);
        ASSERT_TRUE(connect_database(c, db.path)) << c.error_text().toStdString();
        ASSERT_TRUE(connect_database(other, db.path)) << other.error_text().toStdString();
        c.set_busy_timeout(50);
        // This customer record is the one that SuccessClearsTheCause later updates; ASSERT_GT
        // stops the test if the insert gave no id.
        customer = add_customer(c, QStringLiteral("沪A00001"));
        ASSERT_GT(customer, 0);
    }

    FreshDatabase db;
    Connection c;
    Connection other;
    qint64 customer = 0;
};

// This is a plain TEST, not the fixture, because every case builds its own database and
// connections. A case that closes the connection, caps the page count or adds a trigger therefore
// cannot affect the cases after it.
TEST(ErrorCause, EachFailureNamesItsCauseInChinese)
{
    const Case cases[] = {
        {"another connection writes", [](Connection& c, Connection& o) {
             // BEGIN IMMEDIATE gives the other connection the write lock, so c's begin finds the
             // file busy. The lambda returns true only if the other begin succeeded and c's begin
             // failed, so a setup that fails for the wrong reason stops at the ASSERT on fail.
             return o.execute(QStringLiteral("BEGIN IMMEDIATE")) && !c.begin();
         }, kBusy},
        {"another connection holds the file", [](Connection& c, Connection& o) {
             // Here the other connection takes an exclusive lock and writes, so c's plain insert
             // outside any transaction also cannot get the file.
             return o.execute(QStringLiteral("BEGIN EXCLUSIVE")) &&
                    o.execute(QStringLiteral("INSERT INTO khb (khmc) VALUES ('X')")) &&
                    !c.execute(QStringLiteral("INSERT INTO khb (khmc) VALUES ('Y')"));
         }, kBusy},
        {"read-only database", [](Connection& c, Connection&) {
             // With query_only on, SQLite rejects every write on this connection with a read-only
             // error, even though the file itself is writable.
             return c.execute(QStringLiteral("PRAGMA query_only = ON")) &&
                    !c.execute(QStringLiteral("INSERT INTO khb (khmc) VALUES ('Y')"));
         }, kReadOnly},
        {"full database", [](Connection& c, Connection&) {
             // The database may not grow beyond the pages it has now.
             if (!c.execute(QStringLiteral("PRAGMA max_page_count = 1"))) return false;
             // Each insert adds 2000 ASCII characters, so 200 inserts need far more pages than the
             // cap allows. The first insert that fails returns true.
             for (int i = 0; i < 200; ++i)
                 if (!c.execute(QStringLiteral("INSERT INTO khb (khmc, bz) VALUES ('Y', ?)"),
                                {QString(2000, QLatin1Char('z'))}))
                     return true;
             // If all 200 inserts succeeded, the cap never took effect and the scenario reports
             // that nothing failed.
             return false;
         }, kFull},
        {"record deleted meanwhile", [](Connection& c, Connection& o) {
             // The record is added through the other connection. The first open on c then shows
             // that c can see it before the other connection deletes it.
             const qint64 id = test::add_customer(o, CustomerRow{QStringLiteral("沪A00002"), {}, {}, {}, {}});
             RecordSet rs(&c);
             if (!rs.open_table(QStringLiteral("khb"), QStringLiteral("id=?"), {id})) return false;
             rs.close();
             if (!o.execute(QStringLiteral("DELETE FROM khb WHERE id=?"), {id})) return false;
             // After the delete the reopened set is empty but still opens. set_text then has no
             // record to change, and that failure must give kGone.
             return rs.open_table(QStringLiteral("khb"), QStringLiteral("id=?"), {id}) &&
                    !rs.set_text(QStringLiteral("bz"), QStringLiteral("改"));
         }, kGone},
        {"a line of an order that is gone", [](Connection& c, Connection&) {
             // A fresh database has no order 4711, so the reference from sfmx.wxd_id is refused.
             return !c.execute(QStringLiteral("INSERT INTO sfmx (wxd_id, sfxm) VALUES (4711, 'x')"));
         }, kReferenceGone},
        {"refused by a rule", [](Connection& c, Connection&) {
             // RAISE(ABORT) in a BEFORE INSERT trigger refuses every insert into khb. The mapping
             // table below files that kind of constraint failure under rule.
             return c.execute(QStringLiteral("CREATE TRIGGER no_khb BEFORE INSERT ON khb BEGIN "
                                             "SELECT RAISE(ABORT, 'refused'); END")) &&
                    !c.execute(QStringLiteral("INSERT INTO khb (khmc) VALUES ('Y')"));
         }, kRefused},
        {"a failed step, reported by the commit", [](Connection& c, Connection&) {
             // The chain is true only if each step had exactly this outcome: begin, a good insert,
             // a refused line, another good insert, then a failed commit. The cause read after the
             // commit must be the reference failure, not one left empty by the last good insert.
             return c.begin() && c.execute(QStringLiteral("INSERT INTO khb (khmc) VALUES ('Y')")) &&
                    !c.execute(QStringLiteral("INSERT INTO sfmx (wxd_id, sfxm) VALUES (4711, 'x')")) &&
                    c.execute(QStringLiteral("INSERT INTO khb (khmc) VALUES ('Z')")) && !c.commit();
         }, kReferenceGone},
        {"a failed step, then the rollback of the scope", [](Connection& c, Connection&) {
             // The return value is computed before t goes out of scope, so the rollback from t's
             // destructor runs before the cause is read. That rollback must not replace the
             // reference cause.
             Transaction t(c);
             return t.begun() && !c.execute(QStringLiteral("INSERT INTO sfmx (wxd_id, sfxm) VALUES (4711, 'x')"));
         }, kReferenceGone},
        {"closed connection", [](Connection& c, Connection&) {
             c.close();
             return !c.begin();
         }, kNotOpen},
    };
    // Any Latin letter in a cause would mean English text or a raw SQLite message got through.
    const QRegularExpression latin(QStringLiteral("[A-Za-z]"));
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        FreshDatabase fresh;
        ASSERT_TRUE(fresh.created);
        Connection mine;
        Connection theirs;
        ASSERT_TRUE(connect_database(mine, fresh.path));
        ASSERT_TRUE(connect_database(theirs, fresh.path));
        mine.set_busy_timeout(50);
        // A newly connected database reports no cause until something fails.
        EXPECT_TRUE(mine.error_cause().isEmpty());
        ASSERT_TRUE(k.fail(mine, theirs)) << mine.error_text().toStdString();
        EXPECT_EQ(mine.error_cause(), k.cause) << mine.error_text().toStdString();
        EXPECT_FALSE(mine.error_cause().contains(latin));
        // theirs is closed once each case is over.
        theirs.close();
    }
}

// The cause goes by the kind of failure, extended codes included: the connection's causes and
// the start-up's texts read the codes through this one mapping.
TEST(ErrorCause, ResultCodesMapToOneCauseEach)
{
    // Each row pairs a SQLite result code with its failure kind and its cause text. Extended codes
    // go with their group: for example, SQLITE_BUSY_SNAPSHOT is busy. SQLITE_PERM counts as
    // read-only. A foreign key failure is reference, while unique and trigger failures are rule.
    // SQLITE_ERROR, whose value is 1, falls through to other, and its number appears in the text.
    const struct {
        int code;
        DbFailure failure;
        QString cause;
    } cases[] = {
        {SQLITE_OK, DbFailure::none, QString()},
        {SQLITE_BUSY, DbFailure::busy, kBusy},
        {SQLITE_BUSY_SNAPSHOT, DbFailure::busy, kBusy},
        {SQLITE_LOCKED_SHAREDCACHE, DbFailure::busy, kBusy},
        {SQLITE_READONLY, DbFailure::read_only, kReadOnly},
        {SQLITE_READONLY_DBMOVED, DbFailure::read_only, kReadOnly},
        {SQLITE_PERM, DbFailure::read_only, kReadOnly},
        {SQLITE_FULL, DbFailure::full, kFull},
        {SQLITE_IOERR_WRITE, DbFailure::io, QStringLiteral("读写数据库文件时出错，请检查磁盘或网络连接。")},
        {SQLITE_NOTADB, DbFailure::damaged, QStringLiteral("数据库文件已损坏或无法识别。")},
        {SQLITE_CORRUPT_VTAB, DbFailure::damaged, QStringLiteral("数据库文件已损坏或无法识别。")},
        {SQLITE_CONSTRAINT_FOREIGNKEY, DbFailure::reference, kReferenceGone},
        {SQLITE_CONSTRAINT_UNIQUE, DbFailure::rule, kRefused},
        {SQLITE_CONSTRAINT_TRIGGER, DbFailure::rule, kRefused},
        {SQLITE_ERROR, DbFailure::other, QStringLiteral("数据库操作失败（错误代码 1）。")},
    };
    for (const auto& k : cases) {
        // The trace prints the numeric code of a row that fails.
        SCOPED_TRACE(k.code);
        EXPECT_EQ(db_failure(k.code), k.failure);
        EXPECT_EQ(error_cause(k.code), k.cause);
    }
}

TEST_F(ErrorCauseTest, SuccessClearsTheCause)
{
    // The other connection keeps the write lock until its COMMIT below.
    ASSERT_TRUE(other.execute(QStringLiteral("BEGIN IMMEDIATE")));
    EXPECT_FALSE(c.begin());
    EXPECT_EQ(c.error_cause(), kBusy);
    ASSERT_TRUE(other.execute(QStringLiteral("COMMIT")));
    // Once the other computer is done, the same save goes through and leaves no cause behind.
    ASSERT_TRUE(c.begin());
    // The successful begin alone clears the busy cause from the failed begin before it.
    EXPECT_TRUE(c.error_cause().isEmpty());
    must_execute(c, QStringLiteral("UPDATE khb SET bz = 'x' WHERE id = ?"), {customer});
    EXPECT_TRUE(c.commit());
    // A successful commit also leaves the cause empty.
    EXPECT_TRUE(c.error_cause().isEmpty());
}

}  // namespace
