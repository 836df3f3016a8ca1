#include "platform/ui/wait_cursor.h"

#include <QCursor>
#include <QGuiApplication>

namespace wf {

void show_wait_cursor(bool waiting)
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    // An override cursor shows at once, without the event loop: the program is blocked meanwhile.
    if (waiting)
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    else
        QGuiApplication::restoreOverrideCursor();
}

}  // namespace wf
