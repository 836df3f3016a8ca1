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

// What a window loaded of an order: every field of its wxd record and of each of its sfmx lines
// (in ID order) as stored, a NULL apart from an empty text. A save compares it with the tables
// inside its transaction, so that it never writes back an old copy over a change that another
// computer saved meanwhile.
struct WorkOrderVersion {
    bool exists = false;        // the order was found
    QStringList order;          // the wxd record's fields
    QVector<QStringList> lines; // each line's fields
    bool operator==(const WorkOrderVersion& other) const = default;
};

// Reads the order's version as it is stored now. False (the connection holds the error) when
// the read failed; an order that does not exist is no failure.
bool read_work_order_version(Connection& connection, int id, WorkOrderVersion* version);

enum class WorkOrderEditOutcome {
    saved,
    changed_elsewhere,  // the order or its lines differ from what the window loaded
    deleted_elsewhere,  // the order no longer exists
    failed,             // the database refused; error says why
};

struct WorkOrderEditWrite {
    WorkOrderEditOutcome outcome = WorkOrderEditOutcome::failed;
    QString error;             // a failure's Chinese cause
    QVector<int> line_ids;     // on success: the stored ID of every line, in the lines' order
    WorkOrderVersion version;  // on success: the order as it is now stored

    bool ok() const { return outcome == WorkOrderEditOutcome::saved; }
};

// The causes that the edit window shows after its fixed failure message.
QString work_order_changed_elsewhere_text();
QString work_order_deleted_elsewhere_text();

// Writes the order's fields (czy, kdsj and kh_id untouched), updates or adds every line and
// deletes the removed ones, in one transaction. First, inside that transaction, the stored order
// and lines are compared with `loaded`: an order deleted or changed since it was loaded stores
// nothing. On any failure everything is rolled back.
WorkOrderEditWrite write_work_order_changes(Connection& connection, const WorkOrderChanges& order,
                                            const QVector<EditedChargeLine>& lines,
                                            const QList<int>& deleted_line_ids, const WorkOrderVersion& loaded);

// Deletes the order; its lines go with it (the schema's cascade). False with *error (a Chinese
// cause) when the database refused or no such order was found.
bool delete_work_order_record(Connection& connection, int id, QString* error);

}  // namespace wf
