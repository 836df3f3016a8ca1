#pragma once
// The main window's layout arithmetic, kept free of widgets. All values in pixels; divisions
// truncate toward zero. A group box and a tab control have no border of their own outside their
// client area, so their client size is their size.
#include <QMargins>
#include <QRect>
#include <QSize>

namespace wf {

struct MainLayout {
    QRect group;  // 分组框1, in the main window's client coordinates
    QRect tabs;   // 选择夹1, in 分组框1
    int x = 0;    // step of the picture buttons' left edges (x, 2x, 3x)
    int y = 0;    // top of every picture button
};

// The main window's place on a screen whose work area (the screen less the task bar) is
// work_area: left and top 0, right and bottom at the work area's right and bottom edges, so a
// task bar above or left of the work area is covered too.
QRect main_window_rect(const QRect& work_area);

// The size of the main window's inside when the window manager's frame (title bar and borders,
// of the given widths) is to lie within window_rect too. Never below 1 × 1.
QSize main_window_inner_size(const QRect& window_rect, const QMargins& frame);

// client: the main window's client size (toolbar included, status bar excluded);
// toolbar_top / toolbar_height: the toolbar's place in it; button_height: height of 开单按钮.
MainLayout compute_main_layout(QSize client, int toolbar_top, int toolbar_height, int button_height);

}  // namespace wf
