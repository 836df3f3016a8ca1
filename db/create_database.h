#pragma once
// Creates the installed database: an SQLCipher file under the database password holding the
// schema of db/schema.sql and the first user (id 1, an administrator). Used by wf_makedb and by
// every test that needs a fresh database, so both get the very same schema.
#include <QString>
#include <QStringList>

namespace wf {

class Connection;

// The first user's defaults, given in the README; the shop is told to change the password.
inline constexpr const char* kDefaultAdminName = "admin";
inline constexpr const char* kDefaultAdminPassword = "admin123";

// Writes a new database at path. Refuses (false, *error set) when path exists, when the
// name has fewer than 2 or more than 20 bytes or the password fewer than 5 or more than 30
// bytes (GBK), and on any failure; nothing is left at path then. The file appears complete or
// not at all.
bool create_database(const QString& path, const QString& admin_name, const QString& admin_password,
                     QString* error);

// The schema of db/schema.sql: its version (its PRAGMA user_version), the whole text, and the
// part of it that is run again over a database of an earlier version.
int schema_version();
QString schema_sql();
QString schema_upgrade_sql();

// What the start-up found of a database's schema and what its upgrade did.
struct SchemaUpgrade {
    bool ok = false;        // the database has (now) every table, field, trigger and index
    bool upgraded = false;  // an upgrade ran and was committed
    // Every table, field and trigger the program reads and writes through is there, so it can
    // work on this database as it is (at worst without an index); true when ok. False means a
    // save or a list would fail or the order totals would go wrong.
    bool usable = false;
    int error_code = 0;     // SQLite result code of the failure; 0 when the shape was at fault
    QString error;          // the connection's error text, or what cannot be mended
    QStringList unmendable; // "table" or "table.field" that no upgrade can bring into shape
};

// Brings the database of conn up to the current schema when its user_version is lower or when
// it lacks part of it (a file of another tool, or one an earlier build stamped current without
// its totals table). Missing tables and fields are made, a totals view gives way to the table,
// triggers that differ from the schema's are made again, the upgrade part of the schema runs,
// the totals are filled from the charge lines when they cannot be trusted, and the result is
// checked against the schema; only then is the version stamped, all in one transaction, so
// that the database is brought up to date completely or not at all. A database of a later
// version is left alone.
SchemaUpgrade upgrade_schema(Connection& conn);

// upgrade_schema for the tool: true when the database is (now) current; false with *error
// when the upgrade failed and the database is as it was. *upgraded tells whether it ran.
bool upgrade_database(Connection& conn, QString* error, bool* upgraded = nullptr);

}  // namespace wf
