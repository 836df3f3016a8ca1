#pragma once
// The texts of a statistics grid row read field by field from the record set's current record,
// by the accessors of the record set: what the window's grid must show for that order.
#include "platform/db/db.h"
#include "platform/text/text.h"

#include <QStringList>

namespace wf::test {

// 序号 (position + 1), order number, plate, model, VIN, date, amount "%.2f", remark.
inline QStringList statistics_row(const RecordSet& rs)
{
    return {QString::number(rs.position() + 1),
            format_order_number(int(rs.integer(QStringLiteral("id")))),
            rs.text(QStringLiteral("khmc")),
            rs.text(QStringLiteral("qcxh")),
            rs.text(QStringLiteral("vin")),
            format_date_short(rs.datetime(QStringLiteral("jdrq"))),
            format_money(rs.number(QStringLiteral("hj"))),
            rs.text(QStringLiteral("bz"))};
}

}  // namespace wf::test
