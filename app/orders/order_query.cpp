#include "app/orders/order_query.h"

#include "app/widgets/list_pages.h"

#include "platform/db/db.h"
#include "platform/text/text.h"

#include <QStringList>

#include <cmath>

namespace wf {

namespace {

QVariant bound_date(const QString& text)
{
    // A text that is no date: a NULL bound, which no arrival date is between.
    const QDate date = QDate::fromString(text, QStringLiteral("yyyy-M-d"));
    return date.isValid() ? QVariant(date) : QVariant();
}

// At most this many customers matched by a plate text are named by their ids; a text that
// matches more is checked on each order's customer instead.
constexpr int kPlateCustomerIds = 500;

// The conditions with the plate part given (empty for none), then unpaid and the period.
OrderListConditions conditions_with(const QString& plate_sql, const QVariantList& plate_params, bool unpaid,
                                    const QString& date_from, const QString& date_to)
{
    QStringList parts;
    OrderListConditions result;
    if (!plate_sql.isEmpty()) {
        parts.append(plate_sql);
        result.params += plate_params;
    }
    if (unpaid)
        parts.append(QStringLiteral("wxd.zffs IS NULL"));
    if (!date_from.isEmpty()) {
        parts.append(QStringLiteral("wxd.jdrq BETWEEN ? AND ?"));
        result.params.append(bound_date(date_from));
        result.params.append(bound_date(date_to));
    }
    result.sql = parts.join(QStringLiteral(" and "));
    return result;
}

QString plate_pattern(const QString& plate)
{
    return QStringLiteral("%") + plate + QStringLiteral("%");
}

}  // namespace

OrderListConditions order_list_conditions(const QString& plate, bool unpaid, const QString& date_from,
                                          const QString& date_to)
{
    if (plate.isEmpty())
        return conditions_with(QString(), {}, unpaid, date_from, date_to);
    // Through the matching customers: the customers a plate text names lead to their orders by
    // the customer index instead of every order's customer being looked at.
    return conditions_with(QStringLiteral("wxd.kh_id IN (SELECT id FROM khb WHERE khmc LIKE ?)"),
                           {plate_pattern(plate)}, unpaid, date_from, date_to);
}

OrderListConditions order_list_conditions(Connection& conn, const QString& plate, bool unpaid,
                                          const QString& date_from, const QString& date_to)
{
    if (plate.isEmpty())
        return order_list_conditions(plate, unpaid, date_from, date_to);
    // Which customers the text matches is looked up in the read that counts the list. A few are
    // named by id, so each page of that count reaches their orders through wxd_kh_id without the
    // customers being searched again. Many (京A in a Beijing shop) are not worth naming: the
    // list then walks the orders newest first and checks each one's customer plate with the same
    // LIKE, so a page reads about its own rows instead of going through every matching customer
    // for each page.
    RecordSet rs(&conn);
    const bool read = rs.open_sql(QStringLiteral("SELECT id FROM khb WHERE khmc LIKE ? LIMIT ?"),
                                  {plate_pattern(plate), kPlateCustomerIds});
    if (!read)
        return order_list_conditions(plate, unpaid, date_from, date_to);  // its open reports the fault
    if (rs.record_count() >= kPlateCustomerIds) {
        // The count goes through the matching customers once: quicker than looking up the
        // customer of every order.
        OrderListConditions walk = conditions_with(QStringLiteral("khb.khmc LIKE ?"), {plate_pattern(plate)}, unpaid,
                                                   date_from, date_to);
        const OrderListConditions through = order_list_conditions(plate, unpaid, date_from, date_to);
        walk.count_sql = through.sql;
        walk.count_params = through.params;
        return walk;
    }
    QVariantList ids;
    for (; !rs.eof(); rs.move_next())
        ids.append(rs.integer(0));
    // Ids of a read that broke off would leave out the orders of the customers not read.
    if (rs.failed())
        return order_list_conditions(plate, unpaid, date_from, date_to);
    rs.close();
    QStringList marks;
    for (int k = 0; k < ids.size(); ++k)
        marks.append(QStringLiteral("?"));
    return conditions_with(QStringLiteral("wxd.kh_id IN (") + marks.join(u',') + u')', ids, unpaid, date_from,
                           date_to);
}

QString order_list_sql(const QString& conditions)
{
    QString sql = QStringLiteral(
        "select wxd.*,khb.khmc,khb.qcxh,sfmx_hj.*  from (wxd  left join sfmx_hj on "
        "sfmx_hj.wxd_id=wxd.id ) left join khb on wxd.kh_id=khb.id ");
    if (!conditions.isEmpty())
        sql += QStringLiteral("where ") + conditions;
    // Ordered by the one key column, so the record set pages by key.
    sql += QStringLiteral(" ORDER BY wxd.id desc");
    return sql;
}

bool open_order_list(RecordSet& rs, const OrderListConditions& conditions)
{
    if (conditions.count_sql.isEmpty())
        return rs.open_sql(order_list_sql(conditions.sql), conditions.params);
    return rs.open_sql(order_list_sql(conditions.sql), conditions.params, order_list_sql(conditions.count_sql),
                       conditions.count_params);
}

int order_page_count(int records, int page_rows) { return list_page_count(records, page_rows); }

QString period_date_text(const QDate& date)
{
    return QStringLiteral("%1-%2-%3").arg(date.year()).arg(date.month()).arg(date.day());
}

QVector<QStringList> read_order_page(RecordSet& rs, int page, int page_rows)
{
    QVector<QStringList> rows;
    if (page < 1 || !rs.move_to((page - 1) * page_rows))
        return rows;
    for (int r = 0; r < page_rows && !rs.eof(); ++r) {
        const int position = rs.position();
        const int id = int(rs.integer(QStringLiteral("id")));
        rows.append({QString::number(position + 1),
                     format_order_number(id),
                     rs.text(QStringLiteral("khmc")),
                     rs.text(QStringLiteral("qcxh")),
                     format_date_short(rs.datetime(QStringLiteral("jdrq"))),
                     format_money(rs.number(QStringLiteral("hj"))),
                     rs.text(QStringLiteral("zffs")),
                     format_timestamp(rs.datetime(QStringLiteral("kdsj")), true),
                     rs.text(QStringLiteral("bz"))});
        rs.move_next();
    }
    return rows;
}

bool order_edit_time_passed(const QString& opened_text, double now, double hours)
{
    const double opened = text_to_datetime(opened_text);
    // Whole milliseconds first, so that a day-count fraction of 1800 s is not 1799.999… s.
    const long long ms = std::llround(now * 86400000.0) - std::llround(opened * 86400000.0);
    const long long seconds = ms / 1000;
    return double(seconds) - hours * 3600.0 > 1e-7;
}

}  // namespace wf
