// How long the program waits for a database file that another computer holds: a save waits out
// another program's read that lasts longer than a read would wait, and goes through, with the
// wait announced to the program (busy cursor) and over when the save is; a save's wait still
// ends; a user action whose first read cannot get the file gives up after one read wait, and
// its later reads fail at once with the same cause until the action ends, which the event loop's
// wait for the user does.
// sqlite3_key: the other program's connection.
#define SQLITE_HAS_CODEC 1
#include "tests/platform/db/db_test_util.h"

#include <sqlite3.h>

#include "tests/support/other_program.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using namespace wf;
using wf::test::FreshDatabase;
using wf::test::must_execute;
using wf::test::OtherProgram;

namespace {

const QString kBusy = QStringLiteral("另一台电脑或程序正在使用数据库，请稍后再试。");

// The wait hook's calls, in order.
struct HookCalls {
    HookCalls()
    {
        Connection::set_wait_hook([this](bool waiting) { calls.push_back(waiting); });
    }
    ~HookCalls() { Connection::set_wait_hook({}); }
    std::vector<bool> calls;
};

class Waits : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(db.created);
        ASSERT_TRUE(connect_database(conn, db.path)) << conn.error_text().toStdString();
        must_execute(conn, QStringLiteral("INSERT INTO khb (khmc) VALUES ('京A00001')"));
        must_execute(conn, QStringLiteral(
            "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < 200) "
            "INSERT INTO wxd (kh_id, jdrq, bz) SELECT 1, '2024-01-02 00:00:00', 'order ' || i FROM c"));
    }
    void TearDown() override { RecordSet::end_reads(); }

    FreshDatabase db;
    Connection conn;
};

// Another computer's long read, on a thread of its own: holds the file for reading for hold_ms
// from the moment `holding` turns true.
class LongRead {
public:
    LongRead(const QString& path, int page_size, int hold_ms)
        : thread_([this, path, page_size, hold_ms] {
              OtherProgram other(path, page_size);
              if (!other.ok() || other.run("BEGIN; SELECT count(*) FROM wxd;") != SQLITE_OK) {
                  failed = true;
                  holding = true;
                  return;
              }
              holding = true;
              std::this_thread::sleep_for(std::chrono::milliseconds(hold_ms));
              other.run("COMMIT");
          })
    {
        while (!holding) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~LongRead() { thread_.join(); }

    std::atomic<bool> holding{false};
    std::atomic<bool> failed{false};

private:
    std::thread thread_;
};

}  // namespace

TEST_F(Waits, ASaveWaitsOutAReadLongerThanTheReadWaitAndGoesThrough)
{
    ASSERT_EQ(conn.kReadWaitMs, 3000);
    HookCalls hook;
    QElapsedTimer timer;
    {
        // Longer than a read waits, as all-time statistics over a million orders hold the file.
        LongRead read(db.path, conn.cipher_page_size(), 3600);
        ASSERT_FALSE(read.failed);
        timer.start();
        Transaction txn(conn);
        ASSERT_TRUE(txn.begun()) << conn.error_text().toStdString();
        must_execute(conn, QStringLiteral("UPDATE wxd SET bz = 'saved' WHERE id = 7"));
        EXPECT_TRUE(txn.commit()) << conn.error_text().toStdString();
    }
    const qint64 waited = timer.elapsed();
    EXPECT_GE(waited, 3000);
    EXPECT_LT(waited, Connection::kWriteWaitMs);
    EXPECT_TRUE(conn.error_text().isEmpty());
    EXPECT_EQ(test::scalar(conn, QStringLiteral("select count(*) from wxd where bz = 'saved'")), 1);
    // Told once that the save waits, once that the wait is over.
    EXPECT_EQ(hook.calls, (std::vector<bool>{true, false}));

    // A save outside a transaction (one statement) waits the same way.
    hook.calls.clear();
    {
        LongRead read(db.path, conn.cipher_page_size(), 3300);
        timer.start();
        must_execute(conn, QStringLiteral("UPDATE wxd SET bz = 'again' WHERE id = 8"));
    }
    EXPECT_GE(timer.elapsed(), 3000);
    EXPECT_EQ(test::scalar(conn, QStringLiteral("select count(*) from wxd where bz = 'again'")), 1);
    EXPECT_EQ(hook.calls, (std::vector<bool>{true, false}));

    // A save that does not wait says nothing of waiting.
    hook.calls.clear();
    must_execute(conn, QStringLiteral("UPDATE wxd SET bz = 'quick' WHERE id = 9"));
    EXPECT_TRUE(hook.calls.empty());
}

TEST_F(Waits, ASaveThatWaitsInVainFailsBusyAfterItsWait)
{
    HookCalls hook;
    conn.set_busy_timeout(100, 600);
    OtherProgram other(db.path, conn.cipher_page_size());
    ASSERT_EQ(other.run("BEGIN EXCLUSIVE"), SQLITE_OK);
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(conn.begin());
    EXPECT_GE(timer.elapsed(), 550);
    EXPECT_LT(timer.elapsed(), 2000);
    EXPECT_EQ(conn.error_cause(), kBusy);
    EXPECT_FALSE(conn.in_transaction());
    // The wait is over with the failure, too: the busy cursor does not stay.
    EXPECT_EQ(hook.calls, (std::vector<bool>{true, false}));

    ASSERT_EQ(other.run("COMMIT"), SQLITE_OK);
    RecordSet::end_reads();
    RecordSet rs(&conn);
    ASSERT_TRUE(rs.open_table(QStringLiteral("wxd"), QStringLiteral("id = 1"))) << conn.error_text().toStdString();
    RecordSet::end_reads();
    ASSERT_EQ(other.run("BEGIN EXCLUSIVE"), SQLITE_OK);
    // A record set's save of its current record waits as a write.
    timer.start();
    ASSERT_TRUE(rs.set_text(QStringLiteral("bz"), QStringLiteral("x")));
    EXPECT_FALSE(rs.update());
    EXPECT_GE(timer.elapsed(), 550);
    EXPECT_EQ(conn.error_cause(), kBusy);
    EXPECT_EQ(hook.calls, (std::vector<bool>{true, false, true, false}));
    ASSERT_EQ(other.run("COMMIT"), SQLITE_OK);
}

// Six reads, as opening an order for editing makes them, while another computer holds the file.
TEST_F(Waits, AnActionGivesUpAtItsFirstReadThatCannotGetTheFile)
{
    OtherProgram other(db.path, conn.cipher_page_size());
    ASSERT_EQ(other.run("BEGIN EXCLUSIVE"), SQLITE_OK);
    HookCalls hook;
    QElapsedTimer timer;
    timer.start();
    std::vector<qint64> after;
    for (int k = 0; k < 6; ++k) {
        RecordSet rs(&conn);
        EXPECT_FALSE(rs.open_sql(QStringLiteral("select * from wxd where id > ?"), {k}));
        EXPECT_TRUE(rs.failed());
        EXPECT_EQ(rs.failure_cause(), kBusy) << k;
        EXPECT_EQ(conn.error_cause(), kBusy) << k;
        after.push_back(timer.elapsed());
    }
    // One read wait, then at once.
    EXPECT_GE(after[0], 2900);
    EXPECT_LT(after[5], 4000) << "the action waited more than once";
    EXPECT_LT(after[5] - after[0], 200);
    EXPECT_TRUE(hook.calls.empty());  // a read shows no busy cursor

    // The next action waits again (briefly here) and reads once the other computer lets go.
    RecordSet::end_reads();
    conn.set_busy_timeout(300, Connection::kWriteWaitMs);
    RecordSet rs(&conn);
    timer.start();
    EXPECT_FALSE(rs.open_sql(QStringLiteral("select * from wxd")));
    EXPECT_GE(timer.elapsed(), 250);
    ASSERT_EQ(other.run("COMMIT"), SQLITE_OK);
    EXPECT_FALSE(rs.open_sql(QStringLiteral("select * from wxd"))) << "still the same action";
    EXPECT_EQ(rs.failure_cause(), kBusy);
    RecordSet::end_reads();
    ASSERT_TRUE(rs.open_sql(QStringLiteral("select * from wxd"))) << conn.error_text().toStdString();
    EXPECT_EQ(rs.record_count(), 200);
    EXPECT_FALSE(rs.failed());

    // Within a save, reads see the save's own transaction and are never refused.
    RecordSet::end_reads();
    ASSERT_EQ(other.run("BEGIN EXCLUSIVE"), SQLITE_OK);
    EXPECT_FALSE(rs.open_sql(QStringLiteral("select * from wxd")));
    ASSERT_EQ(other.run("COMMIT"), SQLITE_OK);
    ASSERT_TRUE(conn.begin());
    EXPECT_TRUE(rs.open_sql(QStringLiteral("select * from wxd where id = 3")));
    EXPECT_EQ(rs.integer(QStringLiteral("id")), 3);
    EXPECT_TRUE(conn.commit());
}

// A record set that reads on in a later action: the first of its reads that cannot get the file
// ends its records at once, and the refused read of the action costs the other record sets no
// wait either.
TEST_F(Waits, ReadingOnInAHeldFileWaitsOncePerAction)
{
    conn.set_busy_timeout(400, Connection::kWriteWaitMs);
    RecordSet list(&conn);
    RecordSet other_list(&conn);
    ASSERT_TRUE(list.open_sql(QStringLiteral("select id from wxd order by id")));
    ASSERT_TRUE(other_list.open_sql(QStringLiteral("select id, bz from wxd order by id desc")));
    RecordSet::end_reads();
    OtherProgram other(db.path, conn.cipher_page_size());
    ASSERT_EQ(other.run("BEGIN EXCLUSIVE"), SQLITE_OK);

    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(list.move_to(100));
    EXPECT_TRUE(list.eof());
    EXPECT_EQ(list.failure_cause(), kBusy);
    const qint64 first = timer.elapsed();
    EXPECT_GE(first, 350);
    EXPECT_FALSE(other_list.move_to(150));
    EXPECT_TRUE(other_list.eof());
    EXPECT_EQ(other_list.failure_cause(), kBusy);
    EXPECT_LT(timer.elapsed() - first, 100);
    ASSERT_EQ(other.run("COMMIT"), SQLITE_OK);
}

// The action whose first read was refused ends as the program's actions do: when the event loop
// of the program is about to wait for the user, not by a call of the program's own. The file let
// go meanwhile is read by the next action only.
TEST_F(Waits, ARefusedActionEndsWhenTheEventLoopWaitsForTheUser)
{
    int argc = 1;
    char name[] = "db_test_waits";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    conn.set_busy_timeout(600, Connection::kWriteWaitMs);
    OtherProgram other(db.path, conn.cipher_page_size());
    ASSERT_TRUE(other.ok());
    ASSERT_EQ(other.run("BEGIN EXCLUSIVE"), SQLITE_OK);

    RecordSet orders(&conn);
    RecordSet customers(&conn);
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(orders.open_sql(QStringLiteral("select * from wxd")));
    EXPECT_EQ(orders.failure_cause(), kBusy);
    const qint64 first = timer.elapsed();
    EXPECT_GE(first, 550);
    EXPECT_FALSE(customers.open_table(QStringLiteral("khb")));
    EXPECT_EQ(customers.failure_cause(), kBusy);
    EXPECT_LT(timer.elapsed() - first, 300) << "the action waited twice";

    // Let go, but within the same action: still refused, at once.
    ASSERT_EQ(other.run("COMMIT"), SQLITE_OK);
    EXPECT_FALSE(customers.open_table(QStringLiteral("khb"))) << "still the same action";
    EXPECT_EQ(customers.failure_cause(), kBusy);

    test::wait_for_user();
    ASSERT_TRUE(orders.open_sql(QStringLiteral("select * from wxd"))) << conn.error_text().toStdString();
    EXPECT_FALSE(orders.failed());
    EXPECT_EQ(orders.record_count(), 200);
    ASSERT_TRUE(customers.open_table(QStringLiteral("khb"))) << conn.error_text().toStdString();
    EXPECT_EQ(customers.text(QStringLiteral("khmc")), QStringLiteral("京A00001"));

    // That read is let go the same way: another program's save goes through without waiting.
    test::wait_for_user();
    EXPECT_EQ(other.save(), SQLITE_OK);
}
