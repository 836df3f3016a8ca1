#include "db/create_database.h"

#include "platform/db/db.h"
#include "schema_sql.h"
#include "common/stored_secret.h"
#include "platform/text/text.h"

#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QMap>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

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

namespace {

// The parts of a schema that the upgrade compares: tables with their fields, triggers and
// indexes, by name without regard to case (as SQLite names them).
struct FieldDef {
    QString name;
    QString type;
    QString default_value;  // as table_info gives it; empty when none
    bool not_null = false;
    bool key = false;
};

struct TableDef {
    QString name;
    QString sql;
    QList<FieldDef> fields;
};

struct SchemaShape {
    QList<TableDef> tables;
    QMap<QString, QString> kinds;     // lower-case name -> "table", "view", "index", "trigger"
    QMap<QString, QString> sql;       // lower-case name -> its CREATE text
    QMap<QString, QSet<QString>> fields;  // lower-case table -> lower-case field names
    QStringList triggers;             // names, as written
    QStringList indexes;
    bool read = false;                // false when the schema could not be read
};

// The totals table holds nothing of its own: it is filled from the charge lines whenever its
// contents cannot be trusted, so a view of that name may give way to it.
const QString kTotalsTable = QStringLiteral("sfmx_hj");

QString column_text(sqlite3_stmt* st, int i)
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
    return text ? QString::fromUtf8(text) : QString();
}

// The CREATE texts SQLite keeps are normalised the same way whichever program made them, but
// spacing may differ between tools.
QString simplified_sql(const QString& sql) { return sql.simplified(); }

SchemaShape read_shape(sqlite3* db, bool with_field_details)
{
    SchemaShape shape;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db,
                           "SELECT type, name, sql FROM sqlite_master WHERE name NOT LIKE 'sqlite\\_%' "
                           "ESCAPE '\\' ORDER BY rowid",
                           -1, &st, nullptr) != SQLITE_OK) {
        sqlite3_finalize(st);
        return shape;
    }
    int rc;
    QStringList tables;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        const QString type = column_text(st, 0);
        const QString name = column_text(st, 1);
        shape.kinds.insert(name.toLower(), type);
        shape.sql.insert(name.toLower(), column_text(st, 2));
        if (type == QLatin1String("table")) tables.append(name);
        else if (type == QLatin1String("trigger")) shape.triggers.append(name);
        else if (type == QLatin1String("index")) shape.indexes.append(name);
    }
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE) return shape;

    for (const QString& table : tables) {
        TableDef def{table, shape.sql.value(table.toLower()), {}};
        QSet<QString>& names = shape.fields[table.toLower()];
        const QByteArray pragma = "PRAGMA table_info(\"" + table.toUtf8().replace('"', "\"\"") + "\")";
        if (sqlite3_prepare_v2(db, pragma.constData(), -1, &st, nullptr) != SQLITE_OK) {
            sqlite3_finalize(st);
            return shape;
        }
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            FieldDef f;
            f.name = column_text(st, 1);
            names.insert(f.name.toLower());
            if (with_field_details) {
                f.type = column_text(st, 2);
                f.not_null = sqlite3_column_int(st, 3) != 0;
                f.default_value = column_text(st, 4);
                f.key = sqlite3_column_int(st, 5) != 0;
                def.fields.append(f);
            }
        }
        sqlite3_finalize(st);
        if (rc != SQLITE_DONE) return shape;
        shape.tables.append(def);
    }
    shape.read = true;
    return shape;
}

// The current schema as a new database has it, read once from a database in memory.
const SchemaShape& reference_shape()
{
    static const SchemaShape shape = [] {
        SchemaShape s;
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK &&
            sqlite3_exec(db, db_schema::kSchemaSql, nullptr, nullptr, nullptr) == SQLITE_OK)
            s = read_shape(db, true);
        sqlite3_close(db);
        return s;
    }();
    return shape;
}

// What a database lacks of the current schema.
struct SchemaGaps {
    QStringList missing_tables;   // absent, or a view in place of the totals table
    QStringList foreign_objects;  // the name of a table taken by something else
    QList<QPair<QString, FieldDef>> missing_fields;
    QStringList stale_triggers;   // absent, or different from the schema's
    QStringList missing_indexes;

    bool usable() const
    {
        return missing_tables.isEmpty() && foreign_objects.isEmpty() && missing_fields.isEmpty() &&
               stale_triggers.isEmpty();
    }
    bool complete() const { return usable() && missing_indexes.isEmpty(); }
};

SchemaGaps compare_shapes(const SchemaShape& want, const SchemaShape& have)
{
    SchemaGaps gaps;
    for (const TableDef& table : want.tables) {
        const QString key = table.name.toLower();
        const QString kind = have.kinds.value(key);
        if (kind.isEmpty() || (kind == QLatin1String("view") && key == kTotalsTable)) {
            gaps.missing_tables.append(table.name);
            continue;
        }
        if (kind != QLatin1String("table")) {
            gaps.foreign_objects.append(table.name);
            continue;
        }
        const QSet<QString> present = have.fields.value(key);
        for (const FieldDef& f : table.fields)
            if (!present.contains(f.name.toLower()))
                gaps.missing_fields.append({table.name, f});
    }
    for (const QString& trigger : want.triggers) {
        const QString key = trigger.toLower();
        if (have.kinds.value(key) != QLatin1String("trigger") ||
            simplified_sql(have.sql.value(key)) != simplified_sql(want.sql.value(key)))
            gaps.stale_triggers.append(trigger);
    }
    for (const QString& index : want.indexes)
        if (have.kinds.value(index.toLower()) != QLatin1String("index"))
            gaps.missing_indexes.append(index);
    return gaps;
}

int read_user_version(sqlite3* db)
{
    int version = -1;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
        version = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    return version;
}

QString quoted(const QString& name)
{
    QString q = name;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

// ALTER TABLE ... ADD COLUMN for a missing field; empty when SQLite cannot add it that way (a
// key, or a required field without a default).
QString add_field_sql(const QString& table, const FieldDef& f)
{
    if (f.key || (f.not_null && f.default_value.isEmpty()))
        return QString();
    QString sql = QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(quoted(table), quoted(f.name));
    if (!f.type.isEmpty()) sql += QLatin1Char(' ') + f.type;
    if (f.not_null) sql += QStringLiteral(" NOT NULL");
    if (!f.default_value.isEmpty()) sql += QStringLiteral(" DEFAULT ") + f.default_value;
    return sql;
}

QStringList gap_names(const SchemaGaps& gaps)
{
    QStringList names = gaps.missing_tables + gaps.foreign_objects;
    for (const auto& [table, field] : gaps.missing_fields)
        names.append(table + QLatin1Char('.') + field.name);
    return names + gaps.stale_triggers + gaps.missing_indexes;
}

// The upgrade itself, inside the caller's transaction. False with r's error on failure.
bool run_upgrade(Connection& conn, const SchemaShape& want, int version, SchemaUpgrade& r)
{
    auto db_failure = [&] {
        r.error = conn.error_text();
        r.error_code = conn.error_code() & 0xff;
        return false;
    };
    const SchemaShape have = read_shape(conn.handle(), false);
    if (!have.read) {
        r.error = QString::fromUtf8(sqlite3_errmsg(conn.handle()));
        r.error_code = sqlite3_errcode(conn.handle()) & 0xff;
        return false;
    }
    const SchemaGaps gaps = compare_shapes(want, have);
    if (!gaps.foreign_objects.isEmpty()) {
        r.unmendable = gaps.foreign_objects;
        r.error = QStringLiteral("Another kind of object has the name of a table: ") +
                  gaps.foreign_objects.join(QStringLiteral(", "));
        return false;
    }
    // Totals that were not kept by the schema's own triggers cannot be trusted, nor those of a
    // file that no build of this program has stamped (version 0: another tool's).
    bool refill_totals = !gaps.stale_triggers.isEmpty() || version < 1;
    for (const QString& table : gaps.missing_tables) {
        const QString key = table.toLower();
        if (have.kinds.value(key) == QLatin1String("view") &&
            !conn.execute(QStringLiteral("DROP VIEW %1").arg(quoted(table))))
            return db_failure();
        const auto def = std::find_if(want.tables.begin(), want.tables.end(),
                                      [&](const TableDef& t) { return t.name == table; });
        if (!conn.execute(def->sql))
            return db_failure();
        refill_totals = refill_totals || key == kTotalsTable;
    }
    for (const auto& [table, field] : gaps.missing_fields) {
        const QString sql = add_field_sql(table, field);
        if (sql.isEmpty() || !conn.execute(sql)) {
            // SQLite refuses some defaults (an expression) for an added field; the error code
            // then says nothing of the file.
            if (!sql.isEmpty() && (conn.error_code() & 0xff) != SQLITE_ERROR)
                return db_failure();
            r.unmendable.append(table + QLatin1Char('.') + field.name);
            r.error = QStringLiteral("The field %1.%2 cannot be added to the existing table.")
                          .arg(table, field.name);
            return false;
        }
    }
    // A trigger of the schema's name but another body is made again by the upgrade part.
    for (const QString& trigger : gaps.stale_triggers)
        if (!conn.execute(QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(quoted(trigger))))
            return db_failure();
    if (!conn.execute_script(schema_upgrade_sql()))
        return db_failure();
    if (refill_totals &&
        (!conn.execute(QStringLiteral("DELETE FROM sfmx_hj")) ||
         !conn.execute(QStringLiteral("INSERT INTO sfmx_hj (wxd_id, hj) SELECT wxd_id, sum(je) FROM sfmx "
                                      "WHERE wxd_id IS NOT NULL GROUP BY wxd_id"))))
        return db_failure();
    // Stamped only when the result is the current schema.
    const SchemaShape now = read_shape(conn.handle(), false);
    const SchemaGaps left = compare_shapes(want, now);
    if (!now.read || !left.complete()) {
        r.unmendable = gap_names(left);
        r.error = QStringLiteral("The upgraded database still lacks: ") + r.unmendable.join(QStringLiteral(", "));
        return false;
    }
    if (!conn.execute(QStringLiteral("PRAGMA user_version = %1").arg(schema_version())))
        return db_failure();
    return true;
}

}  // namespace

SchemaUpgrade upgrade_schema(Connection& conn)
{
    SchemaUpgrade r;
    sqlite3* db = conn.handle();
    if (!db) {
        r.error = QStringLiteral("The connection is closed.");
        r.error_code = SQLITE_MISUSE;
        return r;
    }
    const SchemaShape& want = reference_shape();
    if (!want.read) {
        r.error = QStringLiteral("The schema of this build cannot be read.");
        r.error_code = SQLITE_INTERNAL;
        return r;
    }
    // What the database is now; when it is current (or newer) nothing is written.
    auto check = [&](SchemaUpgrade& out) {
        const int version = read_user_version(db);
        const SchemaShape have = read_shape(db, false);
        if (version < 0 || !have.read) {
            out.error = QString::fromUtf8(sqlite3_errmsg(db));
            out.error_code = sqlite3_errcode(db) & 0xff;
            return false;
        }
        const SchemaGaps gaps = compare_shapes(want, have);
        out.usable = gaps.usable();
        out.ok = version > schema_version() || (version == schema_version() && gaps.complete());
        if (version > schema_version()) out.usable = true;  // a later build's: not ours to judge
        return true;
    };
    if (!check(r) || r.ok)
        return r;

    {
        Transaction txn(conn);
        bool done = txn.begun();
        if (!done) {
            r.error = conn.error_text();
            r.error_code = conn.error_code() & 0xff;
        }
        if (done) {
            // Another computer may have brought it up to date while this one waited.
            SchemaUpgrade again;
            if (check(again) && again.ok) {
                txn.rollback();
                return again;
            }
            done = run_upgrade(conn, want, read_user_version(db), r) && txn.commit();
            if (!done && r.error.isEmpty()) {
                r.error = conn.error_text();
                r.error_code = conn.error_code() & 0xff;
            }
        }
        if (done) {
            r.ok = r.usable = r.upgraded = true;
            r.error.clear();
            r.error_code = 0;
            return r;
        }
    }
    // Rolled back: the database is as it was (or as another computer has just left it).
    SchemaUpgrade after;
    if (check(after)) {
        if (after.ok)
            return after;
        r.usable = after.usable;
    }
    return r;
}

bool upgrade_database(Connection& conn, QString* error, bool* upgraded)
{
    const SchemaUpgrade r = upgrade_schema(conn);
    if (upgraded) *upgraded = r.upgraded;
    if (!r.ok && error) *error = r.error;
    return r.ok;
}

}  // namespace wf
