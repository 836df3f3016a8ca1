#include "app/statistics/statistics_query.h"

#include "platform/db/db.h"
#include "platform/grid/compact_rows.h"
#include "platform/text/text.h"

#include <charconv>

namespace wf {

namespace {

// The number an amount text ("-1234.50") reads as, as the grid reads its cells: for two decimals
// and at most 15 digits the cents over 100, which is the double nearest to the decimal (the
// cents are exact, the division rounds once), without parsing the text as a double.
double amount_text_value(const char* text, int size)
{
    const char* p = text;
    const char* const end = text + size;
    const bool negative = p != end && *p == '-';
    if (negative)
        ++p;
    qint64 cents = 0;
    int digits = 0;
    const char* point = nullptr;
    for (; p != end; ++p) {
        if (*p >= '0' && *p <= '9') {
            cents = cents * 10 + (*p - '0');
            ++digits;
        } else if (*p == '.' && !point) {
            point = p;
        } else {
            break;
        }
    }
    if (p == end && point && end - point == 3 && digits > 2 && digits <= 15) {
        const double value = double(cents) / 100.0;
        return negative ? -value : value;
    }
    return text_to_double(QString::fromLatin1(text, size));
}

}  // namespace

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
        // The orders of the period are found through the date index and then read in their
        // numbers' order, without sorting the rows themselves.
        conditions << QStringLiteral("wxd.id in (select id from wxd where jdrq between ? and ?)");
        // A missing end date compares as NULL, so the period matches nothing.
        q.params << first.date() << (last.isValid() ? QVariant(last.date()) : QVariant());
    }
    // Only the fields the grid shows: every other field of wxd would be read for nothing, row by
    // row, over results of a hundred thousand orders. Without a period the orders are read in
    // the table's own order (the order numbers'), not through an index that leads to the table
    // again for every order.
    q.sql = QStringLiteral("select wxd.id, wxd.jdrq, wxd.bz, khb.khmc, khb.qcxh, khb.vin, sfmx_hj.hj from wxd ");
    if (from.isEmpty())
        q.sql += QStringLiteral("not indexed ");
    q.sql += QStringLiteral("left join sfmx_hj on sfmx_hj.wxd_id = wxd.id left join khb on wxd.kh_id = khb.id");
    if (!conditions.isEmpty())
        q.sql += QStringLiteral(" where ") + conditions.join(QStringLiteral(" and "));
    q.sql += QStringLiteral(" order by wxd.id");
    return q;
}

double StatisticsRowReader::amount(const RecordSet& rs) { return rs.number(kStatHj); }

void StatisticsRowReader::append_row(const RecordSet::Fields& record, CompactRows& rows) const
{
    // The texts go from the database into the rows as bytes: a hundred thousand orders would
    // otherwise each be decoded into QStrings only to be encoded back.
    char number[16];
    const int number_size =
        int(std::to_chars(number, number + sizeof number, record.position() + 1).ptr - number);
    char order[kNumberChars];
    const int order_size = format_order_number(int(record.integer(kStatId)), order);
    const QByteArrayView plate = record.text_utf8(kStatKhmc, &scratch_[0]);
    const QByteArrayView model = record.text_utf8(kStatQcxh, &scratch_[1]);
    const QByteArrayView vin = record.text_utf8(kStatVin, &scratch_[2]);
    // Orders come in by the day, so a day's text is made once for the run of its orders.
    const QByteArrayView stored_day = record.stored_text(kStatJdrq);
    if (stored_day.isEmpty() || last_day_stored_.isEmpty() ||
        stored_day != QByteArrayView(last_day_stored_)) {
        last_day_text_ = format_date_short(record.datetime(kStatJdrq)).toUtf8();
        last_day_stored_ = stored_day.toByteArray();
    }
    char amount[kMoneyChars];
    const int amount_size = format_money(record.number(kStatHj), amount);
    total_ += amount_text_value(amount, amount_size);
    const QByteArrayView remark = record.text_utf8(kStatBz, &scratch_[3]);
    rows.append_utf8({QByteArrayView(number, number_size), QByteArrayView(order, order_size), plate,
                      model, vin, QByteArrayView(last_day_text_), QByteArrayView(amount, amount_size),
                      remark});
}

QString statistics_count_text(int n, double total)
{
    return QStringLiteral("共 %1 条数据，收入总计 %2 元").arg(n).arg(number_to_text(total));
}

}  // namespace wf
