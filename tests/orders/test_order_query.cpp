// The widget-free rules of the stored-order windows: the list's conditions, pages and period
// items, the modification time limit, the opening-time text, and the edit grid's lines.
#include "app/orders/order_form.h"
#include "app/orders/order_query.h"
#include "app/orders/work_order_edit.h"
#include "app/widgets/period_box.h"

#include "platform/db/db.h"
#include "platform/text/text.h"
#include "tests/support/test_shop.h"

#include <gtest/gtest.h>

namespace wf {
namespace {

struct PeriodCase {
    const char* today;  // "yyyy-MM-dd"
    int index;
    const char* first;  // "" when the item leaves the boxes as they are
    const char* last;
};

class Period : public ::testing::TestWithParam<PeriodCase> {};

TEST_P(Period, GivesTheDaysOfTheItem)
{
    const PeriodCase& c = GetParam();
    const QString fmt = QStringLiteral("yyyy-MM-dd");
    const QDate kept(2020, 1, 2);
    QDate first = kept, last = kept;
    const bool set = period_item_days(c.index, QDate::fromString(QString::fromLatin1(c.today), fmt), &first, &last);
    if (*c.first == 0) {
        EXPECT_FALSE(set);
        EXPECT_EQ(first, kept);
        EXPECT_EQ(last, kept);
        return;
    }
    ASSERT_TRUE(set);
    EXPECT_EQ(first.toString(fmt), QString::fromLatin1(c.first));
    EXPECT_EQ(last.toString(fmt), QString::fromLatin1(c.last));
}

INSTANTIATE_TEST_SUITE_P(
    Items, Period,
    ::testing::Values(
        PeriodCase{"2025-03-10", 0, "", ""},
        PeriodCase{"2025-03-10", 5, "", ""},
        PeriodCase{"2025-03-10", 1, "2025-03-10", "2025-03-10"},
        PeriodCase{"2025-01-01", 2, "2024-12-31", "2024-12-31"},
        // This month: February of a leap year and of a common year, December.
        PeriodCase{"2024-02-15", 3, "2024-02-01", "2024-02-29"},
        PeriodCase{"2025-02-28", 3, "2025-02-01", "2025-02-28"},
        PeriodCase{"2024-12-31", 3, "2024-12-01", "2024-12-31"},
        // Last month: across the year turn, into a leap February, from a 31st.
        PeriodCase{"2025-01-20", 4, "2024-12-01", "2024-12-31"},
        PeriodCase{"2024-03-31", 4, "2024-02-01", "2024-02-29"},
        PeriodCase{"2024-07-31", 4, "2024-06-01", "2024-06-30"}));

TEST(OrderQuery, PeriodDateTextHasNoLeadingZeros)
{
    EXPECT_EQ(period_date_text(QDate(2024, 3, 5)), QStringLiteral("2024-3-5"));
    EXPECT_EQ(period_date_text(QDate(2024, 12, 31)), QStringLiteral("2024-12-31"));
}

TEST(OrderQuery, PageCount)
{
    const int cases[][2] = {{0, 0}, {1, 1}, {10, 1}, {11, 2}, {20, 2}, {25, 3}, {200000, 20000}};
    for (const auto& c : cases)
        EXPECT_EQ(order_page_count(c[0]), c[1]) << c[0];
}

TEST(OrderQuery, ConditionsBindPlateAndDatesInOrder)
{
    EXPECT_TRUE(order_list_conditions(QString(), false, QString(), QString()).sql.isEmpty());

    const OrderListConditions all = order_list_conditions(QStringLiteral("A'1%"), true, QStringLiteral("2024-3-5"),
                                                          QStringLiteral("2024-3-31"));
    EXPECT_EQ(all.sql, QStringLiteral("wxd.kh_id IN (SELECT id FROM khb WHERE khmc LIKE ?) and wxd.zffs IS NULL "
                                      "and wxd.jdrq BETWEEN ? AND ?"));
    ASSERT_EQ(all.params.size(), 3);
    // The text as typed, quote and wildcard included, inside the two percent signs.
    EXPECT_EQ(all.params[0].toString(), QStringLiteral("%A'1%%"));
    EXPECT_EQ(all.params[1].toDate(), QDate(2024, 3, 5));
    EXPECT_EQ(all.params[2].toDate(), QDate(2024, 3, 31));

    // A date text that is no date binds NULL: the period finds nothing, the query still runs.
    const OrderListConditions bad = order_list_conditions(QString(), false, QStringLiteral("x"), QStringLiteral("2024-3-1"));
    ASSERT_EQ(bad.params.size(), 2);
    EXPECT_TRUE(bad.params[0].isNull());

    EXPECT_TRUE(order_list_sql(QString()).endsWith(QStringLiteral(" ORDER BY wxd.id desc")));
    EXPECT_FALSE(order_list_sql(QString()).contains(QStringLiteral("where")));
    EXPECT_TRUE(order_list_sql(all.sql).contains(QStringLiteral("where wxd.kh_id IN")));
}

// The order ids a list statement yields, newest first.
QList<qint64> listed_orders(Connection& c, const OrderListConditions& cond)
{
    QList<qint64> ids;
    RecordSet rs(&c);
    EXPECT_TRUE(open_order_list(rs, cond)) << c.error_text().toStdString();
    for (; !rs.eof(); rs.move_next())
        ids.append(rs.integer(QStringLiteral("id")));
    EXPECT_EQ(rs.record_count(), ids.size());
    return ids;
}

// A plate text's customers are looked up once per search: a few are named by their ids, many
// are checked on each order's own customer. Either way the list holds exactly the orders that
// the search through the matching customers finds: the same LIKE rule (any case of ASCII
// letters, "%" and "_" as wildcards, a quote as a plain character), the same period and unpaid.
TEST(OrderQuery, PlateTextFindsTheSameOrdersWhicheverWayItReachesThem)
{
    test::TestShop shop(test::TestShop::OpenNow::yes);
    ASSERT_TRUE(shop.ok()) << shop.error().toStdString();
    Connection& c = shop.conn();
    // 600 customers 京A….., a few others; one or two orders each, unpaid and paid, over 2024.
    ASSERT_TRUE(c.begin());
    ASSERT_TRUE(c.execute_script(QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 600) "
        "INSERT INTO khb (khmc) SELECT '京A' || substr('0000' || i, -5) FROM n;"
        "INSERT INTO khb (khmc) VALUES ('沪B12345'), ('沪b1x345'), ('沪B99999'), ('苏E''01'), ('浙C_100');"
        "INSERT INTO wxd (kh_id, jdrq, zffs) SELECT id, '2024-0' || (1 + id % 9) || '-15 00:00:00', "
        "CASE WHEN id % 3 = 0 THEN NULL ELSE '现金' END FROM khb;"
        "INSERT INTO wxd (kh_id, jdrq) SELECT id, '2024-11-02 00:00:00' FROM khb WHERE id % 2 = 0;")))
        << c.error_text().toStdString();
    ASSERT_TRUE(c.commit());

    struct Case {
        const char* plate;
        const char* form;  // how the plate part of the conditions begins
        int customers;     // bound ids (-1: the text itself, checked per order)
    };
    const Case cases[] = {
        {"京A", "khb.khmc LIKE ?", -1},
        {"0", "khb.khmc LIKE ?", -1},
        {"沪B", "wxd.kh_id IN (", 3},  // 沪b1x345 too: ASCII letters in any case
        {"B1_3", "wxd.kh_id IN (", 2},  // "_" is any one character
        {"'", "wxd.kh_id IN (", 1},
        {"C_1", "wxd.kh_id IN (", 1},
        {"京A00001", "wxd.kh_id IN (", 1},
        {"苏Z", "wxd.kh_id IN ()", 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.plate);
        const QString plate = QString::fromUtf8(k.plate);
        for (const bool unpaid : {false, true}) {
            for (const bool period : {false, true}) {
                const QString from = period ? QStringLiteral("2024-3-1") : QString();
                const QString to = period ? QStringLiteral("2024-11-30") : QString();
                const OrderListConditions chosen = order_list_conditions(c, plate, unpaid, from, to);
                EXPECT_TRUE(chosen.sql.startsWith(QString::fromLatin1(k.form))) << chosen.sql.toStdString();
                EXPECT_EQ(chosen.params.size(), (k.customers < 0 ? 1 : k.customers) + (period ? 2 : 0));
                // Checked on each order, counted through the customers.
                EXPECT_EQ(chosen.count_sql.startsWith(QStringLiteral("wxd.kh_id IN (SELECT")), k.customers < 0);
                const QList<qint64> through_customers =
                    listed_orders(c, order_list_conditions(plate, unpaid, from, to));
                EXPECT_EQ(listed_orders(c, chosen), through_customers);
                if (k.customers != 0 && !unpaid && !period) EXPECT_FALSE(through_customers.isEmpty());
            }
        }
    }
}

TEST(OrderQuery, ModificationTimeLimit)
{
    const double opened = datetime_from_qt(QDateTime(QDate(2025, 3, 10), QTime(10, 0, 0)));
    const QString shown = format_timestamp(opened, true);
    const double second = 1.0 / 86400.0;
    // Exactly the allowed time may still be modified; one second more may not.
    EXPECT_FALSE(order_edit_time_passed(shown, opened + 1800 * second, 0.5));
    EXPECT_TRUE(order_edit_time_passed(shown, opened + 1801 * second, 0.5));
    EXPECT_FALSE(order_edit_time_passed(shown, opened + 86400 * second, 24));
    EXPECT_TRUE(order_edit_time_passed(shown, opened + 86401 * second, 24));
    // An opening time in the future, and no hours at all.
    EXPECT_FALSE(order_edit_time_passed(shown, opened - second, 0));
    EXPECT_TRUE(order_edit_time_passed(shown, opened + second, 0));
    // Text that is no date counts as long ago.
    EXPECT_TRUE(order_edit_time_passed(QString(), opened, 1e6));
    EXPECT_TRUE(order_edit_time_passed(QStringLiteral("gestern"), opened, 1e6));
}

TEST(OrderForm, OpeningTimeWithoutLeadingZeros)
{
    EXPECT_EQ(format_order_time(datetime_from_qt(QDateTime(QDate(2024, 3, 5), QTime(8, 7, 9)))),
              QStringLiteral("2024/3/5 8:7:9"));
    EXPECT_EQ(format_order_time(datetime_from_qt(QDateTime(QDate(2024, 12, 31), QTime(23, 59, 0)))),
              QStringLiteral("2024/12/31 23:59:0"));
    EXPECT_EQ(format_order_time(0), QStringLiteral("1899/12/30 0:0:0"));
}

TEST(WorkOrderEdit, GridRowsBecomeLinesWithTheirIds)
{
    const QVector<QStringList> rows = {
        {"1", "机油", "5W-30", "2", "桶", "45.50", "91.00", "原厂", "17"},
        {"2", "工时", "", "1.5", "次", "80.00", "120.00", "", ""},
        {"3", "", "", "", "", "", "", "", ""},  // an empty row is a line too
    };
    const QVector<EditedChargeLine> lines = edited_lines_from_grid(rows);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0].id, 17);
    EXPECT_EQ(lines[0].values.sfxm, QStringLiteral("机油"));
    EXPECT_DOUBLE_EQ(lines[0].values.sl, 2);
    EXPECT_DOUBLE_EQ(lines[0].values.je, 91);
    EXPECT_EQ(lines[0].values.bz, QStringLiteral("原厂"));
    EXPECT_EQ(lines[1].id, 0);
    EXPECT_DOUBLE_EQ(lines[1].values.sl, 1.5);
    EXPECT_EQ(lines[2].id, 0);
    EXPECT_TRUE(lines[2].values.sfxm.isEmpty());
    EXPECT_DOUBLE_EQ(lines[2].values.je, 0);
}

}  // namespace
}  // namespace wf
