// The order window on a screen smaller than the window (1366 × 768): it scrolls, and every
// control can still be reached; on a large screen it is unchanged. The customer pick window
// shows its current row in the highlight colour.
#include "app/orders/charge_line_grid.h"
#include "app/orders/charge_lines.h"
#include "app/orders/customer_pick_window.h"
#include "app/orders/order_entry_window.h"
#include "app/shell/app_state.h"
#include "platform/db/db.h"
#include "platform/grid/data_grid.h"
#include "platform/grid/list_grid.h"
#include "platform/ui/screen_fit.h"
#include "tests/orders/test_shop.h"
#include "tests/support/scripted_dialogs.h"
#include "ui_OrderEntryWindow.h"

#include <QScreen>
#include <QScrollArea>
#include <QtTest>

using namespace wf;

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
