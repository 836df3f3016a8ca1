#pragma once
// Helpers shared by the connection and the record set; not part of the layer's interface.
#include <sqlite3.h>

#include <QString>
#include <QVariantList>

#include "platform/db/db.h"

namespace wf::db_detail {

// The record set's own error numbers, those of the platform the system was made for; db_failure()
// reads them beside SQLite's result codes.
inline constexpr int kNoCurrentRecord = 3021;         // the record is gone (deleted, or never found)
inline constexpr int kDeletedRow = -2147217885;       // a row counted for a read was deleted meanwhile
inline constexpr int kNoSuchField = 3265;             // no field of that name or position
inline constexpr int kNotOpen = 3704;                 // the record set or connection is closed
inline constexpr int kNotWritable = 3251;             // a read-only record set was written

// Finalizes a statement when it goes out of scope.
class StatementGuard {
public:
    explicit StatementGuard(sqlite3_stmt* st) : st_(st) {}
    ~StatementGuard() { sqlite3_finalize(st_); }
    StatementGuard(const StatementGuard&) = delete;
    StatementGuard& operator=(const StatementGuard&) = delete;

private:
    sqlite3_stmt* st_;
};

// True when tail (what prepare left over) holds more than blanks, comments and semicolons.
bool has_more_sql(const char* tail);

// Binds params to the parameters first..first+n-1. False (with a reason) when the statement
// has a different number of parameters than first - 1 + n, or a value cannot be bound.
bool bind_all(sqlite3_stmt* st, const QVariantList& params, int first, QString* error);
// Binds one value to parameter index.
int bind_value(sqlite3_stmt* st, int index, const QVariant& value);
int bind_stored(sqlite3_stmt* st, int index, const RecordSet::Value& value);

RecordSet::Value read_value(sqlite3_stmt* st, int column);
// The same into a value read before, whose byte buffer is used again where it is large enough
// and not shared.
void read_value_into(sqlite3_stmt* st, int column, RecordSet::Value* v);

// The stored form of a date-time: "YYYY-MM-DD HH:MM:SS".
QByteArray datetime_text(double days, DateWrite mode);

}  // namespace wf::db_detail
