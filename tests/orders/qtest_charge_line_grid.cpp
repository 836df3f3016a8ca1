// The charge-line grid over a real database in a throwaway run directory: in the order entry
// window (set-up, editors, leaving a cell, the quick pick and its placement, adding and deleting
// lines, the row highlight, the "…" button) and in a bare host set up as the edit window sets it
// up (nine columns with the line id, its own width section, no customer check, the quick-pick
// list kept on a move, the chooser gated by an order).
#include "app/shell/app_state.h"
#include "app/charges/charge_item_tree_window.h"
#include "app/orders/charge_line_grid.h"
#include "app/orders/charge_lines.h"
#include "platform/grid/data_grid.h"
#include "platform/db/db.h"
#include "common/ini.h"
#include "app/widgets/numeric_edit.h"
#include "app/orders/order_edit_window.h"
#include "app/orders/order_entry_window.h"
#include "tests/orders/stored_orders.h"
#include "tests/support/other_program.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/support/test_run_dir.h"
#include "tests/orders/test_shop.h"
#include "ui_OrderEntryWindow.h"
#include "tests/support/widget_helpers.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

using namespace wf;
using test::ModalDriver;
using test::ScriptedDialogs;

namespace {

// Starts editing a cell as the user does (the grid's own check runs); the row is the grid's.
void start_edit(DataGrid* grid, int row, int col)
{
    // The grid counts its header as row 0, so grid row r is model row r - 1. The cast reaches the
    // view's public edit slot, which applies the grid's own edit checks and prints "edit: editing
    // failed" when the cell refuses. The setup and edit-rule tests expect that message.
    static_cast<QAbstractItemView*>(grid)->edit(grid->model()->index(row - 1, col));
}

// Uses the same row - 1 mapping. The point is in viewport coordinates, which is what mouse clicks
// on grid()->viewport() need.
QPoint cell_centre(DataGrid* grid, int row, int col)
{
    return grid->visualRect(grid->model()->index(row - 1, col)).center();
}

// A user's double click: QTest's double click alone lacks the first press an item view needs.
void double_click(QWidget* viewport, const QPoint& pos)
{
    // The single click makes the item current first, so the double click that follows acts on a
    // selected item.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, pos);
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, pos);
}

// The widget's rectangle in the ancestor's coordinates. The list's geometry is in its parent
// window's coordinates, so the editor's rectangle must be mapped the same way before the two can
// be compared.
QRect rect_in(const QWidget* widget, const QWidget* ancestor)
{
    return QRect(widget->mapTo(ancestor, QPoint(0, 0)), widget->size());
}

// The edit window's units around a bare grid, with the edit window's options.
struct EditHost {
    // Owns every widget below through Qt parenting. The raw pointers that follow stay valid only
    // while it lives.
    std::unique_ptr<QWidget> window;
    DataGrid* grid = nullptr;
    QListWidget* list = nullptr;
    QToolButton* button = nullptr;
    QLabel* capital = nullptr;
    QLabel* figure = nullptr;
    // Shares the test shop's connection and is handed to the grid as its record set. It must
    // outlive `lines`.
    std::unique_ptr<RecordSet> rs;
    // Filled by load_charge_items at the end of the constructor. The grid reads it through
    // options.cache, which points here.
    QVector<ChargeItem> cache;
    // The grid's remembered highlighted row, reached through options.marked_row. The entry window
    // keeps this in app_state instead.
    int marked_row = 0;
    // Read by the chooser_allowed lambda. At 0 the "…" button opens no chooser; any value above 0
    // lets it open.
    int order_id = 0;
    // Declared last, so even default destruction would drop the grid logic before the cache,
    // record set and widgets it points to.
    std::unique_ptr<ChargeLineGrid> lines;

    // Builds a bare window laid out like the edit window and wires a ChargeLineGrid to it with the
    // edit window's options. The price list is read last.
    explicit EditHost(Connection* conn)
    {
        window = std::make_unique<QWidget>();
        window->resize(900, 520);
        grid = new DataGrid(window.get());
        // Same object name as the entry window's grid (ui->高级表格1).
        grid->setObjectName(QStringLiteral("高级表格1"));
        grid->setGeometry(10, 10, 880, 420);
        // Two rows: the header row 0 and one empty line, numbered 1 after setup.
        grid->set_row_count(2);
        // Nine columns: the eight charge columns plus the line id column (kChargeLineId).
        grid->set_col_count(9);
        list = new QListWidget(window.get());
        // Its size matches pick_list_size below. Once shown, the grid places it under or over the
        // edited cell.
        list->setGeometry(300, 300, 104, 56);
        button = new QToolButton(window.get());
        button->setText(QStringLiteral("…"));
        // A starting size only. When the content cell becomes current the grid sizes the button to
        // 20 wide by the row's height.
        button->resize(20, 20);
        capital = new QLabel(window.get());
        capital->setGeometry(10, 440, 400, 20);
        figure = new QLabel(window.get());
        figure->setGeometry(10, 470, 400, 20);
        // The record set lives on the heap so its address, stored in units, stays fixed.
        rs = std::make_unique<RecordSet>(conn);

        ChargeGridUnits units;
        units.window = window.get();
        units.grid = grid;
        units.pick_list = list;
        units.pick_button = button;
        units.capital_label = capital;
        units.figure_label = figure;
        units.record_set = rs.get();
        ChargeGridOptions options;
        // The position.ini section for column widths. Keys are one-based column numbers: key "2"
        // holds the width of column 1 (content), and resizing column 4 (unit) writes key "5".
        options.width_section = QStringLiteral("grd6");
        options.column_count = 9;
        // Gives the edit grid a 56-pixel-high list, half the entry window's 112.
        options.pick_list_size = QSize(104, 56);
        // The list stays up when the current cell moves. Only a finished or cancelled edit hides
        // it.
        options.hide_pick_list_on_move = false;
        options.cache = &cache;
        options.marked_row = &marked_row;
        // Captures `this`, so the lambda reads order_id live: setting host.order_id later changes
        // whether the chooser opens.
        options.chooser_allowed = [this] { return order_id > 0; };
        // The options are moved in. The cache and marked_row pointers inside them keep pointing at
        // this host's members.
        lines = std::make_unique<ChargeLineGrid>(units, std::move(options));
        // Clears the charge columns but not the line id column, and sets the totals labels to
        // "￥：0.00" and "人民币大写（）". Setup then applies widths and editors.
        lines->reset_lines();
        lines->setup();
        // Reading the price list last means cache_in_table_order_and_reloaded_afresh sees four
        // items from a single load before it loads again.
        load_charge_items(*rs, cache);
    }
    // The grid logic goes first because it holds raw pointers to the window's children, which die
    // with the window.
    ~EditHost()
    {
        lines.reset();
        window.reset();
    }
    // Only warns when the window is not exposed, so a slow display does not stop the test. Later
    // checks on visibility still catch a real problem.
    void show()
    {
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get()))
            qWarning("host window not exposed");
    }
};

}  // namespace

// Each slot runs against a fresh shop database. init and cleanup wrap every test function, and
// each *_data slot supplies the rows its partner runs once per row.
class ChargeLineGridTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this before each test function. A failed QVERIFY2 here skips that function.
    void init();
    void cleanup();

    void setup_cells();
    void cell_editors_data();
    void cell_editors();
    void leaving_by_moving_away_computes_the_edited_line_data();
    void leaving_by_moving_away_computes_the_edited_line();
    void add_ends_a_running_content_edit();
    void line_limit_data();
    void line_limit();
    void add_after_every_line_was_deleted();
    void delete_without_a_marked_current_line();
    void quick_pick_matches_data();
    void quick_pick_matches();
    void emptied_text_leaves_the_list();
    void escape_cancels_the_content_edit_and_its_list();
    void single_click_keeps_the_edit_and_pick_fills_current_line();
    void quick_pick_placement_data();
    void quick_pick_placement();
    void list_hidden_on_every_move();
    void highlight_follows_and_survives_reopening();
    void pick_button_only_in_the_content_cell_and_follows_scrolling();

    // From here on the tests use the bare EditHost grid instead of a full window.
    void cache_in_table_order_and_reloaded_afresh();
    void edit_grid_setup_and_widths();
    void edit_grid_edit_rules();
    void edit_grid_keeps_list_on_move();
    void edit_grid_chooser_needs_an_order_and_keeps_line_id();

    // These run with a second connection (test::OtherProgram) holding the database file or
    // changing its rows between steps.
    void search_on_a_held_file_data();
    void search_on_a_held_file();
    void pick_reads_an_item_the_window_lacks_data();
    void pick_reads_an_item_the_window_lacks();
    void pick_that_cannot_be_read_fills_nothing_data();
    void pick_that_cannot_be_read_fills_nothing();

private:
    OrderEntryWindow* open_window();
    // The order window named by its caption, shown, and its grid: "开单" with a customer taken,
    // or "服务单修改" over a stored order of one line.
    ChargeLineGrid* open_order_window(const QString& caption);
    // Types into the content cell of an empty line (the last one, or one added after it) and
    // returns the line; the editor stays open with the quick-pick list.
    int type_into_empty_line(ChargeLineGrid* lines, const QString& typed);
    // Always the entry window's grid. Edit-window tests reach their grid through
    // ChargeLineGrid::grid().
    DataGrid* grid() const { return window_->ui()->高级表格1; }
    // Row 0 is the header row and rows from 1 on are lines.
    QString cell(int row, int col) const { return grid()->text(row, col); }
    // Columns 0 to 7, the eight visible charge columns. The entry window has no line id column to
    // read.
    QStringList line(int row) const
    {
        QStringList texts;
        for (int c = 0; c <= 7; ++c)
            texts.append(cell(row, c));
        return texts;
    }
    // Gives the last line a content and adds a line after it.
    void add_line(const QString& content);
    QLineEdit* edit_content(int row, const QString& typed);

    // Created in init with 10 and dropped in cleanup before the shop closes.
    std::unique_ptr<test::ModalWatchdog> watchdog_;
    orders_test::TestShop shop_;
    // Both windows are dropped in cleanup before the shop closes, because their record sets use
    // the shop's connection.
    std::unique_ptr<OrderEntryWindow> window_;
    std::unique_ptr<OrderEditWindow> edit_window_;
};

void ChargeLineGridTest::init()
{
    watchdog_ = std::make_unique<test::ModalWatchdog>(10);
    // The fresh database for this test function.
    QVERIFY2(shop_.open(), qPrintable(shop_.error()));
    // The tests rely on this row getting id 1, the id that every load_order_customer(1) call
    // names.
    const QStringList seed = {
        "insert into khb (khmc, qcxh, VIN, zsxm) values ('京A12345', '大众朗逸', NULL, '张三')",
    };
    for (const QString& sql : seed)
        QVERIFY2(shop_.conn().execute(sql), qPrintable(shop_.conn().error_text()));
    // Adds the charge items that the quick-pick and chooser tests search: 机油, 保养工时, 保养套餐 and 刹车片,
    // in that table order.
    QVERIFY2(shop_.add_price_list(), qPrintable(shop_.conn().error_text()));
}

void ChargeLineGridTest::cleanup()
{
    // Windows go before the watchdog and before the shop's connection closes.
    window_.reset();
    edit_window_.reset();
    watchdog_.reset();
    shop_.close();
}

// Constructs the new window before the assignment destroys any previous one. Tests that need the
// old one gone first reset window_ themselves.
OrderEntryWindow* ChargeLineGridTest::open_window()
{
    window_ = std::make_unique<OrderEntryWindow>();
    window_->show();
    if (!QTest::qWaitForWindowExposed(window_.get()))
        qWarning("order window not exposed");
    return window_.get();
}

// The entry window needs a customer loaded before lines can be edited. The edit window needs a
// stored order, which it loads when constructed.
ChargeLineGrid* ChargeLineGridTest::open_order_window(const QString& caption)
{
    if (caption == QStringLiteral("开单")) {
        open_window();
        window_->load_order_customer(1);
        return window_->charge_grid();
    }
    orders_test::log_in(shop_.conn(), true);
    orders_test::StoredOrder order;
    order.kh_id = 1;
    const qint64 id = orders_test::add_order(shop_.conn(), order);
    // The stored order's single line: 工时, quantity 1, price 80.
    orders_test::add_line(shop_.conn(), id, QStringLiteral("工时"), 1, 80);
    // Set before construction, so the edit window opens this order.
    app_state().edit_order_id = int(id);
    edit_window_ = std::make_unique<OrderEditWindow>();
    edit_window_->show();
    if (!QTest::qWaitForWindowExposed(edit_window_.get()))
        qWarning("order edit window not exposed");
    return edit_window_->charge_grid();
}

// Leaves a line with content as it is. A filled last line gets a new line after it, so the typing
// never overwrites an existing line.
int ChargeLineGridTest::type_into_empty_line(ChargeLineGrid* lines, const QString& typed)
{
    DataGrid* grid = lines->grid();
    if (!grid->text(grid->row_count() - 1, kChargeContent).isEmpty())
        lines->add_charge_row();
    // Since row 0 is the header, row_count() - 1 is the last line's number.
    const int row = grid->row_count() - 1;
    // The cell is made current first, as a user's click would make it. The edit then starts on the
    // current cell.
    grid->set_current_cell(row, kChargeContent);
    start_edit(grid, row, kChargeContent);
    // When the cell refuses an editor nothing is typed, but the row is still returned, so the
    // caller's checks on the list show the refusal.
    if (QLineEdit* editor = lines->current_editor())
        QTest::keyClicks(editor, typed);
    return row;
}

void ChargeLineGridTest::add_line(const QString& content)
{
    // Content alone is enough for the add button's completeness check. An empty last line is
    // refused with "第 n 行未填写完整。".
    grid()->set_text(grid()->row_count() - 1, kChargeContent, content);
    // 超级按钮1 is the add-line button.
    QTest::mouseClick(window_->ui()->超级按钮1, Qt::LeftButton);
}

// Returns null when the cell gives no editor.
QLineEdit* ChargeLineGridTest::edit_content(int row, const QString& typed)
{
    grid()->set_current_cell(row, kChargeContent);
    start_edit(grid(), row, kChargeContent);
    QLineEdit* editor = window_->charge_grid()->current_editor();
    if (editor)
        QTest::keyClicks(editor, typed);
    return editor;
}

// --- the entry window -----------------------------------------------------------------------

void ChargeLineGridTest::setup_cells()
{
    // Customer 1 gives the window a current customer for the grid's checks.
    open_window();
    window_->load_order_customer(1);
    // Widths of the columns from the line number to the remark.
    const QList<int> widths = {50, 250, 150, 100, 100, 100, 100, 200};
    for (int c = 0; c < 8; ++c) {
        QCOMPARE(grid()->col_width(c), widths[c]);
        // Row 0 is the header row, with its own background.
        QCOMPARE(grid()->background(0, c), QColor(216, 226, 226));
        QCOMPARE(grid()->cell_font(0, c).family(), QStringLiteral("微软雅黑"));
        QCOMPARE(grid()->cell_font(1, c).family(), QStringLiteral("微软雅黑"));
    }
    // The designed line's amount is the program's alone; a line added later takes any typed
    // amount back when its edit ends.
    QVERIFY(grid()->is_read_only(1, kChargeAmount));
    // Qt Test fails the test if this warning never appears, so the check also proves that the
    // refusal came from the grid's edit check.
    QTest::ignoreMessage(QtWarningMsg, "edit: editing failed");
    start_edit(grid(), 1, kChargeAmount);
    QVERIFY(!window_->charge_grid()->current_editor());
}

void ChargeLineGridTest::cell_editors_data()
{
    // The number column (0) and the amount column (6) are left out: neither takes an editor.
    QTest::addColumn<int>("col");
    QTest::addColumn<bool>("numeric");
    QTest::newRow("content") << 1 << false;
    QTest::newRow("spec") << 2 << false;
    QTest::newRow("quantity") << 3 << true;
    QTest::newRow("unit") << 4 << false;
    QTest::newRow("price") << 5 << true;
    QTest::newRow("remark") << 7 << false;
}

void ChargeLineGridTest::cell_editors()
{
    QFETCH(int, col);
    QFETCH(bool, numeric);
    open_window();
    window_->load_order_customer(1);
    grid()->set_current_cell(1, col);
    start_edit(grid(), 1, col);
    QLineEdit* editor = window_->charge_grid()->current_editor();
    QVERIFY(editor);
    QCOMPARE(has_numeric_edit_style(editor), numeric);
    // Numeric editors are capped at 10 characters; text editors are not.
    QCOMPARE(editor->maxLength() == 10, numeric);
    QTest::keyClicks(editor, QStringLiteral("x-1.255"));
    // The numeric editor drops the letter and the third decimal: "x-1.255" becomes "-1.25". A text
    // editor keeps every character.
    QCOMPARE(editor->text(), numeric ? QStringLiteral("-1.25") : QStringLiteral("x-1.255"));
}

void ChargeLineGridTest::leaving_by_moving_away_computes_the_edited_line_data()
{
    QTest::addColumn<bool>("by_key");
    QTest::newRow("click into the next line") << false;
    QTest::newRow("arrow down") << true;
}

void ChargeLineGridTest::leaving_by_moving_away_computes_the_edited_line()
{
    QFETCH(bool, by_key);
    open_window();
    Ui::OrderEntryWindow* ui = window_->ui();
    window_->load_order_customer(1);
    // The line's price, so a typed quantity gives an amount.
    grid()->set_text(1, kChargePrice, QStringLiteral("12.35"));
    add_line(QStringLiteral("机油"));
    // The header plus two lines, so there is a line to move into.
    QCOMPARE(grid()->row_count(), 3);

    grid()->set_current_cell(1, kChargeQuantity);
    start_edit(grid(), 1, kChargeQuantity);
    QLineEdit* editor = window_->charge_grid()->current_editor();
    QVERIFY(editor);
    // Typed but not committed: only leaving the cell ends the edit.
    QTest::keyClicks(editor, QStringLiteral("1.50"));
    // The user leaves the cell for the next line instead of pressing Enter.
    if (by_key)
        QTest::keyClick(editor, Qt::Key_Down);
    else
        QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, cell_centre(grid(), 2, kChargeUnit));
    // QTRY_ retries because the edit may end only after the move's events are processed.
    QTRY_VERIFY(!window_->charge_grid()->current_editor());
    QCOMPARE(grid()->current_row(), 2);
    // The stored quantity drops the trailing zero.
    QCOMPARE(cell(1, kChargeQuantity), QStringLiteral("1.5"));
    // 1.5 × 12.35 = 18.525, shown as 18.53.
    QCOMPARE(cell(1, kChargeAmount), QStringLiteral("18.53"));
    // The line moved into is left uncomputed.
    QVERIFY(cell(2, kChargeAmount).isEmpty());
    QCOMPARE(ui->合计金额小写标签->text(), QStringLiteral("￥：18.53"));
}

void ChargeLineGridTest::add_ends_a_running_content_edit()
{
    open_window();
    window_->load_order_customer(1);
    // "xc" stays in the open editor and has not reached the cell yet.
    QLineEdit* editor = edit_content(1, QStringLiteral("xc"));
    QVERIFY(editor);
    // What is being typed counts: the line is filled, so the next one is added.
    QTest::mouseClick(window_->ui()->超级按钮1, Qt::LeftButton);
    QVERIFY(!window_->charge_grid()->current_editor());
    QCOMPARE(cell(1, kChargeContent), QStringLiteral("xc"));
    QCOMPARE(grid()->row_count(), 3);
    // The new line is numbered 2 and becomes the current line in its content cell.
    QCOMPARE(cell(2, kChargeNumber), QStringLiteral("2"));
    QCOMPARE(grid()->current_row(), 2);
    QCOMPARE(grid()->current_col(), int(kChargeContent));
    // 按钮2 is the "…" chooser button, shown because the current cell is a content cell.
    QVERIFY(window_->ui()->按钮2->isVisible());
}

void ChargeLineGridTest::line_limit_data()
{
    QTest::addColumn<int>("form_lines");
    // The limit comes from print_settings.form_line_count. 0 means no limit, which the test checks
    // by adding 25 lines.
    QTest::addColumn<int>("lines");    // lines that can be added up to
    QTest::addColumn<bool>("refused");  // whether one more is refused
    QTest::newRow("ten form lines") << 10 << 10 << true;
    QTest::newRow("one form line") << 1 << 1 << true;
    QTest::newRow("no limit") << 0 << 25 << false;
}

void ChargeLineGridTest::line_limit()
{
    QFETCH(int, form_lines);
    QFETCH(int, lines);
    QFETCH(bool, refused);
    open_window();
    window_->load_order_customer(1);
    // Set after the window opens, so the grid reads the limit when a line is added.
    app_state().print_settings.form_line_count = form_lines;
    while (grid()->row_count() - 1 < lines)
        add_line(QStringLiteral("工时"));
    QCOMPARE(grid()->row_count() - 1, lines);
    // Lines are numbered in order, so the last one carries its own count.
    QCOMPARE(cell(lines, kChargeNumber), QString::number(lines));
    ScriptedDialogs dialogs;
    if (refused)
        dialogs.expect(QStringLiteral("行数已达上限"));
    add_line(QStringLiteral("工时"));
    // Fails if an expected box never appeared or an unexpected one did.
    dialogs.verify_done();
    QCOMPARE(grid()->row_count() - 1, refused ? lines : lines + 1);
    if (refused)
        QCOMPARE(dialogs.box(0).title, QStringLiteral("提示"));
}

void ChargeLineGridTest::add_after_every_line_was_deleted()
{
    open_window();
    Ui::OrderEntryWindow* ui = window_->ui();
    window_->load_order_customer(1);
    grid()->set_text(1, kChargeContent, QStringLiteral("机油"));
    grid()->set_text(1, kChargeQuantity, QStringLiteral("2"));
    grid()->set_text(1, kChargePrice, QStringLiteral("10"));
    grid()->set_current_cell(1, kChargeContent);
    // 超级按钮2 deletes the current line. Here that is the only line, so only the header row is left.
    QTest::mouseClick(ui->超级按钮2, Qt::LeftButton);
    QCOMPARE(grid()->row_count(), 1);
    QCOMPARE(ui->合计金额小写标签->text(), QStringLiteral("￥：0.00"));
    // With no lines the capital figure reads 零元整.
    QCOMPARE(ui->合计金额大写标签->text(), QStringLiteral("人民币大写（零元整）"));

    // With the header row alone its title counts as a filled line.
    QTest::mouseClick(ui->超级按钮1, Qt::LeftButton);
    QCOMPARE(grid()->row_count(), 2);
    // The new line gets number 1 and nothing else.
    QCOMPARE(line(1), QStringList({"1", "", "", "", "", "", "", ""}));
    QCOMPARE(grid()->current_row(), 1);
    QVERIFY(ui->按钮2->isVisible());

    // The incomplete last line is named, with the title of a hint.
    ScriptedDialogs dialogs;
    dialogs.expect(QStringLiteral("第 1 行未填写完整。"));
    QTest::mouseClick(ui->超级按钮1, Qt::LeftButton);
    QCOMPARE(dialogs.box(0).title, QStringLiteral("提示"));
    QCOMPARE(grid()->row_count(), 2);
}

void ChargeLineGridTest::delete_without_a_marked_current_line()
{
    open_window();
    window_->load_order_customer(1);
    add_line(QStringLiteral("机油"));
    QCOMPARE(app_state().order_entry_marked_row, 2);
    window_.reset();

    // The remembered row outlives the window; the new window has no current line, so 删行
    // deletes nothing and asks nothing.
    open_window();
    window_->load_order_customer(1);
    QCOMPARE(app_state().order_entry_marked_row, 2);
    // The new window has no current cell, whatever app_state remembers.
    QCOMPARE(grid()->current_row(), -1);
    grid()->set_text(1, kChargeContent, QStringLiteral("机油"));
    QTest::mouseClick(window_->ui()->超级按钮2, Qt::LeftButton);
    // Still the header plus one line: nothing was deleted and no box was asked for.
    QCOMPARE(grid()->row_count(), 2);
    QCOMPARE(cell(1, kChargeContent), QStringLiteral("机油"));
}

void ChargeLineGridTest::quick_pick_matches_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("items");
    // Items are shown as name and spec joined by "  |  ".
    QTest::newRow("one letter") << "b" << QStringList{"保养工时  |  小保养", "保养套餐  |  大保养"};
    QTest::newRow("whole code") << "bytc" << QStringList{"保养套餐  |  大保养"};
    // The typed code is used as a pattern in which _ stands for any one character.
    QTest::newRow("underscore is any letter") << "_c" << QStringList{"刹车片  |  前轮"};
    QTest::newRow("no match") << "q" << QStringList{};
    // A quote is text like any other: the typed code is bound, never spliced into the SQL.
    QTest::newRow("quote") << "o'" << QStringList{"O型圈  |  小号"};
    QTest::newRow("quote and condition") << "' or '1'='1" << QStringList{};
}

void ChargeLineGridTest::quick_pick_matches()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, items);
    // The SQL literal 'o''x' stores the code o'x, which begins with the typed "o'".
    QVERIFY(shop_.conn().execute(QStringLiteral(
        "insert into sfxmlb (xmmc, flid, ggxh, dw, dj, kssr) values ('O型圈', 2, '小号', '个', 2, 'o''x')")));
    open_window();
    window_->load_order_customer(1);
    QVERIFY(edit_content(1, typed));
    // 列表框1 is the entry window's quick-pick list.
    QListWidget* list = window_->ui()->列表框1;
    QVERIFY(list->isVisible());
    QStringList shown;
    for (int i = 0; i < list->count(); ++i)
        shown.append(list->item(i)->text());
    QCOMPARE(shown, items);
}

void ChargeLineGridTest::emptied_text_leaves_the_list()
{
    open_window();
    window_->load_order_customer(1);
    QListWidget* list = window_->ui()->列表框1;
    grid()->set_current_cell(1, kChargeContent);
    // Searches without an editor, filling the list with the two "by" matches.
    window_->charge_grid()->quick_pick_search(QStringLiteral("by"));
    QCOMPARE(list->count(), 2);
    // A new content edit starts from an empty list; its own typing fills it.
    start_edit(grid(), 1, kChargeContent);
    QLineEdit* editor = window_->charge_grid()->current_editor();
    QVERIFY(editor);
    // Starting the edit empties the list left by the earlier search.
    QCOMPARE(list->count(), 0);
    QTest::keyClicks(editor, QStringLiteral("s"));
    QCOMPARE(list->count(), 1);
    // Emptying the text runs no new search: the list stays shown with its last single item.
    QTest::keyClick(editor, Qt::Key_Backspace);
    QVERIFY(editor->text().isEmpty());
    QVERIFY(list->isVisible());
    QCOMPARE(list->count(), 1);
    QTest::keyClicks(editor, QStringLiteral("by"));
    QCOMPARE(list->count(), 2);
}

// Esc in a content cell while the quick pick shows: the edit is cancelled (the cell keeps what
// it held), the list goes with it, and the window stays open; a second Esc closes nothing either.
void ChargeLineGridTest::escape_cancels_the_content_edit_and_its_list()
{
    open_window();
    // Waits until the window is active, so the Esc presses go to a window that has the focus, as a
    // user's would.
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    window_->load_order_customer(1);
    // What the cell holds before the edit. A cancelled edit must leave it.
    grid()->set_text(1, kChargeContent, QStringLiteral("机油"));
    QLineEdit* editor = edit_content(1, QStringLiteral("by"));
    QVERIFY(editor);
    QListWidget* list = window_->ui()->列表框1;
    QVERIFY(list->isVisible());
    QCOMPARE(list->count(), 2);
    // Esc inside the editor ends the edit and hides the list together.
    QTest::keyClick(editor, Qt::Key_Escape);
    QVERIFY(!list->isVisible());
    QVERIFY(!window_->charge_grid()->current_editor());
    QCOMPARE(cell(1, kChargeContent), QStringLiteral("机油"));
    QCOMPARE(cell(1, kChargeAmount), QString());  // no cell-edited event ran
    QVERIFY(window_->isVisible());
    // Esc on the grid itself, with no edit running, must not close the window either.
    QTest::keyClick(grid(), Qt::Key_Escape);
    QVERIFY(window_->isVisible());

    // The edit grid's list, which stays open on a move, goes with a cancelled edit as well.
    EditHost host(&shop_.conn());
    host.show();
    host.grid->set_current_cell(1, kChargeContent);
    start_edit(host.grid, 1, kChargeContent);
    QLineEdit* edit_editor = host.lines->current_editor();
    QVERIFY(edit_editor);
    QTest::keyClicks(edit_editor, QStringLiteral("by"));
    QVERIFY(host.list->isVisible());
    QTest::keyClick(edit_editor, Qt::Key_Escape);
    QVERIFY(!host.list->isVisible());
    QVERIFY(!host.lines->current_editor());
    // Nothing was committed, so the line keeps the empty content it started with.
    QCOMPARE(host.grid->text(1, kChargeContent), QString());
}

void ChargeLineGridTest::single_click_keeps_the_edit_and_pick_fills_current_line()
{
    open_window();
    Ui::OrderEntryWindow* ui = window_->ui();
    window_->load_order_customer(1);
    grid()->set_text(1, kChargeQuantity, QStringLiteral("2"));
    grid()->set_text(1, kChargePrice, QStringLiteral("10"));
    grid()->set_text(1, kChargeAmount, QStringLiteral("20.00"));
    add_line(QStringLiteral("机油"));
    // The picked item's remark replaces this one.
    grid()->set_text(2, kChargeRemark, QStringLiteral("旧备注"));

    QVERIFY(edit_content(2, QStringLiteral("by")));
    QListWidget* list = ui->列表框1;
    QCOMPARE(list->count(), 2);
    // The second match, 保养套餐.
    const QPoint second = list->visualItemRect(list->item(1)).center();
    // A single click only selects. Filling the line waits for a double click.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, second);
    // The edit stays open while the user works in the list.
    QVERIFY(window_->charge_grid()->current_editor());
    QVERIFY(list->isVisible());
    QVERIFY(cell(2, kChargeSpec).isEmpty());

    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, second);
    QVERIFY(!window_->charge_grid()->current_editor());
    QVERIFY(!list->isVisible());
    // Picking fills the line from the item: content, spec, quantity 1, unit, price, amount 399.50
    // and remark.
    QCOMPARE(line(2), QStringList({"2", "保养套餐", "大保养", "1", "次", "399.5", "399.50", "含机滤"}));
    QCOMPARE(line(1).at(kChargeContent), QStringLiteral("机油"));
    // 20.00 + 399.50 = 419.50.
    QCOMPARE(ui->合计金额小写标签->text(), QStringLiteral("￥：419.50"));
    QCOMPARE(ui->合计金额大写标签->text(), QStringLiteral("人民币大写（肆佰壹拾玖元伍角整）"));
}

void ChargeLineGridTest::quick_pick_placement_data()
{
    QTest::addColumn<int>("line");
    QTest::addColumn<bool>("above");
    QTest::newRow("first line: room below") << 1 << false;
    QTest::newRow("line at the window's bottom") << 30 << true;
}

void ChargeLineGridTest::quick_pick_placement()
{
    QFETCH(int, line);
    QFETCH(bool, above);
    open_window();
    window_->load_order_customer(1);
    while (grid()->row_count() - 1 < line)
        add_line(QStringLiteral("工时"));
    grid()->scrollToBottom();
    QLineEdit* editor = edit_content(line, QStringLiteral("by"));
    QVERIFY(editor);
    QListWidget* list = window_->ui()->列表框1;
    const QRect cell_rect = rect_in(editor, window_.get());
    const QRect list_rect = list->geometry();
    QVERIFY(list->isVisible());
    // The entry window's list height. The edit grid's is 56.
    QCOMPARE(list_rect.height(), 112);
    QCOMPARE(list_rect.width(), cell_rect.width());
    QCOMPARE(list_rect.left(), cell_rect.left());
    if (above) {
        QVERIFY(list_rect.bottom() < cell_rect.top());
        // The list sits within 3 pixels above the cell. The matching check below allows the same
        // gap under it.
        QVERIFY(cell_rect.top() - list_rect.bottom() <= 3);
    } else {
        QVERIFY(list_rect.top() > cell_rect.bottom());
        QVERIFY(list_rect.top() - cell_rect.bottom() <= 3);
    }
    // In both cases the list stays inside the window.
    QVERIFY(list_rect.bottom() < window_->height());
}

void ChargeLineGridTest::list_hidden_on_every_move()
{
    open_window();
    window_->load_order_customer(1);
    grid()->set_current_cell(1, kChargeContent);
    window_->charge_grid()->quick_pick_search(QStringLiteral("by"));
    QListWidget* list = window_->ui()->列表框1;
    QVERIFY(list->isVisible());
    // In the entry window any move, even within the same line, hides the list.
    grid()->set_current_cell(1, kChargeSpec);  // a move within the line
    QVERIFY(!list->isVisible());
}

void ChargeLineGridTest::highlight_follows_and_survives_reopening()
{
    open_window();
    window_->load_order_customer(1);
    add_line(QStringLiteral("机油"));
    add_line(QStringLiteral("工时"));
    grid()->set_current_cell(2, kChargeUnit);
    // The whole line from column 1 on is highlighted, and the line below is not.
    for (int c = 1; c < 8; ++c) {
        QCOMPARE(grid()->background(2, c), kGridHighlightColour);
        QCOMPARE(grid()->background(3, c), kGridRowColour);
    }
    grid()->set_current_cell(1, kChargeSpec);
    QCOMPARE(grid()->background(1, kChargeSpec), kGridHighlightColour);
    QCOMPARE(grid()->background(2, kChargeUnit), kGridRowColour);
    window_.reset();
    QCOMPARE(app_state().order_entry_marked_row, 1);

    // The remembered row of the closed window is line 1: line 1 of the new window is marked
    // when it becomes current all the same, and a move to line 2 marks that one.
    open_window();
    window_->load_order_customer(1);
    QVERIFY(grid()->background(1, kChargeSpec) != kGridHighlightColour);
    grid()->set_current_cell(1, kChargeSpec);
    QCOMPARE(grid()->background(1, kChargeSpec), kGridHighlightColour);
    add_line(QStringLiteral("机油"));
    QCOMPARE(grid()->background(1, kChargeSpec), kGridRowColour);
    QCOMPARE(grid()->background(2, kChargeContent), kGridHighlightColour);
    QCOMPARE(app_state().order_entry_marked_row, 2);
}

void ChargeLineGridTest::pick_button_only_in_the_content_cell_and_follows_scrolling()
{
    open_window();
    Ui::OrderEntryWindow* ui = window_->ui();
    QToolButton* button = ui->按钮2;
    window_->load_order_customer(1);
    while (grid()->row_count() - 1 < 30)
        add_line(QStringLiteral("工时"));
    grid()->scrollToTop();
    grid()->set_current_cell(1, kChargeSpec);
    QVERIFY(!button->isVisible());
    grid()->set_current_cell(1, kChargeContent);
    QVERIFY(button->isVisible());
    // The button is as tall as the line it sits in.
    QCOMPARE(button->size(), QSize(20, grid()->row_height(1)));
    const QRect cell_rect = grid()->visualRect(grid()->model()->index(0, kChargeContent));
    // The button's top-right corner lies on the cell's top-right corner, mapped into the button's
    // parent.
    QCOMPARE(button->geometry().topRight(),
             grid()->viewport()->mapTo(button->parentWidget(), cell_rect.topRight()));

    // Scrolled out of view the button has no cell; scrolled back it sits in it again.
    grid()->scrollToBottom();
    QVERIFY(!button->isVisible());
    grid()->scrollToTop();
    QVERIFY(button->isVisible());
    QCOMPARE(button->geometry().topRight(),
             grid()->viewport()->mapTo(button->parentWidget(), cell_rect.topRight()));

    // Hidden by a move to another column, a scroll does not bring it back.
    grid()->set_current_cell(1, kChargeUnit);
    grid()->scrollToBottom();
    grid()->scrollToTop();
    // A scroll restores the button only while the content cell is current.
    QVERIFY(!button->isVisible());
}

// --- the edit window's grid -----------------------------------------------------------------

void ChargeLineGridTest::cache_in_table_order_and_reloaded_afresh()
{
    EditHost host(&shop_.conn());
    QCOMPARE(host.cache.size(), 4);
    // A second load replaces the cache instead of adding to it, so it still holds four items.
    load_charge_items(*host.rs, host.cache);
    QCOMPARE(host.cache.size(), 4);
    QStringList names;
    for (const ChargeItem& item : host.cache)
        names.append(item.xmmc);
    // Items keep the table's order.
    QCOMPARE(names, QStringList({"机油", "保养工时", "保养套餐", "刹车片"}));
    const ChargeItem& oil = host.cache[0];
    QVERIFY(oil.id > 0);
    QCOMPARE(oil.flid, 1);
    QCOMPARE(oil.ggxh, QStringLiteral("5W-30"));
    QCOMPARE(oil.dw, QStringLiteral("桶"));
    QCOMPARE(oil.dj, 12.35);
    QCOMPARE(oil.bz, QStringLiteral("原厂"));
    // An item with no remark reads as an empty string.
    QCOMPARE(host.cache[1].bz, QString());
}

void ChargeLineGridTest::edit_grid_setup_and_widths()
{
    // position.ini sits in the shop's run directory.
    const QString ini = shop_.dir().file(QStringLiteral("position.ini"));
    // Key "2" is column 1 (content), because keys count columns from 1. The check below expects
    // 180 for the content column and the default 150 for the spec column.
    QVERIFY(ini_write_string(ini, QStringLiteral("grd6"), QStringLiteral("2"), QStringLiteral("180")));
    EditHost host(&shop_.conn());
    host.show();
    DataGrid* grid = host.grid;
    QCOMPARE(grid->col_count(), 9);
    QCOMPARE(grid->row_count(), 2);
    QCOMPARE(grid->text(1, kChargeNumber), QStringLiteral("1"));
    // The line id column has no header text.
    QCOMPARE(grid->text(0, kChargeLineId), QString());
    QCOMPARE(grid->text(0, kChargeRemark), QStringLiteral("备注"));
    QCOMPARE(grid->col_width(kChargeContent), 180);
    QCOMPARE(grid->col_width(kChargeSpec), 150);
    // The line id column is kept at width 0, out of sight.
    QCOMPARE(grid->col_width(kChargeLineId), 0);
    QCOMPARE(grid->background(0, kChargeLineId), QColor(216, 226, 226));
    QVERIFY(!host.list->isVisible());
    QVERIFY(!host.button->isVisible());

    // Resizing column 4 (unit) writes key "5" in grd6. The entry window's section grd1 stays
    // untouched.
    grid->horizontalHeader()->resizeSection(kChargeUnit, 120);
    QCOMPARE(ini_read_string(ini, QStringLiteral("grd6"), QStringLiteral("5"), QString()),
             QStringLiteral("120"));
    QCOMPARE(ini_read_string(ini, QStringLiteral("grd1"), QStringLiteral("5"), QString()), QString());

    // A reset clears the charge columns only; the line id column is the edit window's to load.
    grid->set_text(1, kChargeContent, QStringLiteral("机油"));
    grid->set_text(1, kChargeLineId, QStringLiteral("77"));
    host.lines->reset_lines();
    QVERIFY(grid->text(1, kChargeContent).isEmpty());
    QCOMPARE(grid->text(1, kChargeLineId), QStringLiteral("77"));
    QCOMPARE(host.figure->text(), QStringLiteral("￥：0.00"));
    // After a reset the capital label has empty parentheses.
    QCOMPARE(host.capital->text(), QStringLiteral("人民币大写（）"));
}

void ChargeLineGridTest::edit_grid_edit_rules()
{
    EditHost host(&shop_.conn());
    host.show();
    DataGrid* grid = host.grid;
    // No customer is asked for; the line number and the line id are never edited.
    for (int col : {int(kChargeNumber), int(kChargeLineId)}) {
        QTest::ignoreMessage(QtWarningMsg, "edit: editing failed");
        grid->set_current_cell(1, col);
        start_edit(grid, 1, col);
        QVERIFY2(!host.lines->current_editor(), qPrintable(QString::number(col)));
    }
    grid->set_current_cell(1, kChargeContent);
    start_edit(grid, 1, kChargeContent);
    QLineEdit* editor = host.lines->current_editor();
    QVERIFY(editor);
    QTest::keyClicks(editor, QStringLiteral("by"));
    QVERIFY(host.list->isVisible());
    // The height comes from pick_list_size (104 × 56). The width follows the editor.
    QCOMPARE(host.list->height(), 56);
    QCOMPARE(host.list->width(), editor->width());
    // The first line has room below, so the list opens under the cell.
    QVERIFY(host.list->geometry().top() > rect_in(editor, host.window.get()).bottom());
}

void ChargeLineGridTest::edit_grid_keeps_list_on_move()
{
    EditHost host(&shop_.conn());
    host.show();
    host.grid->set_current_cell(1, kChargeContent);
    host.lines->quick_pick_search(QStringLiteral("by"));
    // A move within the line keeps this grid's list and its two items.
    host.grid->set_current_cell(1, kChargeSpec);
    QVERIFY(host.list->isVisible());
    QCOMPARE(host.list->count(), 2);
    // A finished edit hides it all the same.
    host.lines->on_order_cell_edited();
    QVERIFY(!host.list->isVisible());
}

void ChargeLineGridTest::edit_grid_chooser_needs_an_order_and_keeps_line_id()
{
    EditHost host(&shop_.conn());
    host.show();
    DataGrid* grid = host.grid;
    grid->set_text(1, kChargeContent, QStringLiteral("机油"));
    grid->set_text(1, kChargeLineId, QStringLiteral("77"));
    grid->set_current_cell(1, kChargeContent);
    QVERIFY(host.button->isVisible());
    {
        // A short watchdog. A closed() count of 0 shows that the click opened no modal window for
        // it to close.
        test::ModalWatchdog watchdog(2);
        QTest::mouseClick(host.button, Qt::LeftButton);
        QCOMPARE(watchdog.closed(), 0);
    }

    // Any order id above 0 lets chooser_allowed pass.
    host.order_id = 5;
    // Runs when the chooser opens modally. It picks the first child of the second category (刹车片)
    // and double-clicks it as a user would.
    ModalDriver driver([](QWidget* modal) {
        auto* chooser = qobject_cast<ChargeItemTreeWindow*>(modal);
        QVERIFY(chooser);
        QTreeWidget* tree = chooser->findChild<QTreeWidget*>(QStringLiteral("树型框1"));
        QVERIFY(tree);
        tree->expandAll();
        QTreeWidgetItem* pads = tree->topLevelItem(1)->child(0);
        tree->setCurrentItem(pads);
        double_click(tree->viewport(), tree->visualItemRect(pads).center());
    });
    QTest::mouseClick(host.button, Qt::LeftButton);
    QVERIFY(driver.done());
    // Picking fills the current line; it does not add one.
    QCOMPARE(grid->row_count(), 2);
    QCOMPARE(grid->text(1, kChargeContent), QStringLiteral("刹车片"));
    // 刹车片 gives an amount of 12.50, and the line id 77 is left in place.
    QCOMPARE(grid->text(1, kChargeAmount), QStringLiteral("12.50"));
    QCOMPARE(grid->text(1, kChargeLineId), QStringLiteral("77"));
    QCOMPARE(host.figure->text(), QStringLiteral("￥：12.50"));
}

// --- another computer holds the file while the user types -----------------------------------

void ChargeLineGridTest::search_on_a_held_file_data()
{
    QTest::addColumn<QString>("caption");
    // The entry window ("开单") and the edit window ("服务单修改") share this grid code, so each case
    // runs in both.
    QTest::newRow("开单") << QStringLiteral("开单");
    QTest::newRow("服务单修改") << QStringLiteral("服务单修改");
}

// The quick-entry search of a typed letter cannot be read: its message, the real box, takes the
// focus, which ends the cell edit and deletes its editor. The window and the half-typed line
// outlive it, and once the file is free the same cell searches and picks again.
void ChargeLineGridTest::search_on_a_held_file()
{
    QFETCH(QString, caption);
    ChargeLineGrid* lines = open_order_window(caption);
    QVERIFY(lines);
    // QPointer turns null if the window is deleted, so the check below can tell a closed window
    // from one still open.
    QPointer<QWidget> window = lines->units().window;
    DataGrid* grid = lines->grid();
    QListWidget* list = lines->units().pick_list;
    // With no busy wait, a read on the held file fails at once instead of waiting.
    shop_.conn().set_busy_timeout(0);
    test::OtherProgram other(shop_.dir().database_path(), shop_.conn().cipher_page_size());
    QVERIFY(other.ok());
    test::wait_for_user();
    // The second connection holds the file, so the quick pick's read fails with SQLITE_BUSY.
    QCOMPARE(other.run("BEGIN EXCLUSIVE"), SQLITE_OK);

    grid->set_current_cell(1, kChargeContent);
    start_edit(grid, 1, kChargeContent);
    QPointer<QLineEdit> editor = lines->current_editor();
    QVERIFY(editor);
    // Starts from empty so the one typed letter is the whole search text.
    editor->clear();
    {
        ScriptedDialogs dialogs;
        // The box is shown for real with this text ("查询出错" and the busy cause), so its focus theft
        // ends the edit as it would for a user.
        dialogs.real_box(QStringLiteral("查询出错\r\n") + error_cause(SQLITE_BUSY));
        bool editor_gone_under_the_box = false;
        ModalDriver driver([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            QVERIFY(box);
            // The user reads the box while the grid has ended the edit it took the focus from.
            QTRY_VERIFY(editor.isNull());
            editor_gone_under_the_box = true;
            box->button(QMessageBox::Ok)->click();
        });
        // Typing "j" starts the search that fails.
        QTest::keyClicks(editor, QStringLiteral("j"));
        QTRY_VERIFY(driver.done());
        QVERIFY(editor_gone_under_the_box);
        QCOMPARE(dialogs.boxes().size(), 1);
        QCOMPARE(dialogs.box(0).title, QStringLiteral("错误"));
        // The box belongs to the order window.
        QCOMPARE(dialogs.box(0).owner.data(), window.data());
    }
    QVERIFY(window && window->isVisible());
    // The ended edit still committed the half-typed "j".
    QCOMPARE(grid->text(1, kChargeContent), QStringLiteral("j"));
    QVERIFY(!list->isVisible());
    QVERIFY(!lines->current_editor());

    // Releases the file, so the same cell can search again.
    QCOMPARE(other.run("COMMIT"), SQLITE_OK);
    test::wait_for_user();
    start_edit(grid, 1, kChargeContent);
    editor = lines->current_editor();
    QVERIFY(editor);
    editor->clear();
    // "jy" matches one item, 机油.
    QTest::keyClicks(editor, QStringLiteral("jy"));
    QCOMPARE(list->count(), 1);
    double_click(list->viewport(), list->visualItemRect(list->item(0)).center());
    QCOMPARE(grid->text(1, kChargeContent), QStringLiteral("机油"));
    // Quantity 1 at 12.35 gives an amount of 12.35.
    QCOMPARE(grid->text(1, kChargePrice), QStringLiteral("12.35"));
    QCOMPARE(grid->text(1, kChargeAmount), QStringLiteral("12.35"));
}

void ChargeLineGridTest::pick_reads_an_item_the_window_lacks_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("opened_on_a_held_file");  // its item read failed
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("filled");  // columns 1 to 7
    // Expected columns 1 to 7: content, spec, quantity, unit, price, amount and remark.
    const QStringList wipers = {"雨刮", "通用", "1", "对", "20", "20.00", "成对更换"};
    const QStringList oil = {"机油", "5W-30", "1", "桶", "12.35", "12.35", "原厂"};
    for (const QString& caption : {QStringLiteral("开单"), QStringLiteral("服务单修改")}) {
        QTest::addRow("%s: added by another program since", qPrintable(caption)) << caption << false << "yg" << wipers;
        // 机油 was in the table before the file was held, yet a window whose item read failed has
        // none of it cached.
        QTest::addRow("%s: its item read failed", qPrintable(caption)) << caption << true << "jy" << oil;
    }
}

// The quick pick lists what it reads now; the window's cache holds what it read when it opened.
// An item that the list offers but the cache lacks (added since, or none read at all) is read
// by its id at the pick and fills the line.
void ChargeLineGridTest::pick_reads_an_item_the_window_lacks()
{
    QFETCH(QString, caption);
    QFETCH(bool, opened_on_a_held_file);
    QFETCH(QString, typed);
    QFETCH(QStringList, filled);
    // Reads on the held file fail at once, so the window's item read fails while it opens.
    shop_.conn().set_busy_timeout(0);
    test::OtherProgram other(shop_.dir().database_path(), shop_.conn().cipher_page_size());
    QVERIFY(other.ok());
    ChargeLineGrid* lines = nullptr;
    if (opened_on_a_held_file) {
        if (caption == QStringLiteral("服务单修改"))
            lines = open_order_window(caption);  // the order is stored first; opened again below
        // Leaves the stored order in place but closes its window, so the window reopens on the
        // held file. For 开单 nothing is open yet.
        edit_window_.reset();
        test::wait_for_user();
        QCOMPARE(other.run("BEGIN EXCLUSIVE"), SQLITE_OK);
        ScriptedDialogs dialogs;
        // The error box raised by the failed item read is answered with OK.
        dialogs.answer(Answer::ok);
        if (caption == QStringLiteral("开单")) {
            open_window();
            lines = window_->charge_grid();
        } else {
            edit_window_ = std::make_unique<OrderEditWindow>();
            edit_window_->show();
            lines = edit_window_->charge_grid();
        }
        // The open made exactly one failed read that was reported, with the busy cause.
        QCOMPARE(dialogs.boxes().size(), 1);
        QVERIFY(dialogs.box(0).text.endsWith(error_cause(SQLITE_BUSY)));
        QCOMPARE(other.run("COMMIT"), SQLITE_OK);
        test::wait_for_user();
        // The entry window loads its customer only after the file is free again.
        if (window_)
            window_->load_order_customer(1);
    } else {
        lines = open_order_window(caption);
        test::wait_for_user();
        // Added by the second connection after the window read its cache, so only the pick's own
        // read can find it.
        QCOMPARE(other.run("insert into sfxmlb (xmmc, flid, ggxh, dw, dj, bz, kssr) "
                           "values ('雨刮', 2, '通用', '对', 20, '成对更换', 'yg')"),
                 SQLITE_OK);
    }
    QVERIFY(lines);
    QListWidget* list = lines->units().pick_list;
    // Records any box shown from here on. The check at the end expects none.
    ScriptedDialogs no_box;
    const int row = type_into_empty_line(lines, typed);
    // The quick pick reads the table now, so it lists the one matching item.
    QCOMPARE(list->count(), 1);
    double_click(list->viewport(), list->visualItemRect(list->item(0)).center());
    QVERIFY(!lines->current_editor());
    QStringList line;
    for (int c = kChargeContent; c <= kChargeRemark; ++c)
        line << lines->grid()->text(row, c);
    // The line is filled from the item read at the pick.
    QCOMPARE(line, filled);
    test::wait_for_user();
    QCOMPARE(no_box.boxes().size(), 0);
}

void ChargeLineGridTest::pick_that_cannot_be_read_fills_nothing_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QByteArray>("other_does");  // between the listing and the double click
    QTest::addColumn<QString>("cause");
    // The message for an item that was listed but is gone when picked.
    const QString gone = QStringLiteral("这个收费项目已不存在，可能已被另一台电脑删除，请重新输入。");
    for (const QString& caption : {QStringLiteral("开单"), QStringLiteral("服务单修改")}) {
        QTest::addRow("%s: file held", qPrintable(caption)) << caption << QByteArray("BEGIN EXCLUSIVE")
                                                            << error_cause(SQLITE_BUSY);
        QTest::addRow("%s: item deleted", qPrintable(caption))
            << caption << QByteArray("delete from sfxmlb where kssr = 'yg'") << gone;
    }
}

// An item listed but not read when the window opened cannot be read at the pick: nothing is
// filled, the window says why after the list's double click (the real box, which takes the
// focus from the running edit), and what was typed stays.
void ChargeLineGridTest::pick_that_cannot_be_read_fills_nothing()
{
    QFETCH(QString, caption);
    QFETCH(QByteArray, other_does);
    QFETCH(QString, cause);
    ChargeLineGrid* lines = open_order_window(caption);
    QPointer<QWidget> window = lines->units().window;
    shop_.conn().set_busy_timeout(0);
    test::OtherProgram other(shop_.dir().database_path(), shop_.conn().cipher_page_size());
    QVERIFY(other.ok());
    test::wait_for_user();
    // Added after the window opened, so the pick must read it by id.
    QCOMPARE(other.run("insert into sfxmlb (xmmc, flid, ggxh, dw, dj, kssr) values ('雨刮', 2, '通用', '对', 20, 'yg')"),
             SQLITE_OK);
    // Kept so the check at the end can show the total did not move.
    const QString total_before = lines->units().figure_label->text();
    const int row = type_into_empty_line(lines, QStringLiteral("yg"));
    QListWidget* list = lines->units().pick_list;
    QCOMPARE(list->count(), 1);
    test::wait_for_user();
    // Between the listing and the double click, the second connection either holds the file or
    // deletes the item.
    QCOMPARE(other.run(other_does.constData()), SQLITE_OK);
    {
        ScriptedDialogs dialogs;
        // The box's text is "查询出错" followed by the cause from the data row.
        dialogs.real_box(QStringLiteral("查询出错\r\n") + cause);
        ModalDriver driver([](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            QVERIFY(box);
            box->button(QMessageBox::Ok)->click();
        });
        double_click(list->viewport(), list->visualItemRect(list->item(0)).center());
        QTRY_VERIFY(driver.done());
        QCOMPARE(dialogs.boxes().size(), 1);
        QCOMPARE(dialogs.box(0).owner.data(), window.data());
    }
    // Only a held file has to be released. A delete is already done.
    if (other_does.startsWith("BEGIN"))
        QCOMPARE(other.run("COMMIT"), SQLITE_OK);
    QVERIFY(window && window->isVisible());
    QVERIFY(!list->isVisible());
    // The typed code stays and the item's columns stay empty.
    QCOMPARE(lines->grid()->text(row, kChargeContent), QStringLiteral("yg"));
    for (int c : {int(kChargeSpec), int(kChargeQuantity), int(kChargeUnit), int(kChargePrice)})
        QCOMPARE(lines->grid()->text(row, c), QString());
    // The amount is still computed, as 0.00 from the empty quantity and price.
    QCOMPARE(lines->grid()->text(row, kChargeAmount), QStringLiteral("0.00"));
    QCOMPARE(lines->units().figure_label->text(), total_before);
}

// Creates the application object and runs every slot of the test class in order.
QTEST_MAIN(ChargeLineGridTest)
#include "qtest_charge_line_grid.moc"
