/*
 * Computes the main window's placement and inner layout as plain rectangles and offsets from
 * measured sizes, so the window only applies the results.
 */
#include "app/shell/main_layout.h"

namespace wf {

QRect main_window_rect(const QRect& work_area)
{
    // QRect's right() and bottom() are the last pixel inside; the edges lie one beyond.
    return QRect(0, 0, work_area.x() + work_area.width(), work_area.y() + work_area.height());
}

QSize main_window_inner_size(const QRect& window_rect, const QMargins& frame)
{
    return QSize(qMax(1, window_rect.width() - frame.left() - frame.right()),
                 qMax(1, window_rect.height() - frame.top() - frame.bottom()));
}

MainLayout compute_main_layout(QSize client, int toolbar_top, int toolbar_height, int button_height)
{
    MainLayout l;
    // Example: a 800×600 client, toolbar top 0 and height 40 give group (2, 40, 796, 518); with
    // 100-pixel buttons, x = 796/6 = 132 and y = (518−100−40)/2 = 189.
    l.group = QRect(2, toolbar_top + toolbar_height, client.width() - 4,
                    client.height() - toolbar_height - 2);
    l.tabs = QRect(1, 8, l.group.width() - 3, l.group.height() - 10);
    l.x = l.group.width() / 6;
    l.y = (l.group.height() - button_height - toolbar_height) / 2;
    return l;
}

}  // namespace wf
