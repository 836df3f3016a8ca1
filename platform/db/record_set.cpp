#include "platform/db/db.h"
#include "platform/db/db_internal.h"
#include "platform/db/sql_shape.h"

#include "platform/text/text.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QPointer>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace wf {

using db_detail::kDeletedRow;
using db_detail::kNoCurrentRecord;
using db_detail::kNoSuchField;
using db_detail::kNotOpen;
using db_detail::kNotWritable;
using db_detail::StatementGuard;

namespace {

constexpr int kKeyStride = 64;   // a key is noted for every 64th record
constexpr int kFirstChunk = 16;  // rows read at a time, doubling while reading on in order
constexpr int kMaxChunk = 1024;
constexpr int kNearSkip = 256;  // rows skipped rather than looked up by a noted key
// Slots of the prepared statements: six keyed page forms (bound x reverse), the plain one.
constexpr int kPlainSlot = 6;

const char* const kNoCurrentText =
    "Either BOF or EOF is True, or the current record has been deleted. Requested operation "
    "requires a current record.";
const char* const kNoItemText =
    "Item cannot be found in the collection corresponding to the requested name or ordinal.";

QString quote_ident(const QString& name)
{
    QString q = name;
    q.replace(u'"', QStringLiteral("\"\""));
    return u'"' + q + u'"';
}

RecordSet::Kind kind_of(const char* decl)
{
    if (!decl) return RecordSet::Kind::unknown;
    const QByteArray t = QByteArray(decl).toUpper();
    if (t.contains("DATE") || t.contains("TIME")) return RecordSet::Kind::date_time;
    if (t.contains("BOOL") || t.contains("YESNO") || t == "BIT") return RecordSet::Kind::logical;
    if (t.contains("INT")) return RecordSet::Kind::integer;
    if (t.contains("CHAR") || t.contains("CLOB") || t.contains("TEXT")) return RecordSet::Kind::text;
    if (t.contains("BLOB") || t.contains("BINARY")) return RecordSet::Kind::binary;
    if (t.contains("REAL") || t.contains("FLOA") || t.contains("DOUB") || t.contains("NUM") ||
        t.contains("DEC") || t.contains("CURRENCY") || t.contains("MONEY"))
        return RecordSet::Kind::number;
    return RecordSet::Kind::unknown;
}

RecordSet::Value null_value()
{
    return RecordSet::Value{};
}

// 1 when column is the whole primary key of table, so that it holds no value twice; 2 when it
// is moreover the table's rowid (an INTEGER PRIMARY KEY), the order the table is stored in; 0
// otherwise (a view or an unknown table has none).
int sole_key(sqlite3* db, const QString& table, const QString& column)
{
    const QByteArray text = (QStringLiteral("PRAGMA table_info(") + quote_ident(table) + u')').toUtf8();
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &st, nullptr) != SQLITE_OK || !st) {
        sqlite3_finalize(st);
        return 0;
    }
    StatementGuard guard(st);
    int keys = 0;
    bool named = false;
    bool integer = false;
    while (sqlite3_step(st) == SQLITE_ROW) {
        if (sqlite3_column_int(st, 5) <= 0) continue;
        ++keys;
        const QString name = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
        if (name.compare(column, Qt::CaseInsensitive) == 0) {
            named = true;
            integer = QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(st, 2)))
                          .compare("INTEGER", Qt::CaseInsensitive) == 0;
        }
    }
    if (keys != 1 || !named) return 0;
    return integer ? 2 : 1;
}

// The record sets whose plain statement stands in the middle of its rows (main thread only).
std::vector<RecordSet*>& held_reads()
{
    static std::vector<RecordSet*> held;
    return held;
}

void forget_held(RecordSet* rs)
{
    std::vector<RecordSet*>& held = held_reads();
    held.erase(std::remove(held.begin(), held.end(), rs), held.end());
}

bool is_sole_key(sqlite3* db, const QString& table, const QString& column)
{
    return sole_key(db, table, column) > 0;
}

// Whether the key a text is ordered by names each row once: a key of the first table that no
// join can repeat (every join is a left join on a unique column). 2 when the key is moreover
// that table's rowid; 0 when it is not unique.
int unique_key(sqlite3* db, const db_detail::SqlShape& shape)
{
    if (!shape.keyset_possible() || shape.base_table().isEmpty() || shape.joined_tables() < 0 ||
        shape.joined_tables() != int(shape.left_joins().size()))
        return 0;
    if (!shape.key_qualifier().isEmpty() &&
        shape.key_qualifier().compare(shape.base_alias(), Qt::CaseInsensitive) != 0)
        return 0;
    for (const db_detail::SqlShape::LeftJoin& j : shape.left_joins()) {
        if (!is_sole_key(db, j.table, j.column)) return 0;
        // An unqualified key that a joined table also has would be ambiguous; the database
        // refuses such a text anyway, but a name shared with an alias is not worth guessing at.
        if (shape.key_qualifier().isEmpty() && j.table.compare(shape.base_table(), Qt::CaseInsensitive) == 0)
            return 0;
    }
    const QString& c = shape.key_column();
    if (c.compare(QLatin1String("rowid"), Qt::CaseInsensitive) == 0 ||
        c.compare(QLatin1String("oid"), Qt::CaseInsensitive) == 0 ||
        c.compare(QLatin1String("_rowid_"), Qt::CaseInsensitive) == 0)
        return 2;
    return sole_key(db, shape.base_table(), c);
}

// True when the plan of the statement sorts its rows instead of reading them in order.
bool plan_sorts(sqlite3* db, const QString& sql, const QVariantList& params)
{
    const QByteArray text = (QStringLiteral("EXPLAIN QUERY PLAN ") + sql).toUtf8();
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &st, nullptr) != SQLITE_OK || !st) {
        sqlite3_finalize(st);
        return false;
    }
    StatementGuard guard(st);
    QString ignored;
    db_detail::bind_all(st, params, 1, &ignored);
    while (sqlite3_step(st) == SQLITE_ROW) {
        const char* detail = reinterpret_cast<const char*>(sqlite3_column_text(st, 3));
        if (detail && std::strstr(detail, "FOR ORDER BY")) return true;
    }
    return false;
}

bool prepares(sqlite3* db, const QString& sql)
{
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt* st = nullptr;
    const bool ok = sqlite3_prepare_v2(db, text.constData(), int(text.size()), &st, nullptr) == SQLITE_OK && st;
    sqlite3_finalize(st);
    return ok;
}

// Which left joins a count may leave out: those on a unique key whose table nothing else in the
// text names (the text without the join still prepares). Empty when there is none.
std::vector<bool> omittable_joins(sqlite3* db, const db_detail::SqlShape& shape)
{
    const size_t n = shape.left_joins().size();
    std::vector<bool> omit(n, false);
    bool any = false;
    for (size_t k = 0; k < n; ++k) {
        const db_detail::SqlShape::LeftJoin& j = shape.left_joins()[k];
        if (!is_sole_key(db, j.table, j.column)) continue;
        std::vector<bool> alone(n, false);
        alone[k] = true;
        const QString text = shape.keyset_possible() ? shape.key_pass_sql(alone) : shape.count_sql(alone);
        if (!prepares(db, text)) continue;
        omit[k] = true;
        any = true;
    }
    if (!any) omit.clear();
    return omit;
}

}  // namespace

RecordSet::RecordSet(Connection* conn)
{
    if (conn) attach(*conn);
}

RecordSet::~RecordSet()
{
    close();
    if (conn_) conn_->detach(this);
}

void RecordSet::attach(Connection& conn)
{
    if (conn_ == &conn) return;
    close();
    if (conn_) conn_->detach(this);
    conn_ = &conn;
    conn.attach(this);
}

bool RecordSet::fail(const QString& description, int native) const
{
    if (conn_) conn_->add_message(description, QStringLiteral("HY000"), native);
    return false;
}

bool RecordSet::open_table(const QString& table)
{
    return open_query(QStringLiteral("SELECT rowid AS wf_rowid, * FROM ") + quote_ident(table),
                      {}, table);
}

bool RecordSet::open_table(const QString& table, const QString& condition, const QVariantList& params)
{
    return open_query(QStringLiteral("SELECT rowid AS wf_rowid, * FROM ") + quote_ident(table) +
                          QStringLiteral(" WHERE ") + condition,
                      params, table);
}

bool RecordSet::open_sql(const QString& sql, const QVariantList& params)
{
    return open_query(sql, params, QString());
}

bool RecordSet::open_sql(const QString& sql, const QVariantList& params, const QString& count_by,
                         const QVariantList& count_params)
{
    return open_query(sql, params, QString(), count_by, count_params);
}

// The start of every open: the record set closed and its failure forgotten; false (failed, as
// closed) when it has no connection.
bool RecordSet::start_open()
{
    close();
    failed_ = false;
    failure_native_ = 0;
    state_known_ = false;
    if (!conn_) {
        failed_ = true;
        failure_native_ = kNotOpen;
        return false;
    }
    conn_->clear_error();
    return true;
}

// The columns of a prepared statement, with their tables and declared kinds.
void RecordSet::take_columns(sqlite3_stmt* st)
{
    const int n = sqlite3_column_count(st);
    columns_.reserve(size_t(n));
    for (int k = 0; k < n; ++k) {
        Column c;
        c.name = QString::fromUtf8(sqlite3_column_name(st, k));
        c.table = QString::fromUtf8(sqlite3_column_table_name(st, k));
        c.origin = QString::fromUtf8(sqlite3_column_origin_name(st, k));
        c.kind = kind_of(sqlite3_column_decltype(st, k));
        columns_.push_back(c);
    }
}

bool RecordSet::open_query(const QString& sql, const QVariantList& params, const QString& table,
                           const QString& count_by, const QVariantList& count_params)
{
    if (!start_open()) return false;
    const quint64 mark = conn_->errors_added_;
    const bool opened = open_rows(sql, params, table, count_by, count_params);
    if (!opened) {
        // A text the database refuses is as much a failed read as a locked file.
        if (!failed_) note_failure(mark);
        return false;
    }
    state_known_ = conn_->read_state(&opened_version_, &opened_writes_);
    // The first record is read now, so that eof() can tell without reading.
    read_current();
    return true;
}

void RecordSet::note_failure(quint64 mark) const
{
    failed_ = true;
    // The error of the step that failed: the last one added since the read began. One that a
    // step before it left on the connection is no cause of this read.
    failure_native_ = conn_ && conn_->errors_added_ != mark && !conn_->errors_.empty()
                          ? conn_->errors_.back().native
                          : kDeletedRow;
}

QString RecordSet::failure_cause() const
{
    if (!failed_) return QString();
    if (!conn_) return not_open_cause();
    return conn_->cause_of(failure_native_);
}

bool RecordSet::outdated() const
{
    if (!open_ || !conn_ || !state_known_) return false;
    qint64 version = 0;
    qint64 writes = 0;
    if (!conn_->begin_read() || !conn_->read_state(&version, &writes)) return true;
    return version != opened_version_ || writes != opened_writes_;
}

bool RecordSet::open_rows(const QString& sql, const QVariantList& params, const QString& table,
                          const QString& count_by, const QVariantList& count_params)
{
    sqlite3* db = conn_->db_;
    if (!db) return fail(QStringLiteral("Operation is not allowed when the object is closed."), kNotOpen);
    // The count and every row of this record set come from the read of the current action.
    if (!conn_->begin_read()) return false;

    db_detail::SqlShape shape(sql);
    if (shape.has_tail())
        return fail(QStringLiteral("Only one statement may be opened at a time."), SQLITE_MISUSE);

    // Preparing the text itself checks it and gives the columns with their tables and types.
    QByteArray text = shape.body().toUtf8();
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db, text.constData(), int(text.size()), &st, nullptr);
    if (rc == SQLITE_OK && !st) return fail(QStringLiteral("The text is not a query."), SQLITE_MISUSE);
    if (rc != SQLITE_OK && !table.isEmpty()) {
        // A table without a rowid (a view): readable, not writable.
        sqlite3_finalize(st);
        st = nullptr;
        const QString plain = QString(shape.body()).replace(
            QStringLiteral("SELECT rowid AS wf_rowid, * FROM "), QStringLiteral("SELECT * FROM "));
        return open_rows(plain, params, QString(), QString(), {});
    }
    if (rc != SQLITE_OK) {
        conn_->add_sqlite_error(rc);
        return false;
    }
    {
        StatementGuard guard(st);
        if (sqlite3_column_count(st) == 0)
            return fail(QStringLiteral("The text is not a query."), SQLITE_MISUSE);
        QString bind_error;
        if (!db_detail::bind_all(st, params, 1, &bind_error))
            return fail(bind_error, SQLITE_RANGE);
        take_columns(st);
    }
    sql_ = shape.body();
    params_ = params;
    table_ = table;
    hidden_ = table.isEmpty() ? 0 : 1;

    plain_has_limit_ = !shape.limit_sql().isEmpty();
    plain_sql_ = plain_has_limit_ ? shape.limit_sql() : sql_;
    // Joins that cannot change the number of rows are left out of the count and the key pass:
    // the order list's totals would otherwise be looked up for every order it counts.
    const std::vector<bool> omit = omittable_joins(db, shape);
    const QString plain_count = QStringLiteral("SELECT count(*) FROM (") + sql_ + QStringLiteral("\n)");
    QStringList candidates;
    if (!omit.empty()) candidates << shape.count_sql(omit, true);
    candidates << shape.count_sql({}, true) << plain_count;
    bool counted = false;
    if (!count_by.isEmpty()) {
        // The caller's other text for the same rows, counted the cheapest way its form allows;
        // should it not prepare, the text itself is counted.
        const db_detail::SqlShape other(count_by);
        const std::vector<bool> other_omit = omittable_joins(db, other);
        QStringList other_candidates;
        if (!other_omit.empty()) other_candidates << other.count_sql(other_omit, true);
        other_candidates << other.count_sql({}, true);
        // Its key ends stand for the text's only when both are ordered by the same key.
        const bool same_key = other.keyset_possible() == shape.keyset_possible() &&
                              other.key_descending() == shape.key_descending() &&
                              other.key_column().compare(shape.key_column(), Qt::CaseInsensitive) == 0 &&
                              other.key_qualifier().compare(shape.key_qualifier(), Qt::CaseInsensitive) == 0;
        counted = !other.has_tail() && same_key && count_by_query(other_candidates, count_params);
        if (!counted && conn_->error_code() != SQLITE_ERROR && conn_->error_code() != 0 &&
            conn_->error_code() != SQLITE_RANGE) {
            columns_.clear();
            return false;  // locked or damaged: the text itself would fail the same way
        }
        conn_->clear_error();
    }
    if (!counted && !count_by_query(candidates, params_)) {
        columns_.clear();
        return false;
    }

    const int unique = unique_key(db, shape);
    if (unique > 0) {
        using Bound = db_detail::SqlShape::KeyBound;
        // Where the database would reach the rows through an index and sort every match to
        // find the first page (a period through the date index), and the matches are a good
        // part of the table, walking the table in key order finds each page sooner. Without a
        // condition the key order is the table's own.
        const QString first_page = shape.keyed_page_sql(Bound::none, false, false);
        if (unique == 2 && count_ > kNearSkip && shape.has_where() && plan_sorts(db, first_page, params)) {
            qint64 rows = 0;
            const QByteArray text = (QStringLiteral("SELECT max(rowid) FROM ") +
                                     quote_ident(shape.base_table())).toUtf8();
            sqlite3_stmt* st = nullptr;
            if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &st, nullptr) == SQLITE_OK && st &&
                sqlite3_step(st) == SQLITE_ROW)
                rows = sqlite3_column_int64(st, 0);
            sqlite3_finalize(st);
            // Rows walked per page: a chunk times rows / matches; rows sorted: the matches.
            not_indexed_ = double(count_) * double(count_) * 3.0 > double(kFirstChunk) * double(rows) &&
                           !shape.keyed_page_sql(Bound::none, false, true).isEmpty();
        }
        const Bound bounds[] = {Bound::none, Bound::after, Bound::from};
        for (int b = 0; b < 3; ++b) {
            for (int r = 0; r < 2; ++r)
                key_sql_[b * 2 + r] = shape.keyed_page_sql(bounds[b], r == 1, not_indexed_);
        }
        // Each omitted join was tried alone; should all of them together not prepare, the notes
        // and end keys fail and the rows are read the plain way.
        const QString pass_text = shape.key_pass_sql(omit);
        // The first and the last key through the text's own plan: an index finds them at once.
        const db_detail::SqlShape pass(pass_text);
        key_end_sql_[0] = pass.keyed_page_sql(Bound::none, false, false);
        key_end_sql_[1] = pass.keyed_page_sql(Bound::none, true, false);
        // The pass for the notes walks as the pages do.
        const db_detail::SqlShape walk(not_indexed_ ? pass.key_pass_sql({}, true) : pass_text);
        key_pass_sql_[0] = walk.keyed_page_sql(Bound::none, false, false);
        key_pass_sql_[1] = walk.keyed_page_sql(Bound::from, false, false);
        if (count_ends_) {
            const int first = shape.key_descending() ? 0 : 1;
            end_keys_[first] = count_max_;
            end_keys_[1 - first] = count_min_;
            end_keys_known_[0] = end_keys_known_[1] = true;
        }
        keyed_ = !key_sql_[0].isEmpty() && !key_end_sql_[0].isEmpty() && !key_end_sql_[1].isEmpty() &&
                 !key_pass_sql_[0].isEmpty() && !key_pass_sql_[1].isEmpty();
    }
    open_ = true;
    pos_ = 0;
    return true;
}

bool RecordSet::count_by_query(const QStringList& candidates, const QVariantList& params)
{
    int rc = SQLITE_ERROR;
    for (const QString& sql : candidates) {
        const QByteArray text = sql.toUtf8();
        sqlite3_stmt* st = nullptr;
        rc = sqlite3_prepare_v2(conn_->db_, text.constData(), int(text.size()), &st, nullptr);
        if (rc != SQLITE_OK || !st) {
            sqlite3_finalize(st);
            if (rc == SQLITE_OK) rc = SQLITE_ERROR;
            continue;
        }
        StatementGuard guard(st);
        QString bind_error;
        if (!db_detail::bind_all(st, params, 1, &bind_error)) {
            rc = SQLITE_RANGE;
            continue;
        }
        rc = sqlite3_step(st);
        if (rc == SQLITE_ROW) {
            count_ = int(sqlite3_column_int64(st, 0));
            count_ends_ = sqlite3_column_count(st) == 3 && sqlite3_column_type(st, 1) == SQLITE_INTEGER &&
                          sqlite3_column_type(st, 2) == SQLITE_INTEGER;
            if (count_ends_) {
                count_max_ = sqlite3_column_int64(st, 1);
                count_min_ = sqlite3_column_int64(st, 2);
            }
            return true;
        }
        break;  // a failure while reading is real (locked, damaged), not a matter of form
    }
    conn_->add_sqlite_error(rc);
    return false;
}

void RecordSet::finalize_statements() const
{
    for (sqlite3_stmt*& st : stmts_) {
        sqlite3_finalize(st);
        st = nullptr;
    }
    plain_next_ = -1;
    forget_held(const_cast<RecordSet*>(this));
}

void RecordSet::hold_read() const
{
    std::vector<RecordSet*>& held = held_reads();
    RecordSet* self = const_cast<RecordSet*>(this);
    if (std::find(held.begin(), held.end(), self) == held.end()) held.push_back(self);
    end_reads_when_idle();
}

void RecordSet::end_reads()
{
    const std::vector<RecordSet*> held = held_reads();
    for (RecordSet* rs : held) rs->pause_reading();
    held_reads().clear();
    Connection::end_all_reads();
}

// The reads end whenever the main thread's event loop is about to wait: between two user
// actions nothing of this program holds the file, whichever window is open.
void RecordSet::end_reads_when_idle()
{
    static QPointer<QAbstractEventDispatcher> armed;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread()) return;
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(app->thread());
    if (!dispatcher || armed == dispatcher) return;
    armed = dispatcher;
    QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, dispatcher, [] { RecordSet::end_reads(); });
}

void RecordSet::close()
{
    cancel_update();
    finalize_statements();
    open_ = false;
    sql_.clear();
    params_.clear();
    table_.clear();
    hidden_ = 0;
    columns_.clear();
    count_ = 0;
    pos_ = 0;
    current_deleted_ = false;
    cache_.clear();
    cache_keys_.clear();
    spare_.clear();
    cache_start_ = 0;
    chunk_ = kFirstChunk;
    keyed_ = false;
    not_indexed_ = false;
    checkpoints_.clear();
    count_ends_ = false;
    end_keys_known_[0] = end_keys_known_[1] = false;
    for (QString& k : key_sql_) k.clear();
    key_pass_sql_[0].clear();
    key_pass_sql_[1].clear();
    key_end_sql_[0].clear();
    key_end_sql_[1].clear();
    plain_sql_.clear();
    plain_has_limit_ = false;
}

void RecordSet::pause_reading()
{
    // A statement in the middle of its rows holds the file for reading.
    if (stmts_[kPlainSlot]) sqlite3_reset(stmts_[kPlainSlot]);
    plain_next_ = -1;
    forget_held(this);
}

void RecordSet::release()
{
    close();
}

int RecordSet::record_count() const
{
    return open_ ? count_ : 0;
}

int RecordSet::position() const
{
    return pos_;
}

bool RecordSet::eof() const
{
    if (!open_) return true;
    if (adding_) return false;
    if (pos_ >= count_) return true;
    // A record that could not be read ends the records: a reader never takes it for an empty one.
    // The move to it tried to read it; after a failed read no later record is read (fetch()).
    return pos_ >= 0 && !current_deleted_ && !editing_ && !at_hand(pos_) && failed_;
}

bool RecordSet::bof() const
{
    if (!open_) return true;
    if (adding_) return false;
    return pos_ < 0 || count_ == 0;
}

bool RecordSet::save_pending()
{
    if ((adding_ || editing_) && !dirty_.empty()) return update();
    cancel_update();
    return true;
}

bool RecordSet::move_first()
{
    if (!open_) return false;
    if (!save_pending()) return false;  // the record stays current with its changes
    current_deleted_ = false;
    pos_ = 0;
    return read_current();
}

bool RecordSet::move_last()
{
    if (!open_) return false;
    if (!save_pending()) return false;  // the record stays current with its changes
    current_deleted_ = false;
    pos_ = count_ > 0 ? count_ - 1 : 0;
    return read_current();
}

bool RecordSet::move_next()
{
    if (!open_) return false;
    if (!save_pending()) return false;  // the record stays current with its changes
    if (current_deleted_) {
        // The record after the deleted one has moved into its place.
        current_deleted_ = false;
    } else if (pos_ < count_) {
        ++pos_;
    }
    return read_current();
}

bool RecordSet::move_previous()
{
    if (!open_) return false;
    if (!save_pending()) return false;  // the record stays current with its changes
    current_deleted_ = false;
    if (pos_ >= 0) --pos_;
    if (pos_ >= count_) pos_ = count_ - 1;
    return read_current();
}

bool RecordSet::move_to(int n)
{
    if (!open_) return false;
    if (!save_pending()) return false;  // the record stays current with its changes
    current_deleted_ = false;
    if (n < 0 || n >= count_) {
        pos_ = count_;
        return false;
    }
    pos_ = n;
    return read_current();
}

bool RecordSet::has_current() const
{
    if (!open_) return false;
    if (adding_) return true;
    return !current_deleted_ && pos_ >= 0 && pos_ < count_;
}

sqlite3_stmt* RecordSet::statement(int slot, const QString& sql) const
{
    if (stmts_[slot]) return stmts_[slot];
    const QByteArray text = sql.toUtf8();
    const int rc = sqlite3_prepare_v2(conn_->db_, text.constData(), int(text.size()), &stmts_[slot], nullptr);
    if (rc != SQLITE_OK || !stmts_[slot]) {
        sqlite3_finalize(stmts_[slot]);
        stmts_[slot] = nullptr;
        conn_->clear_error();
        conn_->add_sqlite_error(rc == SQLITE_OK ? SQLITE_ERROR : rc);
    }
    return stmts_[slot];
}

std::vector<std::vector<RecordSet::Value>> RecordSet::take_spare_rows() const
{
    std::vector<std::vector<Value>> rows = std::move(spare_);
    spare_.clear();
    return rows;
}

bool RecordSet::fetch(int n) const
{
    if (n >= cache_start_ && n < cache_start_ + int(cache_.size())) return true;
    if (!conn_ || !conn_->db_ || n < 0 || n >= count_) return false;
    // Once a record could not be read, none after it is: the rest would come from another
    // state of the database, or not at all.
    if (failed_) return false;
    const bool in_order = !cache_.empty() && n == cache_start_ + int(cache_.size());
    chunk_ = in_order ? std::min(chunk_ * 2, kMaxChunk) : kFirstChunk;
    const quint64 mark = conn_->errors_added_;
    const bool read = conn_->begin_read() && (keyed_ ? fetch_keyed(n) : fetch_plain(n));
    if (!read) note_failure(mark);
    return read;
}

bool RecordSet::at_hand(int n) const
{
    return n >= cache_start_ && n < cache_start_ + int(cache_.size());
}

bool RecordSet::read_current()
{
    if (!has_current()) return false;
    if (adding_ || editing_ || at_hand(pos_)) return true;
    return fetch(pos_);
}

void RecordSet::record_gone() const
{
    // Fewer rows than counted: records went between the count and the rows (another computer's
    // delete after this program's own write had ended the read).
    conn_->clear_error();
    conn_->add_message(QStringLiteral("Row handle referred to a deleted row or a row marked for deletion."),
                       QStringLiteral("HY000"), kDeletedRow);
}

namespace {

// Steps up to `limit` rows of st into rows (the first `columns` columns) and, when key_column
// is not negative, their keys into keys. The step result: SQLITE_ROW when rows remain.
// Rows already in `rows` (the chunk read before) are written over in place, so that reading a
// result through to its end allocates nothing per row once the first chunks are in; the rows
// left over are dropped.
int read_rows(sqlite3_stmt* st, int limit, int columns, int key_column,
              std::vector<std::vector<RecordSet::Value>>* rows, std::vector<qint64>* keys, bool* keys_ok)
{
    int rc = SQLITE_ROW;
    int used = 0;
    while (used < limit && (rc = sqlite3_step(st)) == SQLITE_ROW) {
        if (used == int(rows->size())) rows->emplace_back();
        std::vector<RecordSet::Value>& row = (*rows)[size_t(used)];
        row.resize(size_t(columns));
        for (int k = 0; k < columns; ++k) db_detail::read_value_into(st, k, &row[size_t(k)]);
        ++used;
        if (key_column >= 0) {
            if (sqlite3_column_type(st, key_column) != SQLITE_INTEGER) *keys_ok = false;
            keys->push_back(sqlite3_column_int64(st, key_column));
        }
    }
    rows->resize(size_t(used));
    return rc;
}

}  // namespace

bool RecordSet::fetch_plain(int n) const
{
    sqlite3_stmt* st = statement(kPlainSlot, plain_sql_);
    if (!st) return false;
    const int want = std::min(chunk_, count_ - n);
    int rc = SQLITE_ROW;
    if (plain_next_ != n) {
        // Start over at n; reading on in order then continues this statement.
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
        int next = 1;
        for (const QVariant& p : params_) db_detail::bind_value(st, next++, p);
        int skip = 0;
        if (plain_has_limit_) {
            sqlite3_bind_int64(st, next++, -1);
            sqlite3_bind_int64(st, next++, n);
        } else {
            skip = n;
        }
        while (skip > 0 && (rc = sqlite3_step(st)) == SQLITE_ROW) --skip;
    }
    std::vector<std::vector<Value>> rows = take_spare_rows();
    bool ignored = true;
    if (rc == SQLITE_ROW) rc = read_rows(st, want, int(columns_.size()), -1, &rows, nullptr, &ignored);
    else rows.clear();
    const bool failed = rc != SQLITE_ROW && rc != SQLITE_DONE;
    if (failed) {
        conn_->clear_error();
        conn_->add_sqlite_error(rc);
    }
    plain_next_ = n + int(rows.size());
    // At the end (or after a failure) the statement lets go of the file; stepping past the last
    // counted row would only walk the rest of the table looking for more.
    if (failed || rc == SQLITE_DONE || plain_next_ >= count_) {
        sqlite3_reset(st);
        plain_next_ = -1;
        forget_held(const_cast<RecordSet*>(this));
    } else {
        // Reading on continues this statement; it lets go of the file at the latest when the
        // program next waits for the user.
        hold_read();
    }
    if (failed || rows.empty()) {
        if (!failed) record_gone();
        spare_ = std::move(rows);
        return false;
    }
    cache_start_ = n;
    spare_ = std::move(cache_);
    cache_ = std::move(rows);
    cache_keys_.clear();
    return true;
}

bool RecordSet::end_key(bool last, qint64* key) const
{
    const int e = last ? 1 : 0;
    if (!end_keys_known_[e]) {
        const QByteArray text = key_end_sql_[e].toUtf8();
        sqlite3_stmt* st = nullptr;
        int rc = sqlite3_prepare_v2(conn_->db_, text.constData(), int(text.size()), &st, nullptr);
        if (rc != SQLITE_OK || !st) {
            sqlite3_finalize(st);
            conn_->add_sqlite_error(rc == SQLITE_OK ? SQLITE_ERROR : rc);
            return false;
        }
        StatementGuard guard(st);
        int next = 1;
        for (const QVariant& p : params_) db_detail::bind_value(st, next++, p);
        sqlite3_bind_int64(st, next++, 1);
        sqlite3_bind_int64(st, next++, 0);
        rc = sqlite3_step(st);
        if (rc != SQLITE_ROW) {
            if (rc != SQLITE_DONE) conn_->add_sqlite_error(rc);
            return false;
        }
        end_keys_[e] = sqlite3_column_int64(st, 0);
        end_keys_known_[e] = true;
    }
    *key = end_keys_[e];
    return true;
}

// Notes the key of record (n / 64) * 64, found by skipping keys from the nearest note before
// it (or from the start) in a pass over the keys alone, which the database does without
// reading the rows.
bool RecordSet::build_checkpoints(int n) const
{
    const int target = (n / kKeyStride) * kKeyStride;
    if (checkpoints_.count(target)) return true;
    int at = 0;  // the record the pass starts at
    qint64 from_key = 0;
    bool bounded = false;
    auto before = checkpoints_.upper_bound(target);
    if (before != checkpoints_.begin()) {
        --before;
        at = before->first;
        from_key = before->second;
        bounded = true;
    } else if (not_indexed_ && end_key(false, &from_key)) {
        bounded = true;  // walking in key order: start at the first match, not at the table's top
    }
    const QByteArray text = key_pass_sql_[bounded ? 1 : 0].toUtf8();
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(conn_->db_, text.constData(), int(text.size()), &st, nullptr);
    if (rc != SQLITE_OK || !st) {
        sqlite3_finalize(st);
        conn_->add_sqlite_error(rc == SQLITE_OK ? SQLITE_ERROR : rc);
        return false;
    }
    StatementGuard guard(st);
    int next = 1;
    for (const QVariant& p : params_) db_detail::bind_value(st, next++, p);
    if (bounded) sqlite3_bind_int64(st, next++, from_key);
    sqlite3_bind_int64(st, next++, 1);
    sqlite3_bind_int64(st, next++, target - at);
    rc = sqlite3_step(st);
    if (rc == SQLITE_ROW && sqlite3_column_type(st, 0) == SQLITE_INTEGER) {
        checkpoints_[target] = sqlite3_column_int64(st, 0);
        return true;
    }
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) conn_->add_sqlite_error(rc);
    return false;
}

bool RecordSet::fetch_keyed(int n) const
{
    using Bound = db_detail::SqlShape::KeyBound;
    const int cache_end = cache_start_ + int(cache_.size());
    const bool have = !cache_.empty() && int(cache_keys_.size()) == int(cache_.size());
    Bound bound = Bound::none;
    bool reverse = false;
    qint64 key = 0;
    int offset = 0;
    int start = n;  // the first record the fetch reads, in the result's order
    int limit = std::min(chunk_, count_ - n);
    if (have && n >= cache_end && n - cache_end <= kNearSkip) {
        // Reading on: the rows after the last one at hand.
        bound = Bound::after;
        key = cache_keys_.back();
        offset = n - cache_end;
    } else if (have && n < cache_start_ && cache_start_ - n <= kNearSkip) {
        // Going back: the rows before the first one at hand, read backwards.
        bound = Bound::after;
        reverse = true;
        key = cache_keys_.front();
        limit = cache_start_ - n;
    } else if (n <= kNearSkip) {
        offset = n;
        if (not_indexed_ && end_key(false, &key)) bound = Bound::from;
    } else if (count_ - n <= kNearSkip) {
        // The last rows, read backwards from the end.
        reverse = true;
        limit = count_ - n;
        if (not_indexed_ && end_key(true, &key)) bound = Bound::from;
    } else {
        if (!build_checkpoints(n)) return fetch_plain(n);
        const int note = (n / kKeyStride) * kKeyStride;
        bound = Bound::from;
        key = checkpoints_[note];
        offset = n - note;
    }
    const int form = int(bound) * 2 + (reverse ? 1 : 0);
    sqlite3_stmt* st = statement(form, key_sql_[form]);
    if (!st) return false;
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    int next = 1;
    for (const QVariant& p : params_) db_detail::bind_value(st, next++, p);
    if (bound != Bound::none) sqlite3_bind_int64(st, next++, key);
    sqlite3_bind_int64(st, next++, limit);
    sqlite3_bind_int64(st, next++, offset);

    std::vector<std::vector<Value>> rows = take_spare_rows();
    std::vector<qint64> keys;
    keys.reserve(size_t(limit));
    bool keys_ok = true;
    const int rc = read_rows(st, limit, int(columns_.size()), int(columns_.size()), &rows, &keys, &keys_ok);
    sqlite3_reset(st);  // a reset statement holds no lock on the file
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        conn_->clear_error();
        conn_->add_sqlite_error(rc);
        return false;
    }
    if (!keys_ok) {
        // A key that is no integer (NULL) cannot be paged by; read the plain way from now on.
        keyed_ = false;
        return fetch_plain(n);
    }
    if (reverse) {
        std::reverse(rows.begin(), rows.end());
        std::reverse(keys.begin(), keys.end());
        start = n + limit - int(rows.size());
    }
    if (rows.empty() || n < start || n >= start + int(rows.size())) {
        record_gone();
        spare_ = std::move(rows);
        return false;
    }
    cache_start_ = start;
    spare_ = std::move(cache_);
    cache_ = std::move(rows);
    cache_keys_ = std::move(keys);
    return true;
}

int RecordSet::field_count() const
{
    return open_ ? int(columns_.size()) - hidden_ : 0;
}

QString RecordSet::field_name(int index) const
{
    if (index < 0 || index >= field_count()) return {};
    return columns_[index + hidden_].name;
}

int RecordSet::column(const QString& name) const
{
    const int n = int(columns_.size());
    for (int k = hidden_; k < n; ++k) {
        if (columns_[k].name.compare(name, Qt::CaseInsensitive) == 0) return k;
    }
    const int dot = int(name.lastIndexOf(u'.'));
    if (dot > 0) {
        const QStringView table = QStringView(name).left(dot);
        const QStringView field = QStringView(name).mid(dot + 1);
        for (int k = hidden_; k < n; ++k) {
            const Column& c = columns_[k];
            if (c.table.compare(table, Qt::CaseInsensitive) != 0) continue;
            const QString& own = c.origin.isEmpty() ? c.name : c.origin;
            if (own.compare(field, Qt::CaseInsensitive) == 0 ||
                c.name.compare(field, Qt::CaseInsensitive) == 0)
                return k;
        }
    }
    return -1;
}

int RecordSet::field_index(const QString& name) const
{
    const int k = column(name);
    return k < 0 ? -1 : k - hidden_;
}

const RecordSet::Value* RecordSet::current(int visible_index, const Column** col) const
{
    if (visible_index < 0 || visible_index >= field_count() || !has_current()) return nullptr;
    const int k = visible_index + hidden_;
    *col = &columns_[k];
    if (adding_ || editing_) return &edit_row_[k];
    if (!fetch(pos_)) return nullptr;
    const std::vector<Value>& row = cache_[pos_ - cache_start_];
    return k < int(row.size()) ? &row[k] : nullptr;
}

bool RecordSet::is_null(int index) const
{
    const Column* c = nullptr;
    const Value* v = current(index, &c);
    return !v || v->type == SQLITE_NULL;
}

namespace {

// The accessors' rules over one stored value of a column: the record set's own and a
// whole-result read's alike.
QString text_of(const RecordSet::Column& c, const RecordSet::Value& v)
{
    using Kind = RecordSet::Kind;
    switch (v.type) {
    case SQLITE_INTEGER:
        if (c.kind == Kind::logical) return v.i ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
        if (c.kind == Kind::date_time) return format_datetime_iso(double(v.i));
        return QString::number(v.i);
    case SQLITE_FLOAT:
        if (c.kind == Kind::logical) return v.d != 0 ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
        if (c.kind == Kind::date_time) return format_datetime_iso(v.d);
        return QString::asprintf("%.8f", v.d);
    case SQLITE_TEXT: {
        const QString s = QString::fromUtf8(v.bytes);
        if (c.kind == Kind::date_time) {
            // Stored as "YYYY-MM-DD HH:MM:SS"; a shorter form written by hand reads the same way.
            const double days = text_to_datetime(s);
            if (days != kMinimumDate || s.startsWith(QStringLiteral("0100-01-01")))
                return format_datetime_iso(days);
        }
        return s;
    }
    default: return {};
    }
}

// The bytes as stored are what text() would give back as UTF-8, unless text() reads them as a
// date-time, or decoding might change them (bytes that are no UTF-8, or that may start with a
// byte order mark).
bool text_as_stored(RecordSet::Kind kind, QByteArrayView bytes)
{
    return kind != RecordSet::Kind::date_time && (bytes.isEmpty() || uchar(bytes[0]) != 0xEF) &&
           bytes.isValidUtf8();
}

qint64 integer_of(const RecordSet::Column& c, const RecordSet::Value& v)
{
    // Integer fields only; a field of another declared type reads as 0. A computed column has no
    // declared type and is read by its value.
    if (c.kind != RecordSet::Kind::integer && c.kind != RecordSet::Kind::unknown) return 0;
    if (v.type == SQLITE_INTEGER) return v.i;
    if (v.type == SQLITE_FLOAT && std::isfinite(v.d) && std::fabs(v.d) < 9.2e18) return qint64(std::trunc(v.d));
    return 0;
}

double number_of(const RecordSet::Column& c, const RecordSet::Value& v)
{
    // Number fields only, as for integer_of().
    if (c.kind != RecordSet::Kind::number && c.kind != RecordSet::Kind::unknown) return 0.0;
    if (v.type == SQLITE_INTEGER) return double(v.i);
    if (v.type == SQLITE_FLOAT) return v.d;
    return 0.0;
}

double datetime_of(const RecordSet::Column& c, const RecordSet::Value& v)
{
    if (c.kind != RecordSet::Kind::date_time && c.kind != RecordSet::Kind::unknown) return 0.0;
    switch (v.type) {
    case SQLITE_TEXT: return text_to_datetime(QString::fromUtf8(v.bytes));
    case SQLITE_INTEGER: return double(v.i);
    case SQLITE_FLOAT: return v.d;
    default: return 0.0;
    }
}

}  // namespace

QString RecordSet::text(int index) const
{
    const Column* c = nullptr;
    const Value* v = current(index, &c);
    return v ? text_of(*c, *v) : QString();
}

QByteArrayView RecordSet::text_utf8(int index, QByteArray* scratch) const
{
    const Column* c = nullptr;
    const Value* v = current(index, &c);
    if (!v) return {};
    if (v->type == SQLITE_TEXT && text_as_stored(c->kind, QByteArrayView(v->bytes)))
        return QByteArrayView(v->bytes);
    *scratch = text_of(*c, *v).toUtf8();
    return QByteArrayView(*scratch);
}

QByteArrayView RecordSet::stored_text(int index) const
{
    const Column* c = nullptr;
    const Value* v = current(index, &c);
    if (!v || v->type != SQLITE_TEXT) return {};
    return QByteArrayView(v->bytes);
}

qint64 RecordSet::integer(int index) const
{
    const Column* c = nullptr;
    const Value* v = current(index, &c);
    return v ? integer_of(*c, *v) : 0;
}

double RecordSet::number(int index) const
{
    const Column* c = nullptr;
    const Value* v = current(index, &c);
    return v ? number_of(*c, *v) : 0.0;
}

double RecordSet::datetime(int index) const
{
    const Column* c = nullptr;
    const Value* v = current(index, &c);
    return v ? datetime_of(*c, *v) : 0.0;
}

bool RecordSet::logical(int index) const
{
    const Column* c = nullptr;
    const Value* v = current(index, &c);
    if (!v) return false;
    switch (v->type) {
    case SQLITE_INTEGER: return v->i != 0;
    case SQLITE_FLOAT: return v->d != 0.0;
    case SQLITE_TEXT: {
        const QString s = QString::fromUtf8(v->bytes).trimmed();
        return s.compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0 || text_to_double(s) != 0.0;
    }
    default: return false;
    }
}

QByteArray RecordSet::bytes(int index) const
{
    const Column* c = nullptr;
    const Value* v = current(index, &c);
    if (!v) return {};
    if (v->type == SQLITE_BLOB || (v->type == SQLITE_TEXT && c->kind == Kind::binary)) return v->bytes;
    return {};
}

bool RecordSet::is_null(const QString& field) const { return is_null(field_index(field)); }
QString RecordSet::text(const QString& field) const { return text(field_index(field)); }
qint64 RecordSet::integer(const QString& field) const { return integer(field_index(field)); }
double RecordSet::number(const QString& field) const { return number(field_index(field)); }
double RecordSet::datetime(const QString& field) const { return datetime(field_index(field)); }
bool RecordSet::logical(const QString& field) const { return logical(field_index(field)); }
QByteArray RecordSet::bytes(const QString& field) const { return bytes(field_index(field)); }

// ---- reading a whole result -------------------------------------------------------------------

const RecordSet::Value* RecordSet::Fields::value(int index, const Column** column) const
{
    if (index < 0 || index >= fields_) return nullptr;
    const int k = index + hidden_;
    *column = &rs_.columns_[size_t(k)];
    if (!st_) return nullptr;
    db_detail::read_value_into(st_, k, &scratch_);
    return &scratch_;
}

inline sqlite3_value* RecordSet::Fields::statement_value(int index) const
{
    return st_ && unsigned(index) < unsigned(fields_) ? sqlite3_column_value(st_, index + hidden_) : nullptr;
}

namespace {

// Valid UTF-8, with a quick pass over plain ASCII (a plate's letters, a VIN, most remarks).
bool valid_utf8(QByteArrayView bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    for (; i + 8 <= n; i += 8) {
        quint64 word;
        std::memcpy(&word, p + i, 8);
        if (word & 0x8080808080808080ULL) return bytes.sliced(i).isValidUtf8();
    }
    for (; i < n; ++i) {
        if (p[i] & 0x80) return bytes.sliced(i).isValidUtf8();
    }
    return true;
}

}  // namespace

qint64 RecordSet::Fields::integer(int index) const
{
    if (sqlite3_value* v = statement_value(index)) {
        if (sqlite3_value_type(v) == SQLITE_INTEGER) {
            const Kind kind = rs_.columns_[size_t(index + hidden_)].kind;
            return kind == Kind::integer || kind == Kind::unknown ? sqlite3_value_int64(v) : 0;
        }
    }
    const Column* c = nullptr;
    const Value* v = value(index, &c);
    return v ? integer_of(*c, *v) : 0;
}

double RecordSet::Fields::number(int index) const
{
    if (sqlite3_value* v = statement_value(index)) {
        const int type = sqlite3_value_type(v);
        if (type == SQLITE_FLOAT || type == SQLITE_INTEGER || type == SQLITE_NULL) {
            const Kind kind = rs_.columns_[size_t(index + hidden_)].kind;
            if (type == SQLITE_NULL || (kind != Kind::number && kind != Kind::unknown)) return 0.0;
            return type == SQLITE_FLOAT ? sqlite3_value_double(v) : double(sqlite3_value_int64(v));
        }
    }
    const Column* c = nullptr;
    const Value* v = value(index, &c);
    return v ? number_of(*c, *v) : 0.0;
}

double RecordSet::Fields::datetime(int index) const
{
    const Column* c = nullptr;
    const Value* v = value(index, &c);
    return v ? datetime_of(*c, *v) : 0.0;
}

QByteArrayView RecordSet::Fields::text_utf8(int index, QByteArray* scratch) const
{
    if (sqlite3_value* v = statement_value(index)) {
        // A text as stored goes on straight from the statement, without a copy.
        if (sqlite3_value_type(v) == SQLITE_TEXT) {
            const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
            const QByteArrayView bytes(p, p ? sqlite3_value_bytes(v) : 0);
            if (rs_.columns_[size_t(index + hidden_)].kind != Kind::date_time &&
                (bytes.isEmpty() || uchar(bytes[0]) != 0xEF) && valid_utf8(bytes))
                return bytes;
        }
    }
    const Column* c = nullptr;
    const Value* v = value(index, &c);
    if (!v) return {};
    if (v->type == SQLITE_TEXT && text_as_stored(c->kind, QByteArrayView(v->bytes))) return QByteArrayView(v->bytes);
    *scratch = text_of(*c, *v).toUtf8();
    return QByteArrayView(*scratch);
}

QByteArrayView RecordSet::Fields::stored_text(int index) const
{
    if (st_) {
        sqlite3_value* v = statement_value(index);
        if (!v || sqlite3_value_type(v) != SQLITE_TEXT) return {};
        const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
        return QByteArrayView(p, p ? sqlite3_value_bytes(v) : 0);
    }
    const Column* c = nullptr;
    const Value* v = value(index, &c);
    if (!v || v->type != SQLITE_TEXT) return {};
    return QByteArrayView(v->bytes);
}

bool RecordSet::read_sql(const QString& sql, const QVariantList& params,
                         const std::function<void(const Fields&)>& each)
{
    if (!start_open()) return false;
    const quint64 mark = conn_->errors_added_;
    const auto failed = [&] {
        columns_.clear();
        if (!failed_) note_failure(mark);
        return false;
    };
    sqlite3* db = conn_->db_;
    if (!db) {
        fail(QStringLiteral("Operation is not allowed when the object is closed."), kNotOpen);
        return failed();
    }
    if (!conn_->begin_read()) return failed();
    const db_detail::SqlShape shape(sql);
    if (shape.has_tail()) {
        fail(QStringLiteral("Only one statement may be opened at a time."), SQLITE_MISUSE);
        return failed();
    }
    const QByteArray text = shape.body().toUtf8();
    sqlite3_stmt* st = nullptr;
    const int prepared = sqlite3_prepare_v2(db, text.constData(), int(text.size()), &st, nullptr);
    if (prepared != SQLITE_OK) {
        sqlite3_finalize(st);
        conn_->add_sqlite_error(prepared);
        return failed();
    }
    if (!st || sqlite3_column_count(st) == 0) {
        sqlite3_finalize(st);
        fail(QStringLiteral("The text is not a query."), SQLITE_MISUSE);
        return failed();
    }
    // The statement lives only in this call: no read of the file stays open after it.
    StatementGuard guard(st);
    QString bind_error;
    if (!db_detail::bind_all(st, params, 1, &bind_error)) {
        fail(bind_error, SQLITE_RANGE);
        return failed();
    }
    take_columns(st);
    sql_ = shape.body();
    params_ = params;
    open_ = true;
    Fields f(*this, 0);
    f.st_ = st;
    int rc = SQLITE_ROW;
    int read = 0;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        f.position_ = read;
        each(f);
        ++read;
    }
    sqlite3_reset(st);
    count_ = read;
    pos_ = read;
    if (rc != SQLITE_DONE) {
        conn_->clear_error();
        conn_->add_sqlite_error(rc);
        note_failure(mark);
        return false;
    }
    return true;
}

// ---- writing ------------------------------------------------------------------------------------

bool RecordSet::add_new()
{
    if (!conn_) return false;
    if (open_ && !save_pending()) return false;
    conn_->clear_error();
    if (!open_) return fail(QStringLiteral("Operation is not allowed when the object is closed."), kNotOpen);
    if (table_.isEmpty())
        return fail(QStringLiteral("The record set was opened on SQL text and cannot be written."),
                    kNotWritable);
    edit_row_.assign(columns_.size(), null_value());
    dirty_.clear();
    adding_ = true;
    editing_ = false;
    current_deleted_ = false;
    return true;
}

bool RecordSet::set_value(int visible_index, Value v)
{
    if (!conn_) return false;
    conn_->clear_error();
    if (!open_) return fail(QStringLiteral("Operation is not allowed when the object is closed."), kNotOpen);
    if (table_.isEmpty())
        return fail(QStringLiteral("The record set was opened on SQL text and cannot be written."),
                    kNotWritable);
    if (visible_index < 0 || visible_index >= field_count())
        return fail(QString::fromLatin1(kNoItemText), kNoSuchField);
    const int k = visible_index + hidden_;
    if (!adding_ && !editing_) {
        if (!has_current()) return fail(QString::fromLatin1(kNoCurrentText), kNoCurrentRecord);
        if (!fetch(pos_)) return fail(QString::fromLatin1(kNoCurrentText), kNoCurrentRecord);
        edit_row_ = cache_[pos_ - cache_start_];
        editing_ = true;
    }
    edit_row_[k] = std::move(v);
    if (std::find(dirty_.begin(), dirty_.end(), k) == dirty_.end()) dirty_.push_back(k);
    return true;
}

bool RecordSet::set_text(int index, const QString& value)
{
    Value v;
    if (!value.isEmpty()) {
        v.type = SQLITE_TEXT;
        v.bytes = value.toUtf8();
    }
    return set_value(index, std::move(v));
}

bool RecordSet::set_integer(int index, qint64 value)
{
    Value v;
    v.type = SQLITE_INTEGER;
    v.i = value;
    return set_value(index, std::move(v));
}

bool RecordSet::set_number(int index, double value)
{
    Value v;
    v.type = SQLITE_FLOAT;
    v.d = value;
    return set_value(index, std::move(v));
}

bool RecordSet::set_datetime(int index, double days, DateWrite mode)
{
    Value v;
    const QByteArray t = db_detail::datetime_text(days, mode);
    if (!t.isEmpty()) {
        v.type = SQLITE_TEXT;
        v.bytes = t;
    }
    return set_value(index, std::move(v));
}

bool RecordSet::set_bytes(int index, const QByteArray& value)
{
    Value v;
    if (!value.isEmpty()) {
        v.type = SQLITE_BLOB;
        v.bytes = value;
    }
    return set_value(index, std::move(v));
}

bool RecordSet::set_null(int index)
{
    return set_value(index, null_value());
}

// A name that matches no field must not fall back to position -1 silently.
#define WF_BY_NAME(call)                                                                  \
    const int index = field_index(field);                                                 \
    if (index < 0) {                                                                      \
        if (conn_) conn_->clear_error();                                                  \
        return fail(QString::fromLatin1(kNoItemText), kNoSuchField);                       \
    }                                                                                     \
    return call;

bool RecordSet::set_text(const QString& field, const QString& value) { WF_BY_NAME(set_text(index, value)) }
bool RecordSet::set_integer(const QString& field, qint64 value) { WF_BY_NAME(set_integer(index, value)) }
bool RecordSet::set_number(const QString& field, double value) { WF_BY_NAME(set_number(index, value)) }
bool RecordSet::set_datetime(const QString& field, double days, DateWrite mode)
{
    WF_BY_NAME(set_datetime(index, days, mode))
}
bool RecordSet::set_bytes(const QString& field, const QByteArray& value) { WF_BY_NAME(set_bytes(index, value)) }
bool RecordSet::set_null(const QString& field) { WF_BY_NAME(set_null(index)) }

#undef WF_BY_NAME

bool RecordSet::reread(qint64 rowid, std::vector<Value>* row)
{
    const QByteArray text = (QStringLiteral("SELECT rowid AS wf_rowid, * FROM ") + quote_ident(table_) +
                             QStringLiteral(" WHERE rowid = ?"))
                                .toUtf8();
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(conn_->db_, text.constData(), int(text.size()), &st, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(st);
        conn_->add_sqlite_error(rc);
        return false;
    }
    StatementGuard guard(st);
    sqlite3_bind_int64(st, 1, rowid);
    rc = sqlite3_step(st);
    if (rc != SQLITE_ROW) {
        if (rc != SQLITE_DONE) conn_->add_sqlite_error(rc);
        return false;
    }
    const int n = std::min(sqlite3_column_count(st), int(columns_.size()));
    row->clear();
    for (int k = 0; k < n; ++k) row->push_back(db_detail::read_value(st, k));
    row->resize(columns_.size());
    return true;
}

void RecordSet::place_row(int n, std::vector<Value> row)
{
    if (n >= cache_start_ && n < cache_start_ + int(cache_.size())) {
        cache_[n - cache_start_] = std::move(row);
    } else if (!cache_.empty() && n == cache_start_ + int(cache_.size())) {
        cache_.push_back(std::move(row));
    } else {
        cache_.clear();
        cache_start_ = n;
        cache_.push_back(std::move(row));
    }
}

void RecordSet::forget_keys()
{
    // Our own insert or delete moves records: the new record is the last one here, wherever
    // the key would place it, so from now on the rows are read the plain way.
    finalize_statements();
    keyed_ = false;
    checkpoints_.clear();
    cache_.clear();
    cache_keys_.clear();
}

bool RecordSet::update()
{
    if (!conn_) return false;
    conn_->clear_error();
    if (!open_) return fail(QStringLiteral("Operation is not allowed when the object is closed."), kNotOpen);
    if (current_deleted_) return true;
    if (!adding_ && !editing_) return true;
    if (table_.isEmpty())
        return fail(QStringLiteral("The record set was opened on SQL text and cannot be written."),
                    kNotWritable);
    sqlite3* db = conn_->db_;
    if (!db) return fail(QStringLiteral("Operation is not allowed when the object is closed."), kNotOpen);
    if (conn_->transaction_lost()) return false;
    conn_->pause_reads();
    Connection::WriteWait wait(*conn_);

    QString sql;
    if (adding_) {
        if (dirty_.empty()) {
            sql = QStringLiteral("INSERT INTO ") + quote_ident(table_) + QStringLiteral(" DEFAULT VALUES");
        } else {
            QStringList names, marks;
            for (int k : dirty_) {
                const Column& c = columns_[k];
                names << quote_ident(c.origin.isEmpty() ? c.name : c.origin);
                marks << QStringLiteral("?");
            }
            sql = QStringLiteral("INSERT INTO ") + quote_ident(table_) + QStringLiteral(" (") +
                  names.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") +
                  marks.join(QStringLiteral(", ")) + u')';
        }
    } else {
        if (dirty_.empty()) {
            editing_ = false;
            return true;
        }
        QStringList sets;
        for (int k : dirty_) {
            const Column& c = columns_[k];
            sets << quote_ident(c.origin.isEmpty() ? c.name : c.origin) + QStringLiteral(" = ?");
        }
        sql = QStringLiteral("UPDATE ") + quote_ident(table_) + QStringLiteral(" SET ") +
              sets.join(QStringLiteral(", ")) + QStringLiteral(" WHERE rowid = ?");
    }

    const QByteArray text = sql.toUtf8();
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db, text.constData(), int(text.size()), &st, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(st);
        conn_->add_sqlite_error(rc);
        return false;
    }
    qint64 rowid = 0;
    {
        StatementGuard guard(st);
        int next = 1;
        for (int k : dirty_) db_detail::bind_stored(st, next++, edit_row_[k]);
        if (!adding_) {
            rowid = edit_row_[0].i;
            sqlite3_bind_int64(st, next++, rowid);
        }
        rc = sqlite3_step(st);
        if (rc != SQLITE_DONE) {
            conn_->add_sqlite_error(rc);
            return false;
        }
        if (!adding_ && sqlite3_changes(db) == 0)
            return fail(QStringLiteral("Row cannot be located for updating. Some values may have "
                                       "been changed since it was last read."),
                        SQLITE_NOTFOUND);
        if (adding_) rowid = sqlite3_last_insert_rowid(db);
    }

    std::vector<Value> row;
    if (!reread(rowid, &row)) {
        row = edit_row_;  // saved; show what was written
        row[0].type = SQLITE_INTEGER;
        row[0].i = rowid;
    }
    if (adding_) {
        forget_keys();
        ++count_;
        pos_ = count_ - 1;
    }
    place_row(pos_, std::move(row));
    adding_ = false;
    editing_ = false;
    dirty_.clear();
    edit_row_.clear();
    return true;
}

void RecordSet::cancel_update()
{
    adding_ = false;
    editing_ = false;
    dirty_.clear();
    edit_row_.clear();
}

bool RecordSet::delete_current()
{
    if (!conn_) return false;
    conn_->clear_error();
    if (!open_) return fail(QStringLiteral("Operation is not allowed when the object is closed."), kNotOpen);
    if (table_.isEmpty())
        return fail(QStringLiteral("The record set was opened on SQL text and cannot be written."),
                    kNotWritable);
    if (adding_) {
        cancel_update();
        return true;
    }
    if (!has_current() || !fetch(pos_)) return fail(QString::fromLatin1(kNoCurrentText), kNoCurrentRecord);
    if (conn_->transaction_lost()) return false;
    conn_->pause_reads();
    Connection::WriteWait wait(*conn_);
    const qint64 rowid = cache_[pos_ - cache_start_][0].i;
    const QByteArray text =
        (QStringLiteral("DELETE FROM ") + quote_ident(table_) + QStringLiteral(" WHERE rowid = ?")).toUtf8();
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(conn_->db_, text.constData(), int(text.size()), &st, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(st);
        conn_->add_sqlite_error(rc);
        return false;
    }
    StatementGuard guard(st);
    sqlite3_bind_int64(st, 1, rowid);
    rc = sqlite3_step(st);
    if (rc != SQLITE_DONE) {
        conn_->add_sqlite_error(rc);
        return false;
    }
    cancel_update();
    forget_keys();
    cache_.clear();
    --count_;
    current_deleted_ = true;
    return true;
}

}  // namespace wf
