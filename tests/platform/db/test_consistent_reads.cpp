// What one user action reads: the count and every row of a record set come from one state of
// the database, while another program tries to delete rows between its chunks; a write of this
// program inside the action still goes through; a read that breaks off (another program holds
// the file) stays failed until the record set is opened again and never hands out an empty
// record; a second text counted in place of the list counts by its own text and parameters.
// sqlite3_key: another program's connection to the same file.
#define SQLITE_HAS_CODEC 1
#include "tests/platform/db/db_test_util.h"

#include <sqlite3.h>

#include "tests/support/connection_inside.h"
#include "tests/support/other_program.h"

#include <QElapsedTimer>

#include <vector>

using namespace wf;
using wf::test::FreshDatabase;
using wf::test::must_execute;
using wf::test::OtherWrite;
using wf::test::OtherProgram;

namespace {

constexpr int kOrders = 3000;
// The statistics' form: ordered by the key, so the record set reads it in keyed chunks.
const QString kByKey = QStringLiteral(
    "select wxd.id, wxd.jdrq, wxd.bz, khb.khmc, sfmx_hj.hj from wxd left join sfmx_hj on sfmx_hj.wxd_id = wxd.id "
    "left join khb on wxd.kh_id = khb.id order by wxd.id");

class ConsistentReads : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(connect_database(conn, db.path));
        ASSERT_TRUE(conn.begin());
        must_execute(conn, QStringLiteral("INSERT INTO khb (khmc) VALUES ('京A00001')"));
        must_execute(conn, QStringLiteral(
            "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < %1) "
            "INSERT INTO wxd (kh_id, jdrq, bz, gls) SELECT 1, '2024-01-02 00:00:00', 'order ' || i, (i * 37) % 1000 "
            "FROM c").arg(kOrders));
        must_execute(conn, QStringLiteral("INSERT INTO sfmx (wxd_id, je) SELECT id, id % 100 FROM wxd"));
        ASSERT_TRUE(conn.commit());
    }
    void TearDown() override { RecordSet::end_reads(); }

    FreshDatabase db;
    Connection conn;
};

// Every id the record set gives from its current record to its end, stopping where it says eof.
std::vector<qint64> read_on(RecordSet& rs)
{
    std::vector<qint64> ids;
    for (; !rs.eof(); rs.move_next()) ids.push_back(rs.integer(0));
    return ids;
}

}  // namespace

TEST_F(ConsistentReads, OneUserActionReadsOneStateWhileAnotherProgramDeletes)
{
    OtherProgram other(db.path, conn.cipher_page_size());
    ASSERT_TRUE(other.ok());
    OtherWrite b{&other, "DELETE FROM wxd WHERE id > 2000", 16};
    sqlite3_trace_v2(conn.handle(), SQLITE_TRACE_STMT | SQLITE_TRACE_ROW, test::between_chunks, &b);
    RecordSet rs(&conn);
    ASSERT_TRUE(rs.open_sql(kByKey));
    const std::vector<qint64> ids = read_on(rs);
    sqlite3_trace_v2(conn.handle(), 0, nullptr, nullptr);

    // The other program came between two chunks and could not delete: this action's read holds.
    EXPECT_EQ(b.result, SQLITE_BUSY);
    EXPECT_FALSE(rs.failed());
    EXPECT_EQ(rs.record_count(), kOrders);
    ASSERT_EQ(int(ids.size()), kOrders);
    for (int k = 0; k < kOrders; ++k) ASSERT_EQ(ids[size_t(k)], k + 1) << "at " << k;

    // Once the program waits for the user, the other program's delete goes through, and the next
    // action counts and reads the new state.
    RecordSet::end_reads();
    EXPECT_FALSE(test::reading(conn));
    EXPECT_EQ(other.run("DELETE FROM wxd WHERE id > 2000"), SQLITE_OK);
    ASSERT_TRUE(rs.open_sql(kByKey));
    EXPECT_EQ(rs.record_count(), 2000);
    EXPECT_EQ(read_on(rs).size(), size_t(2000));
}

TEST_F(ConsistentReads, AWriteOfThisProgramInsideTheActionGoesThrough)
{
    RecordSet rs(&conn);
    ASSERT_TRUE(rs.open_sql(kByKey));
    for (int k = 0; k < 40; ++k, rs.move_next()) ASSERT_EQ(rs.integer(0), k + 1);
    EXPECT_TRUE(test::reading(conn));
    // The write ends the read first: it is stored at once, not held back in the read.
    must_execute(conn, QStringLiteral("DELETE FROM wxd WHERE id > ?"), {kOrders - 10});
    EXPECT_FALSE(test::reading(conn));
    OtherProgram other(db.path, conn.cipher_page_size());
    EXPECT_EQ(other.run("BEGIN EXCLUSIVE; COMMIT"), SQLITE_OK);  // nothing of this program holds the file

    // Reading on comes from the new state: the ten deleted orders are not there, and the record
    // set says so at the first of them instead of handing out empty records.
    const std::vector<qint64> rest = read_on(rs);
    EXPECT_EQ(int(rest.size()), kOrders - 10 - 40);
    for (qint64 id : rest) ASSERT_GT(id, 0);
    EXPECT_TRUE(rs.failed());
}

TEST_F(ConsistentReads, AReadThatBreaksOffStaysFailedUntilOpenedAgain)
{
    conn.set_busy_timeout(0);
    OtherProgram other(db.path, conn.cipher_page_size());
    ASSERT_TRUE(other.ok());
    RecordSet rs(&conn);
    ASSERT_TRUE(rs.open_sql(kByKey));
    for (int k = 0; k < 40; ++k, rs.move_next()) ASSERT_EQ(rs.integer(0), k + 1);

    // The user action ends; another program takes the file before the next one reads on.
    RecordSet::end_reads();
    ASSERT_EQ(other.run("BEGIN EXCLUSIVE"), SQLITE_OK);
    // The rows read in the last action come as they were; the first that needs the file ends
    // the records instead of coming as an empty one.
    const std::vector<qint64> more = read_on(rs);
    EXPECT_LT(int(more.size()), kOrders - 40);
    for (size_t k = 0; k < more.size(); ++k) ASSERT_EQ(more[k], qint64(41 + k));
    EXPECT_TRUE(rs.failed());
    EXPECT_EQ(rs.failure_cause(), QStringLiteral("另一台电脑或程序正在使用数据库，请稍后再试。"));
    EXPECT_EQ(rs.integer(0), 0);

    // The other program lets go and this program's next statement succeeds, clearing the
    // connection's error: the record set still knows its read broke off.
    ASSERT_EQ(other.run("COMMIT"), SQLITE_OK);
    must_execute(conn, QStringLiteral("UPDATE xmfl SET px = px"));
    EXPECT_EQ(conn.error_code(), 0);
    EXPECT_TRUE(rs.failed());
    EXPECT_TRUE(rs.eof());
    rs.close();
    EXPECT_TRUE(rs.failed());

    // Opened again in the next user action, it reads whole.
    RecordSet::end_reads();
    ASSERT_TRUE(rs.open_sql(kByKey));
    EXPECT_FALSE(rs.failed());
    EXPECT_TRUE(rs.failure_cause().isEmpty());
    EXPECT_EQ(int(read_on(rs).size()), kOrders);

    // An open that fails is a failed read as well.
    RecordSet::end_reads();
    ASSERT_EQ(other.run("BEGIN EXCLUSIVE"), SQLITE_OK);
    EXPECT_FALSE(rs.open_sql(kByKey));
    EXPECT_TRUE(rs.failed());
    EXPECT_EQ(rs.failure_cause(), QStringLiteral("另一台电脑或程序正在使用数据库，请稍后再试。"));
    EXPECT_TRUE(rs.eof());
    ASSERT_EQ(other.run("COMMIT"), SQLITE_OK);
}

// A record set told to count by another text counts by that text with its own parameters. The
// count text here deliberately finds other rows than the list, so that the count shows which
// text and which parameters were used.
TEST_F(ConsistentReads, CountsByTheCountTextWithItsOwnParameters)
{
    const QString list = QStringLiteral("select * from wxd where gls > ? order by wxd.id desc");
    const QString count_by = QStringLiteral("select * from wxd where wxd.id > ? order by wxd.id desc");
    auto count_of = [&](const QString& sql, int bound) {
        return int(test::scalar(conn, QStringLiteral("select count(*) from (") + sql + u')', {bound}));
    };
    const int expected = count_of(count_by, 2500);
    ASSERT_EQ(expected, 500);
    // Every other way of counting gives another number.
    ASSERT_NE(count_of(list, 100), expected);
    ASSERT_NE(count_of(list, 2500), expected);
    ASSERT_NE(count_of(count_by, 100), expected);

    RecordSet rs(&conn);
    ASSERT_TRUE(rs.open_sql(list, {100}, count_by, {2500})) << conn.error_text().toStdString();
    EXPECT_EQ(rs.record_count(), expected);
    // The rows still come from the list's text.
    EXPECT_GT(rs.integer(QStringLiteral("gls")), 100);
}

// A record that another computer deleted between two actions of a list is named as a read's
// failure, not as a save's.
TEST_F(ConsistentReads, ARecordGoneMeanwhileIsNamedAsARead)
{
    OtherProgram other(db.path, conn.cipher_page_size());
    ASSERT_TRUE(other.ok());
    RecordSet rs(&conn);
    ASSERT_TRUE(rs.open_sql(kByKey));
    ASSERT_TRUE(rs.move_to(40));
    RecordSet::end_reads();
    ASSERT_EQ(other.run("DELETE FROM wxd WHERE id > 100"), SQLITE_OK);

    const std::vector<qint64> rest = read_on(rs);
    EXPECT_EQ(int(rest.size()), 100 - 40);
    EXPECT_TRUE(rs.failed());
    EXPECT_EQ(rs.failure_cause(), QStringLiteral("要读取的记录已不存在，可能已被另一台电脑删除，请重新查询。"));
}

// The cause of a read that could not begin is that read's own failure, not an error an earlier
// statement left on the connection.
TEST_F(ConsistentReads, AReadThatCannotBeginNamesItsOwnCause)
{
    conn.set_busy_timeout(0);
    OtherProgram other(db.path, conn.cipher_page_size());
    ASSERT_TRUE(other.ok());
    RecordSet rs(&conn);
    ASSERT_TRUE(rs.open_sql(kByKey));
    // A save of this action failed: a line of an order that is not there.
    EXPECT_FALSE(conn.execute(QStringLiteral("INSERT INTO sfmx (wxd_id, sfxm) VALUES (999999, 'x')")));
    ASSERT_EQ(conn.error_cause(), QStringLiteral("相关的记录已被其他用户删除，或仍有其他记录引用它。"));
    RecordSet::end_reads();
    ASSERT_EQ(other.run("BEGIN EXCLUSIVE"), SQLITE_OK);

    EXPECT_FALSE(rs.move_to(1500));
    EXPECT_TRUE(rs.eof());
    EXPECT_EQ(rs.failure_cause(), QStringLiteral("另一台电脑或程序正在使用数据库，请稍后再试。"));
    ASSERT_EQ(other.run("COMMIT"), SQLITE_OK);
}

namespace {

int count_statements(unsigned, void* context, void*, void*)
{
    ++*static_cast<int*>(context);
    return 0;
}

}  // namespace

// eof() answers from what the record set holds: it runs no statement, and so neither waits for
// a held file nor changes the record set's failure, whatever the current record.
TEST_F(ConsistentReads, EofRunsNoStatement)
{
    conn.set_busy_timeout(2000);
    OtherProgram other(db.path, conn.cipher_page_size());
    ASSERT_TRUE(other.ok());
    RecordSet rs(&conn);
    ASSERT_TRUE(rs.open_sql(kByKey));
    ASSERT_TRUE(rs.move_to(40));
    RecordSet::end_reads();
    ASSERT_EQ(other.run("BEGIN EXCLUSIVE"), SQLITE_OK);

    int statements = 0;
    sqlite3_trace_v2(conn.handle(), SQLITE_TRACE_STMT, count_statements, &statements);
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(rs.eof());  // read by the move, in the action before
    EXPECT_EQ(rs.integer(0), 41);
    EXPECT_FALSE(rs.failed());
    EXPECT_EQ(statements, 0);
    EXPECT_LT(timer.elapsed(), 500);

    // The move to a record not read yet is what reads (and fails); eof() then says so.
    conn.set_busy_timeout(0);
    EXPECT_FALSE(rs.move_to(2000));
    EXPECT_GT(statements, 0);
    statements = 0;
    EXPECT_TRUE(rs.eof());
    EXPECT_TRUE(rs.failed());
    EXPECT_EQ(rs.integer(0), 0);
    // A record read before stays readable and is no end.
    ASSERT_TRUE(rs.move_to(41));
    EXPECT_FALSE(rs.eof());
    EXPECT_EQ(rs.integer(0), 42);
    EXPECT_EQ(statements, 0);
    sqlite3_trace_v2(conn.handle(), 0, nullptr, nullptr);
    ASSERT_EQ(other.run("COMMIT"), SQLITE_OK);
}

// A whole-result read in one pass: every row, its count afterwards; one that breaks off part way
// is failed with the rows before the break only, and a text the database refuses fails too.
TEST_F(ConsistentReads, AOnePassReadIsWholeOrFailed)
{
    RecordSet rs(&conn);
    std::vector<qint64> ids;
    const auto take = [&](const RecordSet::Fields& f) { ids.push_back(f.integer(0)); };
    ASSERT_TRUE(rs.read_sql(kByKey, {}, take));
    EXPECT_FALSE(rs.failed());
    ASSERT_EQ(int(ids.size()), kOrders);
    EXPECT_EQ(rs.record_count(), kOrders);
    EXPECT_TRUE(rs.eof());
    for (size_t k = 0; k < ids.size(); ++k) ASSERT_EQ(ids[k], qint64(k + 1));

    ids.clear();
    test::BreakAtRow at{conn.handle(), 100};
    sqlite3_trace_v2(conn.handle(), SQLITE_TRACE_ROW, test::break_at_row, &at);
    EXPECT_FALSE(rs.read_sql(kByKey, {}, take));
    sqlite3_trace_v2(conn.handle(), 0, nullptr, nullptr);
    EXPECT_TRUE(rs.failed());
    EXPECT_FALSE(rs.failure_cause().isEmpty());
    EXPECT_LT(int(ids.size()), kOrders);
    for (size_t k = 0; k < ids.size(); ++k) ASSERT_EQ(ids[k], qint64(k + 1));

    ids.clear();
    EXPECT_FALSE(rs.read_sql(QStringLiteral("SELECT nothing FROM nowhere"), {}, take));
    EXPECT_TRUE(rs.failed());
    EXPECT_TRUE(ids.empty());
}
