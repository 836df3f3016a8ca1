#include "app/orders/order_query.h"

#include "app/widgets/list_pages.h"

#include "platform/db/db.h"
#include "platform/text/text.h"

#include <cmath>

namespace wf {

namespace {

QVariant bound_date(const QString& text)
{
    // A text that is no date: a NULL bound, which no arrival date is between.
    const QDate date = QDate::fromString(text, QStringLiteral("yyyy-M-d"));
    return date.isValid() ? QVariant(date) : QVariant();
}

}  // namespace

OrderListConditions order_list_conditions(const QString& plate, bool unpaid, const QString& date_from,
                                          const QString& date_to)
{
    QStringList parts;
    OrderListConditions result;
    if (!plate.isEmpty()) {
        // Through the matching customers: the few customers a plate text names lead to their
        // orders by the customer index instead of every order's customer being looked at.
        parts.append(QStringLiteral("wxd.kh_id IN (SELECT id FROM khb WHERE khmc LIKE ?)"));
        result.params.append(QStringLiteral("%") + plate + QStringLiteral("%"));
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
