#pragma once
// Backup copies of the database, shared by the automatic backup of the main window and the
// settings window's manual backup: run directory/backup/<format_timestamp(t, false)>_db.accdb,
// a copy of run directory/db/db.accdb that keeps the database file's last-write time.
#include <QObject>
#include <QString>

#include <atomic>
#include <thread>

namespace wf {

QString backup_folder();
QString backup_file_path(double t);  // the copy's path for the time t (day count)

// Pages copied in one step of a backup copy. Each step reads under a shared lock of its own, so
// a save of another computer or program waits for one step at most.
inline constexpr int kBackupStepPages = 256;
// A copy that writes of other connections have made start over more often than this is taken
// whole in one read instead (make_backup_copy).
inline constexpr int kBackupMaxRestarts = 5;
// The longest that one read may hold the file. A save of another computer waits 20 s for it
// (Connection::kWriteWaitMs); half of that leaves room for a save that already waited for
// something else. A database that cannot be read within it is not taken in one read.
inline constexpr int kBackupMaxHoldMs = 10000;

// Creates the folder when needed and copies the database to backup_file_path(t), overwriting a
// copy of the same name (make_backup_copy), then records it (record_backup) and returns the path.
// On any failure (a failed record in cfg.data included) returns an empty text and changes
// nothing (an older copy of the same name is kept, unless only its record failed); error (when
// given) gets the short Chinese cause for the user. Runs on the calling thread; the automatic
// backup and "立即备份" go through BackgroundBackup instead.
QString make_database_backup(double t, QString* error = nullptr);

// The copy alone, to target (a backup_file_path), on any thread: it uses connections of its
// own and touches no program state. The copy is taken through the database itself,
// kBackupStepPages at a time, each step under a read transaction of its own. A write of another
// connection or program between two steps makes the copy start over (so the copy is one
// committed state). After kBackupMaxRestarts restarts the copy is taken whole in one read
// transaction instead, during which a save elsewhere waits (and goes through afterwards): the
// database file's bytes, read through the connection's own file handle (the rest of the pages
// through the database when it keeps a write-ahead log, whose readers hold up no writer). That
// read stops, and the copy is given up, when it would hold the file longer than
// kBackupMaxHoldMs; it is tried again later. The copy is kept only when it opens with the
// database password and passes a quick check. The unfinished copies ("<copy>.part" and its
// journal) that an interrupted backup left are removed first, once stale (common/temp_files.h).
// cancel, when given, is looked at between steps, between the parts of the one read, while
// waiting for another connection's lock and during the check: once set, the unfinished copy is
// removed and the result is empty. Returns target, or empty on failure with the Chinese cause in
// error (when given; empty for a cancelled copy).
QString make_backup_copy(const QString& target, const std::atomic<bool>* cancel = nullptr,
                         QString* error = nullptr);

// Records a good copy as the last backup: cfg.data [backup] file = path and
// app_state().last_backup_time = t (main thread). Without its record the copy is no backup the
// program knows of, so when cfg.data cannot be written the copy is removed and false returned
// (with the Chinese cause, cfg.data's named, in record_error, when given).
bool record_backup(const QString& path, double t, QString* record_error = nullptr);

// True when the copy at path opens with the database password and passes a quick check;
// false too when cancel is set while it runs.
bool backup_copy_is_sound(const QString& path, const std::atomic<bool>* cancel = nullptr);

// Tests: where a copy stands before each of its steps. The steps of the one read are seen with
// the file held: its read has begun.
struct BackupStep {
    int number = 0;       // 1 for the first step
    int restarts = 0;     // how often the copy has started over so far
    int remaining = -1;   // pages still to copy after the step before (-1 before the first)
    int page_count = -1;  // pages of the database at the step before (-1 before the first)
    const std::atomic<bool>& cancel;  // the copy's flag (one never set when it has none)
    bool one_read = false;  // a part of the one read that takes a copy which keeps starting over
    bool lock_wait = false;  // no step: the step begins to wait for another connection's lock
};
using BackupStepHook = void (*)(void* context, const BackupStep& step);
// Tests: hook is called with context on the copying thread before each step of a copy that
// starts afterwards (it is read once as a copy starts), and again, with lock_wait, when a step
// begins to wait for another connection's lock. A null hook removes it.
void set_backup_step_hook(BackupStepHook hook, void* context = nullptr);
// Tests: the longest the one read may hold the file, for copies that start afterwards; without
// an argument kBackupMaxHoldMs again.
void set_backup_hold_limit(int milliseconds = kBackupMaxHoldMs);

// One backup at a time on a thread of its own, so that the window thread goes on answering the
// user while the database is copied and checked (the main window's serves the automatic backup
// and "立即备份" alike). The good copy is recorded on the thread that
// owns this object (the main thread) when the copying thread reports back.
class BackgroundBackup : public QObject {
    Q_OBJECT
public:
    explicit BackgroundBackup(QObject* parent = nullptr);
    // Cancels a running copy and waits for its thread: an unfinished copy is removed and never
    // recorded; a copy already complete and checked is recorded (without finished()).
    ~BackgroundBackup() override;

    bool running() const { return thread_.joinable(); }
    // Starts the copy for the time t (backup_file_path(t)); false when one is running.
    bool start(double t);
    // Waits for a running copy and records it now, with finished(); nothing when none runs.
    void finish();

signals:
    // A copy has ended: path is the recorded copy, empty when it failed (nothing recorded); cause
    // is then the Chinese cause for the user.
    void finished(const QString& path, double t, const QString& cause);

private:
    void deliver(bool notify);

    std::thread thread_;
    std::atomic<bool> cancel_{false};
    QString result_;  // written by the copying thread before it ends, read after the join
    QString cause_;   // likewise
    double time_ = 0;
    quint64 run_ = 0;  // which start a report from the copying thread belongs to
};

// The automatic backup rule: a copy is due when at least 3 days (less 1e-7) have passed since
// last_backup_time and more than 5000 ms have passed without user input.
bool auto_backup_due(double now, double last_backup_time, long long idle_ms);

// While automatic backups keep failing, the next attempt waits a minute after the last failed
// one: each attempt copies and checks the whole database. last_failure is 0 when
// the last attempt did not fail.
bool auto_backup_retry_due(double now, double last_failure);

}  // namespace wf
