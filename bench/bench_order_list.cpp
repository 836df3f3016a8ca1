// The order list over a shop's years of data: 200,000 orders with 1,000,000 charge lines and
// 100,000 customers (the sizes read back are printed at the start), through the record set
// exactly as the order list window reads it: the window's own conditions and statement, open,
// record count, move to a page, read its ten rows.
//
// Cases: every order (all), one plate, a plate text that matches nothing, 京A (half of all
// customers and orders), a year's period, a month's period, and the unpaid orders. For each:
// - Page1: open + count + page 1 (target: within 3x of bare);
// - PageChange: the page after the one shown (a middle page of a record set opened for it, its
//   opening untimed): the rows the next click reads (target: under 5 ms; 京A under 2 ms);
// - FarPage: the first jump of a freshly opened record set (its opening untimed) to the middle
//   page, nothing remembered from an earlier jump (京A: within 1.5x of bare);
// - Requery: the list opened again on the middle page, as after a modification;
// - Page1AfterConnect: page 1 on a connection made just before.
// Counters: bare_ms is the cheapest bare SQLCipher statement that gives the same rows, measured
// in the same process: each is tried led by the filter's index and with the orders walked by id
// (the plate then checked on each order's customer), a period also with its orders picked by id,
// and the quicker counts; the label says which ("index", "walk" or "ids in period"; count+page for
// page 1). Bare statements read each column by its type. ratio = record set / bare; peak_mib is
// how far the peak resident memory rose during the case.
// Build with -DCMAKE_BUILD_TYPE=Release for figures worth comparing.
#include "app/orders/order_query.h"
#include "bench/bench_support.h"
#include "platform/db/db.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>

#include <algorithm>

namespace {

constexpr int kOrders = 200000;
constexpr int kLines = 1000000;
constexpr int kCustomers = 100000;
constexpr int kPageRows = 10;

// The filters of 查找: plate text, unpaid, period.
struct Case {
    const char* name;
    QString plate;
    bool unpaid;
    QString from, to;
};

// Plates are 京A + five digits for even customers and 京B for odd ones; the orders' dates run
// from 2022-01-01 over three years in the order of their ids.
const Case kCases[] = {
    {"all", {}, false, {}, {}},
    {"one_plate", QStringLiteral("A00124"), false, {}, {}},
    {"no_match", QStringLiteral("C1"), false, {}, {}},
    {"half", QStringLiteral("京A"), false, {}, {}},
    {"year", {}, false, QStringLiteral("2023-1-1"), QStringLiteral("2023-12-31")},
    {"month", {}, false, QStringLiteral("2023-6-1"), QStringLiteral("2023-6-30")},
    {"unpaid", {}, true, {}, {}},
};

wf::bench::Shop& shop()
{
    // One transaction; rows made by the database itself. The charge lines go in through the
    // schema's triggers, which keep the order totals, as every save does.
    const QString fill = QStringLiteral(
        "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < %1) "
        "INSERT INTO khb (khmc, qcxh, zsxm, lxdh) SELECT '京' || CASE WHEN i % 2 = 0 THEN 'A' "
        "ELSE 'B' END || substr('0000' || i, -5), 'model ' || (i % 40), 'owner ' || i, "
        "'1390000' || substr('0000' || i, -4) FROM c;"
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
    const QString what = QStringLiteral("%1 orders, %2 charge lines, %3 customers")
                             .arg(kOrders)
                             .arg(kLines)
                             .arg(kCustomers);
    static bool printed = false;
    wf::bench::Shop& s = wf::bench::shop_once(fill, what);
    if (s.ok && !printed) {
        printed = true;
        wf::bench::print_data_sizes(s, {QStringLiteral("khb"), QStringLiteral("wxd"), QStringLiteral("sfmx")});
    }
    return s;
}

// The conditions as the window builds them for 查找.
wf::OrderListConditions conditions_of(const Case& c)
{
    return wf::order_list_conditions(*shop().conn, c.plate, c.unpaid, c.from, c.to);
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

bool open_list(wf::RecordSet& rs, const Case& c)
{
    return wf::open_order_list(rs, conditions_of(c));
}

// ---- the bare work -------------------------------------------------------------------------

sqlite3* db() { return shop().conn->handle(); }

const QString kHead = QStringLiteral(
    "select wxd.*,khb.khmc,khb.qcxh,sfmx_hj.*  from (wxd%1 left join sfmx_hj on "
    "sfmx_hj.wxd_id=wxd.id ) left join khb on wxd.kh_id=khb.id ");

// The filter of a case written for one plan: led by an index (the plate through the customers
// that match), or checked on each order (the plate on the order's own customer).
struct Filter {
    QStringList terms;
    QVariantList params;
};

Filter filter_of(const Case& c, bool walk)
{
    Filter f;
    if (!c.plate.isEmpty()) {
        f.terms << (walk ? QStringLiteral("khb.khmc LIKE ?")
                         : QStringLiteral("wxd.kh_id IN (SELECT id FROM khb WHERE khmc LIKE ?)"));
        f.params << QStringLiteral("%") + c.plate + QStringLiteral("%");
    }
    if (c.unpaid) f.terms << QStringLiteral("wxd.zffs IS NULL");
    if (!c.from.isEmpty()) {
        f.terms << QStringLiteral("wxd.jdrq BETWEEN ? AND ?");
        f.params << QDate::fromString(c.from, QStringLiteral("yyyy-M-d"))
                 << QDate::fromString(c.to, QStringLiteral("yyyy-M-d"));
    }
    return f;
}

// The page statement of one plan: the list with `more` terms, LIMIT 10 and an OFFSET.
wf::bench::BarePlan page_plan(const Case& c, bool walk, const QString& more, const QVariantList& more_params,
                              int offset)
{
    Filter f = filter_of(c, walk);
    if (!more.isEmpty()) f.terms << more;
    f.params += more_params;
    const QString sql = kHead.arg(walk ? QStringLiteral(" NOT INDEXED") : QString()) +
                        (f.terms.isEmpty() ? QString() : QStringLiteral("where ") + f.terms.join(QStringLiteral(" and "))) +
                        QStringLiteral(" ORDER BY wxd.id desc LIMIT %1 OFFSET %2").arg(kPageRows).arg(offset);
    return {walk ? "walk" : "index", sql, f.params};
}

wf::bench::Cheapest bare_page(const Case& c, const QString& more, const QVariantList& more_params, int offset,
                              int runs)
{
    std::vector<wf::bench::BarePlan> plans{page_plan(c, false, more, more_params, offset),
                                           page_plan(c, true, more, more_params, offset)};
    wf::bench::add_period_by_id_plan(plans, plans.front());
    return wf::bench::cheapest_ms(db(), plans, runs);
}

// The exact count of one plan: over wxd alone through the filter's index, or per order with its
// customer.
wf::bench::BarePlan count_plan(const Case& c, bool walk)
{
    const Filter f = filter_of(c, walk);
    return {walk ? "walk" : "index",
            (walk ? QStringLiteral("SELECT count(*) FROM wxd LEFT JOIN khb ON wxd.kh_id=khb.id")
                  : QStringLiteral("SELECT count(*) FROM wxd")) +
                (f.terms.isEmpty() ? QString() : QStringLiteral(" WHERE ") + f.terms.join(QStringLiteral(" and "))),
            f.params};
}

wf::bench::Cheapest bare_count(const Case& c)
{
    std::vector<wf::bench::BarePlan> plans{count_plan(c, false), count_plan(c, true)};
    wf::bench::add_period_by_id_plan(plans, plans.front());
    return wf::bench::cheapest_ms(db(), plans, 3);
}

// The key of record n of the list (untimed: the bare way to the next page knows it).
qint64 key_at(const Case& c, int n)
{
    wf::RecordSet rs(shop().conn.get());
    if (!open_list(rs, c) || !rs.move_to(n)) return 0;
    return rs.integer(QStringLiteral("id"));
}

int middle_page(const Case& c)
{
    wf::RecordSet rs(shop().conn.get());
    if (!open_list(rs, c)) return 0;
    const int pages = wf::order_page_count(rs.record_count(), kPageRows);
    return std::max(1, (pages + 1) / 2);
}

void report(benchmark::State& state, double ours_ms, const wf::bench::Cheapest& bare, const wf::bench::PeakRss& rss)
{
    wf::bench::report_against_bare(state, ours_ms, bare.ms);
    state.counters["peak_mib"] = rss.growth_mib();
    state.SetLabel(("bare: " + bare.which).toStdString());
}

// ---- the benchmarks ------------------------------------------------------------------------

void Page1(benchmark::State& state)
{
    if (!shop().ok) return state.SkipWithError("no database");
    const Case& c = kCases[state.range(0)];
    wf::bench::PeakRss rss;
    rss.reset();
    wf::bench::ManualTimer timed(state);
    int count = 0;
    for (auto _ : state) {
        timed.start();
        wf::RecordSet rs(shop().conn.get());
        if (!open_list(rs, c)) return state.SkipWithError("open failed");
        count = rs.record_count();
        show_page(rs, 1);
        timed.stop();
    }
    const wf::bench::Cheapest count_ms = bare_count(c);
    const wf::bench::Cheapest page_ms = bare_page(c, {}, {}, 0, 10);
    state.counters["records"] = count;
    state.counters["bare_count_ms"] = count_ms.ms;
    state.counters["bare_page_ms"] = page_ms.ms;
    report(state, timed.mean_ms(), {count_ms.ms + page_ms.ms, count_ms.which + u'+' + page_ms.which}, rss);
}

void PageChange(benchmark::State& state)
{
    if (!shop().ok) return state.SkipWithError("no database");
    const Case& c = kCases[state.range(0)];
    const int page = middle_page(c);
    wf::RecordSet probe(shop().conn.get());
    if (!open_list(probe, c) || wf::order_page_count(probe.record_count(), kPageRows) < 2)
        return state.SkipWithError("fewer than two pages");
    probe.close();
    wf::bench::PeakRss rss;
    rss.reset();
    wf::bench::ManualTimer timed(state);
    for (auto _ : state) {
        wf::RecordSet rs(shop().conn.get());
        if (!open_list(rs, c)) return state.SkipWithError("open failed");
        show_page(rs, page);
        timed.start();
        show_page(rs, page + 1);
        timed.stop();
    }
    const wf::bench::Cheapest bare =
        bare_page(c, QStringLiteral("wxd.id < ?"), {key_at(c, page * kPageRows - 1)}, 0, 10);
    state.counters["page"] = page + 1;
    report(state, timed.mean_ms(), bare, rss);
}

void FarPage(benchmark::State& state)
{
    if (!shop().ok) return state.SkipWithError("no database");
    const Case& c = kCases[state.range(0)];
    const int page = middle_page(c);
    if (page < 50) return state.SkipWithError("fewer than 100 pages");
    wf::bench::PeakRss rss;
    rss.reset();
    wf::bench::ManualTimer timed(state);
    for (auto _ : state) {
        wf::RecordSet rs(shop().conn.get());
        if (!open_list(rs, c)) return state.SkipWithError("open failed");
        timed.start();
        show_page(rs, page);
        timed.stop();
    }
    state.counters["page"] = page;
    report(state, timed.mean_ms(), bare_page(c, {}, {}, (page - 1) * kPageRows, 3), rss);
}

void Requery(benchmark::State& state)
{
    if (!shop().ok) return state.SkipWithError("no database");
    const Case& c = kCases[state.range(0)];
    const int page = middle_page(c);
    wf::bench::PeakRss rss;
    rss.reset();
    wf::bench::ManualTimer timed(state);
    for (auto _ : state) {
        timed.start();
        wf::RecordSet rs(shop().conn.get());
        if (!open_list(rs, c)) return state.SkipWithError("open failed");
        benchmark::DoNotOptimize(rs.record_count());
        show_page(rs, page);
        timed.stop();
    }
    const wf::bench::Cheapest count_ms = bare_count(c);
    const wf::bench::Cheapest page_ms = bare_page(c, {}, {}, (page - 1) * kPageRows, 3);
    state.counters["page"] = page;
    report(state, timed.mean_ms(), {count_ms.ms + page_ms.ms, count_ms.which + u'+' + page_ms.which}, rss);
}

// Page 1 on a connection made just before, which has read no page of the file yet; the bare
// figure does the same on its own new connection, by the cheaper forms of count and page.
void Page1AfterConnect(benchmark::State& state)
{
    if (!shop().ok) return state.SkipWithError("no database");
    const Case& c = kCases[state.range(0)];
    wf::bench::ManualTimer timed(state);
    for (auto _ : state) {
        timed.start();
        wf::Connection fresh;
        if (!wf::connect_database(fresh, shop().path)) return state.SkipWithError("connect failed");
        wf::RecordSet rs(&fresh);
        wf::open_order_list(rs, wf::order_list_conditions(fresh, c.plate, c.unpaid, c.from, c.to));
        benchmark::DoNotOptimize(rs.record_count());
        show_page(rs, 1);
        timed.stop();
    }
    // Each form of the count with each form of the page, on connections of their own: the
    // cheaper pair counts, as on a warm connection.
    constexpr int kRuns = 5;
    wf::bench::Cheapest bare;
    bare.ms = -1.0;
    std::vector<wf::bench::BarePlan> counts{count_plan(c, false), count_plan(c, true)};
    wf::bench::add_period_by_id_plan(counts, counts.front());
    std::vector<wf::bench::BarePlan> pages{page_plan(c, false, {}, {}, 0), page_plan(c, true, {}, {}, 0)};
    wf::bench::add_period_by_id_plan(pages, pages.front());
    for (const wf::bench::BarePlan& count : counts) {
        for (const wf::bench::BarePlan& page : pages) {
            QElapsedTimer b;
            b.start();
            for (int r = 0; r < kRuns; ++r) {
                wf::Connection fresh;
                wf::connect_database(fresh, shop().path);
                wf::bench::bare_ms(fresh.handle(), count.sql, count.params, 1);
                wf::bench::bare_ms(fresh.handle(), page.sql, page.params, 1);
            }
            const double ms = double(b.nsecsElapsed()) / 1e6 / kRuns;
            if (bare.ms < 0 || ms < bare.ms) {
                bare.ms = ms;
                bare.which = QString::fromLatin1(count.name) + u'+' + QString::fromLatin1(page.name);
            }
        }
    }
    wf::bench::report_against_bare(state, timed.mean_ms(), bare.ms);
    state.SetLabel(("bare: " + bare.which).toStdString());
}

// Saving a charge line as the order windows do: open the whole table sfmx (a million lines),
// add a record, update; rolled back, so the data stays as filled. The rollback is timed too.
void BM_SaveLine_WholeTableOpen(benchmark::State& state)
{
    if (!shop().ok) return state.SkipWithError("no database");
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
        c.rollback();
    }
}

void cases(benchmark::internal::Benchmark* b)
{
    for (int k = 0; k < int(std::size(kCases)); ++k) b->Arg(k);
    b->ArgName("case")->Unit(benchmark::kMillisecond)->UseManualTime();
}

}  // namespace

BENCHMARK(Page1)->Apply(cases);
BENCHMARK(PageChange)->Apply(cases);
BENCHMARK(FarPage)->Apply(cases);
BENCHMARK(Requery)->Apply(cases);
BENCHMARK(Page1AfterConnect)->Apply(cases)->Iterations(5);
BENCHMARK(BM_SaveLine_WholeTableOpen)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    std::fprintf(stderr, "cases: ");
    for (int k = 0; k < int(std::size(kCases)); ++k) std::fprintf(stderr, "%d %s  ", k, kCases[k].name);
    std::fprintf(stderr, "\n");
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
