#pragma once
// The one message of a list or query that could not be read whole: "查询出错", then the short
// Chinese cause on a line of its own. Nothing of such a read is shown. Other windows put their
// own fixed message before the cause the same way (with_cause).
#include <QString>

class QWidget;

namespace wf {

// A window's fixed message, then the cause on a line of its own when there is one.
QString with_cause(const QString& text, const QString& cause);

QString query_failure_text(const QString& cause);
void show_query_failure(QWidget* owner, const QString& cause);

}  // namespace wf
