// The customer list: pages, search, rights, and the add, modify and view windows opened from it.
#include "app/customers/customer_add_window.h"
#include "app/customers/customer_edit_window.h"
#include "app/customers/customer_list_window.h"
#include "tests/customers/customer_test_util.h"
#include "app/customers/customer_view_window.h"
#include "platform/grid/data_grid.h"
#include "common/ini.h"
#include "platform/text/text.h"
#include "tests/support/other_program.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/support/test_run_dir.h"
#include "ui_CustomerAddWindow.h"
#include "ui_CustomerEditWindow.h"
#include "ui_CustomerListWindow.h"
#include "ui_CustomerViewWindow.h"
#include "tests/support/widget_helpers.h"
#include "tests/widgets/list_reads.h"

#include <QHeaderView>
#include <QtTest>

using namespace wf;
using customers_test::Shop;

// Each test builds its own Shop and CustomerListWindow. init() resets the global marked row and
// starts a watchdog, so a modal window left open ends the test instead of hanging it.
class CustomerListTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        // The marked row is global and outlives a window, so each test starts from row 0.
        customer_list_marked_row() = 0;
        watchdog_ = std::make_unique<test::ModalWatchdog>();  // a modal left open fails, not hangs
    }
    void cleanup() { watchdog_.reset(); }

    void pages_data();
    void pages();
    void grid_layout_and_widths();
    void normal_user_sees_no_phone_and_cannot_modify_or_view();
    void search_data();
    void search();
    void empty_search_text_refused();
    void another_program_saves_while_a_search_is_shown();
    void page_after_changes_elsewhere_is_counted_anew();
    void show_all_hides_the_search();
    void failure_leaves_no_figures_data();
    void failure_leaves_no_figures();
    void held_file_shows_no_rows_of_before();
    void failed_search_starts_over_data();
    void failed_search_starts_over();
    void page_read_breaks_off_data();
    void page_read_breaks_off();
    void nothing_listed_keeps_page_state_data();
    void nothing_listed_keeps_page_state();
    void modify_lists_all_customers_on_the_same_page();
    void delete_from_last_page_shows_the_new_last_page();
    void modify_without_selected_row();
    void empty_row_opens_nothing();
    void double_click_views_customer();
    void add_lists_the_new_customer_first();
    void current_row_is_highlighted();
    void click_marks_a_row_after_a_refill();
    void screenshot();

private:
    // Created in init() and dropped in cleanup(), so it watches exactly one test.
    std::unique_ptr<test::ModalWatchdog> watchdog_;
};

namespace {

// The page links show their state through the text colour as well as isEnabled(). pages() checks
// both.
QColor text_colour(const QLabel* label) { return label->palette().color(QPalette::WindowText); }

// Column c of the filled data rows, top to bottom.
QStringList column(const DataGrid* grid, int c)
{
    QStringList out;
    // Row 0 of the grid holds the titles, so data starts at row 1. A row whose column 0 is empty
    // counts as unfilled and is skipped.
    for (int r = 1; r < grid->row_count(); ++r)
        if (!grid->text(r, 0).isEmpty()) out << grid->text(r, c);
    return out;
}

int filled_rows(const DataGrid* grid) { return int(column(grid, 0).size()); }

void click(QLabel* link) { QTest::mouseClick(link, Qt::LeftButton); }

// A real click on a data cell of the grid.
void click_cell(DataGrid* grid, int row, int col)
{
    // Grid rows are one ahead of the model rows, because grid row 0 is the title row. Grid row 2
    // is model row 1.
    const QRect rect = grid->visualRect(grid->model()->index(row - 1, col));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, rect.center());
}

// QTest's double click on a widget is the second click alone; the view needs the first as well.
void double_click(DataGrid* grid, QPoint at)
{
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
}

}  // namespace

// Ten customers per page. 25 gives pages of 10, 10 and 5, and 11 gives pages of 10 and 1. A link
// pressed where no further page exists leaves the page as it was.
void CustomerListTest::pages_data()
{
    QTest::addColumn<int>("customers");
    QTest::addColumn<QString>("clicks");  // n = "下一页", p = "上一页"
    QTest::addColumn<QString>("count_text");
    QTest::addColumn<QString>("page_text");
    QTest::addColumn<bool>("previous_enabled");
    QTest::addColumn<bool>("next_enabled");
    QTest::addColumn<int>("first_number");
    QTest::addColumn<int>("rows");

    QTest::newRow("25: page 1") << 25 << "" << "共 25 条记录" << "第1页/共3页" << false << true << 1 << 10;
    QTest::newRow("25: page 2") << 25 << "n" << "共 25 条记录" << "第2页/共3页" << true << true << 11 << 10;
    QTest::newRow("25: page 3") << 25 << "nn" << "共 25 条记录" << "第3页/共3页" << true << false << 21 << 5;
    QTest::newRow("25: no page after the last") << 25 << "nnn" << "共 25 条记录" << "第3页/共3页" << true << false << 21 << 5;
    QTest::newRow("25: back to 2") << 25 << "nnp" << "共 25 条记录" << "第2页/共3页" << true << true << 11 << 10;
    QTest::newRow("25: no page before the first") << 25 << "p" << "共 25 条记录" << "第1页/共3页" << false << true << 1 << 10;
    QTest::newRow("10: one page") << 10 << "n" << "共 10 条记录" << "第1页/共1页" << false << false << 1 << 10;
    QTest::newRow("11: two pages") << 11 << "n" << "共 11 条记录" << "第2页/共2页" << true << false << 11 << 1;
}

void CustomerListTest::pages()
{
    QFETCH(int, customers);
    QFETCH(QString, clicks);
    QFETCH(QString, count_text);
    QFETCH(QString, page_text);
    QFETCH(bool, previous_enabled);
    QFETCH(bool, next_enabled);
    QFETCH(int, first_number);
    QFETCH(int, rows);

    Shop shop;
    QVERIFY(shop.ok());
    shop.add_customers(customers);
    CustomerListWindow window;
    window.show();
    auto* ui = window.ui();
    // Each character of clicks is one link click, in order. "nnp" means next, next, previous.
    for (QChar c : clicks) click(c == 'n' ? ui->下一页标签 : ui->上一页标签);

    QCOMPARE(ui->记录数量标签->text(), count_text);
    QCOMPARE(ui->页码标签->text(), page_text);
    QCOMPARE(ui->上一页标签->isEnabled(), previous_enabled);
    QCOMPARE(ui->下一页标签->isEnabled(), next_enabled);
    const QColor blue(0, 0, 255), grey(128, 128, 128);
    QCOMPARE(text_colour(ui->上一页标签), previous_enabled ? blue : grey);
    QCOMPARE(text_colour(ui->下一页标签), next_enabled ? blue : grey);

    DataGrid* grid = ui->高级表格1;
    QCOMPARE(filled_rows(grid), rows);
    // Rows past the filled ones must be blank in every checked column, not left over from the page
    // before.
    for (int r = 1; r < grid->row_count(); ++r) {
        const bool filled = r <= rows;
        QCOMPARE(grid->text(r, 0), filled ? QString::number(first_number + r - 1) : QString());
        // Newest first: number n of the list is customer customers + 1 - n.
        const int id = customers + 1 - (first_number + r - 1);
        QCOMPARE(grid->text(r, 1), filled ? QStringLiteral("%1").arg(id, 4, 10, QLatin1Char('0')) : QString());
        QCOMPARE(grid->text(r, 2), filled ? QStringLiteral("京A%1").arg(id, 5, 10, QLatin1Char('0')) : QString());
        QCOMPARE(grid->text(r, 7), filled ? QStringLiteral("138%1").arg(id, 8, 10, QLatin1Char('0')) : QString());
    }
}

void CustomerListTest::grid_layout_and_widths()
{
    Shop shop;
    // Ids 1000 and 7 are written directly. They show how the customer number is padded: 1000 stays
    // as it is and 7 becomes 0007.
    QVERIFY(shop.conn().execute("insert into khb (id, khmc) values (1000, '京A1'), (7, '京A2')"));
    const QList<int> defaults = {50, 80, 120, 120, 100, 100, 120, 100};
    {
        CustomerListWindow window;
        DataGrid* grid = window.ui()->高级表格1;
        // Eleven rows: the title row plus one page of 10.
        QCOMPARE(grid->row_count(), 11);
        QCOMPARE(grid->col_count(), 8);
        QCOMPARE(window.page_size(), 10);
        const QStringList titles = {"序号", "客户编号", "车牌号码", "汽车型号", "车辆识别代码", "发动机号码", "客户姓名", "联系方式"};
        for (int c = 0; c < 8; ++c) {
            QCOMPARE(grid->text(0, c), titles[c]);
            QCOMPARE(grid->col_width(c), defaults[c]);
            QCOMPARE(grid->background(0, c), QColor(216, 226, 226));
        }
        QVERIFY(!grid->is_editable());
        // The higher id is listed first, and numbers are padded to at least four digits.
        QCOMPARE(column(grid, 1), QStringList({"1000", "0007"}));
        // A resize as the user would drag it. It is stored once the window is gone, when the block
        // ends.
        grid->horizontalHeader()->resizeSection(2, 150);  // as the user drags it
    }
    // Column index 2 is stored under key "3" of section "grd5" in position.ini.
    QCOMPARE(ini_read_string(shop.dir().file("position.ini"), "grd5", "3"), QStringLiteral("150"));
    CustomerListWindow again;
    // A new window takes the stored width for column 2. Column 3 keeps its default of 120.
    QCOMPARE(again.ui()->高级表格1->col_width(2), 150);
    QCOMPARE(again.ui()->高级表格1->col_width(3), 120);
}

void CustomerListTest::normal_user_sees_no_phone_and_cannot_modify_or_view()
{
    Shop shop;
    shop.add_customers(12);
    Shop::set_administrator(false);
    // No box or program end is scripted, so any that happened would show in dialogs.
    test::ScriptedDialogs dialogs;  // no box and no end of the program is expected
    CustomerListWindow window;
    window.show();
    auto* ui = window.ui();
    QVERIFY(!ui->修改客户按钮->isEnabled());
    // The phone column is masked on every page, here 10 rows on page 1 and 2 on page 2.
    QCOMPARE(column(ui->高级表格1, 7), QStringList(10, "******"));
    click(ui->下一页标签);
    QCOMPARE(column(ui->高级表格1, 7), QStringList(2, "******"));

    const QRect cell = ui->高级表格1->visualItemRect(ui->高级表格1->item(0, 2));
    QSignalSpy double_clicks(ui->高级表格1, &QTableWidget::cellDoubleClicked);
    double_click(ui->高级表格1, cell.center());
    // The double click did reach the grid's signal, so the absence of a view window is the
    // window's choice and not a missed event.
    QCOMPARE(double_clicks.count(), 1);
    QVERIFY(QApplication::activeModalWidget() == nullptr);
    QCOMPARE(app_state().view_customer_id, 0);
    QVERIFY(dialogs.end_codes().isEmpty());
}

void CustomerListTest::search_data()
{
    // For field 1 the plate can match anywhere and case does not matter. For field 2 the name must
    // match from its start. % and _ act as wildcards, and a quote is an ordinary character.
    QTest::addColumn<int>("field");  // 1 plate, 2 owner name
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("plates");  // newest first

    // "A1" is found inside 沪A1, 京B12A1 and 京A12345, and the list is newest first.
    QTest::newRow("plate anywhere") << 1 << "A1" << QStringList{"沪A1", "京B12A1", "京A12345"};
    QTest::newRow("plate, lower case") << 1 << "a1" << QStringList{"沪A1", "京B12A1", "京A12345"};
    QTest::newRow("plate, % matches anything") << 1 << "%" << QStringList{"浙D777", "苏C%1", "沪A1", "京B12A1", "京A12345"};
    QTest::newRow("plate, quote is a character") << 1 << "'" << QStringList{};
    // A quoted condition appended to the text finds nothing, so the text is never joined into the
    // query as SQL.
    QTest::newRow("plate with a quote finds nothing else") << 1 << "A1' or '1'='1" << QStringList{};
    QTest::newRow("name from the start") << 2 << "张" << QStringList{"浙D777", "京A12345"};
    QTest::newRow("name with a quote") << 2 << "O'Brien" << QStringList{"沪A1"};
    // _ stands for exactly one character, so "_张" matches a two-character name ending in 张.
    QTest::newRow("name, _ is one character") << 2 << "_张" << QStringList{"京B12A1"};
    // "王_五_" fails, because the stored name has no character after 五.
    QTest::newRow("name, _ needs a character") << 2 << "王_五_" << QStringList{};
    // A trailing space is kept and must match, so "张 " finds nobody.
    QTest::newRow("name with its space") << 2 << "张 " << QStringList{};
}

void CustomerListTest::search()
{
    QFETCH(int, field);
    QFETCH(QString, text);
    QFETCH(QStringList, plates);

    Shop shop;
    shop.add_customer("京A12345", "张三");
    shop.add_customer("京B12A1", "李张");
    shop.add_customer("沪A1", "O'Brien");
    shop.add_customer("苏C%1", "王_五");
    shop.add_customer("浙D777", "张小明");
    CustomerListWindow window;
    window.show();
    auto* ui = window.ui();
    // Choosing a field only shows the search box and button. The search runs on the button click.
    ui->条件组合框2->setCurrentIndex(field);
    QVERIFY(ui->查询条件编辑框->isVisible());
    QVERIFY(ui->查询超级按钮->isVisible());
    QCOMPARE(column(ui->高级表格1, 2).size(), 5);  // choosing a field alone runs nothing
    ui->查询条件编辑框->setText(text);
    QTest::mouseClick(ui->查询超级按钮, Qt::LeftButton);

    QCOMPARE(column(ui->高级表格1, 2), plates);
    QCOMPARE(ui->记录数量标签->text(), QStringLiteral("共 %1 条记录").arg(plates.size()));
}

void CustomerListTest::another_program_saves_while_a_search_is_shown()
{
    // Searches shown in part (page 1 of 3, then page 2): while the user looks at them, another
    // computer's save goes through at once, without waiting for this program.
    Shop shop;
    shop.add_customers(30);
    CustomerListWindow window;
    window.show();
    auto* ui = window.ui();
    test::OtherProgram other(shop.dir().database_path(), shop.conn().cipher_page_size());
    QVERIFY(other.ok());
    test::wait_for_user();
    QCOMPARE(other.save(), SQLITE_OK);
    // All three searches match every one of the 30 customers: the plates 京A…, the names 客户n, and
    // "a0" inside 京A0… regardless of case.
    const std::pair<int, const char*> searches[] = {{1, "京A"}, {2, "客户"}, {1, "a0"}};
    for (const auto& [field, text] : searches) {
        ui->条件组合框2->setCurrentIndex(field);
        ui->查询条件编辑框->setText(QString::fromUtf8(text));
        QTest::mouseClick(ui->查询超级按钮, Qt::LeftButton);
        QCOMPARE(ui->记录数量标签->text(), QStringLiteral("共 30 条记录"));
        test::wait_for_user();
        QCOMPARE(other.save(), SQLITE_OK);
        QTest::mouseClick(ui->下一页标签, Qt::LeftButton);
        test::wait_for_user();
        QCOMPARE(other.save(), SQLITE_OK);
    }
}

void CustomerListTest::page_after_changes_elsewhere_is_counted_anew()
{
    // Another computer deletes customers between two user actions: the next page shown is of the
    // new state, count and page count included. A page that cannot be read is not shown in part.
    Shop shop;
    shop.add_customers(25);
    CustomerListWindow window;
    window.show();
    auto* ui = window.ui();
    QCOMPARE(ui->记录数量标签->text(), QStringLiteral("共 25 条记录"));
    test::OtherProgram other(shop.dir().database_path(), shop.conn().cipher_page_size());
    QVERIFY(other.ok());
    test::wait_for_user();
    // Ids 21 to 25 are deleted elsewhere, leaving 20. The next page is counted anew: 2 of 2,
    // numbers 11 to 20, first id 0010.
    QCOMPARE(other.run("DELETE FROM khb WHERE id > 20"), SQLITE_OK);
    click(ui->下一页标签);
    QCOMPARE(ui->记录数量标签->text(), QStringLiteral("共 20 条记录"));
    QCOMPARE(ui->页码标签->text(), QStringLiteral("第2页/共2页"));
    QCOMPARE(column(ui->高级表格1, 0), (QStringList{"11", "12", "13", "14", "15", "16", "17", "18", "19", "20"}));
    QCOMPARE(column(ui->高级表格1, 1).first(), QStringLiteral("0010"));

    // With a busy timeout of 0, the held file makes the previous-page read fail at once.
    shop.conn().set_busy_timeout(0);
    test::wait_for_user();
    QCOMPARE(other.run("BEGIN EXCLUSIVE"), SQLITE_OK);
    {
        test::ScriptedDialogs dialogs;
        dialogs.expect(QStringLiteral("查询出错\r\n另一台电脑或程序正在使用数据库，请稍后再试。"));
        click(ui->上一页标签);
    }
    // After the failed read, the grid holds none of page 2's rows.
    QCOMPARE(filled_rows(ui->高级表格1), 0);
    QCOMPARE(other.run("COMMIT"), SQLITE_OK);
}

void CustomerListTest::empty_search_text_refused()
{
    Shop shop;
    shop.add_customer("京A12345");
    CustomerListWindow window;
    window.ui()->条件组合框2->setCurrentIndex(1);
    // Spaces, including the ideographic space U+3000, count as an empty condition.
    window.ui()->查询条件编辑框->setText(" \u3000 ");
    test::ScriptedDialogs dialogs;
    dialogs.expect("查询条件不能为空！");
    window.on_search();
    QCOMPARE(dialogs.boxes().value(0).title, QStringLiteral("错误"));
    QCOMPARE(dialogs.boxes().value(0).icon, Icon::none);
    QCOMPARE(dialogs.boxes().value(0).owner.data(), static_cast<QWidget*>(&window));
    // The refused search does not touch the list, so the count stays as before.
    QCOMPARE(window.ui()->记录数量标签->text(), QStringLiteral("共 1 条记录"));
}

void CustomerListTest::show_all_hides_the_search()
{
    Shop shop;
    shop.add_customer("京A1");
    shop.add_customer("沪B2");
    CustomerListWindow window;
    window.show();
    auto* ui = window.ui();
    // With "all" chosen (index 0), the search box and button stay hidden.
    QVERIFY(!ui->查询条件编辑框->isVisible());
    QVERIFY(!ui->查询超级按钮->isVisible());
    ui->条件组合框2->setCurrentIndex(1);
    ui->查询条件编辑框->setText("沪");
    window.on_search();
    QCOMPARE(column(ui->高级表格1, 2), QStringList{"沪B2"});
    ui->条件组合框2->setCurrentIndex(0);
    QVERIFY(!ui->查询条件编辑框->isVisible());
    QVERIFY(!ui->查询超级按钮->isVisible());
    // Going back to index 0 hides the search and lists every customer again, newest first.
    QCOMPARE(column(ui->高级表格1, 2), QStringList({"沪B2", "京A1"}));
}

void CustomerListTest::failure_leaves_no_figures_data()
{
    QTest::addColumn<bool>("on_search");
    QTest::addColumn<QString>("count_after");
    QTest::addColumn<QString>("page_after");
    QTest::addColumn<QString>("number_after");
    QTest::addColumn<QString>("first_after");
    // 京A0001 matches 京A00010 .. 京A00019: one page.
    QTest::newRow("查询 of a plate") << true << "共 10 条记录" << "第1页/共1页" << "1" << "京A00019";
    // 下一页 reads page 2 of the full list, whose first plate is 京A00015 (25 - 10 = 15).
    QTest::newRow("下一页") << false << "共 25 条记录" << "第2页/共3页" << "11" << "京A00015";
}

// A query or a page that cannot be read while another computer holds the file: no count and no
// page text of the result shown before stay. Once the file is free, the page link reads the list
// anew instead of failing again: the search that failed from its first page, or the page asked
// for.
void CustomerListTest::failure_leaves_no_figures()
{
    QFETCH(bool, on_search);
    QFETCH(QString, count_after);
    QFETCH(QString, page_after);
    QFETCH(QString, number_after);
    QFETCH(QString, first_after);
    Shop shop;
    shop.add_customers(25);
    CustomerListWindow window;
    window.show();
    auto* ui = window.ui();
    QCOMPARE(ui->记录数量标签->text(), QStringLiteral("共 25 条记录"));
    // With a busy timeout of 0, the locked file fails the search or page read at once instead of
    // waiting.
    shop.conn().set_busy_timeout(0);
    test::OtherProgram other(shop.dir().database_path(), shop.conn().cipher_page_size());
    test::wait_for_user();
    QCOMPARE(other.run("BEGIN EXCLUSIVE"), SQLITE_OK);
    {
        test::ScriptedDialogs dialogs;
        dialogs.expect(QStringLiteral("查询出错\r\n另一台电脑或程序正在使用数据库，请稍后再试。"));
        if (on_search) {
            ui->条件组合框2->setCurrentIndex(1);
            ui->查询条件编辑框->setText(QStringLiteral("京A0001"));
            QTest::mouseClick(ui->查询超级按钮, Qt::LeftButton);
        } else {
            click(ui->下一页标签);
        }
    }
    // Both labels are blank, not left showing the figures of the earlier result.
    QCOMPARE(ui->记录数量标签->text(), QString());
    QCOMPARE(ui->页码标签->text(), QString());
    QCOMPARE(filled_rows(ui->高级表格1), 0);
    if (!on_search)
        QVERIFY(window.grab().save(test::test_output_dir() + QStringLiteral("/customer_list_failed_page.png")));
    QCOMPARE(other.run("COMMIT"), SQLITE_OK);
    test::wait_for_user();  // the user clicks again later

    test::ScriptedDialogs dialogs;  // no box
    // One next-page click after the failure reads the search's first page or the asked page, with
    // no box.
    click(ui->下一页标签);
    QCOMPARE(ui->记录数量标签->text(), count_after);
    QCOMPARE(ui->页码标签->text(), page_after);
    QCOMPARE(column(ui->高级表格1, 0).first(), number_after);
    QCOMPARE(column(ui->高级表格1, 2).first(), first_after);
}

// The list holds rows read before (page 3 came with page 2's read). Another computer changes the
// customers and then holds the file: 下一页 must not show those rows as the page, and says why.
// Once the file is free, the page is of the new state.
void CustomerListTest::held_file_shows_no_rows_of_before()
{
    Shop shop;
    shop.add_customers(30);
    CustomerListWindow window;
    window.show();
    auto* ui = window.ui();
    click(ui->下一页标签);
    // Page 2 of 30, newest first, starts at id 20, named 客户20.
    QCOMPARE(column(ui->高级表格1, 6).first(), QStringLiteral("客户20"));
    shop.conn().set_busy_timeout(0);
    test::OtherProgram other(shop.dir().database_path(), shop.conn().cipher_page_size());
    test::wait_for_user();
    // The rename is done and committed elsewhere before the file is held.
    QCOMPARE(other.run("UPDATE khb SET zsxm = '改过' || id"), SQLITE_OK);
    QCOMPARE(other.run("BEGIN EXCLUSIVE"), SQLITE_OK);
    {
        test::ScriptedDialogs dialogs;
        dialogs.expect(QStringLiteral("查询出错\r\n另一台电脑或程序正在使用数据库，请稍后再试。"));
        click(ui->下一页标签);
    }
    QCOMPARE(filled_rows(ui->高级表格1), 0);
    QCOMPARE(ui->记录数量标签->text(), QString());
    QCOMPARE(other.run("COMMIT"), SQLITE_OK);
    test::wait_for_user();  // the user clicks again later

    click(ui->下一页标签);
    QCOMPARE(ui->记录数量标签->text(), QStringLiteral("共 30 条记录"));
    QCOMPARE(ui->页码标签->text(), QStringLiteral("第3页/共3页"));
    // Page 3 starts at id 10, and it shows the name written elsewhere, so the rows cached before
    // are not reused.
    QCOMPARE(column(ui->高级表格1, 6).first(), QStringLiteral("改过10"));
}

void CustomerListTest::failed_search_starts_over_data()
{
    // The rows give the columns breaks_off and next, fetched below.
    test::add_failed_search_links();
}

// On page 3 of all 75 customers, a search of the plate 沪B (25 customers) fails: another
// computer holds the file, or the read of its first page breaks off. The page number shown
// before belonged to the other list: once the file is free, either page link runs the search
// from its first page.
void CustomerListTest::failed_search_starts_over()
{
    QFETCH(bool, breaks_off);
    QFETCH(bool, next);
    Shop shop;
    // Ids 1 to 50 are the default customers, and 51 to 75 get the plates 沪B00051 to 沪B00075. That
    // makes 75 customers and 8 pages.
    shop.add_customers(50);
    for (int i = 51; i <= 75; ++i)
        shop.add_customer(QStringLiteral("沪B%1").arg(i, 5, 10, QLatin1Char('0')));
    CustomerListWindow window;
    window.show();
    auto* ui = window.ui();
    click(ui->下一页标签);
    click(ui->下一页标签);
    QCOMPARE(ui->页码标签->text(), QStringLiteral("第3页/共8页"));
    shop.conn().set_busy_timeout(0);
    test::OtherProgram other(shop.dir().database_path(), shop.conn().cipher_page_size());
    test::wait_for_user();
    ui->条件组合框2->setCurrentIndex(1);
    ui->查询条件编辑框->setText(QStringLiteral("沪B"));
    // fail_search clicks 查询 while the file is held, or while the read of khb breaks off, depending
    // on breaks_off. It must report that the failure happened.
    QVERIFY(test::fail_search(other, shop.conn().handle(), breaks_off, "khb",
                              [ui] { QTest::mouseClick(ui->查询超级按钮, Qt::LeftButton); }));
    QCOMPARE(ui->页码标签->text(), QString());
    QCOMPARE(filled_rows(ui->高级表格1), 0);
    test::wait_for_user();  // the user clicks a link later

    test::ScriptedDialogs dialogs;  // no box
    click(next ? ui->下一页标签 : ui->上一页标签);
    // The 25 沪B customers make 3 pages. Page 1 starts at id 75, page 2 at id 65.
    QCOMPARE(ui->记录数量标签->text(), QStringLiteral("共 25 条记录"));
    QCOMPARE(ui->页码标签->text(), QStringLiteral("第1页/共3页"));
    QCOMPARE(window.current_page(), 1);
    QCOMPARE(column(ui->高级表格1, 0).first(), QStringLiteral("1"));
    QCOMPARE(column(ui->高级表格1, 1).first(), QStringLiteral("0075"));
    QCOMPARE(filled_rows(ui->高级表格1), 10);
    for (const QString& plate : column(ui->高级表格1, 2))
        QVERIFY2(plate.startsWith(QStringLiteral("沪B")), qPrintable(plate));
    // From there the links page as ever.
    click(ui->下一页标签);
    QCOMPARE(ui->页码标签->text(), QStringLiteral("第2页/共3页"));
    QCOMPARE(column(ui->高级表格1, 1).first(), QStringLiteral("0065"));
}

void CustomerListTest::page_read_breaks_off_data()
{
    // The rows give the columns on_open, after_rows and whole, fetched below.
    test::add_page_read_breaks("on_open", QStringLiteral("open"));
}

// A read that breaks off part way (after the given row of the list's own read): the window
// shows no part of it, no count, and says so with a cause; a break after the last row the read
// needs leaves the page whole. The next page link reads the list whole.
void CustomerListTest::page_read_breaks_off()
{
    QFETCH(bool, on_open);
    QFETCH(int, after_rows);
    QFETCH(bool, whole);
    Shop shop;
    shop.add_customers(30);
    test::ScriptedDialogs dialogs;
    // A box is scripted only when the break cuts the read short.
    if (!whole)
        dialogs.answer(Answer::ok);
    std::unique_ptr<CustomerListWindow> window;
    {
        // The break lives only inside this block, so the later clicks read normally.
        std::unique_ptr<test::ListReadBreak> read_break;
        if (on_open) {
            read_break = std::make_unique<test::ListReadBreak>(shop.conn().handle(), after_rows, "khb");
            window = std::make_unique<CustomerListWindow>();
            window->show();
        } else {
            window = std::make_unique<CustomerListWindow>();
            window->show();
            test::wait_for_user();
            read_break = std::make_unique<test::ListReadBreak>(shop.conn().handle(), after_rows, "khb");
            click(window->ui()->下一页标签);
        }
        QVERIFY(read_break->broke());
    }
    auto* ui = window->ui();
    const int page = on_open ? 1 : 2;
    if (whole) {
        QCOMPARE(dialogs.boxes().size(), 0);
        QCOMPARE(ui->记录数量标签->text(), QStringLiteral("共 30 条记录"));
        QCOMPARE(ui->页码标签->text(), QStringLiteral("第%1页/共3页").arg(page));
        // The first id on a page is 30 - (page - 1) × 10. Page 2 gives 20.
        QCOMPARE(column(ui->高级表格1, 1).first(), format_customer_number(30 - (page - 1) * 10));
        QCOMPARE(filled_rows(ui->高级表格1), 10);
        return;
    }
    QCOMPARE(dialogs.boxes().size(), 1);
    QVERIFY2(dialogs.box(0).text.startsWith(QStringLiteral("查询出错\r\n")) && dialogs.box(0).text.size() > 6,
             qPrintable(dialogs.box(0).text));
    QCOMPARE(filled_rows(ui->高级表格1), 0);
    QCOMPARE(ui->记录数量标签->text(), QString());
    QCOMPARE(ui->页码标签->text(), QString());

    if (on_open)
        return;  // nothing was shown, so no link leads anywhere yet
    test::wait_for_user();
    click(ui->下一页标签);
    // Still one box: the next-page read after the break succeeds without a new message.
    QCOMPARE(dialogs.boxes().size(), 1);
    QCOMPARE(ui->记录数量标签->text(), QStringLiteral("共 30 条记录"));
    QCOMPARE(ui->页码标签->text(), QStringLiteral("第2页/共3页"));
    QCOMPARE(column(ui->高级表格1, 1), (QStringList{"0020", "0019", "0018", "0017", "0016", "0015", "0014", "0013",
                                                    "0012", "0011"}));
}

void CustomerListTest::nothing_listed_keeps_page_state_data()
{
    QTest::addColumn<bool>("query_fails");
    QTest::addColumn<QString>("count_text");
    QTest::addColumn<QString>("page_text");
    // A search that finds nobody gives "共 0 条记录" but keeps the page 3 text.
    QTest::newRow("no customer found") << false << "共 0 条记录" << "第3页/共3页";
    QTest::newRow("query cannot be opened") << true << "" << "";
}

// A query that lists nobody empties the rows; the page text and the links stay as they were. A
// query that cannot be read says so, with the cause, and leaves no figure of the earlier result;
// the links stay.
void CustomerListTest::nothing_listed_keeps_page_state()
{
    QFETCH(bool, query_fails);
    QFETCH(QString, count_text);
    QFETCH(QString, page_text);
    Shop shop;
    shop.add_customers(25);
    test::ScriptedDialogs dialogs;
    CustomerListWindow window;
    window.show();
    auto* ui = window.ui();
    click(ui->下一页标签);
    click(ui->下一页标签);
    if (query_fails) {
        dialogs.answer(Answer::ok);
        // A condition naming a column that does not exist makes the query fail. It is run for page
        // 1.
        window.query_customers({QStringLiteral("where no_such_column = 1"), {}}, 1);
        QCOMPARE(dialogs.boxes().size(), 1);
        QVERIFY(dialogs.box(0).text.startsWith(QStringLiteral("查询出错\r\n")) && dialogs.box(0).text.size() > 6);
        QCOMPARE(dialogs.box(0).title, QStringLiteral("错误"));
    } else {
        ui->条件组合框2->setCurrentIndex(1);
        ui->查询条件编辑框->setText("沪");
        window.on_search();
    }
    QCOMPARE(ui->记录数量标签->text(), count_text);
    QCOMPARE(ui->页码标签->text(), page_text);
    // The links keep their page 3 state in both cases: previous is on and next is off.
    QVERIFY(ui->上一页标签->isEnabled());
    QVERIFY(!ui->下一页标签->isEnabled());
    DataGrid* grid = ui->高级表格1;
    for (int r = 1; r < grid->row_count(); ++r)
        for (int c = 0; c < grid->col_count(); ++c) QCOMPARE(grid->text(r, c), QString());
    QCOMPARE(dialogs.boxes().isEmpty(), !query_fails);
}

void CustomerListTest::modify_lists_all_customers_on_the_same_page()
{
    Shop shop;
    shop.add_customers(25);  // 京A00001 .. 京A00025
    // The 沪B customers take ids 26 to 30, so the 京A search finds 25 and shows 3 pages.
    for (int i = 0; i < 5; ++i) shop.add_customer(QStringLiteral("沪B%1").arg(i));
    CustomerListWindow window;
    window.show();
    auto* ui = window.ui();
    ui->条件组合框2->setCurrentIndex(1);
    ui->查询条件编辑框->setText("京A");
    window.on_search();
    click(ui->下一页标签);
    click(ui->下一页标签);
    QCOMPARE(ui->页码标签->text(), QStringLiteral("第3页/共3页"));
    // On page 3 of the search, grid row 2 is number 22. That is id 25 + 1 - 22 = 4.
    ui->高级表格1->set_current_cell(2, 1);
    QCOMPARE(ui->高级表格1->text(2, 2), QStringLiteral("京A00004"));

    test::ScriptedDialogs dialogs;
    dialogs.expect("修改客户信息完成！");
    test::ModalDriver driver([](QWidget* modal) {
        auto* edit = qobject_cast<CustomerEditWindow*>(modal);
        QVERIFY(edit);
        QCOMPARE(edit->ui()->客户编号标签->text(), QStringLiteral("0004"));
        QCOMPARE(edit->ui()->车牌号码编辑框->text(), QStringLiteral("京A00004"));
        edit->ui()->车牌号码编辑框->setText("京A99999");
        // A cleared phone field is saved as NULL, which the lxdh check confirms.
        edit->ui()->联系电话编辑框->clear();
        QTest::mouseClick(edit->ui()->超级按钮1, Qt::LeftButton);
    });
    QTest::mouseClick(ui->修改客户按钮, Qt::LeftButton);
    QVERIFY(driver.done());
    QCOMPARE(app_state().edit_customer_id, 4);
    QCOMPARE(shop.field(4, "khmc"), QVariant("京A99999"));
    QVERIFY(shop.field(4, "lxdh").isNull());

    // The search is dropped; page 3 of all 30 customers.
    QCOMPARE(ui->记录数量标签->text(), QStringLiteral("共 30 条记录"));
    QCOMPARE(ui->页码标签->text(), QStringLiteral("第3页/共3页"));
    QCOMPARE(column(ui->高级表格1, 0).first(), QStringLiteral("21"));
    QVERIFY(column(ui->高级表格1, 2).contains("京A99999"));
}

void CustomerListTest::delete_from_last_page_shows_the_new_last_page()
{
    Shop shop;
    // Eleven customers, so page 2 holds only id 1, the oldest.
    shop.add_customers(11);
    CustomerListWindow window;
    window.show();
    auto* ui = window.ui();
    click(ui->下一页标签);
    QCOMPARE(ui->页码标签->text(), QStringLiteral("第2页/共2页"));
    ui->高级表格1->set_current_cell(1, 2);
    QCOMPARE(ui->高级表格1->text(1, 1), QStringLiteral("0001"));

    test::ScriptedDialogs dialogs;
    dialogs.expect("删除客户成功！");
    test::ModalDriver driver([](QWidget* modal) {
        auto* edit = qobject_cast<CustomerEditWindow*>(modal);
        QVERIFY(edit);
        edit->ui()->删除客户菜单项->trigger();
    });
    QTest::mouseClick(ui->修改客户按钮, Qt::LeftButton);
    QVERIFY(driver.done());
    // The menu item deletes the customer, and the list then drops to 10 customers.
    QCOMPARE(shop.count("select count(*) from khb where id = 1"), 0);
    // Page 2 no longer exists: the last page is shown.
    QCOMPARE(ui->记录数量标签->text(), QStringLiteral("共 10 条记录"));
    QCOMPARE(ui->页码标签->text(), QStringLiteral("第1页/共1页"));
    QVERIFY(!ui->上一页标签->isEnabled());
    QVERIFY(!ui->下一页标签->isEnabled());
    QCOMPARE(column(ui->高级表格1, 1).last(), QStringLiteral("0002"));
}

void CustomerListTest::modify_without_selected_row()
{
    Shop shop;
    shop.add_customers(3);
    CustomerListWindow window;
    window.show();
    test::ScriptedDialogs dialogs;
    // Clicking modify with no row selected brings up this message.
    dialogs.expect("请先选中要修改的行！");
    QTest::mouseClick(window.ui()->修改客户按钮, Qt::LeftButton);
    QCOMPARE(dialogs.boxes().value(0).title, QStringLiteral("提示"));
    QCOMPARE(dialogs.boxes().value(0).icon, Icon::question);
    QCOMPARE(dialogs.boxes().value(0).owner.data(), static_cast<QWidget*>(&window));
}

// A data row without a customer has no id: modify and view do nothing, without a message.
void CustomerListTest::empty_row_opens_nothing()
{
    Shop shop;
    shop.add_customers(3);
    test::ScriptedDialogs dialogs;
    CustomerListWindow window;
    window.show();
    DataGrid* grid = window.ui()->高级表格1;
    // With 3 customers, grid row 5 is an empty data row.
    grid->set_current_cell(5, 2);
    QCOMPARE(grid->current_row(), 5);
    QTest::mouseClick(window.ui()->修改客户按钮, Qt::LeftButton);
    // Double click is called directly, so the handler itself is tested without a mouse.
    window.on_grid_double_clicked();
    QVERIFY(QApplication::activeModalWidget() == nullptr);
    QCOMPARE(app_state().edit_customer_id, 0);
    QCOMPARE(app_state().view_customer_id, 0);
    QVERIFY(dialogs.boxes().isEmpty());
}

void CustomerListTest::double_click_views_customer()
{
    Shop shop;
    shop.add_customer("京A1", "张三", "13800000001");
    shop.add_customer("京A2", "李四", "13800000002");
    CustomerListWindow window;
    window.show();
    DataGrid* grid = window.ui()->高级表格1;
    QString seen;
    test::ModalDriver driver([&seen](QWidget* modal) {
        auto* view = qobject_cast<CustomerViewWindow*>(modal);
        QVERIFY(view);
        seen = view->ui()->车牌号码编辑框->text() + " " + view->ui()->联系人编辑框->text();
        QTest::mouseClick(view->ui()->超级按钮2, Qt::LeftButton);
    });
    // Two customers, newest first. Grid row 2 is 京A1, id 1.
    const QRect cell = grid->visualItemRect(grid->item(1, 3));  // Qt's row 1 = grid row 2
    double_click(grid, cell.center());
    QVERIFY(driver.done());
    QCOMPARE(seen, QStringLiteral("京A1 张三"));
    QCOMPARE(app_state().view_customer_id, 1);
}

void CustomerListTest::add_lists_the_new_customer_first()
{
    Shop shop;
    shop.add_customers(12);
    CustomerListWindow window;
    window.show();
    click(window.ui()->下一页标签);
    test::ScriptedDialogs dialogs;
    dialogs.expect("添加客户完成！");
    test::ModalDriver driver([](QWidget* modal) {
        auto* add = qobject_cast<CustomerAddWindow*>(modal);
        QVERIFY(add);
        add->ui()->车牌号码编辑框->setText("新A00013");
        QTest::mouseClick(add->ui()->超级按钮1, Qt::LeftButton);
    });
    QTest::mouseClick(window.ui()->添加客户按钮1, Qt::LeftButton);
    QVERIFY(driver.done());
    // The new customer makes 13, and the list goes back to page 1 of 2 with the new customer
    // first.
    QCOMPARE(window.ui()->记录数量标签->text(), QStringLiteral("共 13 条记录"));
    QCOMPARE(window.ui()->页码标签->text(), QStringLiteral("第1页/共2页"));
    QCOMPARE(window.ui()->高级表格1->text(1, 2), QStringLiteral("新A00013"));
}

void CustomerListTest::current_row_is_highlighted()
{
    Shop shop;
    shop.add_customers(5);
    CustomerListWindow window;
    window.show();
    DataGrid* grid = window.ui()->高级表格1;
    // Making a cell current marks its whole row, from column 1 to column 7.
    grid->set_current_cell(2, 3);
    QCOMPARE(customer_list_marked_row(), 2);
    QCOMPARE(grid->background(2, 1), kGridHighlightColour);
    QCOMPARE(grid->background(2, 7), kGridHighlightColour);
    grid->set_current_cell(4, 1);
    // Moving the mark gives the old row the plain row colour again.
    QCOMPARE(grid->background(2, 1), kGridRowColour);
    QCOMPARE(grid->background(4, 5), kGridHighlightColour);
    QCOMPARE(customer_list_marked_row(), 4);
}

void CustomerListTest::click_marks_a_row_after_a_refill()
{
    Shop shop;
    for (int i = 1; i <= 12; ++i)
        shop.add_customer(QStringLiteral("%1A%2").arg(i % 2 ? "京" : "沪").arg(i));
    CustomerListWindow window;
    window.show();
    auto* ui = window.ui();
    DataGrid* grid = ui->高级表格1;
    click_cell(grid, 2, 3);
    QCOMPARE(customer_list_marked_row(), 2);
    QCOMPARE(grid->background(2, 3), kGridHighlightColour);

    // 查询 fills the list anew: no row stays marked, 修改 asks for one, and a click on the same
    // cell marks its row.
    ui->条件组合框2->setCurrentIndex(1);
    ui->查询条件编辑框->setText("沪A");
    QTest::mouseClick(ui->查询超级按钮, Qt::LeftButton);
    QCOMPARE(column(grid, 2), QStringList({"沪A12", "沪A10", "沪A8", "沪A6", "沪A4", "沪A2"}));
    // Filling the list anew clears both the current row and the marked row.
    QCOMPARE(grid->current_row(), -1);
    QCOMPARE(customer_list_marked_row(), -1);
    QCOMPARE(grid->background(2, 3), kGridRowColour);
    {
        test::ScriptedDialogs dialogs;
        dialogs.expect("请先选中要修改的行！");
        QTest::mouseClick(ui->修改客户按钮, Qt::LeftButton);
    }
    click_cell(grid, 2, 3);
    QCOMPARE(customer_list_marked_row(), 2);
    QCOMPARE(grid->background(2, 3), kGridHighlightColour);
    QString plate;
    test::ModalDriver driver([&plate](QWidget* modal) {
        auto* edit = qobject_cast<CustomerEditWindow*>(modal);
        QVERIFY(edit);
        plate = edit->ui()->车牌号码编辑框->text();
        edit->reject();
    });
    QTest::mouseClick(ui->修改客户按钮, Qt::LeftButton);
    QVERIFY(driver.done());
    // Grid row 2 of the search result is 沪A10, the row the modify window opened.
    QCOMPARE(plate, QStringLiteral("沪A10"));

    // After a change of page too.
    ui->条件组合框2->setCurrentIndex(0);
    click_cell(grid, 1, 2);
    click(ui->下一页标签);
    QCOMPARE(grid->current_row(), -1);
    QCOMPARE(customer_list_marked_row(), -1);
    click_cell(grid, 1, 2);
    QCOMPARE(customer_list_marked_row(), 1);
    QCOMPARE(grid->background(1, 2), kGridHighlightColour);
}

// For a person to look at: page 2 with a highlighted row, the same for a normal user, and the
// edit and view windows of one customer.
void CustomerListTest::screenshot()
{
    // Runs only when WF_SCREENSHOT_DIR names a folder. Otherwise it is skipped.
    const QString dir = qEnvironmentVariable("WF_SCREENSHOT_DIR");
    if (dir.isEmpty()) QSKIP("WF_SCREENSHOT_DIR not set");
    Shop shop;
    for (int i = 1; i <= 23; ++i)
        shop.add_customer(QStringLiteral("京A%1").arg(10000 + i * 37), QStringLiteral("客户%1").arg(i),
                          QStringLiteral("1390000%1").arg(1000 + i), QStringLiteral("大众捷达"));
    QVERIFY(shop.conn().execute("update khb set VIN = 'LFV2A21K8E4' || id, fdjhm = 'EA211' || id"));
    // Page 2 with row 3 marked, once for an administrator and once for a normal user, who sees
    // masked phones.
    for (bool admin : {true, false}) {
        Shop::set_administrator(admin);
        CustomerListWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        click(window.ui()->下一页标签);
        window.ui()->高级表格1->set_current_cell(3, 2);
        QVERIFY(window.grab().save(dir + (admin ? "/customer_list.png" : "/customer_list_user.png")));
    }
    Shop::set_administrator(true);
    // Both ids are set to 5 before the edit and view windows are built.
    app_state().edit_customer_id = app_state().view_customer_id = 5;
    CustomerEditWindow edit;
    edit.show();
    QVERIFY(edit.grab().save(dir + "/customer_edit.png"));
    CustomerViewWindow view;
    view.show();
    QVERIFY(view.grab().save(dir + "/customer_view.png"));
}

QTEST_MAIN(CustomerListTest)
#include "qtest_customer_list.moc"
