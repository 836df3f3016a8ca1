#pragma once
// The one message of a list or query that could not be read whole: "查询出错", then the short
// Chinese cause on a line of its own. Nothing of such a read is shown. Other windows put their
// own fixed message before the cause the same way (with_cause).
#include "platform/ui/dialogs.h"

#include <QString>

class QWidget;

namespace wf {

QString query_failure_text(const QString& cause);
void show_query_failure(QWidget* owner, const QString& cause);

}  // namespace wf
