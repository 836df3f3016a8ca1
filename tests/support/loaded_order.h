#pragma once
// A work order loaded as the order edit window loads it, for programs that stand for another
// computer saving an order through the edit window's own save.
#include "app/orders/work_order_edit.h"
#include "platform/db/db.h"
#include "platform/text/text.h"

#include <QString>
#include <QVector>

namespace wf::test {

// What the edit window holds of an order after loading it.
struct LoadedOrder {
    WorkOrderVersion version;
    WorkOrderChanges fields;
    QVector<EditedChargeLine> lines;
};

// Loads the order as the edit window does: its version first, then the fields and the lines.
inline bool load_order(Connection& conn, int id, LoadedOrder* out)
{
    if (!read_work_order_version(conn, id, &out->version) || !out->version.exists)
        return false;
    RecordSet rs(&conn);
    if (!rs.open_sql(QStringLiteral("select * from wxd where id = ?"), {id}) || rs.eof())
        return false;
    out->fields = WorkOrderChanges{};
    out->fields.id = id;
    out->fields.jdrq = datetime_to_qt(rs.datetime(QStringLiteral("jdrq"))).date();
    out->fields.bz = rs.text(QStringLiteral("bz"));
    out->fields.fwxm = rs.text(QStringLiteral("fwxm"));
    out->fields.zffs = rs.text(QStringLiteral("zffs"));
    if (conn.error_code() != 0)
        return false;
    out->lines.clear();
    if (!rs.open_sql(QStringLiteral("select * from sfmx where wxd_id = ? order by ID"), {id}))
        return false;
    for (; !rs.eof(); rs.move_next()) {
        EditedChargeLine line;
        line.id = int(rs.integer(QStringLiteral("ID")));
        line.values.sfxm = rs.text(QStringLiteral("sfxm"));
        line.values.xh = rs.text(QStringLiteral("xh"));
        line.values.sl = rs.number(QStringLiteral("sl"));
        line.values.dw = rs.text(QStringLiteral("dw"));
        line.values.dj = rs.number(QStringLiteral("dj"));
        line.values.je = rs.number(QStringLiteral("je"));
        line.values.bz = rs.text(QStringLiteral("bz"));
        out->lines.append(line);
    }
    return conn.error_code() == 0 && !out->lines.isEmpty();
}

}  // namespace wf::test
