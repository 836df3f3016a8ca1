// The income statistics through the window's own query and grid fill
// (StatisticsWindow::query_income_statistics: every row read in one pass into the grid, the
// total row and the label) over 200,000 orders with 400,000 charge lines: one year (about
// 30,000 orders) and all time. With --wf_million also all time over 1,000,000 orders (its data
// takes a while to make). The *_FirstOfSession cases are a shop's first 查找 after the computer
// started: a fresh connection and the database file dropped from the system's page cache first
// (cached_after_drop says how much of the file stayed cached) and the freed heap given back to
// the system (as in a program just started, whose memory is all new), beside the bare statement
// run the same way; their mem_mib includes the pages the connection caches.
//
// Targets: a year and all time each at most 1.5 times the bare statement, warm and as the first
// query of a session; all time at most 200
// bytes of memory growth per order shown; 1,000,000 orders all time in at most 200 MB.
//
// Counters: rows = orders shown; bare_ms = the quickest bare SQLCipher statement that steps the
// same rows and reads every column by its type (the plans tried and the one taken are in the
// label: as a plain query would be written, walking wxd by id, the window's own text, and for a
// period its orders picked by id);
// ratio = window time / bare time; query_ms = the record set alone (one pass reading every
// row's texts into a row store, no grid); clear_ms = emptying the grid after the last run;
// close_ms = closing the window afterwards, the freed heap given back to the system; mem_mib and
// bytes_per_row = the most the resident set grew while a fresh window ran the query once,
// after the database page cache was warmed by the bare statements; rss_open_mib, rss_query_mib
// and rss_closed_mib = the resident set before the first window opened (page cache warm), with
// the timed window open after its last query, and after both windows closed. Each timed run
// follows the one before it, so it also pays for clearing the old result, as a user's second
// click on "查找" does.
// The *_Cycles cases open the window from the main window's button 200 times, each time shown,
// with a 查找 of a year or none, and closed: rss_1_mib / rss_200_mib and heap_1_mib /
// heap_200_mib are the resident set and the heap in use after the first and the last cycle
// (target: the same).
// Build with -DCMAKE_BUILD_TYPE=Release (or RelWithDebInfo) for figures worth comparing.
#include "app/shell/app_state.h"
#include "app/shell/navigation.h"
#include "app/statistics/statistics_query.h"
#include "app/statistics/statistics_window.h"
#include "bench/bench_support.h"
#include "common/stored_secret.h"
#include "platform/db/db.h"
#include "platform/grid/list_grid.h"

#include <benchmark/benchmark.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

namespace {

constexpr int kLinesPerOrder = 2;
// The orders span the 2435 days up to 2024-12-31, so at 200,000 orders a year holds about
// 30,000 of them.
constexpr int kDays = 2435;
const QString kFrom = QStringLiteral("2024-1-1");
const QString kTo = QStringLiteral("2024-12-31");

// A shop of `orders` orders (one customer for every ten orders), made once per size.
wf::bench::Shop& shop(int orders)
{
    static std::map<int, std::unique_ptr<wf::bench::Shop>> shops;
    std::unique_ptr<wf::bench::Shop>& made = shops[orders];
    if (!made) {
        made = std::make_unique<wf::bench::Shop>();
        made->ok = wf::bench::open_shop(*made) &&
                   wf::bench::fill_shop(*made, wf::bench::orders_fill(orders, kLinesPerOrder, kDays),
                                        wf::bench::what_orders(orders, kLinesPerOrder));
    }
    return *made;
}

// The bare statements for the rows of q (the window's text, which picks its own plan): the
// plain text a period query would be written as, walking wxd in key order instead of through an
// index, and for a period the orders of the period picked by id; the quickest is the bar.
std::vector<wf::bench::BarePlan> bare_plans(const wf::StatisticsSql& q, bool period)
{
    const QString plain = QStringLiteral(
        "select wxd.id, wxd.jdrq, wxd.bz, khb.khmc, khb.qcxh, khb.vin, sfmx_hj.hj from wxd "
        "left join sfmx_hj on sfmx_hj.wxd_id = wxd.id left join khb on wxd.kh_id = khb.id%1 order by wxd.id")
                              .arg(period ? QStringLiteral(" where wxd.jdrq between ? and ?") : QString());
    QString walk = plain;
    walk.replace(QStringLiteral(" from wxd "), QStringLiteral(" from wxd not indexed "));
    std::vector<wf::bench::BarePlan> plans{
        {"as written", plain, q.params}, {"wxd not indexed", walk, q.params}, {"the window's", q.sql, q.params}};
    wf::bench::add_period_by_id_plan(plans, plans.front());
    if (period && plans.size() < 4)
        std::fprintf(stderr, "the period condition is not written as expected: no ids-in-period plan\n");
    return plans;
}

int orders_shown(const wf::StatisticsWindow& window)
{
    const auto* grid = window.findChild<QAbstractItemView*>(QStringLiteral("高级表格1"));
    const int rows = grid ? grid->model()->rowCount() : 0;
    return rows > 0 ? rows - 1 : 0;  // less the total row
}

// The shop of `orders` orders with an administrator logged in (the statistics are theirs only);
// null, the case skipped, when it could not be made.
wf::bench::Shop* administrator_shop(benchmark::State& state, int orders)
{
    wf::bench::Shop& s = shop(orders);
    if (!s.ok) {
        state.SkipWithError("no database");
        return nullptr;
    }
    wf::app_state().current_user_role = wf::seal_credential(QStringLiteral("12025-01-01 08:00:00"));
    return &s;
}

void statistics(benchmark::State& state, int orders, const QString& from, const QString& to)
{
    wf::bench::Shop* shop_made = administrator_shop(state, orders);
    if (!shop_made) return;
    wf::bench::Shop& s = *shop_made;
    wf::app_state().shared_connection = s.conn.get();
    sqlite3* db = s.conn->handle();

    // The bare statement: the window's text as written, and walking wxd in key order instead of
    // through an index; the quicker is the bar. The first round warms the page cache.
    const wf::StatisticsSql q = wf::statistics_sql(from, to, QString());
    const std::vector<wf::bench::BarePlan> plans = bare_plans(q, !from.isEmpty());
    wf::bench::cheapest_ms(db, plans, 1);
    const wf::bench::Cheapest bare = wf::bench::cheapest_ms(db, plans, 3);

    // Memory: a fresh window, one query.
    double grown = 0;
    int rows = 0;
    const double rss_open = wf::bench::resident_mib();
    {
        wf::StatisticsWindow window;
        wf::bench::PeakRss rss;
        rss.reset();
        if (!window.query_income_statistics(from, to, QString())) {
            state.SkipWithError("query failed");
            return;
        }
        grown = rss.growth_bytes();
        rows = orders_shown(window);
    }

    auto window = std::make_unique<wf::StatisticsWindow>();
    window->query_income_statistics(from, to, QString());
    QElapsedTimer t;
    qint64 ns = 0;
    for (auto _ : state) {
        t.start();
        if (!window->query_income_statistics(from, to, QString())) {
            state.SkipWithError("query failed");
            return;
        }
        ns += t.nsecsElapsed();
    }
    // The result on screen, as the user sees it: what painting allocates stays above the rows.
    window->show();
    QCoreApplication::processEvents();
    const double rss_query = wf::bench::resident_mib();

    // Emptying the grid after the last run: it must not grow with the rows it held.
    {
        wf::ListGrid* grid = window->findChild<wf::ListGrid*>(QStringLiteral("高级表格1"));
        QElapsedTimer c;
        c.start();
        grid->set_row_count(1);
        state.counters["clear_ms"] = double(c.nsecsElapsed()) / 1e6;
    }
    // Closing the window: its rows go, and the heap they and the queries freed goes back to the
    // system (as the window's opener does once it has closed), not at 查找.
    QElapsedTimer closing;
    closing.start();
    window.reset();
    wf::give_back_freed_memory();
    state.counters["close_ms"] = double(closing.nsecsElapsed()) / 1e6;
    const double rss_closed = wf::bench::resident_mib();

    // The record set alone: read every row's texts into rows in one pass.
    QElapsedTimer r;
    r.start();
    {
        wf::RecordSet rs(s.conn.get());
        const wf::StatisticsRowReader reader;
        wf::CompactRows texts;
        rs.read_sql(q.sql, q.params, [&](const wf::RecordSet::Fields& record) { reader.append_row(record, texts); });
        benchmark::DoNotOptimize(texts.size());
    }
    state.counters["query_ms"] = double(r.nsecsElapsed()) / 1e6;
    state.counters["rows"] = rows;
    state.counters["mem_mib"] = grown / (1024.0 * 1024.0);
    state.counters["rss_open_mib"] = rss_open;
    state.counters["rss_query_mib"] = rss_query;
    state.counters["rss_closed_mib"] = rss_closed;
    state.counters["bytes_per_row"] = rows > 0 ? grown / rows : 0.0;
    state.SetLabel(QStringLiteral("bare: %1 of %2").arg(bare.which).arg(plans.size()).toStdString());
    wf::bench::report_against_bare(state, double(ns) / 1e6 / double(state.iterations()), bare.ms);
}

// The first query of a session: a connection made just before, whose page cache is empty, and
// the database file dropped from the operating system's cache, so that every page comes from the
// disk. Only the query is timed (not connecting, nor opening the window). Beside it the bare
// statement, each plan run the same way; memory includes the pages the connection caches.
void statistics_first_of_session(benchmark::State& state, int orders, const QString& from, const QString& to)
{
    wf::bench::Shop* shop_made = administrator_shop(state, orders);
    if (!shop_made) return;
    wf::bench::Shop& s = *shop_made;
    wf::AppState& st = wf::app_state();
    double cached = 0;  // the most of the file still cached after a drop

    const wf::StatisticsSql q = wf::statistics_sql(from, to, QString());
    const std::vector<wf::bench::BarePlan> plans = bare_plans(q, !from.isEmpty());
    constexpr int kBareRuns = 3;
    wf::bench::Cheapest bare;
    bare.ms = -1.0;
    for (const wf::bench::BarePlan& plan : plans) {
        double total = 0;
        for (int r = 0; r < kBareRuns; ++r) {
            wf::Connection fresh;
            if (!wf::connect_database(fresh, s.path)) {
                state.SkipWithError("connect failed");
                return;
            }
            cached = std::max(cached, wf::bench::drop_file_cache(s.path));
            // As before the window's query: the freed heap given back first, so that both pay
            // for the memory they take.
            wf::bench::PeakRss rss;
            rss.reset();
            total += wf::bench::bare_ms(fresh.handle(), plan.sql, plan.params, 1);
        }
        if (bare.ms < 0 || total / kBareRuns < bare.ms) {
            bare.ms = total / kBareRuns;
            bare.which = QString::fromLatin1(plan.name);
        }
    }

    wf::bench::ManualTimer timed(state);
    double grown = 0;
    int rows = 0;
    for (auto _ : state) {
        wf::Connection fresh;
        if (!wf::connect_database(fresh, s.path)) {
            state.SkipWithError("connect failed");
            return;
        }
        st.shared_connection = &fresh;
        {
            wf::StatisticsWindow window;
            cached = std::max(cached, wf::bench::drop_file_cache(s.path));
            wf::bench::PeakRss rss;
            rss.reset();
            timed.start();
            const bool ok = window.query_income_statistics(from, to, QString());
            timed.stop();
            if (!ok) {
                st.shared_connection = nullptr;
                state.SkipWithError("query failed");
                return;
            }
            grown = std::max(grown, rss.growth_bytes());
            rows = orders_shown(window);
        }
        st.shared_connection = nullptr;
    }
    state.counters["rows"] = rows;
    state.counters["mem_mib"] = grown / (1024.0 * 1024.0);
    state.counters["cached_after_drop"] = cached;
    state.SetLabel(QStringLiteral("bare: %1 of %2").arg(bare.which).arg(plans.size()).toStdString());
    wf::bench::report_against_bare(state, timed.mean_ms(), bare.ms);
}

// The window opened from the main window's button, a 查找 of a year (or none), the rows painted,
// the window closed; `cycles` times over, as a shop does all day. What stays from one cycle to
// the next is memory the program never gets back.
void statistics_cycles(benchmark::State& state, bool query)
{
    wf::bench::Shop* shop_made = administrator_shop(state, 200000);
    if (!shop_made) return;
    wf::app_state().shared_connection = shop_made->conn.get();
    wf::register_statistics_window();
    wf::bench::Cycles cycles(int(state.range(0)));
    int rows = 0;
    bool failed = false;
    for (auto _ : state) {
        for (int done = 1; done <= cycles.count() && !failed; ++done) {
            QTimer::singleShot(0, [&] {
                auto* window = qobject_cast<wf::StatisticsWindow*>(QApplication::activeModalWidget());
                if (!window) {
                    failed = true;
                    return;
                }
                QCoreApplication::processEvents();  // shown and painted
                if (query) {
                    failed = !window->query_income_statistics(kFrom, kTo, QString());
                    rows = orders_shown(*window);
                }
                window->repaint();
                window->reject();
            });
            wf::open_destination(wf::Destination::Statistics, nullptr);
            cycles.note(done);
        }
    }
    if (failed) {
        state.SkipWithError("the window did not open or its query failed");
        return;
    }
    state.counters["rows"] = rows;
    cycles.report(state, query ? "statistics, a year" : "statistics, no query");
}

void BM_Statistics_OneYear(benchmark::State& state) { statistics(state, 200000, kFrom, kTo); }
void BM_Statistics_Cycles_OneYear(benchmark::State& state) { statistics_cycles(state, true); }
void BM_Statistics_Cycles_NoQuery(benchmark::State& state) { statistics_cycles(state, false); }
void BM_Statistics_OneYear_FirstOfSession(benchmark::State& state)
{
    statistics_first_of_session(state, 200000, kFrom, kTo);
}
void BM_Statistics_AllTime_FirstOfSession(benchmark::State& state)
{
    statistics_first_of_session(state, 200000, QString(), QString());
}
void BM_Statistics_AllTime(benchmark::State& state) { statistics(state, 200000, QString(), QString()); }
void BM_Statistics_AllTime_1M(benchmark::State& state) { statistics(state, 1000000, QString(), QString()); }

BENCHMARK(BM_Statistics_OneYear)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Statistics_AllTime)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Statistics_OneYear_FirstOfSession)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_Statistics_AllTime_FirstOfSession)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_Statistics_Cycles_NoQuery)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Statistics_Cycles_OneYear)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // --wf_million adds the case over 1,000,000 orders.
    bool million = false;
    int kept = 0;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--wf_million") == 0)
            million = true;
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    QApplication app(argc, argv);
    if (million)
        benchmark::RegisterBenchmark("BM_Statistics_AllTime_1M", BM_Statistics_AllTime_1M)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(2);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
