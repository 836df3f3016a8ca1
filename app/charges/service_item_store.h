#pragma once
// Writing the service items (table fwxm) of the service-item window, without widgets.
#include "platform/db/db.h"

#include <QString>
#include <QVector>

namespace wf {

// One grid row of the window: its record's id (0 for a row not yet stored), name and
// maintenance flag.
struct ServiceItemRow {
    int id = 0;
    QString xmmc;
    bool bybj = false;
};

// Writes every row through rs (the window's record set on the shared connection) in one
// transaction: a row without an id is added, a row with one changes its record (a record
// deleted meanwhile is passed over). On any failure nothing is kept and the result holds the
// connection's error text.
SaveResult write_service_items(RecordSet& rs, const QVector<ServiceItemRow>& rows);

}  // namespace wf
