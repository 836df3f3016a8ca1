#include "app/shell/backup.h"

#include "app/shell/app_state.h"
#include "common/ini.h"
#include "common/run_directory.h"
#include "common/stored_secret.h"
#include "common/temp_files.h"
#include "platform/db/db.h"
#include "platform/text/text.h"
#include "platform/ui/dialogs.h"

#include <sqlite3.h>

#include <QDateTime>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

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
    void (*began)(void* context) = nullptr;  // told as a wait begins (the test hook)
    void* context = nullptr;
};

// The source connection's busy handler: waits in short sleeps, and stops waiting as soon as the
// copy is cancelled.
int wait_for_lock(void* context, int count)
{
    auto* wait = static_cast<LockWait*>(context);
    if (is_set(wait->cancel))
        return 0;
    if (count == 0) {
        wait->waited.start();
        if (wait->began)
            wait->began(wait->context);
    }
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

// The test seam of the one read's limit.
std::atomic<int> g_hold_limit_ms{kBackupMaxHoldMs};

const QString kKeepsChanging = QStringLiteral("其他电脑或程序一直在修改数据库，备份没有完成，请稍后再试。");

// Begins a read transaction on the source and takes its shared lock at once (waiting for a
// writer as any read does); the lock is kept until end_read.
int begin_read(sqlite3* db)
{
    const int rc = sqlite3_exec(db, "BEGIN; SELECT count(*) FROM sqlite_master;", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK && !sqlite3_get_autocommit(db))
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    return rc;
}

void end_read(sqlite3* db)
{
    if (!sqlite3_get_autocommit(db))
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
}

bool keeps_write_ahead_log(sqlite3* db)
{
    sqlite3_stmt* st = nullptr;
    bool wal = false;
    if (sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        wal = qstricmp(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "wal") == 0;
    sqlite3_finalize(st);
    return wal;
}

// True when the one read, having read done of total bytes in elapsed ms, would hold the file
// longer than limit ms: at once when it has, and, once it has read for an eighth of the limit, as
// soon as its pace so far says it will.
bool holds_too_long(qint64 elapsed, qint64 done, qint64 total, int limit)
{
    if (elapsed >= limit)
        return true;
    return elapsed * 8 >= limit && done > 0 && double(elapsed) * double(total) / double(done) > limit;
}

// A copy of the database at source into a new file target, under the same password.
class DatabaseCopy {
public:
    DatabaseCopy(const QString& source, const QString& target, const std::atomic<bool>* cancel, QString* cause)
        : source_(source), target_(target), cancel_(cancel), cause_(cause),
          at_{0, 0, -1, -1, cancel ? *cancel : never_}
    {
    }
    ~DatabaseCopy()
    {
        if (src_)
            end_read(src_);
        close_target(false);
        if (fd_ >= 0)
            ::close(fd_);
    }
    DatabaseCopy(const DatabaseCopy&) = delete;
    DatabaseCopy& operator=(const DatabaseCopy&) = delete;

    // Copies; modified gets the database file's last-write time in the read that finished the
    // copy. On failure the cause (empty when cancelled).
    bool run(QDateTime* modified)
    {
        bool ok = open();
        if (ok) {
            switch (copy_in_steps()) {
            case Steps::done: break;
            case Steps::failed: ok = false; break;
            case Steps::keep_restarting: ok = copy_in_one_read(); break;
            }
        }
        ok = close_target(ok) && ok;
        if (is_set(cancel_)) {
            cause_->clear();
            return false;
        }
        *modified = modified_;
        return ok;
    }

private:
    enum class Steps { done, failed, keep_restarting };

    bool fail(const QString& cause)
    {
        if (!is_set(cancel_))
            *cause_ = cause;
        return false;
    }

    bool open()
    {
        if (!connect_database(from_, source_))
            return fail(from_.error_cause());
        src_ = from_.handle();
        hook_ = step_hook();
        wait_.cancel = cancel_;
        if (hook_.call) {
            wait_.began = [](void* self) { static_cast<DatabaseCopy*>(self)->lock_wait_began(); };
            wait_.context = this;
        }
        sqlite3_busy_handler(src_, wait_for_lock, &wait_);
        hold_limit_ = g_hold_limit_ms;

        remove_copy(target_);
        bool ok = sqlite3_open_v2(QFile::encodeName(target_).constData(), &dest_,
                                  SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                                  nullptr) == SQLITE_OK;
        if (ok) {
            QByteArray password = database_password();
            ok = sqlite3_key(dest_, password.constData(), int(password.size())) == SQLITE_OK;
            password.fill('\0');
        }
        if (ok) {
            // The online backup copies pages as they are: the copy needs the source's page size.
            const QByteArray pragma = "PRAGMA cipher_page_size = " + QByteArray::number(from_.cipher_page_size());
            ok = sqlite3_exec(dest_, pragma.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
        }
        backup_ = ok ? sqlite3_backup_init(dest_, "main", src_, "main") : nullptr;
        return backup_ ? true : fail(kFolderWriteFailed);
    }

    // Ends the online backup and closes its copy; false when that reports a failure of the
    // steps (a full disk) or the copy cannot be closed, with the cause when report is true.
    bool close_target(bool report)
    {
        bool ok = true;
        if (backup_) {
            const int rc = sqlite3_backup_finish(backup_);
            backup_ = nullptr;
            if (rc != SQLITE_OK) {
                ok = false;
                if (report)
                    fail(step_cause(rc));
            }
        }
        if (dest_) {
            if (sqlite3_close(dest_) != SQLITE_OK && ok) {
                ok = false;
                if (report)
                    fail(kFolderWriteFailed);
            }
            dest_ = nullptr;
        }
        return ok;
    }

    // Calls the test hook and tells whether the copy goes on.
    bool next_step(bool one_read)
    {
        ++at_.number;
        at_.one_read = one_read;
        if (hook_.call)
            hook_.call(hook_.context, at_);
        return !is_set(cancel_);
    }

    void lock_wait_began()
    {
        at_.lock_wait = true;
        hook_.call(hook_.context, at_);
        at_.lock_wait = false;
    }

    // The copy with SQLite's online backup, under the same password. A file copy could catch
    // another connection half-way through a commit, and opening and closing the database file
    // beside the connections of this program would drop their locks. Each step holds a read
    // transaction of its own for kBackupStepPages pages, so it reads one committed state and a
    // writer waits for one step at most; a commit of another connection between two steps makes
    // SQLite start the copy over, so the finished copy is one committed state too.
    Steps copy_in_steps()
    {
        int copied = 0;  // pages copied since the copy last started over
        while (next_step(false)) {
            int rc = begin_read(src_);
            if (rc != SQLITE_OK) {
                fail(step_cause(rc));
                return Steps::failed;
            }
            modified_ = QFileInfo(source_).lastModified();
            rc = sqlite3_backup_step(backup_, kBackupStepPages);
            end_read(src_);
            if (rc == SQLITE_DONE)
                return Steps::done;
            if (rc != SQLITE_OK) {
                fail(step_cause(rc));
                return Steps::failed;
            }
            at_.page_count = sqlite3_backup_pagecount(backup_);
            at_.remaining = sqlite3_backup_remaining(backup_);
            // A step after another connection's write starts again at the first page, so it ends
            // no further on than the step before.
            const int now_copied = at_.page_count - at_.remaining;
            if (at_.number > 1 && now_copied <= copied && ++at_.restarts > kBackupMaxRestarts)
                return Steps::keep_restarting;
            copied = now_copied;
        }
        return Steps::failed;  // cancelled
    }

    // The whole copy in one read transaction: no write can come between its parts, so it never
    // starts over. A save elsewhere waits for it, as for a long read of another computer.
    bool copy_in_one_read()
    {
        write_ahead_log_ = keeps_write_ahead_log(src_);
        if (!write_ahead_log_) {
            // The file itself is read: the online backup's copy so far goes.
            close_target(false);
            remove_copy(target_);
        }
        const int rc = begin_read(src_);
        if (rc != SQLITE_OK)
            return fail(step_cause(rc));
        modified_ = QFileInfo(source_).lastModified();
        const bool ok = write_ahead_log_ ? copy_rest_of_pages() : copy_file_bytes();
        end_read(src_);
        return ok && (write_ahead_log_ || finish_file());
    }

    // With a write-ahead log the committed state is the file and the log together; its readers
    // hold up no writer, so the online backup takes the rest of the pages in this one read.
    bool copy_rest_of_pages()
    {
        if (!next_step(true))
            return false;
        const int rc = sqlite3_backup_step(backup_, -1);
        return rc == SQLITE_DONE ? true : fail(step_cause(rc));
    }

    // The database file's bytes, as they are (enciphered), read through the source connection's
    // own file handle while the read holds the shared lock: no writer changes the file
    // meanwhile, and no second handle is opened (closing it would drop the locks of the
    // program's connections). A byte copy needs no deciphering and enciphering page by page, so
    // the file is held for as short a time as the disk allows.
    bool copy_file_bytes()
    {
        sqlite3_file* file = nullptr;
        if (sqlite3_file_control(src_, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file ||
            !file->pMethods)
            return fail(step_cause(SQLITE_IOERR));
        sqlite3_int64 size = 0;
        int rc = file->pMethods->xFileSize(file, &size);
        if (rc != SQLITE_OK)
            return fail(step_cause(rc));
        fd_ = ::open(QFile::encodeName(target_).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd_ < 0)
            return fail(file_cause(errno));

        const int page = from_.cipher_page_size();
        const qint64 part = qint64(kBackupStepPages) * page;
        std::vector<char> buffer(size_t(std::min<qint64>(part, size)));
        at_.page_count = int(size / page);
        QElapsedTimer held;
        held.start();
        for (qint64 offset = 0; offset < size;) {
            at_.remaining = int((size - offset) / page);
            if (!next_step(true))
                return false;
            const int n = int(std::min<qint64>(part, size - offset));
            rc = file->pMethods->xRead(file, buffer.data(), n, offset);
            if (rc != SQLITE_OK)
                return fail(step_cause(rc));
            for (int written = 0; written < n;) {
                const ssize_t w = ::write(fd_, buffer.data() + written, size_t(n - written));
                if (w < 0 && errno == EINTR)
                    continue;
                if (w <= 0)
                    return fail(file_cause(w < 0 ? errno : ENOSPC));
                written += int(w);
            }
            offset += n;
            if (offset < size && holds_too_long(held.elapsed(), offset, size, hold_limit_))
                return fail(kKeepsChanging);
        }
        return true;
    }

    // Writes the byte copy through to the disk, after the read has let go of the file (not for
    // a cancelled copy, which goes).
    bool finish_file()
    {
        if (is_set(cancel_))
            return false;
        const bool synced = ::fsync(fd_) == 0;
        const int error = errno;
        const bool closed = ::close(fd_) == 0;
        fd_ = -1;
        return synced && closed ? true : fail(file_cause(synced ? errno : error));
    }

    static QString file_cause(int error)
    {
        return error == ENOSPC || error == EDQUOT || error == EFBIG ? step_cause(SQLITE_FULL) : kFolderWriteFailed;
    }

    static inline const std::atomic<bool> never_{false};
    const QString source_;
    const QString target_;
    const std::atomic<bool>* cancel_;
    QString* cause_;
    BackupStep at_;
    Connection from_;
    sqlite3* src_ = nullptr;
    sqlite3* dest_ = nullptr;
    sqlite3_backup* backup_ = nullptr;
    int fd_ = -1;
    LockWait wait_;
    StepHook hook_;
    int hold_limit_ = kBackupMaxHoldMs;
    bool write_ahead_log_ = false;
    QDateTime modified_;
};

bool copy_database(const QString& source, const QString& target, QDateTime* modified,
                   const std::atomic<bool>* cancel, QString* cause)
{
    DatabaseCopy copy(source, target, cancel, cause);
    return copy.run(modified);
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

void set_backup_hold_limit(int milliseconds) { g_hold_limit_ms = std::max(0, milliseconds); }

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
    QString cause;
    if (!ini_write_string(run_path(QStringLiteral("cfg.data")), QStringLiteral("backup"),
                          QStringLiteral("file"), path, &cause)) {
        QFile::remove(path);
        if (record_error)
            *record_error = with_cause(QStringLiteral("cfg.data无法写入："), cause);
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
    if (!record_backup(copy, t, error))
        return QString();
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
    cause_.clear();
    time_ = t;
    const quint64 run = ++run_;
    const QString target = backup_file_path(t);
    thread_ = std::thread([this, target, run] {
        result_ = make_backup_copy(target, &cancel_, &cause_);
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
    QString cause = cause_;
    result_.clear();
    cause_.clear();
    if (!path.isEmpty() && !record_backup(path, time_, &cause))
        path.clear();
    if (notify)
        emit finished(path, time_, cause);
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
