#include "shell_resources.h"

#include <QtCore/qglobal.h>
#include <QDir>

// Q_INIT_RESOURCE must be used outside any namespace.
static void register_shell_qrc() { Q_INIT_RESOURCE(shell); }

namespace wf {
void init_shell_resources()
{
    static const bool done = (register_shell_qrc(), true);
    (void)done;
}
}  // namespace wf
