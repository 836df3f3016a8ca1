/*
 * Builds the register's SQL: a search condition whose typed text is bound as one parameter, and
 * the full select, newest first.
 */
#include "app/customers/customer_query.h"

namespace wf {

CustomerCondition customer_search_condition(CustomerSearchField field, const QString& text)
{
    switch (field) {
    case CustomerSearchField::plate:
        return {QStringLiteral("where khmc like ?"), {QStringLiteral("%") + text + QStringLiteral("%")}};
    case CustomerSearchField::name:
        return {QStringLiteral("where zsxm like ?"), {text + QStringLiteral("%")}};
    case CustomerSearchField::all:
        break;
    }
    // Field all gives an empty condition with no parameters.
    return {};
}

QString customer_list_sql(const QString& condition)
{
    return QStringLiteral("SELECT * FROM khb ") + condition + QStringLiteral(" ORDER by [id] desc");
}

}  // namespace wf
