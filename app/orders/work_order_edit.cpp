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

// The cause of a failed step: the connection's, or a plain one where the layer gave none.
QString step_error(Connection& connection)
{
    const QString cause = connection.error_cause();
    return cause.isEmpty() ? QStringLiteral("数据库操作失败，数据没有保存。") : cause;
}

// The current record's fields; a NULL reads apart from an empty text.
QStringList record_values(const RecordSet& rs)
{
    QStringList values;
    for (int i = 0; i < rs.field_count(); ++i)
        values.append(rs.is_null(i) ? QString() : QLatin1Char('=') + rs.text(i));
    return values;
}

}  // namespace

bool read_work_order_version(Connection& connection, int id, WorkOrderVersion* version)
{
    *version = WorkOrderVersion{};
    RecordSet rs(&connection);
    if (!rs.open_sql(QStringLiteral("select * from wxd where id = ?"), {id}))
        return false;
    if (!rs.eof()) {
        version->exists = true;
        version->order = record_values(rs);
    }
    // A read that broke off (the rows are fetched as they are read) must not pass for the order.
    if (rs.failed())
        return false;
    if (!rs.open_sql(QStringLiteral("select * from sfmx where wxd_id = ? order by ID"), {id}))
        return false;
    for (; !rs.eof(); rs.move_next())
        version->lines.append(record_values(rs));
    return !rs.failed();
}

QString work_order_changed_elsewhere_text()
{
    return QStringLiteral("其他用户在此期间修改了这张服务单，本次修改没有保存。"
                          "请记下您的修改，关闭窗口后重新打开这张服务单再修改。");
}

QString work_order_deleted_elsewhere_text()
{
    return QStringLiteral("这张服务单已被其他用户删除，本次修改没有保存。");
}

WorkOrderEditWrite write_work_order_changes(Connection& connection, const WorkOrderChanges& order,
                                            const QVector<EditedChargeLine>& lines,
                                            const QList<int>& deleted_line_ids, const WorkOrderVersion& loaded)
{
    WorkOrderEditWrite result;
    auto fail = [&](WorkOrderEditOutcome outcome, const QString& cause) {
        result.outcome = outcome;
        result.error = cause;
        return result;
    };
    Transaction txn(connection);
    if (!txn.begun())
        return fail(WorkOrderEditOutcome::failed, step_error(connection));

    // The transaction holds the database for writing from its start, so no other computer can
    // change the order between this comparison and the commit.
    WorkOrderVersion stored;
    if (!read_work_order_version(connection, order.id, &stored))
        return fail(WorkOrderEditOutcome::failed, step_error(connection));
    if (!stored.exists)
        return fail(WorkOrderEditOutcome::deleted_elsewhere, work_order_deleted_elsewhere_text());
    if (!(stored == loaded))
        return fail(WorkOrderEditOutcome::changed_elsewhere, work_order_changed_elsewhere_text());

    // Each failure takes the cause at its step; leaving the scope rolls everything back.
    {
        RecordSet rs(&connection);
        const bool ok = rs.open_table(QStringLiteral("wxd"), QStringLiteral("ID=?"), {order.id}) &&
                        set_work_order_fields(rs, order) && rs.set_text(QStringLiteral("xgr"), order.xgr) &&
                        rs.set_datetime(QStringLiteral("xgrq"), order.xgrq);
        if (!ok || !rs.update())
            return fail(WorkOrderEditOutcome::failed, step_error(connection));
        rs.close();
    }

    QVector<int> ids;
    {
        RecordSet stored_line(&connection);
        RecordSet added(&connection);
        for (const EditedChargeLine& line : lines) {
            RecordSet& rs = line.id > 0 ? stored_line : added;
            bool ok = line.id > 0
                          ? rs.open_table(QStringLiteral("sfmx"), QStringLiteral("ID=?"), {line.id})
                          : (added.is_open() || rs.open_table(QStringLiteral("sfmx"))) && rs.add_new();
            ok = ok && write_charge_line(rs, order.id, line.values);
            if (!ok)
                return fail(WorkOrderEditOutcome::failed, step_error(connection));
            ids.append(int(rs.integer(QStringLiteral("ID"))));
        }
    }

    for (const int id : deleted_line_ids) {
        if (!connection.execute(QStringLiteral("DELETE FROM sfmx WHERE ID=?"), {id}))
            return fail(WorkOrderEditOutcome::failed, step_error(connection));
    }

    // What is stored now is what the window shows after the save: its next save compares with it.
    WorkOrderVersion now;
    if (!read_work_order_version(connection, order.id, &now))
        return fail(WorkOrderEditOutcome::failed, step_error(connection));

    if (!txn.commit())
        return fail(WorkOrderEditOutcome::failed, step_error(connection));
    result.outcome = WorkOrderEditOutcome::saved;
    result.line_ids = ids;
    result.version = now;
    return result;
}

bool delete_work_order_record(Connection& connection, int id, QString* error)
{
    const bool ok = connection.execute(QStringLiteral("DELETE FROM wxd WHERE id=?"), {id});
    if (ok && connection.changes() == 1)
        return true;
    if (error)
        *error = ok ? QStringLiteral("这张服务单已不存在，可能已被其他用户删除。") : step_error(connection);
    return false;
}

}  // namespace wf
