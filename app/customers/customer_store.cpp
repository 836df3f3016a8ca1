/*
 * Stores and reads customers in table khb through the caller's RecordSet. Inserts and updates open
 * a transaction on that record set's connection, write the same seven fields with write_fields,
 * and commit. The list functions open the ordered register and then read one page by record
 * position.
 */
#include "app/customers/customer_store.h"

#include "platform/db/db.h"
#include "platform/text/text.h"

namespace wf {

namespace {

// The id is never written here; insert reads the one the database assigns.
void write_fields(RecordSet& rs, const Customer& c)
{
    rs.set_text(QStringLiteral("khmc"), c.khmc);
    rs.set_text(QStringLiteral("qcxh"), c.qcxh);
    rs.set_text(QStringLiteral("VIN"), c.VIN);
    rs.set_text(QStringLiteral("fdjhm"), c.fdjhm);
    rs.set_text(QStringLiteral("bz"), c.bz);
    rs.set_text(QStringLiteral("zsxm"), c.zsxm);
    rs.set_text(QStringLiteral("lxdh"), c.lxdh);
}

}  // namespace

SaveResult insert_customer(RecordSet& rs, const Customer& customer)
{
    Connection* conn = rs.connection();
    if (!conn || !conn->is_open())
        return SaveResult::failed(not_open_cause());
    // Every early return below leaves without a commit.
    Transaction transaction(*conn);
    if (!transaction.begun())
        return SaveResult::failed(conn->error_cause());
    RecordSetGuard guard(rs);
    if (!rs.open_table(QStringLiteral("khb")) || !rs.add_new())
        return SaveResult::failed(conn->error_cause());
    write_fields(rs, customer);
    // A failed field write shows here: the commit would report it and roll back.
    if (!rs.update())
        return SaveResult::failed(conn->error_cause());
    // Read after update and before close, while the new record is still current.
    const qint64 id = rs.integer(QStringLiteral("id"));
    // Closed before the commit, which then ends the transaction.
    rs.close();
    if (!transaction.commit())
        return SaveResult::failed(conn->error_cause());
    return SaveResult::saved(id);
}

ChangeResult update_customer(RecordSet& rs, int id, const Customer& customer, QString* error)
{
    Connection* conn = rs.connection();
    if (!conn || !conn->is_open()) {
        *error = not_open_cause();
        return ChangeResult::failed;
    }
    Transaction transaction(*conn);
    if (!transaction.begun()) {
        *error = conn->error_cause();
        return ChangeResult::failed;
    }
    RecordSetGuard guard(rs);
    // A failed open returns not_found without setting *error.
    if (!rs.open_table(QStringLiteral("khb"), QStringLiteral("id=?"), {id}))
        return ChangeResult::not_found;
    // A customer deleted meanwhile leaves no current record: the writes fail, and the commit
    // reports them and rolls back.
    write_fields(rs, customer);
    rs.update();
    rs.close();
    if (!transaction.commit()) {
        *error = conn->error_cause();
        return ChangeResult::failed;
    }
    // Success clears *error so that callers see no earlier text.
    error->clear();
    return ChangeResult::saved;
}

bool read_customer(RecordSet& rs, const QString& sql, int id, Customer* customer)
{
    *customer = Customer{};
    // *customer was reset first, so a failed open leaves every field empty.
    if (!rs.connection() || !rs.open_sql(sql, {id})) return false;
    customer->khmc = rs.text(QStringLiteral("khmc"));
    customer->qcxh = rs.text(QStringLiteral("qcxh"));
    customer->VIN = rs.text(QStringLiteral("VIN"));
    customer->fdjhm = rs.text(QStringLiteral("fdjhm"));
    customer->bz = rs.text(QStringLiteral("bz"));
    customer->zsxm = rs.text(QStringLiteral("zsxm"));
    customer->lxdh = rs.text(QStringLiteral("lxdh"));
    rs.close();
    // A record that could not be read is no customer without fields.
    return !rs.failed();
}

bool delete_customer_record(Connection* conn, int id, QString* error)
{
    if (!conn || !conn->is_open()) {
        *error = not_open_cause();
        return false;
    }
    // Success is judged only by an empty error_cause after the statement.
    conn->execute(QStringLiteral("DELETE from khb where id= ?"), {id});
    *error = conn->error_cause();
    return error->isEmpty();
}

bool open_customer_list(RecordSet& rs, const CustomerCondition& condition)
{
    // Any earlier query on rs is closed before the new one opens.
    rs.close();
    return rs.open_sql(customer_list_sql(condition.sql), condition.params);
}

QVector<QStringList> read_customer_page(RecordSet& rs, int page, int page_size, bool administrator)
{
    QVector<QStringList> rows;
    // A page or a page size below 1 gives no rows.
    if (page < 1 || page_size < 1) return rows;
    // The record set reaches the page's first record without reading the records before it.
    rs.move_to((page - 1) * page_size);
    while (rows.size() < page_size && !rs.eof()) {
        // The first text is position + 1, so rows are numbered across all pages, not within this
        // one.
        rows.append({QString::number(rs.position() + 1),
                     format_customer_number(int(rs.integer(QStringLiteral("id")))),
                     rs.text(QStringLiteral("khmc")), rs.text(QStringLiteral("qcxh")),
                     rs.text(QStringLiteral("VIN")), rs.text(QStringLiteral("fdjhm")),
                     rs.text(QStringLiteral("zsxm")),
                     administrator ? rs.text(QStringLiteral("lxdh")) : QStringLiteral("******")});
        rs.move_next();
    }
    return rows;
}

}  // namespace wf
