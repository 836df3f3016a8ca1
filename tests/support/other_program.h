#pragma once
// Another program on the same database file: an SQLite connection of its own, of which this
// program's writes know nothing (they let only this program's own reads go first), and which
// never waits for a lock. Its users define SQLITE_HAS_CODEC and link SQLCipher.
#include "common/stored_secret.h"

#include <sqlite3.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QString>
#include <QTimer>

namespace wf::test {

class OtherProgram {
public:
    OtherProgram(const QString& path, int cipher_page_size)
    {
        const QByteArray password = database_password();
        const QByteArray pragma = "PRAGMA cipher_page_size = " + QByteArray::number(cipher_page_size);
        ok_ = sqlite3_open_v2(path.toUtf8().constData(), &db_, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
              sqlite3_key(db_, password.constData(), int(password.size())) == SQLITE_OK &&
              sqlite3_exec(db_, pragma.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
        sqlite3_busy_timeout(db_, 0);
    }
    ~OtherProgram() { sqlite3_close(db_); }
    OtherProgram(const OtherProgram&) = delete;
    OtherProgram& operator=(const OtherProgram&) = delete;

    bool ok() const { return ok_; }

    // A save of one record in a transaction of its own: the primary result code of its commit,
    // or of the first step that failed (SQLITE_BUSY while this program holds the file).
    int save()
    {
        int rc = sqlite3_exec(db_, "BEGIN IMMEDIATE; INSERT INTO xmfl (flmc, px) VALUES ('other', 9)", nullptr,
                              nullptr, nullptr);
        if (rc == SQLITE_OK) rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        return rc & 0xff;
    }

    // Runs SQL as given ("BEGIN EXCLUSIVE" to hold the file, "COMMIT" to let go, a DELETE of its
    // own); a failure rolls back what it began. The primary result code.
    int run(const char* sql)
    {
        const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK && !sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        return rc & 0xff;
    }

private:
    sqlite3* db_ = nullptr;
    bool ok_ = false;
};

// Another program's write in the middle of this program's read, installed as a trace callback on
// this program's connection with the struct as its context. between_chunks (SQLITE_TRACE_STMT |
// SQLITE_TRACE_ROW) lets the other program run `sql` once, when a statement starts after
// `after_rows` rows were stepped: between two chunks of a read. while_reading (SQLITE_TRACE_ROW)
// runs it right after the `after_rows`-th row, while the statement still stands in the middle of
// its rows.
struct OtherWrite {
    OtherProgram* other = nullptr;
    const char* sql = nullptr;
    int after_rows = 0;
    int rows = 0;
    int result = -1;  // the other program's result code; -1 before it ran
};

inline int between_chunks(unsigned type, void* context, void*, void*)
{
    auto* b = static_cast<OtherWrite*>(context);
    if (type == SQLITE_TRACE_ROW)
        ++b->rows;
    else if (type == SQLITE_TRACE_STMT && b->result < 0 && b->rows >= b->after_rows)
        b->result = b->other->run(b->sql);
    return 0;
}

inline int while_reading(unsigned type, void* context, void*, void*)
{
    auto* b = static_cast<OtherWrite*>(context);
    if (type == SQLITE_TRACE_ROW && ++b->rows >= b->after_rows && b->result < 0)
        b->result = b->other->run(b->sql);
    return 0;
}

// A read that breaks off part way: installed as a trace callback (SQLITE_TRACE_ROW) on this
// program's connection, it interrupts the connection once, right after the `after_rows`-th row
// was stepped, so the next step of that read fails (SQLITE_INTERRUPT) as an I/O error or a
// damaged page would, after the rows before it were read whole:
//     BreakAtRow b{conn.handle(), 20};
//     sqlite3_trace_v2(conn.handle(), SQLITE_TRACE_ROW, break_at_row, &b);
struct BreakAtRow {
    sqlite3* db = nullptr;
    int after_rows = 1;
    int rows = 0;
    bool broke = false;
};

inline int break_at_row(unsigned type, void* context, void*, void*)
{
    auto* b = static_cast<BreakAtRow*>(context);
    if (type == SQLITE_TRACE_ROW && !b->broke && ++b->rows >= b->after_rows) {
        b->broke = true;
        sqlite3_interrupt(b->db);
    }
    return 0;
}

// This program's event loop runs until it is about to wait for the user: one user action ends.
inline void wait_for_user()
{
    QEventLoop loop;
    QTimer::singleShot(0, &loop, &QEventLoop::quit);
    loop.exec();
}

}  // namespace wf::test
