#pragma once
// The database layer over SQLCipher: a Connection (open with the database password, transactions,
// the error text) and a RecordSet (opened on a table, a table with a condition, or SQL; exact
// record count; positioning; typed field access with the NULL rules; add, update, delete).
//
// Every user-typed text and every id goes into SQL as a bound parameter: '?' placeholders with
// a QVariantList. Parameter values: a null QVariant is NULL; bool and integers bind as integers;
// float and double as doubles; QString as text (an empty text stays an empty text here); QByteArray
// as bytes; QDate as "YYYY-MM-DD 00:00:00" and QDateTime as "YYYY-MM-DD HH:MM:SS", the form in
// which every date-time is stored.
//
// Date-times read and written through a RecordSet are day counts since 1899-12-30 (text.h).
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <functional>
#include <map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;
struct Mem;
typedef struct Mem sqlite3_value;  // as sqlite3.h names it

namespace wf {

class Connection;
class RecordSet;
namespace test {
struct ConnectionInside;
}

// The one reading of the database's failures that every message about them goes by: an SQLite
// result code (primary or extended) or one of the record set's own error numbers, as a kind.
enum class DbFailure {
    none,         // SQLITE_OK
    busy,         // another computer or program holds the file (BUSY, LOCKED)
    read_only,    // the file or its folder may not be written (READONLY, PERM, AUTH)
    cannot_open,  // the file or one of its temporary files cannot be opened (CANTOPEN)
    full,         // the disk is full (FULL)
    io,           // reading or writing the file failed (IOERR)
    damaged,      // not a database, or a damaged one (NOTADB, CORRUPT)
    reference,    // a referenced record is gone or still referenced (CONSTRAINT_FOREIGNKEY)
    rule,         // any other CONSTRAINT
    misuse,       // MISUSE
    aborted,      // ABORT
    record_gone,  // the record to be changed is no longer there
    read_gone,    // a record that a read counted was gone when its row was read
    not_open,     // no open database
    program,      // a field that is not there, or not written that way
    other,
};
DbFailure db_failure(int code);
// The failure as a short Chinese cause for the user, after a window's own message
// ("另一台电脑或程序正在使用数据库，请稍后再试。", ...); empty for SQLITE_OK.
QString error_cause(int code);
// The cause when there is no open database ("数据库没有打开。").
QString not_open_cause();
// The cause of conn's last failure (Connection::error_cause()); the not-open cause when there is
// no connection at all, so that a window never shows its failure message without a cause.
QString error_cause(const Connection* conn);

// Page size of the databases this build creates: larger pages are fewer to decipher on a scan.
// Databases made with SQLCipher's default of 1024 bytes open all the same.
inline constexpr int kCipherPageSize = 4096;

class Connection {
public:
    Connection();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Opens an existing database file with the password. The connection is open only once a
    // first read has succeeded (a wrong password shows only there). A missing, empty, locked or
    // damaged file, a file that is no database and a wrong password give false and the error
    // text; no file is ever created. An open connection is closed first. Foreign keys are on.
    bool open(const QString& path, const QByteArray& password);
    // Closes the connection; record sets attached to it are closed.
    void close();
    bool is_open() const;
    QString path() const;

    // How long an operation waits for a file that another program holds before it fails.
    // A user action's reads wait at most read_ms (default 3 s), once: when the first read of the
    // action cannot get the file, every later read of that action fails at once with the same
    // error, until the action ends (RecordSet::end_reads()). A write (begin(), commit(), a
    // statement of execute() or a record set's update() outside a transaction) waits at most
    // write_ms (default 20 s): longer than the longest read of one user action of another
    // computer (all-time statistics over a million orders, 2.2–2.6 s from a cold disk), so that
    // such a read delays a save instead of failing it. The one-argument form sets both.
    static constexpr int kReadWaitMs = 3000;
    static constexpr int kWriteWaitMs = 20000;
    void set_busy_timeout(int read_ms, int write_ms);
    void set_busy_timeout(int milliseconds) { set_busy_timeout(milliseconds, milliseconds); }

    // Called with true when a write of the main thread starts waiting for the file and with
    // false when that wait is over (the write went through or failed), so that the program
    // can show a busy cursor meanwhile; the database layer itself shows nothing. Installed once
    // at start; an empty function removes it.
    static void set_wait_hook(std::function<void(bool waiting)> hook);

    // The lock a transaction takes as it begins. write: the right to write, at once, so that
    // another program that writes is found at the start; the commit then waits (write_ms) until
    // no other program reads the file. commit: the lock of the commit itself, waiting (write_ms)
    // until no other program reads; other programs cannot read from then until the commit, and
    // the commit waits for nothing. For a save that changes something besides the database (a
    // settings file) before its commit: the long wait comes before that is touched.
    enum class Lock { write, commit };

    // A transaction. Once any operation inside it has failed, commit() rolls everything back,
    // returns false and leaves the errors in the error text, so that a failed step is never
    // saved as a success. When the database itself has ended the transaction (a full disk, an
    // I/O error), every later write fails until commit() or rollback(), so that no step of the
    // save is stored on its own.
    bool begin(Lock lock = Lock::write);
    bool commit();
    bool rollback();
    bool in_transaction() const;

    // "Description: %s\r\nState: %s, Native: %d, Source: %s\r\n" for each error of the last
    // operation on this connection or its record sets; empty when it succeeded.
    QString error_text() const;
    // The SQLite result code of the first of those errors (SQLITE_BUSY, SQLITE_NOTADB, ...); 0
    // when the last operation succeeded. Lets a caller name the cause in its own words.
    int error_code() const;
    // The last operation's error as a short Chinese cause for the user, after a window's own
    // message: another computer or program holds the database, the record was deleted
    // meanwhile, the disk is full, the file is read-only, ...; empty when it succeeded. A user
    // never sees the error text above, which is for the program.
    QString error_cause() const;

    // Runs one statement with bound parameters; false on failure (or when the text holds more
    // than one statement).
    bool execute(const QString& sql, const QVariantList& params = {});
    // Runs several statements without parameters (schemas, tools).
    bool execute_script(const QString& sql);
    // Rows changed by the last execute(); the rowid of the last insert on this connection.
    qint64 changes() const;
    qint64 last_insert_id() const;

    sqlite3* handle() const;
    // The cipher page size the open database has (a copy of it must use the same).
    int cipher_page_size() const { return page_size_; }

private:
    friend class RecordSet;
    friend class Transaction;
    friend struct test::ConnectionInside;
    struct Error {
        QString description;
        QString state;
        int native = 0;
    };
    // A write for the length of a scope: the waits inside it are a write's (write_ms_ and the
    // wait hook).
    class WriteWait {
    public:
        explicit WriteWait(Connection& conn);
        ~WriteWait();
        WriteWait(const WriteWait&) = delete;
        WriteWait& operator=(const WriteWait&) = delete;

    private:
        Connection& conn_;
    };
    static int busy_wait(void* self, int count);
    // The Chinese cause of an error number (error_cause(), RecordSet::failure_cause()).
    QString cause_of(int native) const;
    // Begins the read of the current user action unless one is held or a transaction is open
    // (whose reads see its own state), and takes the shared lock at once. False, with the
    // error, when the read cannot be begun; then every later read of the action is refused
    // with that error at once, without waiting again.
    bool begin_read();
    // Ends the read: the record sets' statements stop in the middle of their rows first.
    void end_read();
    static void end_all_reads();
    // The state the current read sees, for telling whether the database has changed since an
    // earlier read: false when no read is held (inside a transaction) or it cannot be read.
    bool read_state(qint64* version, qint64* writes);
    void clear_error();
    void add_error(const Error& e);
    void add_sqlite_error(int rc);
    void add_message(const QString& description, const QString& state, int native);
    void attach(RecordSet* rs);
    void detach(RecordSet* rs);
    // Before a write: the record sets of every connection of the program stop in the middle of
    // a read, so that none holds the file when the write commits.
    void pause_reads();
    // True (with an error) when the database has ended the caller's transaction by itself.
    bool transaction_lost();

    sqlite3* db_ = nullptr;
    QString path_;
    int busy_ms_ = kReadWaitMs;
    int write_busy_ms_ = kWriteWaitMs;
    int write_scope_ = 0;     // nested WriteWait scopes
    bool waiting_ = false;    // the wait hook was told that a write waits
    qint64 wait_started_ = 0; // monotonic ms, when the current wait for a lock began
    bool read_refused_ = false;  // the read of the current action could not begin
    Error refusal_;
    quint64 errors_added_ = 0;  // every error ever added, so a read can tell which are its own
    int page_size_ = 1024;
    bool in_txn_ = false;
    bool txn_failed_ = false;
    bool reading_ = false;
    bool version_known_ = false;
    qint64 read_version_ = 0;  // the database's data version the read sees
    qint64 writes_ = 0;        // writes of this connection, which the data version leaves out
    std::vector<Error> errors_;
    std::vector<Error> txn_errors_;
    qint64 changes_ = 0;
    std::vector<RecordSet*> record_sets_;
};

// A transaction for the length of a scope: begun by the constructor, rolled back by the
// destructor unless commit() was called. Every save that writes more than one statement uses
// one, so no return path can leave half of it stored. A rollback by the destructor keeps the
// error text of the step that failed, so the caller can still report it.
class Transaction {
public:
    explicit Transaction(Connection& conn, Connection::Lock lock = Connection::Lock::write);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // False when the transaction could not be begun (the error text is on the connection).
    bool begun() const { return active_; }
    // Commits; false (everything rolled back, the error text kept) on failure.
    bool commit();
    // Rolls back now, keeping the error text; the destructor then does nothing.
    void rollback();

private:
    Connection& conn_;
    bool active_ = false;
};

// The outcome of a save: the id of the record written (the new one for an add; 0 for a save
// of several records), or the error text that says why nothing was stored. Never both.
struct SaveResult {
    qint64 id = 0;
    QString error;

    bool ok() const { return error.isEmpty(); }
    static SaveResult saved(qint64 id = 0) { return SaveResult{id, QString()}; }
    // A failure always carries a text, so it cannot be read as a success.
    static SaveResult failed(const QString& error);
};

// Closes a record set when the scope ends, so a write that returns early never leaves a
// window's record set open on the table it wrote (pending changes are dropped).
class RecordSetGuard {
public:
    explicit RecordSetGuard(RecordSet& rs) : rs_(rs) {}
    ~RecordSetGuard();
    RecordSetGuard(const RecordSetGuard&) = delete;
    RecordSetGuard& operator=(const RecordSetGuard&) = delete;

private:
    RecordSet& rs_;
};

// Opens conn on database_path with the database password, opened fresh for this call and
// cleared afterwards. False on any failure; nothing is shown.
bool connect_database(Connection& conn, const QString& database_path);

// How a date-time is written: whole, or with the time dropped (stored as midnight).
enum class DateWrite { date_time, date_only };

class RecordSet {
public:
    explicit RecordSet(Connection* conn = nullptr);
    ~RecordSet();
    RecordSet(const RecordSet&) = delete;
    RecordSet& operator=(const RecordSet&) = delete;

    // Binds the record set to a connection (a window's record set to the shared one). An open
    // record set is closed first.
    void attach(Connection& conn);
    Connection* connection() const { return conn_; }

    // Opening. A table (the whole table, writable), a table with a condition ("select * from %s
    // where %s"; writable; '?' in the condition take params), or a SELECT text (read-only).
    // Each closes what was open and makes the first record current. False (and the error text
    // on the connection) on failure.
    bool open_table(const QString& table);
    bool open_table(const QString& table, const QString& condition, const QVariantList& params = {});
    bool open_sql(const QString& sql, const QVariantList& params = {});
    // The same, with a second SELECT text that yields exactly the same rows by another way (the
    // same key in the same order), which the record set counts by instead of the first: a filter
    // that is quick to count through an index but slow to reach row by row for a page.
    bool open_sql(const QString& sql, const QVariantList& params, const QString& count_by,
                  const QVariantList& count_params);
    void close();
    bool is_open() const { return open_; }

    // Whether a read of this record set failed since it was last opened: the open itself, or a
    // record that could not be read (then eof() is true from that record on, so no reader takes
    // it for an empty record). What was read is then not the whole result. Stays until the record
    // set is opened again; close() keeps it, so a reader may close first and ask afterwards.
    bool failed() const { return failed_; }
    // That failure as a short Chinese cause for the user, as Connection::error_cause() gives it;
    // empty when there was none.
    QString failure_cause() const;
    // Whether the database has changed since the record set was opened (another connection's
    // commit, or a write on this one), so that its count and the rows it would read now may
    // belong to different states. Begins the current user action's read, so that a false holds
    // for the rest of the action. False when closed. True when the database cannot be read now:
    // rows held from before are then of no known state (the next read reports the cause).
    bool outdated() const;

    // The exact number of records, known from the open on. Rows are read from the database a few
    // at a time: the open and each move read the record they make current (with the rows after
    // it) unless it is at hand, so eof() and the field reads never read. After this record set
    // deletes a record, the records after it move up by one.
    int record_count() const;
    // The current record, 0-based; record_count() when past the last one.
    int position() const;
    // Past the last record (also for an empty or closed record set), or at a record that could
    // not be read: a reader stops there and never takes it for an empty record.
    bool eof() const;
    bool bof() const;  // before the first record
    bool move_first();
    bool move_last();
    bool move_next();
    bool move_previous();
    // Makes record n (0-based) current; false and past the end when n is outside the records.
    bool move_to(int n);

    // Fields: by name without regard to case (over a join, a name two tables share gives the
    // first such column), as "table.field" (over a join), or by 0-based position. A missing
    // field, a NULL, no current record and a field of a type the read does not take read as the
    // NULL results: "" / 0 / 0.0 / 0.0 (1899-12-30) / false / empty bytes. The type is the
    // declared one; a computed column, which has none, is read by its value.
    int field_count() const;
    QString field_name(int index) const;
    int field_index(const QString& name) const;  // -1 when there is none
    bool is_null(const QString& field) const;
    bool is_null(int index) const;
    // Text of any field: integers in decimal, doubles "%.8f", date-times "%Y-%m-%d %H:%M:%S",
    // yes/no "TRUE" or "FALSE".
    QString text(const QString& field) const;
    QString text(int index) const;
    qint64 integer(const QString& field) const;  // integer fields
    qint64 integer(int index) const;
    double number(const QString& field) const;  // number (double) fields
    double number(int index) const;
    double datetime(const QString& field) const;  // date-time fields, as a day count
    double datetime(int index) const;
    // text() as UTF-8 bytes, for a reader that keeps bytes (a list's rows): a text stored as
    // such is handed over as it is, without a QString in between; any other value is converted
    // as text() does into scratch. The bytes stay valid until the record set reads other rows
    // (a move to a record not read yet), is written or closed.
    QByteArrayView text_utf8(int index, QByteArray* scratch) const;
    // The bytes of a field held as text, exactly as stored (a date-time field's text before it
    // is read as a day count); empty for NULL and any value not held as text. Valid as above.
    QByteArrayView stored_text(int index) const;
    bool logical(const QString& field) const;  // any field; non-zero is true
    bool logical(int index) const;
    QByteArray bytes(const QString& field) const;  // binary fields
    QByteArray bytes(int index) const;

    // Writing (table record sets only). add_new() starts a new record; set_* change the new or
    // the current record; update() saves it, after which the record (with its new id and the
    // database's default values) reads back at once, inside a transaction too. An empty text
    // is stored as NULL. Moving to another record saves pending changes first (when that
    // fails, the move does not happen); close() drops them.
    bool add_new();
    bool set_text(const QString& field, const QString& value);
    bool set_integer(const QString& field, qint64 value);  // also the yes/no fields, as 1 or 0
    bool set_number(const QString& field, double value);
    bool set_datetime(const QString& field, double days, DateWrite mode = DateWrite::date_time);
    bool set_bytes(const QString& field, const QByteArray& value);
    bool set_null(const QString& field);
    bool set_text(int index, const QString& value);
    bool set_integer(int index, qint64 value);
    bool set_number(int index, double value);
    bool set_datetime(int index, double days, DateWrite mode = DateWrite::date_time);
    bool set_bytes(int index, const QByteArray& value);
    bool set_null(int index);
    bool update();
    void cancel_update();  // drops pending changes and a new record not yet saved
    // Deletes the current record at once; the next move_next() goes to the record after it.
    bool delete_current();

    // Ends the read of every connection and resets the statement of
    // every record set that stands in the middle of its rows, so that no read of the file stays
    // open: another program's save would otherwise wait for it. A read that could not begin in
    // the action that ends here is tried (and waited for) again by the next action. The main thread's event
    // loop calls it whenever it is about to wait for the user, so no window holds a read between
    // user actions; reading on afterwards starts the statement again at the record it had
    // reached, in the read of the next action.
    static void end_reads();

    // One stored value, as SQLite holds it.
    struct Value {
        int type = 5;  // SQLITE_INTEGER 1, FLOAT 2, TEXT 3, BLOB 4, NULL 5
        qint64 i = 0;
        double d = 0.0;
        QByteArray bytes;  // text (UTF-8) or binary
    };
    enum class Kind { unknown, integer, number, text, date_time, logical, binary };
    struct Column {
        QString name;    // as the result names it
        QString table;   // the table it comes from, when it comes straight from one
        QString origin;  // its name in that table
        Kind kind = Kind::unknown;  // from the declared type
    };

    // The fields of one record of a whole-result read (read_sql), by 0-based position, read by
    // the rules of the accessors above, straight from the statement. Valid only while `each`
    // runs.
    class Fields {
    public:
        int position() const { return position_; }  // the record's, 0-based
        qint64 integer(int index) const;
        double number(int index) const;
        double datetime(int index) const;
        QByteArrayView text_utf8(int index, QByteArray* scratch) const;
        QByteArrayView stored_text(int index) const;

    private:
        friend class RecordSet;
        Fields(const RecordSet& rs, int position)
            : rs_(rs), position_(position), fields_(rs.field_count()), hidden_(rs.hidden_)
        {
        }
        // The column of a field and its value, copied into scratch_ when it comes from the
        // statement; null outside the fields.
        const Value* value(int index, const Column** column) const;
        // The statement's value of a field, when the record is the statement's current row and
        // the field is one of its fields; null otherwise.
        sqlite3_value* statement_value(int index) const;

        const RecordSet& rs_;
        int position_;
        int fields_;  // the record set's, fixed while the record set reads
        int hidden_;
        sqlite3_stmt* st_ = nullptr;  // the record is the statement's current row
        mutable Value scratch_;
    };
    // Opens a SELECT text (read-only) and hands every record to `each` in one read, without
    // counting them first: for a list that takes the whole result in one go. Afterwards the
    // record set stands past its last record and record_count() is the number handed on. False
    // when the open or a record failed (failed() and failure_cause() say why); `each` then had
    // only the records before it.
    bool read_sql(const QString& sql, const QVariantList& params,
                  const std::function<void(const Fields&)>& each);

private:
    friend class Connection;
    void release();  // the connection closes: drop statements, close
    void pause_reading();  // a write follows: no statement of ours stays in the middle of a read
    void hold_read() const;  // the plain statement stays in the middle of its rows for now
    // Arms end_reads() for whenever the main thread's event loop is about to wait.
    static void end_reads_when_idle();
    bool start_open();
    void take_columns(sqlite3_stmt* st);
    bool open_query(const QString& sql, const QVariantList& params, const QString& table,
                    const QString& count_by = QString(), const QVariantList& count_params = {});
    std::vector<std::vector<Value>> take_spare_rows() const;
    bool fetch(int n) const;
    bool at_hand(int n) const;  // record n is among the rows read
    // Reads the current record unless it is at hand; a move's (and the open's) last step. True
    // when a record is current and readable (!eof()).
    bool read_current();
    bool fetch_keyed(int n) const;
    bool fetch_plain(int n) const;
    bool count_by_query(const QStringList& candidates, const QVariantList& params);
    bool build_checkpoints(int n) const;
    bool end_key(bool last, qint64* key) const;
    sqlite3_stmt* statement(int slot, const QString& sql) const;
    int column(const QString& name) const;  // internal column of a visible name; -1 when none
    const Value* current(int visible_index, const Column** column) const;
    bool set_value(int visible_index, Value v);
    bool reread(qint64 rowid, std::vector<Value>* row);
    void place_row(int n, std::vector<Value> row);
    void forget_keys();
    void finalize_statements() const;
    bool save_pending();
    bool has_current() const;
    bool fail(const QString& description, int native) const;
    bool open_rows(const QString& sql, const QVariantList& params, const QString& table,
                   const QString& count_by, const QVariantList& count_params);
    // A read failed: the error its failing step added since `mark` (errors_added_) is the cause.
    void note_failure(quint64 mark) const;
    void record_gone() const;   // the error of a record counted but not found

    Connection* conn_ = nullptr;
    bool open_ = false;
    QString sql_;
    QVariantList params_;
    QString table_;  // table record sets: the table written to
    int hidden_ = 0;  // table record sets carry the rowid in a first, hidden column
    std::vector<Column> columns_;
    int count_ = 0;
    int pos_ = 0;
    bool current_deleted_ = false;
    mutable bool failed_ = false;
    mutable int failure_native_ = 0;
    bool state_known_ = false;  // the state the record set was opened in
    qint64 opened_version_ = 0;
    qint64 opened_writes_ = 0;

    // Rows are read a chunk at a time when a record is first needed, never more than remain.
    // A result ordered by a unique integer key is read by key: the next and the previous chunk
    // from the key of the last or first row at hand, page 1 and the last rows straight from
    // either end, and any other record from the nearest of the keys noted for every 64th record
    // (each found by skipping keys from the nearest note before it, only when such a jump is
    // asked for). Any other result
    // is read on from where the last chunk ended, by the statement that read it while one user
    // action lasts, and after end_reads() by the statement started again at that record.
    mutable int cache_start_ = 0;
    mutable std::vector<std::vector<Value>> cache_;
    mutable std::vector<std::vector<Value>> spare_;  // the chunk before, its buffers used again
    mutable std::vector<qint64> cache_keys_;
    mutable int chunk_ = 16;
    mutable bool keyed_ = false;
    bool not_indexed_ = false;  // keyed pages walk the first table in key order
    mutable std::map<int, qint64> checkpoints_;  // record -> its key, noted by far jumps
    bool count_ends_ = false;  // the count also gave max and min of the key
    qint64 count_max_ = 0;
    qint64 count_min_ = 0;
    mutable bool end_keys_known_[2] = {false, false};
    mutable qint64 end_keys_[2] = {0, 0};
    QString key_sql_[6];       // keyed pages: KeyBound x reverse
    QString key_pass_sql_[2];  // the keys in order, from the start or from a key (checkpoints)
    QString key_end_sql_[2];   // the first and the last key
    QString plain_sql_;        // with LIMIT/OFFSET appended, or the text itself
    bool plain_has_limit_ = false;
    mutable sqlite3_stmt* stmts_[8] = {};
    mutable int plain_next_ = -1;  // the record the open plain statement reads next; -1 none

    // Writing: the new or changed record, and which of its fields were set.
    bool adding_ = false;
    bool editing_ = false;
    std::vector<Value> edit_row_;
    std::vector<int> dirty_;
};

}  // namespace wf
