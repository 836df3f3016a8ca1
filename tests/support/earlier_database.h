#pragma once
// Database files of the shapes that earlier builds and other tools left behind, under the
// database password, for the tests of the schema upgrade. Each holds customer 7 with order 3
// (lines of 91.5 and 8.5) and order 4 (one line of 20); where a version 0 file has a totals
// table, its rows are stale on purpose.
#include "common/stored_secret.h"
#include "db/create_database.h"

#include <sqlite3.h>

#include <QString>

namespace wf::test {

enum class EarlierSchema {
    // Version 0: the schema's tables without the totals table, no triggers, no indexes.
    version0_without_totals,
    // Version 0: the schema's tables with a totals table that nothing kept up to date.
    version0_with_totals,
    // Version 0: the whole schema, its triggers included, but totals that another tool wrote
    // past them.
    version0_with_triggers,
    // Version 0, tables of another tool: the totals a grouped view, no AUTOINCREMENT, some
    // fields missing (wxd.xgr, wxd.xgrq, dyjsz.db3), sz's field named otherwise.
    other_tool,
    // As other_tool, and wxd also lacks kdsj, whose default (the time of the insert) no
    // ALTER TABLE can add.
    other_tool_without_kdsj,
    // Version 1 of the first builds: index wxd_id where wxd_list and wxd_kh_id now stand.
    version1,
    // Stamped current (version 2) but without the totals table: what the earlier upgrade left
    // of version0_without_totals (its triggers then wrote into a table that was not there).
    stamped_without_totals,
    // Stamped current, but the totals triggers of an earlier build under today's names: a
    // change of a line's amount or order that its update trigger misses, a first line its
    // insert trigger adds to no row; the totals they kept are wrong.
    stamped_with_older_triggers,
};

namespace earlier_detail {

inline QString schema_tables()
{
    const QString all = schema_sql();
    return all.left(all.indexOf(QStringLiteral("\n-- upgrade ---")));
}

inline QString other_tool_tables(bool with_kdsj)
{
    return QStringLiteral(
               "CREATE TABLE khb (id INTEGER PRIMARY KEY, khmc TEXT, qcxh TEXT, VIN TEXT, fdjhm TEXT,"
               " zsxm TEXT, lxdh TEXT, bz TEXT, lxrdz TEXT, ycrq DATETIME);"
               "CREATE TABLE wxd (id INTEGER PRIMARY KEY, kh_id INTEGER REFERENCES khb (id), jdrq DATETIME,"
               " bz TEXT, fwxm TEXT, zffs TEXT, czy TEXT, gls INTEGER, xcby INTEGER,%1 zf BOOLEAN DEFAULT 0);"
               "CREATE TABLE sfmx (ID INTEGER PRIMARY KEY, wxd_id INTEGER REFERENCES wxd (id) ON DELETE CASCADE,"
               " sfxm TEXT, xh TEXT, sl DOUBLE, dw TEXT, dj DOUBLE, je DOUBLE, bz TEXT);"
               "CREATE VIEW sfmx_hj AS SELECT wxd_id, sum(je) AS hj FROM sfmx GROUP BY wxd_id;"
               "CREATE TABLE xmfl (id INTEGER PRIMARY KEY, flmc TEXT, px INTEGER);"
               "CREATE TABLE sfxmlb (id INTEGER PRIMARY KEY, xmmc TEXT, flid INTEGER, ggxh TEXT, dw TEXT,"
               " dj DOUBLE, bz TEXT, kssr TEXT);"
               "CREATE TABLE fwxm (id INTEGER PRIMARY KEY, xmmc TEXT, bybj BOOLEAN);"
               "CREATE TABLE yhb (id INTEGER PRIMARY KEY, yh TEXT, mm TEXT, qx TEXT);"
               "CREATE TABLE dyjsz (dyj TEXT, zzlx INTEGER, zzfx INTEGER, sfdyewm BOOLEAN, bdhs INTEGER,"
               " sbj INTEGER, xbj INTEGER, zbj INTEGER, ybj INTEGER, bt TEXT, ewm BLOB, db1 TEXT, db2 TEXT);"
               "CREATE TABLE sz (hours DOUBLE);"
               "INSERT INTO sz VALUES (24);"
               "INSERT INTO dyjsz (zzlx, bdhs, db1) VALUES (2, 10, '某某汽修');")
        .arg(with_kdsj ? QStringLiteral(" kdsj DATETIME DEFAULT (datetime('now', 'localtime')),") : QString());
}

inline QString script(EarlierSchema shape)
{
    QString sql;
    switch (shape) {
    case EarlierSchema::version0_without_totals:
        sql = schema_tables() + QStringLiteral("DROP TABLE sfmx_hj; PRAGMA user_version = 0;");
        break;
    case EarlierSchema::version0_with_totals:
        sql = schema_tables() + QStringLiteral("PRAGMA user_version = 0;"
                                               "INSERT INTO sfmx_hj VALUES (3, 1), (9, 5);");
        break;
    case EarlierSchema::version0_with_triggers:
        sql = schema_sql() + QStringLiteral("PRAGMA user_version = 0;");
        break;
    case EarlierSchema::other_tool:
        sql = other_tool_tables(true);
        break;
    case EarlierSchema::other_tool_without_kdsj:
        sql = other_tool_tables(false);
        break;
    case EarlierSchema::version1:
        sql = schema_sql() + QStringLiteral("DROP INDEX wxd_list; DROP INDEX wxd_kh_id;"
                                            "CREATE INDEX wxd_id ON wxd (id); PRAGMA user_version = 1;");
        break;
    case EarlierSchema::stamped_without_totals:
        sql = schema_sql() + QStringLiteral("DROP TABLE sfmx_hj;");
        break;
    case EarlierSchema::stamped_with_older_triggers:
        sql = schema_sql() + QStringLiteral(
            "DROP TRIGGER sfmx_hj_after_insert; DROP TRIGGER sfmx_hj_after_update;"
            "DROP TRIGGER sfmx_hj_after_delete;"
            "CREATE TRIGGER sfmx_hj_after_insert AFTER INSERT ON sfmx\n"
            "BEGIN\n"
            "    UPDATE sfmx_hj SET hj = hj + NEW.je WHERE wxd_id = NEW.wxd_id;\n"
            "END;"
            "CREATE TRIGGER sfmx_hj_after_update AFTER UPDATE OF je ON sfmx\n"
            "BEGIN\n"
            "    UPDATE sfmx_hj SET hj = hj - OLD.je + NEW.je WHERE wxd_id = NEW.wxd_id;\n"
            "END;"
            "CREATE TRIGGER sfmx_hj_after_delete AFTER DELETE ON sfmx\n"
            "BEGIN\n"
            "    DELETE FROM sfmx_hj WHERE wxd_id = OLD.wxd_id;\n"
            "END;");
        break;
    }
    // Rows put in directly; with no totals table the triggers (where there are any) are
    // dropped first, as their inserts would fail.
    if (shape == EarlierSchema::stamped_without_totals)
        sql += QStringLiteral("DROP TRIGGER sfmx_hj_after_insert;");
    sql += QStringLiteral(
        "INSERT INTO khb (id, khmc) VALUES (7, '京A12345');"
        "INSERT INTO wxd (id, kh_id, jdrq) VALUES (3, 7, '2024-03-05 00:00:00');"
        "INSERT INTO wxd (id, kh_id, jdrq) VALUES (4, 7, '2024-03-06 00:00:00');"
        "INSERT INTO sfmx (wxd_id, sfxm, je) VALUES (3, '机油', 91.5);"
        "INSERT INTO sfmx (wxd_id, sfxm, je) VALUES (3, '工时', 8.5);"
        "INSERT INTO sfmx (wxd_id, sfxm, je) VALUES (4, '洗车', 20);");
    if (shape == EarlierSchema::version0_with_triggers)
        sql += QStringLiteral("UPDATE sfmx_hj SET hj = 1 WHERE wxd_id = 3; INSERT INTO sfmx_hj VALUES (9, 5);");
    if (shape == EarlierSchema::stamped_without_totals)
        sql += QStringLiteral(
            "CREATE TRIGGER sfmx_hj_after_insert AFTER INSERT ON sfmx WHEN NEW.wxd_id IS NOT NULL\n"
            "BEGIN\n"
            "    DELETE FROM sfmx_hj WHERE wxd_id = NEW.wxd_id;\n"
            "    INSERT INTO sfmx_hj (wxd_id, hj)\n"
            "        SELECT wxd_id, sum(je) FROM sfmx WHERE wxd_id = NEW.wxd_id GROUP BY wxd_id;\n"
            "END;");
    return sql;
}

}  // namespace earlier_detail

// Writes a database of that shape at path (SQLCipher's default page size, as the first builds
// had it). False when it could not be made.
inline bool make_earlier_database(const QString& path, EarlierSchema shape)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
        sqlite3_close(db);
        return false;
    }
    QByteArray password = database_password();
    const QByteArray key = "PRAGMA key = '" + QByteArray(password).replace('\'', "''") + "';";
    password.fill('\0');
    const bool ok = sqlite3_exec(db, key.constData(), nullptr, nullptr, nullptr) == SQLITE_OK &&
                    sqlite3_exec(db, earlier_detail::script(shape).toUtf8().constData(), nullptr, nullptr,
                                 nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

}  // namespace wf::test
