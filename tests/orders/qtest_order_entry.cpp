// The order entry window over a real database in a throwaway run directory: finding and adding
// the customer, the header fields, the charge-line grid (quick pick, numeric editors, amounts and
// totals, adding and deleting lines, the chooser), and saving with the print question.
#include "app/shell/app_state.h"
#include "app/charges/charge_item_tree_window.h"
#include "app/orders/charge_line_grid.h"
#include "app/customers/customer_add_window.h"
#include "app/orders/customer_pick_window.h"
#include "app/customers/customer_view_window.h"
#include "platform/grid/data_grid.h"
#include "platform/grid/list_grid.h"
#include "platform/db/db.h"
#include "common/default_template.h"
#include "common/ini.h"
#include "app/shell/navigation.h"
#include "app/orders/order_entry_window.h"
#include "app/orders/order_windows.h"
#include "app/orders/print_work_order.h"
#include "platform/report/report_preview.h"
#include "platform/report/report_render.h"
#include "tests/support/break_in_read.h"
#include "tests/support/other_program.h"
#include "tests/support/scripted_dialogs.h"
#include "app/charges/service_item_list_window.h"
#include "app/shell/session.h"
#include "common/stored_secret.h"
#include "common/template_file.h"
#include "tests/support/test_run_dir.h"
#include "tests/orders/test_shop.h"
#include "platform/text/text.h"
#include "ui_OrderEntryWindow.h"
#include "tests/support/widget_helpers.h"

#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPrintPreviewDialog>
#include <QProcess>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

using namespace wf;
using test::ModalDriver;
using test::ScriptedDialogs;

namespace {

// Starts editing a cell as the user does (the grid's own check runs); the index is Qt's.
void start_edit(QAbstractItemView* view, int row, int col)
{
    // Grid rows count the title row as row 0, but the model does not hold it, so callers pass the
    // grid row minus one. A refused edit opens no editor, and Qt then logs "edit: editing failed";
    // the tests that expect a refusal silence that warning with ignoreMessage.
    view->edit(view->model()->index(row, col));
}

// A user's double click: QTest's double click alone lacks the first press an item view needs.
void double_click(QWidget* viewport, const QPoint& pos)
{
    QTest::mouseClick(viewport, Qt::LeftButton, {}, pos);
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, pos);
}

// A fixed clock value in days with a fraction. open_window hands it to the window through
// set_clock, so a test can step time without waiting.
const double kNow = 45700.5;  // 2025-02-12 12:00:00
// One second in the same day-based unit. For example, now_ += 3 * kSecond moves the window's clock
// forward by three seconds.
const double kSecond = 1.0 / 86400.0;

}  // namespace

// A Qt Test case. QTest runs init before each private slot and cleanup after it. A slot named
// x_data supplies the rows that the slot x runs once per row.
class OrderEntryTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void items_not_read_are_not_offered();
    void earlier_items_not_offered_after_a_failed_read_data();
    void earlier_items_not_offered_after_a_failed_read();
    void quick_pick_broken_off_offers_nothing_data();
    void quick_pick_broken_off_offers_nothing();

    void opens_empty();
    void unit_texts();
    void customer_fields_take_any_text();
    void registered_for_order_button();
    void column_width_remembered();
    void plate_box_offers_provinces();
    void plate_box_keys_with_list_open();
    void mouse_presses_move_focus();
    void plate_search_length_data();
    void plate_search_length();
    void pick_loads_customer();
    void pick_lists_every_match();
    void pick_shows_stored_values_as_texts();
    void view_more_data();
    void view_more();
    void unknown_plate_added_into_order();
    void unknown_plate_declined();
    void pick_on_a_held_file_is_reported();
    void customer_goes_with_the_window_data();
    void customer_goes_with_the_window();
    void header_fields();

    void edit_needs_customer();
    void quick_pick_lists_and_fills();
    void quick_pick_without_match_and_item_added_since();
    void amounts_data();
    void amounts();
    void empty_numbers_normalise();
    void numeric_editor_rules();
    void typed_amount_is_replaced();
    void line_limit_and_unfilled_line();
    void delete_renumbers_and_lowers_total();
    void tree_pick_replaces_row();
    void chooser_needs_customer();
    void chooser_placement_data();
    void chooser_placement();
    void chooser_shows_items_by_category();
    void chooser_rounds_half_cents_as_the_grid_does();

    void save_refused_data();
    void save_refused();
    void five_second_rule();
    void stored_fields_data();
    void stored_fields();
    void failed_write_keeps_input_data();
    void failed_write_keeps_input();
    void order_without_lines();
    void no_database_names_the_cause();
    void print_answer_yes_prints_then_clears();
    void saved_order_prints_to_pdf();

    void service_items_window();
    void service_item_delete_is_immediate();
    void service_item_write_failures();
    void service_items_from_empty_table();
    void service_item_untick_writes_zero();
    void service_items_for_administrators_only();

    void screenshot();

private:
    OrderEntryWindow* open_window();
    int customer_id(const QString& plate);
    int count(const QString& table);
    // The price list replaced by n items 配件1.. with the quick-entry codes q01, q02, ..
    void seed_price_list(int n);
    // Types into a cell's editor and ends the edit with Enter.
    void type_in_cell(int row, int col, const QString& text, bool clear = false);
    void fill_line(int row, const QString& content, const QString& qty, const QString& price);
    // Clicks 保存服务单 and answers the print question, which must be the only box.
    void save_order(Answer print_answer);
    // Reads the window's own grid. Its row 0 holds the column titles, so charge line n sits on
    // grid row n.
    QString cell(int row, int col) const { return window_->ui()->高级表格1->text(row, col); }
    // The texts of one line, columns 0 to 7.
    QStringList line(int row) const
    {
        QStringList texts;
        for (int c = 0; c <= 7; ++c)
            texts.append(cell(row, c));
        return texts;
    }
    DataGrid* grid() const { return window_->ui()->高级表格1; }

    // Made afresh in init with 10 and dropped in cleanup. chooser_needs_customer and
    // service_items_for_administrators_only add a local one with 2 and read closed() to show that
    // no modal window appeared.
    std::unique_ptr<test::ModalWatchdog> watchdog_;
    // The test database, opened and seeded in init and closed in cleanup, so each test starts from
    // the same customers, service items and price list.
    orders_test::TestShop shop_;
    // Owned by the fixture. A reset destroys the window part way through a test when a test needs
    // a fresh window, and cleanup destroys it at the end.
    std::unique_ptr<OrderEntryWindow> window_;
    // What the window's clock returns. Tests advance it in kSecond steps to cross the five-second
    // save rule, and init sets it back to kNow.
    double now_ = kNow;
};

void OrderEntryTest::init()
{
    // Put back here because five_second_rule and failed_write_keeps_input move the clock forward,
    // and the member outlives a single test.
    now_ = kNow;
    watchdog_ = std::make_unique<test::ModalWatchdog>(10);
    QVERIFY2(shop_.open(), qPrintable(shop_.error()));
    AppState& st = app_state();
    {
        RecordSet rs(&shop_.conn());
        // The test shop's administrator account becomes the current user. Several tests rely on
        // administrator-only controls being enabled, which the is_administrator check confirms.
        QVERIFY(rs.open_sql(QStringLiteral("select id from yhb where yh = ?"), {test::kTestAdminName}));
        st.current_user_id = int(rs.integer(0));
    }
    load_logged_in_user(nullptr);
    QVERIFY(is_administrator());

    // Three customers. Two plates begin with 京A12, so a search on 京A lists two of them, and only
    // one plate is 沪. The two service items are one maintenance item (bybj 1) and one other item
    // (bybj 0).
    const QStringList seed = {
        "delete from fwxm",
        "insert into khb (khmc, qcxh, VIN, zsxm) values ('京A12345', '大众朗逸', 'LSVAA4180E2000001', '张三')",
        "insert into khb (khmc, qcxh, VIN, zsxm) values ('京A12999', '丰田卡罗拉', NULL, '李四')",
        "insert into khb (khmc, qcxh, VIN, zsxm) values ('沪B00001', '本田雅阁', NULL, '王五')",
        "insert into fwxm (xmmc, bybj) values ('常规保养', 1)",
        "insert into fwxm (xmmc, bybj) values ('维修', 0)",
    };
    for (const QString& sql : seed)
        QVERIFY2(shop_.conn().execute(sql), qPrintable(shop_.conn().error_text()));
    // Adds the price list that the charge-item cache and the chooser read. opens_empty shows that
    // it holds four items.
    QVERIFY2(shop_.add_price_list(), qPrintable(shop_.conn().error_text()));
}

void OrderEntryTest::cleanup()
{
    // Torn down in the reverse order of creation: first the window, then the watchdog, then the
    // database connection.
    window_.reset();
    watchdog_.reset();
    shop_.close();
}

OrderEntryWindow* OrderEntryTest::open_window()
{
    // The assignment destroys any earlier window once the new one exists. Tests that reopen the
    // window therefore see a fresh window.
    window_ = std::make_unique<OrderEntryWindow>();
    // The lambda reads now_ on every call, so an advance made later in the test reaches the
    // window's next save.
    window_->set_clock([this] { return now_; });
    window_->show();
    // This only warns. If the window never shows, the test carries on and its own checks on
    // visibility or focus fail instead.
    if (!QTest::qWaitForWindowExposed(window_.get()))
        qWarning("order window not exposed");
    return window_.get();
}

// Returns 0 when the plate is unknown or the query fails. unknown_plate_added_into_order relies on
// a stored customer's id being above 0.
int OrderEntryTest::customer_id(const QString& plate)
{
    RecordSet rs(&shop_.conn());
    if (!rs.open_sql(QStringLiteral("select id from khb where khmc = ?"), {plate}) || rs.eof())
        return 0;
    return int(rs.integer(0));
}

// Returns -1 when the query fails, so a failed count is never mistaken for an empty table.
int OrderEntryTest::count(const QString& table)
{
    RecordSet rs(&shop_.conn());
    if (!rs.open_sql(QStringLiteral("select count(*) from ") + table) || rs.eof())
        return -1;
    return int(rs.integer(0));
}

void OrderEntryTest::type_in_cell(int row, int col, const QString& text, bool clear)
{
    // The current cell is set before the edit starts, as a user's click would do. start_edit then
    // takes the model row, which is one less than the grid row.
    grid()->set_current_cell(row, col);
    start_edit(grid(), row - 1, col);
    QLineEdit* editor = window_->charge_grid()->current_editor();
    QVERIFY2(editor, "no cell editor opened");
    // Empties an editor that opens holding the cell's earlier value. empty_numbers_normalise needs
    // this after it has typed 3 into the same cell.
    if (clear)
        editor->clear();
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
    // The item view ends an edit by Enter from its event loop.
    QTRY_VERIFY(!window_->charge_grid()->current_editor());
}

void OrderEntryTest::fill_line(int row, const QString& content, const QString& qty, const QString& price)
{
    // The content goes in through set_text, which bypasses the editor, so no quick-pick list
    // opens. The quantity and price are typed, so the grid computes the amount as it would for a
    // user.
    grid()->set_text(row, 1, content);
    type_in_cell(row, 3, qty);
    type_in_cell(row, 5, price);
}

void OrderEntryTest::save_order(Answer print_answer)
{
    // The expectation must be registered before the click, because the modal box opens while the
    // click is still being delivered.
    ScriptedDialogs dialogs;
    dialogs.expect(QStringLiteral("服务单已保存，是否打印？"), print_answer);
    QTest::mouseClick(window_->ui()->保存服务单按钮, Qt::LeftButton);
    // verify_done confirms that the scripted box appeared. Its title is checked separately from
    // its text.
    dialogs.verify_done();
    QCOMPARE(dialogs.box(0).title, QStringLiteral("保存成功"));
}

// --- window and customer --------------------------------------------------------------------

void OrderEntryTest::opens_empty()
{
    OrderEntryWindow* w = open_window();
    Ui::OrderEntryWindow* ui = w->ui();
    QCOMPARE(w->size(), QSize(1391, 896));
    QCOMPARE(w->windowTitle(), QStringLiteral("开单"));
    // Two rows: the title row and one empty line already numbered 1.
    QCOMPARE(grid()->row_count(), 2);
    QCOMPARE(grid()->col_count(), 8);
    QCOMPARE(cell(1, 0), QStringLiteral("1"));
    const QStringList titles = {"序号", "收费内容", "规格型号", "数量", "单位", "单价", "金额", "备注"};
    for (int c = 0; c < 8; ++c)
        QCOMPARE(cell(0, c), titles[c]);
    QCOMPARE(grid()->col_width(1), 250);
    QCOMPARE(ui->合计金额大写标签->text(), QStringLiteral("人民币大写（）"));
    QCOMPARE(ui->合计金额小写标签->text(), QStringLiteral("￥：0.00"));
    // Each of these is shown only in a later state that other tests reach. 图片框1 needs a
    // maintenance service item, 重新开单按钮 needs a chosen customer, 按钮2 needs a current content cell,
    // 列表框1 needs quick-entry typing, and 省列表框 needs typing in the plate box.
    QVERIFY(!ui->图片框1->isVisible());
    QVERIFY(!ui->重新开单按钮->isVisible());
    QVERIFY(!ui->按钮2->isVisible());
    QVERIFY(!ui->列表框1->isVisible());
    QVERIFY(!ui->省列表框->isVisible());
    QCOMPARE(ui->保养建议组合框->currentText(), QStringLiteral("5000"));
    QCOMPARE(ui->支付方式组合框->currentText(), QStringLiteral("未支付"));
    // Both service items from init are listed, and neither is selected.
    QCOMPARE(ui->服务项目组合框->count(), 2);
    QCOMPARE(ui->服务项目组合框->currentIndex(), -1);
    QVERIFY(ui->服务项目组合框->isEditable());
    QVERIFY(ui->保养建议组合框->isEditable());
    QVERIFY(!ui->支付方式组合框->isEditable());
    auto items = [](const QComboBox* combo) {
        QStringList texts;
        for (int i = 0; i < combo->count(); ++i)
            texts.append(combo->itemText(i));
        return texts;
    };
    QCOMPARE(items(ui->保养建议组合框), QStringList({"5000", "10000"}));
    QCOMPARE(items(ui->支付方式组合框), QStringList({"未支付", "微信", "支付宝", "现金", "银行转账", "其他"}));
    QVERIFY(ui->修改服务项目按钮->isEnabled());
    // A new order's arrival date defaults to today's date.
    QCOMPARE(ui->进店日期日期框->date(), QDate::currentDate());
    // The arrival date is a day: the box shows no time of day.
    QCOMPARE(ui->进店日期日期框->text(), QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
    // Opening the window fills the charge-item cache with all four price-list items.
    QCOMPARE(app_state().order_entry_charge_items.size(), 4);
    // These units exist but stay hidden, so they are looked up by object name rather than through
    // ui().
    for (const char* hidden : {"重新开单提示标签", "项目数标签", "编辑框1"}) {
        QWidget* unit = w->findChild<QWidget*>(QString::fromUtf8(hidden));
        QVERIFY2(unit && !unit->isVisible(), hidden);
    }
}

// The units as the window defines them, checked in one pass over one window.
void OrderEntryTest::unit_texts()
{
    const struct {
        const char* unit;
        const char* property;
        const char* text;
        const char* parent;  // the unit it is placed in
        QSize size;          // empty: any size
    } units[] = {
        {"分组框3", "title", "客户信息", "OrderEntryWindow", QSize()},
        {"查找车牌标签", "text", "车牌号码：", "分组框3", QSize()},
        {"查找按钮", "text", "查找客户", "分组框3", QSize()},
        {"添加客户按钮", "text", "添加客户", "分组框3", QSize()},
        {"保存服务单按钮", "text", "保存服务单", "分组框3", QSize()},
        {"重新开单按钮", "toolTip", "重新选择客户", "分组框3", QSize(14, 14)},
        {"分组框1", "title", "基本信息", "OrderEntryWindow", QSize()},
        {"修改服务项目按钮", "toolTip", "修改服务项目", "分组框1", QSize(24, 24)},
        {"重新开单提示标签", "text", "重新开单", "分组框1", QSize()},
        {"公里数标签", "text", "本次公里数：", "图片框1", QSize()},
        {"下次保养标签标签", "text", "下次保养建议：", "图片框1", QSize()},
        {"下次保养标签标签1", "text", "公里后", "图片框1", QSize()},
        {"公里数标签1", "text", "下次保养：", "图片框1", QSize()},
        {"下次保养公里数标签", "text", "", "图片框1", QSize()},
        {"公里数标签2", "text", "支付方式：", "分组框1", QSize()},
        {"上次公里数标签1", "text", "备    注：", "分组框1", QSize()},
        {"分组框2", "title", "收费明细", "OrderEntryWindow", QSize()},
        {"超级按钮1", "text", "增行", "分组框2", QSize()},
        {"超级按钮2", "text", "删行", "分组框2", QSize()},
        {"按钮2", "text", "…", "分组框2", QSize()},
        {"车牌号码标签1", "text", "合计金额：", "外形框1", QSize()},
        {"项目数标签", "text", "（共0项）", "外形框1", QSize()},
        {"省列表框", "objectName", "省列表框", "OrderEntryWindow", QSize()},
        {"编辑框1", "text", "", "分组框2", QSize()},
    };
    open_window();
    // Each unit is found by object name, compared on the named property, and placed by its
    // parent's object name. A row with QSize() skips the size check.
    for (const auto& u : units) {
        const QString unit = QString::fromUtf8(u.unit);
        QWidget* widget = window_->findChild<QWidget*>(unit);
        QVERIFY2(widget, u.unit);
        const QString text = widget->property(u.property).toString();
        // The failure message carries the actual text, so a mismatch shows what the window holds.
        QVERIFY2(text == QString::fromUtf8(u.text), qPrintable(unit + QStringLiteral(": ") + text));
        QVERIFY2(widget->parentWidget(), u.unit);
        QVERIFY2(widget->parentWidget()->objectName() == QString::fromUtf8(u.parent),
                 qPrintable(unit + QStringLiteral(" in ") + widget->parentWidget()->objectName()));
        if (u.size.isValid())
            QVERIFY2(widget->size() == u.size, u.unit);
    }
}

// The customer's fields are for reference only and sit in a group box: any text may be typed.
void OrderEntryTest::customer_fields_take_any_text()
{
    open_window();
    Ui::OrderEntryWindow* ui = window_->ui();
    for (QLineEdit* edit : {ui->车牌号码编辑框, ui->汽车型号编辑框, ui->VIN编辑框, ui->客户姓名编辑框}) {
        QVERIFY(!edit->hasFrame());
        // Letters, digits, punctuation and spaces all stay in these fields, so no validator or
        // input mask filters them.
        QTest::keyClicks(edit, QStringLiteral("LSVab-1 x."));
        QCOMPARE(edit->text(), QStringLiteral("LSVab-1 x."));
    }
    // Nothing typed there is a chosen customer.
    QCOMPARE(app_state().order_customer_id, 0);
}

void OrderEntryTest::registered_for_order_button()
{
    // Installs the opener for the order-entry destination. The ModalDriver then receives the modal
    // window that open_destination shows and closes it, so the call can return.
    register_order_windows();
    QVERIFY(has_opener(Destination::OrderEntry));
    bool opened = false;
    ModalDriver driver([&opened](QWidget* modal) {
        opened = qobject_cast<OrderEntryWindow*>(modal) != nullptr;
        modal->close();
    });
    QVERIFY(open_destination(Destination::OrderEntry, nullptr));
    QVERIFY(opened);
    // Clears the registration so that it does not carry into later tests in the same run.
    set_opener(Destination::OrderEntry, nullptr);
}

void OrderEntryTest::column_width_remembered()
{
    open_window();
    // Resizing a header section alone is enough to store the width, with no window close needed.
    grid()->horizontalHeader()->resizeSection(1, 180);
    // The width of column 1 is stored in position.ini, in section grd1, under key 2.
    QCOMPARE(ini_read_string(shop_.dir().file(QStringLiteral("position.ini")), QStringLiteral("grd1"),
                             QStringLiteral("2"), QString()),
             QStringLiteral("180"));
    // The window is rebuilt to show that the stored width is read back on opening. Column 2 still
    // has 150, so only the resized column changed.
    window_.reset();
    open_window();
    QCOMPARE(grid()->col_width(1), 180);
    QCOMPARE(grid()->col_width(2), 150);
}

void OrderEntryTest::plate_box_offers_provinces()
{
    open_window();
    Ui::OrderEntryWindow* ui = window_->ui();
    QLineEdit* box = ui->查找编辑框;
    // The letter z lists two abbreviations, with 浙 first.
    QTest::keyClicks(box, QStringLiteral("z"));
    QVERIFY(ui->省列表框->isVisible());
    QCOMPARE(ui->省列表框->count(), 2);
    QCOMPARE(ui->省列表框->item(0)->text(), QStringLiteral("浙"));
    // Down moves the list to its second item, and Space takes that item into the box in place of
    // the typed letter.
    QTest::keyClick(box, Qt::Key_Down);
    QTest::keyClick(box, Qt::Key_Space);
    QCOMPARE(box->text(), QStringLiteral("藏"));
    QVERIFY(!ui->省列表框->isVisible());
    // Directly under the plate box.
    const QPoint under = box->mapTo(window_.get(), QPoint(0, box->height()));
    QCOMPARE(ui->省列表框->x(), under.x());
    // Up to two pixels of difference between the list's top and the box's bottom edge are allowed.
    QVERIFY(qAbs(ui->省列表框->y() - under.y()) <= 2);
    // Unlike the add window's plate box, a double click here lists nothing.
    box->clear();
    QTest::mouseDClick(box, Qt::LeftButton);
    QVERIFY(!ui->省列表框->isVisible());
}

void OrderEntryTest::plate_box_keys_with_list_open()
{
    open_window();
    Ui::OrderEntryWindow* ui = window_->ui();
    QLineEdit* box = ui->查找编辑框;
    QListWidget* list = ui->省列表框;
    QTest::keyClicks(box, QStringLiteral("z"));  // 浙, 藏
    QVERIFY(list->isVisible());
    QCOMPARE(list->currentRow(), 0);
    // Up at the first row and Down at the last row leave the current row where it is, so the list
    // does not wrap.
    QTest::keyClick(box, Qt::Key_Up);
    QCOMPARE(list->currentRow(), 0);
    QTest::keyClick(box, Qt::Key_Down);
    QCOMPARE(list->currentRow(), 1);
    QTest::keyClick(box, Qt::Key_Down);
    QCOMPARE(list->currentRow(), 1);
    // The program's selection is not the user's choice: the box keeps its letter.
    QCOMPARE(box->text(), QStringLiteral("z"));

    // Enter searches even while the list shows (one letter is refused).
    {
        ScriptedDialogs dialogs;
        dialogs.expect(QStringLiteral("车牌号码输入错误！"));
        // With the list still showing, Enter runs the search anyway, and a single letter is too
        // short, so the search is refused.
        QTest::keyClick(box, Qt::Key_Return);
        QCOMPARE(dialogs.box(0).icon, Icon::information);
    }

    // A space takes the selected abbreviation, the caret behind it, and is never inserted.
    QTest::keyClick(box, Qt::Key_Space);
    QCOMPARE(box->text(), QStringLiteral("藏"));
    QCOMPARE(box->cursorPosition(), 1);
    QVERIFY(!list->isVisible());
    // With no list showing, Space leaves a plate already typed unchanged.
    box->setText(QStringLiteral("京A1"));
    QTest::keyClick(box, Qt::Key_Space);
    QCOMPARE(box->text(), QStringLiteral("京A1"));

    // Backspace on one byte lists all 34, then deletes.
    box->setText(QStringLiteral("z"));
    QTest::keyClick(box, Qt::Key_Backspace);
    QVERIFY(list->isVisible());
    QCOMPARE(list->count(), 34);
    QVERIFY(box->text().isEmpty());

    // The user's click on an item takes it.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(8)).center());
    QCOMPARE(box->text(), QStringLiteral("沪"));
    QVERIFY(!list->isVisible());
}

void OrderEntryTest::mouse_presses_move_focus()
{
    open_window();
    // The window must be active before QApplication::focusWidget can report where each press moves
    // the focus.
    window_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    Ui::OrderEntryWindow* ui = window_->ui();
    // A customer is loaded so that the cell edit further down is allowed.
    window_->load_order_customer(1);
    QLineEdit* box = ui->查找编辑框;
    QListWidget* list = ui->省列表框;
    box->setFocus();
    QTest::keyClicks(box, QStringLiteral("z"));
    QVERIFY(list->isVisible());

    // A press in the customer group does nothing.
    QTest::mouseClick(ui->分组框3, Qt::LeftButton, {}, QPoint(800, 40));
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(box));
    QVERIFY(list->isVisible());

    // The header group takes the focus; the province list hides.
    QTest::mouseClick(ui->分组框1, Qt::LeftButton, {}, QPoint(1200, 85));
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(ui->分组框1));
    QVERIFY(!list->isVisible());

    // The lines group takes the focus and ends a running cell edit, keeping what was typed.
    grid()->set_current_cell(1, 2);
    start_edit(grid(), 0, 2);
    QLineEdit* editor = window_->charge_grid()->current_editor();
    QVERIFY(editor);
    QTest::keyClicks(editor, QStringLiteral("5W"));
    QTest::mouseClick(ui->分组框2, Qt::LeftButton, {}, QPoint(4, 300));
    // The press ends the edit through the event loop, so the check waits with QTRY instead of
    // reading at once.
    QTRY_VERIFY(!window_->charge_grid()->current_editor());
    QCOMPARE(cell(1, 2), QStringLiteral("5W"));
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(ui->分组框2));

    // The window's own surface, between the groups.
    box->clear();
    box->setFocus();
    QTest::keyClicks(box, QStringLiteral("z"));
    QVERIFY(list->isVisible());
    QTest::mouseClick(window_.get(), Qt::LeftButton, {}, QPoint(700, 123));
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(window_.get()));
    QVERIFY(!list->isVisible());
}

void OrderEntryTest::plate_search_length_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("listed");  // -1 refused, 0 asked to add, n customers listed

    // The length rule counts bytes, and a province abbreviation counts as two. So 京 alone (2
    // bytes) and AB (2 bytes) are refused, while 京A and ZZZ (3 bytes each) go on to search.
    QTest::newRow("empty") << QString() << -1;
    QTest::newRow("one province, 2 bytes") << QStringLiteral("京") << -1;
    QTest::newRow("two letters") << QStringLiteral("AB") << -1;
    QTest::newRow("province and letter, 3 bytes") << QStringLiteral("京A") << 2;
    // ZZZ is long enough to search but matches no plate, so the user is asked whether to add the
    // customer.
    QTest::newRow("three bytes, no match") << QStringLiteral("ZZZ") << 0;
    // The quote is treated as a plain character in the plate, so no plate matches and the user is
    // asked whether to add it.
    QTest::newRow("a quote matches literally") << QStringLiteral("京A'1") << 0;
}

void OrderEntryTest::plate_search_length()
{
    QFETCH(QString, text);
    QFETCH(int, listed);
    open_window();
    QLineEdit* box = window_->ui()->查找编辑框;
    box->setText(text);

    ScriptedDialogs dialogs;
    std::unique_ptr<ModalDriver> driver;
    int rows = -1;
    if (listed < 0) {
        dialogs.expect(QStringLiteral("车牌号码输入错误！"));
    } else if (listed == 0) {
        dialogs.expect(QStringLiteral("没有找到客户 \"") + text + QStringLiteral("\"\r\n是否添加到新客户？"), Answer::no);
    } else {
        // The pick window is modal, so its checks run inside the driver while it is showing. The
        // row count subtracts the title row.
        driver = std::make_unique<ModalDriver>([&rows](QWidget* modal) {
            auto* pick = qobject_cast<CustomerPickWindow*>(modal);
            QVERIFY(pick);
            QCOMPARE(app_state().customer_search_text, QStringLiteral("京A"));
            rows = pick->findChild<ListGrid*>(QStringLiteral("高级表格1"))->row_count() - 1;
            pick->reject();
        });
    }
    // Enter in the plate box searches, as the button does.
    QTest::keyClick(box, Qt::Key_Return);
    if (listed < 0) {
        QCOMPARE(dialogs.box(0).title, QStringLiteral("输入错误"));
        // The refusal box belongs to the order window itself, unlike the add question, which the
        // pick window asks.
        QCOMPARE(dialogs.box(0).owner.data(), static_cast<QWidget*>(window_.get()));
    }
    if (listed > 0) {
        QVERIFY(driver->done());
        QCOMPARE(rows, listed);
    }
    if (listed == 0) {
        // Asked by the pick window, which is gone after No.
        const ScriptedDialogs::Box& box = dialogs.box(0);
        QCOMPARE(box.title, QStringLiteral("提示"));
        QCOMPARE(box.icon, Icon::question);
        QCOMPARE(box.buttons, Buttons::yes_no);
        QVERIFY(box.had_owner);
        // After No, no modal window is left and no pick window remains as a child of the order
        // window.
        QVERIFY(!QApplication::activeModalWidget());
        QVERIFY(window_->findChildren<CustomerPickWindow*>().isEmpty());
    }
    // Whatever the outcome, the shared search text is emptied and no customer is taken into the
    // order.
    QVERIFY(app_state().customer_search_text.isEmpty());
    QCOMPARE(app_state().order_customer_id, 0);
}

void OrderEntryTest::pick_loads_customer()
{
    open_window();
    Ui::OrderEntryWindow* ui = window_->ui();
    // 京A123 matches only 京A12345 among the seeded plates, so the pick list holds one line under
    // its title.
    ui->查找编辑框->setText(QStringLiteral("京A123"));
    // A chosen service item and mileage belong to the previous customer and are cleared.
    ui->服务项目组合框->setCurrentIndex(0);
    ui->公里数编辑框->setText(QStringLiteral("8000"));

    ModalDriver driver([](QWidget* modal) {
        auto* pick = qobject_cast<CustomerPickWindow*>(modal);
        QVERIFY(pick);
        QCOMPARE(pick->windowTitle(), QStringLiteral("查找客户列表"));
        auto* g = pick->findChild<ListGrid*>(QStringLiteral("高级表格1"));
        QCOMPARE(g->row_count(), 2);
        QCOMPARE(g->text(1, 1), QStringLiteral("京A12345"));
        // The first seeded customer has id 1, and the number column shows it formatted by
        // format_customer_number.
        QCOMPARE(g->text(1, 0), format_customer_number(1));
        // A double click on the header does nothing.
        double_click(g->horizontalHeader()->viewport(), QPoint(10, 5));
        QVERIFY(pick->isVisible());
        // The row is made current before the double click. The double click then lands on model
        // row 0, which is grid row 1.
        g->set_current_cell(1, 1);
        double_click(g->viewport(), g->visualRect(g->model()->index(0, 1)).center());
    });
    QTest::mouseClick(ui->查找按钮, Qt::LeftButton);
    QVERIFY(driver.done());

    QCOMPARE(app_state().order_customer_id, customer_id(QStringLiteral("京A12345")));
    QCOMPARE(ui->车牌号码编辑框->text(), QStringLiteral("京A12345"));
    QCOMPARE(ui->汽车型号编辑框->text(), QStringLiteral("大众朗逸"));
    QCOMPARE(ui->VIN编辑框->text(), QStringLiteral("LSVAA4180E2000001"));
    QCOMPARE(ui->客户姓名编辑框->text(), QStringLiteral("张三"));
    QVERIFY(ui->重新开单按钮->isVisible());
    QCOMPARE(ui->服务项目组合框->currentIndex(), -1);
    QVERIFY(ui->公里数编辑框->text().isEmpty());
    QVERIFY(app_state().customer_search_text.isEmpty());
    // Taking a customer leaves the search box holding what was typed.
    QCOMPARE(ui->查找编辑框->text(), QStringLiteral("京A123"));

    // Another customer replaces the first and clears the service item and mileage again; an
    // unknown id leaves none, with the button shown.
    ui->服务项目组合框->setCurrentIndex(0);
    ui->公里数编辑框->setText(QStringLiteral("9000"));
    // This customer was seeded with a NULL VIN, so loading it empties the VIN box that the first
    // customer had filled.
    window_->load_order_customer(customer_id(QStringLiteral("沪B00001")));
    QCOMPARE(ui->客户姓名编辑框->text(), QStringLiteral("王五"));
    QVERIFY(ui->VIN编辑框->text().isEmpty());
    QCOMPARE(ui->服务项目组合框->currentIndex(), -1);
    QVERIFY(ui->公里数编辑框->text().isEmpty());
    QVERIFY(ui->下次保养公里数标签->text().isEmpty());
    QVERIFY(!ui->图片框1->isVisible());
    // 9999 is an id that no seeded customer has. Loading it clears the fields but leaves the
    // button showing, as the comment above says.
    window_->load_order_customer(9999);
    QCOMPARE(app_state().order_customer_id, 0);
    QVERIFY(ui->车牌号码编辑框->text().isEmpty());
    QVERIFY(ui->重新开单按钮->isVisible());

    // Clicking the button hides it again.
    QTest::mouseClick(ui->重新开单按钮, Qt::LeftButton);
    QVERIFY(!ui->重新开单按钮->isVisible());
}

// Values a database edited elsewhere may hold: no value, an empty text, numbers written into text
// fields, a customer number past 9999; each cell shows the field's text.
void OrderEntryTest::pick_shows_stored_values_as_texts()
{
    QVERIFY(shop_.conn().execute(
        QStringLiteral("insert into khb (id, khmc, qcxh, VIN, zsxm) values (12345, '闽D7', 2024, 1.5, NULL)")));
    QVERIFY(shop_.conn().execute(
        QStringLiteral("insert into khb (id, khmc, qcxh, VIN, zsxm) values (12346, '闽D8', '', NULL, '李四')")));
    open_window();
    // 闽D matches only the two rows inserted above, giving three rows including the title.
    window_->ui()->查找编辑框->setText(QStringLiteral("闽D"));
    ModalDriver driver([](QWidget* modal) {
        auto* pick = qobject_cast<CustomerPickWindow*>(modal);
        QVERIFY(pick);
        auto* g = pick->findChild<ListGrid*>(QStringLiteral("高级表格1"));
        QCOMPARE(g->row_count(), 3);
        // The number 2024 and the real 1.5 show as the text SQLite gives for them. The NULL name
        // and the empty model show as empty cells.
        const QStringList first = {"12345", "闽D7", "2024", "1.5", ""};
        const QStringList second = {"12346", "闽D8", "", "", "李四"};
        for (int c = 0; c < 5; ++c) {
            QCOMPARE(g->text(1, c), first[c]);
            QCOMPARE(g->text(2, c), second[c]);
        }
        pick->reject();
    });
    QTest::mouseClick(window_->ui()->查找按钮, Qt::LeftButton);
    QVERIFY(driver.done());
}

void OrderEntryTest::pick_lists_every_match()
{
    // Makes 25 plates, 粤C10001 to 粤C10025, with the number padded to four digits. Each customer
    // gets its own name.
    for (int i = 1; i <= 25; ++i)
        QVERIFY(shop_.conn().execute(QStringLiteral("insert into khb (khmc, zsxm) values (?, ?)"),
                               {QStringLiteral("粤C1%1").arg(i, 4, 10, QLatin1Char('0')), QStringLiteral("客户%1").arg(i)}));
    open_window();
    window_->ui()->查找编辑框->setText(QStringLiteral("粤C1"));
    ModalDriver driver([](QWidget* modal) {
        auto* pick = qobject_cast<CustomerPickWindow*>(modal);
        QVERIFY(pick);
        QCOMPARE(pick->size(), QSize(600, 293));
        QCOMPARE(pick->findChild<QLabel*>(QStringLiteral("查找车牌标签"))->text(),
                 QStringLiteral("根据您的条件，找到以下客户。请双击选择！"));
        auto* g = pick->findChild<ListGrid*>(QStringLiteral("高级表格1"));
        // All 25 matches are listed under the title, and none are cut off.
        QCOMPARE(g->row_count(), 26);
        QCOMPARE(g->col_count(), 5);
        const QStringList titles = {"客户编号", "车牌号码", "汽车型号", "车辆识别码", "客户姓名"};
        const int widths[] = {70, 120, 120, 120, 120};
        for (int c = 0; c < 5; ++c) {
            QCOMPARE(g->text(0, c), titles[c]);
            QCOMPARE(g->col_width(c), widths[c]);
        }
        QCOMPARE(g->text(25, 1), QStringLiteral("粤C10025"));
        QCOMPARE(g->text(25, 4), QStringLiteral("客户25"));
        // The 25th customer inserted here has id 28, because it comes after the three customers
        // from init.
        QCOMPARE(g->text(25, 0), format_customer_number(28));
        // The current row is marked, and only it.
        g->set_current_cell(3, 1);
        QCOMPARE(g->background(3, 1), kGridHighlightColour);
        QCOMPARE(app_state().customer_pick_marked_row, 3);
        // Moving to another row takes the highlight off the row marked before. The shared marked
        // row follows the move.
        g->set_current_cell(5, 2);
        QCOMPARE(g->background(5, 1), kGridHighlightColour);
        QVERIFY(g->background(3, 1) != kGridHighlightColour);
        QCOMPARE(app_state().customer_pick_marked_row, 5);
        pick->reject();
    });
    QTest::mouseClick(window_->ui()->查找按钮, Qt::LeftButton);
    QVERIFY(driver.done());
    QCOMPARE(app_state().order_customer_id, 0);
}

void OrderEntryTest::view_more_data()
{
    QTest::addColumn<bool>("administrator");
    QTest::newRow("administrator") << true;
    QTest::newRow("other user") << false;
}

void OrderEntryTest::view_more()
{
    QFETCH(bool, administrator);
    // Replaces the role with a sealed value under which this row expects the link to be disabled.
    if (!administrator)
        app_state().current_user_role = seal_credential(QStringLiteral("02025年1月1日"));
    open_window();
    window_->ui()->查找编辑框->setText(QStringLiteral("京A"));
    int viewed = -1;
    ModalDriver driver([&](QWidget* modal) {
        auto* pick = qobject_cast<CustomerPickWindow*>(modal);
        QVERIFY(pick);
        auto* more = pick->findChild<QLabel*>(QStringLiteral("查看更多按钮"));
        QVERIFY(more->text().contains(QStringLiteral("查看更多")));
        QCOMPARE(more->isEnabled(), administrator);
        auto* g = pick->findChild<ListGrid*>(QStringLiteral("高级表格1"));
        g->set_current_cell(2, 1);
        std::unique_ptr<ModalDriver> view;
        // The customer view window is driven only for an administrator. For any other user, the
        // click must open nothing.
        if (administrator)
            view = std::make_unique<ModalDriver>([&viewed](QWidget* modal) {
                QVERIFY(qobject_cast<CustomerViewWindow*>(modal));
                viewed = app_state().view_customer_id;
                modal->close();
            });
        // The link is the label's text, flush right.
        const int link_width = more->fontMetrics().horizontalAdvance(QStringLiteral("查看更多"));
        // The click lands in the middle of the link text at the label's right end, not in the
        // label's centre.
        QTest::mouseClick(more, Qt::LeftButton, {}, QPoint(more->width() - link_width / 2, more->height() / 2));
        if (view)
            QVERIFY(view->done());
        // After the view closes, or after a disabled click, the pick window is still the active
        // modal and the view id is back to 0.
        QCOMPARE(QApplication::activeModalWidget(), static_cast<QWidget*>(pick));
        QCOMPARE(app_state().view_customer_id, 0);
        pick->reject();
    });
    QTest::mouseClick(window_->ui()->查找按钮, Qt::LeftButton);
    QVERIFY(driver.done());
    // viewed stays -1 when no view opened. The administrator's view shows the customer on grid row
    // 2 of the 京A list.
    QCOMPARE(viewed, administrator ? customer_id(QStringLiteral("京A12999")) : -1);
}

void OrderEntryTest::unknown_plate_added_into_order()
{
    open_window();
    Ui::OrderEntryWindow* ui = window_->ui();
    const QString plate = QStringLiteral("京Z99999");
    ui->查找编辑框->setText(plate);

    ScriptedDialogs dialogs;
    // The two boxes are expected in order: the add question answered Yes, then the box that
    // confirms the customer was added.
    dialogs.expect(QStringLiteral("没有找到客户 \"京Z99999\"\r\n是否添加到新客户？"), Answer::yes)
        .expect(QStringLiteral("添加客户完成！"));
    ModalDriver driver([this, plate, &dialogs](QWidget* modal) {
        auto* add = qobject_cast<CustomerAddWindow*>(modal);
        QVERIFY(add);
        // The question came from the pick window, which waits behind the add window.
        const ScriptedDialogs::Box& question = dialogs.box(0);
        QVERIFY(qobject_cast<CustomerPickWindow*>(question.owner.data()));
        QCOMPARE(question.title, QStringLiteral("提示"));
        QCOMPARE(question.icon, Icon::question);
        QCOMPARE(question.buttons, Buttons::yes_no);
        // The plate and the order window are handed to the add window through the shared state.
        // That is how the new customer finds its way back into this order.
        QCOMPARE(app_state().new_customer_plate, plate);
        QCOMPARE(app_state().new_customer_target.data(), static_cast<QWidget*>(window_.get()));
        auto* plate_box = add->findChild<QLineEdit*>(QStringLiteral("车牌号码编辑框"));
        QCOMPARE(plate_box->text(), plate);
        test::type_text(add->findChild<QLineEdit*>(QStringLiteral("联系人编辑框")), QStringLiteral("赵六"));
        // 超级按钮1 of the add window stores the customer. That produces the second scripted box and
        // brings the customer into the order.
        QTest::mouseClick(add->findChild<QPushButton*>(QStringLiteral("超级按钮1")), Qt::LeftButton);
    });
    QTest::mouseClick(ui->查找按钮, Qt::LeftButton);
    QVERIFY(driver.done());
    dialogs.verify_done();

    const int id = customer_id(plate);
    QVERIFY(id > 0);
    QCOMPARE(app_state().order_customer_id, id);
    QCOMPARE(ui->车牌号码编辑框->text(), plate);
    QCOMPARE(ui->客户姓名编辑框->text(), QStringLiteral("赵六"));
    // Both handover values are cleared once the add window is done.
    QVERIFY(app_state().new_customer_plate.isEmpty());
    QVERIFY(!app_state().new_customer_target);
    QVERIFY(!QApplication::activeModalWidget());
}

void OrderEntryTest::pick_on_a_held_file_is_reported()
{
    // Another program holds the file while a plate is looked up: the search could not be read,
    // which is no "not found", so no add window is offered and nothing is stored.
    open_window();
    Ui::OrderEntryWindow* ui = window_->ui();
    ui->查找编辑框->setText(QStringLiteral("京A12"));
    // A zero busy timeout makes the locked read fail at once instead of retrying.
    shop_.conn().set_busy_timeout(0);
    test::OtherProgram other(shop_.dir().database_path(), shop_.conn().cipher_page_size());
    test::wait_for_user();
    // The other connection takes an exclusive transaction on the same file, so the window's search
    // read cannot go through while it lasts.
    QCOMPARE(other.run("BEGIN EXCLUSIVE"), SQLITE_OK);
    {
        ScriptedDialogs dialogs;
        dialogs.expect(QStringLiteral("查询出错\r\n另一台电脑或程序正在使用数据库，请稍后再试。"));
        QTest::mouseClick(ui->查找按钮, Qt::LeftButton);
    }
    // Committing releases the file. The checks that follow confirm that the failed read took no
    // customer, offered no add window and stored nothing.
    QCOMPARE(other.run("COMMIT"), SQLITE_OK);
    test::wait_for_user();
    QVERIFY(!QApplication::activeModalWidget());
    QCOMPARE(app_state().order_customer_id, 0);
    QVERIFY(!app_state().new_customer_target);
    // Still only the three customers seeded in init.
    QCOMPARE(count("khb"), 3);

    // Once the file is free the same search lists both customers.
    int rows = -1;
    ModalDriver driver([&rows](QWidget* modal) {
        auto* pick = qobject_cast<CustomerPickWindow*>(modal);
        QVERIFY(pick);
        rows = pick->findChild<ListGrid*>(QStringLiteral("高级表格1"))->row_count() - 1;
        pick->reject();
    });
    QTest::mouseClick(ui->查找按钮, Qt::LeftButton);
    QVERIFY(driver.done());
    QCOMPARE(rows, 2);
}

void OrderEntryTest::unknown_plate_declined()
{
    open_window();
    Ui::OrderEntryWindow* ui = window_->ui();
    ui->查找编辑框->setText(QStringLiteral("京Z99999"));
    {
        // Yes, then cancelling the add window: nothing is stored, the order is unchanged.
        ScriptedDialogs dialogs;
        // Every box that appears is answered Yes. The question is the only box, because cancelling
        // the add window shows none.
        dialogs.answer(Answer::yes);
        ModalDriver driver([](QWidget* modal) {
            QVERIFY(qobject_cast<CustomerAddWindow*>(modal));
            // 超级按钮2 closes the add window without storing anything.
            QTest::mouseClick(modal->findChild<QPushButton*>(QStringLiteral("超级按钮2")), Qt::LeftButton);
        });
        QTest::mouseClick(ui->查找按钮, Qt::LeftButton);
        QVERIFY(driver.done());
    }
    QCOMPARE(count("khb"), 3);
    QCOMPARE(app_state().order_customer_id, 0);
    QVERIFY(!app_state().new_customer_target);

    // The window's own "添加客户" stores a customer without taking it into the order.
    ScriptedDialogs dialogs;
    dialogs.expect(QStringLiteral("添加客户完成！"));
    ModalDriver driver([](QWidget* modal) {
        auto* plate_box = modal->findChild<QLineEdit*>(QStringLiteral("车牌号码编辑框"));
        QVERIFY(plate_box->text().isEmpty());
        test::type_text(plate_box, QStringLiteral("粤B77777"));
        QTest::mouseClick(modal->findChild<QPushButton*>(QStringLiteral("超级按钮1")), Qt::LeftButton);
    });
    // Opened from the order window's own button, the add window starts with an empty plate box and
    // no target order, so the new customer is only stored.
    QTest::mouseClick(ui->添加客户按钮, Qt::LeftButton);
    QVERIFY(driver.done());
    QVERIFY(customer_id(QStringLiteral("粤B77777")) > 0);
    QCOMPARE(app_state().order_customer_id, 0);
    QVERIFY(ui->车牌号码编辑框->text().isEmpty());
}

void OrderEntryTest::customer_goes_with_the_window_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("closed by its close box") << QStringLiteral("close");
    QTest::newRow("gone without closing") << QStringLiteral("deleted");
}

// A customer taken in a 开单 window that is closed unsaved is no customer of the next one: it
// opens without a customer, refuses a line edit and saves nothing.
void OrderEntryTest::customer_goes_with_the_window()
{
    QFETCH(QString, how);
    open_window();
    const int id = customer_id(QStringLiteral("沪B00001"));
    window_->load_order_customer(id);
    QCOMPARE(app_state().order_customer_id, id);
    grid()->set_text(1, 1, QStringLiteral("机油"));
    // In the close row the customer is dropped on closing. In the deleted row it must be gone by
    // the time the next window opens.
    if (how == QStringLiteral("close")) {
        window_->close();
        QVERIFY(!window_->isVisible());
        QCOMPARE(app_state().order_customer_id, 0);
    }
    window_.reset();

    open_window();
    Ui::OrderEntryWindow* ui = window_->ui();
    QCOMPARE(app_state().order_customer_id, 0);
    QVERIFY(ui->车牌号码编辑框->text().isEmpty());
    QVERIFY(!ui->重新开单按钮->isVisible());
    ScriptedDialogs dialogs;
    dialogs.expect(QStringLiteral("未选择客户！请先选择客户。"));
    // The refused edit makes Qt log this warning, which would otherwise count against the test
    // output.
    QTest::ignoreMessage(QtWarningMsg, "edit: editing failed");
    grid()->set_current_cell(1, 1);
    start_edit(grid(), 0, 1);
    QVERIFY(!window_->charge_grid()->current_editor());
    // set_text fills the line without the editor, so the save gets past the empty-line check and
    // reaches the customer check.
    grid()->set_text(1, 1, QStringLiteral("机油"));
    dialogs.expect(QStringLiteral("未选择客户！请先选择客户。"));
    QTest::mouseClick(ui->保存服务单按钮, Qt::LeftButton);
    dialogs.verify_done();
    // box(1) is the save's box. box(0) came from the refused edit.
    QCOMPARE(dialogs.box(1).title, QStringLiteral("错误"));
    QCOMPARE(count("wxd"), 0);
}

void OrderEntryTest::header_fields()
{
    open_window();
    Ui::OrderEntryWindow* ui = window_->ui();
    QLabel* next = ui->下次保养公里数标签;

    // Index 0 is the seeded maintenance item (bybj 1), so the mileage row appears.
    ui->服务项目组合框->setCurrentIndex(0);  // 常规保养, a maintenance item
    QVERIFY(ui->图片框1->isVisible());
    // The leading digits 12 count as the mileage: 12 + 5000 gives 5012.
    ui->公里数编辑框->setText(QStringLiteral("12a"));
    QCOMPARE(next->text(), QStringLiteral("5012公里"));
    // An empty mileage counts as 0, so the label reads 0 + 5000.
    ui->公里数编辑框->clear();
    QCOMPARE(next->text(), QStringLiteral("5000公里"));
    // Another interval while the mileage is empty leaves the label.
    ui->保养建议组合框->setCurrentIndex(1);
    QCOMPARE(next->text(), QStringLiteral("5000公里"));
    // Interval index 1 is 10000: 12000 + 10000 gives 22000. Going back to index 0 gives 12000 +
    // 5000 = 17000.
    ui->公里数编辑框->setText(QStringLiteral("12000"));
    QCOMPARE(next->text(), QStringLiteral("22000公里"));
    ui->保养建议组合框->setCurrentIndex(0);
    QCOMPARE(next->text(), QStringLiteral("17000公里"));

    // The interval box takes digits only, and only a listed item counts.
    QLineEdit* interval_edit = ui->保养建议组合框->lineEdit();
    interval_edit->selectAll();
    // Letters are dropped as they are typed, so 8a0b00 becomes 8000. That value is not in the
    // list, so no index is selected.
    QTest::keyClicks(interval_edit, QStringLiteral("8a0b00"));
    QCOMPARE(interval_edit->text(), QStringLiteral("8000"));
    QCOMPARE(ui->保养建议组合框->currentIndex(), -1);

    // A non-maintenance item hides the row but keeps what was typed.
    ui->服务项目组合框->setCurrentIndex(1);
    QVERIFY(!ui->图片框1->isVisible());
    QCOMPARE(ui->公里数编辑框->text(), QStringLiteral("12000"));
    // Text typed into the service item box that names no item selects none.
    ui->服务项目组合框->setCurrentIndex(0);
    // Removing the last character leaves text that names no item, so the selection drops to -1 and
    // the mileage row hides.
    QTest::keyClick(ui->服务项目组合框->lineEdit(), Qt::Key_Backspace);
    QCOMPARE(ui->服务项目组合框->currentIndex(), -1);
    QVERIFY(!ui->图片框1->isVisible());
}

// --- the charge-line grid -------------------------------------------------------------------

void OrderEntryTest::edit_needs_customer()
{
    open_window();
    ScriptedDialogs dialogs;
    dialogs.expect(QStringLiteral("未选择客户！请先选择客户。"));
    QTest::ignoreMessage(QtWarningMsg, "edit: editing failed");
    grid()->set_current_cell(1, 1);
    start_edit(grid(), 0, 1);
    QCOMPARE(dialogs.box(0).title, QStringLiteral("错误"));
    QCOMPARE(dialogs.box(0).icon, Icon::information);
    QCOMPARE(dialogs.box(0).owner.data(), static_cast<QWidget*>(window_.get()));
    QVERIFY(!window_->charge_grid()->current_editor());

    // With a customer the line number is still never edited.
    window_->load_order_customer(1);
    QTest::ignoreMessage(QtWarningMsg, "edit: editing failed");
    start_edit(grid(), 0, 0);
    QVERIFY(!window_->charge_grid()->current_editor());
    start_edit(grid(), 0, 2);
    QVERIFY(window_->charge_grid()->current_editor());
}

void OrderEntryTest::quick_pick_lists_and_fills()
{
    open_window();
    Ui::OrderEntryWindow* ui = window_->ui();
    window_->load_order_customer(1);
    grid()->set_current_cell(1, 1);
    // 按钮2 appears as soon as a content cell is current, before any editing starts.
    QVERIFY(ui->按钮2->isVisible());
    start_edit(grid(), 0, 1);
    QLineEdit* editor = window_->charge_grid()->current_editor();
    QVERIFY(editor);
    // Typing by into the content editor lists the two matching price-list items, each shown as
    // content and specification.
    QTest::keyClicks(editor, QStringLiteral("by"));

    QListWidget* list = ui->列表框1;
    QVERIFY(list->isVisible());
    QCOMPARE(list->count(), 2);
    QCOMPARE(list->item(0)->text(), QStringLiteral("保养工时  |  小保养"));
    QCOMPARE(list->item(1)->text(), QStringLiteral("保养套餐  |  大保养"));
    // Under the content cell, as wide as it.
    const QRect cell_rect(editor->mapTo(window_.get(), QPoint(0, 0)), editor->size());
    QVERIFY(list->geometry().top() > cell_rect.bottom());
    QCOMPARE(list->width(), cell_rect.width());
    // The list has a fixed height of 112, while its width follows the content cell.
    QCOMPARE(list->height(), 112);

    // The edit stays open while the user works in the list; a double click picks.
    QVERIFY(window_->charge_grid()->current_editor());
    // A double click picks the item. The pick closes the editor and the list, so the typed text is
    // not written over the pick.
    double_click(list->viewport(), list->visualItemRect(list->item(0)).center());
    QVERIFY(!window_->charge_grid()->current_editor());
    QVERIFY(!list->isVisible());
    // The picked item fills the line with quantity 1, its unit and its price. 1 × 35 gives 35.00,
    // and the totals follow.
    QCOMPARE(line(1), QStringList({"1", "保养工时", "小保养", "1", "次", "35", "35.00", ""}));
    QCOMPARE(ui->合计金额小写标签->text(), QStringLiteral("￥：35.00"));
    QCOMPARE(ui->合计金额大写标签->text(), QStringLiteral("人民币大写（叁拾伍元整）"));
}

void OrderEntryTest::quick_pick_without_match_and_item_added_since()
{
    open_window();
    QListWidget* list = window_->ui()->列表框1;
    window_->load_order_customer(1);
    // An item added after the window opened is listed though the cache lacks it; the pick reads
    // it and fills the line.
    QVERIFY(shop_.conn().execute(QStringLiteral(
        "insert into sfxmlb (xmmc, flid, ggxh, dw, dj, kssr) values ('雨刮', 2, '通用', '对', 20, 'yg')")));
    grid()->set_current_cell(1, 1);
    // None of the three texts matches a code, including the ones with a quote and a percent sign.
    // The list still shows, empty, and Enter hides it.
    for (const QString& typed : {QStringLiteral("zz"), QStringLiteral("b'"), QStringLiteral("x%")}) {
        start_edit(grid(), 0, 1);
        QLineEdit* editor = window_->charge_grid()->current_editor();
        QVERIFY(editor);
        editor->clear();
        QTest::keyClicks(editor, typed);
        QVERIFY2(list->isVisible(), qPrintable(typed));
        QCOMPARE(list->count(), 0);
        QTest::keyClick(editor, Qt::Key_Return);
        // Enter ends the edit through the event loop, so the list's hiding is awaited with QTRY.
        QTRY_VERIFY(!list->isVisible());
    }
    start_edit(grid(), 0, 1);
    QLineEdit* editor = window_->charge_grid()->current_editor();
    editor->clear();
    // yg finds the row inserted above even though the cache lacks it, and the pick fills the line
    // from the database.
    QTest::keyClicks(editor, QStringLiteral("yg"));
    QCOMPARE(list->count(), 1);
    double_click(list->viewport(), list->visualItemRect(list->item(0)).center());
    QCOMPARE(line(1), QStringList({"1", "雨刮", "通用", "1", "对", "20", "20.00", ""}));
    QVERIFY(!list->isVisible());
}

void OrderEntryTest::amounts_data()
{
    QTest::addColumn<QString>("qty");
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("qty_shown");
    QTest::addColumn<QString>("price_shown");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("capital");

    // 1.5 × 12.35 = 18.525, which is a half cent. It rounds up to 18.53.
    QTest::newRow("half rounds up") << "1.5" << "12.35" << "1.5" << "12.35" << "18.53" << "壹拾捌元伍角叁分";
    // -1.5 × 12.35 = -18.525, which rounds to -18.53. The capital form gains its negative prefix.
    QTest::newRow("negative rounds away from zero")
        << "-1.5" << "12.35" << "-1.5" << "12.35" << "-18.53" << "负壹拾捌元伍角叁分";
    // 2 × 12.35 = 24.7. The amount shows two decimals, while the quantity stays 2.
    QTest::newRow("two decimals shown") << "2" << "12.35" << "2" << "12.35" << "24.70" << "贰拾肆元柒角整";
    // A typed quantity shows in its shortest form (1.50 becomes 1.5), and a typed price shows two
    // decimals (12.3 becomes 12.30). 1.5 × 12.3 gives 18.45.
    QTest::newRow("shortest quantity") << "1.50" << "12.3" << "1.5" << "12.30" << "18.45" << "壹拾捌元肆角伍分";
}

void OrderEntryTest::amounts()
{
    QFETCH(QString, qty);
    QFETCH(QString, price);
    QFETCH(QString, qty_shown);
    QFETCH(QString, price_shown);
    QFETCH(QString, amount);
    QFETCH(QString, capital);
    open_window();
    window_->load_order_customer(1);
    // The quantity is typed first and then the price, as a user would fill the line. The amount is
    // checked once both are in.
    type_in_cell(1, 3, qty);
    type_in_cell(1, 5, price);
    QCOMPARE(cell(1, 3), qty_shown);
    QCOMPARE(cell(1, 5), price_shown);
    QCOMPARE(cell(1, 6), amount);
    QCOMPARE(window_->ui()->合计金额小写标签->text(), QStringLiteral("￥：") + amount);
    QCOMPARE(window_->ui()->合计金额大写标签->text(), QStringLiteral("人民币大写（") + capital + QStringLiteral("）"));
}

void OrderEntryTest::empty_numbers_normalise()
{
    open_window();
    window_->load_order_customer(1);
    // An empty quantity becomes 0, and an empty price becomes 0.00. The amount is 0 × 0 = 0.00.
    type_in_cell(1, 3, QString());
    QCOMPARE(cell(1, 3), QStringLiteral("0"));
    type_in_cell(1, 5, QString());
    QCOMPARE(cell(1, 5), QStringLiteral("0.00"));
    QCOMPARE(cell(1, 6), QStringLiteral("0.00"));
    // A quantity that was set and is emptied again also becomes 0.
    type_in_cell(1, 3, QStringLiteral("3"));
    // clear = true empties the 3 that the editor opens with before Enter is pressed.
    type_in_cell(1, 3, QString(), true);
    QCOMPARE(cell(1, 3), QStringLiteral("0"));
}

void OrderEntryTest::numeric_editor_rules()
{
    open_window();
    window_->load_order_customer(1);
    grid()->set_current_cell(1, 5);
    start_edit(grid(), 0, 5);
    QLineEdit* editor = window_->charge_grid()->current_editor();
    QVERIFY(editor);
    QCOMPARE(editor->maxLength(), 10);
    // The letter, the space and the second point are dropped. After 12.34 the 5 is refused because
    // only two decimals are allowed, so 1a2 .3.45 becomes 12.34.
    QTest::keyClicks(editor, QStringLiteral("1a2 .3.45"));
    QCOMPARE(editor->text(), QStringLiteral("12.34"));
    editor->clear();
    // Twelve digits are typed, but the editor keeps the first ten because of its maximum length.
    QTest::keyClicks(editor, QStringLiteral("123456789012"));
    QCOMPARE(editor->text(), QStringLiteral("1234567890"));
    QTest::keyClick(editor, Qt::Key_Return);
    // The edit ends through the event loop, so the check waits for the cell. The stored price
    // gains two decimals.
    QTRY_COMPARE(cell(1, 5), QStringLiteral("1234567890.00"));
    // The content column takes any text.
    type_in_cell(1, 2, QStringLiteral("a b"));
    QCOMPARE(cell(1, 2), QStringLiteral("a b"));
}

void OrderEntryTest::typed_amount_is_replaced()
{
    open_window();
    window_->load_order_customer(1);
    grid()->set_text(1, 1, QStringLiteral("工时"));
    ScriptedDialogs dialogs;
    QTest::mouseClick(window_->ui()->超级按钮1, Qt::LeftButton);
    QCOMPARE(grid()->row_count(), 3);
    QCOMPARE(grid()->current_row(), 2);
    QCOMPARE(grid()->current_col(), 1);
    // A value typed into the amount column is replaced by quantity times price. Both are empty
    // here, so the cell shows 0.00.
    type_in_cell(2, 6, QStringLiteral("999"));
    QCOMPARE(cell(2, 6), QStringLiteral("0.00"));
}

void OrderEntryTest::line_limit_and_unfilled_line()
{
    open_window();
    Ui::OrderEntryWindow* ui = window_->ui();
    window_->load_order_customer(1);
    // The print form's line count caps the lines at two.
    app_state().print_settings.form_line_count = 2;
    grid()->set_text(1, 1, QStringLiteral("机油"));
    QTest::mouseClick(ui->超级按钮1, Qt::LeftButton);
    QCOMPARE(grid()->row_count(), 3);
    QCOMPARE(cell(2, 0), QStringLiteral("2"));
    grid()->set_text(2, 1, QStringLiteral("工时"));
    {
        ScriptedDialogs dialogs;
        dialogs.expect(QStringLiteral("行数已达上限"));
        QTest::mouseClick(ui->超级按钮1, Qt::LeftButton);
        QCOMPARE(dialogs.box(0).title, QStringLiteral("提示"));
    }
    QCOMPARE(grid()->row_count(), 3);

    app_state().print_settings.form_line_count = 0;  // no limit
    QTest::mouseClick(ui->超级按钮1, Qt::LeftButton);
    QCOMPARE(grid()->row_count(), 4);
    {
        ScriptedDialogs dialogs;
        dialogs.expect(QStringLiteral("第 3 行未填写完整。"));
        QTest::mouseClick(ui->超级按钮1, Qt::LeftButton);
    }
    QCOMPARE(grid()->row_count(), 4);
}

void OrderEntryTest::delete_renumbers_and_lowers_total()
{
    open_window();
    Ui::OrderEntryWindow* ui = window_->ui();
    window_->load_order_customer(1);
    fill_line(1, QStringLiteral("机油"), QStringLiteral("2"), QStringLiteral("10"));
    QTest::mouseClick(ui->超级按钮1, Qt::LeftButton);
    fill_line(2, QStringLiteral("工时"), QStringLiteral("1"), QStringLiteral("35"));
    QTest::mouseClick(ui->超级按钮1, Qt::LeftButton);
    fill_line(3, QStringLiteral("刹车片"), QStringLiteral("1"), QStringLiteral("12.5"));
    QCOMPARE(ui->合计金额小写标签->text(), QStringLiteral("￥：67.50"));

    grid()->set_current_cell(2, 1);
    QCOMPARE(grid()->background(2, 1), kGridHighlightColour);
    QTest::mouseClick(ui->超级按钮2, Qt::LeftButton);
    QCOMPARE(grid()->row_count(), 3);
    QCOMPARE(cell(1, 0), QStringLiteral("1"));
    QCOMPARE(cell(2, 0), QStringLiteral("2"));
    QCOMPARE(cell(1, 1), QStringLiteral("机油"));
    QCOMPARE(cell(2, 1), QStringLiteral("刹车片"));
    QCOMPARE(ui->合计金额小写标签->text(), QStringLiteral("￥：32.50"));
    QCOMPARE(ui->合计金额大写标签->text(), QStringLiteral("人民币大写（叁拾贰元伍角整）"));
    // After a deletion no content cell is current, so 按钮2 hides.
    QVERIFY(!ui->按钮2->isVisible());
    // The highlight is on the line that is current now, and only there, so that 删行 again
    // deletes the line the user sees marked.
    const int current = grid()->current_row();
    QVERIFY(current >= 1 && current <= 2);
    QCOMPARE(grid()->background(current, 1), kGridHighlightColour);
    QVERIFY(grid()->background(3 - current, 1) != kGridHighlightColour);
    const QString survivor = cell(3 - current, 1);
    QTest::mouseClick(ui->超级按钮2, Qt::LeftButton);
    QCOMPARE(grid()->row_count(), 2);
    QCOMPARE(cell(1, 1), survivor);

    // Deleting every line leaves the header row and a zero total.
    grid()->set_current_cell(1, 1);
    QTest::mouseClick(ui->超级按钮2, Qt::LeftButton);
    QCOMPARE(grid()->row_count(), 1);
    QCOMPARE(ui->合计金额小写标签->text(), QStringLiteral("￥：0.00"));
}

void OrderEntryTest::tree_pick_replaces_row()
{
    open_window();
    Ui::OrderEntryWindow* ui = window_->ui();
    window_->load_order_customer(1);
    fill_line(1, QStringLiteral("机油"), QStringLiteral("3"), QStringLiteral("10"));
    grid()->set_text(1, 7, QStringLiteral("旧备注"));
    grid()->set_current_cell(1, 1);
    QVERIFY(ui->按钮2->isVisible());
    // Inside the content cell, at its right end.
    const QRect cell_rect = grid()->visualRect(grid()->model()->index(0, 1));
    const QPoint cell_right = grid()->viewport()->mapTo(ui->按钮2->parentWidget(), cell_rect.topRight());
    // The button's right edge lines up with the content cell's right edge, mapped into the
    // button's parent.
    QCOMPARE(ui->按钮2->geometry().right(), cell_right.x());
    // The user is still typing in the content cell when clicking "…": the pick wins over it.
    start_edit(grid(), 0, 1);
    QLineEdit* editor = window_->charge_grid()->current_editor();
    QVERIFY(editor);
    // The text typed here matches nothing. The pick below must win over it.
    QTest::keyClicks(editor, QStringLiteral("zz"));
    QVERIFY(ui->按钮2->isVisible());

    ModalDriver driver([](QWidget* modal) {
        auto* chooser = qobject_cast<ChargeItemTreeWindow*>(modal);
        QVERIFY(chooser);
        // The chooser is placed at the anchor that the window stored when the button was clicked.
        QCOMPARE(chooser->pos().x(), app_state().charge_pick_anchor_right);
        QTreeWidget* tree = chooser->findChild<QTreeWidget*>(QStringLiteral("树型框1"));
        // Two categories are shown. The second, 维修, is bold like every category, and the first
        // holds three price-list items.
        QCOMPARE(tree->topLevelItemCount(), 2);
        QTreeWidgetItem* repair = tree->topLevelItem(1);
        QCOMPARE(repair->text(0), QStringLiteral("维修"));
        QVERIFY(repair->font(0).bold());
        QCOMPARE(tree->topLevelItem(0)->childCount(), 3);
        QCOMPARE(tree->topLevelItem(0)->child(0)->text(0), QStringLiteral("机油  5W-30  12.35"));
        // A category picks nothing and the chooser stays.
        tree->setCurrentItem(repair);
        // With a category current, the pick call does nothing and the chooser stays open.
        chooser->add_picked_charge_item();
        QVERIFY(chooser->isVisible());
        QTreeWidgetItem* pads = repair->child(0);
        tree->expandAll();
        tree->setCurrentItem(pads);
        // A double click on an item inside the expanded category picks it and closes the chooser.
        double_click(tree->viewport(), tree->visualItemRect(pads).center());
    });
    QTest::mouseClick(ui->按钮2, Qt::LeftButton);
    QVERIFY(driver.done());
    QVERIFY(!QApplication::activeModalWidget());

    QCOMPARE(grid()->row_count(), 2);  // no line added
    QCOMPARE(line(1), QStringList({"1", "刹车片", "前轮", "1", "副", "12.5", "12.50", ""}));
    QCOMPARE(ui->合计金额小写标签->text(), QStringLiteral("￥：12.50"));
}

void OrderEntryTest::chooser_needs_customer()
{
    open_window();
    // A two-second watchdog. A count of 0 from closed() shows that no chooser opened without a
    // customer.
    test::ModalWatchdog watchdog(2);
    grid()->set_current_cell(1, 1);
    QVERIFY(window_->ui()->按钮2->isVisible());
    QTest::mouseClick(window_->ui()->按钮2, Qt::LeftButton);
    QCOMPARE(watchdog.closed(), 0);
}

void OrderEntryTest::chooser_placement_data()
{
    QTest::addColumn<int>("from_bottom");  // the anchor's distance above the window's bottom edge
    QTest::addColumn<bool>("above");
    QTest::newRow("room below") << 600 << false;
    QTest::newRow("near the bottom") << 40 << true;
}

void OrderEntryTest::chooser_placement()
{
    QFETCH(int, from_bottom);
    QFETCH(bool, above);
    open_window();
    const QRect frame = window_->frameGeometry();
    // The anchor's y is placed from_bottom pixels above the window frame's bottom edge.
    const int anchor_bottom = frame.y() + frame.height() - from_bottom;
    app_state().charge_pick_target = window_.get();
    app_state().charge_pick_anchor_right = frame.x() + 300;
    app_state().charge_pick_anchor_bottom = anchor_bottom;
    ChargeItemTreeWindow chooser(window_.get());
    // Near the bottom there is no room below, so the chooser opens above the anchor with its
    // bottom on the anchor. Otherwise its top sits on the anchor.
    const int top = above ? anchor_bottom - chooser.height() : anchor_bottom;
    QCOMPARE(chooser.pos(), QPoint(frame.x() + 300, top));
    // The stored anchor bottom is rewritten to the top that was actually used.
    QCOMPARE(app_state().charge_pick_anchor_bottom, top);
}

void OrderEntryTest::chooser_shows_items_by_category()
{
    // The new category has no items and sorts first with px 0. It shows as an empty top-level
    // item.
    QVERIFY(shop_.conn().execute(QStringLiteral("insert into xmfl (flmc, px) values ('洗美', 0)")));
    // 刹车片 loses its category: it is no longer offered.
    QVERIFY(shop_.conn().execute(QStringLiteral("delete from xmfl where flmc = '维修'")));
    open_window();
    app_state().charge_pick_target = window_.get();
    ChargeItemTreeWindow chooser(window_.get());
    QCOMPARE(chooser.windowTitle(), QStringLiteral("选择收费内容"));
    chooser.show();
    QTreeWidget* tree = chooser.findChild<QTreeWidget*>(QStringLiteral("树型框1"));
    QCOMPARE(tree->topLevelItemCount(), 2);
    QCOMPARE(tree->topLevelItem(0)->text(0), QStringLiteral("洗美"));
    QCOMPARE(tree->topLevelItem(0)->childCount(), 0);
    QTreeWidgetItem* care = tree->topLevelItem(1);
    QCOMPARE(care->text(0), QStringLiteral("保养"));
    QStringList children;
    for (int i = 0; i < care->childCount(); ++i)
        children.append(care->child(i)->text(0));
    QCOMPARE(children, QStringList({"机油  5W-30  12.35", "保养工时  小保养  35.00", "保养套餐  大保养  399.50"}));
    // The cache still holds the item that no longer has a category. Only the tree leaves it out.
    QCOMPARE(app_state().charge_tree_charge_items.size(), 4);  // the cache holds all of them
    chooser.close();
}

// A half cent shows as the grid shows it once the item is picked: 0.125 and 2.125 round up.
void OrderEntryTest::chooser_rounds_half_cents_as_the_grid_does()
{
    // Both items are put in category 1, which the tree shows as 保养.
    QVERIFY(shop_.conn().execute(QStringLiteral(
        "insert into sfxmlb (xmmc, flid, ggxh, dw, dj, kssr) values ('垫片', 1, '小', '个', 0.125, 'dp'), "
        "('卡子', 1, '大', '个', 2.125, 'kz')")));
    open_window();
    window_->load_order_customer(1);
    app_state().charge_pick_target = window_.get();
    ChargeItemTreeWindow chooser(window_.get());
    chooser.show();
    QTreeWidget* tree = chooser.findChild<QTreeWidget*>(QStringLiteral("树型框1"));
    QTreeWidgetItem* care = tree->topLevelItem(0);
    QCOMPARE(care->text(0), QStringLiteral("保养"));
    QStringList children;
    for (int i = 0; i < care->childCount(); ++i)
        children.append(care->child(i)->text(0));
    // 0.125 and 2.125 are exact in binary, so they are true halves. Rounding half to even would
    // give 0.12 and 2.12, but the tree shows 0.13 and 2.13.
    QVERIFY2(children.contains(QStringLiteral("垫片  小  0.13")), qPrintable(children.join(u'|')));
    QVERIFY2(children.contains(QStringLiteral("卡子  大  2.13")), qPrintable(children.join(u'|')));
    chooser.close();

    // Picked into the grid, the price keeps its shortest form and the amount rounds up.
    auto pick = [&](int row, const QString& code) {
        grid()->set_current_cell(row, 1);
        start_edit(grid(), row - 1, 1);
        QLineEdit* editor = window_->charge_grid()->current_editor();
        QVERIFY(editor);
        QTest::keyClicks(editor, code);
        QListWidget* list = window_->ui()->列表框1;
        QCOMPARE(list->count(), 1);
        double_click(list->viewport(), list->visualItemRect(list->item(0)).center());
    };
    pick(1, QStringLiteral("dp"));
    // A picked price keeps its stored form, 0.125, unlike a typed price. The amount 1 × 0.125
    // rounds up to 0.13.
    QCOMPARE(line(1), QStringList({"1", "垫片", "小", "1", "个", "0.125", "0.13", ""}));
    QTest::mouseClick(window_->ui()->超级按钮1, Qt::LeftButton);
    pick(2, QStringLiteral("kz"));
    QCOMPARE(line(2), QStringList({"2", "卡子", "大", "1", "个", "2.125", "2.13", ""}));
    // 0.13 + 2.13 = 2.26. The total adds the rounded amounts, not 0.125 + 2.125 = 2.25.
    QCOMPARE(window_->ui()->合计金额小写标签->text(), QStringLiteral("￥：2.26"));
}

// --- saving ---------------------------------------------------------------------------------

void OrderEntryTest::save_refused_data()
{
    QTest::addColumn<bool>("customer");
    QTest::addColumn<QString>("line2");
    QTest::addColumn<QString>("message");

    QTest::newRow("no customer") << false << QString() << QStringLiteral("未选择客户！请先选择客户。");
    QTest::newRow("empty line") << true << QString() << QStringLiteral("第 2 行没有输入完整");
    // Ordinary spaces and an ideographic space (U+3000) together still count as an empty line.
    QTest::newRow("spaces only") << true << QStringLiteral(" \u3000 ") << QStringLiteral("第 2 行没有输入完整");
}

void OrderEntryTest::save_refused()
{
    QFETCH(bool, customer);
    QFETCH(QString, line2);
    QFETCH(QString, message);
    open_window();
    if (customer)
        window_->load_order_customer(1);
    grid()->set_text(1, 1, QStringLiteral("机油"));
    grid()->append_row();
    grid()->set_text(2, 1, line2);
    ScriptedDialogs dialogs;
    dialogs.expect(message);
    QTest::mouseClick(window_->ui()->保存服务单按钮, Qt::LeftButton);
    QCOMPARE(dialogs.box(0).title, QStringLiteral("错误"));
    QCOMPARE(count("wxd"), 0);
    // A refused check does not start the five seconds.
    QCOMPARE(app_state().last_order_save_time, 0.0);
    QCOMPARE(cell(1, 1), QStringLiteral("机油"));
}

void OrderEntryTest::five_second_rule()
{
    open_window();
    Ui::OrderEntryWindow* ui = window_->ui();
    auto enter_order = [&] {
        window_->load_order_customer(1);
        fill_line(1, QStringLiteral("机油"), QStringLiteral("1"), QStringLiteral("10"));
    };
    enter_order();
    save_order(Answer::no);
    QCOMPARE(count("wxd"), 1);
    // The window is cleared for the next order.
    QCOMPARE(app_state().order_customer_id, 0);
    QCOMPARE(grid()->row_count(), 2);
    QVERIFY(cell(1, 1).isEmpty());
    QCOMPARE(ui->合计金额小写标签->text(), QStringLiteral("￥：0.00"));

    enter_order();
    // Three seconds after the first save, the second save is refused with a prompt. The order
    // stays entered.
    now_ += 3 * kSecond;
    {
        ScriptedDialogs dialogs;
        dialogs.expect(QStringLiteral("请稍后再试！"));
        QTest::mouseClick(ui->保存服务单按钮, Qt::LeftButton);
        QCOMPARE(dialogs.box(0).title, QStringLiteral("提示"));
    }
    QCOMPARE(count("wxd"), 1);
    QCOMPARE(app_state().order_customer_id, 1);

    // Six seconds after the first save, the same input is stored. Each order has one line, so sfmx
    // holds two rows.
    now_ += 3 * kSecond;  // 6 seconds after the first save
    save_order(Answer::no);
    QCOMPARE(count("wxd"), 2);
    QCOMPARE(count("sfmx"), 2);
}

void OrderEntryTest::stored_fields_data()
{
    QTest::addColumn<int>("service");      // index in 服务项目组合框 (0 常规保养, 1 维修, -1 none)
    QTest::addColumn<QString>("mileage");
    QTest::addColumn<int>("interval");     // index in 保养建议组合框
    QTest::addColumn<int>("payment");      // index in 支付方式组合框
    QTest::addColumn<QVariant>("fwxm");
    QTest::addColumn<QVariant>("zffs");
    QTest::addColumn<QVariant>("gls");
    QTest::addColumn<QVariant>("xcby");

    const QVariant null;
    // Payment index 0 (未支付) is stored as NULL, just like no payment selected at all.
    QTest::newRow("unpaid is NULL") << 1 << QString() << 0 << 0 << QVariant("维修") << null << null << null;
    QTest::newRow("no payment selected") << 1 << QString() << 0 << -1 << QVariant("维修") << null << null << null;
    QTest::newRow("cash") << 1 << QString() << 0 << 3 << QVariant("维修") << QVariant("现金") << null << null;
    QTest::newRow("maintenance 12000 / 10000")
        << 0 << QStringLiteral("12000") << 1 << 1 << QVariant("常规保养") << QVariant("微信") << QVariant(12000)
        << QVariant(10000);
    // A maintenance item with an empty mileage stores gls as 0 and leaves xcby NULL.
    QTest::newRow("maintenance without mileage")
        << 0 << QString() << 0 << 0 << QVariant("常规保养") << null << QVariant(0) << null;
    // The mileage typed while the maintenance row showed is not stored once a non-maintenance item
    // is chosen.
    QTest::newRow("non-maintenance keeps no mileage")
        << 1 << QStringLiteral("12000") << 0 << 0 << QVariant("维修") << null << null << null;
    QTest::newRow("no service item") << -1 << QString() << 0 << 0 << null << null << null << null;
}

void OrderEntryTest::stored_fields()
{
    QFETCH(int, service);
    QFETCH(QString, mileage);
    QFETCH(int, interval);
    QFETCH(int, payment);
    QFETCH(QVariant, fwxm);
    QFETCH(QVariant, zffs);
    QFETCH(QVariant, gls);
    QFETCH(QVariant, xcby);

    open_window();
    Ui::OrderEntryWindow* ui = window_->ui();
    window_->load_order_customer(2);
    // The mileage is typed while the maintenance row shows; a later non-maintenance choice
    // hides it with the text kept.
    ui->服务项目组合框->setCurrentIndex(0);
    // The mileage is typed while index 0 shows the maintenance row. The service index chosen next
    // decides whether it is kept.
    ui->公里数编辑框->setText(mileage);
    ui->服务项目组合框->setCurrentIndex(service);
    ui->保养建议组合框->setCurrentIndex(interval);
    ui->支付方式组合框->setCurrentIndex(payment);
    // The remark keeps its leading and trailing spaces when stored.
    ui->备注编辑框->setText(QStringLiteral("  客户自带机油 "));
    // A date with a time of day is set, but only the day is stored, at 00:00:00.
    ui->进店日期日期框->setDateTime(QDateTime(QDate(2025, 3, 5), QTime(15, 30, 12)));
    fill_line(1, QStringLiteral("机油"), QStringLiteral("1.5"), QStringLiteral("12.35"));
    grid()->set_text(1, 2, QStringLiteral("5W-30"));
    grid()->set_text(1, 7, QStringLiteral("原厂"));
    QTest::mouseClick(ui->超级按钮1, Qt::LeftButton);
    fill_line(2, QStringLiteral("工时"), QString(), QString());
    save_order(Answer::no);

    RecordSet order(&shop_.conn());
    QVERIFY(order.open_sql(QStringLiteral("select * from wxd")));
    QCOMPARE(order.record_count(), 1);
    // NULL comes back as an invalid QVariant and everything else as text. The expected values are
    // converted to text in the same way for comparison.
    auto field = [&order](const char* name) -> QVariant {
        const QString f = QString::fromUtf8(name);
        if (order.is_null(f))
            return QVariant();
        return order.text(f);
    };
    QCOMPARE(order.integer(QStringLiteral("kh_id")), qint64(2));
    QCOMPARE(order.text(QStringLiteral("jdrq")), QStringLiteral("2025-03-05 00:00:00"));
    QCOMPARE(order.text(QStringLiteral("bz")), QStringLiteral("  客户自带机油 "));
    QCOMPARE(order.text(QStringLiteral("czy")), test::kTestAdminName);
    QCOMPARE(field("fwxm"), fwxm.isNull() ? QVariant() : QVariant(fwxm.toString()));
    QCOMPARE(field("zffs"), zffs.isNull() ? QVariant() : QVariant(zffs.toString()));
    QCOMPARE(field("gls"), gls.isNull() ? QVariant() : QVariant(QString::number(gls.toInt())));
    QCOMPARE(field("xcby"), xcby.isNull() ? QVariant() : QVariant(QString::number(xcby.toInt())));
    QVERIFY(!order.is_null(QStringLiteral("kdsj")));
    const int id = int(order.integer(QStringLiteral("id")));

    RecordSet lines(&shop_.conn());
    QVERIFY(lines.open_sql(QStringLiteral("select * from sfmx where wxd_id = ? order by ID"), {id}));
    QCOMPARE(lines.record_count(), 2);
    QCOMPARE(lines.text(QStringLiteral("sfxm")), QStringLiteral("机油"));
    QCOMPARE(lines.text(QStringLiteral("xh")), QStringLiteral("5W-30"));
    QCOMPARE(lines.number(QStringLiteral("sl")), 1.5);
    QCOMPARE(lines.number(QStringLiteral("dj")), 12.35);
    // 1.5 × 12.35 is stored rounded to 18.53, the same as the grid shows.
    QCOMPARE(lines.number(QStringLiteral("je")), 18.53);
    QCOMPARE(lines.text(QStringLiteral("bz")), QStringLiteral("原厂"));
    lines.move_next();
    QCOMPARE(lines.text(QStringLiteral("sfxm")), QStringLiteral("工时"));
    QCOMPARE(lines.number(QStringLiteral("sl")), 0.0);
    QCOMPARE(lines.number(QStringLiteral("je")), 0.0);

    // Cleared for the next order; payment and interval choices stay.
    QCOMPARE(app_state().order_customer_id, 0);
    QVERIFY(ui->车牌号码编辑框->text().isEmpty());
    QCOMPARE(ui->服务项目组合框->currentIndex(), -1);
    QVERIFY(ui->备注编辑框->text().isEmpty());
    // Clearing for the next order keeps the payment and interval selections that were made.
    QCOMPARE(ui->支付方式组合框->currentIndex(), payment);
    QCOMPARE(ui->保养建议组合框->currentIndex(), interval);
}

void OrderEntryTest::failed_write_keeps_input_data()
{
    // Whatever fails, the order and its lines are stored together or not at all, so the box
    // always says that the work order was not saved.
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("detail");
    QTest::newRow("order record")
        << "create trigger fail_save before insert on wxd begin select raise(abort, 'forced line failure'); end"
        << "数据不符合数据库的规则，没有保存。";
    QTest::newRow("lines")
        << "create trigger fail_save before insert on sfmx begin select raise(abort, 'forced line failure'); end"
        << "数据不符合数据库的规则，没有保存。";
    // A deferred reference that cannot be met fails the commit itself, after every line went in.
    QTest::newRow("commit")
        << "create table commit_blocker (x integer references wxd(id) deferrable initially deferred);"
           "create trigger fail_save after insert on sfmx begin insert into commit_blocker values (-1); end"
        << "相关的记录已被其他用户删除，或仍有其他记录引用它。";
}

void OrderEntryTest::failed_write_keeps_input()
{
    QFETCH(QString, failure);
    QFETCH(QString, detail);
    const QString message = QStringLiteral("保存服务单失败！下面是错误信息！\r\n");
    const QString title = QStringLiteral("保存失败");
    open_window();
    Ui::OrderEntryWindow* ui = window_->ui();
    // execute_script runs every statement in the failure text, because the commit row holds two.
    QVERIFY(shop_.conn().execute_script(failure));
    window_->load_order_customer(1);
    ui->备注编辑框->setText(QStringLiteral("换机油"));
    fill_line(1, QStringLiteral("机油"), QStringLiteral("2"), QStringLiteral("10"));
    QTest::mouseClick(ui->超级按钮1, Qt::LeftButton);
    fill_line(2, QStringLiteral("工时"), QStringLiteral("1"), QStringLiteral("35"));
    {
        ScriptedDialogs dialogs;
        // Every box is answered OK. The test then requires that exactly one box appeared.
        dialogs.answer(Answer::ok);
        QTest::mouseClick(ui->保存服务单按钮, Qt::LeftButton);
        QCOMPARE(dialogs.boxes().size(), 1);
        const ScriptedDialogs::Box& box = dialogs.box(0);
        QVERIFY2(box.text.startsWith(message), qPrintable(box.text));
        QCOMPARE(box.text, message + detail);
        QCOMPARE(box.title, title);
        QCOMPARE(box.icon, Icon::error);
    }
    // Nothing stored, nothing lost.
    QCOMPARE(count("wxd"), 0);
    QCOMPARE(count("sfmx"), 0);
    QCOMPARE(app_state().order_customer_id, 1);
    QCOMPARE(ui->车牌号码编辑框->text(), QStringLiteral("京A12345"));
    QCOMPARE(ui->备注编辑框->text(), QStringLiteral("换机油"));
    QCOMPARE(grid()->row_count(), 3);
    QCOMPARE(cell(2, 1), QStringLiteral("工时"));
    // The grid and total are untouched: 2 × 10 + 1 × 35 = 55.00.
    QCOMPARE(ui->合计金额小写标签->text(), QStringLiteral("￥：55.00"));

    // Once the cause is gone the same input saves, after the five seconds that the failed save
    // started.
    QVERIFY(shop_.conn().execute(QStringLiteral("drop trigger fail_save")));
    now_ += 3 * kSecond;
    {
        ScriptedDialogs dialogs;
        dialogs.expect(QStringLiteral("请稍后再试！"));
        QTest::mouseClick(ui->保存服务单按钮, Qt::LeftButton);
    }
    QCOMPARE(count("wxd"), 0);
    // Now six seconds have passed since the failed save, so the same input saves.
    now_ += 3 * kSecond;
    save_order(Answer::no);
    QCOMPARE(count("wxd"), 1);
    QCOMPARE(count("sfmx"), 2);
}

void OrderEntryTest::order_without_lines()
{
    open_window();
    window_->load_order_customer(1);
    grid()->set_current_cell(1, 1);
    // 删行 deletes the only line, leaving just the title row.
    QTest::mouseClick(window_->ui()->超级按钮2, Qt::LeftButton);
    QCOMPARE(grid()->row_count(), 1);
    save_order(Answer::no);
    QCOMPARE(count("wxd"), 1);
    QCOMPARE(count("sfmx"), 0);
    QCOMPARE(grid()->row_count(), 2);
    QCOMPARE(cell(1, 0), QStringLiteral("1"));
}

// Without an open database the window says so, as every window does: on opening (nothing to
// offer) and when saving (nothing stored).
void OrderEntryTest::no_database_names_the_cause()
{
    AppState& st = app_state();
    // The shared connection is kept aside so it can be restored after each phase with no database.
    Connection* shared = st.shared_connection;
    const QString not_open = not_open_cause();
    QVERIFY(!not_open.isEmpty());
    st.shared_connection = nullptr;
    {
        ScriptedDialogs dialogs;
        dialogs.expect(QStringLiteral("查询出错\r\n") + not_open);
        // Opening reads the service and charge items, so the cause is reported as soon as the
        // window is built.
        open_window();
    }
    st.shared_connection = shared;

    open_window();
    window_->load_order_customer(1);
    grid()->set_text(1, 1, QStringLiteral("机油"));
    // The connection is removed only around the click, after the window has loaded its customer
    // and line.
    st.shared_connection = nullptr;
    ScriptedDialogs dialogs;
    dialogs.expect(QStringLiteral("保存服务单失败！下面是错误信息！\r\n") + not_open);
    QTest::mouseClick(window_->ui()->保存服务单按钮, Qt::LeftButton);
    // Restored before the checks, because count reads through the shop's connection and the next
    // test expects the shared one.
    st.shared_connection = shared;
    dialogs.verify_done();
    QCOMPARE(dialogs.box(0).title, QStringLiteral("保存失败"));
    QCOMPARE(count("wxd"), 0);
    QCOMPARE(cell(1, 1), QStringLiteral("机油"));
}

void OrderEntryTest::print_answer_yes_prints_then_clears()
{
    open_window();
    window_->load_order_customer(1);
    fill_line(1, QStringLiteral("机油"), QStringLiteral("1"), QStringLiteral("10"));
    // Without a printer the printing says so; that it speaks shows it was asked to print.
    app_state().print_settings.printer_name.clear();
    ScriptedDialogs dialogs;
    dialogs.expect(QStringLiteral("服务单已保存，是否打印？"), Answer::yes)
        .expect(QStringLiteral("你还没有设置打印机，请先设置打印机！"));
    QTest::mouseClick(window_->ui()->保存服务单按钮, Qt::LeftButton);
    dialogs.verify_done();
    QCOMPARE(count("wxd"), 1);
    QCOMPARE(app_state().order_customer_id, 0);
    QVERIFY(cell(1, 1).isEmpty());
}

// The shop's main road end to end: an order typed and saved in the window, Yes to the print
// question, and the saved order as the default template prints it (the preview's grid, rendered
// to PDF by the renderer the preview and the printer use).
void OrderEntryTest::saved_order_prints_to_pdf()
{
    AppState& st = app_state();
    // The default template is written into the run directory, and the path is stored in app state
    // for printing to use.
    st.template_path = shop_.dir().file(QStringLiteral("muban.db"));
    QVERIFY(write_template_file(st.template_path, default_template(), template_password()));
    st.print_settings.printer_name = QStringLiteral("Wrenfold Test Printer");
    // Ten lines on the form, which is enough room for the two lines entered here.
    st.print_settings.form_line_count = 10;

    open_window();
    Ui::OrderEntryWindow* ui = window_->ui();
    window_->load_order_customer(customer_id(QStringLiteral("京A12345")));
    fill_line(1, QStringLiteral("机油"), QStringLiteral("1.5"), QStringLiteral("12.35"));
    QTest::mouseClick(ui->超级按钮1, Qt::LeftButton);
    fill_line(2, QStringLiteral("刹车片"), QStringLiteral("2"), QStringLiteral("12.5"));
    // 1.5 × 12.35 rounds to 18.53, and 2 × 12.5 gives 25.00. Together they make 43.53.
    QCOMPARE(ui->合计金额小写标签->text(), QStringLiteral("￥：43.53"));
    save_order(Answer::yes);
    QCOMPARE(count("wxd"), 1);
    QCOMPARE(app_state().order_customer_id, 0);  // cleared after printing

    // Printing leaves a preview window open, whose grid is rendered below.
    QPrintPreviewDialog* preview = print_preview().dialog();
    QVERIFY(preview);
    QVERIFY(preview->isVisible());
    const QString pdf = test::test_output_dir() + QStringLiteral("/order_entry_saved_order.pdf");
    // The grid is rendered while the preview still exists. The result is checked only after the
    // preview is closed.
    const bool rendered = render_report_to_pdf(print_grid(), pdf);
    preview->close();
    // Runs the deferred deletions so that the closed preview is gone before the test ends.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(rendered);

    QProcess pdftotext;
    pdftotext.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    // Without pdftotext the PDF cannot be read back, so the test is skipped rather than failed.
    if (!pdftotext.waitForStarted())
        QSKIP("pdftotext is not installed");
    QVERIFY(pdftotext.waitForFinished());
    const QString text = QString::fromUtf8(pdftotext.readAllStandardOutput());
    // The plate, the name, both contents, both amounts, the total, and the total in capital form
    // must all appear in the extracted text.
    for (const QString& expected :
         {QStringLiteral("京A12345"), QStringLiteral("张三"), QStringLiteral("机油"), QStringLiteral("刹车片"),
          QStringLiteral("18.53"), QStringLiteral("25.00"), QStringLiteral("￥：43.53"),
          QStringLiteral("肆拾叁元伍角叁分")})
        QVERIFY2(text.contains(expected), qPrintable(expected + QStringLiteral(" not in:\n") + text));
}

// --- service items --------------------------------------------------------------------------

void OrderEntryTest::service_items_window()
{
    open_window();
    Ui::OrderEntryWindow* ui = window_->ui();
    ui->服务项目组合框->setCurrentIndex(0);
    QVERIFY(ui->图片框1->isVisible());

    ScriptedDialogs dialogs;
    dialogs.expect(QStringLiteral("服务项目名称不能为空！")).expect(QStringLiteral("保存完成"));
    ModalDriver driver([](QWidget* modal) {
        auto* items = qobject_cast<ServiceItemListWindow*>(modal);
        QVERIFY(items);
        auto* g = items->findChild<DataGrid*>(QStringLiteral("高级表格1"));
        // The two service items under a title row. Column 0 is kept at width 0, so it does not
        // show.
        QCOMPARE(g->row_count(), 3);
        QCOMPARE(g->text(1, 1), QStringLiteral("常规保养"));
        QVERIFY(g->is_checked(1, 2));
        QVERIFY(!g->is_checked(2, 2));
        QCOMPARE(g->col_width(0), 0);
        // 按钮1 adds an empty row at the end.
        QTest::mouseClick(items->findChild<QPushButton*>(QStringLiteral("按钮1")), Qt::LeftButton);
        QCOMPARE(g->row_count(), 4);
        // An emptied name is only reported.
        g->set_current_cell(2, 1);
        start_edit(g, 1, 1);
        // The editor is taken from the focus, or else found under the viewport.
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        if (!editor)
            editor = g->viewport()->findChild<QLineEdit*>();
        QVERIFY(editor);
        editor->clear();
        // Emptying a stored name produces the first scripted box. The row stays and is filled
        // again below.
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents();  // the view ends the edit from its event loop
        g->set_text(2, 1, QStringLiteral("维修保养"));
        g->set_checked(2, 2, true);
        g->set_text(3, 1, QStringLiteral("洗车"));
        // 按钮3 saves the renamed, ticked and new rows, produces the second box, and closes the
        // window.
        QTest::mouseClick(items->findChild<QPushButton*>(QStringLiteral("按钮3")), Qt::LeftButton);
    });
    QTest::mouseClick(ui->修改服务项目按钮, Qt::LeftButton);
    QVERIFY(driver.done());
    dialogs.verify_done();

    QCOMPARE(ui->服务项目组合框->count(), 3);
    QCOMPARE(ui->服务项目组合框->itemText(1), QStringLiteral("维修保养"));
    // The refilled combo box carries the row's id as item data. The renamed row is still id 1.
    QCOMPARE(ui->服务项目组合框->itemData(1).toInt(), 1);
    QCOMPARE(ui->服务项目组合框->itemText(2), QStringLiteral("洗车"));
    QCOMPARE(ui->服务项目组合框->currentIndex(), -1);
    // The refill does not touch the maintenance row.
    QVERIFY(ui->图片框1->isVisible());
}

void OrderEntryTest::service_item_delete_is_immediate()
{
    QVERIFY(shop_.conn().execute(QStringLiteral("insert into fwxm (xmmc, bybj) values ('洗车', 0)")));
    ServiceItemListWindow items;
    items.show();
    auto* g = items.findChild<DataGrid*>(QStringLiteral("高级表格1"));
    QCOMPARE(g->row_count(), 4);
    g->set_current_cell(2, 1);
    // 按钮2 deletes the current row from the database at once, with no save needed.
    QTest::mouseClick(items.findChild<QPushButton*>(QStringLiteral("按钮2")), Qt::LeftButton);
    QCOMPARE(g->row_count(), 3);
    QCOMPARE(count("fwxm"), 2);
    RecordSet rs(&shop_.conn());
    QVERIFY(rs.open_sql(QStringLiteral("select xmmc from fwxm order by id")));
    QCOMPARE(rs.text(0), QStringLiteral("常规保养"));
    rs.move_next();
    QCOMPARE(rs.text(0), QStringLiteral("洗车"));

    // A row never saved is only removed.
    QTest::mouseClick(items.findChild<QPushButton*>(QStringLiteral("按钮1")), Qt::LeftButton);
    QCOMPARE(g->row_count(), 4);
    g->set_current_cell(3, 1);
    QTest::mouseClick(items.findChild<QPushButton*>(QStringLiteral("按钮2")), Qt::LeftButton);
    QCOMPARE(g->row_count(), 3);
    QCOMPARE(count("fwxm"), 2);
}

// A save that fails says so, stores nothing and keeps the window with everything typed; a delete
// that fails keeps its row. Once the cause is gone the same input saves, an empty name as NULL.
void OrderEntryTest::service_item_write_failures()
{
    // One trigger makes every insert fail and the other makes every delete fail, so both failure
    // paths can be shown in one window.
    QVERIFY(shop_.conn().execute(QStringLiteral(
        "create trigger fail_items before insert on fwxm begin select raise(abort, 'forced item failure'); end")));
    QVERIFY(shop_.conn().execute(QStringLiteral(
        "create trigger keep_items before delete on fwxm begin select raise(abort, 'forced delete failure'); end")));
    ServiceItemListWindow items;
    items.show();
    auto* g = items.findChild<DataGrid*>(QStringLiteral("高级表格1"));
    auto button = [&items](const char* name) { return items.findChild<QPushButton*>(QString::fromUtf8(name)); };
    auto names = [this] {
        QStringList list;
        RecordSet rs(&shop_.conn());
        if (rs.open_sql(QStringLiteral("select xmmc from fwxm order by id")))
            for (; !rs.eof(); rs.move_next())
                list.append(rs.is_null(0) ? QStringLiteral("<NULL>") : rs.text(0));
        return list;
    };
    const QStringList stored = {QStringLiteral("常规保养"), QStringLiteral("维修")};

    // A rename of a stored row and a new row are both made before the failing save.
    g->set_text(1, 1, QStringLiteral("大保养"));
    QTest::mouseClick(button("按钮1"), Qt::LeftButton);
    g->set_text(3, 1, QStringLiteral("洗车"));
    {
        ScriptedDialogs dialogs;
        dialogs.answer(Answer::ok);
        QTest::mouseClick(button("按钮3"), Qt::LeftButton);
        QCOMPARE(dialogs.boxes().size(), 1);
        const ScriptedDialogs::Box& box = dialogs.box(0);
        QVERIFY2(box.text.startsWith(QStringLiteral("保存服务项目失败！下面是错误信息！\r\n")), qPrintable(box.text));
        QVERIFY2(box.text.endsWith(QStringLiteral("\r\n数据不符合数据库的规则，没有保存。")), qPrintable(box.text));
        QCOMPARE(box.title, QStringLiteral("保存失败"));
        QCOMPARE(box.icon, Icon::error);
    }
    QVERIFY(items.isVisible());
    QCOMPARE(names(), stored);  // the rename before the failing insert is rolled back
    QCOMPARE(g->row_count(), 4);
    QCOMPARE(g->text(1, 1), QStringLiteral("大保养"));
    QCOMPARE(g->text(3, 1), QStringLiteral("洗车"));

    g->set_current_cell(2, 1);
    {
        ScriptedDialogs dialogs;
        dialogs.answer(Answer::ok);
        QTest::mouseClick(button("按钮2"), Qt::LeftButton);
        QCOMPARE(dialogs.boxes().size(), 1);
        QVERIFY2(dialogs.box(0).text.startsWith(QStringLiteral("删除服务项目失败！下面是错误信息！\r\n")),
                 qPrintable(dialogs.box(0).text));
        QCOMPARE(dialogs.box(0).title, QStringLiteral("删除失败"));
    }
    QCOMPARE(g->row_count(), 4);
    QCOMPARE(g->text(2, 1), QStringLiteral("维修"));
    QCOMPARE(names(), stored);

    QVERIFY(shop_.conn().execute(QStringLiteral("drop trigger fail_items")));
    QVERIFY(shop_.conn().execute(QStringLiteral("drop trigger keep_items")));
    // Once the triggers are gone, the new row's name is emptied. It is then stored as NULL, as the
    // names list shows.
    g->set_text(3, 1, QString());
    {
        ScriptedDialogs dialogs;
        dialogs.expect(QStringLiteral("保存完成"));
        QTest::mouseClick(button("按钮3"), Qt::LeftButton);
    }
    QVERIFY(!items.isVisible());
    QCOMPARE(names(), QStringList({QStringLiteral("大保养"), QStringLiteral("维修"), QStringLiteral("<NULL>")}));
}

void OrderEntryTest::service_items_from_empty_table()
{
    QVERIFY(shop_.conn().execute(QStringLiteral("delete from fwxm")));
    ServiceItemListWindow items;
    items.show();
    QCOMPARE(items.windowTitle(), QStringLiteral("服务项目列表"));
    auto* g = items.findChild<DataGrid*>(QStringLiteral("高级表格1"));
    QCOMPARE(g->row_count(), 1);
    QCOMPARE(g->text(0, 1), QStringLiteral("服务内容"));
    QCOMPARE(g->text(0, 2), QStringLiteral("保养标记"));
    QCOMPARE(g->col_width(1), 180);
    QCOMPARE(g->col_width(2), 80);
    QTest::mouseClick(items.findChild<QPushButton*>(QStringLiteral("按钮1")), Qt::LeftButton);
    QCOMPARE(g->row_count(), 2);
    QVERIFY(g->text(1, 0).isEmpty());
    g->set_text(1, 1, QStringLiteral("洗车"));
    {
        ScriptedDialogs dialogs;
        dialogs.expect(QStringLiteral("保存完成"));
        QTest::mouseClick(items.findChild<QPushButton*>(QStringLiteral("按钮3")), Qt::LeftButton);
        QCOMPARE(dialogs.box(0).title, QStringLiteral("提示"));
        QCOMPARE(dialogs.box(0).icon, Icon::information);
    }
    // Closed after the first save: there is no second one.
    QVERIFY(!items.isVisible());
    RecordSet rs(&shop_.conn());
    // Adding 0 makes SQLite return the stored flag as a number, whatever form it was stored in.
    QVERIFY(rs.open_sql(QStringLiteral("select xmmc, bybj + 0 from fwxm")));
    QCOMPARE(rs.record_count(), 1);
    QCOMPARE(rs.text(0), QStringLiteral("洗车"));
    QCOMPARE(rs.integer(1), qint64(0));
}

void OrderEntryTest::service_item_untick_writes_zero()
{
    ServiceItemListWindow items;
    items.show();
    auto* g = items.findChild<DataGrid*>(QStringLiteral("高级表格1"));
    QVERIFY(g->is_checked(1, 2));
    // The maintenance flag is moved from the first item to the second. The save stores 0 for the
    // unticked row and 1 for the ticked one.
    g->set_checked(1, 2, false);
    g->set_checked(2, 2, true);
    ScriptedDialogs dialogs;
    dialogs.expect(QStringLiteral("保存完成"));
    QTest::mouseClick(items.findChild<QPushButton*>(QStringLiteral("按钮3")), Qt::LeftButton);
    RecordSet rs(&shop_.conn());
    QVERIFY(rs.open_sql(QStringLiteral("select xmmc, bybj + 0 from fwxm order by id")));
    QCOMPARE(rs.record_count(), 2);
    QCOMPARE(rs.text(0), QStringLiteral("常规保养"));
    QCOMPARE(rs.integer(1), qint64(0));
    rs.move_next();
    QCOMPARE(rs.text(0), QStringLiteral("维修"));
    QCOMPARE(rs.integer(1), qint64(1));
}

void OrderEntryTest::service_items_for_administrators_only()
{
    // The same sealed role as in view_more's non-administrator row.
    app_state().current_user_role = seal_credential(QStringLiteral("02025年1月1日"));
    open_window();
    QVERIFY(!window_->ui()->修改服务项目按钮->isEnabled());
    test::ModalWatchdog watchdog(2);
    // Calling the slot directly must also open nothing, not just the disabled button.
    window_->open_service_items();
    QCOMPARE(watchdog.closed(), 0);
}

// With WF_SCREENSHOT_DIR set: the window with three lines and the quick pick open, as a PNG for
// a person to look at.
void OrderEntryTest::screenshot()
{
    const QString dir = qEnvironmentVariable("WF_SCREENSHOT_DIR");
    if (dir.isEmpty())
        QSKIP("WF_SCREENSHOT_DIR not set");
    open_window();
    Ui::OrderEntryWindow* ui = window_->ui();
    window_->load_order_customer(1);
    ui->服务项目组合框->setCurrentIndex(0);
    ui->公里数编辑框->setText(QStringLiteral("12000"));
    ui->备注编辑框->setText(QStringLiteral("客户自带机油"));
    fill_line(1, QStringLiteral("机油"), QStringLiteral("1.5"), QStringLiteral("12.35"));
    grid()->set_text(1, 2, QStringLiteral("5W-30"));
    grid()->set_text(1, 4, QStringLiteral("桶"));
    QTest::mouseClick(ui->超级按钮1, Qt::LeftButton);
    fill_line(2, QStringLiteral("刹车片"), QStringLiteral("2"), QStringLiteral("12.5"));
    QTest::mouseClick(ui->超级按钮1, Qt::LeftButton);
    start_edit(grid(), 2, 1);
    QLineEdit* editor = window_->charge_grid()->current_editor();
    QVERIFY(editor);
    QTest::keyClicks(editor, QStringLiteral("by"));
    QVERIFY(ui->列表框1->isVisible());
    // grab renders the window with the open list and saves it as a PNG.
    QVERIFY(window_->grab().save(dir + QStringLiteral("/order_entry.png")));
}

void OrderEntryTest::items_not_read_are_not_offered()
{
    // Another program holds the file while the window reads its service items and charge items:
    // the window says so with the cause and offers none of them.
    shop_.conn().set_busy_timeout(0);
    test::OtherProgram other(shop_.dir().database_path(), shop_.conn().cipher_page_size());
    QVERIFY(other.ok());
    test::wait_for_user();
    QCOMPARE(other.run("BEGIN EXCLUSIVE"), SQLITE_OK);
    {
        test::ScriptedDialogs dialogs;
        dialogs.expect(QStringLiteral("查询出错\r\n另一台电脑或程序正在使用数据库，请稍后再试。"));
        open_window();
        // value(0) returns an empty box if none appeared, so a missing box fails this comparison
        // instead of reading past the list.
        QCOMPARE(dialogs.boxes().value(0).title, QStringLiteral("错误"));
    }
    QCOMPARE(other.run("COMMIT"), SQLITE_OK);
    // Neither the service items nor the cache are filled from a read that failed.
    QCOMPARE(window_->ui()->服务项目组合框->count(), 0);
    QVERIFY(app_state().order_entry_charge_items.isEmpty());
}

void OrderEntryTest::seed_price_list(int n)
{
    QVERIFY(shop_.conn().execute(QStringLiteral("delete from sfxmlb")));
    // Item codes are padded to two digits. With n = 42 the codes run from q01 to q42, so typing q0
    // matches the nine codes q01 to q09.
    for (int i = 1; i <= n; ++i)
        QVERIFY(shop_.conn().execute(
            QStringLiteral("insert into sfxmlb (xmmc, flid, ggxh, dw, dj, kssr) values (?, 1, ?, '个', ?, ?)"),
            {QStringLiteral("配件%1").arg(i), QStringLiteral("型号%1").arg(i), i,
             QStringLiteral("q%1").arg(i, 2, 10, QLatin1Char('0'))}));
}

void OrderEntryTest::earlier_items_not_offered_after_a_failed_read_data()
{
    QTest::addColumn<int>("break_after");  // charge items read whole before the one that fails
    QTest::newRow("file held: service items not read") << 0;
    QTest::newRow("charge items break at the second") << 1;
    QTest::newRow("charge items break at a middle one") << 20;
    // After q05 is deleted, 41 items remain. Breaking after 40 fails on the last one read.
    QTest::newRow("charge items break at the last") << 40;  // 41 left when the window reads
}

// A 开单 window filled the charge item cache; the next one cannot read its items whole. It offers
// none of them: quick entry fills no line from what the earlier window read (an item deleted or
// changed since), but reads the picked item anew.
void OrderEntryTest::earlier_items_not_offered_after_a_failed_read()
{
    QFETCH(int, break_after);
    seed_price_list(42);
    open_window();
    // The first window fills the cache with all 42 items. Then it is destroyed.
    QCOMPARE(app_state().order_entry_charge_items.size(), 42);
    window_.reset();
    // These changes happen after the cache was filled. q07's new price of 99 shows whether a later
    // pick reads the database or the cache.
    QVERIFY(shop_.conn().execute(QStringLiteral("delete from sfxmlb where kssr = 'q05'")));
    QVERIFY(shop_.conn().execute(QStringLiteral("update sfxmlb set dj = 99 where kssr = 'q07'")));
    test::wait_for_user();

    std::unique_ptr<test::OtherProgram> other;
    std::unique_ptr<test::BreakInRead> broken;
    // The cause expected when BreakInRead interrupts the read. The held-file row replaces it with
    // the busy cause.
    QString cause = error_cause(SQLITE_INTERRUPT);
    if (break_after == 0) {
        shop_.conn().set_busy_timeout(0);
        other = std::make_unique<test::OtherProgram>(shop_.dir().database_path(), shop_.conn().cipher_page_size());
        QVERIFY(other->ok());
        QCOMPARE(other->run("BEGIN EXCLUSIVE"), SQLITE_OK);
        cause = error_cause(SQLITE_BUSY);
    } else {
        // BreakInRead interrupts the statement whose text contains from "sfxmlb" after break_after
        // rows have been read.
        broken = std::make_unique<test::BreakInRead>(shop_.conn().handle(), "from \"sfxmlb\"", break_after);
    }
    {
        ScriptedDialogs dialogs;
        dialogs.answer(Answer::ok);
        open_window();
        QCOMPARE(dialogs.boxes().size(), 1);
        QCOMPARE(dialogs.box(0).text, QStringLiteral("查询出错\r\n") + cause);
        QCOMPARE(dialogs.box(0).title, QStringLiteral("错误"));
    }
    if (other)
        QCOMPARE(other->run("COMMIT"), SQLITE_OK);
    if (broken) {
        QVERIFY(broken->broke());
        broken.reset();
    }
    QVERIFY(app_state().order_entry_charge_items.isEmpty());
    // The service items came whole before the charge items broke off.
    QCOMPARE(window_->ui()->服务项目组合框->count(), break_after == 0 ? 0 : 2);

    test::wait_for_user();
    window_->load_order_customer(1);
    grid()->set_current_cell(1, 1);
    start_edit(grid(), 0, 1);
    QLineEdit* editor = window_->charge_grid()->current_editor();
    QVERIFY(editor);
    // q07 is read anew from the database: the pick fills 配件7 at the updated price 99, and 1 × 99
    // gives 99.00.
    QTest::keyClicks(editor, QStringLiteral("q07"));
    QListWidget* list = window_->ui()->列表框1;
    QCOMPARE(list->count(), 1);
    double_click(list->viewport(), list->visualItemRect(list->item(0)).center());
    QCOMPARE(cell(1, 1), QStringLiteral("配件7"));
    QCOMPARE(cell(1, 5), QStringLiteral("99"));
    QCOMPARE(cell(1, 6), QStringLiteral("99.00"));
}

void OrderEntryTest::quick_pick_broken_off_offers_nothing_data()
{
    QTest::addColumn<int>("break_after");  // matches read whole before the one that fails
    QTest::newRow("at the second match") << 1;
    QTest::newRow("at a middle match") << 20;
    QTest::newRow("at the last match") << 41;
}

// The quick-entry search breaks off part way: no part of the matches is offered, and the window
// says why; the next letter searches again.
void OrderEntryTest::quick_pick_broken_off_offers_nothing()
{
    QFETCH(int, break_after);
    seed_price_list(42);
    open_window();
    window_->load_order_customer(1);
    grid()->set_current_cell(1, 1);
    start_edit(grid(), 0, 1);
    QLineEdit* editor = window_->charge_grid()->current_editor();
    QVERIFY(editor);
    QListWidget* list = window_->ui()->列表框1;
    test::wait_for_user();
    {
        // Breaks off the quick-entry search, found by its kssr like clause, after break_after
        // matches.
        test::BreakInRead broken(shop_.conn().handle(), "kssr like", break_after);
        ScriptedDialogs dialogs;
        dialogs.answer(Answer::ok);
        QTest::keyClicks(editor, QStringLiteral("q"));
        QVERIFY(broken.broke());
        // The box opens after the editor's typing has returned.
        QCOMPARE(dialogs.boxes().size(), 0);
        QTRY_COMPARE(dialogs.boxes().size(), 1);
        QCOMPARE(dialogs.box(0).text, QStringLiteral("查询出错\r\n") + error_cause(SQLITE_INTERRUPT));
        QCOMPARE(dialogs.box(0).title, QStringLiteral("错误"));
    }
    // The list stays open but empty. None of the matches read before the break are kept.
    QVERIFY(list->isVisible());
    QCOMPARE(list->count(), 0);

    test::wait_for_user();
    QCOMPARE(window_->charge_grid()->current_editor(), editor);
    // The editor is still open, so the next letter searches again. q0 lists the nine codes from
    // q01 to q09.
    QTest::keyClicks(editor, QStringLiteral("0"));
    QCOMPARE(list->count(), 9);
    QCOMPARE(list->item(0)->text(), QStringLiteral("配件1  |  型号1"));
}

// Creates the application object and runs every test slot of OrderEntryTest.
QTEST_MAIN(OrderEntryTest)
#include "qtest_order_entry.moc"
