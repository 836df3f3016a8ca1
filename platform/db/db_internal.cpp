/*
 * Helpers that move values between SQLite statements and the record set's values. has_more_sql
 * checks what prepare left unread. The bind functions map a QVariant or a stored value onto the
 * matching sqlite3_bind call. The read functions copy a column into a RecordSet::Value, and
 * datetime_text builds the stored date-time text. Every text and blob bind passes
 * SQLITE_TRANSIENT, so SQLite copies the bytes and the temporary buffers built here may go once
 * the call returns.
 */
#include "platform/db/db_internal.h"

#include "platform/text/text.h"

#include <QDate>
#include <QDateTime>

#include <cstring>

namespace wf::db_detail {

// Skips semicolons, blanks, line comments (to the newline) and block comments, and returns true at
// the first other character; for example "; -- note\n" gives false.
bool has_more_sql(const char* tail)
{
    if (!tail) return false;
    const char* p = tail;
    while (*p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c == ';' || c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v') {
            ++p;
        } else if (p[0] == '-' && p[1] == '-') {
            while (*p && *p != '\n') ++p;
        } else if (p[0] == '/' && p[1] == '*') {
            p += 2;
            while (*p && !(p[0] == '*' && p[1] == '/')) ++p;
            // An unclosed block comment runs to the terminator and counts as nothing more.
            if (*p) p += 2;
        } else {
            return true;
        }
    }
    return false;
}

int bind_value(sqlite3_stmt* st, int index, const QVariant& value)
{
    // An invalid variant and a null one both bind NULL.
    if (!value.isValid() || value.isNull()) return sqlite3_bind_null(st, index);
    switch (value.typeId()) {
    case QMetaType::Bool:
        // A Bool is stored as the integer 0 or 1.
        return sqlite3_bind_int64(st, index, value.toBool() ? 1 : 0);
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return sqlite3_bind_int64(st, index, value.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return sqlite3_bind_double(st, index, value.toDouble());
    case QMetaType::QByteArray: {
        const QByteArray b = value.toByteArray();
        return sqlite3_bind_blob(st, index, b.constData(), int(b.size()), SQLITE_TRANSIENT);
    }
    case QMetaType::QDate: {
        // A date gets a midnight time, so it has the same "yyyy-MM-dd HH:mm:ss" form as a
        // date-time and the two compare alike as text.
        const QByteArray t = value.toDate().toString(QStringLiteral("yyyy-MM-dd 00:00:00")).toUtf8();
        return sqlite3_bind_text(st, index, t.constData(), int(t.size()), SQLITE_TRANSIENT);
    }
    case QMetaType::QDateTime: {
        const QByteArray t =
            value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toUtf8();
        return sqlite3_bind_text(st, index, t.constData(), int(t.size()), SQLITE_TRANSIENT);
    }
    default: {
        // Any other type is bound as the UTF-8 of its toString().
        const QByteArray t = value.toString().toUtf8();
        return sqlite3_bind_text(st, index, t.constData(), int(t.size()), SQLITE_TRANSIENT);
    }
    }
}

int bind_stored(sqlite3_stmt* st, int index, const RecordSet::Value& v)
{
    // Binds by the value's own SQLite type tag; a tag outside the four known ones binds NULL.
    switch (v.type) {
    case SQLITE_INTEGER: return sqlite3_bind_int64(st, index, v.i);
    case SQLITE_FLOAT: return sqlite3_bind_double(st, index, v.d);
    case SQLITE_TEXT:
        return sqlite3_bind_text(st, index, v.bytes.constData(), int(v.bytes.size()), SQLITE_TRANSIENT);
    case SQLITE_BLOB:
        return sqlite3_bind_blob(st, index, v.bytes.constData(), int(v.bytes.size()), SQLITE_TRANSIENT);
    default: return sqlite3_bind_null(st, index);
    }
}

bool bind_all(sqlite3_stmt* st, const QVariantList& params, int first, QString* error)
{
    const int expected = sqlite3_bind_parameter_count(st);
    // The count covers earlier parameters too: with first = 2 and one value, a statement of 3
    // parameters fails (3 ≠ 1 + 1), and the message reports 2 expected and 1 given.
    if (expected != first - 1 + int(params.size())) {
        *error = QStringLiteral("The statement has %1 parameters; %2 values were given.")
                     .arg(expected - (first - 1))
                     .arg(params.size());
        return false;
    }
    for (int k = 0; k < params.size(); ++k) {
        // Binding stops at the first failure; the values bound before it stay on the statement.
        if (bind_value(st, first + k, params[k]) != SQLITE_OK) {
            *error = QStringLiteral("Parameter %1 could not be bound.").arg(k + 1);
            return false;
        }
    }
    return true;
}

RecordSet::Value read_value(sqlite3_stmt* st, int column)
{
    RecordSet::Value v;
    v.type = sqlite3_column_type(st, column);
    switch (v.type) {
    case SQLITE_INTEGER: v.i = sqlite3_column_int64(st, column); break;
    case SQLITE_FLOAT: v.d = sqlite3_column_double(st, column); break;
    case SQLITE_TEXT: {
        // The text pointer is fetched before sqlite3_column_bytes, so the byte count is that of
        // the UTF-8 form just read.
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, column));
        v.bytes = QByteArray(p, sqlite3_column_bytes(st, column));
        break;
    }
    case SQLITE_BLOB: {
        const auto* p = static_cast<const char*>(sqlite3_column_blob(st, column));
        v.bytes = QByteArray(p, sqlite3_column_bytes(st, column));
        break;
    }
    // Any other column type, NULL included, becomes a null value.
    default: v.type = SQLITE_NULL; break;
    }
    return v;
}

void read_value_into(sqlite3_stmt* st, int column, RecordSet::Value* v)
{
    v->type = sqlite3_column_type(st, column);
    const char* p = nullptr;
    switch (v->type) {
    // Numeric results clear the byte buffer so no earlier text or blob lingers in the value.
    case SQLITE_INTEGER: v->i = sqlite3_column_int64(st, column); v->bytes.clear(); return;
    case SQLITE_FLOAT: v->d = sqlite3_column_double(st, column); v->bytes.clear(); return;
    case SQLITE_TEXT: p = reinterpret_cast<const char*>(sqlite3_column_text(st, column)); break;
    case SQLITE_BLOB: p = static_cast<const char*>(sqlite3_column_blob(st, column)); break;
    default:
        v->type = SQLITE_NULL;
        v->bytes.clear();
        return;
    }
    const int size = sqlite3_column_bytes(st, column);
    // A zero-length text or blob can come back as a null pointer; there is nothing to copy.
    if (!p) {
        v->bytes = QByteArray();  // an empty blob: a null byte array
        return;
    }
    // resize() keeps the buffer when it is ours alone and large enough; a copy that a caller
    // still holds is left alone (the buffer is shared, so resize() makes a new one).
    v->bytes.resize(size);
    if (size > 0) std::memcpy(v->bytes.data(), p, size_t(size));
}

QByteArray datetime_text(double days, DateWrite mode)
{
    // A result shorter than the 19 characters of "YYYY-MM-DD HH:MM:SS" gives empty bytes.
    const QString full = format_datetime_iso(days);
    if (full.size() < 19) return {};
    // date_only keeps the first ten characters, the date, and sets the time to midnight.
    if (mode == DateWrite::date_only) return (full.left(10) + QStringLiteral(" 00:00:00")).toUtf8();
    return full.toUtf8();
}

}  // namespace wf::db_detail
