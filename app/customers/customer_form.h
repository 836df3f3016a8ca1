#pragma once
// The seven customer boxes that the add, edit and view windows share: reading them into a
// Customer, filling them from one, their byte limits, the "no plate" refusal and the load of
// one customer by id. Each window passes its own boxes.
#include "app/customers/customer_store.h"

class QLineEdit;
class QWidget;

namespace wf {

class RecordSet;

struct CustomerBoxes {
    QLineEdit* khmc;   // plate
    QLineEdit* qcxh;   // car model
    QLineEdit* VIN;
    QLineEdit* fdjhm;  // engine number
    QLineEdit* zsxm;   // owner's name
    QLineEdit* lxdh;   // phone
    QLineEdit* bz;     // remark
};

// The texts exactly as they stand in the boxes (not trimmed).
Customer read_customer_boxes(const CustomerBoxes& boxes);
void show_customer_boxes(const CustomerBoxes& boxes, const Customer& customer);

// The most each box takes from the user, in GBK bytes: the plate 15, the car model model_bytes
// (the add window 50, the edit window 15), every other box 50.
void limit_customer_boxes(const CustomerBoxes& boxes, int model_bytes);

// False, after telling the user, when the plate is empty once its ASCII and full-width spaces
// are removed.
bool check_plate_given(QWidget* window, const CustomerBoxes& boxes);

// Fills the boxes with customer id read through sql (a select ending in "id=?"). A failed query
// or read is reported with its cause and leaves the boxes as they are (false); an id without a
// record empties them.
bool load_customer_boxes(QWidget* window, RecordSet& rs, const QString& sql, int id,
                         const CustomerBoxes& boxes);

}  // namespace wf
