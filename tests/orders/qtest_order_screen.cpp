// The order windows on a screen smaller than the window (1366 × 768, or 1366 × 728 above a
// task bar): they scroll, every control can still be reached, and the grids, lists and boxes
// answer clicks and keys as they do on a large screen, where the windows are unchanged. The
// customer pick window shows its current row in the highlight colour.
#include "app/orders/charge_line_grid.h"
#include "app/orders/charge_lines.h"
#include "app/orders/customer_pick_window.h"
#include "app/orders/order_edit_window.h"
#include "app/orders/order_entry_window.h"
#include "app/orders/order_view_window.h"
#include "app/shell/app_state.h"
#include "platform/db/db.h"
#include "platform/grid/data_grid.h"
#include "platform/grid/list_grid.h"
#include "platform/ui/screen_fit.h"
#include "tests/orders/stored_orders.h"
#include "tests/orders/test_shop.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/support/widget_helpers.h"
#include "ui_OrderEditWindow.h"
#include "ui_OrderEntryWindow.h"
#include "ui_OrderViewWindow.h"

#include <QLineEdit>
#include <QListWidget>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

using namespace wf;

namespace {

const QRect kLargeScreen(0, 0, 1920, 1040);
const QRect kLaptopScreen(0, 0, 1366, 768);
const QRect kLaptopAboveTaskBar(0, 0, 1366, 728);

void add_screen_rows(bool wrapped_at_768)
{
    QTest::addColumn<QRect>("screen");
    QTest::addColumn<bool>("wrapped");
    QTest::newRow("1920 x 1040") << kLargeScreen << false;
    QTest::newRow("1366 x 768") << kLaptopScreen << wrapped_at_768;
    QTest::newRow("1366 x 728") << kLaptopAboveTaskBar << true;
}

// Shows a window as the program does, fitted to the given screen, and makes it the active one.
bool show_on(QDialog* window, const QRect& screen)
{
    fit_window_to_screen(window, screen);
    window->show();
    if (!QTest::qWaitForWindowExposed(window))
        return false;
    QApplication::setActiveWindow(window);
    return QTest::qWaitFor([window] { return window->isActiveWindow(); });
}

bool wrapped(const QWidget* window)
{
    return window->findChild<QScrollArea*>(QStringLiteral("window_scroll_area")) != nullptr;
}

// Scrolls the window, if it scrolls, so that the widget can be seen, as the user would.
void bring_into_view(QWidget* window, QWidget* widget)
{
    if (auto* area = window->findChild<QScrollArea*>(QStringLiteral("window_scroll_area")))
        area->ensureWidgetVisible(widget, 0, 0);
}

// True when a user can see and click the point of widget: it lies in the window's visible part
// and the window's control at that place is the widget or one of its children.
bool clickable(QWidget* window, QWidget* widget, const QPoint& pos)
{
    const QPoint at = widget->mapTo(window, pos);
    QWidget* hit = window->childAt(at);
    return window->rect().contains(at) && hit && (hit == widget || widget->isAncestorOf(hit));
}

// Starts the edit of a grid cell as the user does: a click, then a double click.
QLineEdit* edit_cell_by_mouse(ChargeLineGrid* lines, DataGrid* grid, int row, int col)
{
    const QPoint pos = grid->visualRect(grid->model()->index(row - 1, col)).center();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, pos);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, pos);
    return lines->current_editor();
}

}  // namespace

class OrderScreenTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        QVERIFY2(shop_.open(), qPrintable(shop_.error()));
        app_state().print_settings.form_line_count = 10;
    }
    void cleanup() { shop_.close(); }

    void unchanged_on_a_large_screen();
    void scrolls_to_every_control_at_1366x768();
    void entry_quick_pick_by_mouse_data() { add_screen_rows(true); }
    void entry_quick_pick_by_mouse();
    void entry_province_list_and_surface_data() { add_screen_rows(true); }
    void entry_province_list_and_surface();
    void edit_quick_pick_by_mouse_data() { add_screen_rows(false); }
    void edit_quick_pick_by_mouse();
    void view_grid_clicks_and_keys_data() { add_screen_rows(false); }
    void view_grid_clicks_and_keys();
    void pick_window_highlight_colour();
    void pick_window_screenshot();
    // Installs the program-wide rule, which stays for the rest of this test program: keep last.
    void every_dialog_shown_is_fitted();

private:
    orders_test::TestShop shop_;
};

void OrderScreenTest::unchanged_on_a_large_screen()
{
    OrderEntryWindow w;
    QVERIFY(!fit_window_to_screen(&w, QRect(0, 0, 1920, 1040)));
    QCOMPARE(w.size(), QSize(1391, 896));
    QVERIFY(!w.findChild<QScrollArea*>(QStringLiteral("window_scroll_area")));
    QCOMPARE(w.ui()->超级按钮1->parentWidget()->window(), &w);
}

void OrderScreenTest::scrolls_to_every_control_at_1366x768()
{
    OrderEntryWindow w;
    const QRect work_area(0, 0, 1366, 728);  // 1366 × 768 less a 40-pixel task bar
    QVERIFY(fit_window_to_screen(&w, work_area));
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QVERIFY(w.width() + kWindowFrameWidth <= work_area.width());
    QVERIFY(w.height() + kWindowFrameHeight <= work_area.height());
    auto* area = w.findChild<QScrollArea*>(QStringLiteral("window_scroll_area"));
    QVERIFY(area);
    QCOMPARE(area->widget()->size(), QSize(1391, 896));  // the controls keep their places

    // 增行 sits below the visible part until the window is scrolled to it.
    QPushButton* add = w.ui()->超级按钮1;
    QVERIFY(add->isVisible());
    QVERIFY(!w.rect().contains(add->mapTo(&w, add->rect().bottomRight())));
    area->ensureWidgetVisible(add);
    const QPoint centre = add->mapTo(&w, add->rect().center());
    QVERIFY(w.rect().contains(centre));
    // What a click at that place of the window hits is the button.
    QCOMPARE(w.childAt(centre), add);

    DataGrid* grid = w.ui()->高级表格1;
    grid->set_text(1, kChargeContent, QStringLiteral("洗车"));
    QCOMPARE(grid->row_count(), 2);
    QTest::mouseClick(add, Qt::LeftButton);
    QCOMPARE(grid->row_count(), 3);
}

void OrderScreenTest::entry_quick_pick_by_mouse()
{
    QFETCH(QRect, screen);
    QFETCH(bool, wrapped);
    QVERIFY(shop_.add_price_list());
    const int customer = shop_.add_customer(QStringLiteral("粤C12345"));
    OrderEntryWindow w;
    QVERIFY(show_on(&w, screen));
    QCOMPARE(::wrapped(&w), wrapped);
    w.load_order_customer(customer);
    Ui::OrderEntryWindow* ui = w.ui();
    DataGrid* grid = ui->高级表格1;

    QLineEdit* editor = edit_cell_by_mouse(w.charge_grid(), grid, 1, kChargeContent);
    QVERIFY(editor);
    QTRY_COMPARE(QApplication::focusWidget(), editor);
    QTest::keyClicks(editor, QStringLiteral("by"));
    QListWidget* list = ui->列表框1;
    QVERIFY(list->isVisible());
    QCOMPARE(list->count(), 2);
    const QPoint second = list->visualItemRect(list->item(1)).center();
    QVERIFY(clickable(&w, list->viewport(), second));

    // One click selects the suggestion; the cell stays in edit and the list stays open.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, second);
    QCOMPARE(w.charge_grid()->current_editor(), editor);
    QCOMPARE(QApplication::focusWidget(), editor);
    QVERIFY(list->isVisible());
    QCOMPARE(list->currentRow(), 1);

    // The double click picks it.
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, second);
    QVERIFY(!w.charge_grid()->current_editor());
    QVERIFY(!list->isVisible());
    QCOMPARE(grid->text(1, kChargeContent), QStringLiteral("保养套餐"));
    QCOMPARE(grid->text(1, kChargeQuantity), QStringLiteral("1"));
    QCOMPARE(grid->text(1, kChargePrice), QStringLiteral("399.5"));
    QCOMPARE(ui->合计金额小写标签->text(), QStringLiteral("￥：399.50"));

    // The grid keeps its keys: Down moves to the next line once there is one.
    QTest::mouseClick(ui->超级按钮1, Qt::LeftButton);
    QCOMPARE(grid->row_count(), 3);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                      grid->visualRect(grid->model()->index(0, kChargeSpec)).center());
    QCOMPARE(QApplication::focusWidget(), grid);
    QTest::keyClick(grid, Qt::Key_Down);
    QCOMPARE(grid->current_row(), 2);
}

void OrderScreenTest::entry_province_list_and_surface()
{
    QFETCH(QRect, screen);
    OrderEntryWindow w;
    QVERIFY(show_on(&w, screen));
    Ui::OrderEntryWindow* ui = w.ui();

    // The plate search box's province list takes a click as the user's choice.
    QLineEdit* box = ui->查找编辑框;
    QTest::mouseClick(box, Qt::LeftButton);
    QCOMPARE(QApplication::focusWidget(), box);
    QTest::keyClicks(box, QStringLiteral("y"));
    QListWidget* provinces = ui->省列表框;
    QVERIFY(provinces->isVisible());
    QVERIFY(provinces->count() >= 2);
    const QString second = provinces->item(1)->text();
    const QPoint at = provinces->visualItemRect(provinces->item(1)).center();
    QVERIFY(clickable(&w, provinces->viewport(), at));
    QTest::mouseClick(provinces->viewport(), Qt::LeftButton, {}, at);
    QCOMPARE(box->text(), second);
    QVERIFY(!provinces->isVisible());
    QCOMPARE(QApplication::focusWidget(), box);

    // A press on the window's bare surface takes the focus away from the box, as on a window
    // that fits; a press on 分组框1 takes it into that group.
    QWidget* surface = ui->分组框1->parentWidget();
    QPoint bare;
    for (int y = 0; y < w.height() && bare.isNull(); y += 4)
        for (int x = 0; x < w.width() && bare.isNull(); x += 4)
            if (w.childAt(x, y) == (surface == &w ? nullptr : surface))
                bare = surface->mapFrom(&w, QPoint(x, y));
    QVERIFY(!bare.isNull());
    QTest::mouseClick(surface, Qt::LeftButton, {}, bare);
    QVERIFY(!box->hasFocus());
    QTest::mouseClick(ui->分组框1, Qt::LeftButton, {}, QPoint(4, 4));
    QCOMPARE(QApplication::focusWidget(), ui->分组框1);
}

void OrderScreenTest::edit_quick_pick_by_mouse()
{
    QFETCH(QRect, screen);
    QFETCH(bool, wrapped);
    QVERIFY(shop_.add_price_list());
    orders_test::log_in(shop_.conn(), true);
    orders_test::StoredOrder o;
    o.kh_id = int(orders_test::add_customer(shop_.conn(), QStringLiteral("沪A12345")));
    const qint64 order = orders_test::add_order(shop_.conn(), o);
    QVERIFY(order > 0);
    QVERIFY(orders_test::add_line(shop_.conn(), order, QStringLiteral("机油"), 2, 45.5) > 0);
    app_state().edit_order_id = int(order);
    OrderEditWindow w;
    QVERIFY(show_on(&w, screen));
    QCOMPARE(::wrapped(&w), wrapped);
    DataGrid* grid = w.ui()->高级表格1;
    bring_into_view(&w, grid);

    QLineEdit* editor = edit_cell_by_mouse(w.charge_grid(), grid, 1, kChargeContent);
    QVERIFY(editor);
    QTRY_COMPARE(QApplication::focusWidget(), editor);
    editor->clear();
    QTest::keyClicks(editor, QStringLiteral("sc"));
    QListWidget* list = w.ui()->列表框1;
    QVERIFY(list->isVisible());
    QCOMPARE(list->count(), 1);
    const QPoint first = list->visualItemRect(list->item(0)).center();
    QVERIFY(clickable(&w, list->viewport(), first));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, first);
    QCOMPARE(w.charge_grid()->current_editor(), editor);
    QVERIFY(list->isVisible());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, first);
    QVERIFY(!w.charge_grid()->current_editor());
    QCOMPARE(grid->text(1, kChargeContent), QStringLiteral("刹车片"));
    QCOMPARE(grid->text(1, kChargePrice), QStringLiteral("12.5"));
}

void OrderScreenTest::view_grid_clicks_and_keys()
{
    QFETCH(QRect, screen);
    QFETCH(bool, wrapped);
    orders_test::log_in(shop_.conn(), true);
    orders_test::StoredOrder o;
    o.kh_id = int(orders_test::add_customer(shop_.conn(), QStringLiteral("沪A12345")));
    const qint64 order = orders_test::add_order(shop_.conn(), o);
    for (const char* content : {"机油", "机滤", "工时"})
        QVERIFY(orders_test::add_line(shop_.conn(), order, QString::fromUtf8(content), 1, 10) > 0);
    app_state().view_order_id = int(order);
    OrderViewWindow w;
    QVERIFY(show_on(&w, screen));
    QCOMPARE(::wrapped(&w), wrapped);
    DataGrid* grid = w.ui()->高级表格1;
    bring_into_view(&w, grid);

    const QPoint second = grid->visualRect(grid->model()->index(1, 2)).center();
    QVERIFY(clickable(&w, grid->viewport(), second));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, second);
    QCOMPARE(QApplication::focusWidget(), grid);
    QCOMPARE(grid->current_row(), 2);
    QTest::keyClick(grid, Qt::Key_Down);
    QCOMPARE(grid->current_row(), 3);
    QTest::keyClick(grid, Qt::Key_Up);
    QTest::keyClick(grid, Qt::Key_Up);
    QCOMPARE(grid->current_row(), 1);
}

void OrderScreenTest::pick_window_highlight_colour()
{
    for (const char* plate : {"粤C10001", "粤C10002", "粤C10003"})
        QVERIFY(shop_.add_customer(QString::fromUtf8(plate)) > 0);
    app_state().customer_search_text = QStringLiteral("粤C1");
    OrderEntryWindow order;
    CustomerPickWindow pick(&order);
    pick.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pick));
    auto* grid = pick.findChild<ListGrid*>(QStringLiteral("高级表格1"));
    QVERIFY(grid);
    grid->set_current_cell(2, 1);
    // What the screen shows in the current row, beside the text: the highlight colour, not a
    // selection colour drawn over it.
    const QRect cell = grid->visualRect(grid->model()->index(1, 3));
    const QImage shown = grid->viewport()->grab().toImage();
    QCOMPARE(QColor(shown.pixel(cell.center())), kGridHighlightColour);
}

// With WF_SCREENSHOT_DIR set: the pick window with its second row current, as a PNG for a
// person to look at.
void OrderScreenTest::pick_window_screenshot()
{
    const QString dir = qEnvironmentVariable("WF_SCREENSHOT_DIR");
    if (dir.isEmpty())
        QSKIP("WF_SCREENSHOT_DIR not set");
    for (int i = 1; i <= 4; ++i)
        QVERIFY(shop_.add_customer(QStringLiteral("粤C1000%1").arg(i), QStringLiteral("客户%1").arg(i), QString(),
                                   QStringLiteral("大众朗逸")) > 0);
    app_state().customer_search_text = QStringLiteral("粤C1");
    OrderEntryWindow order;
    CustomerPickWindow pick(&order);
    pick.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pick));
    auto* grid = pick.findChild<QAbstractItemView*>(QStringLiteral("高级表格1"));
    QVERIFY(grid);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(1, 1)).center());
    QVERIFY(pick.grab().save(dir + QStringLiteral("/pick.png")));
}

void OrderScreenTest::every_dialog_shown_is_fitted()
{
    fit_windows_to_screen();
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    OrderEntryWindow w;
    const bool larger = w.width() + kWindowFrameWidth > available.width() ||
                        w.height() + kWindowFrameHeight > available.height();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(bool(w.findChild<QScrollArea*>(QStringLiteral("window_scroll_area"))), larger);
    QVERIFY(w.width() <= std::max(1391, available.width()));
}

QTEST_MAIN(OrderScreenTest)
#include "qtest_order_screen.moc"
