#include "platform/db/db.h"
#include "platform/db/db_internal.h"

#include "common/stored_secret.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <chrono>

namespace wf {

using db_detail::kDeletedRow;
using db_detail::kNoCurrentRecord;
using db_detail::kNoSuchField;
using db_detail::kNotOpen;
using db_detail::kNotWritable;

namespace {

// The page cache of one connection. SQLCipher deciphers every page it reads, so a cache that
// holds the order tables spares that work on each list page.
constexpr int kCacheKiB = 65536;

// Every connection of this thread, so that a write on one stops the reads of all: a statement
// in the middle of its rows holds the file for reading, and a commit on another connection would
// wait for it. A connection is made, used and dropped by one thread (the backup copies on a
// thread of its own, with its own connections).
std::vector<Connection*>& all_connections()
{
    static thread_local std::vector<Connection*> connections;
    return connections;
}

std::function<void(bool)>& wait_hook()
{
    static std::function<void(bool)> hook;
    return hook;
}

// The thread of the windows; any thread of a program without an application object.
bool on_main_thread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

// A clock that never goes back, for the length of a wait: the windows' thread and the backup's
// wait at the same time, so it keeps no state of its own.
qint64 monotonic_ms()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

QString state_of(int rc)
{
    switch (rc & 0xff) {
    case SQLITE_CONSTRAINT: return QStringLiteral("23000");
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return QStringLiteral("HYT00");
    case SQLITE_CANTOPEN: return QStringLiteral("08001");
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT: return QStringLiteral("08004");
    case SQLITE_FULL:
    case SQLITE_IOERR: return QStringLiteral("HY000");
    default: return QStringLiteral("42000");
    }
}

}  // namespace

Connection::Connection()
{
    all_connections().push_back(this);
}

Connection::~Connection()
{
    std::vector<Connection*>& all = all_connections();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
    close();
    for (RecordSet* rs : record_sets_) rs->conn_ = nullptr;
}

void Connection::clear_error()
{
    errors_.clear();
}

void Connection::add_error(const Error& e)
{
    errors_.push_back(e);
    ++errors_added_;
    if (in_txn_) {
        txn_failed_ = true;
        txn_errors_.push_back(e);
    }
}

void Connection::add_message(const QString& description, const QString& state, int native)
{
    add_error(Error{description, state, native});
}

void Connection::add_sqlite_error(int rc)
{
    QString text = db_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : QString::fromUtf8(sqlite3_errstr(rc));
    const int native = db_ ? sqlite3_extended_errcode(db_) : rc;
    // The message of the handle may belong to an earlier call when rc came from elsewhere.
    if (db_ && (native & 0xff) != (rc & 0xff)) text = QString::fromUtf8(sqlite3_errstr(rc));
    add_error(Error{text, state_of(rc), (native & 0xff) == (rc & 0xff) ? native : rc});
    // The database may have ended the transaction itself (for example on a full disk).
    if (in_txn_ && db_ && sqlite3_get_autocommit(db_)) txn_failed_ = true;
}

QString Connection::error_text() const
{
    QString out;
    for (const Error& e : errors_) {
        out += QStringLiteral("Description: %1\r\nState: %2, Native: %3, Source: %4\r\n")
                   .arg(e.description, e.state, QString::number(e.native),
                        QStringLiteral("SQLCipher"));
    }
    return out;
}

int Connection::error_code() const
{
    return errors_.empty() ? 0 : errors_.front().native & 0xff;
}

DbFailure db_failure(int code)
{
    switch (code) {
    case SQLITE_OK: return DbFailure::none;
    case kNoCurrentRecord: return DbFailure::record_gone;
    case kDeletedRow: return DbFailure::read_gone;
    case kNotOpen: return DbFailure::not_open;
    case kNoSuchField:
    case kNotWritable: return DbFailure::program;
    case SQLITE_CONSTRAINT_FOREIGNKEY: return DbFailure::reference;
    default: break;
    }
    switch (code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return DbFailure::busy;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH: return DbFailure::read_only;
    case SQLITE_CANTOPEN: return DbFailure::cannot_open;
    case SQLITE_FULL: return DbFailure::full;
    case SQLITE_IOERR: return DbFailure::io;
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT: return DbFailure::damaged;
    case SQLITE_CONSTRAINT: return DbFailure::rule;
    case SQLITE_MISUSE: return DbFailure::misuse;
    case SQLITE_ABORT: return DbFailure::aborted;
    default: return DbFailure::other;
    }
}

QString error_cause(int code)
{
    switch (db_failure(code)) {
    case DbFailure::none: return QString();
    case DbFailure::busy: return QStringLiteral("另一台电脑或程序正在使用数据库，请稍后再试。");
    case DbFailure::read_only:
        return QStringLiteral("数据库文件是只读的，无法写入。请取消只读属性，或让当前用户可以写入它。");
    case DbFailure::cannot_open:
        return QStringLiteral("无法打开数据库文件或它的临时文件，请检查 db 文件夹是否存在并可以写入。");
    case DbFailure::full: return QStringLiteral("磁盘已满，请腾出磁盘空间后再试。");
    case DbFailure::io: return QStringLiteral("读写数据库文件时出错，请检查磁盘或网络连接。");
    case DbFailure::damaged: return QStringLiteral("数据库文件已损坏或无法识别。");
    case DbFailure::reference: return QStringLiteral("相关的记录已被其他用户删除，或仍有其他记录引用它。");
    case DbFailure::rule: return QStringLiteral("数据不符合数据库的规则，没有保存。");
    case DbFailure::misuse: return QStringLiteral("程序内部错误（数据库使用不当），数据没有保存。");
    case DbFailure::aborted: return QStringLiteral("数据库操作被中止，数据没有保存。");
    case DbFailure::record_gone: return QStringLiteral("要修改的记录已不存在，可能已被其他用户删除。");
    case DbFailure::read_gone: return QStringLiteral("要读取的记录已不存在，可能已被另一台电脑删除，请重新查询。");
    case DbFailure::not_open: return QStringLiteral("数据库没有打开。");
    case DbFailure::program:
        return QStringLiteral("程序内部错误（数据库字段或写入方式不符），数据没有保存。");
    case DbFailure::other: break;
    }
    return QStringLiteral("数据库操作失败（错误代码 %1）。").arg(code);
}

QString not_open_cause() { return error_cause(kNotOpen); }

QString error_cause(const Connection* conn) { return conn ? conn->error_cause() : not_open_cause(); }

QString Connection::error_cause() const
{
    if (errors_.empty()) return QString();
    return cause_of(errors_.front().native);
}

QString Connection::cause_of(int native) const
{
    // A closed connection is misused only in that it is not open.
    if (!db_ && db_failure(native) == DbFailure::misuse) return wf::error_cause(kNotOpen);
    return wf::error_cause(native);
}

bool Connection::transaction_lost()
{
    if (!in_txn_ || !db_ || !sqlite3_get_autocommit(db_)) return false;
    txn_failed_ = true;
    add_message(QStringLiteral("The transaction was ended by an earlier error; nothing more is "
                               "written until it is committed or rolled back."),
                QStringLiteral("40000"), SQLITE_ABORT);
    return true;
}

void Connection::attach(RecordSet* rs)
{
    if (std::find(record_sets_.begin(), record_sets_.end(), rs) == record_sets_.end())
        record_sets_.push_back(rs);
}

void Connection::pause_reads()
{
    ++writes_;
    for (Connection* c : all_connections()) {
        for (RecordSet* rs : c->record_sets_) rs->pause_reading();
        // A read held by this connection would keep the write from its own transaction (and
        // put it into the read's); one held by another would keep the commit waiting.
        c->end_read();
    }
}

bool Connection::begin_read()
{
    if (!db_) return false;
    // The database ends a transaction by itself on some errors (an I/O error): the read is over.
    if (reading_ && sqlite3_get_autocommit(db_)) reading_ = false;
    if (reading_ || in_txn_ || !sqlite3_get_autocommit(db_)) return true;
    if (read_refused_) {
        // This action has waited for the file once already: it says so now, not after another wait.
        add_error(refusal_);
        return false;
    }
    // The shared lock is taken now and kept until the read ends: from then on no other program
    // can commit a change that this action would see half of.
    int rc = sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) {
        rc = sqlite3_exec(db_, "PRAGMA schema_version", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK && !sqlite3_get_autocommit(db_))
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    RecordSet::end_reads_when_idle();
    if (rc != SQLITE_OK) {
        add_sqlite_error(rc);
        read_refused_ = true;
        refusal_ = errors_.back();
        return false;
    }
    reading_ = true;
    version_known_ = false;
    return true;
}

void Connection::end_read()
{
    if (!reading_) return;
    reading_ = false;
    for (RecordSet* rs : record_sets_) rs->pause_reading();
    if (db_ && !sqlite3_get_autocommit(db_) &&
        sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK && !sqlite3_get_autocommit(db_))
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

void Connection::end_all_reads()
{
    for (Connection* c : all_connections()) {
        c->end_read();
        c->read_refused_ = false;
    }
}

Connection::WriteWait::WriteWait(Connection& conn) : conn_(conn)
{
    ++conn_.write_scope_;
}

Connection::WriteWait::~WriteWait()
{
    if (--conn_.write_scope_ > 0 || !conn_.waiting_) return;
    conn_.waiting_ = false;
    if (wait_hook()) wait_hook()(false);
}

void Connection::set_wait_hook(std::function<void(bool waiting)> hook)
{
    wait_hook() = std::move(hook);
}

// SQLite's own busy timeout, with the wait chosen by what waits: a write (in a WriteWait scope or
// a transaction) waits longer than another computer's longest read, a read waits briefly.
int Connection::busy_wait(void* self, int count)
{
    static const int delays[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};
    auto* c = static_cast<Connection*>(self);
    const bool write = c->write_scope_ > 0 || c->in_txn_;
    const int limit = write ? c->write_busy_ms_ : c->busy_ms_;
    const qint64 now = monotonic_ms();
    if (count == 0) c->wait_started_ = now;
    const qint64 waited = now - c->wait_started_;
    if (waited >= limit) return 0;
    if (write && c->write_scope_ > 0 && !c->waiting_ && on_main_thread()) {
        c->waiting_ = true;
        if (wait_hook()) wait_hook()(true);
    }
    const int n = int(sizeof delays / sizeof delays[0]);
    const int delay = delays[std::min(count, n - 1)];
    sqlite3_sleep(int(std::min<qint64>(delay, limit - waited)));
    return 1;
}

bool Connection::read_state(qint64* version, qint64* writes)
{
    if (!reading_ || !db_ || sqlite3_get_autocommit(db_)) return false;
    if (!version_known_) {
        sqlite3_stmt* st = nullptr;
        int rc = sqlite3_prepare_v2(db_, "PRAGMA data_version", -1, &st, nullptr);
        if (rc == SQLITE_OK) rc = sqlite3_step(st);
        if (rc == SQLITE_ROW) read_version_ = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
        if (rc != SQLITE_ROW) return false;
        version_known_ = true;
    }
    *version = read_version_;
    *writes = writes_;
    return true;
}

void Connection::detach(RecordSet* rs)
{
    record_sets_.erase(std::remove(record_sets_.begin(), record_sets_.end(), rs),
                       record_sets_.end());
}

bool Connection::open(const QString& path, const QByteArray& password)
{
    close();
    clear_error();
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists()) {
        add_message(QStringLiteral("Could not find file '%1'.").arg(path), QStringLiteral("08001"),
                    SQLITE_CANTOPEN);
        return false;
    }
    if (!info.isFile() || info.size() == 0) {
        // A file of no bytes would open as a new, empty database under any password.
        add_message(QStringLiteral("'%1' is not a database file.").arg(path),
                    QStringLiteral("08004"), SQLITE_NOTADB);
        return false;
    }

    // Databases made by this build have pages of kCipherPageSize bytes, earlier ones SQLCipher's
    // default of 1024; the page size is not stored in the clear, so the first read tells (each
    // try derives the key anew). A file whose size is no multiple of the larger page has the
    // smaller one. A file that reads under neither gives the error of the last try.
    const int page_sizes[] = {kCipherPageSize, 0};
    int rc = SQLITE_OK;
    for (int attempt = info.size() % kCipherPageSize == 0 ? 0 : 1; attempt < 2; ++attempt) {
        sqlite3* db = nullptr;
        // A connection is used by one thread only (every window's work runs on the main
        // thread; a thread that needs the database opens its own), so it goes without the
        // connection's mutex, which every step and every field read would otherwise take.
        rc = sqlite3_open_v2(info.absoluteFilePath().toUtf8().constData(), &db,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
        if (rc != SQLITE_OK) {
            db_ = db;
            add_sqlite_error(rc);
            db_ = nullptr;
            sqlite3_close_v2(db);
            return false;
        }
        db_ = db;
        sqlite3_extended_result_codes(db_, 1);
        sqlite3_busy_handler(db_, &Connection::busy_wait, this);

        rc = sqlite3_key(db_, password.constData(), int(password.size()));
        if (rc == SQLITE_OK && page_sizes[attempt] > 0) {
            const QByteArray pragma = "PRAGMA cipher_page_size = " + QByteArray::number(page_sizes[attempt]);
            rc = sqlite3_exec(db_, pragma.constData(), nullptr, nullptr, nullptr);
        }
        // The key is only tried by the first read.
        sqlite3_stmt* st = nullptr;
        if (rc == SQLITE_OK) rc = sqlite3_prepare_v2(db_, "SELECT count(*) FROM sqlite_master", -1, &st, nullptr);
        if (rc == SQLITE_OK) {
            rc = sqlite3_step(st);
            if (rc == SQLITE_ROW) rc = SQLITE_OK;
        }
        sqlite3_finalize(st);
        if (rc == SQLITE_OK) {
            page_size_ = page_sizes[attempt] > 0 ? page_sizes[attempt] : 1024;
            break;
        }
        if ((rc & 0xff) != SQLITE_NOTADB || attempt == 1) {
            add_sqlite_error(rc);
            sqlite3_close_v2(db_);
            db_ = nullptr;
            return false;
        }
        sqlite3_close_v2(db_);
        db_ = nullptr;
    }

    auto fail = [&](int code) {
        add_sqlite_error(code);
        sqlite3_close_v2(db_);
        db_ = nullptr;
        return false;
    };

    const QByteArray setup = QByteArrayLiteral("PRAGMA foreign_keys = ON; PRAGMA cache_size = -") +
                             QByteArray::number(kCacheKiB) + ';';
    rc = sqlite3_exec(db_, setup.constData(), nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return fail(rc);

    path_ = info.absoluteFilePath();
    return true;
}

void Connection::close()
{
    const std::vector<RecordSet*> sets = record_sets_;
    for (RecordSet* rs : sets) rs->release();
    end_read();
    read_refused_ = false;
    if (db_) {
        if (in_txn_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close_v2(db_);
        db_ = nullptr;
    }
    in_txn_ = false;
    txn_failed_ = false;
    txn_errors_.clear();
    path_.clear();
}

bool Connection::is_open() const
{
    return db_ != nullptr;
}

QString Connection::path() const
{
    return path_;
}

void Connection::set_busy_timeout(int read_ms, int write_ms)
{
    busy_ms_ = std::max(0, read_ms);
    write_busy_ms_ = std::max(0, write_ms);
}

bool Connection::begin(Lock lock)
{
    clear_error();
    if (!db_) {
        add_message(QStringLiteral("The connection is closed."), QStringLiteral("08003"), SQLITE_MISUSE);
        return false;
    }
    if (in_txn_) {
        add_message(QStringLiteral("A transaction is already active."), QStringLiteral("25000"),
                    SQLITE_MISUSE);
        return false;
    }
    pause_reads();
    // IMMEDIATE takes the write lock now, so that another program holding the file is found at
    // the start rather than half-way through the save. EXCLUSIVE also waits for the readers to
    // go, as the commit would (a reserved lock alone lets them read on).
    WriteWait wait(*this);
    const int rc = sqlite3_exec(db_, lock == Lock::commit ? "BEGIN EXCLUSIVE" : "BEGIN IMMEDIATE", nullptr,
                                nullptr, nullptr);
    if (rc != SQLITE_OK) {
        add_sqlite_error(rc);
        return false;
    }
    in_txn_ = true;
    txn_failed_ = false;
    txn_errors_.clear();
    return true;
}

bool Connection::commit()
{
    clear_error();
    if (!db_ || !in_txn_) {
        add_message(QStringLiteral("No transaction is active."), QStringLiteral("25000"), SQLITE_MISUSE);
        return false;
    }
    if (txn_failed_) {
        std::vector<Error> earlier = std::move(txn_errors_);
        in_txn_ = false;
        if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        txn_failed_ = false;
        txn_errors_.clear();
        errors_ = std::move(earlier);
        errors_.push_back(Error{QStringLiteral("An operation in the transaction failed; the "
                                               "transaction was rolled back."),
                                QStringLiteral("40000"), SQLITE_ABORT});
        return false;
    }
    WriteWait wait(*this);  // the commit waits until no other program reads the file
    const int rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        in_txn_ = false;  // the failure is reported as such, not as part of the transaction
        add_sqlite_error(rc);
        if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        txn_failed_ = false;
        txn_errors_.clear();
        return false;
    }
    in_txn_ = false;
    txn_errors_.clear();
    return true;
}

bool Connection::rollback()
{
    clear_error();
    if (!db_ || !in_txn_) {
        add_message(QStringLiteral("No transaction is active."), QStringLiteral("25000"), SQLITE_MISUSE);
        return false;
    }
    in_txn_ = false;
    txn_failed_ = false;
    txn_errors_.clear();
    if (sqlite3_get_autocommit(db_)) return true;  // the database already rolled it back
    const int rc = sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        add_sqlite_error(rc);
        return false;
    }
    return true;
}

bool Connection::in_transaction() const
{
    return in_txn_;
}

bool Connection::execute(const QString& sql, const QVariantList& params)
{
    clear_error();
    changes_ = 0;
    if (!db_) {
        add_message(QStringLiteral("The connection is closed."), QStringLiteral("08003"), SQLITE_MISUSE);
        return false;
    }
    if (transaction_lost()) return false;
    pause_reads();
    WriteWait wait(*this);
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt* st = nullptr;
    const char* tail = nullptr;
    int rc = sqlite3_prepare_v2(db_, text.constData(), int(text.size()), &st, &tail);
    if (rc != SQLITE_OK) {
        add_sqlite_error(rc);
        return false;
    }
    db_detail::StatementGuard guard(st);
    if (!st) return true;  // only blanks or comments
    if (db_detail::has_more_sql(tail)) {
        add_message(QStringLiteral("Only one statement may be run at a time."),
                    QStringLiteral("42000"), SQLITE_MISUSE);
        return false;
    }
    QString bind_error;
    if (!db_detail::bind_all(st, params, 1, &bind_error)) {
        add_message(bind_error, QStringLiteral("07002"), SQLITE_RANGE);
        return false;
    }
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) {
        add_sqlite_error(rc);
        return false;
    }
    changes_ = sqlite3_changes(db_);
    return true;
}

bool Connection::execute_script(const QString& sql)
{
    clear_error();
    if (!db_) {
        add_message(QStringLiteral("The connection is closed."), QStringLiteral("08003"), SQLITE_MISUSE);
        return false;
    }
    if (transaction_lost()) return false;
    pause_reads();
    WriteWait wait(*this);
    char* message = nullptr;
    const int rc = sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        const QString text = message ? QString::fromUtf8(message) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_free(message);
        add_message(text, state_of(rc), sqlite3_extended_errcode(db_));
        if (in_txn_ && sqlite3_get_autocommit(db_)) txn_failed_ = true;
        return false;
    }
    return true;
}

qint64 Connection::changes() const
{
    return changes_;
}

qint64 Connection::last_insert_id() const
{
    return db_ ? sqlite3_last_insert_rowid(db_) : 0;
}

sqlite3* Connection::handle() const
{
    return db_;
}

bool connect_database(Connection& conn, const QString& database_path)
{
    QByteArray password = database_password();
    const bool ok = conn.open(database_path, password);
    password.fill('\0');
    password.clear();
    return ok;
}

Transaction::Transaction(Connection& conn, Connection::Lock lock) : conn_(conn) { active_ = conn_.begin(lock); }

Transaction::~Transaction() { rollback(); }

bool Transaction::commit()
{
    if (!active_)
        return false;
    active_ = false;
    return conn_.commit();
}

void Transaction::rollback()
{
    if (!active_)
        return;
    active_ = false;
    // The failed step's errors are what the caller reports, not the rollback's silence.
    std::vector<Connection::Error> kept = conn_.errors_;
    if (conn_.rollback())
        conn_.errors_ = std::move(kept);
}

SaveResult SaveResult::failed(const QString& error)
{
    return SaveResult{0, error.isEmpty() ? QStringLiteral("保存失败") : error};
}

RecordSetGuard::~RecordSetGuard() { rs_.close(); }

}  // namespace wf
