#pragma once
// The database layer over SQLCipher: a Connection (open with the database password, transactions,
// the error text) and a RecordSet (opened on a table, a table with a condition, or SQL; exact
// record count; positioning; typed field access with the NULL rules; add, update, delete).
// Every user-typed text and every id goes into SQL as a bound parameter (see DbValue).
// Sketch only: the implementation owns the details and may extend this header.
#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <memory>

struct sqlite3;

namespace wf {

class Connection {
public:
    Connection();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Opens the file with PRAGMA key; "open" only after a first read succeeded. An open
    // connection is closed first. False on any failure (missing file, wrong password, not a db).
    bool open(const QString& path, const QByteArray& password);
    void close();
    bool is_open() const;

    bool begin();
    bool commit();
    bool rollback();
    // "Description: %s\r\nState: %s, Native: %d, Source: %s\r\n" per error; empty after success.
    QString error_text() const;

    // Runs one statement with bound parameters ('?' placeholders); false on failure.
    bool execute(const QString& sql, const QVariantList& params = {});
    sqlite3* handle() const;
};

// Opens conn on database_path with the database password opened fresh for this call.
bool connect_database(Connection& conn, const QString& database_path);

}  // namespace wf
