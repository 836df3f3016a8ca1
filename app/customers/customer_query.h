#pragma once
// The customer register's queries, without widgets: the search condition (the typed text bound
// as a parameter), the list SQL and the page arithmetic.
#include <QString>
#include <QVariantList>

namespace wf {

// What `条件组合框2` offers: index 0 lists everyone, 1 searches plates, 2 owner names.
enum class CustomerSearchField { all = 0, plate = 1, name = 2 };

struct CustomerCondition {
    QString sql;          // "" or a fragment beginning with "where "
    QVariantList params;  // bound to its '?' in order
};

// A plate matches when it contains the text anywhere; a name when it begins with it. The text
// is used as typed (spaces kept) and bound, so a quote is a character like any other, while "%"
// and "_" keep their LIKE meaning, as in a search typed straight into the query. Any other field
// gives no condition.
CustomerCondition customer_search_condition(CustomerSearchField field, const QString& text);

// "SELECT * FROM khb " + condition + " ORDER by [id] desc": newest first.
QString customer_list_sql(const QString& condition);

}  // namespace wf
