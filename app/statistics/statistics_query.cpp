#include "app/statistics/statistics_query.h"

#include "platform/db/db.h"
#include "platform/grid/compact_rows.h"
#include "platform/text/text.h"

namespace wf {

StatisticsSql statistics_sql(const QString& from, const QString& to, const QString& plate)
{
    StatisticsSql q;
    QStringList conditions;
    if (!plate.isEmpty()) {
        conditions << QStringLiteral("khb.khmc like ?");
        q.params << QStringLiteral("%") + plate + QStringLiteral("%");
    }
    if (!from.isEmpty()) {
        const QDateTime first = datetime_to_qt(text_to_datetime(from));
        const QDateTime last = datetime_to_qt(text_to_datetime(to));
        if (!first.isValid())
            q.ok = false;
        conditions << QStringLiteral("wxd.jdrq between ? and ?");
        // A missing end date compares as NULL, so the period matches nothing.
        q.params << first.date() << (last.isValid() ? QVariant(last.date()) : QVariant());
    }
    // Only the fields the grid shows: every other field of wxd would be read for nothing, row by
    // row, over results of a hundred thousand orders.
    q.sql = QStringLiteral(
        "select wxd.id, wxd.jdrq, wxd.bz, khb.khmc, khb.qcxh, khb.vin, sfmx_hj.hj from wxd "
        "left join sfmx_hj on sfmx_hj.wxd_id = wxd.id left join khb on wxd.kh_id = khb.id");
    if (!conditions.isEmpty())
        q.sql += QStringLiteral(" where ") + conditions.join(QStringLiteral(" and "));
    q.sql += QStringLiteral(" order by wxd.id");
    return q;
}

StatisticsRowReader::StatisticsRowReader(const RecordSet& rs)
    : id_(rs.field_index(QStringLiteral("id"))), khmc_(rs.field_index(QStringLiteral("khmc"))),
      qcxh_(rs.field_index(QStringLiteral("qcxh"))), vin_(rs.field_index(QStringLiteral("vin"))),
      jdrq_(rs.field_index(QStringLiteral("jdrq"))), hj_(rs.field_index(QStringLiteral("hj"))),
      bz_(rs.field_index(QStringLiteral("bz")))
{
}

double StatisticsRowReader::amount(const RecordSet& rs) const { return rs.number(hj_); }

QStringList StatisticsRowReader::row(const RecordSet& rs) const
{
    return {QString::number(rs.position() + 1),
            format_order_number(int(rs.integer(id_))),
            rs.text(khmc_),
            rs.text(qcxh_),
            rs.text(vin_),
            format_date_short(rs.datetime(jdrq_)),
            format_money(rs.number(hj_)),
            rs.text(bz_)};
}

void StatisticsRowReader::append_row(const RecordSet& rs, CompactRows& rows) const
{
    const QString number = QString::number(rs.position() + 1);
    const QString order = format_order_number(int(rs.integer(id_)));
    const QString plate = rs.text(khmc_);
    const QString model = rs.text(qcxh_);
    const QString vin = rs.text(vin_);
    // Orders come in by the day, so a day's text is made once for the run of its orders.
    const double day = rs.datetime(jdrq_);
    if (!has_last_day_ || day != last_day_) {
        last_day_ = day;
        last_day_text_ = format_date_short(day);
        has_last_day_ = true;
    }
    const QString& date = last_day_text_;
    const QString amount = format_money(rs.number(hj_));
    const QString remark = rs.text(bz_);
    rows.append({number, order, plate, model, vin, date, amount, remark});
}

QString statistics_count_text(int n, double total)
{
    return QStringLiteral("共 %1 条数据，收入总计 %2 元").arg(n).arg(number_to_text(total));
}

}  // namespace wf
