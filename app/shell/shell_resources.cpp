#include "app/shell/shell_resources.h"

#include <QtCore/qglobal.h>
#include <QDir>
#include <QFont>

// Q_INIT_RESOURCE must be used outside any namespace.
static void register_shell_qrc() { Q_INIT_RESOURCE(shell); }

// The windows and templates name the Windows fonts "微软雅黑" and "宋体"; map them to the
// installed CJK font so that Chinese and digits come from one family with the same metrics.
static void install_font_substitutions()
{
    const QStringList cjk = {QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Noto Sans CJK SC")};
    for (const char* name : {"微软雅黑", "宋体", "新宋体", "黑体"})
        QFont::insertSubstitutions(QString::fromUtf8(name), cjk);
}

namespace wf {
void init_shell_resources()
{
    static const bool done = (register_shell_qrc(), install_font_substitutions(), true);
    (void)done;
}
}  // namespace wf
