// The backup copy of a shop of 200,000 orders with 400,000 charge lines (the size the
// statistics benchmark uses), and how long it keeps the window thread from its event loop.
//
// OnWindowThread makes the copy and its check on the thread that runs the event loop, as the
// automatic backup once did; OffWindowThread starts it through BackgroundBackup, as the main
// window does now, and runs the event loop until the copy is recorded. A timer of 0 ms runs
// throughout, so each turn of the event loop is seen. NoBackup watches the event loop alone.
//
// Counters: blocked_ms = the longest gap between two turns of the event loop while the copy ran
// (the longest the window could not answer a click or a key); copy_ms = start to recorded copy;
// db_mib = the database file's size; record_ms = the longest the window thread spent taking a
// finished copy over (waiting for the copying thread's end and recording the copy).
// Build with -DCMAKE_BUILD_TYPE=Release (or RelWithDebInfo) for figures worth comparing.
#include "app/shell/backup.h"
#include "bench/bench_support.h"
#include "bench/bench_windows.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>

#include <algorithm>

namespace {

wf::bench::Shop& shop()
{
    constexpr int kOrders = 200000;
    return wf::bench::shop_once(wf::bench::orders_fill(kOrders, 2, 2435), wf::bench::what_orders(kOrders, 2));
}

// Watches the event loop's turns: the longest gap between two of them since start().
class TurnWatch {
public:
    TurnWatch()
    {
        timer_.setInterval(0);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const qint64 now = clock_.nsecsElapsed();
            longest_ = std::max(longest_, now - last_);
            last_ = now;
        });
    }
    void start()
    {
        longest_ = 0;
        clock_.start();
        last_ = 0;
        timer_.start();
    }
    double since_last_turn_ms() const { return double(clock_.nsecsElapsed() - last_) / 1e6; }
    // Counts the gap up to now as well (the copy may have ended without a turn after it).
    double stop_ms()
    {
        timer_.stop();
        longest_ = std::max(longest_, clock_.nsecsElapsed() - last_);
        return double(longest_) / 1e6;
    }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
    qint64 longest_ = 0;
};

double t_of(int iteration) { return 45700.5 + iteration / 86400.0; }  // a new name each time

void report(benchmark::State& state, double blocked, double total, int runs)
{
    state.counters["blocked_ms"] = blocked;
    state.counters["copy_ms"] = total / runs;
    state.counters["db_mib"] = double(QFileInfo(shop().path).size()) / (1024.0 * 1024.0);
}

void BM_Backup_OnWindowThread(benchmark::State& state)
{
    if (!shop().ok) {
        state.SkipWithError("no database");
        return;
    }
    TurnWatch watch;
    double blocked = 0, total = 0;
    int runs = 0;
    for (auto _ : state) {
        watch.start();
        QElapsedTimer t;
        t.start();
        // A turn of the loop before the copy, one after it: the gap between them is the copy.
        QCoreApplication::processEvents();
        if (wf::make_database_backup(t_of(runs)).isEmpty()) {
            state.SkipWithError("backup failed");
            return;
        }
        QCoreApplication::processEvents();
        total += double(t.nsecsElapsed()) / 1e6;
        blocked = std::max(blocked, watch.stop_ms());
        ++runs;
    }
    report(state, blocked, total, runs);
}

void BM_Backup_OffWindowThread(benchmark::State& state)
{
    if (!shop().ok) {
        state.SkipWithError("no database");
        return;
    }
    TurnWatch watch;
    wf::BackgroundBackup backup;
    double blocked = 0, total = 0, recorded = 0;
    int runs = 0;
    bool failed = false;
    for (auto _ : state) {
        QEventLoop loop;
        QObject::connect(&backup, &wf::BackgroundBackup::finished, &loop, [&](const QString& path) {
            failed = path.isEmpty();
            recorded = std::max(recorded, watch.since_last_turn_ms());
            loop.quit();
        });
        watch.start();
        QElapsedTimer t;
        t.start();
        backup.start(t_of(1000 + runs));
        loop.exec();
        total += double(t.nsecsElapsed()) / 1e6;
        blocked = std::max(blocked, watch.stop_ms());
        ++runs;
        if (failed) {
            state.SkipWithError("backup failed");
            return;
        }
    }
    report(state, blocked, total, runs);
    state.counters["record_ms"] = recorded;
}

// The same watch over an event loop with nothing to do for 1.5 s: the gaps that the machine
// itself makes (other processes taking the processor), the floor of blocked_ms.
void BM_EventLoop_NoBackup(benchmark::State& state)
{
    TurnWatch watch;
    double blocked = 0;
    for (auto _ : state) {
        QEventLoop loop;
        QTimer::singleShot(1500, &loop, &QEventLoop::quit);
        watch.start();
        loop.exec();
        blocked = std::max(blocked, watch.stop_ms());
    }
    state.counters["blocked_ms"] = blocked;
}

BENCHMARK(BM_EventLoop_NoBackup)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Backup_OnWindowThread)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Backup_OffWindowThread)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) { return wf::bench::run_window_benchmarks(argc, argv); }
