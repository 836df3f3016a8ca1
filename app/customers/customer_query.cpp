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
    return {};
}

QString customer_list_sql(const QString& condition)
{
    return QStringLiteral("SELECT * FROM khb ") + condition + QStringLiteral(" ORDER by [id] desc");
}

int customer_page_count(int count, int page_size)
{
    if (count <= 0 || page_size <= 0) return 0;
    return count / page_size + (count % page_size > 0 ? 1 : 0);
}

QString without_spaces(const QString& text)
{
    QString out = text;
    out.remove(QChar(u' '));
    out.remove(QChar(u'\u3000'));
    return out;
}

}  // namespace wf
