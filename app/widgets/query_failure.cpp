/*
 * Builds the failure text with with_cause and shows it as an information box titled 错误.
 */
#include "app/widgets/query_failure.h"

#include "platform/ui/dialogs.h"

namespace wf {

QString query_failure_text(const QString& cause) { return with_cause(QStringLiteral("查询出错"), cause); }

void show_query_failure(QWidget* owner, const QString& cause)
{
    show_message(owner, query_failure_text(cause), QStringLiteral("错误"), Icon::information);
}

}  // namespace wf
