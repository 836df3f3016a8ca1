/*
 * Each add_ helper inserts one row with bound parameters and returns the new row's id, or 0 when
 * the insert fails. The ids chain: add_customer's id goes into StoredOrder::kh_id for add_order,
 * and add_order's id goes into add_line. log_in sets the shared app state from the yhb row of the
 * test administrator. count_rows reads the first column of the first row, so it suits count(*)
 * queries.
 */
#pragma once
// Stored work orders for the list, view and edit window tests: customers, orders and charge lines
// written straight into the test shop's database, and the logged-in user.
#include "app/shell/app_state.h"
#include "app/shell/session.h"
#include "common/stored_secret.h"
#include "platform/db/db.h"
#include "platform/text/text.h"
#include "tests/support/test_run_dir.h"

#include <QString>
#include <QVariant>
#include <QtTest>

namespace orders_test {

// Defaults for one wxd row; kh_id stays 0 unless set from the id add_customer returned.
struct StoredOrder {
    int kh_id = 0;
    QString jdrq = QStringLiteral("2025-03-10 00:00:00");
    QVariant zffs = QStringLiteral("现金");  // a null QVariant stores NULL
    QString fwxm = QStringLiteral("维修");
    int gls = 0;
    int xcby = 0;
    // Left empty, add_order stores NULL here instead of an empty text.
    QString bz;
    QString kdsj = QStringLiteral("2025-03-10 09:00:00");
    QString czy = QStringLiteral("admin");
};

// The VIN is "LSV" plus the plate's last five characters, so plate "京A12345" gets "LSV12345".
inline qint64 add_customer(wf::Connection& conn, const QString& plate, const QString& model = QStringLiteral("大众朗逸"),
                           const QString& owner = QStringLiteral("张三"))
{
    if (!conn.execute(QStringLiteral("insert into khb (khmc, qcxh, VIN, zsxm) values (?, ?, ?, ?)"),
                      {plate, model, QStringLiteral("LSV") + plate.right(5), owner}))
        return 0;
    return conn.last_insert_id();
}

inline qint64 add_order(wf::Connection& conn, const StoredOrder& o)
{
    if (!conn.execute(QStringLiteral("insert into wxd (kh_id, jdrq, zffs, fwxm, gls, xcby, bz, kdsj, czy) "
                                     "values (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                      {o.kh_id, o.jdrq, o.zffs, o.fwxm, o.gls, o.xcby,
                       o.bz.isEmpty() ? QVariant() : QVariant(o.bz), o.kdsj, o.czy}))
        return 0;
    return conn.last_insert_id();
}

// xh and dw are fixed literals in the statement, je is wf::round2 of quantity times price, and an
// empty remark is stored as NULL.
inline qint64 add_line(wf::Connection& conn, qint64 order, const QString& content, double quantity, double price,
                       const QString& remark = QString())
{
    if (!conn.execute(QStringLiteral("insert into sfmx (wxd_id, sfxm, xh, sl, dw, dj, je, bz) "
                                     "values (?, ?, '规格', ?, '件', ?, ?, ?)"),
                      {order, content, quantity, price, wf::round2(quantity * price),
                       remark.isEmpty() ? QVariant() : QVariant(remark)}))
        return 0;
    return conn.last_insert_id();
}

// The installed administrator logged in, or a normal user in its place.
inline void log_in(wf::Connection& conn, bool administrator)
{
    // If the lookup fails, current_user_id keeps whatever value it already had.
    wf::AppState& st = wf::app_state();
    wf::RecordSet rs(&conn);
    if (rs.open_sql(QStringLiteral("select id from yhb where yh = ?"), {wf::test::kTestAdminName}))
        st.current_user_id = int(rs.integer(0));
    rs.close();
    wf::load_logged_in_user(nullptr);
    // This runs after load_logged_in_user, so the role that was just loaded is the one overwritten
    // with a credential sealed from a fixed text.
    if (!administrator)
        st.current_user_role = wf::seal_credential(QStringLiteral("02025年1月1日"));
}

// Returns -1 when the statement cannot be opened, so a failure is not mistaken for a count of
// zero.
inline int count_rows(wf::Connection& conn, const QString& sql, const QVariantList& params = {})
{
    wf::RecordSet rs(&conn);
    if (!rs.open_sql(sql, params))
        return -1;
    return int(rs.integer(0));
}

}  // namespace orders_test
