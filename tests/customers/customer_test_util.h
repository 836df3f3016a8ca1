#pragma once
// A fresh installed database opened as the main window's shared connection, a logged-in role,
// and customers and orders put straight into the tables.
#include "app/shell/app_state.h"
#include "platform/db/db.h"
#include "platform/ui/dialogs.h"
#include "tests/support/scripted_dialogs.h"
#include "common/stored_secret.h"
#include "tests/support/test_run_dir.h"

#include <QString>
#include <QVariant>
#include <QtTest>

#include <memory>

namespace customers_test {

class Shop {
public:
    Shop()
    {
        wf::reset_app_state();
        if (dir_.ok() && dir_.has_database() && wf::connect_database(conn_, dir_.database_path()))
            wf::app_state().shared_connection = &conn_;
        set_administrator(true);
    }
    ~Shop() { wf::app_state().shared_connection = nullptr; }

    bool ok() const { return wf::app_state().shared_connection == &conn_; }
    wf::Connection& conn() { return conn_; }
    const wf::test::TestRunDir& dir() const { return dir_; }

    // The sealed role value as the user window stores it: the role digit and the save time.
    static void set_administrator(bool admin)
    {
        wf::app_state().current_user_role =
            wf::seal_credential((admin ? QStringLiteral("1") : QStringLiteral("0")) +
                                QStringLiteral("2025-01-01 08:00:00"));
    }

    int add_customer(const QString& plate, const QString& name = QString(),
                     const QString& phone = QString(), const QString& model = QString())
    {
        auto text = [](const QString& s) { return s.isNull() ? QVariant() : QVariant(s); };
        if (!conn_.execute(QStringLiteral("insert into khb (khmc, zsxm, lxdh, qcxh) values (?, ?, ?, ?)"),
                           {plate, text(name), text(phone), text(model)}))
            return 0;
        return int(conn_.last_insert_id());
    }
    // Customers 1..n with plates "京A00001".. and phones "1380000000n".
    void add_customers(int n)
    {
        for (int i = 1; i <= n; ++i)
            add_customer(QStringLiteral("京A%1").arg(i, 5, 10, QLatin1Char('0')),
                         QStringLiteral("客户%1").arg(i), QStringLiteral("138%1").arg(i, 8, 10, QLatin1Char('0')));
    }
    int add_order(int customer_id)
    {
        if (!conn_.execute(QStringLiteral("insert into wxd (kh_id, jdrq) values (?, '2025-01-02 00:00:00')"),
                           {customer_id}))
            return 0;
        return int(conn_.last_insert_id());
    }

    // One value of khb as SQLite holds it; a null QVariant for NULL.
    QVariant field(int id, const QString& name)
    {
        wf::RecordSet rs(&conn_);
        if (!rs.open_sql(QStringLiteral("select %1 from khb where id = ?").arg(name), {id}) || rs.eof())
            return QStringLiteral("<no record>");
        return rs.is_null(0) ? QVariant() : QVariant(rs.text(0));
    }
    int count(const QString& sql, const QVariantList& params = {})
    {
        wf::RecordSet rs(&conn_);
        if (!rs.open_sql(sql, params) || rs.eof()) return -1;
        return int(rs.integer(0));
    }

private:
    wf::test::TestRunDir dir_;
    wf::Connection conn_;
};

// The one box of a failed save: `message`, then the connection's error text (which contains
// `detail`), titled "错误" with the error icon.
inline void check_failure_box(const wf::test::ScriptedDialogs& dialogs, const QString& message,
                              const QString& detail = QString())
{
    QCOMPARE(dialogs.boxes().size(), 1);
    const auto box = dialogs.boxes()[0];
    QVERIFY2(box.text.startsWith(message) && box.text.size() > message.size(), qPrintable(box.text));
    QVERIFY2(box.text.contains(detail), qPrintable(box.text));
    QCOMPARE(box.title, QStringLiteral("错误"));
    QCOMPARE(box.icon, wf::Icon::error);
}

// A save the database refuses: `plate` and `phone` typed into the window, `save` run, and the
// failure box checked as above. The window stays open with what was typed, and no transaction
// is left open. A failed check returns from here only: the caller stops on
// QTest::currentTestFailed().
template <typename Window, typename Save>
void check_refused_save(Shop& shop, Window& window, Save save, const QString& plate, const QString& phone,
                        const QString& message, const QString& detail)
{
    window.ui()->车牌号码编辑框->setText(plate);
    window.ui()->联系电话编辑框->setText(phone);
    {
        wf::test::ScriptedDialogs dialogs;
        dialogs.answer(wf::Answer::ok);
        save();
        check_failure_box(dialogs, message, detail);
    }
    QVERIFY(window.isVisible());
    QCOMPARE(window.ui()->车牌号码编辑框->text(), plate);
    QCOMPARE(window.ui()->联系电话编辑框->text(), phone);
    QVERIFY(!shop.conn().in_transaction());
}

}  // namespace customers_test
