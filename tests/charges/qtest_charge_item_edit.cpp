// The charge item editor: the quick-entry code, the byte limits, the price box, the required
// fields, adding one item after another, modifying, and a write the database refuses. Last, an
// item added here is offered by order entry's quick pick under its code.
#include "app/charges/charge_category_window.h"
#include "app/charges/charge_item_edit_window.h"
#include "app/orders/charge_line_grid.h"
#include "app/orders/order_entry_window.h"
#include "tests/charges/charge_test_util.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/support/widget_helpers.h"
#include "platform/grid/data_grid.h"
#include "ui_ChargeItemEditWindow.h"
#include "ui_OrderEntryWindow.h"

#include <QClipboard>
#include <QMimeData>
#include <QtTest>

using namespace wf;
using charges_test::Shop;

// Drives the charge item editor through its widgets as a user would, and checks both what the
// window shows and the rows it stores in a fresh Shop database built by each test. init and
// cleanup wrap every test slot in its own ModalWatchdog. Questions and errors the editor raises
// are met by ScriptedDialogs objects, which are told beforehand the texts to expect and the
// answers to give. Modify mode is chosen through app_state before the editor is built, and the
// tests that leave it unset see add mode. The last test passes a newly added item on to
// OrderEntryWindow, whose quick pick must then find it by its code.
class ChargeItemEditTest : public QObject {
    Q_OBJECT

private slots:
    // Each test gets its own watchdog, and cleanup destroys it before the next test's init builds
    // another.
    void init() { watchdog_ = std::make_unique<test::ModalWatchdog>(); }
    void cleanup() { watchdog_.reset(); }

    void quick_code_follows_the_name();
    void byte_limits_data();
    void byte_limits();
    void price_keys_data();
    void price_keys();
    void price_paste_and_drop_refused();
    void price_shown_as_a_number_data();
    void price_shown_as_a_number();
    void required_fields_data();
    void required_fields();
    void add_one_after_another();
    void modify_loads_and_saves();
    void modify_without_its_category_asks_for_one();
    void refused_writes_keep_the_window_data();
    void refused_writes_keep_the_window();
    void category_window_reloads_the_list();
    void normal_user_ends_the_program();
    void added_item_is_offered_by_order_entry();

private:
    // Holds a watchdog only between init and cleanup.
    std::unique_ptr<test::ModalWatchdog> watchdog_;
};

namespace {

// A shown, active editor, so that the focus moves as the user moves it.
struct Editor {
    // The window is shown and activated here so that focus changes reach its line edits. If
    // activation times out, the test only warns and carries on.
    explicit Editor(QWidget* owner = nullptr) : window(owner)
    {
        window.show();
        window.activateWindow();
        if (!QTest::qWaitForWindowActive(&window))
            qWarning("editor not active");
    }
    Ui::ChargeItemEditWindow* ui() const { return window.ui(); }
    // The user leaves a box for the next one.
    void leave(QWidget* box, QWidget* next)
    {
        // processEvents after each focus change lets the focus-out of box be handled before focus
        // moves on. The quick code is filled only on leaving the name box, which
        // quick_code_follows_the_name relies on.
        box->setFocus();
        QCoreApplication::processEvents();
        next->setFocus();
        QCoreApplication::processEvents();
    }
    // Takes the owner given to the constructor and lives only as long as the Editor.
    ChargeItemEditWindow window;
};

// A shop whose one category is "保养", and the editor opened over it.
struct CareDesk {
    Shop shop;
    // Members are initialised in declaration order, so the category is in the database before
    // editor is built and fills its category box. With editor declared above shop, the editor
    // would open over an empty database.
    int care = shop.add_category(QStringLiteral("保养"), 1);
    Editor editor;
};

// findText returns -1 for a name that is not listed, which leaves no category chosen rather than
// failing the test.
void select_category(QComboBox* combo, const QString& name) { combo->setCurrentIndex(combo->findText(name)); }

// Adds what the editor holds and answers the question whether to add another with no.
void add_and_stop(Ui::ChargeItemEditWindow* ui)
{
    // Only a valid item reaches this question. The no answer closes the editor, so callers read
    // the database only after this returns.
    test::ScriptedDialogs dialogs;
    dialogs.expect(QStringLiteral("已添加收费项目完成,是否继续添加？"), Answer::no);
    QTest::mouseClick(ui->超级按钮1, Qt::LeftButton);
    dialogs.verify_done();
}

}  // namespace

void ChargeItemEditTest::quick_code_follows_the_name()
{
    CareDesk desk;
    QVERIFY(desk.shop.ok());
    auto* ui = desk.editor.ui();
    ui->编辑框1->setFocus();
    test::type_text(ui->编辑框1, QStringLiteral("长城机油"));
    QCOMPARE(ui->编辑框2->text(), QString());  // not while typing
    desk.editor.leave(ui->编辑框1, ui->编辑框3);
    // Leaving the name box fills 编辑框2 with one lower-case initial per Chinese character: four
    // characters give the four letters ccjy.
    QCOMPARE(ui->编辑框2->text(), QStringLiteral("ccjy"));

    // The user's own code is kept while the name box is not left again ...
    ui->编辑框2->setText(QStringLiteral("cc"));
    desk.editor.leave(ui->编辑框2, ui->编辑框3);
    QCOMPARE(ui->编辑框2->text(), QStringLiteral("cc"));
    // ... and overwritten when it is.
    desk.editor.leave(ui->编辑框1, ui->编辑框3);
    QCOMPARE(ui->编辑框2->text(), QStringLiteral("ccjy"));

    ui->编辑框1->clear();
    ui->编辑框1->setFocus();
    test::type_text(ui->编辑框1, QStringLiteral("A4纸 80g"));
    desk.editor.leave(ui->编辑框1, ui->编辑框3);
    // Latin letters, digits and the space pass through unchanged, and only 纸 is reduced, so "A4纸
    // 80g" gives "A4z 80g".
    QCOMPARE(ui->编辑框2->text(), QStringLiteral("A4z 80g"));

    // An edited code is what is stored.
    ui->编辑框2->setText(QStringLiteral("a4"));
    select_category(ui->组合框1, QStringLiteral("保养"));
    add_and_stop(ui);
    QCOMPARE(desk.shop.value(QStringLiteral("select kssr from sfxmlb")), QStringLiteral("a4"));
}

// Limits are counted in bytes, and a Chinese character costs two. A limit of 20 therefore holds 20
// letters or 10 Chinese characters, as the rows below test.
void ChargeItemEditTest::byte_limits_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<int>("limit");
    QTest::newRow("name") << "编辑框1" << 20;
    QTest::newRow("quick-entry code") << "编辑框2" << 20;
    QTest::newRow("size and model") << "编辑框3" << 30;
    QTest::newRow("unit") << "编辑框4" << 10;
}

void ChargeItemEditTest::byte_limits()
{
    QFETCH(QString, box);
    QFETCH(int, limit);
    Shop shop;
    QVERIFY(shop.ok());
    Editor e;
    auto* edit = e.window.findChild<QLineEdit*>(box);
    QVERIFY(edit);
    // One byte short of the limit, then a Chinese character that would cross it: refused.
    const QString almost = QString(limit - 1, QLatin1Char('a'));
    edit->setFocus();
    test::type_text(edit, almost);
    test::type_text(edit, QStringLiteral("机"));
    QCOMPARE(edit->text(), almost);
    test::type_text(edit, QStringLiteral("b"));
    QCOMPARE(edit->text(), almost + QLatin1Char('b'));

    // Chinese characters up to the limit exactly.
    edit->clear();
    // Every limit listed is even, so limit / 2 characters fill it exactly, and the extra 油 would
    // go one character over.
    const QString chinese(limit / 2, QChar(0x673A));  // 机 ...
    test::type_text(edit, chinese + QStringLiteral("油"));
    QCOMPARE(edit->text(), chinese);

    // A paste keeps what fits.
    edit->clear();
    QGuiApplication::clipboard()->setText(QStringLiteral("a") + chinese);
    edit->paste();
    // A paste is cut, not refused. With limit 20, "a" takes 1 byte, 9 two-byte characters bring it
    // to 19, and the tenth character does not fit.
    QCOMPARE(edit->text(), QStringLiteral("a") + chinese.left(limit / 2 - 1));

    // So does a drop.
    edit->clear();
    // Deleted only after all three events have been sent, because each of them refers to it.
    auto* mime = new QMimeData;
    mime->setText(QStringLiteral("b") + chinese);
    // The events go in the order a real drag delivers them: enter, move, then drop.
    QDragEnterEvent enter(QPoint(2, 2), Qt::CopyAction, mime, Qt::LeftButton, {});
    QCoreApplication::sendEvent(edit, &enter);
    QDragMoveEvent move(QPoint(2, 2), Qt::CopyAction, mime, Qt::LeftButton, {});
    QCoreApplication::sendEvent(edit, &move);
    QDropEvent drop(QPointF(2, 2), Qt::CopyAction, mime, Qt::LeftButton, {});
    QCoreApplication::sendEvent(edit, &drop);
    // The drop is cut to the same length as the paste.
    QCOMPARE(edit->text(), QStringLiteral("b") + chinese.left(limit / 2 - 1));
    delete mime;
}

// Each row gives a starting text and caret, the keys sent one at a time, and the text the price
// box must end with.
void ChargeItemEditTest::price_keys_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("caret");  // -1: the whole text selected
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("result");
    // Two decimals at most: a third digit after them is refused, while a digit before the point is
    // still taken.
    QTest::newRow("third decimal at the end") << "12.34" << 5 << "5" << "12.34";
    QTest::newRow("digit before the point") << "12.34" << 2 << "5" << "125.34";
    QTest::newRow("second point") << "12.3" << 1 << "." << "12.3";
    QTest::newRow("second decimal") << "12.3" << 4 << "4" << "12.34";
    QTest::newRow("letter and space") << "12" << 2 << "a " << "12";
    QTest::newRow("minus anywhere, twice") << "12" << 1 << "--" << "1--2";
    // With the whole text selected, a digit replaces it, even though "12.34" already had two
    // decimals.
    QTest::newRow("selection replaced") << "12.34" << -1 << "7" << "7";
    // Backspace is not held back by the decimal rule.
    QTest::newRow("backspace after two decimals") << "12.34" << 5 << "\b" << "12.3";
}

void ChargeItemEditTest::price_keys()
{
    QFETCH(QString, text);
    QFETCH(int, caret);
    QFETCH(QString, keys);
    QFETCH(QString, result);
    Shop shop;
    QVERIFY(shop.ok());
    Editor e;
    QLineEdit* price = e.ui()->编辑框5;
    price->setFocus();
    price->setText(text);
    if (caret < 0)
        price->selectAll();
    else
        price->setCursorPosition(caret);
    // A '\b' in the keys column stands for a Backspace key press. Every other character is typed
    // as text.
    for (QChar ch : keys) {
        if (ch == QLatin1Char('\b'))
            QTest::keyClick(price, Qt::Key_Backspace);
        else
            QTest::keyClicks(price, QString(ch));
    }
    QCOMPARE(price->text(), result);
}

void ChargeItemEditTest::price_paste_and_drop_refused()
{
    Shop shop;
    QVERIFY(shop.ok());
    Editor e;
    QLineEdit* price = e.ui()->编辑框5;
    price->setFocus();
    price->setText(QStringLiteral("12"));
    price->setCursorPosition(2);
    QGuiApplication::clipboard()->setText(QStringLiteral("99"));
    // Both paste shortcuts are tried, Ctrl+V and Shift+Insert, and the text must still be "12"
    // after both.
    QTest::keyClick(price, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(price, Qt::Key_Insert, Qt::ShiftModifier);
    QCOMPARE(price->text(), QStringLiteral("12"));
    test::type_text(price, QStringLiteral("3元"));  // an input method's commit goes by the same rule
    // Only the digit of the commit reaches the box. 元 is dropped rather than the whole commit
    // being refused.
    QCOMPARE(price->text(), QStringLiteral("123"));
    // Drops are switched off on the widget itself, so no drop event is needed to check it.
    QVERIFY(!price->acceptDrops());
}

// typed is what the box holds while it has focus, shown is what it holds after it is left, and
// stored is the price read back after adding.
void ChargeItemEditTest::price_shown_as_a_number_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("stored");
    // The trailing zero is removed on leaving.
    QTest::newRow("trailing zero") << "12.50" << "12.5" << "12.5";
    // A lone minus empties the box on leaving and is stored as 0.
    QTest::newRow("minus alone") << "-" << "" << "0";
    QTest::newRow("whole") << "30" << "30" << "30";
}

void ChargeItemEditTest::price_shown_as_a_number()
{
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(QString, stored);
    CareDesk desk;
    QVERIFY(desk.shop.ok());
    auto* ui = desk.editor.ui();
    ui->编辑框1->setText(QStringLiteral("机油"));
    select_category(ui->组合框1, QStringLiteral("保养"));
    ui->编辑框5->setFocus();
    QTest::keyClicks(ui->编辑框5, typed);
    // Still exactly as typed while focus stays in the box.
    QCOMPARE(ui->编辑框5->text(), typed);
    desk.editor.leave(ui->编辑框5, ui->编辑框4);
    QCOMPARE(ui->编辑框5->text(), shown);
    add_and_stop(ui);
    // Compared as numbers because the database returns trailing zeros; add_one_after_another reads
    // 12.35 back as 12.35000000.
    QCOMPARE(desk.shop.value(QStringLiteral("select dj from sfxmlb")).toDouble(), stored.toDouble());
}

// Each row leaves one required field bad and names the error text expected for it.
void ChargeItemEditTest::required_fields_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("category");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty name") << "" << true << "收费项目名称不能为空";
    // Plain spaces around a full-width space (U+3000) also count as an empty name.
    QTest::newRow("spaces, also full-width") << " \u3000 " << true << "收费项目名称不能为空";
    QTest::newRow("no category") << "机油" << false << "请选择项目分类";
}

void ChargeItemEditTest::required_fields()
{
    QFETCH(QString, name);
    QFETCH(bool, category);
    QFETCH(QString, message);
    CareDesk desk;
    QVERIFY(desk.shop.ok());
    auto* ui = desk.editor.ui();
    ui->编辑框1->setText(name);
    // An unrelated field is filled so the test can show that it survives the refused save.
    ui->编辑框3->setText(QStringLiteral("5W-30"));
    if (category)
        select_category(ui->组合框1, QStringLiteral("保养"));
    {
        test::ScriptedDialogs dialogs;
        dialogs.expect(message);
        QTest::mouseClick(ui->超级按钮1, Qt::LeftButton);
        dialogs.verify_done();
        // One box only, an error box titled 错误.
        QCOMPARE(dialogs.boxes().size(), 1);
        QCOMPARE(dialogs.box(0).title, QStringLiteral("错误"));
        QCOMPARE(dialogs.box(0).icon, Icon::error);
    }
    // The editor stays open with its input, and no row is written.
    QVERIFY(desk.editor.window.isVisible());
    QCOMPARE(ui->编辑框3->text(), QStringLiteral("5W-30"));
    QCOMPARE(desk.shop.value(QStringLiteral("select count(*) from sfxmlb")), QStringLiteral("0"));
}

void ChargeItemEditTest::add_one_after_another()
{
    Shop shop;
    QVERIFY(shop.ok());
    const int care = shop.add_category(QStringLiteral("保养"), 1);
    shop.add_category(QStringLiteral("维修"), 2);
    Editor e;
    auto* ui = e.ui();
    QCOMPARE(e.window.windowTitle(), QStringLiteral("添加收费项目"));
    QCOMPARE(ui->超级按钮1->text(), QStringLiteral("添加"));
    // Both categories are listed and none is chosen at the start, so the user must pick one.
    QCOMPARE(ui->组合框1->count(), 2);
    QCOMPARE(ui->组合框1->currentIndex(), -1);

    ui->编辑框1->setFocus();
    // The spaces around the name are kept, and the derived code keeps them as well: " 机油 " gives "
    // jy ".
    test::type_text(ui->编辑框1, QStringLiteral(" 机油 "));
    e.leave(ui->编辑框1, ui->编辑框3);
    test::type_text(ui->编辑框3, QStringLiteral("5W-30"));
    select_category(ui->组合框1, QStringLiteral("保养"));
    // setText moves no focus, so price, unit and note are filled without any focus-out handling.
    ui->编辑框5->setText(QStringLiteral("12.35"));
    ui->编辑框4->setText(QStringLiteral("桶"));
    ui->编辑框6->setPlainText(QStringLiteral("原厂"));
    {
        test::ScriptedDialogs dialogs;
        // The yes answer keeps the editor open for the next item.
        dialogs.expect(QStringLiteral("已添加收费项目完成,是否继续添加？"), Answer::yes);
        QTest::mouseClick(ui->超级按钮1, Qt::LeftButton);
        dialogs.verify_done();
        QCOMPARE(dialogs.box(0).title, QStringLiteral("成功"));
        QCOMPARE(dialogs.box(0).buttons, Buttons::yes_no);
    }
    // Stored as typed (spaces kept); empty texts as NULL.
    QCOMPARE(shop.rows(QStringLiteral("select xmmc, flid, ggxh, dw, dj, bz, kssr from sfxmlb")),
             QStringList({QStringLiteral(" 机油 |%1|5W-30|桶|12.35000000|原厂| jy ").arg(care)}));
    // Open for the next one: the boxes empty, the code kept, no category.
    QVERIFY(e.window.isVisible());
    for (QLineEdit* box : {ui->编辑框1, ui->编辑框3, ui->编辑框4, ui->编辑框5})
        QCOMPARE(box->text(), QString());
    QCOMPARE(ui->编辑框6->toPlainText(), QString());
    // The code is not cleared, so the next item takes " jy " as well unless the name box is left
    // again, as the second row read at the end shows.
    QCOMPARE(ui->编辑框2->text(), QStringLiteral(" jy "));
    QCOMPARE(ui->组合框1->currentIndex(), -1);

    // setText leaves focus where it is, so no code is derived from 工时.
    ui->编辑框1->setText(QStringLiteral("工时"));
    {
        test::ScriptedDialogs dialogs;
        // The category was cleared after the first add, so this save is refused with the category
        // message and the editor stays open.
        dialogs.expect(QStringLiteral("请选择项目分类"));
        QTest::mouseClick(ui->超级按钮1, Qt::LeftButton);
    }
    select_category(ui->组合框1, QStringLiteral("维修"));
    {
        test::ScriptedDialogs dialogs;
        dialogs.expect(QStringLiteral("已添加收费项目完成,是否继续添加？"), Answer::no);
        QTest::mouseClick(ui->超级按钮1, Qt::LeftButton);
    }
    // The no answer hides the editor.
    QVERIFY(!e.window.isVisible());
    // The second item has an empty 规格型号, a price of 0 since none was typed, and the kept code.
    QCOMPARE(shop.rows(QStringLiteral("select xmmc, ggxh, dj, kssr from sfxmlb where id = 2")),
             QStringList({"工时||0.00000000| jy "}));
}

void ChargeItemEditTest::modify_loads_and_saves()
{
    Shop shop;
    QVERIFY(shop.ok());
    shop.add_category(QStringLiteral("保养"), 1);
    const int repair = shop.add_category(QStringLiteral("维修"), 2);
    const int other = shop.add_item(QStringLiteral("工时"), repair, 30);
    const int id = shop.add_item(QStringLiteral("刹车片"), repair, 12.5, QStringLiteral("前轮"),
                                 QStringLiteral("副"), QStringLiteral("scp"));
    // The editor reads mode, caption and id from app_state when it is built, so they must be set
    // before Editor e.
    AppState& st = app_state();
    st.item_edit_mode = 1;
    st.item_edit_caption = QStringLiteral("修改收费项目");
    st.item_edit_id = id;
    Editor e;
    auto* ui = e.ui();
    QCOMPARE(e.window.windowTitle(), QStringLiteral("修改收费项目"));
    // In modify mode the action button reads 保存 instead of 添加.
    QCOMPARE(ui->超级按钮1->text(), QStringLiteral("保存"));
    QCOMPARE(ui->编辑框1->text(), QStringLiteral("刹车片"));
    QCOMPARE(ui->组合框1->currentText(), QStringLiteral("维修"));
    QCOMPARE(ui->编辑框3->text(), QStringLiteral("前轮"));
    QCOMPARE(ui->编辑框4->text(), QStringLiteral("副"));
    // The loaded price is shown without trailing zeros: 12.5, not 12.50.
    QCOMPARE(ui->编辑框5->text(), QStringLiteral("12.5"));
    QCOMPARE(ui->编辑框2->text(), QStringLiteral("scp"));

    ui->编辑框3->setText(QStringLiteral("后轮"));
    ui->编辑框5->setText(QStringLiteral("20"));
    {
        test::ScriptedDialogs dialogs;
        dialogs.expect(QStringLiteral("修改完成"));
        QTest::mouseClick(ui->超级按钮1, Qt::LeftButton);
        dialogs.verify_done();
        QCOMPARE(dialogs.box(0).title, QStringLiteral("成功"));
    }
    // A successful modify closes the editor after one notice, with no question about going on.
    QVERIFY(!e.window.isVisible());
    // Only the row with the edited id changes, and the other item is left as it was.
    QCOMPARE(shop.rows(QStringLiteral("select id, xmmc, ggxh, dj from sfxmlb order by id")),
             QStringList({QStringLiteral("%1|工时||30.00000000").arg(other),
                          QStringLiteral("%1|刹车片|后轮|20.00000000").arg(id)}));
}

void ChargeItemEditTest::modify_without_its_category_asks_for_one()
{
    Shop shop;
    QVERIFY(shop.ok());
    shop.add_category(QStringLiteral("保养"), 1);
    // Category id 42 does not exist in this shop, so the editor can select no category for the
    // item.
    const int id = shop.add_item(QStringLiteral("雨刮"), 42, 20);
    app_state().item_edit_mode = 1;
    app_state().item_edit_id = id;
    Editor e;
    QCOMPARE(e.ui()->组合框1->currentIndex(), -1);
    test::ScriptedDialogs dialogs;
    // Saving asks for a category rather than keeping the unknown id.
    dialogs.expect(QStringLiteral("请选择项目分类"));
    QTest::mouseClick(e.ui()->超级按钮1, Qt::LeftButton);
    dialogs.verify_done();
    QVERIFY(e.window.isVisible());
}

// The add and modify rows quote the database's error after the fixed text. The third row deletes
// the item before the save.
void ChargeItemEditTest::refused_writes_keep_the_window_data()
{
    QTest::addColumn<bool>("modify");
    QTest::addColumn<bool>("vanished");
    QTest::addColumn<QString>("message");
    QTest::newRow("add") << false << false << "添加收费项目失败！下面是错误信息！\r\n";
    QTest::newRow("modify") << true << false << "修改收费项目失败！下面是错误信息！\r\n";
    // For a vanished item the message states that the item was deleted, and it has no closing rule
    // text, as the check below allows.
    QTest::newRow("modify, item gone") << true << true << "修改收费项目失败！该收费项目已被删除。";
}

void ChargeItemEditTest::refused_writes_keep_the_window()
{
    QFETCH(bool, modify);
    QFETCH(bool, vanished);
    QFETCH(QString, message);
    Shop shop;
    QVERIFY(shop.ok());
    const int care = shop.add_category(QStringLiteral("保养"), 1);
    const int id = shop.add_item(QStringLiteral("机油"), care, 12.35);
    if (modify) {
        app_state().item_edit_mode = 1;
        app_state().item_edit_id = id;
    }
    // shop.refuse makes the database reject that kind of statement on the table. In the vanished
    // case the trigger for update is dropped and the table emptied, so the update meets no row
    // instead of the refusal.
    QVERIFY(shop.refuse(QStringLiteral("sfxmlb"), modify ? QStringLiteral("update") : QStringLiteral("insert")));
    // Taken before the save so the comparison afterwards shows that nothing was written.
    const QStringList before = shop.rows(QStringLiteral("select * from sfxmlb"));
    Editor e;
    auto* ui = e.ui();
    ui->编辑框1->setText(QStringLiteral("机油滤芯"));
    ui->编辑框2->setText(QStringLiteral("jylx"));
    select_category(ui->组合框1, QStringLiteral("保养"));
    ui->编辑框5->setText(QStringLiteral("45"));
    if (vanished)
        QVERIFY(shop.conn().execute(QStringLiteral("drop trigger refuse_sfxmlb_update")) &&
                shop.conn().execute(QStringLiteral("delete from sfxmlb")));
    // Taken after the vanished case has emptied the table; that case is compared with this empty
    // state.
    const QStringList stored = shop.rows(QStringLiteral("select * from sfxmlb"));
    {
        test::ScriptedDialogs dialogs;
        // Every box is answered with ok. Its text is checked afterwards rather than expected up
        // front, because the database's own error sits between the fixed parts.
        dialogs.answer(Answer::ok);
        QTest::mouseClick(ui->超级按钮1, Qt::LeftButton);
        QCOMPARE(dialogs.boxes().size(), 1);
        const auto box = dialogs.box(0);
        QVERIFY2(box.text.startsWith(message), qPrintable(box.text));
        if (!vanished)
            QVERIFY2(box.text.endsWith(QStringLiteral("\r\n数据不符合数据库的规则，没有保存。")), qPrintable(box.text));
        QCOMPARE(box.title, QStringLiteral("保存失败"));
        QCOMPARE(box.icon, Icon::error);
    }
    // The refused write leaves the table as it was, and the window keeps everything the user
    // entered.
    QCOMPARE(shop.rows(QStringLiteral("select * from sfxmlb")), vanished ? stored : before);
    QVERIFY(e.window.isVisible());
    QCOMPARE(ui->编辑框1->text(), QStringLiteral("机油滤芯"));
    QCOMPARE(ui->编辑框2->text(), QStringLiteral("jylx"));
    QCOMPARE(ui->组合框1->currentText(), QStringLiteral("保养"));
    QCOMPARE(ui->编辑框5->text(), QStringLiteral("45"));
}

void ChargeItemEditTest::category_window_reloads_the_list()
{
    CareDesk desk;
    QVERIFY(desk.shop.ok());
    auto* ui = desk.editor.ui();
    select_category(ui->组合框1, QStringLiteral("保养"));
    // The callback runs while the categories window is modal. The category is written straight to
    // the database there, and closing the window lets the click return.
    test::ModalDriver driver([&](QWidget* modal) {
        QVERIFY(qobject_cast<ChargeCategoryWindow*>(modal));
        // The categories window opens without a parent.
        QVERIFY(!modal->parentWidget());
        desk.shop.add_category(QStringLiteral("维修"), 2);  // as if saved there
        modal->close();
    });
    // The label 标签1 is what opens the categories window.
    QTest::mouseClick(ui->标签1, Qt::LeftButton);
    QVERIFY(driver.done());
    // On return the editor reloads its category box from the database, now holding both
    // categories.
    QCOMPARE(ui->组合框1->count(), 2);
    QCOMPARE(ui->组合框1->itemText(1), QStringLiteral("维修"));
    QCOMPARE(ui->组合框1->currentIndex(), -1);  // to be chosen again
}

void ChargeItemEditTest::normal_user_ends_the_program()
{
    Shop shop;
    QVERIFY(shop.ok());
    // Set before the window is built, because the window checks rights in its constructor.
    Shop::set_administrator(false);
    test::ScriptedDialogs dialogs;
    ChargeItemEditWindow window;
    QVERIFY(window.ended());
    // The constructor asks once for the program to end, with code 0.
    QCOMPARE(dialogs.end_codes(), QList<int>({0}));
}

void ChargeItemEditTest::added_item_is_offered_by_order_entry()
{
    Shop shop;
    QVERIFY(shop.ok());
    shop.add_category(QStringLiteral("保养"), 1);
    // A customer row, so that the order window has a customer to load as id 1.
    QVERIFY(shop.conn().execute(QStringLiteral("insert into khb (khmc) values ('京A12345')")));
    {
        // The editor lives in its own scope and is gone before order entry reads the items.
        Editor e;
        auto* ui = e.ui();
        ui->编辑框1->setFocus();
        test::type_text(ui->编辑框1, QStringLiteral("长城机油"));
        e.leave(ui->编辑框1, ui->编辑框3);
        test::type_text(ui->编辑框3, QStringLiteral("4L"));
        select_category(ui->组合框1, QStringLiteral("保养"));
        ui->编辑框5->setText(QStringLiteral("199"));
        test::ScriptedDialogs dialogs;
        dialogs.expect(QStringLiteral("已添加收费项目完成,是否继续添加？"), Answer::no);
        QTest::mouseClick(ui->超级按钮1, Qt::LeftButton);
    }

    OrderEntryWindow order;
    order.show();
    QVERIFY(QTest::qWaitForWindowExposed(&order));
    order.load_order_customer(1);
    DataGrid* grid = order.ui()->高级表格1;
    // Starts editing the name cell of the first data row. Grid row 1 is model row 0 because the
    // grid counts its header as row 0.
    grid->set_current_cell(1, 1);
    static_cast<QAbstractItemView*>(grid)->edit(grid->model()->index(0, 1));
    QLineEdit* editor = order.charge_grid()->current_editor();
    QVERIFY(editor);
    // "ccj" is the start of the derived code ccjy, and the pick list matches on that.
    QTest::keyClicks(editor, QStringLiteral("ccj"));
    QListWidget* list = order.ui()->列表框1;
    QVERIFY(list->isVisible());
    QCOMPARE(list->count(), 1);
    // An entry shows the name and the 规格型号, joined by two spaces, a bar and two spaces.
    QCOMPARE(list->item(0)->text(), QStringLiteral("长城机油  |  4L"));
    // A single click, then a double click on the same entry, which takes it into the grid.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
    QCOMPARE(grid->text(1, 1), QStringLiteral("长城机油"));
    // Choosing the entry fills the price 199 into column 5 as well as the name.
    QCOMPARE(grid->text(1, 5), QStringLiteral("199"));
}

// Builds the QApplication the widgets need and runs the private slots. The moc include below is
// needed because the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(ChargeItemEditTest)
#include "qtest_charge_item_edit.moc"
