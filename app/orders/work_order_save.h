#pragma once
// Storing a new work order with its charge lines, free of widgets: the values of the wxd record
// and of each sfmx record, the five-second rule, and the write itself, which keeps the order and
// its lines together in one transaction (either both are stored or neither is).
#include <QDate>
#include <QString>
#include <QStringList>
#include <QVector>

#include "platform/db/db.h"

namespace wf {

// The fields of a wxd record that both order windows write from their header units.
struct WorkOrderFields {
    QDate jdrq;       // date part only
    QString bz;
    QString fwxm;     // "" when no service item is selected
    QString zffs;     // "" (stored as NULL) for "未支付" or no selection
    bool maintenance = false;  // the service item has the maintenance flag
    int gls = 0;               // written only for a maintenance item, also when 0
    int xcby = 0;              // written only when gls is written and above 0
};

struct NewWorkOrder : WorkOrderFields {
    int kh_id = 0;
    QString czy;
};

struct NewChargeLine {
    QString sfxm;
    QString xh;
    double sl = 0;
    QString dw;
    double dj = 0;
    double je = 0;
    QString bz;
};

// The stored payment method: the selected item's text when its index is above 0, else "".
QString stored_payment_method(int index, const QString& text);

// The lines to store from the grid's lines (each the texts of columns 0..7): every line whose
// amount text is not empty, in grid order, numbers read by their leading digits.
QVector<NewChargeLine> charge_lines_to_store(const QVector<QStringList>& lines);

// One grid line (the texts of columns 0..7 and more) as a charge line to store: numbers read by
// their leading digits, the amount as the grid shows it.
NewChargeLine charge_line_from_cells(const QStringList& cells);

// Sets the fields on the current record of a wxd record set (the update is the caller's).
bool set_work_order_fields(RecordSet& rs, const WorkOrderFields& fields);
// Sets the line's fields and its order on the current record of an sfmx record set and updates.
bool write_charge_line(RecordSet& rs, qint64 order_id, const NewChargeLine& line);

// Whole seconds between two day-count times, the fraction dropped, as an absolute value.
long long whole_seconds_between(double a, double b);
// The five-second rule: a new save is accepted only when more than 5 whole seconds have passed
// since the last accepted one.
bool save_interval_passed(double now, double last_save);

// Writes the order and then its lines in one transaction. The result holds the new order's id,
// or, when anything failed (the order, a line or the commit), the error text: then nothing at
// all was stored.
SaveResult write_new_work_order(Connection& connection, const NewWorkOrder& order,
                                const QVector<NewChargeLine>& lines);

}  // namespace wf
