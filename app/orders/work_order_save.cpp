/*
 * Turns grid rows into charge lines, sets the fields of wxd and sfmx records, applies the
 * five-second rule and stores a new order with its lines. write_new_work_order adds the wxd record
 * through set_work_order_fields, reads back its new id, then adds each line with write_charge_line
 * under that id before the commit. Any failing step returns the connection's cause while the
 * transaction is still open.
 */
#include "app/orders/work_order_save.h"

#include "app/orders/charge_lines.h"
#include "platform/db/db.h"
#include "platform/text/text.h"

#include <QDateTime>

#include <cmath>

namespace wf {

QString stored_payment_method(int index, const QString& text)
{
    // Index 0 and a negative index (no selection) both give an empty text.
    return index > 0 ? text : QString();
}

NewChargeLine charge_line_from_cells(const QStringList& cells)
{
    // A row shorter than a column reads that column as empty instead of indexing past its end.
    auto cell = [&cells](int col) { return col < cells.size() ? cells[col] : QString(); };
    NewChargeLine line;
    line.sfxm = cell(kChargeContent);
    line.xh = cell(kChargeSpec);
    line.sl = text_to_double(cell(kChargeQuantity));
    line.dw = cell(kChargeUnit);
    line.dj = text_to_double(cell(kChargePrice));
    line.je = text_to_double(cell(kChargeAmount));
    line.bz = cell(kChargeRemark);
    return line;
}

QVector<NewChargeLine> charge_lines_to_store(const QVector<QStringList>& lines)
{
    QVector<NewChargeLine> result;
    for (const QStringList& cells : lines) {
        // A row too short to reach the amount column is skipped like one whose amount is empty. A
        // row with an amount but no other cells is still stored.
        if (kChargeAmount < cells.size() && !cells[kChargeAmount].isEmpty())
            result.append(charge_line_from_cells(cells));
    }
    return result;
}

bool set_work_order_fields(RecordSet& rs, const WorkOrderFields& fields)
{
    // The chain stops at the first setter that fails. The record is not updated here, so nothing
    // is written until the caller's update.
    bool ok = rs.set_datetime(QStringLiteral("jdrq"), datetime_from_qt(fields.jdrq.startOfDay()),
                              DateWrite::date_only) &&
              rs.set_text(QStringLiteral("bz"), fields.bz) && rs.set_text(QStringLiteral("fwxm"), fields.fwxm) &&
              rs.set_text(QStringLiteral("zffs"), fields.zffs);
    if (ok && fields.maintenance) {
        ok = rs.set_integer(QStringLiteral("gls"), fields.gls);
        if (ok && fields.gls > 0)
            ok = rs.set_integer(QStringLiteral("xcby"), fields.xcby);
    }
    return ok;
}

bool write_charge_line(RecordSet& rs, qint64 order_id, const NewChargeLine& line)
{
    return rs.set_integer(QStringLiteral("wxd_id"), order_id) && rs.set_text(QStringLiteral("sfxm"), line.sfxm) &&
           rs.set_text(QStringLiteral("xh"), line.xh) && rs.set_number(QStringLiteral("sl"), line.sl) &&
           rs.set_text(QStringLiteral("dw"), line.dw) && rs.set_number(QStringLiteral("dj"), line.dj) &&
           rs.set_number(QStringLiteral("je"), line.je) && rs.set_text(QStringLiteral("bz"), line.bz) &&
           rs.update();
}

long long whole_seconds_between(double a, double b)
{
    // In whole milliseconds first, so that a day-count fraction such as 6 s does not come out
    // as 5.999… seconds.
    const long long ms = std::llround(a * 86400000.0) - std::llround(b * 86400000.0);
    return std::llabs(ms / 1000);
}

bool save_interval_passed(double now, double last_save)
{
    // Example: 5.9 s apart gives 5, which is refused; 6 s gives 6, which is accepted.
    return whole_seconds_between(now, last_save) > 5;
}

SaveResult write_new_work_order(Connection& connection, const NewWorkOrder& order,
                                const QVector<NewChargeLine>& lines)
{
    Transaction transaction(connection);
    if (!transaction.begun())
        return SaveResult::failed(connection.error_cause());

    RecordSet rs(&connection);
    // The error text is read at the failing step, before the rollback.
    bool ok = rs.open_table(QStringLiteral("wxd")) && rs.add_new() &&
              rs.set_integer(QStringLiteral("kh_id"), order.kh_id) && set_work_order_fields(rs, order) &&
              rs.set_text(QStringLiteral("czy"), order.czy) && rs.update();
    if (!ok)
        return SaveResult::failed(connection.error_cause());
    const qint64 id = rs.integer(QStringLiteral("id"));
    // A non-positive id means the new record's key could not be read, and it counts as a failure.
    if (id <= 0)
        return SaveResult::failed(connection.error_cause());

    ok = rs.open_table(QStringLiteral("sfmx"));
    for (const NewChargeLine& line : lines) {
        // Once ok is false, the chain adds no more lines, and the cause is read before the
        // transaction goes out of scope.
        ok = ok && rs.add_new() && write_charge_line(rs, id, line);
        if (!ok)
            break;
    }
    if (!ok)
        return SaveResult::failed(connection.error_cause());
    rs.close();

    if (!transaction.commit())
        return SaveResult::failed(connection.error_cause());
    return SaveResult::saved(id);
}

}  // namespace wf
