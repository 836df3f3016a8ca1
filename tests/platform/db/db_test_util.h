#pragma once
// A fresh installed database in a temporary folder (made by the function that makes the real
// one) with an open connection, for the database layer's tests.
#include "db/create_database.h"
#include "platform/db/db.h"
#include "common/run_directory.h"
#include "common/stored_secret.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace wf::test {

class FreshDatabase {
public:
    FreshDatabase()
    {
        // No stray secrets.ini may change the database password under the test.
        set_run_directory(dir.path());
        path = dir.filePath(QStringLiteral("db/db.accdb"));
        QString error;
        created = create_database(path, QStringLiteral("admin"), QStringLiteral("admin123"), &error);
        EXPECT_TRUE(created) << error.toStdString();
    }
    ~FreshDatabase() { set_run_directory(QString()); }

    QTemporaryDir dir;
    QString path;
    bool created = false;
};

// Runs SQL that must succeed (test set-up).
inline void must_execute(Connection& c, const QString& sql, const QVariantList& params = {})
{
    ASSERT_TRUE(c.execute(sql, params)) << sql.toStdString() << "\n" << c.error_text().toStdString();
}

// The first column of the first row of a query, as an integer (-1 when there is none).
inline qint64 scalar(Connection& c, const QString& sql, const QVariantList& params = {})
{
    RecordSet rs(&c);
    if (!rs.open_sql(sql, params) || rs.eof()) return -1;
    return rs.integer(0);
}

inline qint64 add_customer(Connection& c, const QString& plate, const QString& remark = {})
{
    c.execute(QStringLiteral("INSERT INTO khb (khmc, bz) VALUES (?, ?)"),
              {plate, remark.isEmpty() ? QVariant() : QVariant(remark)});
    return c.last_insert_id();
}

inline qint64 add_order(Connection& c, qint64 customer, const QString& remark = {})
{
    c.execute(QStringLiteral("INSERT INTO wxd (kh_id, jdrq, bz) VALUES (?, '2024-03-05 00:00:00', ?)"),
              {customer, remark.isEmpty() ? QVariant() : QVariant(remark)});
    return c.last_insert_id();
}

inline qint64 add_line(Connection& c, qint64 order, double amount)
{
    c.execute(QStringLiteral("INSERT INTO sfmx (wxd_id, sfxm, sl, dj, je) VALUES (?, 'x', 1, ?, ?)"),
              {order, amount, amount});
    return c.last_insert_id();
}

}  // namespace wf::test
