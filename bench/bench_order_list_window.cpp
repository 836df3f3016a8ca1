// The order list window over a shop's years of data: 200,000 orders with 1,000,000 charge lines.
// Times what the window does, not only the record set: 查找 (the list query, the record count and
// the ten grid rows of page 1) and a change to a far page (the last one: the ten rows read and
// written into the grid), for each filter the window offers.
//
// Beside each figure the bare SQLCipher work of the same result done the cheapest way, measured
// in the same process: the ten rows by key (page 1: the first ten in key order; the far page:
// the ten after the previous page's last key, known beforehand) and the cheapest exact count
// (count(*) over the orders with the same condition, without the joins), each the quicker of the
// condition led by its index and the condition checked on the orders walked by key.
//
// Counters: ms of the window; bare_page_ms, bare_count_ms; ratio = window / (bare page + count)
// for page 1 and window / bare page for a page change; records and page.
// Targets: page 1 under 100 ms and within 3x of bare page + count; a page change under 20 ms.
// Build with -DCMAKE_BUILD_TYPE=Release for figures worth comparing.
#include "app/orders/order_list_window.h"
#include "app/orders/order_query.h"
#include "app/shell/app_state.h"
#include "bench/bench_windows.h"
#include "platform/db/db.h"
#include "ui_OrderListWindow.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCheckBox>
#include <QDate>
#include <QElapsedTimer>

#include <algorithm>

#include <memory>

namespace {

constexpr int kOrders = 200000;
constexpr int kLines = 1000000;
constexpr int kCustomers = 20000;  // ten orders each
constexpr int kDays = 1096;        // three years of orders, the newest today

wf::bench::Shop& shop()
{
    // Odd customers have plates 京A….., even ones 沪B….., so 京A matches half of all orders and a
    // whole plate one customer's ten. The newest order is from today, the oldest three years back.
    const QString fill = QStringLiteral(
        "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < %1) "
        "INSERT INTO khb (khmc, qcxh, zsxm, lxdh) SELECT CASE WHEN i % 2 = 1 THEN '京A' ELSE '沪B' END || "
        "substr('0000' || i, -5), 'model ' || (i % 40), 'owner ' || i, '1390000' || substr('0000' || i, -4) FROM c;"
        "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < %2) "
        "INSERT INTO wxd (kh_id, jdrq, bz, fwxm, zffs, czy, gls, xcby, kdsj) "
        "SELECT 1 + (i * 7919) % %1, date('now', 'localtime', '-' || ((%2 - i) * %4 / %2) || ' days') || "
        "' 00:00:00', 'remark ' || i, '维修', CASE WHEN i % 7 = 0 THEN NULL ELSE '现金' END, 'admin', "
        "i % 300000, 5000, datetime('now', 'localtime', '-' || ((%2 - i) * %4 / %2) || ' days') FROM c;"
        "WITH RECURSIVE c(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM c WHERE i < %3 - 1) "
        "INSERT INTO sfmx (wxd_id, sfxm, xh, sl, dw, dj, je) SELECT 1 + i / (%3 / %2), "
        "'机油 ' || (i % 300), '5W-30', 1 + (i % 3), '升', 45.5, round((1 + (i % 3)) * 45.5, 2) FROM c;")
                             .arg(kCustomers)
                             .arg(kOrders)
                             .arg(kLines)
                             .arg(kDays);
    const QString what = QStringLiteral("%1 orders, %2 charge lines").arg(kOrders).arg(kLines);
    return wf::bench::filled_shop(fill, what);
}

// One filter of the window: the plate text, 未支付, and a period as the date boxes give it.
struct Filter {
    QString plate;
    bool unpaid = false;
    QDate from, to;  // invalid: 所有时间
};

Filter make_filter(const char* name)
{
    const QString n = QString::fromLatin1(name);
    const QDate today = QDate::currentDate();
    Filter f;
    if (n == "unpaid") f.unpaid = true;
    else if (n == "plate_one_customer") f.plate = QStringLiteral("京A00001");
    else if (n == "plate_nothing") f.plate = QStringLiteral("苏Z");
    else if (n == "plate_half") f.plate = QStringLiteral("京A");
    else if (n == "this_month") {
        f.from = QDate(today.year(), today.month(), 1);
        f.to = QDate(today.year(), today.month(), today.daysInMonth());
    } else if (n == "whole_year") {
        f.from = QDate(today.year() - 1, 1, 1);
        f.to = QDate(today.year() - 1, 12, 31);
    } else if (n == "all_time_period") {
        f.from = QDate(1900, 1, 1);
        f.to = QDate(2100, 12, 31);
    }
    return f;
}

QString date_text(const QDate& d) { return d.isValid() ? wf::period_date_text(d) : QString(); }

// The conditions with the plate and the period led by their indexes, or both checked on the
// orders walked newest first; the bare figures take the quicker of the two.
wf::OrderListConditions conditions_of(const Filter& f, bool by_index)
{
    wf::OrderListConditions c = wf::order_list_conditions(f.plate, f.unpaid, date_text(f.from), date_text(f.to));
    if (!by_index) {
        // A unary plus keeps the planner from leading with the index of that column.
        c.sql.replace(QStringLiteral("wxd.kh_id IN"), QStringLiteral("+wxd.kh_id IN"));
        c.sql.replace(QStringLiteral("wxd.jdrq BETWEEN"), QStringLiteral("+wxd.jdrq BETWEEN"));
    }
    return c;
}

// ---- the bare work --------------------------------------------------------------------------

sqlite3_stmt* prepare(const QString& sql, const QVariantList& params)
{
    return wf::bench::prepare_bare(shop().conn->handle(), sql.toUtf8(), params);
}

QString where_of(const wf::OrderListConditions& c, const QString& more = QString())
{
    QStringList parts;
    if (!c.sql.isEmpty()) parts << c.sql;
    if (!more.isEmpty()) parts << more;
    return parts.isEmpty() ? QString() : QStringLiteral(" where ") + parts.join(QStringLiteral(" and "));
}

const QString kHead = QStringLiteral(
    "select wxd.*,khb.khmc,khb.qcxh,sfmx_hj.* from (wxd left join sfmx_hj on sfmx_hj.wxd_id=wxd.id) "
    "left join khb on wxd.kh_id=khb.id");

// The ten rows after `after_key` (0: from the newest), read column by column.
double bare_keyset_page_ms(const wf::OrderListConditions& c, qint64 after_key, int runs)
{
    QVariantList params = c.params;
    QString more;
    if (after_key > 0) {
        more = QStringLiteral("wxd.id < ?");
        params << after_key;
    }
    const QString sql = kHead + where_of(c, more) + QStringLiteral(" order by wxd.id desc limit 10");
    QElapsedTimer t;
    t.start();
    for (int r = 0; r < runs; ++r) {
        sqlite3_stmt* st = prepare(sql, params);
        wf::bench::read_rows(st);
        sqlite3_finalize(st);
    }
    return double(t.nsecsElapsed()) / 1e6 / runs;
}

double bare_count_ms(const wf::OrderListConditions& c, int runs, qint64* count)
{
    const QString sql = QStringLiteral("select count(*) from wxd") + where_of(c);
    QElapsedTimer t;
    t.start();
    for (int r = 0; r < runs; ++r) {
        sqlite3_stmt* st = prepare(sql, c.params);
        if (sqlite3_step(st) == SQLITE_ROW) *count = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
    }
    return double(t.nsecsElapsed()) / 1e6 / runs;
}

// The key of the last order of the page before `page` (untimed: the bare way knows it already).
qint64 key_before_page(const wf::OrderListConditions& c, int page)
{
    if (page <= 1) return 0;
    QVariantList params = c.params;
    params << qint64(page - 1) * 10 - 1;
    sqlite3_stmt* st = prepare(QStringLiteral("select wxd.id from wxd") + where_of(c) +
                                   QStringLiteral(" order by wxd.id desc limit 1 offset ?"),
                               params);
    qint64 key = 0;
    if (sqlite3_step(st) == SQLITE_ROW) key = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    return key;
}

// ---- the window -----------------------------------------------------------------------------

wf::OrderListWindow& window()
{
    static std::unique_ptr<wf::OrderListWindow> w;
    if (!w) w = std::make_unique<wf::OrderListWindow>();
    return *w;
}

void search(const Filter& f)
{
    wf::OrderListWindow& w = window();
    w.ui()->未支付选择框->setChecked(f.unpaid);
    w.query_work_orders(date_text(f.from), date_text(f.to), f.plate, 0, false);
}

void BM_Page1(benchmark::State& state, const char* name)
{
    if (!shop().ok) {
        state.SkipWithError("no database");
        return;
    }
    const Filter f = make_filter(name);
    QElapsedTimer t;
    qint64 ns = 0;
    for (auto _ : state) {
        t.start();
        search(f);
        ns += t.nsecsElapsed();
    }
    const double ours = double(ns) / 1e6 / double(state.iterations());
    qint64 count = 0;
    double bare_count = 1e9, bare_page = 1e9;
    for (const bool by_index : {true, false}) {
        const wf::OrderListConditions c = conditions_of(f, by_index);
        bare_count = std::min(bare_count, bare_count_ms(c, 3, &count));
        bare_page = std::min(bare_page, bare_keyset_page_ms(c, 0, 10));
    }
    state.counters["ms"] = ours;
    state.counters["records"] = double(count);
    state.counters["bare_page_ms"] = bare_page;
    state.counters["bare_count_ms"] = bare_count;
    state.counters["ratio"] = ours / (bare_page + bare_count);
}

void BM_FarPage(benchmark::State& state, const char* name)
{
    if (!shop().ok) {
        state.SkipWithError("no database");
        return;
    }
    const Filter f = make_filter(name);
    search(f);
    wf::OrderListWindow& w = window();
    const int page = qMax(1, w.page_count());
    QElapsedTimer t;
    qint64 ns = 0;
    for (auto _ : state) {
        state.PauseTiming();
        w.show_order_page(1);  // so that every change reads its rows anew
        state.ResumeTiming();
        t.start();
        w.show_order_page(page);
        ns += t.nsecsElapsed();
    }
    const double ours = double(ns) / 1e6 / double(state.iterations());
    double bare_page = 1e9;
    for (const bool by_index : {true, false}) {
        const wf::OrderListConditions c = conditions_of(f, by_index);
        bare_page = std::min(bare_page, bare_keyset_page_ms(c, key_before_page(c, page), 10));
    }
    state.counters["ms"] = ours;
    state.counters["page"] = page;
    state.counters["bare_page_ms"] = bare_page;
    state.counters["ratio"] = bare_page > 0 ? ours / bare_page : 0.0;
}

const char* const kFilters[] = {"no_filter",  "unpaid",     "plate_one_customer", "plate_nothing",
                                "plate_half", "this_month", "whole_year",         "all_time_period"};

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    for (const char* name : kFilters) {
        benchmark::RegisterBenchmark((std::string("OrderListWindow_Page1/") + name).c_str(), BM_Page1, name)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("OrderListWindow_FarPage/") + name).c_str(), BM_FarPage, name)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
