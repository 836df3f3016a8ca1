#pragma once
// The income statistics without windows: the query of the orders of a period and plate text
// with their totals, and the texts of one grid row. The period box is app/widgets/period_box.h.
#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include "platform/db/db.h"

namespace wf {

class CompactRows;

struct StatisticsSql {
    QString sql;
    QVariantList params;
    bool ok = true;  // false when `from` is not a date
};

// The fields of statistics_sql's rows, by position.
enum StatisticsField { kStatId, kStatJdrq, kStatBz, kStatKhmc, kStatQcxh, kStatVin, kStatHj };

// The orders, in order-number order: id, jdrq and bz of the order, its customer's plate, model
// and VIN, and its total hj (NULL for an order without lines), in the order of StatisticsField; the plate condition when plate
// is not empty (a part of the plate, bound as a parameter), the period from `from` to `to`
// ("%y-%m-%d") when from is not empty.
StatisticsSql statistics_sql(const QString& from, const QString& to, const QString& plate);

// Reads the rows of statistics_sql: the eight texts of a grid row and the amount.
class StatisticsRowReader {
public:
    // The row texts of a record of the result (RecordSet::read_sql) as one row at the end of
    // `rows`: 序号 (position + 1), order number, plate, model, VIN, date, amount "%.2f", remark.
    void append_row(const RecordSet::Fields& record, CompactRows& rows) const;
    // The amount of the current record of a record set opened on statistics_sql.
    static double amount(const RecordSet& rs);
    // The sum of the amount texts of the rows appended so far, each read as a number: the
    // column total of those rows, without a second pass over them.
    double total() const { return total_; }

private:
    mutable double total_ = 0;
    // The date text of the last day read, by the date as stored (empty when it is held as no text).
    mutable QByteArray last_day_stored_;
    mutable QByteArray last_day_text_;
    mutable QByteArray scratch_[4];
};

// "共 n 条数据，收入总计 T 元", T the total in shortest form.
QString statistics_count_text(int n, double total);

}  // namespace wf
