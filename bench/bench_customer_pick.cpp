// The order window's customer pick over 100,000 customers of one city: every plate begins with
// 京A, so the shortest text the order window accepts (京A: more than two bytes) lists every
// customer. Measures the real window, built and filled, against the bare SQLCipher statement
// that reads the same rows. Targets for 100,000 matches: at most 5 times the bare statement and
// at most 30 MB of memory growth.
//
// Counters: bare_ms = the quickest bare statement that steps every matching customer and reads
// the listed columns by their types (the plans tried and the one taken are in the label);
// ratio = window time / bare time; rows = rows listed; mem_mib = the most the resident set grew
// while a window was built and filled, after the page cache was warmed by the bare statements;
// first_ms = the first window of the process, before the timed ones (it also loads Qt's fonts
// and styles, as the order window has done in the program), not in the ratio. Each window starts
// with the freed heap given back to the system, as after the pick before it closed.
// The *_Cycles cases open the pick 200 times, each time shown, a row picked, and closed:
// rss_1_mib / rss_200_mib and heap_1_mib / heap_200_mib are the resident set and the heap in use
// after the first and the last cycle (target: the same).
#include "bench/bench_support.h"
#include "app/orders/customer_pick_window.h"
#include "app/shell/app_state.h"
#include "platform/grid/list_grid.h"
#include "platform/text/text.h"

#include <benchmark/benchmark.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>

namespace {

constexpr int kCustomers = 100000;

wf::bench::Shop& shop()
{
    const QString fill = QStringLiteral(
        "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < %1) "
        "INSERT INTO khb (khmc, qcxh, VIN, zsxm, lxdh) SELECT "
        "'京A' || char(65 + i % 26) || substr('000' || i, -4), '大众捷达 ' || (i % 40), "
        "'LFV2A21K8E' || i, '客户' || i, '139' || substr('0000000' || i, -8) FROM c;")
                             .arg(kCustomers);
    return wf::bench::shop_once(fill, QStringLiteral("%1 customers").arg(kCustomers));
}

void pick(benchmark::State& state, const QString& text)
{
    if (!shop().ok) {
        state.SkipWithError("no database");
        return;
    }
    // The order entry window opens the pick only for a text of more than two bytes.
    if (wf::gbk_length(text) <= 2) {
        state.SkipWithError("the order entry window refuses this search text");
        return;
    }
    wf::AppState& st = wf::app_state();
    st.shared_connection = shop().conn.get();
    st.customer_search_text = text;
    // The bare statement: the five listed columns, or every column as the window reads them;
    // the quicker is the bar. The first round warms the page cache.
    const QVariantList params{QStringLiteral("%") + text + QStringLiteral("%")};
    const std::vector<wf::bench::BarePlan> plans{
        {"listed columns", QStringLiteral("SELECT id, khmc, qcxh, VIN, zsxm FROM khb WHERE khmc LIKE ?"), params},
        {"every column", QStringLiteral("SELECT * FROM khb WHERE khmc LIKE ?"), params}};
    sqlite3* db = shop().conn->handle();
    wf::bench::cheapest_ms(db, plans, 1);
    const wf::bench::Cheapest bare = wf::bench::cheapest_ms(db, plans, 5);

    // The first window of the process loads Qt's fonts and styles, which the order window has
    // done before the pick opens: the first opening is timed on its own.
    QElapsedTimer t;
    {
        wf::bench::PeakRss rss;
        rss.reset();
        t.start();
        wf::CustomerPickWindow first(nullptr);
        state.counters["first_ms"] = double(t.nsecsElapsed()) / 1e6;
    }
    qint64 ns = 0;
    int rows = 0;
    double grown = 0;
    for (auto _ : state) {
        wf::bench::PeakRss rss;
        rss.reset();
        t.start();
        {
            wf::CustomerPickWindow window(nullptr);
            rows = window.findChild<QAbstractItemView*>(QStringLiteral("高级表格1"))->model()->rowCount();
            ns += t.nsecsElapsed();
            grown = std::max(grown, rss.growth_bytes());
        }
    }
    state.counters["rows"] = rows;
    state.counters["mem_mib"] = grown / (1024.0 * 1024.0);
    state.SetLabel(QStringLiteral("bare: %1 of %2").arg(bare.which).arg(plans.size()).toStdString());
    wf::bench::report_against_bare(state, double(ns) / 1e6 / double(state.iterations()), bare.ms);
}

// The pick opened as the order window opens it, its rows painted, a row picked, the window
// closed; `cycles` times over, as a shop does all day. What stays from one cycle to the next is
// memory the program never gets back.
void pick_cycles(benchmark::State& state, const QString& text)
{
    if (!shop().ok) {
        state.SkipWithError("no database");
        return;
    }
    wf::AppState& st = wf::app_state();
    st.shared_connection = shop().conn.get();
    wf::bench::Cycles cycles(int(state.range(0)));
    int rows = 0;
    bool failed = false;
    for (auto _ : state) {
        for (int done = 1; done <= cycles.count() && !failed; ++done) {
            st.customer_search_text = text;
            {
                wf::CustomerPickWindow window(nullptr);
                auto* grid = window.findChild<wf::ListGrid*>(QStringLiteral("高级表格1"));
                QTimer::singleShot(0, [&] {
                    QCoreApplication::processEvents();  // shown and painted
                    rows = grid->row_count() - 1;
                    grid->set_current_cell(1, 1);
                    window.repaint();
                    window.reject();
                });
                window.exec();
            }
            st.customer_search_text.clear();
            cycles.note(done);
        }
    }
    state.counters["rows"] = rows;
    cycles.report(state, "customer pick");
}

// Every customer: the city's plate prefix.
void BM_CustomerPick_AllMatch(benchmark::State& state) { pick(state, QStringLiteral("京A")); }
// About 385 customers: the prefix, a letter and a digit.
void BM_CustomerPick_Some(benchmark::State& state) { pick(state, QStringLiteral("京AC1")); }
void BM_CustomerPick_Cycles_AllMatch(benchmark::State& state) { pick_cycles(state, QStringLiteral("京A")); }
void BM_CustomerPick_Cycles_Some(benchmark::State& state) { pick_cycles(state, QStringLiteral("京AC1")); }

}  // namespace

BENCHMARK(BM_CustomerPick_AllMatch)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CustomerPick_Some)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CustomerPick_Cycles_Some)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_CustomerPick_Cycles_AllMatch)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
