#pragma once
// Creates the installed database: an SQLCipher file under the database password holding the
// schema of db/schema.sql and the first user (id 1, an administrator). Used by wf_makedb and by
// every test that needs a fresh database, so both get the very same schema.
#include <QString>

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

// Brings the database of conn up to the current schema when its user_version is lower: the
// upgrade part and the new version in one transaction, so that it is done completely or not at
// all. True when the database is (now) current; false with *error (the connection's error text)
// when the upgrade failed and the database is as it was. *upgraded tells whether it ran.
bool upgrade_database(Connection& conn, QString* error, bool* upgraded = nullptr);

}  // namespace wf
