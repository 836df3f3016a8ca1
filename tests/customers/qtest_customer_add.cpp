// The customer add window: the plate-prefix suggestions under the plate box, the byte limits of
// the boxes, and saving a new customer.
#include "app/customers/customer_add_window.h"
#include "tests/customers/customer_test_util.h"
#include "app/customers/province_list.h"
#include "tests/support/scripted_dialogs.h"
#include "ui_CustomerAddWindow.h"
#include "tests/support/widget_helpers.h"

#include <QApplication>
#include <QListWidget>
#include <QtTest>

using namespace wf;
using customers_test::Shop;

// Drives the customer add window: the province suggestions under the plate box, the byte limits of
// the boxes, and the save paths.
class CustomerAddTest : public QObject {
    Q_OBJECT

private slots:
    void province_table();
    void province_list_data();
    void province_list();
    void list_choice_by_click_takes_it();
    void list_hides_when_focus_leaves();
    void click_on_window_surface_hides_list();

    void limits_in_gbk_bytes_data();
    void limits_in_gbk_bytes();

    void saves_with_null_for_empty_fields();
    void saves_every_box_as_typed();
    void cancel_closes_without_saving();
    void plate_of_spaces_refused_data();
    void plate_of_spaces_refused();
    void failed_save_rolls_back_and_keeps_values();
    void new_customer_goes_to_target();
    void prefilled_plate();
    void screenshot();
};

namespace {

// The texts of the list's items in row order, for comparison with a joined string.
QStringList items(const QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
    return out;
}

// The window shown and active with the focus in the plate box.
struct OpenWindow {
    // Each test starts with a fresh window, so the list, the focus and the text start clear.
    OpenWindow()
    {
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        box()->setFocus();
        QTRY_VERIFY(box()->hasFocus());
    }
    QLineEdit* box() { return window.ui()->车牌号码编辑框; }
    QListWidget* list() { return window.ui()->省列表框; }
    CustomerAddWindow window;
};

}  // namespace

// Each entry pairs an abbreviation with a key of one or two letters. Typing a letter lists the
// entries whose key starts with it, so "z" finds both the "zh" and the "z" entries.
void CustomerAddTest::province_table()
{
    const QStringList expected = {
        "京 j", "津 j", "冀 j", "晋 j", "蒙 m", "辽 l", "吉 j", "黑 h", "沪 h", "苏 s", "浙 zh", "皖 w",
        "闽 m", "赣 g", "鲁 l", "豫 y", "鄂 e", "湘 x", "粤 y", "桂 g", "琼 q", "渝 y", "川 ch", "黔 q",
        "滇 d", "藏 z", "陕 sh", "甘 g", "青 q", "宁 n", "新 x", "台 t", "港 g", "澳 ao"};
    QStringList got;
    for (const ProvinceEntry& e : build_province_table()) got << e.abbreviation + " " + e.key;
    QCOMPARE(got, expected);
}

// Steps: a letter or digit is typed as a key; "space", "bs", "down", "up", "dbl" (double click);
// "ime:<text>" commits text as an input method does.
void CustomerAddTest::province_list_data()
{
    // Each row gives the steps to replay and then the list's visibility, items, current row and
    // the box text that should follow.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<bool>("visible");
    QTest::addColumn<QString>("listed");  // the list's items, joined by ","
    QTest::addColumn<int>("current");
    QTest::addColumn<QString>("text");

    const QString all =
        "京,津,冀,晋,蒙,辽,吉,黑,沪,苏,浙,皖,闽,赣,鲁,豫,鄂,湘,粤,桂,琼,渝,川,黔,滇,藏,陕,甘,青,宁,新,台,港,澳";
    QTest::newRow("z") << QStringList{"z"} << true << "浙,藏" << 0 << "z";
    QTest::newRow("Z") << QStringList{"Z"} << true << "浙,藏" << 0 << "Z";
    QTest::newRow("s") << QStringList{"s"} << true << "苏,陕" << 0 << "s";
    QTest::newRow("c") << QStringList{"c"} << true << "川" << 0 << "c";
    QTest::newRow("a") << QStringList{"a"} << true << "澳" << 0 << "a";
    QTest::newRow("e") << QStringList{"e"} << true << "鄂" << 0 << "e";
    QTest::newRow("g") << QStringList{"g"} << true << "赣,桂,甘,港" << 0 << "g";
    // No key starts with these letters, so the list shows empty with no current row rather than
    // hiding.
    for (const char* letter : {"b", "f", "i", "k", "o", "p", "r", "u", "v"})
        QTest::newRow(qPrintable(QStringLiteral("no entry %1").arg(letter)))
            << QStringList{letter} << true << "" << -1 << letter;
    // A digit typed into an empty box shows no list.
    QTest::newRow("digit on a hidden list") << QStringList{"7"} << false << "" << -1 << "7";
    // The bytes on either side of the two letter ranges are no letters.
    for (const char* other : {"@", "[", "`", "{"})
        QTest::newRow(qPrintable(QStringLiteral("non-letter %1").arg(other)))
            << QStringList{other} << false << "" << -1 << other;
    // After a backspace lists everything, a digit leaves the full list shown with nothing
    // selected.
    QTest::newRow("digit leaves the list as it was")
        << QStringList{"z", "bs", "7"} << true << all << -1 << "7";
    // A second character hides the list but keeps its items and selection.
    QTest::newRow("second character hides") << QStringList{"z", "1"} << false << "浙,藏" << 0 << "z1";
    QTest::newRow("space takes the selection") << QStringList{"z", "space"} << false << "浙,藏" << 0 << "浙";
    // Down moves the selection from row 0 to row 2, and space puts that abbreviation in place of
    // the letter.
    QTest::newRow("down then space") << QStringList{"g", "down", "down", "space"} << false
                                     << "赣,桂,甘,港" << 2 << "甘";
    QTest::newRow("up after down") << QStringList{"g", "down", "down", "up"} << true
                                   << "赣,桂,甘,港" << 1 << "g";
    QTest::newRow("down stops at the last") << QStringList{"s", "down", "down", "down"} << true
                                            << "苏,陕" << 1 << "s";
    QTest::newRow("up stops at the first") << QStringList{"s", "up"} << true << "苏,陕" << 0 << "s";
    // With the list hidden, space reaches the box as a normal key and nothing is put in its place.
    QTest::newRow("space with a hidden list does nothing")
        << QStringList{"ime:京A", "space"} << false << "" << -1 << "京A";
    QTest::newRow("space with an empty list does nothing")
        << QStringList{"b", "space"} << true << "" << -1 << "b";
    // A backspace that empties a one-byte text shows the full list with nothing selected.
    QTest::newRow("backspace at one byte lists all") << QStringList{"z", "bs"} << true << all << -1 << "";
    QTest::newRow("back to one letter lists again") << QStringList{"z", "1", "bs"} << true << "浙,藏" << 0 << "z";
    QTest::newRow("up on the full list selects nothing") << QStringList{"z", "bs", "up"} << true << all << -1 << "";
    QTest::newRow("down on the full list, then space")
        << QStringList{"z", "bs", "down", "space"} << false << all << 0 << "京";
    // A double click shows the full list, and space then replaces the whole of the longer text,
    // not just one character.
    QTest::newRow("space replaces the whole text")
        << QStringList{"ime:京A123", "dbl", "down", "down", "space"} << false << all << 1 << "津";
    QTest::newRow("backspace on a longer text") << QStringList{"ime:京A", "bs"} << false << "" << -1 << "京";
    QTest::newRow("double click lists all") << QStringList{"ime:京A", "dbl"} << true << all << -1 << "京A";
    // Text committed by an input method is appended and hides the list.
    QTest::newRow("Chinese text hides") << QStringList{"z", "ime:浙"} << false << "浙,藏" << 0 << "z浙";
}

void CustomerAddTest::province_list()
{
    QFETCH(QStringList, steps);
    QFETCH(bool, visible);
    QFETCH(QString, listed);
    QFETCH(int, current);
    QFETCH(QString, text);

    Shop shop;
    OpenWindow w;
    QVERIFY(!w.list()->isVisible());
    // Each step name maps to one key, click or commit; anything else is typed as plain keys.
    for (const QString& step : steps) {
        if (step == "space") QTest::keyClick(w.box(), Qt::Key_Space);
        else if (step == "bs") QTest::keyClick(w.box(), Qt::Key_Backspace);
        else if (step == "down") QTest::keyClick(w.box(), Qt::Key_Down);
        else if (step == "up") QTest::keyClick(w.box(), Qt::Key_Up);
        else if (step == "dbl") QTest::mouseDClick(w.box(), Qt::LeftButton);
        else if (step.startsWith("ime:")) test::type_text(w.box(), step.mid(4));
        else QTest::keyClicks(w.box(), step);
    }
    QCOMPARE(w.list()->isVisible(), visible);
    QCOMPARE(items(w.list()).join(","), listed);
    QCOMPARE(w.list()->currentRow(), current);
    QCOMPARE(w.box()->text(), text);
    // After a pick by space the cursor sits after the one inserted character.
    if (steps.contains("space") && text.size() == 1) QCOMPARE(w.box()->cursorPosition(), 1);
}

void CustomerAddTest::list_choice_by_click_takes_it()
{
    Shop shop;
    // Row 0 is already current when the list opens, so a click on it must still take it.
    for (int row : {0, 3}) {  // the item already selected, and another one
        OpenWindow w;
        QTest::keyClicks(w.box(), "g");
        QVERIFY(w.list()->isVisible());
        const QRect r = w.list()->visualItemRect(w.list()->item(row));
        QTest::mouseClick(w.list()->viewport(), Qt::LeftButton, {}, r.center());
        // The "g" entries in table order.
        QCOMPARE(w.box()->text(), QStringList({"赣", "桂", "甘", "港"})[row]);
        QVERIFY(!w.list()->isVisible());
        QTRY_VERIFY(w.box()->hasFocus());
        QCOMPARE(w.box()->cursorPosition(), 1);
    }
}

void CustomerAddTest::list_hides_when_focus_leaves()
{
    Shop shop;
    OpenWindow w;
    QTest::keyClicks(w.box(), "j");
    // Focus moving into the list itself keeps it open, so the list can be clicked.
    w.list()->setFocus(Qt::MouseFocusReason);  // into the list: it stays
    QVERIFY(w.list()->isVisible());
    w.box()->setFocus();
    // Focus going to any other box hides the list and leaves the typed letter as it was.
    w.window.ui()->VIN编辑框->setFocus(Qt::TabFocusReason);  // anywhere else: it hides
    QVERIFY(!w.list()->isVisible());
    QCOMPARE(w.box()->text(), QStringLiteral("j"));
}

void CustomerAddTest::click_on_window_surface_hides_list()
{
    Shop shop;
    OpenWindow w;
    QTest::keyClicks(w.box(), "h");
    QVERIFY(w.list()->isVisible());
    // A press on the window's own surface hides the list and also takes focus from the plate box.
    QTest::mousePress(&w.window, Qt::LeftButton, {}, QPoint(600, 230));
    QVERIFY(!w.list()->isVisible());
    QVERIFY(!w.box()->hasFocus());
}

void CustomerAddTest::limits_in_gbk_bytes_data()
{
    // Limits count GBK bytes, where a Chinese character takes 2 and ASCII 1.
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");

    // The plate box holds 15 bytes: 8 Chinese would need 16, so 7 (14 bytes) remain.
    QTest::newRow("plate: 8 Chinese = 16 bytes") << "车牌号码编辑框" << "京京京京京京京京" << "京京京京京京京";
    QTest::newRow("plate: 15 ASCII fit") << "车牌号码编辑框" << "ABCDEFGHIJKLMNO" << "ABCDEFGHIJKLMNO";
    QTest::newRow("plate: 16th ASCII refused") << "车牌号码编辑框" << "ABCDEFGHIJKLMNOP" << "ABCDEFGHIJKLMNO";
    // 2 bytes for the Chinese character, 1 for the letter and 12 digits make exactly 15.
    QTest::newRow("plate: mixed, cut at 15") << "车牌号码编辑框" << "京A123456789012345" << "京A123456789012";
    // 25 characters are 50 bytes and a 26th would make 52, so the remark limit lies between 50 and
    // 51.
    QTest::newRow("remark: 26 Chinese") << "备注编辑框" << QString(26, QChar(u'修')) << QString(25, QChar(u'修'));
    QTest::newRow("phone: 50 ASCII fit") << "联系电话编辑框" << QString(50, '1') << QString(50, '1');
}

void CustomerAddTest::limits_in_gbk_bytes()
{
    QFETCH(QString, box);
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    Shop shop;
    OpenWindow w;
    // The box is found by its object name, so the row names must match the form's names.
    auto* edit = w.window.findChild<QLineEdit*>(box);
    QVERIFY(edit);
    edit->setFocus();
    // ASCII is typed key by key; other text is committed through type_text, as an input method
    // does.
    if (typed.at(0).unicode() < 128) QTest::keyClicks(edit, typed);
    else test::type_text(edit, typed);
    QCOMPARE(edit->text(), kept);
}

void CustomerAddTest::saves_with_null_for_empty_fields()
{
    Shop shop;
    QVERIFY(shop.ok());
    CustomerAddWindow window;
    window.show();
    test::type_text(window.ui()->车牌号码编辑框, "京A 12345");
    test::type_text(window.ui()->联系人编辑框, "张三");
    QSignalSpy accepted(&window, &QDialog::accepted);
    {
        test::ScriptedDialogs dialogs;
        dialogs.expect("添加客户完成！");
        // The first button saves; the confirmation box is titled with the prompt title and the
        // information icon.
        QTest::mouseClick(window.ui()->超级按钮1, Qt::LeftButton);
        QCOMPARE(dialogs.boxes().value(0).title, QStringLiteral("提示"));
        QCOMPARE(dialogs.boxes().value(0).icon, Icon::information);
    }
    // A successful save accepts the dialog once.
    QCOMPARE(accepted.count(), 1);
    // The newest id is the customer just saved.
    const int id = shop.count("select max(id) from khb");
    QVERIFY(id > 0);
    QCOMPARE(shop.field(id, "khmc"), QVariant("京A 12345"));  // inner spaces kept
    QCOMPARE(shop.field(id, "zsxm"), QVariant("张三"));
    // Boxes left empty are stored as NULL, not as empty strings.
    for (const char* f : {"qcxh", "VIN", "fdjhm", "bz", "lxdh"})
        QVERIFY2(shop.field(id, f).isNull(), f);
    QVERIFY(!shop.conn().in_transaction());
}

void CustomerAddTest::saves_every_box_as_typed()
{
    Shop shop;
    CustomerAddWindow window;
    window.show();
    auto* ui = window.ui();
    // Each box its own text, with the spaces around it that the store must keep.
    const QList<QPair<QLineEdit*, QString>> boxes = {
        {ui->车牌号码编辑框, " 京A12345 "}, {ui->VIN编辑框, "LFV2A21K "},    {ui->汽车型号编辑框, " 捷达"},
        {ui->发动机号码编辑框, "EA211"},   {ui->联系人编辑框, "张 三"},     {ui->联系电话编辑框, "138 0000"},
        {ui->备注编辑框, "老客户 "}};
    // setText puts the exact spaces in place, which typing could alter.
    for (const auto& [box, text] : boxes) box->setText(text);
    {
        test::ScriptedDialogs dialogs;
        dialogs.expect("添加客户完成！");
        window.save_new_customer();
        // The confirmation box belongs to the add window.
        QCOMPARE(dialogs.boxes().value(0).owner.data(), static_cast<QWidget*>(&window));
    }
    // The window closes after a successful save.
    QVERIFY(!window.isVisible());
    const int id = shop.count("select max(id) from khb");
    // Field order follows the order of the boxes list above.
    const QStringList fields = {"khmc", "VIN", "qcxh", "fdjhm", "zsxm", "lxdh", "bz"};
    for (int i = 0; i < fields.size(); ++i)
        QCOMPARE(shop.field(id, fields[i]), QVariant(boxes[i].second));
}

void CustomerAddTest::cancel_closes_without_saving()
{
    Shop shop;
    OpenWindow w;
    QTest::keyClicks(w.box(), "A12345");
    QSignalSpy rejected(&w.window, &QDialog::rejected);
    // Escape does not close the window.
    QTest::keyClick(w.box(), Qt::Key_Escape);  // only the window's own buttons close it
    QVERIFY(w.window.isVisible());
    // The second button rejects the dialog, and nothing is stored.
    QTest::mouseClick(w.window.ui()->超级按钮2, Qt::LeftButton);
    QCOMPARE(rejected.count(), 1);
    QVERIFY(!w.window.isVisible());
    QCOMPARE(shop.count("select count(*) from khb"), 0);
}

void CustomerAddTest::plate_of_spaces_refused_data()
{
    QTest::addColumn<QString>("plate");
    QTest::newRow("empty") << "";
    QTest::newRow("ASCII spaces") << "   ";
    // Full-width spaces count as blank, like ASCII spaces.
    QTest::newRow("full-width spaces") << "\u3000 \u3000";
}

void CustomerAddTest::plate_of_spaces_refused()
{
    QFETCH(QString, plate);
    Shop shop;
    CustomerAddWindow window;
    window.show();
    // The plate is blank but another box holds text, so the refusal comes from the plate alone.
    window.ui()->车牌号码编辑框->setText(plate);
    window.ui()->汽车型号编辑框->setText("捷达");
    {
        test::ScriptedDialogs dialogs;
        dialogs.expect("车牌号码不能为空");
        window.save_new_customer();
        QCOMPARE(dialogs.boxes().value(0).owner.data(), static_cast<QWidget*>(&window));
        QCOMPARE(dialogs.boxes().value(0).title, QStringLiteral("错误"));
        QCOMPARE(dialogs.boxes().value(0).icon, Icon::error);
    }
    // The window stays open after the refusal, and no row is inserted.
    QVERIFY(window.isVisible());
    QCOMPARE(shop.count("select count(*) from khb"), 0);
}

void CustomerAddTest::failed_save_rolls_back_and_keeps_values()
{
    Shop shop;
    // The trigger makes every insert into khb fail, so the save reaches the database and is
    // refused there.
    QVERIFY(shop.conn().execute(
        "create trigger refuse_khb before insert on khb begin select raise(abort, 'disk is full'); end"));
    CustomerAddWindow window;
    window.show();
    customers_test::check_refused_save(shop, window, [&] { window.save_new_customer(); }, "苏E88888",
                                       "13900000000", "添加新客户失败！\r\n", "数据不符合数据库的规则，没有保存。");
    // The helper's failed checks return only from the helper, so the test stops here.
    if (QTest::currentTestFailed()) return;
    QCOMPARE(shop.count("select count(*) from khb"), 0);

    // Nothing was left half-done: the same window saves once the fault is gone.
    QVERIFY(shop.conn().execute("drop trigger refuse_khb"));
    {
        // The window saves once the trigger is dropped, so the failed save left nothing in
        // between.
        test::ScriptedDialogs dialogs;
        dialogs.expect("添加客户完成！");
        window.save_new_customer();
    }
    QCOMPARE(shop.count("select count(*) from khb where khmc = '苏E88888'"), 1);
}

namespace {
// Records each customer id passed to load_order_customer.
class OrderWindowStandIn : public QWidget, public NewCustomerTarget {
public:
    void load_order_customer(int customer_id) override { loaded << customer_id; }
    QList<int> loaded;
};
}  // namespace

void CustomerAddTest::new_customer_goes_to_target()
{
    Shop shop;
    OrderWindowStandIn order_window;
    // The first pass saves with no target set, the second with the recorder as target.
    for (bool with_target : {false, true}) {
        // The target is global state and is read during the save.
        app_state().new_customer_target = with_target ? &order_window : nullptr;
        CustomerAddWindow window;
        window.ui()->车牌号码编辑框->setText(with_target ? "鲁B22222" : "鲁B11111");
        test::ScriptedDialogs dialogs;
        dialogs.expect("添加客户完成！");
        window.save_new_customer();
    }
    // Cleared here because the recorder is a local that ends with this test.
    app_state().new_customer_target = nullptr;
    // Only the customer saved while the target was set arrives, once, under its stored id.
    QCOMPARE(order_window.loaded,
             QList<int>{shop.count("select id from khb where khmc = '鲁B22222'")});
}

void CustomerAddTest::prefilled_plate()
{
    Shop shop;
    // The plate is read from the global state when the window is built.
    app_state().new_customer_plate = "粤B12345";
    CustomerAddWindow window;
    QCOMPARE(window.ui()->车牌号码编辑框->text(), QStringLiteral("粤B12345"));
    // A prefilled plate opens no suggestions.
    QVERIFY(!window.ui()->省列表框->isVisible());
}

// For a person to look at: the window with the suggestions open under a typed "g".
void CustomerAddTest::screenshot()
{
    // Without the variable the test is skipped; otherwise it saves two images to that directory.
    const QString dir = qEnvironmentVariable("WF_SCREENSHOT_DIR");
    if (dir.isEmpty()) QSKIP("WF_SCREENSHOT_DIR not set");
    Shop shop;
    OpenWindow w;
    test::type_text(w.window.ui()->联系人编辑框, "张三");
    w.box()->setFocus();
    QTest::keyClicks(w.box(), "g");
    QTest::keyClick(w.box(), Qt::Key_Down);
    QVERIFY(w.list()->isVisible());
    QVERIFY(w.window.grab().save(dir + "/customer_add.png"));
    // After the backspace the list shows every entry, for the second image.
    QTest::keyClick(w.box(), Qt::Key_Backspace);
    QVERIFY(w.window.grab().save(dir + "/customer_add_all.png"));
}

QTEST_MAIN(CustomerAddTest)
#include "qtest_customer_add.moc"
