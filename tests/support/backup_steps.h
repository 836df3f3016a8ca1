#pragma once
// Backup copies seen step by step (app/shell/backup.h): a gate that holds a copy at its first
// step, a hook that lets another connection write before chosen steps, a copy on a thread of
// its own that is cancelled and joined on every way out of a test, a writer that saves at a
// steady pace on a thread and connection of its own, and a database grown to span many steps.
#include "app/shell/backup.h"
#include "platform/db/db.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QSemaphore>
#include <QString>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace wf::test {

// Holds a backup copy at its first step until the test lets it go on (or the copy is
// cancelled), so that a test sees the window thread at work while a copy runs. A copy that is
// never let go gives up after 20 s and says so, instead of hanging the test. Installed for the
// copies that start while it lives.
struct StepGate {
    QSemaphore entered;
    QSemaphore go_on;
    std::atomic<bool> first{true};
    std::atomic<bool> gave_up{false};
    std::atomic<int> steps{0};

    void install() { set_backup_step_hook(&StepGate::step, this); }
    ~StepGate() { set_backup_step_hook(nullptr); }

private:
    static void step(void* context, const BackupStep& at)
    {
        auto* gate = static_cast<StepGate*>(context);
        if (at.lock_wait)
            return;
        ++gate->steps;
        if (!gate->first.exchange(false))
            return;
        gate->entered.release();
        QDeadlineTimer deadline(20000);
        while (!at.cancel && !gate->go_on.tryAcquire(1, 10)) {
            if (deadline.hasExpired()) {
                gate->gave_up = true;
                return;
            }
        }
    }
};

// Calls `before` on the copying thread before each step of a copy, with where the copy stands,
// and `on_lock_wait` when a step begins to wait for another connection's lock; keeps what the
// steps did: how many, how often the copy started over, the most pages one step copied and the
// pages left for the last step (of the steps, not the one read), and how many parts the one
// read took. Installed while it lives.
struct StepWatch {
    std::function<void(const BackupStep&)> before;
    std::function<void(const BackupStep&)> on_lock_wait;
    std::atomic<int> steps{0};
    std::atomic<int> restarts{0};
    std::atomic<int> longest_stride{0};
    std::atomic<int> last_remaining{-1};  // -1: the copy ended in its first step
    std::atomic<int> one_read_parts{0};
    std::atomic<int> lock_waits{0};

    StepWatch() { set_backup_step_hook(&StepWatch::step, this); }
    ~StepWatch() { set_backup_step_hook(nullptr); }
    StepWatch(const StepWatch&) = delete;
    StepWatch& operator=(const StepWatch&) = delete;

private:
    static void step(void* context, const BackupStep& at)
    {
        auto* watch = static_cast<StepWatch*>(context);
        if (at.lock_wait) {
            ++watch->lock_waits;
            if (watch->on_lock_wait)
                watch->on_lock_wait(at);
            return;
        }
        if (at.one_read) {
            ++watch->one_read_parts;
        } else if (at.remaining >= 0) {
            // A step that started over copied from the first page.
            const int copied = at.page_count - at.remaining;
            const int stride = at.restarts > watch->restarts ? copied : copied - watch->copied_;
            watch->longest_stride = std::max(watch->longest_stride.load(), stride);
            watch->copied_ = copied;
        }
        watch->steps = at.number;
        watch->restarts = at.restarts;
        if (!at.one_read)
            watch->last_remaining = at.remaining;
        if (watch->before)
            watch->before(at);
    }
    int copied_ = 0;
};

// The one read's limit for the copies that start while it lives.
struct HoldLimit {
    explicit HoldLimit(int milliseconds) { set_backup_hold_limit(milliseconds); }
    ~HoldLimit() { set_backup_hold_limit(); }
    HoldLimit(const HoldLimit&) = delete;
    HoldLimit& operator=(const HoldLimit&) = delete;
};

// make_backup_copy on a thread of its own. However the test leaves (a failed check returns at
// once), the copy is cancelled and its thread joined.
class CopyOnThread {
public:
    explicit CopyOnThread(const QString& target)
        : thread_([this, target] { result_ = make_backup_copy(target, &cancel_, &error_); })
    {
    }
    ~CopyOnThread() { cancel(); }
    CopyOnThread(const CopyOnThread&) = delete;
    CopyOnThread& operator=(const CopyOnThread&) = delete;

    // Cancels the copy and waits for its end.
    void cancel()
    {
        cancel_ = true;
        join();
    }
    void join()
    {
        if (thread_.joinable())
            thread_.join();
    }
    // After join(): the copy's path, empty when it failed or was cancelled, and the cause.
    const QString& result() const { return result_; }
    const QString& error() const { return error_; }

private:
    std::atomic<bool> cancel_{false};
    QString result_ = QStringLiteral("not yet");
    QString error_;
    std::thread thread_;  // last: it starts once the rest is there
};

// Another computer saving at a steady pace: a connection of its own on a thread of its own,
// one transaction every `every_ms`, each waiting for locks up to `busy_ms` (by default as long as
// the program's saves wait). Counts the saves, the failed ones, and the longest a save took, and
// tells whether a save is under way.
class SteadyWriter {
public:
    SteadyWriter(const QString& path, int every_ms, int busy_ms = Connection::kWriteWaitMs,
                 QString sql = QStringLiteral("insert into xmfl (flmc, px) values ('steady', 7)"))
        : path_(path), every_ms_(every_ms), busy_ms_(busy_ms), sql_(std::move(sql))
    {
    }
    ~SteadyWriter() { stop(); }
    SteadyWriter(const SteadyWriter&) = delete;
    SteadyWriter& operator=(const SteadyWriter&) = delete;

    void start()
    {
        stop_ = false;
        thread_ = std::thread([this] { run(); });
        // The first save has been tried: the writer is at work before the test goes on.
        while (saves_ + failures_ == 0 && !broken_)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    void stop()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
    }

    bool broken() const { return broken_; }  // its connection could not be opened
    bool saving() const { return begun_ > saves_ + failures_; }  // a save is under way
    int saves() const { return saves_; }
    int failures() const { return failures_; }
    double longest_ms() const { return double(longest_ns_) / 1e6; }
    QString first_failure() const { return first_failure_; }  // read after stop()

private:
    void run()
    {
        Connection conn;
        if (!connect_database(conn, path_)) {
            broken_ = true;
            return;
        }
        conn.set_busy_timeout(busy_ms_);
        while (!stop_) {
            QElapsedTimer t;
            t.start();
            ++begun_;
            const bool ok = conn.begin() && conn.execute(sql_) && conn.commit();
            const qint64 ns = t.nsecsElapsed();
            if (ok) {
                ++saves_;
            } else {
                if (conn.in_transaction())
                    conn.rollback();
                if (failures_ == 0)
                    first_failure_ = conn.error_text();
                ++failures_;
            }
            longest_ns_ = std::max<qint64>(longest_ns_, ns);
            std::this_thread::sleep_for(std::chrono::milliseconds(every_ms_));
        }
    }

    QString path_;
    int every_ms_;
    int busy_ms_;
    QString sql_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> broken_{false};
    std::atomic<int> begun_{0};
    std::atomic<int> saves_{0};
    std::atomic<int> failures_{0};
    std::atomic<qint64> longest_ns_{0};
    QString first_failure_;
};

// Grows the database at path by about `megabytes` MiB of service items (names of 3000
// characters), so that a copy of it takes many steps. False when it could not be written.
inline bool grow_database(const QString& path, int megabytes)
{
    Connection conn;
    if (!connect_database(conn, path) || !conn.begin())
        return false;
    const int rows = megabytes * 1024 * 1024 / 3000;
    const bool ok = conn.execute(QStringLiteral("with recursive c(i) as (select 1 union all select i + 1 from c "
                                                "where i < ?) insert into fwxm (xmmc) select 'bulk ' || i || "
                                                "printf('%.3000c', 'x') from c"),
                                 {rows});
    return ok && conn.commit();
}

}  // namespace wf::test
