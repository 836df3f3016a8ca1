#pragma once
// A fresh installed database in a temporary folder (made by the function that makes the real
// one), for the database layer's tests; rows go in through the test shop's helpers.
#include "db/create_database.h"
#include "platform/db/db.h"
#include "common/run_directory.h"
#include "common/stored_secret.h"
#include "tests/support/test_database.h"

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

// A customer with its plate and, when one is given, its remark.
inline qint64 add_customer(Connection& c, const QString& plate, const QString& remark = {})
{
    return test::add_customer(c, CustomerRow{plate, {}, {}, {}, remark.isEmpty() ? QString() : remark});
}

}  // namespace wf::test
