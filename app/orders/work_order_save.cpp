#include "app/orders/work_order_save.h"

#include "app/orders/charge_lines.h"
#include "platform/db/db.h"
#include "platform/text/text.h"

#include <QDateTime>

#include <cmath>

namespace wf {

QString stored_payment_method(int index, const QString& text)
{
    return index > 0 ? text : QString();
}

QVector<NewChargeLine> charge_lines_to_store(const QVector<QStringList>& lines)
{
    QVector<NewChargeLine> result;
    for (const QStringList& cells : lines) {
        auto cell = [&cells](int col) { return col < cells.size() ? cells[col] : QString(); };
        if (cell(kChargeAmount).isEmpty())
            continue;
        NewChargeLine line;
        line.sfxm = cell(kChargeContent);
        line.xh = cell(kChargeSpec);
        line.sl = text_to_double(cell(kChargeQuantity));
        line.dw = cell(kChargeUnit);
        line.dj = text_to_double(cell(kChargePrice));
        line.je = text_to_double(cell(kChargeAmount));
        line.bz = cell(kChargeRemark);
        result.append(line);
    }
    return result;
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
    return whole_seconds_between(now, last_save) > 5;
}

WorkOrderWrite write_new_work_order(Connection& connection, const NewWorkOrder& order,
                                    const QVector<NewChargeLine>& lines)
{
    WorkOrderWrite result;
    // The error text is read at the failing step, before a close or the rollback replaces it.
    QString error;
    auto fail = [&](WorkOrderWrite::Failed part) {
        result.error = error.isEmpty() ? connection.error_text() : error;
        result.failed = part;
        result.id = 0;
        if (connection.in_transaction())
            connection.rollback();
        return result;
    };

    if (!connection.begin())
        return fail(WorkOrderWrite::Failed::order);

    int id = 0;
    {
        RecordSet rs(&connection);
        bool ok = rs.open_table(QStringLiteral("wxd")) && rs.add_new() &&
                  rs.set_integer(QStringLiteral("kh_id"), order.kh_id) &&
                  rs.set_datetime(QStringLiteral("jdrq"), datetime_from_qt(order.jdrq.startOfDay()),
                                  DateWrite::date_only) &&
                  rs.set_text(QStringLiteral("bz"), order.bz) &&
                  rs.set_text(QStringLiteral("fwxm"), order.fwxm) &&
                  rs.set_text(QStringLiteral("zffs"), order.zffs) &&
                  rs.set_text(QStringLiteral("czy"), order.czy);
        if (ok && order.maintenance) {
            ok = rs.set_integer(QStringLiteral("gls"), order.gls);
            if (ok && order.gls > 0)
                ok = rs.set_integer(QStringLiteral("xcby"), order.xcby);
        }
        ok = ok && rs.update();
        if (ok)
            id = static_cast<int>(rs.integer(QStringLiteral("id")));
        else
            error = connection.error_text();
        rs.close();
        if (!ok || id <= 0)
            return fail(WorkOrderWrite::Failed::order);
    }

    {
        RecordSet rs(&connection);
        bool ok = rs.open_table(QStringLiteral("sfmx"));
        for (const NewChargeLine& line : lines) {
            ok = ok && rs.add_new() && rs.set_integer(QStringLiteral("wxd_id"), id) &&
                 rs.set_text(QStringLiteral("sfxm"), line.sfxm) &&
                 rs.set_text(QStringLiteral("xh"), line.xh) &&
                 rs.set_number(QStringLiteral("sl"), line.sl) &&
                 rs.set_text(QStringLiteral("dw"), line.dw) &&
                 rs.set_number(QStringLiteral("dj"), line.dj) &&
                 rs.set_number(QStringLiteral("je"), line.je) &&
                 rs.set_text(QStringLiteral("bz"), line.bz) && rs.update();
            if (!ok) {
                error = connection.error_text();
                break;
            }
        }
        if (!ok && error.isEmpty())
            error = connection.error_text();
        rs.close();
        if (!ok)
            return fail(WorkOrderWrite::Failed::lines);
    }

    if (!connection.commit())
        return fail(WorkOrderWrite::Failed::lines);
    result.id = id;
    return result;
}

}  // namespace wf
