// The income statistics of one year: 30,000 of 200,000 orders (400,000 charge lines), through
// the window's own query and grid fill (StatisticsWindow::query_income_statistics: open, count,
// read every row into the grid, the total row and the label), against the bare SQLCipher query
// that steps the same rows and reads every column. Target: under 300 ms.
//
// Counters: rows = orders shown; bare_ms = the bare query, measured in the same process;
// ratio = window time / bare time; query_ms = the record set alone (open, count, read every
// row's texts, no grid).
// Build with -DCMAKE_BUILD_TYPE=Release for figures worth comparing.
#include "app/shell/app_state.h"
#include "app/statistics/statistics_query.h"
#include "app/statistics/statistics_window.h"
#include "bench/bench_windows.h"
#include "platform/db/db.h"
#include "platform/grid/data_grid.h"
#include "ui_StatisticsWindow.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>

namespace {

constexpr int kOrders = 200000;
constexpr int kCustomers = 20000;
constexpr int kLinesPerOrder = 2;
// The orders span the 2435 days up to 2024-12-31, so a year holds about 30,000 of them.
constexpr int kDays = 2435;
const QString kFrom = QStringLiteral("2024-1-1");
const QString kTo = QStringLiteral("2024-12-31");

wf::bench::Shop& shop()
{
    const QString fill = QStringLiteral(
        "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < %1) "
        "INSERT INTO khb (khmc, qcxh, VIN, zsxm, lxdh) SELECT '京A' || substr('0000' || i, -5), "
        "'model ' || (i % 40), 'LFV2A21K8E' || i, 'owner ' || i, '1390000' || substr('0000' || i, -4) FROM c;"
        "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < %2) "
        "INSERT INTO wxd (kh_id, jdrq, bz, fwxm, zffs, czy) "
        "SELECT 1 + (i * 7919) % %1, date('2024-12-31', '-' || (%4 - i * %4 / %2) || ' days') || ' 00:00:00', "
        "'remark ' || i, '维修', '现金', 'admin' FROM c;"
        "WITH RECURSIVE c(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM c WHERE i < %2 * %3 - 1) "
        "INSERT INTO sfmx (wxd_id, sfxm, sl, dw, dj, je) SELECT 1 + i / %3, '机油', 1 + (i % 3), '升', 45.5, "
        "round((1 + (i % 3)) * 45.5, 2) FROM c;")
                             .arg(kCustomers)
                             .arg(kOrders)
                             .arg(kLinesPerOrder)
                             .arg(kDays);
    const QString what = QStringLiteral("%1 orders, %2 charge lines").arg(kOrders).arg(kOrders * kLinesPerOrder);
    return wf::bench::filled_shop(fill, what);
}

// The bare query: the same statement, every row stepped and every column read as text.
double bare_ms(int runs)
{
    const wf::StatisticsSql q = wf::statistics_sql(kFrom, kTo, QString());
    return wf::bench::bare_ms(shop().conn->handle(), q.sql, q.params, runs);
}

void BM_Statistics_OneYear(benchmark::State& state)
{
    if (!shop().ok) {
        state.SkipWithError("no database");
        return;
    }
    wf::StatisticsWindow window;
    QElapsedTimer t;
    qint64 ns = 0;
    for (auto _ : state) {
        t.start();
        if (!window.query_income_statistics(kFrom, kTo, QString())) {
            state.SkipWithError("query failed");
            return;
        }
        ns += t.nsecsElapsed();
    }
    state.counters["rows"] = window.ui()->高级表格1->row_count() - 2;

    // The record set alone: open with its count and read every row's texts.
    QElapsedTimer q;
    q.start();
    int rows = 0;
    {
        wf::RecordSet rs(shop().conn.get());
        const wf::StatisticsSql sql = wf::statistics_sql(kFrom, kTo, QString());
        rs.open_sql(sql.sql, sql.params);
        const wf::StatisticsRowReader reader(rs);
        for (; !rs.eof(); rs.move_next(), ++rows)
            benchmark::DoNotOptimize(reader.row(rs));
    }
    state.counters["query_ms"] = double(q.nsecsElapsed()) / 1e6;
    wf::bench::report_against_bare(state, double(ns) / 1e6 / double(state.iterations()), bare_ms(3));
}

BENCHMARK(BM_Statistics_OneYear)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) { return wf::bench::run_window_benchmarks(argc, argv); }
