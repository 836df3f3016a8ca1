#include "app/orders/work_order_edit.h"

#include "app/orders/charge_lines.h"
#include "platform/db/db.h"
#include "platform/text/text.h"

namespace wf {

QVector<EditedChargeLine> edited_lines_from_grid(const QVector<QStringList>& rows)
{
    QVector<EditedChargeLine> lines;
    for (const QStringList& cells : rows)
        lines.append({kChargeLineId < cells.size() ? text_to_int(cells[kChargeLineId]) : 0,
                      charge_line_from_cells(cells)});
    return lines;
}

namespace {

// The error of a failed step: the connection's text, or a plain one where the layer gave none.
QString step_error(Connection& connection, const QString& fallback)
{
    const QString text = connection.error_text();
    return text.isEmpty() ? fallback : text;
}

}  // namespace

WorkOrderEditWrite write_work_order_changes(Connection& connection, const WorkOrderChanges& order,
                                            const QVector<EditedChargeLine>& lines,
                                            const QList<int>& deleted_line_ids)
{
    WorkOrderEditWrite result;
    Transaction txn(connection);
    if (!txn.begun()) {
        result.error = step_error(connection, QStringLiteral("The transaction could not be begun."));
        return result;
    }
    // Each failure takes the error text at its step; leaving the scope rolls everything back.
    {
        RecordSet rs(&connection);
        const bool ok = rs.open_table(QStringLiteral("wxd"), QStringLiteral("ID=?"), {order.id}) &&
                        set_work_order_fields(rs, order) && rs.set_text(QStringLiteral("xgr"), order.xgr) &&
                        rs.set_datetime(QStringLiteral("xgrq"), order.xgrq);
        if (!ok || !rs.update()) {
            result.error = step_error(connection, QStringLiteral("The work order could not be written."));
            return result;
        }
        rs.close();
    }

    QVector<int> ids;
    {
        RecordSet stored(&connection);
        RecordSet added(&connection);
        for (const EditedChargeLine& line : lines) {
            RecordSet& rs = line.id > 0 ? stored : added;
            bool ok = line.id > 0
                          ? rs.open_table(QStringLiteral("sfmx"), QStringLiteral("ID=?"), {line.id})
                          : (added.is_open() || rs.open_table(QStringLiteral("sfmx"))) && rs.add_new();
            ok = ok && write_charge_line(rs, order.id, line.values);
            if (!ok) {
                result.error = step_error(connection, QStringLiteral("A charge line could not be written."));
                return result;
            }
            ids.append(int(rs.integer(QStringLiteral("ID"))));
        }
    }

    for (const int id : deleted_line_ids) {
        if (!connection.execute(QStringLiteral("DELETE FROM sfmx WHERE ID=?"), {id})) {
            result.error = step_error(connection, QStringLiteral("A charge line could not be deleted."));
            return result;
        }
    }

    if (!txn.commit()) {
        result.error = step_error(connection, QStringLiteral("The changes could not be committed."));
        return result;
    }
    result.ok = true;
    result.line_ids = ids;
    return result;
}

bool delete_work_order_record(Connection& connection, int id, QString* error)
{
    const bool ok = connection.execute(QStringLiteral("DELETE FROM wxd WHERE id=?"), {id});
    if (ok && connection.changes() == 1)
        return true;
    if (error)
        *error = ok ? QStringLiteral("The work order no longer exists.") : connection.error_text();
    return false;
}

}  // namespace wf
