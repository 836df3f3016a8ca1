// 基本设置 saved by a program that is killed (kill -9) part way: a worker process saves the basic
// settings through write_basic_settings, the settings window's own save, against a database
// file that this process reads (another computer's read: a shared lock), holds (another
// program's write: an exclusive lock) or leaves free; this process kills it at a random moment
// and checks that the two halves of the save, the sz record and the welcome picture's key in
// cfg.data, are both old or both new, and that cfg.data's other keys are untouched.
//
//   settings_killed_saves [--trials N] [--case read|held|free|all] [--seed S] [--verbose]
//
// N trials per case (default 10); --verbose prints what each trial left. With the file read or
// held, every other trial kills the worker while it waits for the file, the others let the file go
// at a random moment and kill the worker up to 40 ms later; with the file free the worker is
// killed up to 20 ms into its save. The worker is stopped before it is killed, so the steps it
// passed are known exactly (tests/support/killed_worker.h). The two halves may only part between
// the rename of cfg.data and the end of the commit; a kill there is counted on its own. Any other
// parting, a wait for the file after cfg.data was touched, or a change to another key fails the
// run (exit 1).
// The worker is this program started with --worker.
#include "app/settings/settings_window.h"
#include "common/ini.h"
#include "common/run_directory.h"
#include "db/create_database.h"
#include "platform/db/db.h"
#include "tests/support/killed_worker.h"
#include "tests/support/other_program.h"

#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>

using namespace wf;
using wf::test::KilledWorker;

namespace {

bool verbose = false;  // --verbose: a line per trial
constexpr double kOldHours = 24;
constexpr double kNewHours = 6;
const QString kOldPicture = QStringLiteral("/pictures/old.png");
const QString kNewPicture = QStringLiteral("/pictures/门店.png");
const QString kTemplate = QStringLiteral("/shop/muban.db");  // stencora's key, never changed here
const QByteArray kCfg = "[SET]\r\nHYTP=/pictures/old.png\r\nmuban=/shop/muban.db\r\n[backup]\r\nfile=x\r\n";

enum class Hold { read, held, free };

const char* name(Hold h)
{
    switch (h) {
    case Hold::read: return "read";
    case Hold::held: return "held";
    case Hold::free: return "free";
    }
    return "";
}

// The worker's steps, beside those of the wait hook ("waiting", "waited"): the transaction was
// begun, the commit ended, the save returned.
int trace_steps(unsigned type, void* context, void* p, void*)
{
    auto* db = static_cast<sqlite3*>(context);
    const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(p));
    if (type != SQLITE_TRACE_PROFILE || !sql)
        return 0;
    if (std::strncmp(sql, "BEGIN", 5) == 0 && !sqlite3_get_autocommit(db))
        KilledWorker::say("begun");
    else if (std::strncmp(sql, "COMMIT", 6) == 0 && sqlite3_get_autocommit(db))
        KilledWorker::say("committed");
    return 0;
}

int run_worker(const QString& run_dir)
{
    set_run_directory(run_dir);
    Connection conn;
    if (!connect_database(conn, run_path(QStringLiteral("db/db.accdb")))) {
        std::fprintf(stderr, "worker: %s\n", qPrintable(conn.error_text()));
        return 2;
    }
    Connection::set_wait_hook([](bool waiting) { KilledWorker::say(waiting ? "waiting" : "waited"); });
    sqlite3_trace_v2(conn.handle(), SQLITE_TRACE_PROFILE, trace_steps, conn.handle());
    RecordSet rs(&conn);
    // Connected, as the settings window is long before its save: the test now takes the file.
    KilledWorker::say("ready");
    KilledWorker::hear();
    const QString failure = write_basic_settings(rs, kNewHours, run_path(QStringLiteral("cfg.data")), kNewPicture);
    KilledWorker::say(failure.isEmpty() ? "saved" : "failed");
    if (!failure.isEmpty())
        std::fprintf(stderr, "worker: %s\n", qPrintable(failure));
    return failure.isEmpty() ? 0 : 1;
}

// Where the worker stood when it was stopped.
enum class Stop { before_begin, in_transaction, waiting_in_transaction, after_commit };

Stop stop_of(const KilledWorker& w)
{
    const int begun = w.last("begun");
    if (begun < 0)
        return Stop::before_begin;
    if (w.passed("committed"))
        return Stop::after_commit;
    // A wait once the transaction had begun is the commit waiting for other programs' reads.
    return w.last("waiting") > begun ? Stop::waiting_in_transaction : Stop::in_transaction;
}

struct Tally {
    int trials = 0;
    int killed_waiting = 0;   // while it waited for the file
    int killed_before = 0;    // before its transaction began, not waiting
    int killed_inside = 0;    // with its transaction begun, before the commit ended
    int killed_after = 0;     // after the commit
    int ended_first = 0;      // the save was over before the kill
    int both_old = 0;
    int both_new = 0;
    int apart = 0;            // the halves parted
    int apart_in_window = 0;  // ... inside the transaction, where the rename and commit are
    QStringList faults;
};

struct State {
    double hours = -1;
    QString picture;
    QString muban;
};

class Shop {
public:
    bool create(QString* error)
    {
        if (!dir_.isValid()) {
            *error = QStringLiteral("no temporary folder");
            return false;
        }
        set_run_directory(dir_.path());
        return create_database(database(), QStringLiteral("admin"), QStringLiteral("admin123"), error);
    }
    QString path() const { return dir_.path(); }
    QString database() const { return dir_.filePath(QStringLiteral("db/db.accdb")); }
    QString cfg() const { return dir_.filePath(QStringLiteral("cfg.data")); }

    // Both halves old again (a killed save's journal is rolled back by this first read).
    bool reset(QString* error)
    {
        Connection c;
        if (!connect_database(c, database()) ||
            !c.execute(QStringLiteral("update sz set xgsj = ?"), {kOldHours}) || c.changes() != 1) {
            *error = c.error_text();
            return false;
        }
        QFile f(cfg());
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(kCfg) != kCfg.size()) {
            *error = QStringLiteral("cfg.data not written");
            return false;
        }
        return true;
    }

    State state(QString* error)
    {
        State s;
        Connection c;
        if (!connect_database(c, database())) {
            *error = c.error_text();
            return s;
        }
        RecordSet rs(&c);
        if (rs.open_sql(QStringLiteral("select xgsj from sz")) && !rs.eof())
            s.hours = rs.number(0);
        else
            *error = c.error_text();
        rs.close();
        c.close();
        s.picture = ini_read_string(cfg(), QStringLiteral("SET"), QStringLiteral("HYTP"));
        s.muban = ini_read_string(cfg(), QStringLiteral("SET"), QStringLiteral("muban"));
        return s;
    }

private:
    QTemporaryDir dir_;
};

const char* stop_name(Stop s)
{
    switch (s) {
    case Stop::before_begin: return "before its transaction";
    case Stop::in_transaction: return "inside its transaction";
    case Stop::waiting_in_transaction: return "waiting for the file inside its transaction";
    case Stop::after_commit: return "after its commit";
    }
    return "";
}

void trial(Shop& shop, Hold hold, int n, const QString& program, std::mt19937& random, Tally* t)
{
    QString error;
    if (!shop.reset(&error)) {
        t->faults << QStringLiteral("trial %1: reset failed: %2").arg(n).arg(error);
        return;
    }
    ++t->trials;
    KilledWorker w(program, {QStringLiteral("--worker"), QStringLiteral("--run-dir"), shop.path()});
    if (!w.started() || !w.wait_for("ready", 20000)) {
        t->faults << QStringLiteral("trial %1: the worker did not start").arg(n);
        return;
    }
    test::OtherProgram other(shop.database(), kCipherPageSize);
    if (!other.ok() ||
        (hold == Hold::read && other.run("BEGIN; SELECT count(*) FROM sz") != SQLITE_OK) ||
        (hold == Hold::held && other.run("BEGIN EXCLUSIVE") != SQLITE_OK)) {
        t->faults << QStringLiteral("trial %1: the other program could not take the file").arg(n);
        return;
    }
    w.go();
    bool let_go = hold == Hold::free;
    if (hold == Hold::free) {
        w.pause(std::uniform_int_distribution<int>(0, 20)(random));
    } else {
        if (!w.wait_for("waiting", 10000)) {
            t->faults << QStringLiteral("trial %1: the worker did not wait for the file").arg(n);
            return;
        }
        if (n % 2 == 0) {
            // While it waits.
            w.pause(std::uniform_int_distribution<int>(0, 300)(random));
        } else {
            // Shortly after the file is let go.
            w.pause(std::uniform_int_distribution<int>(0, 100)(random));
            other.run("COMMIT");
            let_go = true;
            w.pause(std::uniform_int_distribution<int>(0, 40)(random));
        }
    }
    const bool waiting = w.last("waiting") > w.last("waited");
    const bool killed = w.kill_now();
    if (!let_go)
        other.run("COMMIT");
    const Stop stop = stop_of(w);
    if (!killed)
        ++t->ended_first;
    else if (waiting && stop == Stop::before_begin)
        ++t->killed_waiting;
    else if (stop == Stop::before_begin)
        ++t->killed_before;
    else if (stop == Stop::after_commit)
        ++t->killed_after;
    else
        ++t->killed_inside;

    const State s = shop.state(&error);
    if (!error.isEmpty()) {
        t->faults << QStringLiteral("trial %1: state not read: %2").arg(n).arg(error);
        return;
    }
    const bool old_db = s.hours == kOldHours, new_db = s.hours == kNewHours;
    const bool old_cfg = s.picture == kOldPicture, new_cfg = s.picture == kNewPicture;
    const QString seen = QStringLiteral("trial %1, killed %2%3: sz %4, HYTP %5 (steps: %6)")
                             .arg(n)
                             .arg(QLatin1String(stop_name(stop)), waiting ? QStringLiteral(" while waiting") : QString())
                             .arg(s.hours)
                             .arg(s.picture, QString::fromUtf8(w.lines().join(' ')));
    if (verbose)
        std::printf("  %s\n", qPrintable(seen));
    if (s.muban != kTemplate)
        t->faults << seen + QStringLiteral(": another key changed (muban %1)").arg(s.muban);
    if (stop == Stop::waiting_in_transaction)
        t->faults << seen + QStringLiteral(": waited for the file after the transaction began");
    if (old_db && old_cfg) {
        ++t->both_old;
    } else if (new_db && new_cfg) {
        ++t->both_new;
    } else {
        ++t->apart;
        if (stop == Stop::in_transaction && (old_db || new_db) && (old_cfg || new_cfg))
            ++t->apart_in_window;
        else
            t->faults << seen + QStringLiteral(": the halves parted");
    }
    if (stop == Stop::before_begin && !(old_db && old_cfg))
        t->faults << seen + QStringLiteral(": changed before its transaction began");
    if (stop == Stop::after_commit && !(new_db && new_cfg))
        t->faults << seen + QStringLiteral(": not both new after the commit");
}

int run_check(int trials, const QList<Hold>& holds, unsigned seed, const QString& program)
{
    Shop shop;
    QString error;
    if (!shop.create(&error)) {
        std::fprintf(stderr, "database: %s\n", qPrintable(error));
        return 2;
    }
    std::mt19937 random(seed);
    std::printf("seed %u, %d trials per case\n", seed, trials);
    bool ok = true;
    for (Hold hold : holds) {
        Tally t;
        for (int n = 0; n < trials; ++n)
            trial(shop, hold, n, program, random, &t);
        std::printf("file %s: %d trials; killed while waiting for the file %d, before its transaction %d, "
                    "inside it %d, after the commit %d; save over before the kill %d; both old %d, both new %d, "
                    "apart %d (of which between rename and commit: %d)\n",
                    name(hold), t.trials, t.killed_waiting, t.killed_before, t.killed_inside, t.killed_after,
                    t.ended_first, t.both_old, t.both_new, t.apart, t.apart_in_window);
        for (const QString& f : t.faults)
            std::printf("  FAULT: %s\n", qPrintable(f));
        ok = ok && t.faults.isEmpty();
    }
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    int trials = 10;
    QList<Hold> holds{Hold::read, Hold::held, Hold::free};
    unsigned seed = unsigned(std::chrono::steady_clock::now().time_since_epoch().count());
    for (int i = 1; i < argc; ++i) {
        const bool has_value = i + 1 < argc;
        if (!std::strcmp(argv[i], "--worker") && has_value && !std::strcmp(argv[i + 1], "--run-dir") && i + 2 < argc)
            return run_worker(QString::fromLocal8Bit(argv[i + 2]));
        if (!std::strcmp(argv[i], "--verbose")) {
            verbose = true;
        } else if (!std::strcmp(argv[i], "--trials") && has_value) {
            trials = std::atoi(argv[++i]);
        } else if (!std::strcmp(argv[i], "--seed") && has_value) {
            seed = unsigned(std::strtoul(argv[++i], nullptr, 10));
        } else if (!std::strcmp(argv[i], "--case") && has_value) {
            const QByteArray c = argv[++i];
            holds = c == "read" ? QList<Hold>{Hold::read}
                  : c == "held" ? QList<Hold>{Hold::held}
                  : c == "free" ? QList<Hold>{Hold::free}
                                : holds;
        } else {
            std::fprintf(stderr, "usage: %s [--trials N] [--case read|held|free|all] [--seed S] [--verbose]\n",
                         argv[0]);
            return 2;
        }
    }
    char self[4096] = {};
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0 || trials <= 0)
        return 2;
    return run_check(trials, holds, seed, QString::fromLocal8Bit(self, int(n)));
}
