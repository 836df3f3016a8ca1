// The order list window over a real database: pages and paging labels, the filters (plate text,
// unpaid, period items), the highlight, viewing, the modification time limit and the re-query
// after the edit window closes, rights, and the column widths.
#include "app/orders/order_edit_window.h"
#include "app/orders/order_list_window.h"
#include "app/orders/order_view_window.h"
#include "app/orders/order_windows.h"
#include "app/shell/app_state.h"
#include "app/shell/clock.h"
#include "app/shell/navigation.h"
#include "common/ini.h"
#include "common/run_directory.h"
#include "platform/grid/data_grid.h"
#include "platform/text/text.h"
#include "tests/orders/stored_orders.h"
#include "tests/orders/test_shop.h"
#include "tests/support/other_program.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/support/test_run_dir.h"
#include "tests/support/widget_helpers.h"
#include "tests/widgets/list_reads.h"
#include "ui_OrderListWindow.h"
#include "ui_OrderViewWindow.h"

#include <QCalendarWidget>
#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

#include <memory>

using namespace wf;
using namespace orders_test;
using test::ModalDriver;
using test::ScriptedDialogs;

namespace {

const QColor kBlue(0, 0, 255);
const QColor kGrey(128, 128, 128);
const double kSecond = 1.0 / 86400.0;

QColor text_colour(const QLabel* label) { return label->palette().color(QPalette::WindowText); }

// A real click on a data cell of the grid.
void click_cell(DataGrid* grid, int row, int col)
{
    const QRect rect = grid->visualRect(grid->model()->index(row - 1, col));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, rect.center());
}

}  // namespace

class OrderListTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void grid_setup_and_opener();
    void pages_of_25_orders();
    void no_match_empties_the_grid();
    void refused_query_reported();
    void plate_text_data();
    void plate_text();
    void unpaid_lists_orders_without_payment();
    void period_items_data();
    void period_items();
    void period_search();
    void custom_period_starts_today();
    void date_box_calendar_in_chinese();
    void escape_in_a_date_box_keeps_the_window_data();
    void escape_in_a_date_box_keeps_the_window();
    void enter_on_the_focused_search_button_data();
    void enter_on_the_focused_search_button();
    void amount_rounded_as_everywhere();
    void view_needs_a_highlighted_row();
    void click_marks_a_row_after_a_refill();
    void edit_time_limit_data();
    void edit_time_limit();
    void requery_after_edit_keeps_the_page();
    void another_program_saves_while_a_page_is_shown();
    void count_and_page_are_of_one_state();
    void search_on_a_held_file_is_reported();
    void plate_counted_anew_data();
    void plate_counted_anew();
    void failure_leaves_no_figures_data();
    void failure_leaves_no_figures();
    void held_file_shows_no_rows_of_before();
    void failed_search_starts_over_data();
    void failed_search_starts_over();
    void recount_keeps_the_filter_in_force_data();
    void recount_keeps_the_filter_in_force();
    void page_read_breaks_off_data();
    void page_read_breaks_off();
    void normal_user_can_view_but_not_modify();

private:
    OrderListWindow* open_window();
    // 25 orders of 沪A00001 (ids 1..25, with a line each), 5 of 京B00002 (26..30, no lines).
    void seed_30_orders();
    void search(const QString& plate);
    // Another program runs `sql` while the user waits, and the list counts again: by the
    // re-query after 服务单修改 (the write done while the edit window is open) or by 下一页.
    // Gives the other program's result.
    int recount_after_write_elsewhere(const char* sql, bool after_edit);
    // The 30 orders seeded, the window open on the last of the three pages of 沪A.
    Ui::OrderListWindow* open_on_page_3();
    QString cell(int row, int col) const { return window_->ui()->高级表格1->text(row, col); }
    void click(QLabel* label) { QTest::mouseClick(label, Qt::LeftButton); }

    std::unique_ptr<test::ModalWatchdog> watchdog_;
    TestShop shop_;
    std::unique_ptr<OrderListWindow> window_;
    double now_ = 0;
};

void OrderListTest::init()
{
    watchdog_ = std::make_unique<test::ModalWatchdog>(10);
    QVERIFY2(shop_.open(), qPrintable(shop_.error()));
    log_in(shop_.conn(), true);
    QVERIFY(is_administrator());
    app_state().order_edit_hours = 24;
    now_ = datetime_from_qt(QDateTime(QDate(2025, 3, 10), QTime(12, 0, 0)));
}

void OrderListTest::cleanup()
{
    set_shell_clock(nullptr);
    window_.reset();
    watchdog_.reset();
    shop_.close();
}

OrderListWindow* OrderListTest::open_window()
{
    window_ = std::make_unique<OrderListWindow>();
    window_->set_clock([this] { return now_; });
    window_->show();
    return window_.get();
}

void OrderListTest::seed_30_orders()
{
    const qint64 a = add_customer(shop_.conn(), QStringLiteral("沪A00001"), QStringLiteral("大众朗逸"));
    const qint64 b = add_customer(shop_.conn(), QStringLiteral("京B00002"), QStringLiteral("丰田卡罗拉"));
    QVERIFY(a > 0 && b > 0);
    for (int i = 1; i <= 30; ++i) {
        StoredOrder o;
        o.kh_id = int(i <= 25 ? a : b);
        o.bz = QStringLiteral("备注%1").arg(i);
        const qint64 id = add_order(shop_.conn(), o);
        QCOMPARE(id, qint64(i));
        if (i <= 25)
            QVERIFY(add_line(shop_.conn(), id, QStringLiteral("机油"), 2, 45.5 + i) > 0);
    }
}

void OrderListTest::search(const QString& plate)
{
    window_->ui()->车牌号码编辑框->setText(plate);
    QTest::mouseClick(window_->ui()->查询按钮, Qt::LeftButton);
}

int OrderListTest::recount_after_write_elsewhere(const char* sql, bool after_edit)
{
    Ui::OrderListWindow* ui = window_->ui();
    test::OtherProgram other(shop_.dir().database_path(), shop_.conn().cipher_page_size());
    if (!other.ok())
        return -1;
    int written = -1;
    auto write_elsewhere = [&other, &written, sql] { written = other.run(sql); };
    if (after_edit) {
        ui->高级表格1->set_current_cell(1, 1);
        ModalDriver driver([&write_elsewhere](QWidget* modal) {
            write_elsewhere();
            modal->close();
        });
        QTest::mouseClick(ui->服务单修改按钮, Qt::LeftButton);
        if (!driver.done())
            return -1;
    } else {
        test::wait_for_user();
        write_elsewhere();
        click(ui->下一页标签);
    }
    return written;
}

Ui::OrderListWindow* OrderListTest::open_on_page_3()
{
    seed_30_orders();
    open_window();
    Ui::OrderListWindow* ui = window_->ui();
    search(QStringLiteral("沪A"));
    click(ui->下一页标签);
    click(ui->下一页标签);
    return ui;
}

void OrderListTest::grid_setup_and_opener()
{
    ini_write_string(run_path(QStringLiteral("position.ini")), QStringLiteral("grd3"), QStringLiteral("3"),
                     QStringLiteral("230"));
    open_window();
    DataGrid* grid = window_->ui()->高级表格1;
    QCOMPARE(grid->row_count(), 11);
    QCOMPARE(grid->col_count(), 9);
    const QStringList titles = {"序号", "服务单号", "车牌号码", "汽车型号", "进店日期", "消费金额", "支付方式", "开单时间", "备注"};
    const QList<int> widths = {50, 80, 230, 150, 100, 100, 100, 200, 100};
    for (int c = 0; c < 9; ++c) {
        QCOMPARE(grid->text(0, c), titles[c]);
        QCOMPARE(grid->col_width(c), widths[c]);
        QCOMPARE(grid->background(0, c), QColor(216, 226, 226));
    }
    QCOMPARE(grid->column_kind(5), DataGrid::ColumnKind::number);
    QCOMPARE(grid->drop_down_items(6),
             QStringList({"未支付", "微信", "支付宝", "现金", "银行转账", "其他"}));
    // A changed width goes into section grd3.
    grid->horizontalHeader()->resizeSection(8, 140);
    QCOMPARE(ini_read_string(run_path(QStringLiteral("position.ini")), QStringLiteral("grd3"), QStringLiteral("9"),
                             QString()),
             QStringLiteral("140"));
    QCOMPARE(window_->ui()->时间组合框->currentIndex(), 0);
    QVERIFY(window_->ui()->图片框1->isHidden());
    QCOMPARE(window_->ui()->记录数量标签->text(), QStringLiteral("共 0 条记录"));
    window_.reset();

    // "服务单管理" opens the list.
    register_order_windows();
    QString title;
    ModalDriver driver([&title](QWidget* modal) {
        title = modal->windowTitle();
        modal->close();
    });
    QVERIFY(open_destination(Destination::OrderList, nullptr));
    QVERIFY(driver.done());
    QCOMPARE(title, QStringLiteral("服务单管理"));
}

void OrderListTest::pages_of_25_orders()
{
    seed_30_orders();
    open_window();
    Ui::OrderListWindow* ui = window_->ui();
    // Everything at first, newest first.
    QCOMPARE(ui->记录数量标签->text(), QStringLiteral("共 30 条记录"));
    QCOMPARE(cell(1, 1), QStringLiteral("0030"));
    QCOMPARE(cell(1, 5), QString());  // no lines: no amount

    search(QStringLiteral("沪A"));
    QCOMPARE(ui->记录数量标签->text(), QStringLiteral("共 25 条记录"));
    QCOMPARE(ui->页码标签->text(), QStringLiteral("第1页/共3页"));
    QCOMPARE(window_->page_count(), 3);
    QVERIFY(!ui->上一页标签->isEnabled());
    QCOMPARE(text_colour(ui->上一页标签), kGrey);
    QVERIFY(ui->下一页标签->isEnabled());
    QCOMPARE(text_colour(ui->下一页标签), kBlue);
    const QStringList first = {"1", "0025", "沪A00001", "大众朗逸", "2025-3-10", "141.00", "现金",
                               "2025-03-10 09:00:00", "备注25"};
    for (int c = 0; c < 9; ++c)
        QCOMPARE(cell(1, c), first[c]);
    QCOMPARE(cell(10, 0), QStringLiteral("10"));
    QCOMPARE(cell(10, 1), QStringLiteral("0016"));

    click(ui->下一页标签);
    QCOMPARE(ui->页码标签->text(), QStringLiteral("第2页/共3页"));
    QCOMPARE(cell(1, 0), QStringLiteral("11"));
    QCOMPARE(cell(1, 1), QStringLiteral("0015"));
    QVERIFY(ui->上一页标签->isEnabled());
    QCOMPARE(text_colour(ui->上一页标签), kBlue);

    click(ui->下一页标签);
    QCOMPARE(ui->页码标签->text(), QStringLiteral("第3页/共3页"));
    QCOMPARE(window_->current_page(), 3);
    for (int r = 1; r <= 5; ++r) {
        QCOMPARE(cell(r, 0), QString::number(20 + r));
        QCOMPARE(cell(r, 1), format_order_number(6 - r));
    }
    for (int r = 6; r <= 10; ++r)
        for (int c = 0; c < 9; ++c)
            QVERIFY(cell(r, c).isEmpty());
    QVERIFY(!ui->下一页标签->isEnabled());
    QCOMPARE(text_colour(ui->下一页标签), kGrey);
    click(ui->下一页标签);  // disabled: stays
    QCOMPARE(window_->current_page(), 3);

    // A highlighted row is forgotten by a change of page.
    ui->高级表格1->set_current_cell(2, 3);
    QCOMPARE(window_->highlighted_row(), 2);
    QCOMPARE(ui->高级表格1->background(2, 3), kGridHighlightColour);
    click(ui->上一页标签);
    QCOMPARE(cell(1, 0), QStringLiteral("11"));
    QCOMPARE(ui->高级表格1->background(2, 3), kGridRowColour);
}

void OrderListTest::no_match_empties_the_grid()
{
    Ui::OrderListWindow* ui = open_on_page_3();
    search(QStringLiteral("苏E"));
    QCOMPARE(ui->记录数量标签->text(), QStringLiteral("共 0 条记录"));
    QCOMPARE(window_->page_count(), 0);
    for (int r = 1; r <= 10; ++r)
        for (int c = 0; c < 9; ++c)
            QVERIFY(cell(r, c).isEmpty());
    // The page caption and the paging labels keep the previous result's state; using them shows
    // no order.
    QCOMPARE(ui->页码标签->text(), QStringLiteral("第3页/共3页"));
    QVERIFY(ui->上一页标签->isEnabled());
    click(ui->上一页标签);
    for (int r = 1; r <= 10; ++r)
        QVERIFY(cell(r, 1).isEmpty());
}

void OrderListTest::refused_query_reported()
{
    seed_30_orders();
    open_window();
    Ui::OrderListWindow* ui = window_->ui();
    // The totals the list joins are missing: the database refuses the statement.
    QVERIFY(shop_.conn().execute(QStringLiteral("alter table sfmx_hj rename to sfmx_hj_away")));
    {
        ScriptedDialogs dialogs;
        dialogs.answer(Answer::ok);
        search(QStringLiteral("沪A"));
        QCOMPARE(dialogs.boxes().size(), 1);
        // The fixed text, then the cause.
        QVERIFY2(dialogs.box(0).text.startsWith(QStringLiteral("查询出错\r\n")) &&
                     dialogs.box(0).text.size() > 6,
                 qPrintable(dialogs.box(0).text));
        QCOMPARE(dialogs.box(0).title, QStringLiteral("错误"));
        QCOMPARE(dialogs.box(0).icon, Icon::information);
    }
    for (int r = 1; r <= 10; ++r)
        QVERIFY(cell(r, 1).isEmpty());
    // The window stays usable.
    QVERIFY(shop_.conn().execute(QStringLiteral("alter table sfmx_hj_away rename to sfmx_hj")));
    search(QStringLiteral("沪A"));
    QCOMPARE(ui->记录数量标签->text(), QStringLiteral("共 25 条记录"));
    QCOMPARE(cell(1, 1), QStringLiteral("0025"));
}

void OrderListTest::plate_text_data()
{
    QTest::addColumn<QString>("plate");
    QTest::addColumn<int>("count");
    QTest::newRow("quote finds nothing") << "沪A'" << 0;
    QTest::newRow("lone quote") << "'" << 0;
    QTest::newRow("percent keeps its meaning") << "%" << 30;
    QTest::newRow("underscore keeps its meaning") << "京_0" << 5;
    QTest::newRow("letters in either case") << "b0000" << 5;
    QTest::newRow("middle of the plate") << "00001" << 25;
    QTest::newRow("one customer of many") << "沪A00001" << 25;
}

void OrderListTest::plate_text()
{
    QFETCH(QString, plate);
    QFETCH(int, count);
    seed_30_orders();
    // Eighteen more customers without orders: a plate of one customer is then led by the
    // customers' index, one that matches most customers walks the orders; both find the same.
    for (int i = 3; i <= 20; ++i)
        QVERIFY(add_customer(shop_.conn(), QStringLiteral("粤C%1").arg(i, 5, 10, QLatin1Char('0'))) > 0);
    open_window();
    ScriptedDialogs dialogs;  // no box expected
    search(plate);
    QCOMPARE(dialogs.boxes().size(), 0);
    QCOMPARE(window_->ui()->记录数量标签->text(), QStringLiteral("共 %1 条记录").arg(count));
}

void OrderListTest::another_program_saves_while_a_page_is_shown()
{
    // A list shown in part, by the window's own statements: while the user looks at it, another
    // computer's save goes through at once, without waiting for this program.
    seed_30_orders();
    open_window();
    test::OtherProgram other(shop_.dir().database_path(), shop_.conn().cipher_page_size());
    QVERIFY(other.ok());
    const char* const plates[] = {"", "沪A", "沪a0000", "A"};
    for (const char* plate : plates) {
        search(QString::fromUtf8(plate));
        QVERIFY(window_->page_count() > 1);
        click(window_->ui()->下一页标签);
        test::wait_for_user();
        QCOMPARE(other.save(), SQLITE_OK);
    }
}

namespace {

// After the count: when a statement starts after the count's row was stepped, another program
// runs `sql` once.
struct AfterCount {
    test::OtherProgram* other = nullptr;
    const char* sql = nullptr;
    bool counted = false;
    int result = -1;  // the other program's result code; -1 before it ran
};

int after_count(unsigned type, void* context, void* statement, void*)
{
    auto* a = static_cast<AfterCount*>(context);
    const QByteArray sql = sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
    if (type == SQLITE_TRACE_ROW && sql.contains("count(*)"))
        a->counted = true;
    else if (type == SQLITE_TRACE_STMT && a->counted && a->result < 0)
        a->result = a->other->run(a->sql);
    return 0;
}

}  // namespace

void OrderListTest::count_and_page_are_of_one_state()
{
    // Another computer deletes the newest orders between the list's count and its first page:
    // it has to wait for the window's read, so the count and the rows shown are of one state.
    seed_30_orders();
    open_window();
    test::OtherProgram other(shop_.dir().database_path(), shop_.conn().cipher_page_size());
    QVERIFY(other.ok());
    test::wait_for_user();
    AfterCount between{&other, "DELETE FROM wxd WHERE id > 27"};
    sqlite3_trace_v2(shop_.conn().handle(), SQLITE_TRACE_STMT | SQLITE_TRACE_ROW, after_count, &between);
    search(QString());
    sqlite3_trace_v2(shop_.conn().handle(), 0, nullptr, nullptr);
    Ui::OrderListWindow* ui = window_->ui();
    QCOMPARE(between.result, SQLITE_BUSY);
    QCOMPARE(ui->记录数量标签->text(), QStringLiteral("共 30 条记录"));
    for (int r = 1; r <= 10; ++r) {
        QCOMPARE(cell(r, 0), QString::number(r));
        QCOMPARE(cell(r, 1), format_order_number(31 - r));
    }

    // Between user actions the delete goes through. The next page is of the new state, and so
    // is its count: the list runs its query again for it.
    test::wait_for_user();
    QCOMPARE(other.run("DELETE FROM wxd WHERE id > 27"), SQLITE_OK);
    click(ui->下一页标签);
    QCOMPARE(ui->记录数量标签->text(), QStringLiteral("共 27 条记录"));
    QCOMPARE(ui->页码标签->text(), QStringLiteral("第2页/共3页"));
    for (int r = 1; r <= 10; ++r) {
        QCOMPARE(cell(r, 0), QString::number(10 + r));
        QCOMPARE(cell(r, 1), format_order_number(18 - r));
    }
}

void OrderListTest::search_on_a_held_file_is_reported()
{
    // Another program holds the file while a plate is searched: neither the plate's customers
    // nor the orders can be read; the window says so with the cause and shows no order.
    seed_30_orders();
    open_window();
    shop_.conn().set_busy_timeout(0);
    test::OtherProgram other(shop_.dir().database_path(), shop_.conn().cipher_page_size());
    test::wait_for_user();
    QCOMPARE(other.run("BEGIN EXCLUSIVE"), SQLITE_OK);
    {
        ScriptedDialogs dialogs;
        dialogs.expect(QStringLiteral("查询出错\r\n另一台电脑或程序正在使用数据库，请稍后再试。"));
        search(QStringLiteral("沪A"));
    }
    for (int r = 1; r <= 10; ++r)
        QVERIFY(cell(r, 1).isEmpty());
    QCOMPARE(other.run("COMMIT"), SQLITE_OK);
    test::wait_for_user();
    search(QStringLiteral("沪A"));
    QCOMPARE(window_->ui()->记录数量标签->text(), QStringLiteral("共 25 条记录"));
}

void OrderListTest::plate_counted_anew_data()
{
    QTest::addColumn<bool>("after_edit");
    QTest::newRow("next page") << false;
    QTest::newRow("re-query after an edit") << true;
}

// Another computer adds a customer whose plate contains the searched text, with orders: the
// next count of the list (a page after the change, the re-query after an edit) finds them, as a
// fresh 查找 does.
void OrderListTest::plate_counted_anew()
{
    QFETCH(bool, after_edit);
    const qint64 a = add_customer(shop_.conn(), QStringLiteral("京A001"));
    const qint64 b = add_customer(shop_.conn(), QStringLiteral("沪B002"));
    for (int i = 1; i <= 20; ++i) {
        StoredOrder o;
        o.kh_id = int(i <= 15 ? a : b);
        QCOMPARE(add_order(shop_.conn(), o), qint64(i));
    }
    open_window();
    Ui::OrderListWindow* ui = window_->ui();
    search(QStringLiteral("京A001"));
    QCOMPARE(ui->记录数量标签->text(), QStringLiteral("共 15 条记录"));
    QCOMPARE(recount_after_write_elsewhere(
                 "BEGIN; INSERT INTO khb (khmc) VALUES ('京A001ZZ'); "
                 "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < 10) "
                 "INSERT INTO wxd (kh_id, jdrq, kdsj) SELECT (SELECT max(id) FROM khb), '2025-03-10 00:00:00', "
                 "'2025-03-10 09:00:00' FROM c; COMMIT",
                 after_edit),
             SQLITE_OK);
    QCOMPARE(ui->记录数量标签->text(), QStringLiteral("共 25 条记录"));
    if (after_edit) {
        QCOMPARE(ui->页码标签->text(), QStringLiteral("第1页/共3页"));
        QCOMPARE(cell(1, 1), QStringLiteral("0030"));
        QCOMPARE(cell(1, 2), QStringLiteral("京A001ZZ"));
    } else {
        QCOMPARE(ui->页码标签->text(), QStringLiteral("第2页/共3页"));
        QCOMPARE(cell(1, 0), QStringLiteral("11"));
        QCOMPARE(cell(1, 1), QStringLiteral("0015"));
    }
    search(QStringLiteral("京A001"));
    QCOMPARE(ui->记录数量标签->text(), QStringLiteral("共 25 条记录"));
}

void OrderListTest::failure_leaves_no_figures_data()
{
    QTest::addColumn<bool>("on_search");
    QTest::addColumn<QString>("count_after");
    QTest::addColumn<QString>("page_after");
    QTest::addColumn<QString>("number_after");
    QTest::addColumn<QString>("first_after");
    QTest::newRow("查找 of a plate") << true << "共 25 条记录" << "第1页/共3页" << "1" << "0025";
    QTest::newRow("下一页") << false << "共 30 条记录" << "第2页/共3页" << "11" << "0020";
}

// A query or a page that cannot be read while another computer holds the file: no count and no
// page text of the result shown before stay. Once the file is free, the page link reads the list
// anew instead of failing again: the plate searched for from its first page when that search
// failed, the page asked for when a page failed.
void OrderListTest::failure_leaves_no_figures()
{
    QFETCH(bool, on_search);
    QFETCH(QString, count_after);
    QFETCH(QString, page_after);
    QFETCH(QString, number_after);
    QFETCH(QString, first_after);
    seed_30_orders();
    open_window();
    Ui::OrderListWindow* ui = window_->ui();
    QCOMPARE(ui->记录数量标签->text(), QStringLiteral("共 30 条记录"));
    shop_.conn().set_busy_timeout(0);
    test::OtherProgram other(shop_.dir().database_path(), shop_.conn().cipher_page_size());
    test::wait_for_user();
    QCOMPARE(other.run("BEGIN EXCLUSIVE"), SQLITE_OK);
    {
        ScriptedDialogs dialogs;
        dialogs.expect(QStringLiteral("查询出错\r\n另一台电脑或程序正在使用数据库，请稍后再试。"));
        if (on_search)
            search(QStringLiteral("沪A"));
        else
            click(ui->下一页标签);
    }
    QCOMPARE(ui->记录数量标签->text(), QString());
    QCOMPARE(ui->页码标签->text(), QString());
    for (int r = 1; r <= 10; ++r)
        QVERIFY(cell(r, 1).isEmpty());
    // For a person to look at.
    QVERIFY(window_->grab().save(test::test_output_dir() + (on_search ? QStringLiteral("/order_list_failed_search.png")
                                                                      : QStringLiteral("/order_list_failed_page.png"))));
    QCOMPARE(other.run("COMMIT"), SQLITE_OK);
    test::wait_for_user();  // the user clicks again later

    ScriptedDialogs dialogs;  // no box
    click(ui->下一页标签);
    QCOMPARE(ui->记录数量标签->text(), count_after);
    QCOMPARE(ui->页码标签->text(), page_after);
    QCOMPARE(cell(1, 0), number_after);
    QCOMPARE(cell(1, 1), first_after);
}

// The list holds rows read before (page 3 came with page 2's read). Another computer changes the
// orders and then holds the file: 下一页 must not show those rows as the page, and says why.
// Once the file is free, the page is of the new state.
void OrderListTest::held_file_shows_no_rows_of_before()
{
    seed_30_orders();
    open_window();
    Ui::OrderListWindow* ui = window_->ui();
    click(ui->下一页标签);
    QCOMPARE(cell(1, 8), QStringLiteral("备注20"));
    shop_.conn().set_busy_timeout(0);
    test::OtherProgram other(shop_.dir().database_path(), shop_.conn().cipher_page_size());
    test::wait_for_user();
    QCOMPARE(other.run("UPDATE wxd SET bz = '改过' || id"), SQLITE_OK);
    QCOMPARE(other.run("BEGIN EXCLUSIVE"), SQLITE_OK);
    {
        ScriptedDialogs dialogs;
        dialogs.expect(QStringLiteral("查询出错\r\n另一台电脑或程序正在使用数据库，请稍后再试。"));
        click(ui->下一页标签);
    }
    for (int r = 1; r <= 10; ++r)
        for (int c = 0; c < 9; ++c)
            QVERIFY(cell(r, c).isEmpty());
    QCOMPARE(ui->记录数量标签->text(), QString());
    QCOMPARE(other.run("COMMIT"), SQLITE_OK);
    test::wait_for_user();  // the user clicks again later

    click(ui->下一页标签);
    QCOMPARE(ui->记录数量标签->text(), QStringLiteral("共 30 条记录"));
    QCOMPARE(ui->页码标签->text(), QStringLiteral("第3页/共3页"));
    QCOMPARE(cell(1, 1), QStringLiteral("0010"));
    QCOMPARE(cell(1, 8), QStringLiteral("改过10"));
}

void OrderListTest::failed_search_starts_over_data()
{
    test::add_failed_search_links();
}

// On page 3 of all 50 orders, a 查找 of 京B (25 orders) fails: another computer holds the file, or
// the read of its first page breaks off. The page number shown before belonged to the other
// list: once the file is free, either page link runs the 查找 from its first page.
void OrderListTest::failed_search_starts_over()
{
    QFETCH(bool, breaks_off);
    QFETCH(bool, next);
    const qint64 a = add_customer(shop_.conn(), QStringLiteral("沪A00001"));
    const qint64 b = add_customer(shop_.conn(), QStringLiteral("京B00002"));
    for (int i = 1; i <= 50; ++i) {
        StoredOrder o;
        o.kh_id = int(i % 2 ? a : b);  // 京B has the even ids
        QCOMPARE(add_order(shop_.conn(), o), qint64(i));
    }
    open_window();
    Ui::OrderListWindow* ui = window_->ui();
    click(ui->下一页标签);
    click(ui->下一页标签);
    QCOMPARE(ui->页码标签->text(), QStringLiteral("第3页/共5页"));
    shop_.conn().set_busy_timeout(0);
    test::OtherProgram other(shop_.dir().database_path(), shop_.conn().cipher_page_size());
    test::wait_for_user();
    QVERIFY(test::fail_search(other, shop_.conn().handle(), breaks_off, "sfmx_hj",
                              [this] { search(QStringLiteral("京B")); }));
    QCOMPARE(ui->页码标签->text(), QString());
    QVERIFY(cell(1, 1).isEmpty());
    test::wait_for_user();  // the user clicks a link later

    ScriptedDialogs dialogs;  // no box
    click(next ? ui->下一页标签 : ui->上一页标签);
    QCOMPARE(ui->记录数量标签->text(), QStringLiteral("共 25 条记录"));
    QCOMPARE(ui->页码标签->text(), QStringLiteral("第1页/共3页"));
    QCOMPARE(window_->current_page(), 1);
    for (int r = 1; r <= 10; ++r) {
        QCOMPARE(cell(r, 0), QString::number(r));
        QCOMPARE(cell(r, 1), format_order_number(52 - 2 * r));
        QCOMPARE(cell(r, 2), QStringLiteral("京B00002"));
    }
    // From there the links page as ever.
    click(ui->下一页标签);
    QCOMPARE(ui->页码标签->text(), QStringLiteral("第2页/共3页"));
    QCOMPARE(cell(1, 0), QStringLiteral("11"));
    QCOMPARE(cell(1, 1), QStringLiteral("0030"));
}

void OrderListTest::recount_keeps_the_filter_in_force_data()
{
    QTest::addColumn<bool>("ticked_at_search");
    QTest::addColumn<bool>("after_edit");
    QTest::addColumn<QString>("count_after");
    // 30 orders, 20 of them unpaid; another computer then adds 5 unpaid and 5 paid ones.
    QTest::newRow("未支付 ticked at 查找, unticked since: 下一页") << true << false << "共 25 条记录";
    QTest::newRow("未支付 unticked at 查找, ticked since: 下一页") << false << false << "共 40 条记录";
    QTest::newRow("未支付 ticked at 查找, unticked since: after 修改") << true << true << "共 25 条记录";
    QTest::newRow("未支付 unticked at 查找, ticked since: after 修改") << false << true << "共 40 条记录";
}

// The list is counted anew after another computer added orders (a page link, the re-query after
// the edit window): by the filters of the 查找 in force, 未支付 included, not by the box as it
// stands now; only the next 查找 reads the box again.
void OrderListTest::recount_keeps_the_filter_in_force()
{
    QFETCH(bool, ticked_at_search);
    QFETCH(bool, after_edit);
    QFETCH(QString, count_after);
    const qint64 a = add_customer(shop_.conn(), QStringLiteral("沪A00001"));
    for (int i = 1; i <= 30; ++i) {
        StoredOrder o;
        o.kh_id = int(a);
        o.zffs = i % 3 == 0 ? QVariant(QStringLiteral("微信")) : QVariant();
        QCOMPARE(add_order(shop_.conn(), o), qint64(i));
    }
    open_window();
    Ui::OrderListWindow* ui = window_->ui();
    ui->未支付选择框->setChecked(ticked_at_search);
    search(QString());
    QCOMPARE(ui->记录数量标签->text(), ticked_at_search ? QStringLiteral("共 20 条记录") : QStringLiteral("共 30 条记录"));
    ui->未支付选择框->setChecked(!ticked_at_search);

    QCOMPARE(recount_after_write_elsewhere(
                 "BEGIN; WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < 10) "
                 "INSERT INTO wxd (kh_id, jdrq, zffs, kdsj) SELECT 1, '2025-03-10 00:00:00', "
                 "CASE WHEN i % 2 THEN NULL ELSE '现金' END, '2025-03-10 09:00:00' FROM c; COMMIT",
                 after_edit),
             SQLITE_OK);
    QCOMPARE(ui->记录数量标签->text(), count_after);
    QCOMPARE(ui->未支付选择框->isChecked(), !ticked_at_search);
    // Every order shown is one of that filter: unpaid ones only when 未支付 was ticked at 查找.
    bool paid_shown = false;
    for (int r = 1; r <= 10; ++r)
        paid_shown = paid_shown || !cell(r, 6).isEmpty();
    QCOMPARE(paid_shown, !ticked_at_search);

    // The next 查找 takes the box as it stands.
    search(QString());
    QCOMPARE(ui->记录数量标签->text(), ticked_at_search ? QStringLiteral("共 40 条记录") : QStringLiteral("共 25 条记录"));
}

void OrderListTest::page_read_breaks_off_data()
{
    test::add_page_read_breaks("on_search", QStringLiteral("查找"));
}

// A read that breaks off part way (after the given row of the list's own read): the window
// shows no part of it, no count, and says so with a cause; a break after the last row the read
// needs leaves the page whole. The next action reads the list whole.
void OrderListTest::page_read_breaks_off()
{
    QFETCH(bool, on_search);
    QFETCH(int, after_rows);
    QFETCH(bool, whole);
    seed_30_orders();
    open_window();
    Ui::OrderListWindow* ui = window_->ui();
    test::wait_for_user();
    ScriptedDialogs dialogs;
    if (!whole)
        dialogs.answer(Answer::ok);
    {
        test::ListReadBreak read_break(shop_.conn().handle(), after_rows, "sfmx_hj");
        if (on_search)
            search(QString());
        else
            click(ui->下一页标签);
        QVERIFY(read_break.broke());
    }
    const int page = on_search ? 1 : 2;
    if (whole) {
        QCOMPARE(dialogs.boxes().size(), 0);
        QCOMPARE(ui->记录数量标签->text(), QStringLiteral("共 30 条记录"));
        QCOMPARE(ui->页码标签->text(), QStringLiteral("第%1页/共3页").arg(page));
        for (int r = 1; r <= 10; ++r)
            QCOMPARE(cell(r, 1), format_order_number(31 - (page - 1) * 10 - r));
        return;
    }
    QCOMPARE(dialogs.boxes().size(), 1);
    QVERIFY2(dialogs.box(0).text.startsWith(QStringLiteral("查询出错\r\n")) && dialogs.box(0).text.size() > 6,
             qPrintable(dialogs.box(0).text));
    for (int r = 1; r <= 10; ++r)
        for (int c = 0; c < 9; ++c)
            QVERIFY(cell(r, c).isEmpty());
    QCOMPARE(ui->记录数量标签->text(), QString());
    QCOMPARE(ui->页码标签->text(), QString());

    // After a 查找 that broke off the link starts it over from its first page; after a page that
    // broke off it shows that page.
    test::wait_for_user();
    click(ui->下一页标签);
    QCOMPARE(dialogs.boxes().size(), 1);
    QCOMPARE(ui->记录数量标签->text(), QStringLiteral("共 30 条记录"));
    QCOMPARE(ui->页码标签->text(), QStringLiteral("第%1页/共3页").arg(page));
    for (int r = 1; r <= 10; ++r)
        QCOMPARE(cell(r, 1), format_order_number(31 - (page - 1) * 10 - r));
}

void OrderListTest::unpaid_lists_orders_without_payment()
{
    const qint64 a = add_customer(shop_.conn(), QStringLiteral("沪A00001"));
    for (int i = 1; i <= 6; ++i) {
        StoredOrder o;
        o.kh_id = int(a);
        o.zffs = i % 3 == 0 ? QVariant() : QVariant(QStringLiteral("微信"));
        QVERIFY(add_order(shop_.conn(), o) > 0);
    }
    open_window();
    Ui::OrderListWindow* ui = window_->ui();
    ui->未支付选择框->setChecked(true);
    search(QString());
    QCOMPARE(ui->记录数量标签->text(), QStringLiteral("共 2 条记录"));
    QCOMPARE(cell(1, 1), QStringLiteral("0006"));
    QCOMPARE(cell(2, 1), QStringLiteral("0003"));
    QCOMPARE(cell(1, 6), QString());
    // With a plate text too.
    search(QStringLiteral("沪A"));
    QCOMPARE(ui->记录数量标签->text(), QStringLiteral("共 2 条记录"));
    ui->未支付选择框->setChecked(false);
    search(QString());
    QCOMPARE(ui->记录数量标签->text(), QStringLiteral("共 6 条记录"));
    QCOMPARE(cell(2, 6), QStringLiteral("微信"));
}

void OrderListTest::period_items_data()
{
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<int>("index");
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<bool>("enabled");
    const QDateTime feb(QDate(2024, 2, 15), QTime(23, 30, 0));
    QTest::newRow("today") << feb << 1 << QDate(2024, 2, 15) << QDate(2024, 2, 15) << false;
    QTest::newRow("yesterday at the year turn")
        << QDateTime(QDate(2025, 1, 1), QTime(0, 10, 0)) << 2 << QDate(2024, 12, 31) << QDate(2024, 12, 31) << false;
    QTest::newRow("this month in a leap February") << feb << 3 << QDate(2024, 2, 1) << QDate(2024, 2, 29) << false;
    QTest::newRow("last month in January")
        << QDateTime(QDate(2025, 1, 31), QTime(9, 0, 0)) << 4 << QDate(2024, 12, 1) << QDate(2024, 12, 31) << false;
    QTest::newRow("custom keeps the dates") << feb << 5 << QDate(2024, 2, 1) << QDate(2024, 2, 29) << true;
}

void OrderListTest::period_items()
{
    QFETCH(QDateTime, now);
    QFETCH(int, index);
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(bool, enabled);
    now_ = datetime_from_qt(now);
    open_window();
    Ui::OrderListWindow* ui = window_->ui();
    if (index == 5)
        ui->时间组合框->setCurrentIndex(3);  // dates to keep
    ScriptedDialogs dialogs;
    ui->时间组合框->setCurrentIndex(index);
    QVERIFY(ui->图片框1->isVisible());
    QCOMPARE(ui->日期框1->date(), from);
    QCOMPARE(ui->日期框2->date(), to);
    QCOMPARE(ui->日期框1->isEnabled(), enabled);
    QCOMPARE(ui->日期框2->isEnabled(), enabled);
    ui->时间组合框->setCurrentIndex(0);
    QVERIFY(ui->图片框1->isHidden());
    QCOMPARE(ui->日期框1->date(), from);
}

void OrderListTest::period_search()
{
    const qint64 a = add_customer(shop_.conn(), QStringLiteral("沪A00001"));
    const QStringList days = {"2025-02-28", "2025-03-01", "2025-03-09", "2025-03-10", "2025-03-10"};
    for (const QString& day : days) {
        StoredOrder o;
        o.kh_id = int(a);
        o.jdrq = day + QStringLiteral(" 00:00:00");
        QVERIFY(add_order(shop_.conn(), o) > 0);
    }
    open_window();
    Ui::OrderListWindow* ui = window_->ui();
    const int expected[] = {5, 2, 1, 4, 1};  // all, today, yesterday, this month, last month
    for (int index = 0; index <= 4; ++index) {
        ui->时间组合框->setCurrentIndex(index);
        search(QString());
        QCOMPARE(ui->记录数量标签->text(), QStringLiteral("共 %1 条记录").arg(expected[index]));
    }
    // Choosing an item does not query; 所有时间 drops the period although the boxes hold dates.
    ui->时间组合框->setCurrentIndex(1);
    QCOMPARE(ui->记录数量标签->text(), QStringLiteral("共 1 条记录"));
    ui->时间组合框->setCurrentIndex(0);
    search(QString());
    QCOMPARE(ui->记录数量标签->text(), QStringLiteral("共 5 条记录"));
    // A custom period whose end lies before its start finds nothing, and says nothing.
    ui->时间组合框->setCurrentIndex(5);
    ui->日期框1->setDate(QDate(2025, 3, 10));
    ui->日期框2->setDate(QDate(2025, 3, 1));
    ScriptedDialogs dialogs;
    search(QString());
    QCOMPARE(ui->记录数量标签->text(), QStringLiteral("共 0 条记录"));
}

void OrderListTest::custom_period_starts_today()
{
    // 自定义 straight away: both boxes on today, so that 查找 finds today's orders and not
    // every order since some fixed year.
    const qint64 a = add_customer(shop_.conn(), QStringLiteral("沪A00001"));
    for (const char* day : {"2025-03-10", "2024-06-01", "2000-01-05"}) {
        StoredOrder o;
        o.kh_id = int(a);
        o.jdrq = QString::fromLatin1(day) + QStringLiteral(" 00:00:00");
        QVERIFY(add_order(shop_.conn(), o) > 0);
    }
    set_shell_clock([this] { return now_; });  // the window's clock from its first moment
    window_ = std::make_unique<OrderListWindow>();
    window_->show();
    Ui::OrderListWindow* ui = window_->ui();
    ui->时间组合框->setCurrentIndex(5);
    QCOMPARE(ui->日期框1->date(), QDate(2025, 3, 10));
    QCOMPARE(ui->日期框2->date(), QDate(2025, 3, 10));
    QVERIFY(ui->日期框1->isEnabled() && ui->日期框2->isEnabled());
    search(QString());
    QCOMPARE(ui->记录数量标签->text(), QStringLiteral("共 1 条记录"));
}

// The calendar of a date box names months and days in Chinese, whatever the system's language.
void OrderListTest::date_box_calendar_in_chinese()
{
    set_shell_clock([this] { return now_; });
    open_window();
    Ui::OrderListWindow* ui = window_->ui();
    ui->时间组合框->setCurrentIndex(5);
    QCalendarWidget* calendar = ui->日期框1->calendarWidget();
    QCOMPARE(calendar->selectedDate(), QDate(2025, 3, 10));
    auto* month = calendar->findChild<QToolButton*>(QStringLiteral("qt_calendar_monthbutton"));
    QVERIFY(month);
    QCOMPARE(month->text(), QStringLiteral("三月"));
    auto* days = calendar->findChild<QTableView*>(QStringLiteral("qt_calendar_calendarview"));
    QVERIFY(days);
    QStringList header;
    for (int c = 0; c < days->model()->columnCount(); ++c)
        header.append(days->model()->index(0, c).data().toString());
    QVERIFY2(header.contains(QStringLiteral("周一")), qPrintable(header.join(u' ')));
    QCOMPARE(ui->日期框1->text(), QStringLiteral("2025-03-10"));
}

void OrderListTest::escape_in_a_date_box_keeps_the_window_data()
{
    QTest::addColumn<bool>("calendar_open");
    QTest::newRow("calendar closed") << false;
    QTest::newRow("calendar open") << true;
}

// Esc closes an open calendar and nothing more; the list window closes only by its title bar.
void OrderListTest::escape_in_a_date_box_keeps_the_window()
{
    QFETCH(bool, calendar_open);
    set_shell_clock([this] { return now_; });
    open_window();
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    Ui::OrderListWindow* ui = window_->ui();
    ui->时间组合框->setCurrentIndex(5);
    QDateEdit* box = ui->日期框1;
    box->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(box));
    QWidget* popup = nullptr;
    if (calendar_open) {
        // A click on the box's arrow opens its calendar.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() - 6, box->height() / 2));
        popup = box->calendarWidget()->window();
        QTRY_VERIFY(popup->isVisible());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(!popup->isVisible());
    } else {
        QTest::keyClick(box, Qt::Key_Escape);
    }
    QVERIFY(window_->isVisible());
    QCOMPARE(window_->result(), 0);
    QCOMPARE(box->date(), QDate(2025, 3, 10));
}

void OrderListTest::enter_on_the_focused_search_button_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter);
}

// Enter on the focused 查找 runs the search, as a click does.
void OrderListTest::enter_on_the_focused_search_button()
{
    QFETCH(int, key);
    seed_30_orders();
    open_window();
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    Ui::OrderListWindow* ui = window_->ui();
    QCOMPARE(ui->记录数量标签->text(), QStringLiteral("共 30 条记录"));
    ui->车牌号码编辑框->setText(QStringLiteral("京B"));
    ui->查询按钮->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(ui->查询按钮));
    QTest::keyClick(ui->查询按钮, Qt::Key(key), key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
    QCOMPARE(ui->记录数量标签->text(), QStringLiteral("共 5 条记录"));
    QVERIFY(window_->isVisible());
}

void OrderListTest::amount_rounded_as_everywhere()
{
    // 2.675 lies just below in binary; the list shows it as the order's total is shown.
    const qint64 a = add_customer(shop_.conn(), QStringLiteral("沪A00001"));
    StoredOrder o;
    o.kh_id = int(a);
    const qint64 id = add_order(shop_.conn(), o);
    QVERIFY(shop_.conn().execute(
        QStringLiteral("insert into sfmx (wxd_id, sfxm, sl, dj, je) values (?, '零件', 1, 2.675, 2.675)"), {id}));
    open_window();
    QCOMPARE(cell(1, 5), QStringLiteral("2.68"));
}

void OrderListTest::view_needs_a_highlighted_row()
{
    seed_30_orders();
    open_window();
    Ui::OrderListWindow* ui = window_->ui();
    // Nothing highlighted since the query: a double click opens nothing (a window would block).
    window_->open_order_view();
    QTest::mouseClick(ui->按钮2, Qt::LeftButton);
    QTest::mouseClick(ui->服务单修改按钮, Qt::LeftButton);

    // Row 2 highlighted: 查看 shows order 29.
    ui->高级表格1->set_current_cell(2, 2);
    QString number;
    ModalDriver driver([&number](QWidget* modal) {
        if (auto* view = qobject_cast<OrderViewWindow*>(modal))
            number = view->ui()->服务单号码编辑框->text();
        modal->close();
    });
    QTest::mouseClick(ui->按钮2, Qt::LeftButton);
    QVERIFY(driver.done());
    QCOMPARE(number, QStringLiteral("0029"));
    QCOMPARE(app_state().view_order_id, 29);
}

void OrderListTest::click_marks_a_row_after_a_refill()
{
    seed_30_orders();
    open_window();
    Ui::OrderListWindow* ui = window_->ui();
    DataGrid* grid = ui->高级表格1;
    auto view_highlighted = [&] {
        QString number;
        ModalDriver driver([&number](QWidget* modal) {
            if (auto* view = qobject_cast<OrderViewWindow*>(modal))
                number = view->ui()->服务单号码编辑框->text();
            modal->close();
        });
        QTest::mouseClick(ui->按钮2, Qt::LeftButton);
        return number;
    };
    click_cell(grid, 2, 3);
    QCOMPARE(window_->highlighted_row(), 2);
    QCOMPARE(view_highlighted(), QStringLiteral("0029"));

    // 查找 fills the list anew: nothing is marked, and a click on the same cell marks its row.
    search(QStringLiteral("沪A"));
    QCOMPARE(window_->highlighted_row(), -1);
    QCOMPARE(grid->current_row(), -1);
    QCOMPARE(grid->background(2, 3), kGridRowColour);
    click_cell(grid, 2, 3);
    QCOMPARE(window_->highlighted_row(), 2);
    QCOMPARE(grid->background(2, 3), kGridHighlightColour);
    QCOMPARE(view_highlighted(), QStringLiteral("0024"));

    // The same after a change of page: no row of the new page is marked until one is clicked.
    click(ui->下一页标签);
    QCOMPARE(window_->highlighted_row(), -1);
    {
        ScriptedDialogs dialogs;
        QTest::mouseClick(ui->按钮2, Qt::LeftButton);  // nothing marked: nothing opens
        QTest::qWait(20);
        QVERIFY(!QApplication::activeModalWidget());
    }
    click_cell(grid, 2, 3);
    QCOMPARE(window_->highlighted_row(), 2);
    QCOMPARE(view_highlighted(), QStringLiteral("0014"));
}

void OrderListTest::edit_time_limit_data()
{
    QTest::addColumn<int>("seconds");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("exactly the allowed time") << 1800 << true;
    QTest::newRow("one second more") << 1801 << false;
}

void OrderListTest::edit_time_limit()
{
    QFETCH(int, seconds);
    QFETCH(bool, allowed);
    app_state().order_edit_hours = 0.5;
    const qint64 a = add_customer(shop_.conn(), QStringLiteral("沪A00001"));
    StoredOrder o;
    o.kh_id = int(a);
    o.kdsj = QStringLiteral("2025-03-10 09:00:00");
    QVERIFY(add_order(shop_.conn(), o) > 0);
    now_ = datetime_from_qt(QDateTime(QDate(2025, 3, 10), QTime(9, 0, 0))) + seconds * kSecond;
    open_window();
    window_->ui()->高级表格1->set_current_cell(1, 1);

    ScriptedDialogs dialogs;
    if (allowed) {
        QString title;
        ModalDriver driver([&title](QWidget* modal) {
            title = modal->windowTitle();
            modal->close();
        });
        QTest::mouseClick(window_->ui()->服务单修改按钮, Qt::LeftButton);
        QVERIFY(driver.done());
        QCOMPARE(title, QStringLiteral("服务单修改"));
        QCOMPARE(app_state().edit_order_id, 1);
        QCOMPARE(dialogs.boxes().size(), 0);
    } else {
        dialogs.expect(QStringLiteral("订单超过允许修改时间，不允许修改！"));
        QTest::mouseClick(window_->ui()->服务单修改按钮, Qt::LeftButton);
        QCOMPARE(dialogs.boxes().size(), 1);
        QCOMPARE(dialogs.box(0).title, QStringLiteral("提示"));
        QCOMPARE(dialogs.box(0).icon, Icon::stop);
        QCOMPARE(app_state().edit_order_id, 0);
        // Viewing it is still allowed.
        ModalDriver driver([](QWidget* modal) { modal->close(); });
        QTest::mouseClick(window_->ui()->按钮2, Qt::LeftButton);
        QVERIFY(driver.done());
    }
}

void OrderListTest::requery_after_edit_keeps_the_page()
{
    Ui::OrderListWindow* ui = open_on_page_3();
    ui->高级表格1->set_current_cell(1, 1);  // order 5

    // Nothing changes: page 3 of the same conditions again, nothing highlighted.
    {
        ModalDriver driver([](QWidget* modal) { modal->close(); });
        QTest::mouseClick(ui->服务单修改按钮, Qt::LeftButton);
        QVERIFY(driver.done());
    }
    QCOMPARE(ui->记录数量标签->text(), QStringLiteral("共 25 条记录"));
    QCOMPARE(ui->页码标签->text(), QStringLiteral("第3页/共3页"));
    QCOMPARE(cell(1, 1), QStringLiteral("0005"));
    QCOMPARE(window_->highlighted_row(), -1);

    // Meanwhile ten orders of the plate went: only two pages are left, the last one is shown.
    ui->高级表格1->set_current_cell(2, 1);
    {
        ModalDriver driver([this](QWidget* modal) {
            QVERIFY(shop_.conn().execute(QStringLiteral("delete from wxd where id between 11 and 20")));
            modal->close();
        });
        QTest::mouseClick(ui->服务单修改按钮, Qt::LeftButton);
        QVERIFY(driver.done());
    }
    QCOMPARE(ui->记录数量标签->text(), QStringLiteral("共 15 条记录"));
    QCOMPARE(ui->页码标签->text(), QStringLiteral("第2页/共2页"));
    QCOMPARE(cell(1, 0), QStringLiteral("11"));
    QCOMPARE(cell(5, 1), QStringLiteral("0001"));
    QVERIFY(cell(6, 1).isEmpty());
}

void OrderListTest::normal_user_can_view_but_not_modify()
{
    seed_30_orders();
    log_in(shop_.conn(), false);
    QVERIFY(!is_administrator());
    open_window();
    QVERIFY(!window_->ui()->服务单修改按钮->isEnabled());
    window_->ui()->高级表格1->set_current_cell(1, 1);
    ModalDriver driver([](QWidget* modal) { modal->close(); });
    QTest::mouseClick(window_->ui()->按钮2, Qt::LeftButton);
    QVERIFY(driver.done());

    // Reached some other way, the edit window ends the program.
    ScriptedDialogs dialogs;
    app_state().edit_order_id = 30;
    OrderEditWindow edit;
    QCOMPARE(dialogs.end_codes(), QList<int>{0});
}

QTEST_MAIN(OrderListTest)
#include "qtest_order_list.moc"
