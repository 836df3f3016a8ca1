// The charge item list: the filter and the one page, the grid, rights, and modify, delete, add
// and the categories window opened from it; the category names shown after categories change
// through either 分类管理.
#include "app/charges/charge_category_window.h"
#include "app/charges/charge_item_edit_window.h"
#include "app/charges/charge_item_list_window.h"
#include "app/charges/charge_item_tree_window.h"
#include "app/charges/charge_windows.h"
#include "app/charges/service_item_list_window.h"
#include "app/shell/navigation.h"
#include "app/widgets/input_box_window.h"
#include "common/ini.h"
#include "common/run_directory.h"
#include "platform/grid/data_grid.h"
#include "tests/charges/charge_test_util.h"
#include "tests/support/other_program.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/support/widget_helpers.h"
#include "ui_ChargeCategoryWindow.h"
#include "ui_ChargeItemEditWindow.h"
#include "ui_ChargeItemListWindow.h"
#include "ui_ChargeItemTreeWindow.h"
#include "ui_InputBoxWindow.h"
#include "ui_ServiceItemListWindow.h"

#include <QAbstractItemView>
#include <QHeaderView>
#include <QListWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QtTest>

#include <functional>
#include <memory>

using namespace wf;
using charges_test::Shop;

// Exercises the charge item list window and the windows reached from it against a fresh Shop
// database per test: the item editor, the categories window, 开单's item tree and the service item
// list. The helpers below read grid columns and filter entries and drive modal windows.
// edit_categories and category_tool work the categories window through its toolbar and input box,
// save_in_editor saves through the editor's category drop-down, and chooser_tree builds the tree
// window to read what 开单 would offer. Grid row 0 is the header, so data rows count from 1. The
// last tests break database access, either by another program's exclusive transaction or by having
// no connection, and check the boxes each window shows.
class ChargeItemListTest : public QObject {
    Q_OBJECT

private slots:
    void init() { watchdog_ = std::make_unique<test::ModalWatchdog>(); }
    void cleanup() { watchdog_.reset(); }

    void filter_lists_by_category();
    void one_page_data();
    void one_page();
    void grid_layout_and_widths();
    void normal_user_only_looks();
    void modify_in_place();
    void modify_and_delete_need_the_marked_row();
    void delete_asks_first();
    void refused_delete_changes_nothing();
    void add_lists_the_new_item_first();
    void category_window_refills_the_filter();
    void new_category_names_its_items_data();
    void new_category_names_its_items();
    void categories_changed_while_modifying();
    void category_window_lists_all_anew();
    void opened_from_the_main_window();
    void read_broken_off_lists_nothing_data();
    void read_broken_off_lists_nothing();
    void without_database_names_the_cause_data();
    void without_database_names_the_cause();

private:
    std::unique_ptr<test::ModalWatchdog> watchdog_;
};

namespace {

// The WindowText role is the colour a label's text is drawn in, used here to see the greyed page
// links.
QColor text_colour(const QLabel* label) { return label->palette().color(QPalette::WindowText); }

// Column c of the data rows, top to bottom.
QStringList column(const DataGrid* grid, int c)
{
    QStringList out;
    // Starts at 1 to skip the header row, so an empty list gives an empty QStringList.
    for (int r = 1; r < grid->row_count(); ++r)
        out << grid->text(r, c);
    return out;
}

// Every entry of the filter, in order, including the leading - 查看全部 - entry.
QStringList filter_items(const QComboBox* combo)
{
    QStringList out;
    for (int i = 0; i < combo->count(); ++i)
        out << combo->itemText(i);
    return out;
}

// The user clicks a row of the list.
void click_row(DataGrid* grid, int row)
{
    // Model indexes leave out the header row that the grid counts as row 0, hence row - 1. The
    // click lands in the middle of the name column.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                      grid->visualRect(grid->model()->index(row - 1, 2)).center());
}

// The user clicks `trigger` (a 分类管理 button or link) and, in the categories window it opens,
// makes `edits` (through the toolbar and the input box), saves and closes it.
void edit_categories(QWidget* trigger, const std::function<void(ChargeCategoryWindow*)>& edits)
{
    // Runs once the click below has opened the categories window. edits works the window first,
    // then the save is expected to show its notice before the window is closed.
    test::ModalDriver driver([&](QWidget* modal) {
        auto* window = qobject_cast<ChargeCategoryWindow*>(modal);
        QVERIFY(window);
        edits(window);
        test::ScriptedDialogs dialogs;
        dialogs.expect(QStringLiteral("分类已保存"));
        QToolBar* toolbar = window->ui()->工具条1;
        // Toolbar actions are found by position, so reordering the toolbar's actions breaks this
        // helper and category_tool.
        QTest::mouseClick(toolbar->widgetForAction(toolbar->actions().at(8)), Qt::LeftButton);  // 保存
        dialogs.verify_done();
        modal->close();
    });
    // done() afterwards confirms that a modal window appeared and the callback ran.
    QTest::mouseClick(trigger, Qt::LeftButton);
    QVERIFY(driver.done());
}

// In the categories window: selects the category `name` (when given) and clicks the toolbar
// item `index` (1 增加, 2 修改, 3 删除); for 增加 and 修改 types `answer` into the input box.
void category_tool(ChargeCategoryWindow* window, const QString& name, int index,
                   const QString& answer = QString())
{
    QListWidget* list = window->ui()->列表框1;
    // An empty name leaves the window's current selection as it is, which 增加 uses.
    if (!name.isEmpty()) {
        const QList<QListWidgetItem*> found = list->findItems(name, Qt::MatchExactly);
        // The name must appear exactly once, so the click cannot pick the wrong entry.
        QCOMPARE(found.size(), 1);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(found[0]).center());
    }
    QToolBar* toolbar = window->ui()->工具条1;
    QWidget* button = toolbar->widgetForAction(toolbar->actions().at(index));
    // 删除 opens no input box here, so it is clicked without a driver.
    if (index == 3) {
        QTest::mouseClick(button, Qt::LeftButton);
        return;
    }
    // Meets the input box that 增加 and 修改 open, types the answer over its selected text, and
    // confirms.
    test::ModalDriver input([&](QWidget* modal) {
        auto* box = qobject_cast<InputBoxWindow*>(modal);
        QVERIFY(box);
        test::type_text(box->ui()->编辑框1, answer);  // replaces the selected initial text
        QTest::mouseClick(box->ui()->确定按钮, Qt::LeftButton);
    });
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(input.done());
}

// In the item editor: the user types the name, chooses the category from the drop-down list
// and saves; in add mode the question whether to add another is answered with `another`.
void save_in_editor(ChargeItemEditWindow* editor, const QString& name, const QString& category,
                    Answer another = Answer::no)
{
    auto* ui = editor->ui();
    // An empty name keeps what the editor loaded, which the modify tests use.
    if (!name.isEmpty()) {
        ui->编辑框1->setFocus();
        // Selecting all first makes the typed name replace any earlier one.
        ui->编辑框1->selectAll();
        test::type_text(ui->编辑框1, name);
    }
    ui->组合框1->setFocus();
    // The category is picked by clicking in the opened popup, the way a user picks it, rather than
    // by setCurrentIndex.
    ui->组合框1->showPopup();
    QAbstractItemView* popup = ui->组合框1->view();
    const int row = ui->组合框1->findText(category);
    QVERIFY(row >= 0);
    QTest::mouseClick(popup->viewport(), Qt::LeftButton, {},
                      popup->visualRect(popup->model()->index(row, 0)).center());
    QCOMPARE(ui->组合框1->currentText(), category);
    test::ScriptedDialogs dialogs;
    // The button text tells the mode: 保存 means modify, where success is a plain notice; otherwise
    // the add question is answered with another.
    if (ui->超级按钮1->text() == QStringLiteral("保存"))
        dialogs.expect(QStringLiteral("修改完成"));
    else
        dialogs.expect(QStringLiteral("已添加收费项目完成,是否继续添加？"), another);
    QTest::mouseClick(ui->超级按钮1, Qt::LeftButton);
    dialogs.verify_done();
}

// The charge item tree of 开单 as it is built now: "category" for each category node, and
// "category: item text" for each item under it.
QStringList chooser_tree()
{
    // Built and shown anew on every call, so it reflects the database at that moment.
    ChargeItemTreeWindow chooser;
    chooser.show();
    QStringList out;
    QTreeWidget* tree = chooser.ui()->树型框1;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* node = tree->topLevelItem(i);
        out << node->text(0);
        for (int c = 0; c < node->childCount(); ++c)
            out << node->text(0) + QStringLiteral(": ") + node->child(c)->text(0);
    }
    return out;
}

}  // namespace

void ChargeItemListTest::filter_lists_by_category()
{
    Shop shop;
    QVERIFY(shop.ok());
    // The filter follows the second argument, not the order of adding, so 维修 with 1 comes before
    // 保养 with 2.
    const int care = shop.add_category(QStringLiteral("保养"), 2);
    const int repair = shop.add_category(QStringLiteral("维修"), 1);
    shop.add_item(QStringLiteral("机油"), care, 12.35, QStringLiteral("5W-30"), QStringLiteral("桶"));
    shop.add_item(QStringLiteral("刹车片"), repair, 12.5);
    shop.add_item(QStringLiteral("机滤"), care, 30);
    shop.add_item(QStringLiteral("雨刮"), 42, 20);  // its category is gone

    ChargeItemListWindow window;
    window.show();
    auto* ui = window.ui();
    DataGrid* grid = ui->高级表格1;
    QCOMPARE(window.windowTitle(), QStringLiteral("收费项目管理"));
    QCOMPARE(filter_items(ui->组合框1), QStringList({"- 查看全部 -", "维修", "保养"}));
    QCOMPARE(ui->组合框1->currentIndex(), 0);
    // All, newest first.
    QCOMPARE(column(grid, 2), QStringList({"雨刮", "机滤", "刹车片", "机油"}));
    // Column 0 numbers the listed rows from 1, and column 7 holds each item's id, newest first.
    QCOMPARE(column(grid, 0), QStringList({"1", "2", "3", "4"}));
    // Column 1 is "分类 - " followed by the category name, which is empty for the item whose
    // category is missing.
    QCOMPARE(column(grid, 1), QStringList({"分类 - ", "分类 - 保养", "分类 - 维修", "分类 - 保养"}));
    // Prices are shown with two decimals: 12.5 becomes 12.50, 20 becomes 20.00.
    QCOMPARE(column(grid, 5), QStringList({"20.00", "30.00", "12.50", "12.35"}));
    QCOMPARE(column(grid, 7), QStringList({"4", "3", "2", "1"}));
    QCOMPARE(grid->text(4, 3), QStringLiteral("5W-30"));
    QCOMPARE(grid->text(4, 4), QStringLiteral("桶"));
    // The count label counts the listed rows.
    QCOMPARE(ui->记录数量标签->text(), QStringLiteral("共 4 条记录"));

    ui->组合框1->setCurrentIndex(2);  // 保养
    QCOMPARE(column(grid, 2), QStringList({"机滤", "机油"}));
    QCOMPARE(ui->记录数量标签->text(), QStringLiteral("共 2 条记录"));
    // Only the item of 维修 remains, with no empty row left over.
    ui->组合框1->setCurrentIndex(1);  // 维修
    QCOMPARE(column(grid, 2), QStringList({"刹车片"}));
    ui->组合框1->setCurrentIndex(0);
    QCOMPARE(column(grid, 2), QStringList({"雨刮", "机滤", "刹车片", "机油"}));
}

void ChargeItemListTest::one_page_data()
{
    QTest::addColumn<int>("items");
    QTest::addColumn<QString>("count_text");
    QTest::addColumn<QString>("page_text");
    QTest::newRow("none") << 0 << "共 0 条记录" << "第1页/共1页";  // the page text stays as it was
    // 50 items still fit on the one page.
    QTest::newRow("50 on one page") << 50 << "共 50 条记录" << "第1页/共1页";
}

void ChargeItemListTest::one_page()
{
    QFETCH(int, items);
    QFETCH(QString, count_text);
    QFETCH(QString, page_text);
    Shop shop;
    QVERIFY(shop.ok());
    const int care = shop.add_category(QStringLiteral("保养"), 1);
    for (int i = 1; i <= items; ++i)
        shop.add_item(QStringLiteral("项目%1").arg(i), care, i);
    ChargeItemListWindow window;
    window.show();
    auto* ui = window.ui();
    DataGrid* grid = ui->高级表格1;
    // row_count includes the header row, hence items + 1.
    QCOMPARE(grid->row_count(), items + 1);
    QCOMPARE(ui->记录数量标签->text(), count_text);
    QCOMPARE(ui->页码标签->text(), page_text);
    if (items > 0) {
        // The last grid row is the first item added, numbered items in column 0, because the list
        // is newest first.
        QCOMPARE(grid->text(items, 0), QString::number(items));
        QCOMPARE(grid->text(items, 2), QStringLiteral("项目1"));
        // With one page, both page links are disabled and drawn in grey (128, 128, 128).
        for (QLabel* link : {ui->上一页标签, ui->下一页标签}) {
            QVERIFY(!link->isEnabled());
            QCOMPARE(text_colour(link), QColor(128, 128, 128));
        }
        // The price is right-aligned in the ten data rows the grid is laid out with only.
        for (int row = 1; row <= items; ++row) {
            const bool right = grid->item(row - 1, 5)->textAlignment() & Qt::AlignRight;
            QVERIFY2(right == (row <= 10), qPrintable(QString::number(row)));
        }
    }
}

void ChargeItemListTest::grid_layout_and_widths()
{
    Shop shop;
    QVERIFY(shop.ok());
    // Category 0 is one the shop does not have; only the layout is checked here.
    shop.add_item(QStringLiteral("机油"), 0, 12.35);
    const QString ini = run_path(QStringLiteral("position.ini"));
    // Section grd4 of position.ini holds the column widths under keys counted from 1: key 3 sets
    // column 2 to 300, and key 4 gives column 3 a text that is not a number, which the window
    // shows as width 0.
    QVERIFY(ini_write_string(ini, QStringLiteral("grd4"), QStringLiteral("3"), QStringLiteral("300")));
    QVERIFY(ini_write_string(ini, QStringLiteral("grd4"), QStringLiteral("4"), QStringLiteral("wide")));
    {
        ChargeItemListWindow window;
        window.show();
        DataGrid* grid = window.ui()->高级表格1;
        QCOMPARE(grid->col_count(), 8);
        QCOMPARE(column(grid, 0).size(), 1);
        const QStringList titles = {"序号", "分类", "收费项目名称", "规格型号", "单位", "单价", "备注", ""};
        // Column 7, the id column, has width 0, so it is not seen.
        const QList<int> widths = {50, 150, 300, 0, 100, 120, 200, 0};
        for (int c = 0; c < 8; ++c) {
            QCOMPARE(grid->text(0, c), titles[c]);
            QCOMPARE(grid->col_width(c), widths[c]);
            QCOMPARE(grid->background(0, c), QColor(216, 226, 226));
        }
        // The price of the one data row is right-aligned.
        QVERIFY(grid->item(0, 5)->textAlignment() & Qt::AlignRight);
        // The list cannot be edited in the grid; changes go through the editor.
        QVERIFY(!grid->is_editable());
        grid->horizontalHeader()->resizeSection(6, 260);  // as a drag does
    }
    // Once the window is gone, the new width of column 6 is found under key 7, one more than the
    // column.
    QCOMPARE(ini_read_string(ini, QStringLiteral("grd4"), QStringLiteral("7"), QString()), QStringLiteral("260"));
    ChargeItemListWindow again;
    // A new window takes the saved width.
    QCOMPARE(again.ui()->高级表格1->col_width(6), 260);
}

void ChargeItemListTest::normal_user_only_looks()
{
    Shop shop;
    QVERIFY(shop.ok());
    const int care = shop.add_category(QStringLiteral("保养"), 1);
    shop.add_item(QStringLiteral("机油"), care, 12.35);
    shop.add_item(QStringLiteral("刹车片"), 0, 12.5);
    // Set before the window is built, because the rights are applied when it opens.
    Shop::set_administrator(false);
    ChargeItemListWindow window;
    window.show();
    auto* ui = window.ui();
    // The four changing buttons are disabled, while the list and its filter still work.
    for (QPushButton* button :
         {ui->分类管理按钮, ui->添加收费项目按钮, ui->修改收费项目按钮, ui->删除收费项目按钮})
        QVERIFY(!button->isEnabled());
    QCOMPARE(column(ui->高级表格1, 2), QStringList({"刹车片", "机油"}));
    ui->组合框1->setCurrentIndex(1);
    QCOMPARE(column(ui->高级表格1, 2), QStringList({"机油"}));
    // Even when reached, deleting does nothing for a normal user.
    QVERIFY(!window.delete_charge_item(QStringLiteral("1")));
    // No row was removed.
    QCOMPARE(shop.value(QStringLiteral("select count(*) from sfxmlb")), QStringLiteral("2"));
}

void ChargeItemListTest::modify_in_place()
{
    Shop shop;
    QVERIFY(shop.ok());
    const int care = shop.add_category(QStringLiteral("保养"), 1);
    const int oil = shop.add_item(QStringLiteral("机油"), care, 12.35);
    shop.add_item(QStringLiteral("机滤"), care, 30);
    shop.add_item(QStringLiteral("刹车片"), 0, 12.5);
    // The marked row is kept in app_state from one opening of the list to the next, so it is reset
    // here.
    app_state().charge_item_marked_row = 0;
    ChargeItemListWindow window;
    window.show();
    auto* ui = window.ui();
    ui->组合框1->setCurrentIndex(1);
    DataGrid* grid = ui->高级表格1;
    // Under the 保养 filter the rows are 机滤 then 机油, so row 2 is 机油.
    click_row(grid, 2);
    QCOMPARE(app_state().charge_item_marked_row, 2);
    // The clicked row is marked in app_state and painted with the highlight colour.
    QCOMPARE(grid->background(2, 1), kGridHighlightColour);

    test::ModalDriver driver([&](QWidget* modal) {
        auto* editor = qobject_cast<ChargeItemEditWindow*>(modal);
        QVERIFY(editor);
        // In modify mode the editor is opened as a child of the list, whereas
        // add_lists_the_new_item_first sees no parent for add.
        QCOMPARE(editor->parentWidget(), static_cast<QWidget*>(&window));
        QCOMPARE(editor->windowTitle(), QStringLiteral("修改收费项目"));
        QCOMPARE(editor->ui()->编辑框1->text(), QStringLiteral("机油"));
        editor->ui()->编辑框1->setText(QStringLiteral("全合成机油"));
        editor->ui()->编辑框5->setText(QStringLiteral("88"));
        test::ScriptedDialogs dialogs;
        dialogs.expect(QStringLiteral("修改完成"));
        QTest::mouseClick(editor->ui()->超级按钮1, Qt::LeftButton);
    });
    QTest::mouseClick(ui->修改收费项目按钮, Qt::LeftButton);
    QVERIFY(driver.done());
    // The mode is back to 0 once the editor closes, so the next editor opens in add mode.
    QCOMPARE(app_state().item_edit_mode, 0);
    // Listed again under the same filter, the item in its place.
    QCOMPARE(ui->组合框1->currentIndex(), 1);
    QCOMPARE(column(grid, 2), QStringList({"机滤", "全合成机油"}));
    // The new price appears with two decimals.
    QCOMPARE(grid->text(2, 5), QStringLiteral("88.00"));
    QCOMPARE(shop.value(QStringLiteral("select xmmc from sfxmlb where id = ?"), {oil}), QStringLiteral("全合成机油"));
}

void ChargeItemListTest::modify_and_delete_need_the_marked_row()
{
    Shop shop;
    QVERIFY(shop.ok());
    shop.add_item(QStringLiteral("机油"), 0, 12.35);
    shop.add_item(QStringLiteral("机滤"), 0, 30);
    app_state().charge_item_marked_row = 2;  // from an earlier opening
    ChargeItemListWindow window;
    window.show();
    auto* ui = window.ui();
    // No row clicked yet: nothing opens, nothing is asked.
    test::ModalWatchdog watchdog(1);
    // The stale marked row is not enough: a row must be clicked in this window first.
    QTest::mouseClick(ui->修改收费项目按钮, Qt::LeftButton);
    QTest::mouseClick(ui->删除收费项目按钮, Qt::LeftButton);
    QCOMPARE(watchdog.closed(), 0);
    QCOMPARE(shop.value(QStringLiteral("select count(*) from sfxmlb")), QStringLiteral("2"));
}

void ChargeItemListTest::delete_asks_first()
{
    Shop shop;
    QVERIFY(shop.ok());
    shop.add_item(QStringLiteral("机油"), 0, 12.35);
    const int filter_id = shop.add_item(QStringLiteral("机滤"), 0, 30);
    ChargeItemListWindow window;
    window.show();
    auto* ui = window.ui();
    DataGrid* grid = ui->高级表格1;
    // Row 1 is 机滤, the newest item.
    click_row(grid, 1);
    {
        test::ScriptedDialogs dialogs;
        // Answering no leaves the list and the table as they were.
        dialogs.expect(QStringLiteral("真的要删除 \"机滤\" 吗？"), Answer::no);
        QTest::mouseClick(ui->删除收费项目按钮, Qt::LeftButton);
        dialogs.verify_done();
        QCOMPARE(dialogs.boxes().size(), 1);
        QCOMPARE(dialogs.box(0).title, QStringLiteral("询问"));
        QCOMPARE(dialogs.box(0).icon, Icon::question);
        QCOMPARE(dialogs.box(0).buttons, Buttons::yes_no);
    }
    QCOMPARE(column(grid, 2), QStringList({"机滤", "机油"}));
    {
        test::ScriptedDialogs dialogs;
        dialogs.expect(QStringLiteral("真的要删除 \"机滤\" 吗？"), Answer::yes);
        // After yes, a 成功 notice follows, and the list is read again without the item.
        dialogs.expect(QStringLiteral("删除完成"));
        QTest::mouseClick(ui->删除收费项目按钮, Qt::LeftButton);
        dialogs.verify_done();
        QCOMPARE(dialogs.boxes().size(), 2);
        QCOMPARE(dialogs.box(1).title, QStringLiteral("成功"));
    }
    QCOMPARE(column(grid, 2), QStringList({"机油"}));
    QCOMPARE(shop.value(QStringLiteral("select count(*) from sfxmlb where id = ?"), {filter_id}), QStringLiteral("0"));
}

void ChargeItemListTest::refused_delete_changes_nothing()
{
    Shop shop;
    QVERIFY(shop.ok());
    shop.add_item(QStringLiteral("机油"), 0, 12.35);
    // The database now rejects deletes on the table.
    QVERIFY(shop.refuse(QStringLiteral("sfxmlb"), QStringLiteral("delete")));
    ChargeItemListWindow window;
    window.show();
    auto* ui = window.ui();
    click_row(ui->高级表格1, 1);
    {
        test::ScriptedDialogs dialogs;
        dialogs.expect(QStringLiteral("真的要删除 \"机油\" 吗？"), Answer::yes);
        // The question is answered yes and the error box ok. The error text carries the database's
        // message in its middle, so only its start and end are checked.
        dialogs.answer(Answer::ok);
        QTest::mouseClick(ui->删除收费项目按钮, Qt::LeftButton);
        QCOMPARE(dialogs.boxes().size(), 2);
        const auto box = dialogs.box(1);
        QVERIFY2(box.text.startsWith(QStringLiteral("删除收费项目失败！下面是错误信息！\r\n")), qPrintable(box.text));
        QVERIFY2(box.text.endsWith(QStringLiteral("\r\n数据不符合数据库的规则，没有保存。")), qPrintable(box.text));
        QCOMPARE(box.title, QStringLiteral("删除失败"));
        QCOMPARE(box.icon, Icon::error);
    }
    // The row stays listed and in the table.
    QCOMPARE(column(ui->高级表格1, 2), QStringList({"机油"}));
    QCOMPARE(shop.value(QStringLiteral("select count(*) from sfxmlb")), QStringLiteral("1"));
}

void ChargeItemListTest::add_lists_the_new_item_first()
{
    Shop shop;
    QVERIFY(shop.ok());
    const int care = shop.add_category(QStringLiteral("保养"), 1);
    shop.add_category(QStringLiteral("维修"), 2);
    shop.add_item(QStringLiteral("机油"), care, 12.35);
    ChargeItemListWindow window;
    window.show();
    auto* ui = window.ui();
    ui->组合框1->setCurrentIndex(2);  // 维修: empty
    test::ModalDriver driver([&](QWidget* modal) {
        auto* editor = qobject_cast<ChargeItemEditWindow*>(modal);
        QVERIFY(editor);
        // In add mode the editor has no parent.
        QVERIFY(!editor->parentWidget());
        QCOMPARE(editor->windowTitle(), QStringLiteral("添加收费项目"));
        editor->ui()->编辑框1->setText(QStringLiteral("刹车片"));
        // The editor's category box has no 查看全部 entry, so index 1 there is 维修.
        editor->ui()->组合框1->setCurrentIndex(1);
        test::ScriptedDialogs dialogs;
        dialogs.expect(QStringLiteral("已添加收费项目完成,是否继续添加？"), Answer::no);
        QTest::mouseClick(editor->ui()->超级按钮1, Qt::LeftButton);
    });
    QTest::mouseClick(ui->添加收费项目按钮, Qt::LeftButton);
    QVERIFY(driver.done());
    // After adding, the filter is reset to all, so the new item shows as the first row even though
    // the filter stood on 维修.
    QCOMPARE(ui->组合框1->currentIndex(), 0);
    QCOMPARE(column(ui->高级表格1, 2), QStringList({"刹车片", "机油"}));
    QCOMPARE(column(ui->高级表格1, 1), QStringList({"分类 - 维修", "分类 - 保养"}));
}

void ChargeItemListTest::category_window_refills_the_filter()
{
    Shop shop;
    QVERIFY(shop.ok());
    shop.add_category(QStringLiteral("保养"), 1);
    ChargeItemListWindow window;
    window.show();
    auto* ui = window.ui();
    ui->组合框1->setCurrentIndex(1);
    test::ModalDriver driver([&](QWidget* modal) {
        QVERIFY(qobject_cast<ChargeCategoryWindow*>(modal));
        // The categories window is opened without a parent.
        QVERIFY(!modal->parentWidget());
        shop.add_category(QStringLiteral("维修"), 2);  // as if saved there
        modal->close();
    });
    QTest::mouseClick(ui->分类管理按钮, Qt::LeftButton);
    QVERIFY(driver.done());
    // The filter is filled again from the database, and the selection is reset to all.
    QCOMPARE(filter_items(ui->组合框1), QStringList({"- 查看全部 -", "保养", "维修"}));
    QCOMPARE(ui->组合框1->currentIndex(), 0);
}

void ChargeItemListTest::new_category_names_its_items_data()
{
    QTest::addColumn<bool>("from_editor");
    QTest::newRow("分类管理 of the list") << false;
    QTest::newRow("分类管理 of the editor") << true;
}

// A new shop's first steps: an empty price list, a category made through either 分类管理 and
// two items added in it. The list names the category at once, and 开单 offers the items.
void ChargeItemListTest::new_category_names_its_items()
{
    QFETCH(bool, from_editor);
    Shop shop;
    QVERIFY(shop.ok());
    ChargeItemListWindow window;
    window.show();
    auto* ui = window.ui();
    QCOMPARE(filter_items(ui->组合框1), QStringList({"- 查看全部 -"}));
    // Clicks 增加 with nothing selected and names the new category 清洗.
    const auto make_category = [](ChargeCategoryWindow* categories) {
        category_tool(categories, QString(), 1, QStringLiteral("清洗"));
    };
    // The list's button is used before the editor opens; the editor's 标签1 is used inside the
    // editor's own modal below.
    if (!from_editor)
        edit_categories(ui->分类管理按钮, make_category);

    test::ModalDriver editor_driver([&](QWidget* modal) {
        auto* editor = qobject_cast<ChargeItemEditWindow*>(modal);
        QVERIFY(editor);
        if (from_editor)
            edit_categories(editor->ui()->标签1, make_category);
        // The yes answer keeps the editor open for the second item. Its category was cleared, so
        // save_in_editor picks it again.
        save_in_editor(editor, QStringLiteral("机身清洗"), QStringLiteral("清洗"), Answer::yes);
        save_in_editor(editor, QStringLiteral("机身打蜡"), QStringLiteral("清洗"), Answer::no);
    });
    QTest::mouseClick(ui->添加收费项目按钮, Qt::LeftButton);
    QVERIFY(editor_driver.done());

    // The two rows must carry the new category's id.
    const QString category = shop.value(QStringLiteral("select id from xmfl where flmc = '清洗'"));
    QCOMPARE(shop.rows(QStringLiteral("select xmmc, flid from sfxmlb order by id")),
             QStringList({"机身清洗|" + category, "机身打蜡|" + category}));
    QCOMPARE(filter_items(ui->组合框1), QStringList({"- 查看全部 -", "清洗"}));
    QCOMPARE(ui->组合框1->currentIndex(), 0);
    QCOMPARE(column(ui->高级表格1, 2), QStringList({"机身打蜡", "机身清洗"}));
    QCOMPARE(column(ui->高级表格1, 1), QStringList({"分类 - 清洗", "分类 - 清洗"}));
    // The empty list had removed the laid-out rows; the prices are right-aligned all the same.
    for (int row = 1; row <= 2; ++row)
        QVERIFY(ui->高级表格1->item(row - 1, 5)->textAlignment() & Qt::AlignRight);
    // Index 1 is the only real category, and it lists both items.
    ui->组合框1->setCurrentIndex(1);
    QCOMPARE(column(ui->高级表格1, 2), QStringList({"机身打蜡", "机身清洗"}));
    // The chooser shows 0.00 for both items because save_in_editor sets no price.
    QCOMPARE(chooser_tree(), QStringList({"清洗", "清洗: 机身清洗    0.00", "清洗: 机身打蜡    0.00"}));
}

// Categories renamed, added and deleted through the editor's 分类管理 while an item is being
// modified: the list, still on its category, shows the names as they are now.
void ChargeItemListTest::categories_changed_while_modifying()
{
    Shop shop;
    QVERIFY(shop.ok());
    const int wash = shop.add_category(QStringLiteral("清洗"), 1);
    shop.add_category(QStringLiteral("其他"), 2);
    shop.add_item(QStringLiteral("机身清洗"), wash, 30);
    shop.add_item(QStringLiteral("内饰清洗"), wash, 80);
    app_state().charge_item_marked_row = 0;
    ChargeItemListWindow window;
    window.show();
    auto* ui = window.ui();
    ui->组合框1->setCurrentIndex(1);  // 清洗
    click_row(ui->高级表格1, 1);       // 内饰清洗

    test::ModalDriver driver([&](QWidget* modal) {
        auto* editor = qobject_cast<ChargeItemEditWindow*>(modal);
        QVERIFY(editor);
        edit_categories(editor->ui()->标签1, [](ChargeCategoryWindow* categories) {
            // 清洗 is renamed to 洗车, 其他 is deleted and 美容 is added, all in one save.
            category_tool(categories, QStringLiteral("清洗"), 2, QStringLiteral("洗车"));
            category_tool(categories, QStringLiteral("其他"), 3);
            category_tool(categories, QString(), 1, QStringLiteral("美容"));
        });
        // The renamed category is picked by its new name, and the empty name keeps 内饰清洗 as loaded.
        save_in_editor(editor, QString(), QStringLiteral("洗车"));
    });
    QTest::mouseClick(ui->修改收费项目按钮, Qt::LeftButton);
    QVERIFY(driver.done());
    QCOMPARE(filter_items(ui->组合框1), QStringList({"- 查看全部 -", "洗车", "美容"}));
    // The filter stays on the renamed category, now shown under its new text.
    QCOMPARE(ui->组合框1->currentText(), QStringLiteral("洗车"));
    QCOMPARE(column(ui->高级表格1, 2), QStringList({"内饰清洗", "机身清洗"}));
    QCOMPARE(column(ui->高级表格1, 1), QStringList({"分类 - 洗车", "分类 - 洗车"}));

    // The category the filter stood on is deleted meanwhile: the list shows all.
    click_row(ui->高级表格1, 1);
    test::ModalDriver again([&](QWidget* modal) {
        auto* editor = qobject_cast<ChargeItemEditWindow*>(modal);
        QVERIFY(editor);
        edit_categories(editor->ui()->标签1, [](ChargeCategoryWindow* categories) {
            category_tool(categories, QStringLiteral("洗车"), 3);
        });
        // Moves 内饰清洗 to 美容 after 洗车 has been deleted.
        save_in_editor(editor, QString(), QStringLiteral("美容"));
    });
    QTest::mouseClick(ui->修改收费项目按钮, Qt::LeftButton);
    QVERIFY(again.done());
    QCOMPARE(filter_items(ui->组合框1), QStringList({"- 查看全部 -", "美容"}));
    QCOMPARE(ui->组合框1->currentIndex(), 0);
    QCOMPARE(column(ui->高级表格1, 2), QStringList({"内饰清洗", "机身清洗"}));
    // 机身清洗 still points at the deleted 洗车 and so shows no category name.
    QCOMPARE(column(ui->高级表格1, 1), QStringList({"分类 - 美容", "分类 - "}));
}

// Back from the list's own 分类管理 the filter shows all again, and so does the list, with the
// categories' names as saved: renamed ones by their new name, items of a deleted one without
// a name. 开单's chooser follows the same names and no longer offers the deleted category's
// items.
void ChargeItemListTest::category_window_lists_all_anew()
{
    Shop shop;
    QVERIFY(shop.ok());
    const int wash = shop.add_category(QStringLiteral("清洗"), 1);
    const int wax = shop.add_category(QStringLiteral("打蜡"), 2);
    shop.add_item(QStringLiteral("机身清洗"), wash, 30);
    shop.add_item(QStringLiteral("机身打蜡"), wax, 120);
    ChargeItemListWindow window;
    window.show();
    auto* ui = window.ui();
    ui->组合框1->setCurrentIndex(1);  // 清洗
    QCOMPARE(column(ui->高级表格1, 2), QStringList({"机身清洗"}));

    edit_categories(ui->分类管理按钮, [](ChargeCategoryWindow* categories) {
        category_tool(categories, QStringLiteral("清洗"), 2, QStringLiteral("洗车"));
        category_tool(categories, QStringLiteral("打蜡"), 3);
    });
    // The renamed 洗车 remains, and the deleted 打蜡 is gone from the filter.
    QCOMPARE(filter_items(ui->组合框1), QStringList({"- 查看全部 -", "洗车"}));
    QCOMPARE(ui->组合框1->currentIndex(), 0);
    QCOMPARE(column(ui->高级表格1, 2), QStringList({"机身打蜡", "机身清洗"}));
    // 机身打蜡 shows no name because its category was deleted.
    QCOMPARE(column(ui->高级表格1, 1), QStringList({"分类 - ", "分类 - 洗车"}));
    QCOMPARE(ui->记录数量标签->text(), QStringLiteral("共 2 条记录"));
    // The deleted category's item keeps its category id.
    QCOMPARE(shop.value(QStringLiteral("select flid from sfxmlb where xmmc = '机身打蜡'")), QString::number(wax));
    // The chooser shows 洗车 under its new name and leaves out 机身打蜡, whose category was deleted.
    QCOMPARE(chooser_tree(), QStringList({"洗车", "洗车: 机身清洗    30.00"}));
}

void ChargeItemListTest::opened_from_the_main_window()
{
    Shop shop;
    QVERIFY(shop.ok());
    // Registration is what lets open_destination find the list window for its destination.
    register_charge_windows();
    test::ModalDriver driver([](QWidget* modal) {
        QVERIFY(qobject_cast<ChargeItemListWindow*>(modal));
        modal->close();
    });
    // Opened with no opener widget, as from the main window.
    QVERIFY(open_destination(Destination::ChargeItemList, nullptr));
    QVERIFY(driver.done());
    // Leaves no opener behind for later tests.
    set_opener(Destination::ChargeItemList, nullptr);
}

void ChargeItemListTest::read_broken_off_lists_nothing_data()
{
    QTest::addColumn<QString>("window");
    // One row per window that reads a list when it opens. The modify row also sets up the editor
    // to load an item.
    for (const char* window : {"item list", "categories", "item editor", "item editor modify", "item tree",
                               "service items"})
        QTest::newRow(window) << QString::fromLatin1(window);
}

void ChargeItemListTest::read_broken_off_lists_nothing()
{
    // Another program holds the file while the window reads its list: the window says so once,
    // with the cause, and offers nothing of the list; the item editor does not store its empty
    // boxes over the item it could not read.
    QFETCH(QString, window);
    Shop shop;
    const int oil = shop.add_category(QStringLiteral("机油"), 1);
    const int item = shop.add_item(QStringLiteral("长城机油"), oil, 45, QStringLiteral("4L"));
    QVERIFY(item > 0);
    QVERIFY(shop.conn().execute(QStringLiteral("insert into fwxm (xmmc, bybj) values ('常规保养', 1)")));
    AppState& st = app_state();
    if (window == QLatin1String("item editor modify")) {
        st.item_edit_mode = 1;
        st.item_edit_id = item;
        st.item_edit_caption = QStringLiteral("修改收费项目");
    }
    // A busy timeout of 0 makes a read fail at once against the lock instead of waiting.
    shop.conn().set_busy_timeout(0);
    // The second connection opens the same database file with the same cipher page size as the
    // shop's connection.
    test::OtherProgram other(shop.dir().database_path(), shop.conn().cipher_page_size());
    QVERIFY(other.ok());
    test::wait_for_user();
    // The test goes on only if the other connection's exclusive transaction began. The windows
    // below read while it is held.
    QCOMPARE(other.run("BEGIN EXCLUSIVE"), SQLITE_OK);

    std::unique_ptr<QDialog> dialog;
    std::function<int()> offered;  // entries of the list the window offers
    {
        test::ScriptedDialogs dialogs;
        dialogs.expect(QStringLiteral("查询出错\r\n另一台电脑或程序正在使用数据库，请稍后再试。"));
        if (window == QLatin1String("item list")) {
            auto* w = new ChargeItemListWindow;
            dialog.reset(w);
            offered = [w] {
                const DataGrid* grid = w->ui()->高级表格1;
                int n = w->ui()->组合框1->count() - 1;  // past "- 查看全部 -"
                for (int r = 1; r < grid->row_count(); ++r)
                    n += grid->text(r, 7).isEmpty() ? 0 : 1;
                return n;
            };
        } else if (window == QLatin1String("categories")) {
            auto* w = new ChargeCategoryWindow(nullptr);
            dialog.reset(w);
            offered = [w] { return int(w->ui()->列表框1->count()); };
        } else if (window.startsWith(QLatin1String("item editor"))) {
            auto* w = new ChargeItemEditWindow;
            dialog.reset(w);
            // A filled name box counts as offered, because in the modify case it would hold the
            // item that was read.
            offered = [w] { return w->ui()->组合框1->count() + (w->ui()->编辑框1->text().isEmpty() ? 0 : 1); };
        } else if (window == QLatin1String("item tree")) {
            auto* w = new ChargeItemTreeWindow(nullptr, {});
            dialog.reset(w);
            w->show();
            offered = [w] {
                // Top-level nodes plus the items the tree window keeps in app_state.
                return w->ui()->树型框1->topLevelItemCount() + int(app_state().charge_tree_charge_items.size());
            };
        } else {
            auto* w = new ServiceItemListWindow;
            dialog.reset(w);
            // The header row is not counted.
            offered = [w] { return w->ui()->高级表格1->row_count() - 1; };
        }
        // Each window is built inside this scope, so its one error box, titled 错误, is matched
        // against the expected text.
        QCOMPARE(dialogs.boxes().size(), 1);
        QCOMPARE(dialogs.box(0).title, QStringLiteral("错误"));
    }
    QCOMPARE(offered(), 0);
    // The lock is released, so any later failure is not caused by it.
    QCOMPARE(other.run("COMMIT"), SQLITE_OK);
    test::wait_for_user();

    // Even with the lock gone, saving over the item the editor could not read must fail.
    if (window == QLatin1String("item editor modify")) {
        auto* w = static_cast<ChargeItemEditWindow*>(dialog.get());
        w->show();
        w->ui()->编辑框1->setText(QStringLiteral("改过的名字"));
        {
            test::ScriptedDialogs dialogs;
            dialogs.answer(Answer::ok);
            // save_charge_item returns false, and the stored row keeps its name, size and price.
            QVERIFY(!w->save_charge_item());
            QCOMPARE(dialogs.boxes().size(), 1);
            QVERIFY2(dialogs.box(0).text.startsWith(QStringLiteral("修改收费项目失败！下面是错误信息！\r\n")),
                     qPrintable(dialogs.box(0).text));
            QCOMPARE(dialogs.box(0).title, QStringLiteral("保存失败"));
        }
        QVERIFY(w->isVisible());
        QCOMPARE(w->ui()->编辑框1->text(), QStringLiteral("改过的名字"));
        QCOMPARE(shop.rows(QStringLiteral("select xmmc, ggxh, dj from sfxmlb")),
                 QStringList{QStringLiteral("长城机油|4L|45.00000000")});
    }
}

void ChargeItemListTest::without_database_names_the_cause_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("message");
    QTest::newRow("item list, delete") << "item list" << "删除收费项目失败！下面是错误信息！";
    QTest::newRow("service items, delete") << "service items" << "删除服务项目失败！下面是错误信息！";
    QTest::newRow("item editor, add") << "item editor" << "添加收费项目失败！下面是错误信息！";
    QTest::newRow("categories, save") << "categories" << "保存分类失败！下面是错误信息！";
}

void ChargeItemListTest::without_database_names_the_cause()
{
    // No shared connection: the window's read says so when it opens, and its write gives the
    // window's own failure message followed by the same cause, never the message alone.
    QFETCH(QString, window);
    QFETCH(QString, message);
    const QString not_open = QStringLiteral("数据库没有打开。");
    // A run directory without files, and reset_app_state, leave no shared connection, as the check
    // below confirms.
    test::TestRunDir dir(test::TestRunDir::Options::without_files());
    reset_app_state();
    Shop::set_administrator(true);
    QCOMPARE(app_state().shared_connection, nullptr);

    test::ScriptedDialogs dialogs;
    // The first box comes from the read when the window opens, the second from the write the test
    // then asks for.
    dialogs.expect(QStringLiteral("查询出错\r\n") + not_open);
    dialogs.expect(with_cause(message, not_open));
    if (window == QLatin1String("item list")) {
        ChargeItemListWindow w;
        QCOMPARE(dialogs.boxes().size(), 1);
        // No row can be chosen without a database; the deletion itself is what is asked.
        QVERIFY(!w.delete_charge_item(QStringLiteral("1")));
    } else if (window == QLatin1String("service items")) {
        ServiceItemListWindow w;
        QCOMPARE(dialogs.boxes().size(), 1);
        DataGrid* grid = w.ui()->高级表格1;
        // With no database the list is empty, so a row with "1" in column 0 is added by hand and
        // made current before 按钮2 is clicked.
        const int row = grid->append_row();
        grid->set_text(row, 0, QStringLiteral("1"));
        grid->set_current_cell(row, 1);
        QTest::mouseClick(w.ui()->按钮2, Qt::LeftButton);
        QCOMPARE(grid->row_count(), 2);  // the row of a record not deleted stays
    } else if (window == QLatin1String("item editor")) {
        ChargeItemEditWindow w;
        QCOMPARE(dialogs.boxes().size(), 1);
        w.ui()->编辑框1->setText(QStringLiteral("机油"));
        // The category box is filled by hand because reading the categories failed.
        w.ui()->组合框1->addItem(QStringLiteral("保养"), 1);
        w.ui()->组合框1->setCurrentIndex(0);
        QVERIFY(!w.save_charge_item());
        QCOMPARE(w.ui()->编辑框1->text(), QStringLiteral("机油"));
    } else {
        ChargeCategoryWindow w(nullptr);
        QCOMPARE(dialogs.boxes().size(), 1);
        // Feeds the name 保养 straight to the window's input-box reply, which gives the list one
        // entry to save.
        w.on_category_name_reply(1, QStringLiteral("保养"));
        QVERIFY(!w.save_categories());
        // The refused save keeps that entry in the list.
        QCOMPARE(w.ui()->列表框1->count(), 1);
    }
    // Exactly two boxes: the read error titled 错误, then the write error with an error icon and a
    // title ending in 失败.
    QCOMPARE(dialogs.boxes().size(), 2);
    QCOMPARE(dialogs.box(0).title, QStringLiteral("错误"));
    QCOMPARE(dialogs.box(1).icon, Icon::error);
    QVERIFY2(dialogs.box(1).title.endsWith(QStringLiteral("失败")), qPrintable(dialogs.box(1).title));
    // Reset again so that the state changed here does not reach later tests.
    reset_app_state();
}

// Builds the QApplication the widgets need and runs the private slots. The moc include below is
// needed because the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(ChargeItemListTest)
#include "qtest_charge_item_list.moc"
