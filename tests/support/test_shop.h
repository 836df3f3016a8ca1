#pragma once
// The test shop: a throwaway run directory with the installed database, opened as the main
// window's shared connection, the app state reset around it, and rows put straight into the
// tables (test_database.h). Window tests open one per case: open() from init(), close() from
// cleanup(), or the constructor that opens at once (the destructor closes).
#include "app/shell/app_state.h"
#include "platform/db/db.h"
#include "tests/support/test_database.h"
#include "tests/support/test_run_dir.h"

#include <QString>
#include <QVariant>

#include <memory>

namespace wf::test {

class TestShop {
public:
    enum class OpenNow { no, yes };
    explicit TestShop(OpenNow now = OpenNow::no)
    {
        if (now == OpenNow::yes) open();
    }
    ~TestShop() { close(); }
    TestShop(const TestShop&) = delete;
    TestShop& operator=(const TestShop&) = delete;

    // The app state reset (no user logged in) and a fresh run directory with its database, not
    // opened: for tests of the code that opens it. False, with error(), when something failed.
    bool open_run_dir()
    {
        close();
        reset_app_state();
        dir_ = std::make_unique<TestRunDir>();
        if (!dir_->ok()) {
            error_ = QStringLiteral("run directory: ") + dir_->error();
            return false;
        }
        if (!dir_->has_database()) {
            error_ = QStringLiteral("run directory without a database");
            return false;
        }
        app_state().database_path = dir_->database_path();
        return true;
    }

    // open_run_dir() and the database as the shared connection. False, with error(), when
    // something failed.
    bool open()
    {
        if (!open_run_dir())
            return false;
        conn_ = std::make_unique<Connection>();
        if (!connect_database(*conn_, dir_->database_path())) {
            error_ = QStringLiteral("database: ") + conn_->error_text();
            return false;
        }
        // Nothing here must survive a power cut: without waiting for the disk after every
        // commit, a set-up of a few dozen rows takes milliseconds instead of a tenth of a second.
        // What the code under test sees of its writes is the same.
        if (!conn_->execute(QStringLiteral("PRAGMA synchronous = OFF"))) {
            error_ = QStringLiteral("database: ") + conn_->error_text();
            return false;
        }
        app_state().shared_connection = conn_.get();
        return true;
    }

    // The connection closed, the run directory removed, the app state reset.
    void close()
    {
        if (!dir_ && !conn_) return;
        app_state().shared_connection = nullptr;
        conn_.reset();
        dir_.reset();
        reset_app_state();
    }

    bool ok() const { return conn_ && app_state().shared_connection == conn_.get(); }
    QString error() const { return error_; }
    TestRunDir& dir() { return *dir_; }
    const TestRunDir& dir() const { return *dir_; }
    Connection& conn() { return *conn_; }

    // The logged-in role, sealed as the user window stores it.
    static void set_administrator(bool admin) { app_state().current_user_role = sealed_role(admin); }

    int add_customer(const QString& plate, const QString& name = QString(), const QString& phone = QString(),
                     const QString& model = QString())
    {
        return test::add_customer(*conn_, CustomerRow{plate, name, phone, model, QString()});
    }
    // Customers 1..n with plates "京A00001".., owners "客户n" and phones "1380000000n".
    void add_customers(int n)
    {
        for (int i = 1; i <= n; ++i)
            add_customer(QStringLiteral("京A%1").arg(i, 5, 10, QLatin1Char('0')), QStringLiteral("客户%1").arg(i),
                         QStringLiteral("138%1").arg(i, 8, 10, QLatin1Char('0')));
    }
    int add_order(int customer_id, const QString& remark = QString())
    {
        return test::add_order(*conn_, customer_id, remark, QStringLiteral("2025-01-02 00:00:00"));
    }
    int add_user(const QString& name, const QString& password, bool admin)
    {
        return test::add_user(*conn_, name, password, admin);
    }

    // The price list the order-window tests pick from: categories 保养 (1) and 维修 (2), and the
    // items 机油 jy, 保养工时 bygs, 保养套餐 bytc (保养) and 刹车片 scp (维修). False when a row
    // could not be written.
    bool add_price_list()
    {
        const char* const rows[] = {
            "insert into xmfl (flmc, px) values ('保养', 1)",
            "insert into xmfl (flmc, px) values ('维修', 2)",
            "insert into sfxmlb (xmmc, flid, ggxh, dw, dj, bz, kssr) values ('机油', 1, '5W-30', '桶', 12.35, '原厂', 'jy')",
            "insert into sfxmlb (xmmc, flid, ggxh, dw, dj, bz, kssr) values ('保养工时', 1, '小保养', '次', 35, NULL, 'bygs')",
            "insert into sfxmlb (xmmc, flid, ggxh, dw, dj, bz, kssr) values ('保养套餐', 1, '大保养', '次', 399.5, '含机滤', 'bytc')",
            "insert into sfxmlb (xmmc, flid, ggxh, dw, dj, bz, kssr) values ('刹车片', 2, '前轮', '副', 12.5, NULL, 'scp')",
        };
        for (const char* sql : rows)
            if (!conn_->execute(QString::fromUtf8(sql)))
                return false;
        return true;
    }

    // One value of khb as SQLite holds it; a null QVariant for NULL.
    QVariant field(int id, const QString& name)
    {
        RecordSet rs(conn_.get());
        if (!rs.open_sql(QStringLiteral("select %1 from khb where id = ?").arg(name), {id}) || rs.eof())
            return QStringLiteral("<no record>");
        return rs.is_null(0) ? QVariant() : QVariant(rs.text(0));
    }
    // The first column of the first row as an integer; -1 when there is none.
    int count(const QString& sql, const QVariantList& params = {}) { return int(scalar(*conn_, sql, params)); }

private:
    std::unique_ptr<TestRunDir> dir_;
    std::unique_ptr<Connection> conn_;
    QString error_;
};

}  // namespace wf::test
