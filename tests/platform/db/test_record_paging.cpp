// Record count and positioning over results of a few thousand rows, for every form of SELECT
// the record set may get: each record it shows at any position must be the one the statement
// itself yields there.
// sqlite3_key: another program's connection to the same file.
#define SQLITE_HAS_CODEC 1
#include "tests/platform/db/db_test_util.h"
#include "platform/db/sql_shape.h"

#include <sqlite3.h>

#include "tests/support/other_program.h"

#include <QCoreApplication>
#include <QRandomGenerator>

using namespace wf;
using wf::test::FreshDatabase;
using wf::test::must_execute;

namespace {

// The fresh database gives the orders ids 1 to 3000, which LargeResultCountsWithoutBeingRead
// relies on.
constexpr int kOrders = 3000;

// The rows as the statement yields them, stepped directly: the first and the last column, as
// the record set's text reads them.
struct Reference {
    std::vector<QString> first;
    std::vector<QString> last;
};

// Turns a column into the text that RecordSet::text is expected to give: whole numbers in decimal,
// reals with eight decimals, and an empty string for NULL and blobs.
QString as_text(sqlite3_stmt* st, int k)
{
    switch (sqlite3_column_type(st, k)) {
    case SQLITE_INTEGER: return QString::number(sqlite3_column_int64(st, k));
    case SQLITE_FLOAT: return QString::asprintf("%.8f", sqlite3_column_double(st, k));
    case SQLITE_TEXT: return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, k)));
    default: return QString();
    }
}

// Steps the statement on c's own handle without the record set. String parameters are bound as
// text and everything else as a 64-bit integer, so 20.0 and 6.0 are bound as 20 and 6, which
// compare the same.
Reference reference(Connection& c, const QString& sql, const QVariantList& params)
{
    Reference r;
    sqlite3_stmt* st = nullptr;
    const QByteArray text = sql.toUtf8();
    EXPECT_EQ(sqlite3_prepare_v2(c.handle(), text.constData(), -1, &st, nullptr), SQLITE_OK);
    for (int k = 0; k < params.size(); ++k) {
        if (params[k].typeId() == QMetaType::QString) {
            const QByteArray v = params[k].toString().toUtf8();
            // SQLITE_TRANSIENT makes SQLite copy v, which goes out of scope at the end of this
            // block.
            sqlite3_bind_text(st, k + 1, v.constData(), int(v.size()), SQLITE_TRANSIENT);
        } else {
            sqlite3_bind_int64(st, k + 1, params[k].toLongLong());
        }
    }
    // The last column is n - 1, so in a single-column result the first and last lists hold the
    // same values.
    const int n = sqlite3_column_count(st);
    while (sqlite3_step(st) == SQLITE_ROW) {
        r.first.push_back(as_text(st, 0));
        r.last.push_back(as_text(st, n - 1));
    }
    sqlite3_finalize(st);
    return r;
}

// Each shape is one form of SELECT to test. An empty sql marks the case that is opened through
// open_table.
struct Shape {
    const char* what;
    QString sql;
    QVariantList params;
};

std::vector<Shape> shapes()
{
    const QString list = QStringLiteral(
        "select wxd.*,khb.khmc,khb.qcxh,sfmx_hj.*  from (wxd  left join sfmx_hj on "
        "sfmx_hj.wxd_id=wxd.id ) left join khb on wxd.kh_id=khb.id ");
    return {
        {"order list", list + QStringLiteral(" ORDER BY wxd.id desc"), {}},
        {"order list, filtered", list + QStringLiteral("where khmc like ? and zffs IS NULL ORDER BY wxd.id desc"),
         {QStringLiteral("%1%")}},
        {"order list, period", list + QStringLiteral("where jdrq between ? and ? ORDER BY wxd.id desc"),
         {QStringLiteral("2024-01-10 00:00:00"), QStringLiteral("2024-03-01 00:00:00")}},
        // A period that most orders match: the pages walk wxd in id order.
        {"order list, long period", list + QStringLiteral("where jdrq between ? and ? ORDER BY wxd.id desc"),
         {QStringLiteral("2024-02-01 00:00:00"), QStringLiteral("2024-12-31 00:00:00")}},
        {"order list, period, ascending", list + QStringLiteral("where jdrq between ? and ? ORDER BY wxd.id"),
         {QStringLiteral("2024-02-01 00:00:00"), QStringLiteral("2024-12-31 00:00:00")}},
        {"order list, plate through its customers",
         list + QStringLiteral("where kh_id IN (SELECT id FROM khb WHERE khmc LIKE ?) ORDER BY wxd.id desc"),
         {QStringLiteral("%1%")}},
        {"customers by [id]", QStringLiteral("SELECT * FROM khb  ORDER by [id] desc"), {}},
        {"ascending", QStringLiteral("select * from wxd order by id"), {}},
        {"ascending, explicit", QStringLiteral("select id, gls from wxd where gls > ? order by wxd.id asc"), {500}},
        {"order key not unique", QStringLiteral("select kh_id, id from wxd where gls > ? order by kh_id"), {100}},
        {"order key is an alias", QStringLiteral("select wxd.kh_id id, wxd.id as oid from wxd order by id desc"), {}},
        {"order key is an alias with AS", QStringLiteral("select gls as id, id as x from wxd order by id"), {}},
        {"own limit", QStringLiteral("select * from wxd order by id desc limit 700 offset 5"), {}},
        {"keywords in texts and comments",
         QStringLiteral("select id, bz from wxd where bz <> 'x order by gls' /* where */ -- order by gls\n"
                        "order by id desc"),
         {}},
        {"compound", QStringLiteral("select id, gls from wxd union all select id, gls from wxd order by 2, 1"), {}},
        {"no order", QStringLiteral("select * from sfmx"), {}},
        {"aggregate", QStringLiteral("select count(*), sum(gls) from wxd order by 1"), {}},
        {"distinct", QStringLiteral("select distinct kh_id from wxd order by kh_id desc"), {}},
        {"grouped", QStringLiteral("select kh_id, count(*) from wxd group by kh_id order by kh_id"), {}},
        {"subquery with parameter",
         QStringLiteral("select * from wxd where id in (select wxd_id from sfmx where je > ?) order by wxd.id desc"),
         {20.0}},
        {"parameter in the result list", QStringLiteral("select ?, id from wxd order by id desc"), {7}},
        {"order by expression", QStringLiteral("select id, gls from wxd order by gls % 7, id"), {}},
        {"empty result", QStringLiteral("select * from wxd where id < 0 order by id desc"), {}},
        // Joins a count may leave out, and joins it must keep.
        {"order list, filtered by the total",
         list + QStringLiteral("where sfmx_hj.hj > ? ORDER BY wxd.id desc"), {6.0}},
        {"order list, total named without its table",
         list + QStringLiteral("where hj is null and zffs IS NULL ORDER BY wxd.id desc"), {}},
        {"left join on a key, with aliases",
         QStringLiteral("select w.id, t.hj from wxd as w left outer join sfmx_hj t on w.id = t.wxd_id "
                        "where w.gls > ? order by w.id desc"),
         {300}},
        {"left join on a key, no order",
         QStringLiteral("select * from wxd left join sfmx_hj on sfmx_hj.wxd_id = wxd.id where gls < ?"), {600}},
        {"left join on a column that repeats",
         QStringLiteral("select wxd.id, sfmx.je from wxd left join sfmx on sfmx.wxd_id = wxd.id "
                        "order by wxd.id desc"),
         {}},
        {"left join on a key, named in a later join",
         QStringLiteral("select wxd.id, x.id from wxd left join sfmx_hj on sfmx_hj.wxd_id = wxd.id "
                        "left join wxd x on x.id = sfmx_hj.wxd_id order by wxd.id desc"),
         {}},
        {"table with condition", QString(), {}},  // open_table, below
    };
}

// One database is shared by the whole suite and filled once. Tests that write must roll back or
// delete what they add, so the reference rows stay the same for every test.
class RecordPaging : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        db = new FreshDatabase;
        conn = new Connection;
        ASSERT_TRUE(db->created);
        ASSERT_TRUE(connect_database(*conn, db->path));
        Connection& c = *conn;
        // All the fixture rows are inserted in one transaction and committed together.
        ASSERT_TRUE(c.begin());
        // The 100 customers are named 京A00001 to 京A00100 (padded to five digits), and their car
        // models cycle through model 0 to model 6.
        for (int k = 1; k <= 100; ++k)
            must_execute(c, QStringLiteral("INSERT INTO khb (khmc, qcxh) VALUES (?, ?)"),
                         {QStringLiteral("京A%1").arg(k, 5, 10, QLatin1Char('0')), QStringLiteral("model %1").arg(k % 7)});
        for (int k = 1; k <= kOrders; ++k) {
            // Order k goes to customer 1 + k%100, is dated 2024-(1+k%12)-(1+k%28), has no payment
            // type every third order, and gets gls (k*37)%1000. For example, k = 13 gives customer
            // 14, 2024-02-14, 现金 and gls 481.
            must_execute(c, QStringLiteral("INSERT INTO wxd (kh_id, jdrq, bz, zffs, gls) VALUES (?, ?, ?, ?, ?)"),
                         {1 + k % 100,
                          QStringLiteral("2024-%1-%2 00:00:00").arg(1 + k % 12, 2, 10, QLatin1Char('0'))
                              .arg(1 + k % 28, 2, 10, QLatin1Char('0')),
                          QStringLiteral("remark %1").arg(k), k % 3 ? QVariant(QStringLiteral("现金")) : QVariant(),
                          (k * 37) % 1000});
            const qint64 order = c.last_insert_id();
            // Order k gets k%4 lines with amounts 5.25, 10.5 and 15.75 in turn. For example, order
            // 3 has three lines and order 4 has none.
            for (int l = 0; l < k % 4; ++l)
                must_execute(c, QStringLiteral("INSERT INTO sfmx (wxd_id, sfxm, je) VALUES (?, 'x', ?)"),
                             {order, 5.25 * (l + 1)});
        }
        ASSERT_TRUE(c.commit()) << c.error_text().toStdString();
    }
    static void TearDownTestSuite()
    {
        delete conn;
        delete db;
    }

    // Checks the count first, then the positions just before and after 16, 64 and 128, the middle,
    // the end, and 40 random positions. The random positions use seed 42, so every run picks the
    // same ones.
    static void check_positions(RecordSet& rs, const Reference& ref)
    {
        const int n = int(ref.first.size());
        ASSERT_EQ(rs.record_count(), n);
        std::vector<int> positions = {0, 1, 15, 16, 17, 63, 64, 65, 127, 128, n / 2, n - 2, n - 1};
        QRandomGenerator random(42);
        for (int k = 0; k < 40; ++k) positions.push_back(n > 0 ? int(random.bounded(n)) : 0);
        for (int p : positions) {
            // Results of one row or none, such as the aggregate or the empty result, skip
            // positions beyond their end.
            if (p < 0 || p >= n) continue;
            SCOPED_TRACE(p);
            ASSERT_TRUE(rs.move_to(p));
            EXPECT_EQ(rs.position(), p);
            EXPECT_EQ(rs.text(0), ref.first[p]);
            EXPECT_EQ(rs.text(rs.field_count() - 1), ref.last[p]);
        }
        // Moving past the last record fails and leaves the set at eof; moving to -1 fails as well.
        EXPECT_FALSE(rs.move_to(n));
        EXPECT_TRUE(rs.eof());
        EXPECT_FALSE(rs.move_to(-1));

        // Reading on in order, across every chunk, and back a stretch.
        int p = 0;
        for (rs.move_first(); !rs.eof(); rs.move_next(), ++p) {
            ASSERT_LT(p, n);
            ASSERT_EQ(rs.text(0), ref.first[p]) << "at " << p;
        }
        EXPECT_EQ(p, n);
        p = n - 1;
        // Walks backward from the last record over at most 300 records, or over the whole result
        // if it is shorter.
        for (rs.move_last(); p >= 0 && p >= n - 300; rs.move_previous(), --p)
            ASSERT_EQ(rs.text(0), ref.first[p]) << "at " << p;
    }

    static FreshDatabase* db;
    static Connection* conn;
};

FreshDatabase* RecordPaging::db = nullptr;
Connection* RecordPaging::conn = nullptr;

}  // namespace

TEST_F(RecordPaging, EveryFormOfSelectCountsAndPositionsExactly)
{
    for (const Shape& s : shapes()) {
        SCOPED_TRACE(s.what);
        RecordSet rs(conn);
        Reference ref;
        if (s.sql.isEmpty()) {
            // The reference puts rowid before the columns, so this case requires open_table's
            // first field to be the rowid.
            ASSERT_TRUE(rs.open_table(QStringLiteral("wxd"), QStringLiteral("gls >= ? order by id desc"), {250}));
            ref = reference(*conn, QStringLiteral("select rowid, * from wxd where gls >= ? order by id desc"), {250});
        } else {
            ASSERT_TRUE(rs.open_sql(s.sql, s.params)) << conn->error_text().toStdString();
            ref = reference(*conn, s.sql, s.params);
        }
        check_positions(rs, ref);
    }
}

// The count of the order list passes over the orders alone: the totals, joined on their key,
// cannot add or remove a row.
TEST(SqlShapeJoins, LeftJoinsOnAColumnAreFound)
{
    using db_detail::SqlShape;
    const QString list = QStringLiteral(
        "select wxd.*,khb.khmc,khb.qcxh,sfmx_hj.*  from (wxd  left join sfmx_hj on "
        "sfmx_hj.wxd_id=wxd.id ) left join khb on wxd.kh_id=khb.id where zffs IS NULL ORDER BY wxd.id desc");
    const SqlShape shape(list);
    // Two left joins are found, each with the table it joins and the column on the joined side.
    ASSERT_EQ(shape.left_joins().size(), 2u);
    EXPECT_EQ(shape.left_joins()[0].table, QStringLiteral("sfmx_hj"));
    EXPECT_EQ(shape.left_joins()[0].column, QStringLiteral("wxd_id"));
    EXPECT_EQ(shape.left_joins()[1].table, QStringLiteral("khb"));
    EXPECT_EQ(shape.left_joins()[1].column, QStringLiteral("id"));
    // The flags run in join order. True drops sfmx_hj from the key pass, while khb is kept.
    // simplified() squeezes the spacing so the text can be compared exactly.
    const QString pass = shape.key_pass_sql({true, false}).simplified();
    EXPECT_EQ(pass, QStringLiteral("SELECT wxd.id from (wxd ) left join khb on wxd.kh_id=khb.id "
                                   "where zffs IS NULL ORDER BY wxd.id desc"));

    // These statements are not counted as left joins on one column: a join on an expression, a
    // join with an extra condition, USING, an inner join, a table joined to itself by the same
    // name, and DISTINCT. Only the aliased khb join before a comma table is counted.
    const struct {
        const char* sql;
        int joins;
    } others[] = {
        {"select * from wxd left join khb on khb.id = wxd.kh_id + 0", 0},
        {"select * from wxd left join khb on khb.id = wxd.kh_id and khb.khmc > ''", 0},
        {"select * from wxd left join khb using (id)", 0},
        {"select * from wxd join khb on khb.id = wxd.kh_id", 0},
        {"select * from wxd left join wxd on wxd.id = wxd.id", 0},
        {"select * from wxd left join khb k on k.id = wxd.kh_id, sfmx", 1},
        {"select distinct kh_id from wxd left join khb on khb.id = wxd.kh_id", 0},
    };
    for (const auto& k : others) {
        SCOPED_TRACE(k.sql);
        EXPECT_EQ(int(SqlShape(QString::fromLatin1(k.sql)).left_joins().size()), k.joins);
    }
}

TEST_F(RecordPaging, LargeResultCountsWithoutBeingRead)
{
    // A count and a page deep inside a large result, then the neighbouring pages.
    RecordSet rs(conn);
    ASSERT_TRUE(rs.open_sql(QStringLiteral("select * from wxd order by id desc")));
    EXPECT_EQ(rs.record_count(), kOrders);
    for (int page : {150, 151, 149, 1, 300}) {
        // Ids run from 1 to 3000 in descending order, so position p holds id 3000 - p. For page
        // 150, position 1490 holds id 1510, then 1509 and so on. Page 300 ends at id 1.
        ASSERT_TRUE(rs.move_to((page - 1) * 10));
        for (int row = 0; row < 10 && !rs.eof(); ++row, rs.move_next())
            EXPECT_EQ(rs.integer(QStringLiteral("id")), kOrders - (page - 1) * 10 - row);
    }
}

TEST_F(RecordPaging, OwnDeletesAndInsertsKeepPositionsRight)
{
    Connection& c = *conn;
    // Everything here happens inside a transaction that is rolled back at the end, so the shared
    // database is left as it was.
    ASSERT_TRUE(c.begin());
    for (int k = 0; k < 100; ++k)
        must_execute(c, QStringLiteral("INSERT INTO sfxmlb (xmmc) VALUES (?)"), {QStringLiteral("item %1").arg(k)});
    RecordSet rs(&c);
    ASSERT_TRUE(rs.open_table(QStringLiteral("sfxmlb"), QStringLiteral("id > ? order by id desc"), {0}));
    // sfxmlb was empty, so its ids are 1 to 100 and before is 100. Position 20 in descending order
    // holds id 80.
    const int before = rs.record_count();
    ASSERT_TRUE(rs.move_to(20));
    const qint64 deleted = rs.integer(QStringLiteral("id"));
    ASSERT_TRUE(rs.delete_current());
    EXPECT_EQ(rs.record_count(), before - 1);
    // The records after the deleted one move up by one.
    ASSERT_TRUE(rs.move_to(20));
    EXPECT_EQ(rs.integer(QStringLiteral("id")), deleted - 1);
    ASSERT_TRUE(rs.move_to(19));
    EXPECT_EQ(rs.integer(QStringLiteral("id")), deleted + 1);
    // After the delete, 99 records remain, so position 98 is the last one and holds id 1.
    ASSERT_TRUE(rs.move_to(before - 2));
    EXPECT_EQ(rs.integer(QStringLiteral("id")), 1);

    ASSERT_TRUE(rs.add_new());
    rs.set_text(QStringLiteral("xmmc"), QStringLiteral("机油"));
    ASSERT_TRUE(rs.update());
    EXPECT_EQ(rs.record_count(), before);
    // The new record gets an id above the largest id so far, and the count goes back to before.
    EXPECT_GT(rs.integer(QStringLiteral("id")), before);
    EXPECT_EQ(rs.text(QStringLiteral("xmmc")), QStringLiteral("机油"));
    EXPECT_TRUE(c.rollback());
}

// A result read part of the way holds no lock on the file: another connection of the program
// can commit a write meanwhile, and the reading goes on with the right rows.
TEST_F(RecordPaging, APartlyReadResultDoesNotHoldUpAWrite)
{
    const QString sql = QStringLiteral("select * from sfmx");
    const Reference ref = reference(*conn, sql, {});
    RecordSet rs(conn);
    ASSERT_TRUE(rs.open_sql(sql));
    // Reads 40 records first, so the statement is partway through its rows when the other
    // connection writes.
    for (int p = 0; p < 40; ++p, rs.move_next()) ASSERT_EQ(rs.text(0), ref.first[p]);

    Connection other;
    other.set_busy_timeout(100);
    ASSERT_TRUE(connect_database(other, db->path));
    ASSERT_TRUE(other.begin());
    must_execute(other, QStringLiteral("INSERT INTO xmfl (flmc, px) VALUES ('x', 1)"));
    EXPECT_TRUE(other.commit()) << other.error_text().toStdString();
    // The added category is deleted again so the shared database matches the fixture.
    must_execute(other, QStringLiteral("DELETE FROM xmfl"));

    int p = 40;
    for (; !rs.eof(); rs.move_next(), ++p) ASSERT_EQ(rs.text(0), ref.first[p]) << "at " << p;
    EXPECT_EQ(p, int(ref.first.size()));
}

// A result that is not walked by a key, read only in part (a search without an order): its
// statement may go on reading within one user action, but once the program waits for the user
// it holds nothing, so another program's save goes through at once; reading on afterwards gives
// the same rows as before.
TEST_F(RecordPaging, APartlyReadResultLetsAnotherProgramSaveBetweenUserActions)
{
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name};
    QCoreApplication app(argc, argv);

    // Every customer name contains A, so all 100 customers match, more than the 40 this test
    // needs.
    const QString sql = QStringLiteral("SELECT * FROM khb WHERE khmc LIKE ?");
    const QVariantList params = {QStringLiteral("%A%")};
    const Reference ref = reference(*conn, sql, params);
    ASSERT_GT(ref.first.size(), size_t(40));
    RecordSet rs(conn);
    ASSERT_TRUE(rs.open_sql(sql, params));
    for (int p = 0; p < 10; ++p, rs.move_next()) ASSERT_EQ(rs.text(0), ref.first[p]);

    // The other program opens the file through its own connection, using the same cipher page size
    // as conn.
    wf::test::OtherProgram other(db->path, conn->cipher_page_size());
    ASSERT_TRUE(other.ok());
    // Inside the user action the statement stands in the middle of its rows.
    EXPECT_EQ(other.save(), SQLITE_BUSY);
    wf::test::wait_for_user();
    EXPECT_EQ(other.save(), SQLITE_OK);

    // The next user action reads on from where the last one stopped, and lets go again.
    int p = 10;
    for (; p < 30; ++p, rs.move_next()) ASSERT_EQ(rs.text(0), ref.first[p]) << "at " << p;
    wf::test::wait_for_user();
    EXPECT_EQ(other.save(), SQLITE_OK);
    for (; !rs.eof(); rs.move_next(), ++p) ASSERT_EQ(rs.text(0), ref.first[p]) << "at " << p;
    EXPECT_EQ(p, int(ref.first.size()));
    // xmfl is emptied afterwards, as the test before does after its own insert.
    must_execute(*conn, QStringLiteral("DELETE FROM xmfl"));
}

namespace {

// The SQLITE_TRACE_STMT callback receives the statement as its third argument and appends the
// statement's SQL text to the list passed as context. It returns 0 as a trace callback must.
int note_statement(unsigned, void* context, void* statement, void*)
{
    static_cast<QStringList*>(context)->append(
        QString::fromUtf8(sqlite3_sql(static_cast<sqlite3_stmt*>(statement))));
    return 0;
}

}  // namespace

// A second text for the same rows, quicker to count, is counted instead of the text itself; the
// rows still come from the text. One that cannot be read leaves the count to the text itself.
TEST_F(RecordPaging, CountsByAnotherTextForTheSameRows)
{
    const QString head = QStringLiteral(
        "select wxd.*,khb.khmc,khb.qcxh,sfmx_hj.*  from (wxd  left join sfmx_hj on "
        "sfmx_hj.wxd_id=wxd.id ) left join khb on wxd.kh_id=khb.id where ");
    // The two statements yield the same rows, because an order matches by its customer's name in
    // per_order and through that customer's id in through. The second count text is not valid SQL,
    // so counting must fall back to per_order itself.
    const QString per_order = head + QStringLiteral("khb.khmc like ? ORDER BY wxd.id desc");
    const QString through = head + QStringLiteral("wxd.kh_id IN (SELECT id FROM khb WHERE khmc LIKE ?) ORDER BY wxd.id desc");
    const QVariantList params = {QStringLiteral("%1%")};
    const Reference ref = reference(*conn, per_order, params);
    const int n = int(ref.first.size());
    ASSERT_GT(n, 300);

    for (const QString& count_by : {through, QStringLiteral("select nothing from nowhere")}) {
        SCOPED_TRACE(count_by.toStdString());
        QStringList seen;
        // Tracing is on only while the set opens, so seen holds the statements run by the open.
        sqlite3_trace_v2(conn->handle(), SQLITE_TRACE_STMT, note_statement, &seen);
        RecordSet rs(conn);
        const bool opened = rs.open_sql(per_order, params, count_by, params);
        // Tracing is turned off before the ASSERT, so an early return cannot leave the callback
        // pointing at seen after seen is gone.
        sqlite3_trace_v2(conn->handle(), 0, nullptr, nullptr);
        ASSERT_TRUE(opened) << conn->error_text().toStdString();
        EXPECT_EQ(rs.record_count(), n);
        const QStringList counts = seen.filter(QStringLiteral("count("));
        ASSERT_FALSE(counts.isEmpty());
        // The first counting statement contains the IN subquery exactly when the through text was
        // used. When the invalid text is given, the count is taken from per_order instead.
        EXPECT_EQ(counts.first().contains(QStringLiteral("IN (SELECT")), count_by == through) << counts.first().toStdString();
        for (int at : {0, 11, n / 2, n - 3, 300}) {
            ASSERT_TRUE(rs.move_to(at));
            EXPECT_EQ(rs.text(0), ref.first[at]) << "at " << at;
            EXPECT_EQ(rs.text(rs.field_count() - 1), ref.last[at]) << "at " << at;
        }
    }
}
