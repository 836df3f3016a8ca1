#include "app/widgets/query_failure.h"

#include "platform/ui/dialogs.h"

namespace wf {

QString query_failure_text(const QString& cause)
{
    QString text = QStringLiteral("查询出错");
    if (!cause.isEmpty())
        text += QStringLiteral("\r\n") + cause;
    return text;
}

void show_query_failure(QWidget* owner, const QString& cause)
{
    show_message(owner, query_failure_text(cause), QStringLiteral("错误"), Icon::information);
}

}  // namespace wf
