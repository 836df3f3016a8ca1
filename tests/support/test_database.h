#pragma once
// Rows put straight into a test database, for set-ups that need customers, orders, lines or
// users without going through a window. Each returns the new id, 0 when the insert failed.
// A null text (QString()) is stored as NULL.
#include "common/stored_secret.h"
#include "platform/db/db.h"

#include <QString>
#include <QVariant>

namespace wf::test {

inline QVariant nullable(const QString& text) { return text.isNull() ? QVariant() : QVariant(text); }

// A customer: plate, owner's name, phone, car model, remark.
struct CustomerRow {
    QString khmc;
    QString zsxm;
    QString lxdh;
    QString qcxh;
    QString bz;
};
inline int add_customer(Connection& c, const CustomerRow& row)
{
    if (!c.execute(QStringLiteral("insert into khb (khmc, zsxm, lxdh, qcxh, bz) values (?, ?, ?, ?, ?)"),
                   {row.khmc, nullable(row.zsxm), nullable(row.lxdh), nullable(row.qcxh),
                    nullable(row.bz)}))
        return 0;
    return int(c.last_insert_id());
}

// A work order of the customer that came in on jdrq ("YYYY-MM-DD 00:00:00").
inline int add_order(Connection& c, qint64 customer, const QString& remark = QString(),
                     const QString& jdrq = QStringLiteral("2024-03-05 00:00:00"))
{
    if (!c.execute(QStringLiteral("insert into wxd (kh_id, jdrq, bz) values (?, ?, ?)"),
                   {customer, jdrq, nullable(remark)}))
        return 0;
    return int(c.last_insert_id());
}

// A charge line "x" of quantity 1 at the amount.
inline int add_line(Connection& c, qint64 order, double amount)
{
    if (!c.execute(QStringLiteral("insert into sfmx (wxd_id, sfxm, sl, dj, je) values (?, 'x', 1, ?, ?)"),
                   {order, amount, amount}))
        return 0;
    return int(c.last_insert_id());
}

// A user as the user window stores one: name, sealed password, sealed role value ("1"
// administrator, "0" normal user, followed by the time of saving).
inline QString sealed_role(bool admin)
{
    return seal_credential((admin ? QStringLiteral("1") : QStringLiteral("0")) +
                           QStringLiteral("2025-01-01 08:00:00"));
}
inline int add_user(Connection& c, const QString& name, const QString& password, bool admin)
{
    if (!c.execute(QStringLiteral("insert into yhb (yh, mm, qx) values (?, ?, ?)"),
                   {name, seal_credential(password), sealed_role(admin)}))
        return 0;
    return int(c.last_insert_id());
}

// The first column of the first row of a query as an integer; -1 when there is none.
inline qint64 scalar(Connection& c, const QString& sql, const QVariantList& params = {})
{
    RecordSet rs(&c);
    if (!rs.open_sql(sql, params) || rs.eof()) return -1;
    return rs.integer(0);
}

// The id of the user with that name, 0 when there is none.
inline int user_id(Connection& c, const QString& name)
{
    const qint64 id = scalar(c, QStringLiteral("select id from yhb where yh = ?"), {name});
    return id > 0 ? int(id) : 0;
}

}  // namespace wf::test
