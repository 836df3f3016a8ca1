#include "app/shell/backup.h"

#include "app/shell/app_state.h"
#include "common/ini.h"
#include "common/run_directory.h"
#include "common/stored_secret.h"
#include "common/temp_files.h"
#include "platform/db/db.h"
#include "platform/text/text.h"

#include <sqlite3.h>

#include <QDateTime>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>

namespace wf {

QString backup_folder() { return run_path(QStringLiteral("backup")); }

QString backup_file_path(double t)
{
    return backup_folder() + QLatin1Char('/') + format_timestamp(t, false) + QStringLiteral("_db.accdb");
}

namespace {

// Removes a copy and the journal its writing may have left.
void remove_copy(const QString& path)
{
    QFile::remove(path);
    QFile::remove(path + QStringLiteral("-journal"));
}

bool is_set(const std::atomic<bool>* flag) { return flag && flag->load(); }

// The test hook, read once as a copy starts.
struct StepHook {
    BackupStepHook call = nullptr;
    void* context = nullptr;
};
std::mutex g_hook_mutex;
StepHook g_step_hook;

StepHook step_hook()
{
    std::lock_guard<std::mutex> lock(g_hook_mutex);
    return g_step_hook;
}

// How long a step waits for another connection's lock before the copy fails, as long as the
// program's own connections wait.
constexpr int kLockWaitMs = 3000;

struct LockWait {
    const std::atomic<bool>* cancel = nullptr;
    QElapsedTimer waited;
};

// The source connection's busy handler: waits in short sleeps, and stops waiting as soon as the
// copy is cancelled.
int wait_for_lock(void* context, int count)
{
    auto* wait = static_cast<LockWait*>(context);
    if (is_set(wait->cancel))
        return 0;
    if (count == 0)
        wait->waited.start();
    if (wait->waited.elapsed() >= kLockWaitMs)
        return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(count < 10 ? 1 : 5));
    return 1;
}

const QString kFolderWriteFailed = QStringLiteral("无法写入备份文件夹。");

// The cause of a failed step for the user: the database's own failures by their kind, anything
// else is the copy's file.
QString step_cause(int rc)
{
    switch (db_failure(rc)) {
    case DbFailure::busy:
    case DbFailure::full:
    case DbFailure::io:
    case DbFailure::damaged: return error_cause(rc);
    default: return kFolderWriteFailed;
    }
}

// Copies the database at source into a new file target with SQLite's online backup, under the
// same password. A file copy could catch another connection half-way through a commit, and
// opening and closing the database file beside the connections of this program would drop
// their locks. Each step holds a read transaction of its own for kBackupStepPages pages, so it
// reads one committed state and a writer waits for one step at most; a commit of another
// connection between two steps makes SQLite start the copy over, so the finished copy is one
// committed state too. A copy that keeps starting over is given up. modified is the database
// file's last-write time in the step that finished the copy. On failure cause gets the reason
// (empty when cancelled).
bool copy_database(const QString& source, const QString& target, QDateTime* modified,
                   const std::atomic<bool>* cancel, QString* cause)
{
    Connection from;
    if (!connect_database(from, source)) {
        *cause = from.error_cause();
        return false;
    }
    sqlite3* src = from.handle();
    LockWait wait;
    wait.cancel = cancel;
    sqlite3_busy_handler(src, wait_for_lock, &wait);

    remove_copy(target);
    sqlite3* dest = nullptr;
    bool ok = sqlite3_open_v2(QFile::encodeName(target).constData(), &dest,
                              SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                              nullptr) == SQLITE_OK;
    if (ok) {
        QByteArray password = database_password();
        ok = sqlite3_key(dest, password.constData(), int(password.size())) == SQLITE_OK;
        password.fill('\0');
    }
    if (ok) {
        // The online backup copies pages as they are: the copy needs the source's page size.
        const QByteArray pragma = "PRAGMA cipher_page_size = " + QByteArray::number(from.cipher_page_size());
        ok = sqlite3_exec(dest, pragma.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    sqlite3_backup* backup = ok ? sqlite3_backup_init(dest, "main", src, "main") : nullptr;
    ok = backup != nullptr;
    if (!ok)
        *cause = kFolderWriteFailed;

    const StepHook hook = step_hook();
    static const std::atomic<bool> never{false};
    BackupStep at{0, 0, -1, -1, cancel ? *cancel : never};
    int copied = 0;  // pages copied since the copy last started over
    while (ok) {
        ++at.number;
        if (hook.call)
            hook.call(hook.context, at);
        if (is_set(cancel)) {
            ok = false;
            break;
        }
        // The first read takes the shared lock (waiting for a writer as any read does); it is
        // kept until the end of the transaction.
        int rc = sqlite3_exec(src, "BEGIN; SELECT count(*) FROM sqlite_master;", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) {
            ok = false;
            if (!is_set(cancel))
                *cause = step_cause(rc);
            break;
        }
        *modified = QFileInfo(source).lastModified();
        rc = sqlite3_backup_step(backup, kBackupStepPages);
        sqlite3_exec(src, "COMMIT", nullptr, nullptr, nullptr);
        if (rc == SQLITE_DONE)
            break;
        if (rc != SQLITE_OK) {
            ok = false;
            *cause = step_cause(rc);
            break;
        }
        at.page_count = sqlite3_backup_pagecount(backup);
        at.remaining = sqlite3_backup_remaining(backup);
        // A step after another connection's write starts again at the first page, so it ends
        // no further on than the step before.
        const int now_copied = at.page_count - at.remaining;
        if (at.number > 1 && now_copied <= copied && ++at.restarts > kBackupMaxRestarts) {
            ok = false;
            *cause = QStringLiteral("其他电脑或程序一直在修改数据库，备份没有完成，请稍后再试。");
            break;
        }
        copied = now_copied;
    }
    if (!sqlite3_get_autocommit(src))
        sqlite3_exec(src, "ROLLBACK", nullptr, nullptr, nullptr);
    // finish reports an error of the steps too (a full disk).
    if (backup) {
        const int rc = sqlite3_backup_finish(backup);
        if (ok && rc != SQLITE_OK) {
            ok = false;
            *cause = step_cause(rc);
        }
    }
    if (sqlite3_close(dest) != SQLITE_OK && ok) {
        ok = false;
        *cause = kFolderWriteFailed;
    }
    if (is_set(cancel))
        cause->clear();
    return ok;
}

int cancel_progress(void* flag)
{
    return is_set(static_cast<const std::atomic<bool>*>(flag)) ? 1 : 0;
}

}  // namespace

bool backup_copy_is_sound(const QString& path, const std::atomic<bool>* cancel)
{
    Connection copy;
    if (!connect_database(copy, path))
        return false;
    if (cancel)
        sqlite3_progress_handler(copy.handle(), 10000, cancel_progress,
                                 const_cast<std::atomic<bool>*>(cancel));
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(copy.handle(), "PRAGMA quick_check", -1, &st, nullptr) != SQLITE_OK)
        return false;
    // A sound database answers one row, "ok"; a damaged one lists what is wrong.
    bool sound = sqlite3_step(st) == SQLITE_ROW &&
                 QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))) == "ok" &&
                 sqlite3_step(st) == SQLITE_DONE;
    sqlite3_finalize(st);
    sqlite3_progress_handler(copy.handle(), 0, nullptr, nullptr);
    return sound && !is_set(cancel);
}

void set_backup_step_hook(BackupStepHook hook, void* context)
{
    std::lock_guard<std::mutex> lock(g_hook_mutex);
    g_step_hook = {hook, context};
}

QString make_backup_copy(const QString& target, const std::atomic<bool>* cancel, QString* error)
{
    QString unused;
    QString* cause = error ? error : &unused;
    cause->clear();
    const QString folder = backup_folder();
    if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder)) {
        *cause = QStringLiteral("无法创建备份文件夹。");
        return QString();
    }
    // What a copy killed half-way left (the program ended during a backup) goes; a copy that
    // another computer is making in this folder now is left alone.
    static const QRegularExpression kPart(
        QStringLiteral("\\A\\d{4}-\\d{2}-\\d{2} \\d{2}-\\d{2}-\\d{2}_db\\.accdb\\.part(-journal)?\\z"));
    remove_stale_files(folder, kPart);
    // Made beside the target under a name that no purge or restore takes for a copy, and put in
    // its place only when it has proved sound, so a failed copy leaves an older one alone.
    const QString part = target + QStringLiteral(".part");
    QDateTime modified;
    if (!copy_database(run_path(QStringLiteral("db/db.accdb")), part, &modified, cancel, cause)) {
        remove_copy(part);
        return QString();
    }
    if (!backup_copy_is_sound(part, cancel)) {
        remove_copy(part);
        if (!is_set(cancel))
            *cause = QStringLiteral("备份的副本没有通过检查，数据库文件可能已损坏。");
        return QString();
    }
    // The copy keeps the database's last-write time, as a file copy does; the time of the last
    // backup is read from it at the next start.
    {
        QFile copy(part);
        if (copy.open(QIODevice::ReadWrite))
            copy.setFileTime(modified, QFileDevice::FileModificationTime);
    }
    if (is_set(cancel)) {
        remove_copy(part);
        return QString();
    }
    if (std::rename(QFile::encodeName(part).constData(), QFile::encodeName(target).constData()) != 0) {
        remove_copy(part);
        *cause = kFolderWriteFailed;
        return QString();
    }
    return target;
}

bool record_backup(const QString& path, double t, QString* record_error)
{
    // Without its record the copy is no backup the program knows of: the next start would not
    // see it, so it is reported as failed (and removed, or every retry would leave one more).
    if (!ini_write_string(run_path(QStringLiteral("cfg.data")), QStringLiteral("backup"),
                          QStringLiteral("file"), path, record_error)) {
        QFile::remove(path);
        return false;
    }
    app_state().last_backup_time = t;
    return true;
}

QString make_database_backup(double t, QString* error)
{
    const QString copy = make_backup_copy(backup_file_path(t), nullptr, error);
    if (copy.isEmpty())
        return QString();
    QString record_error;
    if (!record_backup(copy, t, &record_error)) {
        if (error)
            *error = QStringLiteral("cfg.data无法写入：") + record_error;
        return QString();
    }
    return copy;
}

BackgroundBackup::BackgroundBackup(QObject* parent) : QObject(parent) {}

BackgroundBackup::~BackgroundBackup()
{
    cancel_ = true;
    deliver(false);
}

bool BackgroundBackup::start(double t)
{
    if (running())
        return false;
    cancel_ = false;
    result_.clear();
    time_ = t;
    const quint64 run = ++run_;
    const QString target = backup_file_path(t);
    thread_ = std::thread([this, target, run] {
        result_ = make_backup_copy(target, &cancel_);
        // Delivered on the owner's thread; dropped when this object is gone by then (it has
        // waited for this thread and recorded the copy itself).
        QMetaObject::invokeMethod(
            this, [this, run] {
                if (run == run_)
                    deliver(true);
            },
            Qt::QueuedConnection);
    });
    return true;
}

void BackgroundBackup::finish() { deliver(true); }

void BackgroundBackup::deliver(bool notify)
{
    if (!thread_.joinable())
        return;
    thread_.join();
    QString path = result_;
    result_.clear();
    if (!path.isEmpty() && !record_backup(path, time_))
        path.clear();
    if (notify)
        emit finished(path, time_);
}

bool auto_backup_due(double now, double last_backup_time, long long idle_ms)
{
    const double days = now - last_backup_time;
    if (days - 3 < -0.0000001)
        return false;
    return idle_ms > 5000;
}

bool auto_backup_retry_due(double now, double last_failure)
{
    return last_failure == 0 || now - last_failure >= 60.0 / 86400.0;
}

}  // namespace wf
