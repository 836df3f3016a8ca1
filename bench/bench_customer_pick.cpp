// The order window's customer pick over 100,000 customers: typing only the province character
// that starts every local plate lists every customer. Measures the real window, built and
// filled, and the bare SQLCipher query that reads the same rows. Target: 100,000 matches in
// under a second, with memory in proportion to the rows listed.
//
// Counters: bare_ms is the bare statement stepped with every column read; ratio = window time /
// bare time; rows = rows listed; rss_mib = the most the resident set grew while a window was open.
#include "bench/bench_support.h"
#include "app/orders/customer_pick_window.h"
#include "app/shell/app_state.h"
#include "platform/grid/data_grid.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>

namespace {

constexpr int kCustomers = 100000;

wf::bench::Shop& shop()
{
    const QString fill = QStringLiteral(
        "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < %1) "
        "INSERT INTO khb (khmc, qcxh, VIN, zsxm, lxdh) SELECT "
        "'京' || char(65 + i % 26) || substr('0000' || i, -5), '大众捷达 ' || (i % 40), "
        "'LFV2A21K8E' || i, '客户' || i, '139' || substr('0000000' || i, -8) FROM c;")
                             .arg(kCustomers);
    return wf::bench::shop_once(fill, QStringLiteral("%1 customers").arg(kCustomers));
}

// Resident set size in MiB (Linux).
double rss_mib()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    const QList<QByteArray> parts = f.readAll().split(' ');
    return parts.size() > 1 ? parts[1].toDouble() * 4096.0 / (1024.0 * 1024.0) : 0;
}

void pick(benchmark::State& state, const QString& text)
{
    if (!shop().ok) {
        state.SkipWithError("no database");
        return;
    }
    wf::AppState& st = wf::app_state();
    st.shared_connection = shop().conn.get();
    st.customer_search_text = text;
    QElapsedTimer t;
    qint64 ns = 0;
    int rows = 0;
    double grown = 0;
    for (auto _ : state) {
        const double before = rss_mib();
        t.start();
        {
            wf::CustomerPickWindow window(nullptr);
            rows = window.findChild<wf::DataGrid*>()->row_count() - 1;
            ns += t.nsecsElapsed();
            grown = std::max(grown, rss_mib() - before);
        }
    }
    // The bare statement: every matching customer stepped, the five listed columns read.
    const QByteArray sql = "SELECT id, khmc, qcxh, VIN, zsxm FROM khb WHERE khmc LIKE ?";
    const QByteArray like = ('%' + text + '%').toUtf8();
    QElapsedTimer b;
    b.start();
    constexpr int kRuns = 5;
    for (int r = 0; r < kRuns; ++r) {
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(shop().conn->handle(), sql.constData(), int(sql.size()), &stmt, nullptr);
        sqlite3_bind_text(stmt, 1, like.constData(), int(like.size()), SQLITE_TRANSIENT);
        wf::bench::read_rows(stmt);
        sqlite3_finalize(stmt);
    }
    state.counters["rows"] = rows;
    state.counters["rss_mib"] = grown;
    wf::bench::report_against_bare(state, double(ns) / 1e6 / double(state.iterations()),
                                   double(b.nsecsElapsed()) / 1e6 / kRuns);
}

// Every customer: the province character alone.
void BM_CustomerPick_AllMatch(benchmark::State& state) { pick(state, QStringLiteral("京")); }
// About 3,800 customers: one letter after the province and a digit.
void BM_CustomerPick_Some(benchmark::State& state) { pick(state, QStringLiteral("京C1")); }

}  // namespace

BENCHMARK(BM_CustomerPick_AllMatch)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CustomerPick_Some)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
