#include "db/create_database.h"

#include "platform/db/db.h"
#include "schema_sql.h"
#include "common/stored_secret.h"
#include "platform/text/text.h"

#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace wf {

namespace {

bool set_error(QString* error, const QString& text)
{
    if (error) *error = text;
    return false;
}

void remove_database_files(const QString& path)
{
    QFile::remove(path);
    QFile::remove(path + QStringLiteral("-journal"));
}

QString sqlite_message(sqlite3* db, int rc)
{
    return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
}

// Writes schema and first user into a new file at path, in one transaction.
bool write_database(const QString& path, const QByteArray& password, const QString& name,
                    const QString& mm, const QString& qx, QString* error)
{
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path.toUtf8().constData(), &db,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        set_error(error, QStringLiteral("Cannot create %1: %2").arg(path, sqlite_message(db, rc)));
        sqlite3_close_v2(db);
        return false;
    }
    auto fail = [&](const QString& what) {
        set_error(error, QStringLiteral("%1: %2").arg(what, QString::fromUtf8(sqlite3_errmsg(db))));
        sqlite3_close_v2(db);
        return false;
    };
    if (sqlite3_key(db, password.constData(), int(password.size())) != SQLITE_OK)
        return fail(QStringLiteral("Cannot set the database key"));
    const QByteArray page_size = "PRAGMA cipher_page_size = " + QByteArray::number(kCipherPageSize);
    if (sqlite3_exec(db, page_size.constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
        return fail(QStringLiteral("Cannot set the page size"));
    if (sqlite3_exec(db, "PRAGMA foreign_keys = ON; BEGIN;", nullptr, nullptr, nullptr) != SQLITE_OK)
        return fail(QStringLiteral("Cannot start writing the database"));
    if (sqlite3_exec(db, db_schema::kSchemaSql, nullptr, nullptr, nullptr) != SQLITE_OK)
        return fail(QStringLiteral("The schema was refused"));

    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "INSERT INTO yhb (id, yh, mm, qx) VALUES (1, ?, ?, ?)", -1, &st,
                           nullptr) != SQLITE_OK)
        return fail(QStringLiteral("Cannot add the first user"));
    const QByteArray n = name.toUtf8(), m = mm.toUtf8(), q = qx.toUtf8();
    sqlite3_bind_text(st, 1, n.constData(), int(n.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 2, m.constData(), int(m.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 3, q.constData(), int(q.size()), SQLITE_TRANSIENT);
    rc = sqlite3_step(st);
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE) return fail(QStringLiteral("Cannot add the first user"));
    if (sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr) != SQLITE_OK)
        return fail(QStringLiteral("Cannot write the database"));
    rc = sqlite3_close(db);
    if (rc != SQLITE_OK) {
        sqlite3_close_v2(db);
        return set_error(error, QStringLiteral("Cannot close %1").arg(path));
    }
    return true;
}

}  // namespace

bool create_database(const QString& path, const QString& admin_name, const QString& admin_password,
                     QString* error)
{
    if (path.isEmpty()) return set_error(error, QStringLiteral("No database path was given."));
    const QFileInfo target(path);
    if (target.exists())
        return set_error(error, QStringLiteral("%1 already exists; it is left as it is.").arg(path));
    const int name_bytes = gbk_length(admin_name);
    if (name_bytes < 2 || name_bytes > 20)
        return set_error(error, QStringLiteral("The user name must have 2 to 20 bytes."));
    const int password_bytes = gbk_length(admin_password);
    if (password_bytes < 5 || password_bytes > 30)
        return set_error(error, QStringLiteral("The password must have 5 to 30 bytes."));
    if (!QDir().mkpath(target.absolutePath()))
        return set_error(error, QStringLiteral("Cannot create the folder %1.").arg(target.absolutePath()));

    // The role text as user management writes it: "1" (administrator) and the time of the save.
    const QString mm = seal_credential(admin_password);
    const QString qx = seal_credential(QStringLiteral("1") + format_datetime_text(datetime_now()));
    if (mm.isEmpty() || qx.isEmpty())
        return set_error(error, QStringLiteral("The credential key could not be opened."));

    // Built under a temporary name and renamed when complete, so that a failure leaves no
    // half-made database where the programs look for one.
    const QString temp = target.absoluteFilePath() + QStringLiteral(".creating");
    remove_database_files(temp);
    QByteArray password = database_password();
    bool ok = !password.isEmpty();
    if (!ok) set_error(error, QStringLiteral("The database password could not be opened."));
    if (ok) ok = write_database(temp, password, admin_name, mm, qx, error);
    if (ok) {
        Connection check;
        ok = check.open(temp, password);
        if (!ok) set_error(error, QStringLiteral("The new database does not open: ") + check.error_text());
    }
    password.fill('\0');
    password.clear();
    if (ok && !QFile::rename(temp, target.absoluteFilePath())) {
        ok = false;
        set_error(error, QStringLiteral("Cannot move the new database to %1.").arg(path));
    }
    if (!ok) remove_database_files(temp);
    return ok;
}

namespace {

constexpr QLatin1String kUpgradeLine("\n-- upgrade ---");

}  // namespace

QString schema_sql()
{
    return QString::fromUtf8(db_schema::kSchemaSql);
}

QString schema_upgrade_sql()
{
    const QString all = schema_sql();
    const qsizetype at = all.indexOf(kUpgradeLine);
    return at < 0 ? QString() : all.mid(at + 1);
}

int schema_version()
{
    static const int version = [] {
        static const QRegularExpression pragma(QStringLiteral("PRAGMA\\s+user_version\\s*=\\s*(\\d+)"),
                                               QRegularExpression::CaseInsensitiveOption);
        const QRegularExpressionMatch m = pragma.match(schema_sql());
        return m.hasMatch() ? m.captured(1).toInt() : 0;
    }();
    return version;
}

bool upgrade_database(Connection& conn, QString* error, bool* upgraded)
{
    if (upgraded) *upgraded = false;
    int current = -1;
    sqlite3_stmt* st = nullptr;
    if (conn.handle() && sqlite3_prepare_v2(conn.handle(), "PRAGMA user_version", -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
        current = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    if (current < 0)
        return set_error(error, conn.handle() ? QString::fromUtf8(sqlite3_errmsg(conn.handle()))
                                              : QStringLiteral("The connection is closed."));
    if (current >= schema_version()) return true;
    Transaction txn(conn);
    if (!txn.begun() ||
        !conn.execute_script(schema_upgrade_sql() +
                             QStringLiteral("\nPRAGMA user_version = %1;").arg(schema_version())) ||
        !txn.commit())
        return set_error(error, conn.error_text());
    if (upgraded) *upgraded = true;
    return true;
}

}  // namespace wf
