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
//
// WithWriter/<ms> runs the automatic backup while another computer saves an order every <ms>
// milliseconds (a connection and thread of its own, waiting up to 3 s for the file as the
// program's saves do), from before the copy starts until it has ended. Counters:
// writer_wait_ms = the longest one save took; writer_failed = saves that failed;
// writer_saves = saves in all; made = copies made (the others were given up); restarts = how
// often the copies started over; step_ms = the longest time from one step to the next (a step
// and any wait for the writer's lock).
//
// WF_BENCH_BACKUP_ORDERS=n makes the shop n orders large instead of 200,000 and keeps the filled
// database as /tmp/wf_bench_backup_<n>_orders.accdb, which later runs with the same n reuse.
// Build with -DCMAKE_BUILD_TYPE=Release (or RelWithDebInfo) for figures worth comparing.
#include "app/shell/backup.h"
#include "bench/bench_support.h"
#include "bench/bench_windows.h"
#include "tests/support/backup_steps.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {

int orders()
{
    bool given = false;
    const int n = qEnvironmentVariableIntValue("WF_BENCH_BACKUP_ORDERS", &given);
    return given && n > 0 ? n : 200000;
}

wf::bench::Shop& shop()
{
    static wf::bench::Shop shop;
    static bool made = false;
    if (made)
        return shop;
    made = true;
    const int n = orders();
    const QString kept = qEnvironmentVariableIsSet("WF_BENCH_BACKUP_ORDERS")
                             ? QDir::temp().filePath(QStringLiteral("wf_bench_backup_%1_orders.accdb").arg(n))
                             : QString();
    if (!wf::bench::open_shop(shop))
        return shop;
    if (!kept.isEmpty() && QFileInfo(kept).isFile()) {
        shop.conn->close();
        shop.ok = QFile::remove(shop.path) && QFile::copy(kept, shop.path) && wf::connect_database(*shop.conn, shop.path);
        std::fprintf(stderr, "%s %s\n", shop.ok ? "using" : "cannot use", qPrintable(kept));
        return shop;
    }
    shop.ok = wf::bench::fill_shop(shop, wf::bench::orders_fill(n, 2, 2435), wf::bench::what_orders(n, 2));
    if (shop.ok && !kept.isEmpty() && !QFile::copy(shop.path, kept))
        std::fprintf(stderr, "cannot keep the database as %s\n", qPrintable(kept));
    return shop;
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

void BM_Backup_WithWriter(benchmark::State& state)
{
    if (!shop().ok) {
        state.SkipWithError("no database");
        return;
    }
    wf::BackgroundBackup backup;
    double total = 0, step = 0;
    int runs = 0, made = 0, restarts = 0;
    int saves = 0, failed = 0;
    double wait = 0;
    for (auto _ : state) {
        QElapsedTimer since_step;
        double longest_step = 0;
        wf::test::StepWatch watch;
        watch.before = [&](const wf::BackupStep& at) {
            if (at.number > 1)
                longest_step = std::max(longest_step, double(since_step.nsecsElapsed()) / 1e6);
            since_step.start();
        };
        wf::test::SteadyWriter writer(shop().path, int(state.range(0)), 3000,
                                      QStringLiteral("insert into wxd (kh_id, jdrq, bz, fwxm, zffs, czy) values "
                                                     "(1, '2025-01-01 00:00:00', 'writer', '维修', '现金', 'admin')"));
        writer.start();
        QEventLoop loop;
        bool ok = false;
        QObject::connect(&backup, &wf::BackgroundBackup::finished, &loop, [&](const QString& path) {
            ok = !path.isEmpty();
            loop.quit();
        });
        QElapsedTimer t;
        t.start();
        backup.start(t_of(2000 + runs));
        loop.exec();
        total += double(t.nsecsElapsed()) / 1e6;
        writer.stop();
        if (writer.broken()) {
            state.SkipWithError("writer could not connect");
            return;
        }
        saves += writer.saves();
        failed += writer.failures();
        wait = std::max(wait, writer.longest_ms());
        restarts += watch.restarts;
        step = std::max(step, longest_step);
        made += ok ? 1 : 0;
        ++runs;
    }
    state.counters["copy_ms"] = total / runs;
    state.counters["db_mib"] = double(QFileInfo(shop().path).size()) / (1024.0 * 1024.0);
    state.counters["writer_wait_ms"] = wait;
    state.counters["writer_failed"] = failed;
    state.counters["writer_saves"] = saves;
    state.counters["made"] = made;
    state.counters["restarts"] = restarts;
    state.counters["step_ms"] = step;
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
BENCHMARK(BM_Backup_WithWriter)->Unit(benchmark::kMillisecond)->Iterations(3)->Arg(5)->Arg(1000);

}  // namespace

int main(int argc, char** argv) { return wf::bench::run_window_benchmarks(argc, argv); }
