#include "main_layout.h"

namespace wf {

MainLayout compute_main_layout(QSize client, int toolbar_top, int toolbar_height, int button_height)
{
    MainLayout l;
    l.group = QRect(2, toolbar_top + toolbar_height, client.width() - 4,
                    client.height() - toolbar_height - 2);
    l.tabs = QRect(1, 8, l.group.width() - 3, l.group.height() - 10);
    l.x = l.group.width() / 6;
    l.y = (l.group.height() - button_height - toolbar_height) / 2;
    return l;
}

}  // namespace wf
