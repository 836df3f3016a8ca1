// The order list over a shop's years of data: 200,000 orders with 1,000,000 charge lines.
// Shows page 1 (open the statement, count, read ten rows) and page 10,000 (move an open record
// set there, read ten rows) through the RecordSet, and the bare SQLCipher query that reads the
// same ten rows. Targets: page 1 under 100 ms, a page change under 20 ms.
//
// Filters: a plate text with "unpaid" (the common search at the counter), and a plate text
// alone, which makes the database look at the customer of every order.
//
// Counters: bare_ms is the bare query for the same page, measured in the same process;
// ratio = RecordSet time / bare time. Page 1 includes the record count, which the bare page
// query does not; bare_count_ms is count(*) over the bare statement, for comparison.
// Build with -DCMAKE_BUILD_TYPE=Release for figures worth comparing.
#include "bench/bench_support.h"
#include "platform/db/db.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>


namespace {

constexpr int kOrders = 200000;
constexpr int kLines = 1000000;
constexpr int kCustomers = 20000;
constexpr int kPageRows = 10;

// The order-list statement of the order list window, in this database's dialect.
const QString kListHead = QStringLiteral(
    "select wxd.*,khb.khmc,khb.qcxh,sfmx_hj.*  from (wxd  left join sfmx_hj on "
    "sfmx_hj.wxd_id=wxd.id ) left join khb on wxd.kh_id=khb.id ");
const QString kListOrder = QStringLiteral(" ORDER BY wxd.id desc");
// Filtered as the window filters: a plate text and "unpaid".
const QString kFilter = QStringLiteral("where khmc like ? escape '\\' and zffs IS NULL");
const QVariantList kFilterParams = {QStringLiteral("%A1%")};
// A plate text alone: half of all orders match, and every order's customer is looked at.
const QString kPlateFilter = QStringLiteral("where khmc like ? escape '\\'");

wf::bench::Shop& shop()
{
    static wf::bench::Shop s;
    static bool made = false;
    if (made) return s;
    made = true;
    // One transaction; rows made by the database itself. The charge lines go in through the
    // schema's triggers, which keep the order totals, as every save does.
    const QString fill = QStringLiteral(
        "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < %1) "
        "INSERT INTO khb (khmc, qcxh, zsxm, lxdh) SELECT '京A' || substr('0000' || i, -5), "
        "'model ' || (i % 40), 'owner ' || i, '1390000' || substr('0000' || i, -4) FROM c;"
        "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < %2) "
        "INSERT INTO wxd (kh_id, jdrq, bz, fwxm, zffs, czy, gls, xcby, kdsj) "
        "SELECT 1 + (i * 7919) % %1, date('2022-01-01', '+' || (i * 1096 / %2) || ' days') || "
        "' 00:00:00', 'remark ' || i, '维修', CASE WHEN i % 7 = 0 THEN NULL ELSE '现金' END, "
        "'admin', i % 300000, 5000, datetime('2022-01-01', '+' || (i * 1096 / %2) || ' days', "
        "'+' || (i % 36000) || ' seconds') FROM c;"
        "WITH RECURSIVE c(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM c WHERE i < %3 - 1) "
        "INSERT INTO sfmx (wxd_id, sfxm, xh, sl, dw, dj, je) SELECT 1 + i / (%3 / %2), "
        "'机油 ' || (i % 300), '5W-30', 1 + (i % 3), '升', 45.5, round((1 + (i % 3)) * 45.5, 2) "
        "FROM c;")
                             .arg(kCustomers)
                             .arg(kOrders)
                             .arg(kLines);
    const QString what = QStringLiteral("%1 orders, %2 charge lines").arg(kOrders).arg(kLines);
    s.ok = wf::bench::open_shop(s) && wf::bench::fill_shop(s, fill, what);
    return s;
}

// Reads one page as the order list window does.
void show_page(wf::RecordSet& rs, int page)
{
    rs.move_to((page - 1) * kPageRows);
    for (int row = 0; row < kPageRows && !rs.eof(); ++row) {
        benchmark::DoNotOptimize(rs.integer(QStringLiteral("id")));
        benchmark::DoNotOptimize(rs.text(QStringLiteral("khmc")));
        benchmark::DoNotOptimize(rs.datetime(QStringLiteral("jdrq")));
        benchmark::DoNotOptimize(rs.text(QStringLiteral("qcxh")));
        benchmark::DoNotOptimize(rs.text(QStringLiteral("bz")));
        benchmark::DoNotOptimize(rs.number(QStringLiteral("hj")));
        benchmark::DoNotOptimize(rs.datetime(QStringLiteral("kdsj")));
        benchmark::DoNotOptimize(rs.text(QStringLiteral("zffs")));
        rs.move_next();
    }
}

// The bare query: the statement with LIMIT/OFFSET, ten rows stepped and their columns read.
double bare_page_ms(const QString& sql, const QVariantList& params, int page, int runs)
{
    return wf::bench::bare_page_ms(shop().conn->handle(), sql, params, page, kPageRows, runs);
}

// The bare way to learn the record count: count(*) over the whole statement.
double bare_count_ms(const QString& sql, const QVariantList& params, int runs)
{
    return wf::bench::bare_count_ms(shop().conn->handle(), sql, params, runs);
}

// Page 1: open the statement (count included) and read the first ten rows.
void open_page_one(benchmark::State& state, const QString& sql, const QVariantList& params)
{
    if (!shop().ok) {
        state.SkipWithError("no database");
        return;
    }
    QElapsedTimer t;
    qint64 ns = 0;
    int count = 0;
    for (auto _ : state) {
        t.start();
        wf::RecordSet rs(shop().conn.get());
        if (!rs.open_sql(sql, params)) {
            state.SkipWithError("open failed");
            return;
        }
        count = rs.record_count();
        show_page(rs, 1);
        ns += t.nsecsElapsed();
    }
    state.counters["records"] = count;
    // What the window needs done bare: the count over the statement, then the page.
    state.counters["bare_count_ms"] = bare_count_ms(sql, params, 3);
    wf::bench::report_against_bare(state, double(ns) / 1e6 / double(state.iterations()),
                                   bare_page_ms(sql, params, 1, 20));
}

// A page change: an open record set moves to page n and reads its ten rows. Between the
// measured changes it shows page 1, so every change reads its rows from the database.
void change_to_page(benchmark::State& state, const QString& sql, const QVariantList& params, int page)
{
    if (!shop().ok) {
        state.SkipWithError("no database");
        return;
    }
    wf::RecordSet rs(shop().conn.get());
    if (!rs.open_sql(sql, params)) {
        state.SkipWithError("open failed");
        return;
    }
    const int pages = (rs.record_count() + kPageRows - 1) / kPageRows;
    if (page > pages) page = pages / 2;
    QElapsedTimer t;
    qint64 ns = 0;
    for (auto _ : state) {
        state.PauseTiming();
        show_page(rs, 1);
        state.ResumeTiming();
        t.start();
        show_page(rs, page);
        ns += t.nsecsElapsed();
    }
    state.counters["page"] = page;
    wf::bench::report_against_bare(state, double(ns) / 1e6 / double(state.iterations()),
                                   bare_page_ms(sql, params, page, 5));
}

void BM_OrderList_Page1(benchmark::State& state)
{
    open_page_one(state, kListHead + kListOrder, {});
}

void BM_OrderList_Page10000(benchmark::State& state)
{
    change_to_page(state, kListHead + kListOrder, {}, 10000);
}

void BM_OrderListFiltered_Page1(benchmark::State& state)
{
    open_page_one(state, kListHead + kFilter + kListOrder, kFilterParams);
}

void BM_OrderListPlate_Page1(benchmark::State& state)
{
    open_page_one(state, kListHead + kPlateFilter + kListOrder, kFilterParams);
}

void BM_OrderListFiltered_MiddlePage(benchmark::State& state)
{
    change_to_page(state, kListHead + kFilter + kListOrder, kFilterParams, 1 << 30);
}

// Page 1 right after connecting, before the connection has read any page of the file.
void first_page_after_connect(benchmark::State& state, const QString& sql, const QVariantList& params)
{
    if (!shop().ok) {
        state.SkipWithError("no database");
        return;
    }
    QElapsedTimer t;
    qint64 ns = 0;
    for (auto _ : state) {
        state.PauseTiming();
        wf::Connection fresh;
        if (!wf::connect_database(fresh, shop().path)) {
            state.SkipWithError("connect failed");
            return;
        }
        state.ResumeTiming();
        t.start();
        wf::RecordSet rs(&fresh);
        rs.open_sql(sql, params);
        show_page(rs, 1);
        ns += t.nsecsElapsed();
    }
    wf::bench::report_against_bare(state, double(ns) / 1e6 / double(state.iterations()),
                                   bare_page_ms(sql, params, 1, 20));
}

void BM_OrderList_Page1_FirstAfterConnect(benchmark::State& state)
{
    first_page_after_connect(state, kListHead + kListOrder, {});
}

void BM_OrderListFiltered_Page1_FirstAfterConnect(benchmark::State& state)
{
    first_page_after_connect(state, kListHead + kFilter + kListOrder, kFilterParams);
}

void BM_OrderListPlate_Page1_FirstAfterConnect(benchmark::State& state)
{
    first_page_after_connect(state, kListHead + kPlateFilter + kListOrder, kFilterParams);
}

// Saving a charge line as the order windows do: open the whole table sfmx (a million lines),
// add a record, update. Rolled back, so the data stays as filled.
void BM_SaveLine_WholeTableOpen(benchmark::State& state)
{
    if (!shop().ok) {
        state.SkipWithError("no database");
        return;
    }
    wf::Connection& c = *shop().conn;
    for (auto _ : state) {
        c.begin();
        wf::RecordSet rs(&c);
        rs.open_table(QStringLiteral("sfmx"));
        rs.add_new();
        rs.set_integer(QStringLiteral("wxd_id"), kOrders / 2);
        rs.set_text(QStringLiteral("sfxm"), QStringLiteral("机油"));
        rs.set_number(QStringLiteral("je"), 91.0);
        rs.update();
        benchmark::DoNotOptimize(rs.integer(QStringLiteral("ID")));
        rs.close();
        state.PauseTiming();
        c.rollback();
        state.ResumeTiming();
    }
}

void BM_Bare_Page1(benchmark::State& state)
{
    if (!shop().ok) {
        state.SkipWithError("no database");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(bare_page_ms(kListHead + kListOrder, {}, 1, 1));
}

void BM_Bare_Page10000(benchmark::State& state)
{
    if (!shop().ok) {
        state.SkipWithError("no database");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(bare_page_ms(kListHead + kListOrder, {}, 10000, 1));
}

}  // namespace

BENCHMARK(BM_OrderList_Page1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OrderList_Page10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OrderListFiltered_Page1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OrderListPlate_Page1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OrderListFiltered_MiddlePage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OrderList_Page1_FirstAfterConnect)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_OrderListFiltered_Page1_FirstAfterConnect)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_OrderListPlate_Page1_FirstAfterConnect)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SaveLine_WholeTableOpen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Bare_Page1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Bare_Page10000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
