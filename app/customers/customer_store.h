#pragma once
// Reading and writing one customer (table khb) for the customer windows, without widgets. Each
// function works on the calling window's record set, attached to the shared connection.
#include "app/customers/customer_query.h"
#include "platform/db/db.h"

#include <QString>
#include <QStringList>
#include <QVector>

namespace wf {

// The fields a customer window shows and saves, as typed: an empty text is stored as NULL.
struct Customer {
    QString khmc;   // plate
    QString qcxh;   // car model
    QString VIN;
    QString fdjhm;  // engine number
    QString bz;     // remark
    QString zsxm;   // owner's name
    QString lxdh;   // phone
};

// Adds the customer in one transaction: the new id, or, when anything failed (everything then
// rolled back), the connection's error text.
SaveResult insert_customer(RecordSet& rs, const Customer& customer);

enum class ChangeResult { saved, not_found, failed };
// Changes customer id in one transaction, rolled back on any failure. not_found: the record set
// could not be opened; failed (a record that no longer exists included): *error holds the
// connection's error text.
ChangeResult update_customer(RecordSet& rs, int id, const Customer& customer, QString* error);

// Reads customer id into *customer (NULL fields as ""). False when the query or the record's
// read failed; an id without a record gives true and empty fields. sql is the select text ending
// in "id=?".
bool read_customer(RecordSet& rs, const QString& sql, int id, Customer* customer);

// Deletes customer id without a transaction. The database refuses a customer that work orders
// refer to; false with *error holding why.
bool delete_customer_record(Connection* conn, int id, QString* error);

// The customer register: every customer, or those the condition finds, newest first. False
// when the query cannot be opened.
bool open_customer_list(RecordSet& rs, const CustomerCondition& condition);

// Page `page` (from 1) of an open register, as the grid shows it: at most page_size rows of
// eight texts: the record's number in the whole result (from 1), the customer number, plate,
// car model, VIN, engine number, owner's name and phone, "******" in its place unless the user
// is an administrator. Only the rows of that page are read.
QVector<QStringList> read_customer_page(RecordSet& rs, int page, int page_size, bool administrator);

}  // namespace wf
