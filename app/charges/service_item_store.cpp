/*
 * Writes the grid rows into fwxm in one transaction. For each row it reopens the record set,
 * either to add a new record or to find the row's own record by id.
 */
#include "app/charges/service_item_store.h"

namespace wf {

SaveResult write_service_items(RecordSet& rs, const QVector<ServiceItemRow>& rows)
{
    Connection* connection = rs.connection();
    if (!connection)
        return SaveResult::failed(not_open_cause());
    // Every early return leaves the transaction uncommitted, which is how a failure keeps nothing.
    Transaction transaction(*connection);
    if (!transaction.begun())
        return SaveResult::failed(connection->error_cause());
    RecordSetGuard guard(rs);
    for (const ServiceItemRow& row : rows) {
        bool ok = true;
        if (row.id <= 0) {
            ok = rs.open_table(QStringLiteral("fwxm")) && rs.add_new();
        } else {
            ok = rs.open_table(QStringLiteral("fwxm"), QStringLiteral("id = ?"), {row.id});
            // An empty result for a stored id means the record is gone; the row is skipped, not
            // added again.
            if (ok && rs.eof())
                continue;  // deleted meanwhile: nothing left to change
        }
        ok = ok && rs.set_text(QStringLiteral("xmmc"), row.xmmc) &&
             rs.set_integer(QStringLiteral("bybj"), row.bybj ? 1 : 0) && rs.update();
        if (!ok)
            return SaveResult::failed(connection->error_cause());
    }
    rs.close();
    if (!transaction.commit())
        return SaveResult::failed(connection->error_cause());
    return SaveResult::saved();
}

}  // namespace wf
