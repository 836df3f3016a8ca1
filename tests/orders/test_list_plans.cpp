// The query plans of the lists: every statement the record set runs to count and page the
// order list and the customer list (captured as it runs them) must reach its rows through the
// index its filter is written for, never sort a large result to find one page, and never search
// the customers again for a page of orders, so that a later change of a statement cannot quietly
// fall back to reading a whole table for every page. The statements are those the lists build
// (order_query, customer_query), opened as the lists open them.
#include "app/customers/customer_query.h"
#include "app/orders/order_query.h"
#include "tests/platform/db/db_test_util.h"

#include <sqlite3.h>

#include <functional>
#include <set>

using namespace wf;
using wf::test::FreshDatabase;
using wf::test::must_execute;

namespace {

int trace(unsigned, void* context, void* statement, void*)
{
    auto* seen = static_cast<std::set<QString>*>(context);
    seen->insert(QString::fromUtf8(sqlite3_sql(static_cast<sqlite3_stmt*>(statement))));
    return 0;
}

// The plan of a statement, one line per step ("SEARCH TABLE wxd USING INDEX ...").
QStringList plan(Connection& c, const QString& sql)
{
    QStringList out;
    const QByteArray text = (QStringLiteral("EXPLAIN QUERY PLAN ") + sql).toUtf8();
    sqlite3_stmt* st = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(c.handle(), text.constData(), -1, &st, nullptr), SQLITE_OK) << text.constData();
    while (st && sqlite3_step(st) == SQLITE_ROW)
        out << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 3)));
    sqlite3_finalize(st);
    return out;
}

struct ListCase {
    const char* what;
    // Opens the record set as the list does; *text is the list's own statement.
    std::function<bool(RecordSet&, QString* text)> open;
    const char* count_index;  // the index the count must use
    bool may_sort;            // few matches: sorting them is the cheap way
    const char* page_step;    // a step every page statement after page 1 must have (lists of
                              // many pages)
};

class ListPlans : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        db = new FreshDatabase;
        conn = new Connection;
        ASSERT_TRUE(connect_database(*conn, db->path));
        // 2,000 customers (even ones 京A, odd ones 京B), 6,000 orders over three years.
        ASSERT_TRUE(conn->begin());
        ASSERT_TRUE(conn->execute_script(QStringLiteral(
            "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < 2000) "
            "INSERT INTO khb (khmc, zsxm) SELECT '京' || CASE WHEN i % 2 = 0 THEN 'A' ELSE 'B' END || "
            "substr('0000' || i, -5), '客户' || i FROM c;"
            "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < 6000) "
            "INSERT INTO wxd (kh_id, jdrq, zffs) SELECT 1 + (i * 7) % 2000, "
            "date('2022-01-01', '+' || (i * 1096 / 6000) || ' days') || ' 00:00:00', "
            "CASE WHEN i % 7 = 0 THEN NULL ELSE '现金' END FROM c;")))
            << conn->error_text().toStdString();
        ASSERT_TRUE(conn->commit());
    }
    static void TearDownTestSuite()
    {
        delete conn;
        delete db;
    }

    // Every statement the record set runs for page 1, the next page, back, a page far inside,
    // the last page.
    static std::set<QString> statements_of(const ListCase& k, QString* text)
    {
        std::set<QString> seen;
        sqlite3_trace_v2(conn->handle(), SQLITE_TRACE_STMT, trace, &seen);
        {
            RecordSet rs(conn);
            EXPECT_TRUE(k.open(rs, text)) << conn->error_text().toStdString();
            const int n = rs.record_count();
            for (int at : {0, 10, 20, 10, 0, n / 2, n - 5, n / 3}) {
                if (at < 0 || at >= n) continue;
                rs.move_to(at);
                for (int row = 0; row < 10 && !rs.eof(); ++row, rs.move_next()) rs.text(0);
            }
        }
        sqlite3_trace_v2(conn->handle(), 0, nullptr, nullptr);
        return seen;
    }

    static FreshDatabase* db;
    static Connection* conn;
};

FreshDatabase* ListPlans::db = nullptr;
Connection* ListPlans::conn = nullptr;

}  // namespace

TEST_F(ListPlans, ListsUseTheirIndexesAndNeverSortALargeResult)
{
    // As 查找 builds them: the plate's customers looked up on the connection, the period as the
    // date boxes give it.
    auto orders = [](const QString& plate, bool unpaid, const QString& from, const QString& to) {
        return [=](RecordSet& rs, QString* text) {
            const OrderListConditions conditions = order_list_conditions(*conn, plate, unpaid, from, to);
            *text = order_list_sql(conditions.sql);
            return open_order_list(rs, conditions);
        };
    };
    auto customers = [](CustomerSearchField field, const QString& text) {
        return [=](RecordSet& rs, QString* sql) {
            const CustomerCondition condition = customer_search_condition(field, text);
            *sql = customer_list_sql(condition.sql);
            return rs.open_sql(*sql, condition.params);
        };
    };
    const QString from = QStringLiteral("2023-1-1");
    const QString to = QStringLiteral("2023-12-31");
    const ListCase cases[] = {
        {"orders, all", orders({}, false, {}, {}), "COVERING INDEX", false, "INTEGER PRIMARY KEY"},
        {"orders, one plate", orders(QStringLiteral("A00124"), false, {}, {}), "wxd_kh_id", true, nullptr},
        {"orders, a few plates", orders(QStringLiteral("A0124"), false, {}, {}), "wxd_kh_id", true, nullptr},
        {"orders, half the plates", orders(QStringLiteral("A"), false, {}, {}), "wxd_kh_id", false,
         "INTEGER PRIMARY KEY"},
        {"orders, a year", orders({}, false, from, to), "wxd_jdrq", false, "INTEGER PRIMARY KEY"},
        // About 140 orders.
        {"orders, plate, unpaid and period", orders(QStringLiteral("A"), true, from, to), "INDEX", true, nullptr},
        {"orders, unpaid", orders({}, true, {}, {}), "COVERING INDEX wxd_list", false, "INTEGER PRIMARY KEY"},
        {"customers, all", customers(CustomerSearchField::all, {}), "COVERING INDEX", false, "INTEGER PRIMARY KEY"},
        {"customers, plate", customers(CustomerSearchField::plate, QStringLiteral("A")), "COVERING INDEX khb_khmc",
         false, "INTEGER PRIMARY KEY"},
    };
    for (const ListCase& k : cases) {
        SCOPED_TRACE(k.what);
        QString text;
        const std::set<QString> seen = statements_of(k, &text);
        ASSERT_FALSE(text.isEmpty());
        bool counted = false;
        bool paged_by_key = false;
        for (const QString& sql : seen) {
            // The layer's own look at the text, not a pass over the rows; the plate's customers
            // are looked up once per search, through their index.
            if (sql.startsWith(QLatin1String("EXPLAIN")) || sql.startsWith(QLatin1String("PRAGMA")) ||
                sql.startsWith(QLatin1String("SELECT max(rowid)")) || sql == text ||
                sql.contains(QLatin1String("SELECT id FROM khb WHERE khmc LIKE ? LIMIT ?")))
                continue;
            SCOPED_TRACE(sql.toStdString());
            const QString steps = plan(*conn, sql).join(QStringLiteral("\n"));
            SCOPED_TRACE(steps.toStdString());
            if (sql.startsWith(QLatin1String("SELECT count(*)"))) {
                counted = true;
                // The count reads wxd (or khb) alone, through the filter's index.
                EXPECT_TRUE(steps.contains(QLatin1String(k.count_index)));
                EXPECT_FALSE(steps.contains(QLatin1String("sfmx_hj")));
                EXPECT_FALSE(steps.contains(QLatin1String("TEMP B-TREE")));
                continue;
            }
            if (!k.may_sort) EXPECT_FALSE(steps.contains(QLatin1String("FOR ORDER BY")));
            // A page of orders never goes through the customers again: it looks up each order's
            // own customer, whatever the plate text matched.
            if (sql.contains(QLatin1String("wxd"))) EXPECT_FALSE(steps.contains(QLatin1String("SCAN TABLE khb")));
            if (sql.contains(QLatin1String("< ?")) || sql.contains(QLatin1String("> ?"))) {
                paged_by_key = true;
                if (k.page_step) EXPECT_TRUE(steps.contains(QLatin1String(k.page_step)));
            }
        }
        EXPECT_TRUE(counted);
        if (k.page_step) EXPECT_TRUE(paged_by_key) << "the next and previous pages are read from a key";
    }
}
