// The customer view and edit windows: loading, the administrator guard, saving changes with a
// rollback on every failure, and deleting, which the database refuses while orders exist.
#include "app/customers/customer_edit_window.h"
#include "tests/customers/customer_test_util.h"
#include "app/customers/customer_view_window.h"
#include "tests/support/other_program.h"
#include "tests/support/scripted_dialogs.h"
#include "ui_CustomerEditWindow.h"
#include "ui_CustomerViewWindow.h"
#include "tests/support/widget_helpers.h"

#include <QLineEdit>
#include <QtTest>

#include <memory>

using namespace wf;
using customers_test::Shop;

// Drives the customer view and edit windows, from loading through saving and deleting.
class CustomerEditTest : public QObject {
    Q_OBJECT

private slots:
    void view_shows_customer_read_only();
    void view_ends_program_for_normal_user();
    void number_label_data();
    void number_label();
    void load_failure_reported();
    void missing_customer_shows_empty_boxes();

    void modified_customer_is_saved();
    void saves_every_box_as_typed();
    void cleared_box_stores_null_data();
    void cleared_box_stores_null();
    void empty_plate_refused();
    void longer_stored_text_kept();
    void failed_save_rolls_back_and_keeps_values();
    void customer_gone_before_save_data();
    void customer_gone_before_save();
    void customer_not_read_is_not_saved_over();
    void customer_read_broken_off_is_not_saved_over();

    void delete_refused_while_orders_exist();
    void delete_without_orders();
    void delete_without_id_does_nothing_data();
    void delete_without_id_does_nothing();
};

namespace {
// Inserts one customer with every field set and returns its rowid; in a fresh shop this is 1,
// shown as "0001".
int add_full_customer(Shop& shop)
{
    shop.conn().execute(
        "insert into khb (khmc, qcxh, VIN, fdjhm, zsxm, lxdh, bz) values "
        "('京A12345', '捷达', 'LFV2A21K', 'EA211', '张三', '13800000000', '老客户')");
    return int(shop.conn().last_insert_id());
}
}  // namespace

void CustomerEditTest::view_shows_customer_read_only()
{
    Shop shop;
    app_state().view_customer_id = add_full_customer(shop);
    CustomerViewWindow window;
    auto* ui = window.ui();
    QCOMPARE(window.windowTitle(), QStringLiteral("客户信息"));
    QCOMPARE(ui->客户编号标签->text(), QStringLiteral("0001"));
    const QList<QPair<QLineEdit*, QString>> boxes = {
        {ui->车牌号码编辑框, "京A12345"}, {ui->汽车型号组合框, "捷达"}, {ui->VIN码编辑框, "LFV2A21K"},
        {ui->发动机号码编辑框, "EA211"},  {ui->联系人编辑框, "张三"},   {ui->联系电话编辑框, "13800000000"}};
    for (const auto& [box, text] : boxes) {
        QCOMPARE(box->text(), text);
        QVERIFY(box->isReadOnly());
    }
    QCOMPARE(ui->备注编辑框->text(), QStringLiteral("老客户"));
    // Only the remark box stays editable in the view window.
    QVERIFY(!ui->备注编辑框->isReadOnly());
}

void CustomerEditTest::view_ends_program_for_normal_user()
{
    Shop shop;
    app_state().view_customer_id = add_full_customer(shop);
    // Set before the window is built, so the administrator check runs in its constructor.
    Shop::set_administrator(false);
    test::ScriptedDialogs dialogs;
    CustomerViewWindow window;
    // A normal user ends the program with code 0 before any customer data is shown.
    QCOMPARE(dialogs.end_codes(), QList<int>{0});
    QCOMPARE(window.ui()->车牌号码编辑框->text(), QString());  // nothing was shown
}

void CustomerEditTest::number_label_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("shown");
    // Ids are padded with zeros to four digits; longer ids are shown whole.
    QTest::newRow("7") << 7 << "0007";
    QTest::newRow("123") << 123 << "0123";
    QTest::newRow("1000") << 1000 << "1000";
    QTest::newRow("12345") << 12345 << "12345";
}

void CustomerEditTest::number_label()
{
    QFETCH(int, id);
    QFETCH(QString, shown);
    Shop shop;
    // The id is given explicitly, so the label is tested at each width.
    QVERIFY(shop.conn().execute("insert into khb (id, khmc) values (?, '京A1')", {id}));
    app_state().edit_customer_id = id;
    CustomerEditWindow window;
    QCOMPARE(window.ui()->客户编号标签->text(), shown);
    QCOMPARE(window.ui()->车牌号码编辑框->text(), QStringLiteral("京A1"));
}

void CustomerEditTest::load_failure_reported()
{
    Shop shop;
    app_state().edit_customer_id = add_full_customer(shop);
    app_state().view_customer_id = app_state().edit_customer_id;
    // Renaming the table makes the load query fail in both windows.
    QVERIFY(shop.conn().execute("alter table khb rename to khb_gone"));
    test::ScriptedDialogs dialogs;
    // One answer for each of the two boxes, one per window.
    dialogs.answer(Answer::ok).answer(Answer::ok);
    CustomerEditWindow edit;
    CustomerViewWindow view;
    QCOMPARE(dialogs.boxes().size(), 2);
    for (const auto& box : dialogs.boxes())
        QVERIFY2(box.text.startsWith(QStringLiteral("查询客户信息出错！\r\n")) && box.text.size() > 11,
                 qPrintable(box.text));
    QCOMPARE(dialogs.boxes().value(0).title, QStringLiteral("错误"));
    // The load error uses the information icon under the error title.
    QCOMPARE(dialogs.boxes().value(0).icon, Icon::information);
    QCOMPARE(edit.ui()->车牌号码编辑框->text(), QString());
    QCOMPARE(view.ui()->车牌号码编辑框->text(), QString());
}

void CustomerEditTest::missing_customer_shows_empty_boxes()
{
    Shop shop;
    add_full_customer(shop);
    // An id with no row shows the padded number, empty boxes and no message.
    app_state().edit_customer_id = app_state().view_customer_id = 999;
    test::ScriptedDialogs dialogs;  // no message
    CustomerEditWindow edit;
    CustomerViewWindow view;
    QCOMPARE(edit.ui()->客户编号标签->text(), QStringLiteral("0999"));
    QCOMPARE(view.ui()->客户编号标签->text(), QStringLiteral("0999"));
    for (QLineEdit* box : edit.findChildren<QLineEdit*>()) QCOMPARE(box->text(), QString());
    for (QLineEdit* box : view.findChildren<QLineEdit*>()) QCOMPARE(box->text(), QString());
    QVERIFY(dialogs.boxes().isEmpty());
}

void CustomerEditTest::modified_customer_is_saved()
{
    Shop shop;
    const int id = app_state().edit_customer_id = add_full_customer(shop);
    CustomerEditWindow window;
    window.show();
    auto* ui = window.ui();
    QCOMPARE(window.windowTitle(), QStringLiteral("客户信息修改"));
    QCOMPARE(ui->联系电话编辑框->text(), QStringLiteral("13800000000"));
    ui->车牌号码编辑框->setText("京B54321");
    // Typed text goes in at the cursor after the loaded name, giving "张三李".
    test::type_text(ui->联系人编辑框, "李");
    ui->备注编辑框->clear();
    ui->VIN编辑框->clear();
    QSignalSpy accepted(&window, &QDialog::accepted);
    {
        test::ScriptedDialogs dialogs;
        dialogs.expect("修改客户信息完成！");
        QTest::mouseClick(ui->超级按钮1, Qt::LeftButton);
        QCOMPARE(dialogs.boxes().value(0).title, QStringLiteral("提示"));
    }
    QCOMPARE(accepted.count(), 1);
    QCOMPARE(shop.field(id, "khmc"), QVariant("京B54321"));
    QCOMPARE(shop.field(id, "zsxm"), QVariant("张三李"));
    QCOMPARE(shop.field(id, "qcxh"), QVariant("捷达"));
    // Cleared boxes become NULL in the record.
    QVERIFY(shop.field(id, "bz").isNull());
    QVERIFY(shop.field(id, "VIN").isNull());
    // The save leaves no transaction open.
    QVERIFY(!shop.conn().in_transaction());
}

void CustomerEditTest::saves_every_box_as_typed()
{
    Shop shop;
    const int id = app_state().edit_customer_id = add_full_customer(shop);
    CustomerEditWindow window;
    window.show();
    auto* ui = window.ui();
    // Each box its own text, with the spaces around it that the store must keep.
    const QList<QPair<QLineEdit*, QString>> boxes = {
        {ui->车牌号码编辑框, " 苏E1 "},  {ui->VIN编辑框, "VIN 2 "},   {ui->汽车型号组合框, " 宝来"},
        {ui->发动机号码编辑框, "EA888"}, {ui->联系人编辑框, "王 五"}, {ui->联系电话编辑框, " 139"},
        {ui->备注编辑框, "改过 "}};
    for (const auto& [box, text] : boxes) box->setText(text);
    {
        test::ScriptedDialogs dialogs;
        dialogs.expect("修改客户信息完成！");
        window.save_customer_changes();
        // The edit window's confirmation uses the information icon and belongs to the window.
        QCOMPARE(dialogs.boxes().value(0).icon, Icon::information);
        QCOMPARE(dialogs.boxes().value(0).owner.data(), static_cast<QWidget*>(&window));
    }
    QVERIFY(!window.isVisible());
    const QStringList fields = {"khmc", "VIN", "qcxh", "fdjhm", "zsxm", "lxdh", "bz"};
    for (int i = 0; i < fields.size(); ++i)
        QCOMPARE(shop.field(id, fields[i]), QVariant(boxes[i].second));
}

// One row for each box other than the plate, with its column name.
void CustomerEditTest::cleared_box_stores_null_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("field");
    QTest::newRow("VIN") << "VIN编辑框" << "VIN";
    QTest::newRow("car model") << "汽车型号组合框" << "qcxh";
    QTest::newRow("engine number") << "发动机号码编辑框" << "fdjhm";
    QTest::newRow("owner") << "联系人编辑框" << "zsxm";
    QTest::newRow("phone") << "联系电话编辑框" << "lxdh";
    QTest::newRow("remark") << "备注编辑框" << "bz";
}

void CustomerEditTest::cleared_box_stores_null()
{
    QFETCH(QString, box);
    QFETCH(QString, field);
    Shop shop;
    const int id = app_state().edit_customer_id = add_full_customer(shop);
    CustomerEditWindow window;
    window.show();
    auto* edit = window.findChild<QLineEdit*>(box);
    QVERIFY(edit);
    QVERIFY(!edit->text().isEmpty());
    edit->clear();
    test::ScriptedDialogs dialogs;
    dialogs.expect("修改客户信息完成！");
    window.save_customer_changes();
    // Only the cleared field becomes NULL; the plate is kept.
    QVERIFY(shop.field(id, field).isNull());
    QCOMPARE(shop.field(id, "khmc"), QVariant("京A12345"));
}

void CustomerEditTest::empty_plate_refused()
{
    Shop shop;
    const int id = app_state().edit_customer_id = add_full_customer(shop);
    CustomerEditWindow window;
    // An ASCII space plus a full-width space still counts as empty.
    window.ui()->车牌号码编辑框->setText(" \u3000");
    window.ui()->汽车型号组合框->setText("桑塔纳");
    test::ScriptedDialogs dialogs;
    dialogs.expect("车牌号码不能为空");
    window.save_customer_changes();
    QCOMPARE(dialogs.boxes().value(0).icon, Icon::error);
    QCOMPARE(dialogs.boxes().value(0).title, QStringLiteral("错误"));
    // After the refusal the other fields stay as stored.
    QCOMPARE(shop.field(id, "qcxh"), QVariant("捷达"));
}

void CustomerEditTest::longer_stored_text_kept()
{
    // The add window takes 50 bytes of car model, this window 15: a longer model is shown and
    // saved whole, and typing cannot make it longer.
    Shop shop;
    // 14 Chinese characters at 2 GBK bytes each.
    const QString model = QStringLiteral("一汽大众捷达二零二四款舒适型");  // 28 bytes
    const int id = app_state().edit_customer_id = shop.add_customer("京A1", QString(), QString(), model);
    CustomerEditWindow window;
    window.show();
    QLineEdit* box = window.ui()->汽车型号组合框;
    QCOMPARE(box->text(), model);
    box->setFocus();
    box->end(false);
    // The box is over its 15-byte limit, so the typed "X" is refused while the loaded text stays
    // whole.
    QTest::keyClicks(box, "X");
    QCOMPARE(box->text(), model);
    test::ScriptedDialogs dialogs;
    dialogs.expect("修改客户信息完成！");
    window.save_customer_changes();
    // The over-long model is saved back unchanged.
    QCOMPARE(shop.field(id, "qcxh"), QVariant(model));
}

void CustomerEditTest::failed_save_rolls_back_and_keeps_values()
{
    Shop shop;
    const int id = app_state().edit_customer_id = add_full_customer(shop);
    // The trigger fails every update of khb, so the edit is refused by the database.
    QVERIFY(shop.conn().execute(
        "create trigger refuse_change before update on khb begin select raise(abort, 'database is locked'); end"));
    CustomerEditWindow window;
    window.show();
    customers_test::check_refused_save(shop, window, [&] { window.save_customer_changes(); }, "京C00000",
                                       "13911111111", "修改客户失败！\r\n", "数据不符合数据库的规则，没有保存。");
    // A failed helper check returns only from the helper, so the test stops here.
    if (QTest::currentTestFailed()) return;
    QCOMPARE(shop.field(id, "khmc"), QVariant("京A12345"));

    // With the trigger gone the same window saves, so the failed save left no lock or half-done
    // state.
    QVERIFY(shop.conn().execute("drop trigger refuse_change"));
    test::ScriptedDialogs dialogs;
    dialogs.expect("修改客户信息完成！");
    window.save_customer_changes();
    QCOMPARE(shop.field(id, "khmc"), QVariant("京C00000"));
}

void CustomerEditTest::customer_gone_before_save_data()
{
    QTest::addColumn<QString>("sql");   // what happens between the load and the save
    QTest::addColumn<QString>("text");  // the whole message, or the text before the error text
    QTest::addColumn<bool>("with_error");
    // -1 is what the table-gone row expects from the count once khb no longer exists.
    QTest::addColumn<int>("left");      // customers left
    // The record set cannot be opened: the customer cannot be found.
    QTest::newRow("table gone") << "alter table khb rename to khb_gone" << "无法找到该客户信息！修改失败！"
                                << false << -1;
    // The record set opens without a record: the writes fail and the commit reports why.
    QTest::newRow("customer deleted") << "delete from khb" << "修改客户失败！\r\n" << true << 0;
}

void CustomerEditTest::customer_gone_before_save()
{
    QFETCH(QString, sql);
    QFETCH(QString, text);
    QFETCH(bool, with_error);
    QFETCH(int, left);
    Shop shop;
    app_state().edit_customer_id = add_full_customer(shop);
    CustomerEditWindow window;
    window.show();
    window.ui()->车牌号码编辑框->setText("京C00000");
    // Runs between the load in the constructor and the save, so the record the window read is
    // gone.
    QVERIFY(shop.conn().execute(sql));
    test::ScriptedDialogs dialogs;
    dialogs.answer(Answer::ok);
    window.save_customer_changes();
    // The deleted-customer case shows the failure text plus the connection's error; the table-gone
    // case shows a fixed message alone.
    if (with_error) {
        customers_test::check_failure_box(dialogs, text);
    } else {
        QCOMPARE(dialogs.boxes().value(0).text, text);
        QCOMPARE(dialogs.boxes().value(0).title, QStringLiteral("错误"));
        QCOMPARE(dialogs.boxes().value(0).icon, Icon::error);
    }
    // In both cases the window stays open with the typed plate and no transaction open.
    QVERIFY(window.isVisible());
    QCOMPARE(window.ui()->车牌号码编辑框->text(), QStringLiteral("京C00000"));
    QVERIFY(!shop.conn().in_transaction());
    QCOMPARE(shop.count("select count(*) from khb"), left);
}

void CustomerEditTest::delete_refused_while_orders_exist()
{
    Shop shop;
    const int id = app_state().edit_customer_id = add_full_customer(shop);
    // An order under this customer makes the database refuse the delete.
    QVERIFY(shop.add_order(id) > 0);
    CustomerEditWindow window;
    window.show();
    {
        test::ScriptedDialogs dialogs;
        dialogs.expect("删除客户失败！请先删除该客户名下的所有服务单，再删除客户！");
        // The delete is reached through the menu item.
        window.ui()->删除客户菜单项->trigger();
        QCOMPARE(dialogs.boxes().value(0).title, QStringLiteral("错误"));
        QCOMPARE(dialogs.boxes().value(0).icon, Icon::error);
    }
    QVERIFY(window.isVisible());
    // The customer row is still there.
    QCOMPARE(shop.field(id, "khmc"), QVariant("京A12345"));
}

void CustomerEditTest::delete_without_orders()
{
    Shop shop;
    const int keep = shop.add_customer("京A1");
    const int id = app_state().edit_customer_id = add_full_customer(shop);
    // The other customer's order must not block deleting this one.
    shop.add_order(keep);
    CustomerEditWindow window;
    window.show();
    QSignalSpy accepted(&window, &QDialog::accepted);
    {
        test::ScriptedDialogs dialogs;
        dialogs.expect("删除客户成功！");
        window.delete_customer();
        QCOMPARE(dialogs.boxes().value(0).title, QStringLiteral("提示"));
    }
    // A successful delete accepts and closes the dialog; the other customer remains.
    QCOMPARE(accepted.count(), 1);
    QCOMPARE(shop.count("select count(*) from khb where id = ?", {id}), 0);
    QCOMPARE(shop.count("select count(*) from khb"), 1);
}

void CustomerEditTest::delete_without_id_does_nothing_data()
{
    QTest::addColumn<int>("id");
    // Ids 0 and -1 count as no customer.
    QTest::newRow("0") << 0;
    QTest::newRow("-1") << -1;
}

void CustomerEditTest::delete_without_id_does_nothing()
{
    QFETCH(int, id);
    Shop shop;
    // A record under that id would show a delete that ran.
    QVERIFY(shop.conn().execute("insert into khb (id, khmc) values (?, '京A1')", {id}));
    app_state().edit_customer_id = id;
    CustomerEditWindow window;
    window.show();
    test::ScriptedDialogs dialogs;  // no message
    window.ui()->删除客户菜单项->trigger();
    // No message appears, the window stays open and the row count is unchanged.
    QVERIFY(dialogs.boxes().isEmpty());
    QVERIFY(window.isVisible());
    QCOMPARE(shop.count("select count(*) from khb"), 1);
}

void CustomerEditTest::customer_not_read_is_not_saved_over()
{
    // Another program holds the file while the window reads the customer: the window says so
    // with the cause, and 保存 refuses to store the boxes it could not fill over the customer,
    // keeping what was typed.
    Shop shop;
    const int id = app_state().edit_customer_id = add_full_customer(shop);
    // With no busy wait, the locked file makes the read fail at once instead of retrying.
    shop.conn().set_busy_timeout(0);
    test::OtherProgram other(shop.dir().database_path(), shop.conn().cipher_page_size());
    QVERIFY(other.ok());
    test::wait_for_user();
    // The exclusive lock held by the second connection is what the window's read runs into.
    QCOMPARE(other.run("BEGIN EXCLUSIVE"), SQLITE_OK);
    std::unique_ptr<CustomerEditWindow> window;
    {
        test::ScriptedDialogs dialogs;
        dialogs.expect(QStringLiteral("查询客户信息出错！\r\n另一台电脑或程序正在使用数据库，请稍后再试。"));
        // Built inside the dialog scope because the load error appears while the window is being
        // built.
        window = std::make_unique<CustomerEditWindow>();
    }
    // Releasing the lock lets the later save reach the database, so the refusal comes from the
    // incomplete read alone.
    QCOMPARE(other.run("COMMIT"), SQLITE_OK);
    test::wait_for_user();
    window->show();
    auto* ui = window->ui();
    // The box the read could not fill is left empty.
    QCOMPARE(ui->备注编辑框->text(), QString());
    ui->车牌号码编辑框->setText(QStringLiteral("京C7"));
    // Two attempts: the refusal holds each time, not just the first.
    for (int attempt = 0; attempt < 2; ++attempt) {
        test::ScriptedDialogs dialogs;
        dialogs.answer(Answer::ok);
        QTest::mouseClick(ui->超级按钮1, Qt::LeftButton);
        customers_test::check_failure_box(dialogs, QStringLiteral("修改客户失败！\r\n"),
                                          QStringLiteral("没有完整读出"));
    }
    QVERIFY(window->isVisible());
    QCOMPARE(ui->车牌号码编辑框->text(), QStringLiteral("京C7"));
    // The stored values stay exactly as inserted.
    QCOMPARE(shop.field(id, "khmc"), QVariant("京A12345"));
    QCOMPARE(shop.field(id, "bz"), QVariant("老客户"));
    QCOMPARE(shop.field(id, "lxdh"), QVariant("13800000000"));
    QVERIFY(!shop.conn().in_transaction());
}

void CustomerEditTest::customer_read_broken_off_is_not_saved_over()
{
    // The read breaks off after it began: the customer was counted, then its record could not be
    // read (the customer list behind the window still stands in the middle of its rows on the
    // same connection, so the break holds for the next statement). The window says so, shows no
    // blanks as the customer, and refuses to save over it.
    Shop shop;
    // Twenty extra rows keep the open list in the middle of its rows.
    shop.add_customers(20);
    const int id = app_state().edit_customer_id = add_full_customer(shop);
    test::wait_for_user();
    // The list uses the same connection as the window, so the break also reaches the window's next
    // statement.
    RecordSet list(&shop.conn());
    QVERIFY(list.open_sql(QStringLiteral("select * from khb")));
    QVERIFY(!list.eof());
    std::unique_ptr<CustomerEditWindow> window;
    {
        // Breaks on the first row of the window's count query.
        test::BreakAtRow at{shop.conn().handle(), 1};  // the window's count of the customer
        // The row trace runs break_at_row on each row the connection produces.
        sqlite3_trace_v2(shop.conn().handle(), SQLITE_TRACE_ROW, test::break_at_row, &at);
        test::ScriptedDialogs dialogs;
        dialogs.answer(Answer::ok);
        window = std::make_unique<CustomerEditWindow>();
        // Removing the trace lets the later statements run normally.
        sqlite3_trace_v2(shop.conn().handle(), 0, nullptr, nullptr);
        QVERIFY(at.broke);
        QCOMPARE(dialogs.boxes().size(), 1);
        // The message names the interrupt cause after the load-error prefix.
        QCOMPARE(dialogs.box(0).text, QStringLiteral("查询客户信息出错！\r\n") + error_cause(SQLITE_INTERRUPT));
        QCOMPARE(dialogs.box(0).title, QStringLiteral("错误"));
    }
    // Closing the list lets the later save reach the database, so the refusal comes from the
    // broken-off read.
    list.close();
    test::wait_for_user();
    window->show();
    auto* ui = window->ui();
    ui->车牌号码编辑框->setText(QStringLiteral("京C7"));
    {
        test::ScriptedDialogs dialogs;
        dialogs.answer(Answer::ok);
        QTest::mouseClick(ui->超级按钮1, Qt::LeftButton);
        customers_test::check_failure_box(dialogs, QStringLiteral("修改客户失败！\r\n"), QStringLiteral("没有完整读出"));
    }
    QVERIFY(window->isVisible());
    QCOMPARE(ui->车牌号码编辑框->text(), QStringLiteral("京C7"));
    // No field was overwritten with the blanks of the broken-off read.
    for (const char* field : {"khmc", "qcxh", "VIN", "fdjhm", "zsxm", "lxdh", "bz"})
        QVERIFY2(!shop.field(id, QLatin1String(field)).toString().isEmpty(), field);
    QCOMPARE(shop.field(id, "khmc"), QVariant("京A12345"));
    QVERIFY(!shop.conn().in_transaction());
}

QTEST_MAIN(CustomerEditTest)
#include "qtest_customer_edit.moc"
