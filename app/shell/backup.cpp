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
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cstdio>
#include <mutex>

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

// Pages copied per step of a backup: a writer waits for one step at most.
constexpr int kStepPages = 256;

std::mutex g_hook_mutex;
std::function<void(const std::atomic<bool>&)> g_step_hook;

bool is_set(const std::atomic<bool>* flag) { return flag && flag->load(); }

void before_step(const std::atomic<bool>* cancel)
{
    std::function<void(const std::atomic<bool>&)> hook;
    {
        std::lock_guard<std::mutex> lock(g_hook_mutex);
        hook = g_step_hook;
    }
    if (!hook)
        return;
    static const std::atomic<bool> never{false};
    hook(cancel ? *cancel : never);
}

// Copies the database at source into a new file target with SQLite's online backup, under the
// same password. A file copy could catch another connection half-way through a commit, and
// opening and closing the database file beside the connections of this program would drop
// their locks. Each step holds a read transaction, so it reads one committed state; a commit of
// another connection between two steps makes SQLite start the copy over, so the finished copy
// is one committed state too. After two such restarts the rest is copied under one read
// transaction, so that a busy writer cannot keep the copy from finishing. modified is the
// database file's last-write time in the step that finished the copy.
bool copy_database(const QString& source, const QString& target, QDateTime* modified,
                   const std::atomic<bool>* cancel)
{
    Connection from;
    if (!connect_database(from, source))
        return false;
    sqlite3* src = from.handle();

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
    int restarts = 0;
    int remaining = -1;
    while (ok) {
        before_step(cancel);
        if (is_set(cancel)) {
            ok = false;
            break;
        }
        // The first read takes the shared lock (waiting for a writer as any read does); it is
        // kept until the end of the transaction.
        if (sqlite3_exec(src, "BEGIN; SELECT count(*) FROM sqlite_master;", nullptr, nullptr, nullptr) !=
            SQLITE_OK) {
            ok = false;
            break;
        }
        *modified = QFileInfo(source).lastModified();
        const int rc = sqlite3_backup_step(backup, restarts >= 2 ? -1 : kStepPages);
        sqlite3_exec(src, "COMMIT", nullptr, nullptr, nullptr);
        if (rc == SQLITE_DONE)
            break;
        if (rc != SQLITE_OK) {
            ok = false;
            break;
        }
        const int now_remaining = sqlite3_backup_remaining(backup);
        if (remaining >= 0 && now_remaining >= remaining)
            ++restarts;
        remaining = now_remaining;
    }
    if (!sqlite3_get_autocommit(src))
        sqlite3_exec(src, "ROLLBACK", nullptr, nullptr, nullptr);
    // finish reports an error of the steps too (a full disk).
    if (backup && sqlite3_backup_finish(backup) != SQLITE_OK) ok = false;
    if (sqlite3_close(dest) != SQLITE_OK) ok = false;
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

void set_backup_step_hook(std::function<void(const std::atomic<bool>& cancel)> hook)
{
    std::lock_guard<std::mutex> lock(g_hook_mutex);
    g_step_hook = std::move(hook);
}

QString make_backup_copy(const QString& target, const std::atomic<bool>* cancel)
{
    const QString folder = backup_folder();
    if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder))
        return QString();
    // What a copy killed half-way left (the program ended during a backup) goes; a copy that
    // another computer is making in this folder now is left alone.
    static const QRegularExpression kPart(
        QStringLiteral("\\A\\d{4}-\\d{2}-\\d{2} \\d{2}-\\d{2}-\\d{2}_db\\.accdb\\.part(-journal)?\\z"));
    remove_stale_files(folder, kPart);
    // Made beside the target under a name that no purge or restore takes for a copy, and put in
    // its place only when it has proved sound, so a failed copy leaves an older one alone.
    const QString part = target + QStringLiteral(".part");
    QDateTime modified;
    if (!copy_database(run_path(QStringLiteral("db/db.accdb")), part, &modified, cancel) ||
        !backup_copy_is_sound(part, cancel)) {
        remove_copy(part);
        return QString();
    }
    // The copy keeps the database's last-write time, as a file copy does; the time of the last
    // backup is read from it at the next start.
    {
        QFile copy(part);
        if (copy.open(QIODevice::ReadWrite))
            copy.setFileTime(modified, QFileDevice::FileModificationTime);
    }
    if (is_set(cancel) ||
        std::rename(QFile::encodeName(part).constData(), QFile::encodeName(target).constData()) != 0) {
        remove_copy(part);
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

QString make_database_backup(double t, QString* record_error)
{
    const QString copy = make_backup_copy(backup_file_path(t));
    if (copy.isEmpty() || !record_backup(copy, t, record_error))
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
