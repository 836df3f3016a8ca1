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
// milliseconds (a process of its own: this executable with --writer; waiting up to 20 s for the
// file as the program's saves do), from before the copy starts until it has ended. Counters:
// copy_ms = start to recorded copy (or to the copy given up); writer_wait_ms = the longest one
// save took; writer_failed = saves that failed; writer_saves = saves in all; made = copies made
// (the others were given up); one_read = copies taken in one read after they kept starting
// over; read_ms = the longest such read, from its first part to its last (about as long as it
// held the file); restarts = how often the copies started over; step_ms = the longest time from
// one step to the next (a step and any wait for the writer's lock).
//
// BackupNow_WithWriter/<ms> presses "立即手动备份" of the real settings window under the same
// writer and runs the event loop until its message shows. Counters: copy_ms = press to message;
// made; blocked_ms (here with a timer of 5 ms, so that the loop waits between its turns as it
// waits for the user: 5 ms is the floor); writer_wait_ms, writer_failed, writer_saves as above.
//
// WF_BENCH_BACKUP_ORDERS=n makes the shop n orders large instead of 200,000 and keeps the filled
// database as /tmp/wf_bench_backup_<n>_orders.accdb, which later runs with the same n reuse.
// Build with -DCMAKE_BUILD_TYPE=Release (or RelWithDebInfo) for figures worth comparing.
#include "app/settings/settings_window.h"
#include "app/shell/app_state.h"
#include "app/shell/backup.h"
#include "common/run_directory.h"
#include "bench/bench_support.h"
#include "bench/bench_windows.h"
#include "common/stored_secret.h"
#include "platform/ui/dialogs.h"
#include "tests/support/backup_steps.h"
#include "tests/support/other_program.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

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

// Watches the event loop's turns: the longest gap between two of them since start(). With an
// interval of 0 the loop never waits; with a few milliseconds it waits between the ticks, as it
// waits for the user, so that the window's reads let go of the file then.
class TurnWatch {
public:
    explicit TurnWatch(int interval_ms = 0)
    {
        timer_.setInterval(interval_ms);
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

constexpr char kWriterFlag[] = "--writer";
const QString kOrderSave = QStringLiteral("insert into wxd (kh_id, jdrq, bz, fwxm, zffs, czy) values "
                                          "(1, '2025-01-01 00:00:00', 'writer', '维修', '现金', 'admin')");

// Another computer: this executable run with --writer <run directory> <database> <every_ms>
// saves an order every every_ms (waiting for the file as the program's saves do) until its
// standard input closes, then says "<saves> <failed> <longest ms>".
int run_writer(char** argv)
{
    wf::set_run_directory(QString::fromLocal8Bit(argv[2]));
    wf::test::SteadyWriter writer(QString::fromLocal8Bit(argv[3]), std::atoi(argv[4]), wf::Connection::kWriteWaitMs,
                                  kOrderSave);
    writer.start();
    std::printf("%s\n", writer.broken() ? "broken" : "saving");
    std::fflush(stdout);
    while (std::fgetc(stdin) != EOF) {
    }
    writer.stop();
    std::printf("%d %d %.3f\n", writer.saves(), writer.failures(), writer.longest_ms());
    return 0;
}

// The writer process, from its first save until stop().
class WriterProcess {
public:
    explicit WriterProcess(int every_ms)
    {
        process_.start(QCoreApplication::applicationFilePath(),
                       {QString::fromLatin1(kWriterFlag), wf::run_directory(), shop().path, QString::number(every_ms)});
        ok_ = process_.waitForReadyRead(30000) && process_.readLine().trimmed() == "saving";
    }
    ~WriterProcess()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(10000);
        }
    }

    bool ok() const { return ok_; }
    // Ends the writer and reads what it did; false when it did not say.
    bool stop(int* saves, int* failed, double* longest_ms)
    {
        process_.closeWriteChannel();
        if (!process_.waitForFinished(60000))
            return false;
        const QList<QByteArray> said = process_.readAll().trimmed().split(' ');
        if (said.size() != 3)
            return false;
        *saves = said[0].toInt();
        *failed = said[1].toInt();
        *longest_ms = said[2].toDouble();
        return true;
    }

private:
    QProcess process_;
    bool ok_ = false;
};

// What the writers of a benchmark did, over all its runs.
struct WriterFigures {
    int saves = 0;
    int failed = 0;
    double wait = 0;

    bool add(WriterProcess& writer)
    {
        int s = 0, f = 0;
        double w = 0;
        if (!writer.stop(&s, &f, &w))
            return false;
        saves += s;
        failed += f;
        wait = std::max(wait, w);
        return true;
    }
    void report(benchmark::State& state) const
    {
        state.counters["writer_wait_ms"] = wait;
        state.counters["writer_failed"] = failed;
        state.counters["writer_saves"] = saves;
    }
};

void BM_Backup_WithWriter(benchmark::State& state)
{
    if (!shop().ok) {
        state.SkipWithError("no database");
        return;
    }
    wf::BackgroundBackup backup;
    double total = 0, step = 0, read = 0;
    int runs = 0, made = 0, restarts = 0, one_read = 0;
    WriterFigures writers;
    for (auto _ : state) {
        QElapsedTimer since_step, reading;
        double longest_step = 0, read_span = 0;
        wf::test::StepWatch watch;
        watch.before = [&](const wf::BackupStep& at) {
            if (at.one_read) {
                if (!reading.isValid())
                    reading.start();
                read_span = double(reading.nsecsElapsed()) / 1e6;
                return;
            }
            if (at.number > 1)
                longest_step = std::max(longest_step, double(since_step.nsecsElapsed()) / 1e6);
            since_step.start();
        };
        WriterProcess writer(int(state.range(0)));
        if (!writer.ok()) {
            state.SkipWithError("no writer");
            return;
        }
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
        if (!writers.add(writer)) {
            state.SkipWithError("the writer did not say what it did");
            return;
        }
        restarts += watch.restarts;
        one_read += watch.one_read_parts > 0 ? 1 : 0;
        read = std::max(read, read_span);
        step = std::max(step, longest_step);
        made += ok ? 1 : 0;
        ++runs;
    }
    state.counters["copy_ms"] = total / runs;
    state.counters["db_mib"] = double(QFileInfo(shop().path).size()) / (1024.0 * 1024.0);
    writers.report(state);
    state.counters["made"] = made;
    state.counters["one_read"] = one_read;
    state.counters["read_ms"] = read;
    state.counters["restarts"] = restarts;
    state.counters["step_ms"] = step;
}

// Answers every message box with OK and keeps its text; the loop it is given ends at the first.
class BoxAnswers : public wf::DialogHandler {
public:
    BoxAnswers() : previous_(wf::set_dialog_handler(this)) {}
    ~BoxAnswers() override { wf::set_dialog_handler(previous_); }

    QEventLoop* loop = nullptr;
    QStringList texts;

    wf::Answer message(QWidget*, const QString& text, const QString&, wf::Icon, wf::Buttons) override
    {
        texts << text;
        if (loop)
            loop->quit();
        return wf::Answer::ok;
    }
    QString file(wf::FileDialogKind, QWidget*, const QString&, const QString&, const QString&) override
    {
        return QString();
    }
    std::optional<QString> text(QWidget*, const QString&, const QString&, const QString&) override
    {
        return std::nullopt;
    }
    void end(int) override {}

private:
    wf::DialogHandler* previous_;
};

void BM_BackupNow_WithWriter(benchmark::State& state)
{
    if (!shop().ok) {
        state.SkipWithError("no database");
        return;
    }
    // The settings window over the shop, an administrator logged in.
    wf::AppState& st = wf::app_state();
    st.shared_connection = shop().conn.get();
    st.current_user_role = wf::seal_credential(QStringLiteral("12025-01-01 08:00:00"));
    BoxAnswers boxes;
    TurnWatch watch(5);
    double total = 0, blocked = 0;
    int runs = 0, made = 0;
    WriterFigures writers;
    for (auto _ : state) {
        WriterProcess writer(int(state.range(0)));
        if (!writer.ok()) {
            state.SkipWithError("no writer");
            return;
        }
        {
            wf::SettingsWindow window;
            window.show();
            QEventLoop loop;
            boxes.loop = &loop;
            boxes.texts.clear();
            watch.start();
            QElapsedTimer t;
            t.start();
            window.backup_now();
            loop.exec();
            total += double(t.nsecsElapsed()) / 1e6;
            blocked = std::max(blocked, watch.stop_ms());
            boxes.loop = nullptr;
        }
        // The reads of the window's closing end as the loop waits for the user again.
        wf::test::wait_for_user();
        if (!writers.add(writer)) {
            state.SkipWithError("the writer did not say what it did");
            return;
        }
        made += boxes.texts.value(0).startsWith(QStringLiteral("成功备份数据库")) ? 1 : 0;
        ++runs;
    }
    st.shared_connection = nullptr;
    state.counters["copy_ms"] = total / runs;
    state.counters["blocked_ms"] = blocked;
    state.counters["made"] = made;
    writers.report(state);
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
BENCHMARK(BM_BackupNow_WithWriter)->Unit(benchmark::kMillisecond)->Iterations(3)->Arg(1000);

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 5 && std::strcmp(argv[1], kWriterFlag) == 0)
        return run_writer(argv);
    return wf::bench::run_window_benchmarks(argc, argv);
}
