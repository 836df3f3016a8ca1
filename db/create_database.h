#pragma once
// Creates the installed database: an SQLCipher file under the database password holding the
// schema of db/schema.sql and the first user (id 1, an administrator). Used by wf_makedb and by
// every test that needs a fresh database, so both get the very same schema.
#include <QString>

namespace wf {

// The first user's defaults, given in the README; the shop is told to change the password.
inline constexpr const char* kDefaultAdminName = "admin";
inline constexpr const char* kDefaultAdminPassword = "admin123";

// Writes a new database at path. Refuses (false, *error set) when path exists, when the
// name has fewer than 2 or more than 20 bytes or the password fewer than 5 or more than 30
// bytes (GBK), and on any failure; nothing is left at path then. The file appears complete or
// not at all.
bool create_database(const QString& path, const QString& admin_name, const QString& admin_password,
                     QString* error);

}  // namespace wf
