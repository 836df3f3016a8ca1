#pragma once
// Storing the changes of a stored work order, free of widgets: the order's fields, every line of
// the edit grid (a stored line updated by its ID, a new line added) and the removed lines, all
// in one transaction, so that either everything is stored or nothing is.
#include "app/orders/work_order_save.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>

namespace wf {

class Connection;

struct WorkOrderChanges : WorkOrderFields {
    int id = 0;
    QString xgr;      // the user who saves
    double xgrq = 0;  // now, date and time (day count)
};

struct EditedChargeLine {
    int id = 0;  // the stored line's ID; 0 for a line added in the window
    NewChargeLine values;
};

// The lines of the edit grid (each the texts of columns 0..8), every row in order, empty rows
// included: the ID from the last column, numbers read by their leading digits, the amount as the
// grid shows it.
QVector<EditedChargeLine> edited_lines_from_grid(const QVector<QStringList>& rows);

struct WorkOrderEditWrite {
    bool ok = false;
    QString error;             // the connection's error text of the failure
    QVector<int> line_ids;     // on success: the stored ID of every line, in the lines' order
};

// Writes the order's fields (czy, kdsj and kh_id untouched), updates or adds every line and
// deletes the removed ones, in one transaction. An order or a stored line that no longer exists
// fails the save. On any failure everything is rolled back and the result holds the error text.
WorkOrderEditWrite write_work_order_changes(Connection& connection, const WorkOrderChanges& order,
                                            const QVector<EditedChargeLine>& lines,
                                            const QList<int>& deleted_line_ids);

// Deletes the order; its lines go with it (the schema's cascade). False with *error when the
// database refused or no such order was found.
bool delete_work_order_record(Connection& connection, int id, QString* error);

}  // namespace wf
