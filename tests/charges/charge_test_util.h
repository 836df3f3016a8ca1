#pragma once
// The price-list tests' shop: a fresh installed database opened as the main window's shared
// connection, a logged-in role, categories and items put straight into the tables, and a way to
// make the database refuse a write.
#include "app/shell/app_state.h"
#include "common/stored_secret.h"
#include "platform/db/db.h"
#include "tests/support/test_run_dir.h"

#include <QString>
#include <QVariant>

namespace charges_test {

class Shop {
public:
    Shop()
    {
        wf::reset_app_state();
        if (dir_.ok() && dir_.has_database() && wf::connect_database(conn_, dir_.database_path())) {
            wf::app_state().shared_connection = &conn_;
            wf::app_state().database_path = dir_.database_path();
        }
        set_administrator(true);
    }
    ~Shop()
    {
        wf::app_state().shared_connection = nullptr;
        wf::reset_app_state();
    }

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

    int add_category(const QString& name, int px)
    {
        if (!conn_.execute(QStringLiteral("insert into xmfl (flmc, px) values (?, ?)"), {name, px}))
            return 0;
        return int(conn_.last_insert_id());
    }
    int add_item(const QString& name, int flid, double price = 0, const QString& spec = QString(),
                 const QString& unit = QString(), const QString& code = QString())
    {
        if (!conn_.execute(QStringLiteral("insert into sfxmlb (xmmc, flid, ggxh, dw, dj, kssr) "
                                          "values (?, ?, ?, ?, ?, ?)"),
                           {name, flid, spec, unit, price, code}))
            return 0;
        return int(conn_.last_insert_id());
    }

    // The first value of the first row as text; "<none>" when there is no row, "<null>" for NULL.
    QString value(const QString& sql, const QVariantList& params = {})
    {
        wf::RecordSet rs(&conn_);
        if (!rs.open_sql(sql, params) || rs.eof())
            return QStringLiteral("<none>");
        return rs.is_null(0) ? QStringLiteral("<null>") : rs.text(0);
    }
    // Each row's columns joined by "|", one text per row.
    QStringList rows(const QString& sql, const QVariantList& params = {})
    {
        QStringList out;
        wf::RecordSet rs(&conn_);
        if (!rs.open_sql(sql, params))
            return {QStringLiteral("<failed>")};
        for (; !rs.eof(); rs.move_next()) {
            QStringList fields;
            for (int i = 0; i < rs.field_count(); ++i)
                fields << rs.text(i);
            out << fields.join(QLatin1Char('|'));
        }
        return out;
    }

    // From now on the database refuses every `operation` (insert, update, delete) on `table`.
    bool refuse(const QString& table, const QString& operation)
    {
        return conn_.execute(QStringLiteral("create trigger refuse_%1_%2 before %2 on %1 begin "
                                            "select raise(abort, 'refused by the test'); end")
                                 .arg(table, operation));
    }

private:
    wf::test::TestRunDir dir_;
    wf::Connection conn_;
};

}  // namespace charges_test
