#pragma once
// Reading and writing one customer (table khb) for the customer windows, without widgets. Each
// function works on the calling window's record set, attached to the shared connection.
#include <QString>

namespace wf {

class Connection;
class RecordSet;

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

// Adds the customer in one transaction. On success returns the new id and leaves *error empty;
// on any failure everything is rolled back, 0 is returned and *error holds the connection's
// error text.
int insert_customer(RecordSet& rs, const Customer& customer, QString* error);

enum class ChangeResult { saved, not_found, failed };
// Changes customer id in one transaction, rolled back on any failure. not_found: the record could
// not be opened or no longer exists; failed: *error holds the connection's error text.
ChangeResult update_customer(RecordSet& rs, int id, const Customer& customer, QString* error);

// Reads customer id into *customer (NULL fields as ""). False when the query failed; an id
// without a record gives true and empty fields. sql is the select text ending in "id=?".
bool read_customer(RecordSet& rs, const QString& sql, int id, Customer* customer);

// Deletes customer id without a transaction. The database refuses a customer that work orders
// refer to; false with *error holding why.
bool delete_customer_record(Connection* conn, int id, QString* error);

}  // namespace wf
