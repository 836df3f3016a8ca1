// The categories window: the toolbar, editing the list through the input box, and the save that
// writes the whole list in one transaction, also while another computer (a second connection on
// the same file) holds the database or has deleted a category.
#include "app/charges/charge_category_window.h"
#include "app/widgets/input_box_window.h"
#include "tests/charges/charge_test_util.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/support/widget_helpers.h"
#include "ui_ChargeCategoryWindow.h"
#include "ui_InputBoxWindow.h"

#include <QListWidget>
#include <QToolBar>
#include <QtTest>

using namespace wf;
using charges_test::Shop;

// Each test builds its own Shop and window, so no test sees another's rows or app state.
class ChargeCategoryTest : public QObject {
    Q_OBJECT

private slots:
    // Each test gets a fresh ModalWatchdog, created before it and destroyed after it.
    void init() { watchdog_ = std::make_unique<test::ModalWatchdog>(); }
    void cleanup() { watchdog_.reset(); }

    void toolbar_items_and_list();
    void edit_and_save();
    void moves_at_the_ends_change_nothing();
    void unsaved_delete_keeps_the_record();
    void rename_of_an_empty_name_adds();
    void refused_save_changes_nothing();
    void other_computer_meanwhile();

private:
    std::unique_ptr<test::ModalWatchdog> watchdog_;
};

namespace {

// The item texts in row order, as the user sees them.
QStringList names(const QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

// The Qt::UserRole id of each row; a row with no id gives 0, as a category not yet saved does in
// edit_and_save.
QList<int> ids(const QListWidget* list)
{
    QList<int> out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->data(Qt::UserRole).toInt();
    return out;
}

// Clicks the toolbar item at `index` (separators counted) as the user does.
void click_toolbar(ChargeCategoryWindow& window, int index)
{
    // Toolbar index 0 is a separator, 1 adds, 2 renames, 3 deletes, 4 is a separator, 5 moves up,
    // 6 moves down, 7 is a separator and 8 saves. A wrong index either clicks another item or goes
    // past the end of the list.
    QToolBar* toolbar = window.ui()->工具条1;
    QAction* action = toolbar->actions().at(index);
    QTest::mouseClick(toolbar->widgetForAction(action), Qt::LeftButton);
}

// Answers the input box that the toolbar item opens with `text` (OK), checking its caption,
// prompt and initial text.
void answer_input_box(ChargeCategoryWindow& window, int index, const QString& text,
                      const QString& caption, const QString& initial)
{
    // The driver is set up before the click because the box opens inside the click. The driver
    // checks the box, types the answer and presses OK, which closes the box and lets the click
    // return.
    test::ModalDriver driver([&](QWidget* modal) {
        auto* box = qobject_cast<InputBoxWindow*>(modal);
        QVERIFY(box);
        QCOMPARE(box->windowTitle(), caption);
        QCOMPARE(box->ui()->编辑框1->text(), initial);
        QCOMPARE(box->parentWidget(), static_cast<QWidget*>(&window));
        box->ui()->编辑框1->setText(text);
        QTest::mouseClick(box->ui()->确定按钮, Qt::LeftButton);
    });
    click_toolbar(window, index);
    // Fails when no modal box was handled, for example when the toolbar item opened no input box.
    QVERIFY(driver.done());
}

}  // namespace

void ChargeCategoryTest::toolbar_items_and_list()
{
    Shop shop;
    QVERIFY(shop.ok());
    // The categories are inserted out of px order (维修 with px 2 first), so a list shown as 保养, 维修
    // proves the window sorts by px rather than by insertion order.
    shop.add_category(QStringLiteral("维修"), 2);
    shop.add_category(QStringLiteral("保养"), 1);
    ChargeCategoryWindow window;
    window.show();
    QCOMPARE(window.windowTitle(), QStringLiteral("收费项目分类"));
    const QList<QAction*> actions = window.ui()->工具条1->actions();
    // Six items and three separators.
    QCOMPARE(actions.size(), 9);
    const QStringList texts = {"", "增加", "修改", "删除", "", "上移", "下移", "", "保存"};
    const QStringList tips = {"", "增加分类", "修改分类名称", "删除分类", "", "上移一行", "下移一行", "", "保存修改"};
    for (int i = 0; i < actions.size(); ++i) {
        QCOMPARE(actions[i]->isSeparator(), texts[i].isEmpty());
        if (!actions[i]->isSeparator()) {
            QCOMPARE(actions[i]->text(), texts[i]);
            QCOMPARE(actions[i]->toolTip(), tips[i]);
        }
    }
    // In px order, nothing selected.
    QCOMPARE(names(window.ui()->列表框1), QStringList({"保养", "维修"}));
    QCOMPARE(window.ui()->列表框1->selectedItems().size(), 0);
}

void ChargeCategoryTest::edit_and_save()
{
    Shop shop;
    QVERIFY(shop.ok());
    const int care = shop.add_category(QStringLiteral("保养"), 1);
    const int repair = shop.add_category(QStringLiteral("维修"), 2);
    const int item = shop.add_item(QStringLiteral("刹车片"), repair, 12.5);
    // After the delete below, this holds only {repair}, so the window starts a fresh list and does
    // not add to the 99.
    app_state().deleted_category_ids = {99};  // a previous visit's deletions are forgotten

    ChargeCategoryWindow window;
    window.show();
    QListWidget* list = window.ui()->列表框1;
    answer_input_box(window, 1, QStringLiteral("洗美"), QStringLiteral("新的类别"), QString());
    answer_input_box(window, 1, QStringLiteral("钣喷"), QStringLiteral("新的类别"), QString());
    QCOMPARE(names(list), QStringList({"保养", "维修", "洗美", "钣喷"}));
    QCOMPARE(list->currentRow(), 3);  // the new item is selected

    click_toolbar(window, 5);  // 钣喷 up
    QCOMPARE(names(list), QStringList({"保养", "维修", "钣喷", "洗美"}));
    QCOMPARE(list->currentRow(), 2);

    list->setCurrentRow(0);
    answer_input_box(window, 2, QStringLiteral("常规保养"), QStringLiteral("修改类别"), QStringLiteral("保养"));
    QCOMPARE(names(list), QStringList({"常规保养", "维修", "钣喷", "洗美"}));
    // Renamed and unmoved rows keep their stored ids, while the two added rows have id 0 until
    // saved.
    QCOMPARE(ids(list), QList<int>({care, repair, 0, 0}));

    list->setCurrentRow(1);
    click_toolbar(window, 3);  // 维修 goes, without a question
    QCOMPARE(names(list), QStringList({"常规保养", "钣喷", "洗美"}));
    QCOMPARE(list->selectedItems().size(), 0);
    QCOMPARE(app_state().deleted_category_ids, QList<int>({repair}));
    // Nothing is stored before 保存.
    QCOMPARE(shop.rows(QStringLiteral("select flmc from xmfl order by px")), QStringList({"保养", "维修"}));

    {
        // The save must show exactly one information box with the text "分类已保存".
        test::ScriptedDialogs dialogs;
        dialogs.expect(QStringLiteral("分类已保存"));
        click_toolbar(window, 8);
        dialogs.verify_done();
        QCOMPARE(dialogs.boxes().size(), 1);
        QCOMPARE(dialogs.box(0).title, QStringLiteral("提示"));
        QCOMPARE(dialogs.box(0).icon, Icon::information);
    }
    // The save renumbers px from 1 in list order. 常规保养 keeps id care with px 1, and the two new
    // rows get fresh ids with px 2 and 3.
    const QStringList stored = shop.rows(QStringLiteral("select id, flmc, px from xmfl order by px"));
    QCOMPARE(stored.size(), 3);
    QCOMPARE(stored[0], QStringLiteral("%1|常规保养|1").arg(care));
    QVERIFY(stored[1].endsWith(QStringLiteral("|钣喷|2")));
    QVERIFY(stored[2].endsWith(QStringLiteral("|洗美|3")));
    QCOMPARE(shop.value(QStringLiteral("select count(*) from xmfl where id = ?"), {repair}), QStringLiteral("0"));
    // The category's item stays, pointing at the category that is gone.
    QCOMPARE(shop.value(QStringLiteral("select flid from sfxmlb where id = ?"), {item}), QString::number(repair));
    // The list shows what was stored, with the new ids.
    QCOMPARE(names(list), QStringList({"常规保养", "钣喷", "洗美"}));
    QCOMPARE(ids(list)[0], care);
    // After the save, the list is reloaded, so a new row's id matches the stored one.
    QCOMPARE(ids(list)[1], stored[1].section(QLatin1Char('|'), 0, 0).toInt());
    QCOMPARE(list->selectedItems().size(), 0);
}

void ChargeCategoryTest::moves_at_the_ends_change_nothing()
{
    Shop shop;
    QVERIFY(shop.ok());
    shop.add_category(QStringLiteral("A"), 1);
    shop.add_category(QStringLiteral("B"), 2);
    shop.add_category(QStringLiteral("C"), 3);
    ChargeCategoryWindow window;
    window.show();
    QListWidget* list = window.ui()->列表框1;
    const QStringList start = {"A", "B", "C"};
    // With no selection, these move, rename and delete clicks do nothing.
    click_toolbar(window, 6);  // nothing selected
    click_toolbar(window, 5);
    click_toolbar(window, 2);  // rename without a selection opens no box
    click_toolbar(window, 3);
    QCOMPARE(names(list), start);
    list->setCurrentRow(0);
    click_toolbar(window, 5);
    QCOMPARE(names(list), start);
    list->setCurrentRow(2);
    click_toolbar(window, 6);
    QCOMPARE(names(list), start);
    // The last one moved up, then saved: the two records exchange their px.
    click_toolbar(window, 5);
    QCOMPARE(names(list), QStringList({"A", "C", "B"}));
    {
        test::ScriptedDialogs dialogs;
        dialogs.expect(QStringLiteral("分类已保存"));
        click_toolbar(window, 8);
    }
    QCOMPARE(shop.rows(QStringLiteral("select flmc, px from xmfl order by id")),
             QStringList({"A|1", "B|3", "C|2"}));
}

void ChargeCategoryTest::unsaved_delete_keeps_the_record()
{
    Shop shop;
    QVERIFY(shop.ok());
    shop.add_category(QStringLiteral("保养"), 1);
    {
        // The scope destroys the window before the table is read, so anything the window did on
        // closing or destruction would already be in the table.
        ChargeCategoryWindow window;
        window.show();
        window.ui()->列表框1->setCurrentRow(0);
        click_toolbar(window, 3);
        QCOMPARE(window.ui()->列表框1->count(), 0);
        window.close();  // no question, nothing stored
    }
    QCOMPARE(shop.rows(QStringLiteral("select flmc from xmfl")), QStringList({"保养"}));
}

void ChargeCategoryTest::rename_of_an_empty_name_adds()
{
    Shop shop;
    QVERIFY(shop.ok());
    ChargeCategoryWindow window;
    window.show();
    // An empty answer is still added as a row, and that row becomes current.
    answer_input_box(window, 1, QString(), QStringLiteral("新的类别"), QString());
    QListWidget* list = window.ui()->列表框1;
    QCOMPARE(names(list), QStringList({""}));
    // The box is asked with an empty initial text, so its answer comes as a new name.
    answer_input_box(window, 2, QStringLiteral("洗美"), QStringLiteral("修改类别"), QString());
    QCOMPARE(names(list), QStringList({"", "洗美"}));
}

void ChargeCategoryTest::refused_save_changes_nothing()
{
    Shop shop;
    QVERIFY(shop.ok());
    shop.add_category(QStringLiteral("保养"), 1);
    shop.add_category(QStringLiteral("维修"), 2);
    // The trigger aborts every delete on xmfl. Saving after deleting 保养 therefore fails partway,
    // after the insert of 洗美 could already have run.
    QVERIFY(shop.refuse(QStringLiteral("xmfl"), QStringLiteral("delete")));
    const QStringList before = shop.rows(QStringLiteral("select id, flmc, px from xmfl order by id"));

    ChargeCategoryWindow window;
    window.show();
    QListWidget* list = window.ui()->列表框1;
    answer_input_box(window, 1, QStringLiteral("洗美"), QStringLiteral("新的类别"), QString());
    list->setCurrentRow(0);
    click_toolbar(window, 3);
    QCOMPARE(names(list), QStringList({"维修", "洗美"}));
    {
        test::ScriptedDialogs dialogs;
        // The error box is answered with OK.
        dialogs.answer(Answer::ok);
        click_toolbar(window, 8);
        QCOMPARE(dialogs.boxes().size(), 1);
        const auto box = dialogs.box(0);
        // The failure text starts with a fixed prefix and ends with the message for a broken
        // database rule; the database's own error text may lie between them.
        QVERIFY2(box.text.startsWith(QStringLiteral("保存分类失败！下面是错误信息！\r\n")), qPrintable(box.text));
        QVERIFY2(box.text.endsWith(QStringLiteral("\r\n数据不符合数据库的规则，没有保存。")), qPrintable(box.text));
        QCOMPARE(box.title, QStringLiteral("保存失败"));
        QCOMPARE(box.icon, Icon::error);
    }
    // Rolled back as a whole: neither the new category nor the new positions were kept.
    QCOMPARE(shop.rows(QStringLiteral("select id, flmc, px from xmfl order by id")), before);
    // The failed save must leave no transaction open on the shared connection, or later writes
    // would join it.
    QVERIFY(!shop.conn().in_transaction());
    // The list keeps the user's edits, to be saved again.
    QCOMPARE(names(list), QStringList({"维修", "洗美"}));
    // The pending deletion is kept, so saving again would still delete 保养.
    QCOMPARE(app_state().deleted_category_ids.size(), 1);
}

void ChargeCategoryTest::other_computer_meanwhile()
{
    Shop shop;
    QVERIFY(shop.ok());
    shop.add_category(QStringLiteral("保养"), 1);
    shop.add_category(QStringLiteral("维修"), 2);
    // A 50 ms busy timeout makes the save give up quickly while the other connection holds the
    // write lock, instead of waiting.
    shop.conn().set_busy_timeout(50);
    Connection other;
    QVERIFY(connect_database(other, shop.dir().database_path()));

    ChargeCategoryWindow window;
    window.show();
    QListWidget* list = window.ui()->列表框1;
    list->setCurrentRow(1);
    answer_input_box(window, 2, QStringLiteral("钣金"), QStringLiteral("修改类别"), QStringLiteral("维修"));
    const QString failed = QStringLiteral("保存分类失败！下面是错误信息！\r\n");
    // Read before the other connection locks the file.
    const QStringList before = shop.rows(QStringLiteral("select id, flmc, px from xmfl order by id"));

    // BEGIN IMMEDIATE takes the write lock at once. The save must then report that the database is
    // in use and keep the renamed list.
    QVERIFY(other.execute(QStringLiteral("BEGIN IMMEDIATE")));
    {
        test::ScriptedDialogs dialogs;
        dialogs.expect(failed + QStringLiteral("另一台电脑或程序正在使用数据库，请稍后再试。"));
        click_toolbar(window, 8);
    }
    QCOMPARE(names(list), QStringList({"保养", "钣金"}));
    // The other computer deletes the category that this window renamed.
    QVERIFY(other.execute(QStringLiteral("delete from xmfl where flmc = '维修'")));
    QVERIFY(other.execute(QStringLiteral("COMMIT")));
    // Ordered by id, 保养 (added first) is the only row left, so the table must equal the first row
    // of before.
    QCOMPARE(shop.rows(QStringLiteral("select id, flmc, px from xmfl order by id")), before.mid(0, 1));
    {
        test::ScriptedDialogs dialogs;
        // The second save finds the renamed record gone and reports that. The table and the list
        // both stay as they were.
        dialogs.expect(failed + QStringLiteral("要修改的记录已不存在，可能已被其他用户删除。"));
        click_toolbar(window, 8);
    }
    QCOMPARE(shop.rows(QStringLiteral("select id, flmc, px from xmfl order by id")), before.mid(0, 1));
    QCOMPARE(names(list), QStringList({"保养", "钣金"}));
}

// Creates the application and runs every private slot in turn, with init before each test and
// cleanup after it.
QTEST_MAIN(ChargeCategoryTest)
#include "qtest_charge_category.moc"
