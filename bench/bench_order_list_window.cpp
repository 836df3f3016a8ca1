// The order list window over three years of a shop's data: 200,000 orders with 1,000,000 charge
// lines and 20,000 customers (ten orders each; the sizes read back are printed at the start).
// Times what the window does, not only the record set: 查找 (the list query, the record count and
// the ten grid rows of page 1), a page change (the page after a middle page: the ten rows read
// and written into the grid) and the first jump of a fresh search to its middle page, for each
// filter the window offers. Only what the user waits for is timed: the search before a page
// change or a far jump is not.
//
// Beside each figure the cheapest bare SQLCipher statement for the same rows, measured in the
// same process: each statement is tried led by the filter's index (the plate through the
// customers that match) and with the orders walked by id (the plate checked on each order's
// customer), a period also with its orders picked by id ("ids in period"), and the quicker
// counts; the label says which. Page 1's bare figure is the exact
// count (count(*) without the joins, or per order with its customer) plus the first ten rows;
// a page change's is the ten rows after the previous page's last key; a far jump's is the ten
// rows at their OFFSET.
//
// Counters: ms of the window; bare_ms; ratio = window / bare; peak_mib, how far the peak resident
// memory rose during the case; records and page.
// Targets: page 1 within 3x of bare; a page change under 5 ms (京A: under 2 ms); a far jump of 京A
// within 1.5x of bare.
// Build with -DCMAKE_BUILD_TYPE=Release for figures worth comparing.
#include "app/orders/order_list_window.h"
#include "app/orders/order_query.h"
#include "app/shell/app_state.h"
#include "bench/bench_windows.h"
#include "platform/db/db.h"
#include "platform/grid/data_grid.h"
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
    const QString what =
        QStringLiteral("%1 orders, %2 charge lines, %3 customers").arg(kOrders).arg(kLines).arg(kCustomers);
    static bool printed = false;
    wf::bench::Shop& s = wf::bench::filled_shop(fill, what);
    if (s.ok && !printed) {
        printed = true;
        wf::bench::print_data_sizes(s, {QStringLiteral("khb"), QStringLiteral("wxd"), QStringLiteral("sfmx")});
    }
    return s;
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

// ---- the bare work --------------------------------------------------------------------------

sqlite3* db() { return shop().conn->handle(); }

const QString kHead = QStringLiteral(
    "select wxd.*,khb.khmc,khb.qcxh,sfmx_hj.* from (wxd%1 left join sfmx_hj on sfmx_hj.wxd_id=wxd.id) "
    "left join khb on wxd.kh_id=khb.id");

// The filter written for one plan: led by an index (the plate through the customers that
// match), or checked on each order walked by id (the plate on the order's own customer).
struct Terms {
    QStringList terms;
    QVariantList params;
    QString where(const QString& more = QString()) const
    {
        QStringList t = terms;
        if (!more.isEmpty()) t << more;
        return t.isEmpty() ? QString() : QStringLiteral(" where ") + t.join(QStringLiteral(" and "));
    }
};

Terms terms_of(const Filter& f, bool walk)
{
    Terms t;
    if (!f.plate.isEmpty()) {
        t.terms << (walk ? QStringLiteral("khb.khmc LIKE ?")
                         : QStringLiteral("wxd.kh_id IN (SELECT id FROM khb WHERE khmc LIKE ?)"));
        t.params << QStringLiteral("%") + f.plate + QStringLiteral("%");
    }
    if (f.unpaid) t.terms << QStringLiteral("wxd.zffs IS NULL");
    if (f.from.isValid()) {
        t.terms << QStringLiteral("wxd.jdrq BETWEEN ? AND ?");
        t.params << f.from << f.to;
    }
    return t;
}

// Ten rows of the list after `after_key` (0: from the newest), at `offset`.
wf::bench::Cheapest bare_page(const Filter& f, qint64 after_key, int offset, int runs)
{
    std::vector<wf::bench::BarePlan> plans;
    for (const bool walk : {false, true}) {
        const Terms t = terms_of(f, walk);
        QVariantList params = t.params;
        if (after_key > 0) params << after_key;
        plans.push_back({walk ? "walk" : "index",
                         kHead.arg(walk ? QStringLiteral(" NOT INDEXED") : QString()) +
                             t.where(after_key > 0 ? QStringLiteral("wxd.id < ?") : QString()) +
                             QStringLiteral(" order by wxd.id desc limit 10 offset %1").arg(offset),
                         params});
    }
    wf::bench::add_period_by_id_plan(plans, plans.front());
    return wf::bench::cheapest_ms(db(), plans, runs);
}

wf::bench::Cheapest bare_count(const Filter& f)
{
    const Terms index = terms_of(f, false);
    const Terms walk = terms_of(f, true);
    std::vector<wf::bench::BarePlan> plans{
        {"index", QStringLiteral("select count(*) from wxd") + index.where(), index.params},
        {"walk", QStringLiteral("select count(*) from wxd left join khb on wxd.kh_id=khb.id") + walk.where(),
         walk.params}};
    wf::bench::add_period_by_id_plan(plans, plans.front());
    return wf::bench::cheapest_ms(db(), plans, 3);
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

// The order number in the last filled row of the grid.
qint64 last_shown_key()
{
    auto* grid = window().ui()->高级表格1;
    qint64 key = 0;
    for (int r = 1; r <= 10; ++r) {
        const qint64 k = grid->text(r, 1).toLongLong();
        if (k > 0) key = k;
    }
    return key;
}

void report(benchmark::State& state, double ours, const wf::bench::Cheapest& bare, const wf::bench::PeakRss& rss)
{
    state.counters["ms"] = ours;
    state.counters["bare_ms"] = bare.ms;
    state.counters["ratio"] = bare.ms > 0 ? ours / bare.ms : 0.0;
    state.counters["peak_mib"] = rss.growth_mib();
    state.SetLabel(("bare: " + bare.which).toStdString());
}

void BM_Page1(benchmark::State& state, const char* name)
{
    if (!shop().ok) return state.SkipWithError("no database");
    const Filter f = make_filter(name);
    wf::bench::PeakRss rss;
    rss.reset();
    wf::bench::ManualTimer timed(state);
    for (auto _ : state) {
        timed.start();
        search(f);
        timed.stop();
    }
    const wf::bench::Cheapest count = bare_count(f);
    const wf::bench::Cheapest page = bare_page(f, 0, 0, 10);
    state.counters["records"] = window().ui()->记录数量标签->text().split(u' ').value(1).toDouble();
    state.counters["bare_count_ms"] = count.ms;
    state.counters["bare_page_ms"] = page.ms;
    report(state, timed.mean_ms(), {count.ms + page.ms, count.which + u'+' + page.which}, rss);
}

int middle_page(const Filter& f)
{
    search(f);
    return std::max(1, (window().page_count() + 1) / 2);
}

void BM_PageChange(benchmark::State& state, const char* name)
{
    if (!shop().ok) return state.SkipWithError("no database");
    const Filter f = make_filter(name);
    const int page = middle_page(f);
    if (window().page_count() < 2) return state.SkipWithError("fewer than two pages");
    wf::OrderListWindow& w = window();
    wf::bench::PeakRss rss;
    rss.reset();
    wf::bench::ManualTimer timed(state);
    qint64 key = 0;
    for (auto _ : state) {
        search(f);
        w.show_order_page(page);
        key = last_shown_key();
        timed.start();
        w.show_order_page(page + 1);
        timed.stop();
    }
    state.counters["page"] = page + 1;
    report(state, timed.mean_ms(), bare_page(f, key, 0, 10), rss);
}

void BM_FarPage(benchmark::State& state, const char* name)
{
    if (!shop().ok) return state.SkipWithError("no database");
    const Filter f = make_filter(name);
    const int page = middle_page(f);
    if (page < 50) return state.SkipWithError("fewer than 100 pages");
    wf::OrderListWindow& w = window();
    wf::bench::PeakRss rss;
    rss.reset();
    wf::bench::ManualTimer timed(state);
    for (auto _ : state) {
        search(f);
        timed.start();
        w.show_order_page(page);
        timed.stop();
    }
    state.counters["page"] = page;
    report(state, timed.mean_ms(), bare_page(f, 0, (page - 1) * 10, 3), rss);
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
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime();
        benchmark::RegisterBenchmark((std::string("OrderListWindow_PageChange/") + name).c_str(), BM_PageChange,
                                     name)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime();
        benchmark::RegisterBenchmark((std::string("OrderListWindow_FarPage/") + name).c_str(), BM_FarPage, name)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime();
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
