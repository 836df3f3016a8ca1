// The staff page of the settings window and the user editor over a real database: the list, the
// editor's checks in their order, duplicate names without regard to Latin case, the rules for
// the super administrator, deleting, the stored password and role, a refused save, another
// administrator working at the same time on another computer (a second connection on the same
// file, also one whose read makes the commit itself fail), and logging in with a user just saved.
#include "app/settings/settings_window.h"
#include "app/settings/staff_page.h"
#include "app/settings/user_edit_window.h"
#include "app/shell/app_state.h"
#include "app/shell/clock.h"
#include "app/shell/login_window.h"
#include "app/shell/main_window.h"
#include "app/shell/session.h"
#include "common/stored_secret.h"
#include "platform/db/db.h"
#include "platform/text/text.h"
#include "tests/orders/test_shop.h"
#include "tests/shell/shell_test_util.h"
#include "tests/support/other_program.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/support/widget_helpers.h"
#include "ui_LoginWindow.h"
#include "ui_SettingsWindow.h"
#include "ui_UserEditWindow.h"

#include <QPointer>
#include <QTreeWidget>
#include <QtTest>

#include <memory>
#include <optional>

using namespace wf;

namespace {

// What is typed into the editor: the name (kept as it is when absent), the role item, the
// password and its confirmation.
struct EditorInput {
    // Absent in the modify tests that keep the name the editor filled in from the selected row.
    // When present, it replaces that name.
    std::optional<QString> name;
    // This index is set on 组合框1. 0 is the normal-user item and 1 the administrator item. -1 leaves
    // no item chosen, which the "no role" row of add_checks uses.
    int role = 0;
    QString password;
    QString confirmation;
};

// One row of yhb, read straight from the database rather than from the window. The tests compare
// mm with seal_credential of a password and pass qx to open_credential to read the role text.
struct StoredUser {
    int id = 0;
    QString name, mm, qx;
};

}  // namespace

// Each test starts from the shop database opened in init, which holds only the admin row with id
// 1. The session is logged in as that user, and the clock is fixed.
class UserManagementTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void staff_page_lists_users();
    void user_list_on_a_held_file();
    void editor_as_defined();
    void add_checks_data();
    void add_checks();
    void modify_keeps_own_name();
    void modify_to_a_listed_name_refused();
    void super_administrator_role_data();
    void super_administrator_role();
    void role_text_carries_the_time_of_saving();
    void modify_without_selection_does_nothing();
    void delete_user_data();
    void delete_user();
    void refused_save_keeps_the_editor_open();
    void user_deleted_meanwhile_is_not_saved();
    void refused_delete_says_so();
    void other_administrator_meanwhile_data();
    void other_administrator_meanwhile();
    void login_with_a_user_just_added();
    void lowered_role_loses_rights_at_next_login();

private:
    std::unique_ptr<SettingsWindow> open_settings();
    // Clicks opener, types input into the editor that opens and presses 按钮1; true when the
    // editor closed (a refused save leaves it open; the test then closes it).
    bool run_editor(SettingsWindow& w, QPushButton* opener, const EditorInput& input,
                    QString* caption = nullptr);
    void select(SettingsWindow& w, const QString& name);
    QList<StoredUser> stored_users();
    std::optional<StoredUser> stored_user(const QString& name);
    int add_user_directly(const QString& name, const QString& password, bool admin);
    // Logs in as the user: no message box, the main window opens for user id as a normal user.
    void logs_in_as_normal_user(const QString& name, const QString& password, int id);

    orders_test::TestShop shop_;
    std::unique_ptr<test::ModalWatchdog> watchdog_;
    // The time the shell clock reports. The clock reads it on every call, so a test moves time
    // just by assigning to it.
    double now_ = 0;
};

void UserManagementTest::init()
{
    // If the shop can't be opened, the test fails with the shop's own error text.
    QVERIFY2(shop_.open(), qPrintable(shop_.error()));
    AppState& st = app_state();
    // The logged-in user is the admin row with id 1. The staff list shows that row first, and the
    // super-administrator rules protect it.
    st.current_user_id = st.logged_in_user_id = 1;
    st.current_user_name = QStringLiteral("admin");
    // A role text is the role digit followed by a date and time, so the leading 1 makes this
    // session an administrator's.
    st.current_user_role = seal_credential(QStringLiteral("12025年1月1日"));
    // A whole hour, so role texts saved at this moment end at the hour.
    now_ = datetime_from_qt(QDateTime(QDate(2026, 3, 5), QTime(10, 0, 0)));
    // The lambda reads now_ on each call, so role_text_carries_the_time_of_saving can change the
    // time of each save by assigning now_.
    set_shell_clock([this] { return now_; });
    watchdog_ = std::make_unique<test::ModalWatchdog>();
}

void UserManagementTest::cleanup()
{
    // Undoes init. The watchdog goes first, and every window is closed before the clock is reset
    // and the shop's database is closed.
    watchdog_.reset();
    shell_test::close_all_windows();
    set_shell_clock(nullptr);
    shop_.close();
}

std::unique_ptr<SettingsWindow> UserManagementTest::open_settings()
{
    auto w = std::make_unique<SettingsWindow>();
    w->show();
    // Switches 选择夹1 to the staff page. The tests expect 超级列表框1 to be filled as soon as the window
    // is shown, before anything is clicked.
    w->ui()->选择夹1->setCurrentWidget(w->ui()->员工管理页);
    return w;
}

bool UserManagementTest::run_editor(SettingsWindow& w, QPushButton* opener, const EditorInput& input,
                                    QString* caption)
{
    bool closed = false;
    // This callback runs on the modal editor that the click on opener opens. That click returns
    // only once the editor has closed, so the callback must close it on every path.
    test::ModalDriver driver([&](QWidget* modal) {
        auto* editor = qobject_cast<UserEditWindow*>(modal);
        QVERIFY(editor);
        // The caption is read before anything is typed, while the editor still shows its opening
        // mode.
        if (caption) *caption = editor->windowTitle();
        Ui::UserEditWindow* ui = editor->ui();
        if (input.name) {
            // Cleared first, so the typed name replaces the name the modify editor filled in
            // instead of adding to it.
            ui->编辑框1->clear();
            test::type_text(ui->编辑框1, *input.name);
        }
        // Setting -1 leaves no role chosen, for the editor's role check.
        ui->组合框1->setCurrentIndex(input.role);
        test::type_text(ui->编辑框2, input.password);
        test::type_text(ui->编辑框3, input.confirmation);
        QTest::mouseClick(ui->按钮1, Qt::LeftButton);
        // A save that passes every check hides the editor. A refused save leaves it visible, and
        // closing it here lets the opener's click return.
        closed = !editor->isVisible();
        if (!closed) editor->close();
    });
    QTest::mouseClick(opener, Qt::LeftButton);
    // Returns false when the driver never ran, or when the save was refused and the editor had to
    // be closed here.
    return driver.done() && closed;
}

void UserManagementTest::select(SettingsWindow& w, const QString& name)
{
    // Finds the row by exact name in column 0, and exactly one such row must exist. Making it
    // current must also select it, because modify and delete act on the selected row.
    QTreeWidget* list = w.ui()->超级列表框1;
    const QList<QTreeWidgetItem*> rows = list->findItems(name, Qt::MatchExactly, 0);
    QVERIFY2(rows.size() == 1, qPrintable(name));
    list->setCurrentItem(rows.first());
    QVERIFY(rows.first()->isSelected());
}

QList<StoredUser> UserManagementTest::stored_users()
{
    QList<StoredUser> users;
    RecordSet rs(&shop_.conn());
    // Reads on the shop's own connection, not from the window's list, ordered by id so admin (id
    // 1) comes first. A failed query gives an empty list, which the size checks then reject.
    if (!rs.open_sql(QStringLiteral("select id, yh, mm, qx from yhb order by id"))) return users;
    for (; !rs.eof(); rs.move_next()) users.append({int(rs.integer(0)), rs.text(1), rs.text(2), rs.text(3)});
    return users;
}

std::optional<StoredUser> UserManagementTest::stored_user(const QString& name)
{
    // The match is exact and case-sensitive. With "Bob" stored, stored_user("bob") is empty, and
    // other_administrator_meanwhile relies on that.
    for (const StoredUser& u : stored_users())
        if (u.name == name) return u;
    return std::nullopt;
}

int UserManagementTest::add_user_directly(const QString& name, const QString& password, bool admin)
{
    // The role text is built from the current now_, as a save through the editor would build it.
    // Both the role text and the password are sealed before the insert.
    const QString role = user_role_text(admin ? 1 : 0, now_);
    if (!shop_.conn().execute(QStringLiteral("insert into yhb (yh, mm, qx) values (?, ?, ?)"),
                              {name, seal_credential(password), seal_credential(role)}))
        return 0;
    // The new row's id, or 0 when the insert failed.
    return int(shop_.conn().last_insert_id());
}

void UserManagementTest::logs_in_as_normal_user(const QString& name, const QString& password, int id)
{
    // Any message box shown during the login is recorded here, and none may appear.
    test::ScriptedDialogs dialogs;
    auto* login = new LoginWindow();
    QVERIFY(!login->ended());
    login->show();
    test::type_text(login->ui()->组合框1, name);
    // The name goes into the combo box 组合框1 and the password into 编辑框1.
    QTest::keyClicks(login->ui()->编辑框1, password);
    QTest::mouseClick(login->ui()->登录按钮, Qt::LeftButton);
    QCOMPARE(dialogs.boxes().size(), 0);
    MainWindow* main = shell_test::find_window<MainWindow>();
    QVERIFY(main);
    QCOMPARE(app_state().current_user_id, id);
    // Column 2 of the status shows the role. Both it and is_administrator() must follow the role
    // stored in yhb, not the administrator role set in init.
    QCOMPARE(main->status_text(2), QStringLiteral("普通用户"));
    QVERIFY(!is_administrator());
}

void UserManagementTest::staff_page_lists_users()
{
    // Users added after admin get the next ids, so the damaged row inserted last has id manager +
    // 1.
    const int clerk = add_user_directly(QStringLiteral("小王"), QStringLiteral("xw2025"), false);
    const int manager = add_user_directly(QStringLiteral("Li"), QStringLiteral("li2025"), true);
    // This row's qx is not sealed. The list must still show it, as a normal user, instead of
    // dropping it or failing to load.
    QVERIFY(shop_.conn().execute(
        QStringLiteral("insert into yhb (yh, mm, qx) values ('damaged', 'x', '!!notsealed')")));
    auto w = open_settings();
    QTreeWidget* list = w->ui()->超级列表框1;
    QCOMPARE(list->columnCount(), 3);
    QCOMPARE(list->headerItem()->text(0), QStringLiteral("姓名"));
    QCOMPARE(list->headerItem()->text(1), QStringLiteral("权限"));
    QCOMPARE(list->headerItem()->text(2), QStringLiteral("ID"));
    QCOMPARE(list->columnWidth(0), 150);
    QCOMPARE(list->topLevelItemCount(), 4);
    const QStringList expected[] = {
        {QStringLiteral("admin"), QStringLiteral("管理员"), QStringLiteral("1")},
        {QStringLiteral("小王"), QStringLiteral("普通用户"), QString::number(clerk)},
        {QStringLiteral("Li"), QStringLiteral("管理员"), QString::number(manager)},
        {QStringLiteral("damaged"), QStringLiteral("普通用户"), QString::number(manager + 1)},
    };
    for (int i = 0; i < 4; ++i) {
        QTreeWidgetItem* row = list->topLevelItem(i);
        QCOMPARE(QStringList({row->text(0), row->text(1), row->text(2)}), expected[i]);
        // Each row keeps its id in column 0's UserRole data, which selected_user_id reads. The
        // expected id text doubles as that value.
        QCOMPARE(row->data(0, Qt::UserRole).toInt(), expected[i][2].toInt());
    }
    // Right after loading no row is selected, so selected_user_id gives 0.
    QCOMPARE(selected_user_id(list), 0);
}

void UserManagementTest::user_list_on_a_held_file()
{
    // Another program holds the file when the list is read again: the list shows no user rather
    // than some of them (the name check and the rows to modify or delete go by it), and a box
    // says why.
    add_user_directly(QStringLiteral("小王"), QStringLiteral("xw2025"), false);
    auto w = open_settings();
    QTreeWidget* list = w->ui()->超级列表框1;
    QCOMPARE(list->topLevelItemCount(), 2);
    // With no busy timeout the read fails at once instead of waiting for the other program to let
    // go.
    shop_.conn().set_busy_timeout(0);
    // Opens the same file outside the shop's connection, with the same cipher page size so the
    // other program can read it.
    test::OtherProgram other(shop_.dir().database_path(), shop_.conn().cipher_page_size());
    QVERIFY(other.ok());
    test::wait_for_user();
    // An exclusive transaction keeps even readers out, so load_user_list cannot read yhb.
    QCOMPARE(other.run("BEGIN EXCLUSIVE"), SQLITE_OK);
    {
        test::ScriptedDialogs dialogs;
        dialogs.expect(QStringLiteral("查询出错\r\n另一台电脑或程序正在使用数据库，请稍后再试。"));
        // The failed load returns false and empties the list instead of keeping the rows shown
        // before.
        QVERIFY(!load_user_list(list));
        QCOMPARE(dialogs.box(0).title, QStringLiteral("错误"));
    }
    QCOMPARE(list->topLevelItemCount(), 0);
    // Once the other program commits, the same list loads both users again.
    QCOMPARE(other.run("COMMIT"), SQLITE_OK);
    test::wait_for_user();
    QVERIFY(load_user_list(list));
    QCOMPARE(list->topLevelItemCount(), 2);
}

void UserManagementTest::editor_as_defined()
{
    auto w = open_settings();
    test::ModalDriver driver([&](QWidget* modal) {
        auto* editor = qobject_cast<UserEditWindow*>(modal);
        QVERIFY(editor);
        Ui::UserEditWindow* ui = editor->ui();
        // The editor opened by 增加按钮 is in add mode, and user_edit_id stays 0.
        QCOMPARE(editor->windowTitle(), QStringLiteral("添加新用户"));
        QCOMPARE(ui->按钮1->text(), QStringLiteral("确定"));
        QCOMPARE(ui->按钮2->text(), QStringLiteral("关闭"));
        QCOMPARE(ui->组合框1->count(), 2);
        QCOMPARE(ui->组合框1->itemText(0), QStringLiteral("普通用户"));
        QCOMPARE(ui->组合框1->itemText(1), QStringLiteral("管理员"));
        QCOMPARE(ui->组合框1->currentIndex(), 0);
        QCOMPARE(ui->编辑框2->echoMode(), QLineEdit::Password);
        QCOMPARE(ui->编辑框3->echoMode(), QLineEdit::Password);
        QCOMPARE(ui->标签5->text(), QStringLiteral("普通员工无法查看客户信息和修改服务单"));
        QCOMPARE(app_state().user_edit_id, 0);
        // Either the settings window is disabled or the editor is the active modal widget, so the
        // list can't change under the editor.
        QVERIFY(!w->isEnabled() || QApplication::activeModalWidget() == editor);
        // At most 20 bytes of name, 30 of password, as typed.
        test::type_text(ui->编辑框1, QString(11, QChar(0x738B)));
        QCOMPARE(ui->编辑框1->text(), QString(10, QChar(0x738B)));
        test::type_text(ui->编辑框2, QString(31, u'p'));
        QCOMPARE(ui->编辑框2->text().size(), 30);
        // 按钮2 closes without saving, so afterwards only admin is stored.
        QTest::mouseClick(ui->按钮2, Qt::LeftButton);
        QVERIFY(!editor->isVisible());
    });
    QTest::mouseClick(w->ui()->增加按钮, Qt::LeftButton);
    QVERIFY(driver.done());
    QCOMPARE(stored_users().size(), 1);
}

void UserManagementTest::add_checks_data()
{
    // Lengths are counted in bytes, with a Chinese character as 2. A name needs at least 2 bytes
    // and a password at least 5, so "a" and "1234" are refused while "张" and "密码1" pass.
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("role");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("confirmation");
    QTest::addColumn<QString>("message");  // the one box shown
    const QString bad_name = QStringLiteral("用户名输入错误，请重新输入。");
    const QString differ = QStringLiteral("两次输入密码不一致，请重新输入");
    const QString too_short = QStringLiteral("密码长度太短");
    const QString saved = QStringLiteral("数据已保存");
    QTest::newRow("empty name") << "" << 0 << "12345"
                                << "12345" << bad_name;
    QTest::newRow("1-byte name") << "a" << 0 << "12345"
                                 << "12345" << bad_name;
    QTest::newRow("2-byte name") << "张" << 0 << "12345"
                                 << "12345" << saved;
    QTest::newRow("no role") << "ab" << -1 << "12345"
                             << "12345" << QStringLiteral("请选择用户权限。");
    // Both passwords are also too short, yet the mismatch is what gets reported, so equality is
    // checked before length.
    QTest::newRow("equality before length") << "ab" << 0 << "123"
                                            << "124" << differ;
    QTest::newRow("passwords differ") << "ab" << 0 << "12345"
                                      << "12346" << differ;
    QTest::newRow("4-byte password") << "ab" << 0 << "1234"
                                     << "1234" << too_short;
    QTest::newRow("5-byte password") << "ab" << 1 << "12345"
                                     << "12345" << saved;
    QTest::newRow("two Chinese characters, 4 bytes") << "ab" << 0 << "密码"
                                                     << "密码" << too_short;
    QTest::newRow("5 bytes with Chinese") << "ab" << 0 << "密码1"
                                          << "密码1" << saved;
    // Names clash without regard to Latin case, and the message quotes the name as it was typed.
    QTest::newRow("duplicate, other case")
        << "ADMIN" << 0 << "12345"
        << "12345" << QStringLiteral("用户名 ADMIN 已经使用！请更换用户名。");
    // Only whole names clash. "admin2" contains "admin" and is still saved.
    QTest::newRow("name containing a listed name") << "admin2" << 0 << "12345"
                                                   << "12345" << saved;
    // A quote in the name must reach the database exactly as typed.
    QTest::newRow("quote in the name") << "o'neil" << 0 << "12345"
                                       << "12345" << saved;
}

void UserManagementTest::add_checks()
{
    QFETCH(QString, name);
    QFETCH(int, role);
    QFETCH(QString, password);
    QFETCH(QString, confirmation);
    QFETCH(QString, message);
    const bool saves = message == QStringLiteral("数据已保存");
    auto w = open_settings();
    test::ScriptedDialogs dialogs;
    dialogs.expect(message);
    // run_editor returns true only when the editor closed after a successful save.
    QCOMPARE(run_editor(*w, w->ui()->增加按钮, {name, role, password, confirmation}), saves);
    QCOMPARE(dialogs.boxes().size(), 1);
    const QString title = saves ? QStringLiteral("提示") : QStringLiteral("错误");
    QCOMPARE(dialogs.box(0).title, title);
    // Only the duplicate message, which begins with 用户名 and a space, gets the warning icon. The
    // bad-name message begins with 用户名输入错误, with no space, and gets the information icon like the
    // rest.
    QCOMPARE(dialogs.box(0).icon,
             message.startsWith(QStringLiteral("用户名 ")) ? Icon::warning : Icon::information);

    // A save adds both a stored row and a list row, so the list is reloaded after saving.
    QCOMPARE(stored_users().size(), saves ? 2 : 1);
    QCOMPARE(w->ui()->超级列表框1->topLevelItemCount(), saves ? 2 : 1);
    if (!saves) return;
    const auto user = stored_user(name);
    QVERIFY(user);
    QCOMPARE(user->mm, seal_credential(password));
    // The role digit followed by the time of saving. The time ends at the hour because now_ is on
    // a whole hour.
    QCOMPARE(open_credential(user->qx), QString::number(role) + QStringLiteral("2026年3月5日10时"));
    // The new user has the highest id, so it is row 1, after admin.
    QTreeWidgetItem* row = w->ui()->超级列表框1->topLevelItem(1);
    QCOMPARE(row->text(0), name);
    QCOMPARE(row->text(1), role == 1 ? QStringLiteral("管理员") : QStringLiteral("普通用户"));
    QCOMPARE(row->text(2), QString::number(user->id));
}

void UserManagementTest::modify_keeps_own_name()
{
    const int id = add_user_directly(QStringLiteral("Wang"), QStringLiteral("wang1"), false);
    auto w = open_settings();
    select(*w, QStringLiteral("Wang"));
    test::ScriptedDialogs dialogs;
    dialogs.expect(QStringLiteral("数据已保存"));
    QString caption;
    bool filled = false;
    // The modify editor is filled from the selected row. The callback records whether it was
    // filled correctly before changing anything, and filled is checked once the editor has closed.
    test::ModalDriver driver([&](QWidget* modal) {
        auto* editor = qobject_cast<UserEditWindow*>(modal);
        QVERIFY(editor);
        caption = editor->windowTitle();
        Ui::UserEditWindow* ui = editor->ui();
        // The row's name and role; the passwords start empty.
        filled = ui->编辑框1->text() == QStringLiteral("Wang") && ui->组合框1->currentIndex() == 0 &&
                 ui->编辑框2->text().isEmpty() && ui->编辑框3->text().isEmpty() &&
                 ui->按钮1->text() == QStringLiteral("修改") && app_state().user_edit_mode == 1 &&
                 app_state().user_edit_id == id;
        // Its own name in other case is still its own.
        ui->编辑框1->setText(QStringLiteral("WANG"));
        ui->组合框1->setCurrentIndex(1);
        test::type_text(ui->编辑框2, QStringLiteral("newpass"));
        test::type_text(ui->编辑框3, QStringLiteral("newpass"));
        QTest::mouseClick(ui->按钮1, Qt::LeftButton);
    });
    QTest::mouseClick(w->ui()->修改按钮, Qt::LeftButton);
    QVERIFY(driver.done());
    QCOMPARE(caption, QStringLiteral("修改用户"));
    QVERIFY(filled);
    // Closing the editor sets user_edit_mode back to 0 from the 1 used for modifying.
    QCOMPARE(app_state().user_edit_mode, 0);
    const QList<StoredUser> users = stored_users();
    QCOMPARE(users.size(), 2);
    // The id is the same as before, so the existing row was updated and no new one was inserted.
    QCOMPARE(users[1].id, id);
    QCOMPARE(users[1].name, QStringLiteral("WANG"));
    QCOMPARE(users[1].mm, seal_credential(QStringLiteral("newpass")));
    // The role now starts with 1, and the list row reads as administrator.
    QVERIFY(open_credential(users[1].qx).startsWith(u'1'));
    QCOMPARE(w->ui()->超级列表框1->topLevelItem(1)->text(1), QStringLiteral("管理员"));
}

void UserManagementTest::modify_to_a_listed_name_refused()
{
    add_user_directly(QStringLiteral("Wang"), QStringLiteral("wang1"), false);
    auto w = open_settings();
    select(*w, QStringLiteral("Wang"));
    test::ScriptedDialogs dialogs;
    dialogs.expect(QStringLiteral("用户名 Admin 已经使用！请更换用户名。"));
    // "Admin" differs from the admin row only in case, so the rename is refused. run_editor then
    // reports that the editor was left open.
    QVERIFY(!run_editor(*w, w->ui()->修改按钮, {QStringLiteral("Admin"), 0, "12345", "12345"}));
    QCOMPARE(dialogs.boxes().size(), 1);
    // The password is unchanged, so nothing of the refused save was written.
    QCOMPARE(stored_user(QStringLiteral("Wang"))->mm, seal_credential(QStringLiteral("wang1")));
}

void UserManagementTest::super_administrator_role_data()
{
    QTest::addColumn<int>("role");
    QTest::addColumn<QString>("message");
    // Lowering the admin row's role is refused with a warning box, while keeping role 1 saves the
    // new password.
    QTest::newRow("lowered") << 0 << QStringLiteral("你不能修改超级管理员的权限！");
    QTest::newRow("new password") << 1 << QStringLiteral("数据已保存");
}

void UserManagementTest::super_administrator_role()
{
    QFETCH(int, role);
    QFETCH(QString, message);
    auto w = open_settings();
    select(*w, QStringLiteral("admin"));
    test::ScriptedDialogs dialogs;
    dialogs.expect(message);
    const bool saves = role == 1;
    // nullopt keeps admin's own name in the editor.
    QCOMPARE(run_editor(*w, w->ui()->修改按钮, {std::nullopt, role, "secret9", "secret9"}), saves);
    QCOMPARE(dialogs.boxes().size(), 1);
    if (!saves) QCOMPARE(dialogs.box(0).icon, Icon::warning);
    const auto admin = stored_user(QStringLiteral("admin"));
    QVERIFY(admin);
    // Without a save, the password stays the shop's admin password.
    QCOMPARE(admin->mm, seal_credential(saves ? QStringLiteral("secret9") : test::kTestAdminPassword));
    // In both rows the stored role still begins with 1.
    QVERIFY(open_credential(admin->qx).startsWith(u'1'));
}

void UserManagementTest::role_text_carries_the_time_of_saving()
{
    auto w = open_settings();
    // Zero parts at the end of the time are left out. 10:00:00 ends at 时, 10:00:01 keeps 0分1秒,
    // 10:05:00 ends at 分, and midnight leaves only the date.
    const QTime times[] = {QTime(10, 0, 0), QTime(10, 0, 1), QTime(10, 5, 0), QTime(0, 0, 0)};
    const QString texts[] = {QStringLiteral("02026年3月5日10时"), QStringLiteral("02026年3月5日10时0分1秒"),
                             QStringLiteral("02026年3月5日10时5分"), QStringLiteral("02026年3月5日")};
    for (int i = 0; i < 4; ++i) {
        // Assigning now_ moves the clock that the editor reads for the next save.
        now_ = datetime_from_qt(QDateTime(QDate(2026, 3, 5), times[i]));
        const QString name = QStringLiteral("user%1").arg(i);
        test::ScriptedDialogs dialogs;
        dialogs.expect(QStringLiteral("数据已保存"));
        QVERIFY(run_editor(*w, w->ui()->增加按钮, {name, 0, "12345", "12345"}));
        QCOMPARE(open_credential(stored_user(name)->qx), texts[i]);
    }
    // The same role saved in different seconds is stored differently.
    QVERIFY(stored_user(QStringLiteral("user0"))->qx != stored_user(QStringLiteral("user1"))->qx);
}

void UserManagementTest::modify_without_selection_does_nothing()
{
    auto w = open_settings();
    // This driver would close any editor that appeared.
    test::ModalDriver driver([](QWidget* modal) { modal->close(); }, 300);
    QTest::mouseClick(w->ui()->修改按钮, Qt::LeftButton);
    QTest::qWait(100);
    // With no row selected, 修改按钮 opens no editor, so after 100 ms the driver still has not run.
    // cancel stops it from acting later.
    QVERIFY(!driver.done());
    driver.cancel();
    // No modify mode was entered.
    QCOMPARE(app_state().user_edit_mode, 0);
}

void UserManagementTest::delete_user_data()
{
    QTest::addColumn<QString>("selected");  // empty: no row selected
    QTest::addColumn<int>("answer");        // -1: no question expected
    QTest::addColumn<int>("users_left");
    // Deleting admin is refused before any question is asked.
    QTest::newRow("super administrator") << "admin" << -1 << 3;
    // With no row selected the question is still asked, and even an OK deletes nothing.
    QTest::newRow("no row selected") << "" << int(Answer::ok) << 3;
    QTest::newRow("cancelled") << "小王" << int(Answer::cancel) << 3;
    QTest::newRow("confirmed") << "小王" << int(Answer::ok) << 2;
    // While logged in as Li, deleting Li's own account is allowed.
    QTest::newRow("own account") << "Li" << int(Answer::ok) << 2;
}

void UserManagementTest::delete_user()
{
    QFETCH(QString, selected);
    QFETCH(int, answer);
    QFETCH(int, users_left);
    add_user_directly(QStringLiteral("小王"), QStringLiteral("xw2025"), false);
    const int li = add_user_directly(QStringLiteral("Li"), QStringLiteral("li2025"), true);
    // Only this row switches the logged-in user to Li, and it does so before the window opens.
    if (QTest::currentDataTag() == QByteArrayLiteral("own account"))
        app_state().current_user_id = app_state().logged_in_user_id = li;
    auto w = open_settings();
    if (!selected.isEmpty()) select(*w, selected);
    test::ScriptedDialogs dialogs;
    // A negative answer means the refusal box is expected instead of the question.
    if (answer < 0)
        dialogs.expect(QStringLiteral("你不能删除超级管理员用户！"));
    else
        dialogs.expect(QStringLiteral("你确定要删除此用户吗？"), Answer(answer));
    QTest::mouseClick(w->ui()->删除按钮, Qt::LeftButton);
    QCOMPARE(dialogs.boxes().size(), 1);
    const auto& box = dialogs.box(0);
    if (answer < 0) {
        QCOMPARE(box.title, QStringLiteral("错误"));
        QCOMPARE(box.icon, Icon::warning);
    } else {
        QCOMPARE(box.title, QStringLiteral("删除提醒"));
        QCOMPARE(box.icon, Icon::question);
        QCOMPARE(box.buttons, Buttons::ok_cancel);
    }
    QCOMPARE(stored_users().size(), users_left);
    QCOMPARE(w->ui()->超级列表框1->topLevelItemCount(), users_left);
    // The deleted user is gone by exact name.
    if (users_left == 2) QVERIFY(!stored_user(selected));
}

void UserManagementTest::refused_save_keeps_the_editor_open()
{
    // Triggers make every insert and update on yhb abort, so the editor's save fails inside the
    // database.
    for (const char* op : {"INSERT", "UPDATE"})
        QVERIFY(shop_.conn().execute(QStringLiteral("CREATE TRIGGER refuse_%1 BEFORE %1 ON yhb "
                                                    "BEGIN SELECT RAISE(ABORT, 'disk is read-only'); END")
                                         .arg(QLatin1String(op))));
    auto w = open_settings();
    test::ScriptedDialogs dialogs;
    // Every box is answered with OK. Its text is checked after the editor closes.
    dialogs.answer(Answer::ok);
    bool still_open = false;
    QString typed;
    test::ModalDriver driver([&](QWidget* modal) {
        auto* editor = qobject_cast<UserEditWindow*>(modal);
        QVERIFY(editor);
        test::type_text(editor->ui()->编辑框1, QStringLiteral("小李"));
        test::type_text(editor->ui()->编辑框2, QStringLiteral("12345"));
        test::type_text(editor->ui()->编辑框3, QStringLiteral("12345"));
        QTest::mouseClick(editor->ui()->按钮1, Qt::LeftButton);
        // Read before the editor is closed below.
        still_open = editor->isVisible();
        typed = editor->ui()->编辑框1->text();
        editor->close();
    });
    QTest::mouseClick(w->ui()->增加按钮, Qt::LeftButton);
    QVERIFY(driver.done());
    QVERIFY(still_open);
    QCOMPARE(typed, QStringLiteral("小李"));
    QCOMPARE(dialogs.boxes().size(), 1);
    QCOMPARE(dialogs.box(0).text, QStringLiteral("保存失败！\r\n数据不符合数据库的规则，没有保存。"));
    // The failure message must not echo the typed password.
    QVERIFY(!dialogs.box(0).text.contains(QStringLiteral("12345")));
    QCOMPARE(stored_users().size(), 1);
}

void UserManagementTest::user_deleted_meanwhile_is_not_saved()
{
    const int id = add_user_directly(QStringLiteral("Wang"), QStringLiteral("wang1"), false);
    auto w = open_settings();
    select(*w, QStringLiteral("Wang"));
    // The row is deleted through the shop's connection after the list was loaded, so the window
    // still lists and selects Wang.
    QVERIFY(shop_.conn().execute(QStringLiteral("delete from yhb where id = ?"), {id}));
    test::ScriptedDialogs dialogs;
    dialogs.expect(QStringLiteral("保存失败！\r\n这个用户已被其他管理员删除。"));
    // The save finds no row to update and reports that. The count staying at 1 shows that no row
    // was created in its place.
    QVERIFY(!run_editor(*w, w->ui()->修改按钮, {std::nullopt, 1, "12345", "12345"}));
    QCOMPARE(dialogs.boxes().size(), 1);
    QCOMPARE(stored_users().size(), 1);
}

void UserManagementTest::refused_delete_says_so()
{
    add_user_directly(QStringLiteral("Wang"), QStringLiteral("wang1"), false);
    QVERIFY(
        shop_.conn().execute(QStringLiteral("CREATE TRIGGER refuse_delete BEFORE DELETE ON yhb "
                                            "BEGIN SELECT RAISE(ABORT, 'disk is read-only'); END")));
    auto w = open_settings();
    select(*w, QStringLiteral("Wang"));
    test::ScriptedDialogs dialogs;
    // The confirmation is answered with OK, and so is the failure box that follows.
    dialogs.expect(QStringLiteral("你确定要删除此用户吗？"), Answer::ok).answer(Answer::ok);
    QTest::mouseClick(w->ui()->删除按钮, Qt::LeftButton);
    QCOMPARE(dialogs.boxes().size(), 2);
    QCOMPARE(dialogs.box(1).text, QStringLiteral("删除失败！\r\n数据不符合数据库的规则，没有保存。"));
    // Both the database and the list still hold Wang.
    QCOMPARE(stored_users().size(), 2);
    QCOMPARE(w->ui()->超级列表框1->topLevelItemCount(), 2);
}

void UserManagementTest::other_administrator_meanwhile_data()
{
    // What the other computer does after this window listed the users; then this window adds a
    // user (no row selected) or modifies Wang, typing the name.
    QTest::addColumn<QString>("theirs");
    QTest::addColumn<QString>("modify");  // the listed user to modify; empty to add
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    // Bob was added after this window read the list. The refusal of "bob" shows that the name
    // check also sees rows stored since then.
    QTest::newRow("both add the name, in another case")
        << "insert into yhb (yh) values ('Bob')" << "" << "bob" << "用户名 bob 已经使用！请更换用户名。";
    QTest::newRow("rename to a name added meanwhile")
        << "insert into yhb (yh) values ('Li')" << "Wang" << "LI" << "用户名 LI 已经使用！请更换用户名。";
    // The other connection holds the write lock, so the save cannot even begin.
    QTest::newRow("the database is held")
        << "BEGIN IMMEDIATE" << "" << "bob" << "保存失败！\r\n另一台电脑或程序正在使用数据库，请稍后再试。";
    // A reader on the other computer lets the save begin and write, but not commit: the
    // commit itself fails, and that alone must decide the message.
    const QString reading = QStringLiteral("BEGIN; SELECT count(*) FROM yhb;");
    QTest::newRow("the commit is refused, add")
        << reading << "" << "bob" << "保存失败！\r\n另一台电脑或程序正在使用数据库，请稍后再试。";
    QTest::newRow("the commit is refused, modify")
        << reading << "Wang" << "Wang2" << "保存失败！\r\n另一台电脑或程序正在使用数据库，请稍后再试。";
}

void UserManagementTest::other_administrator_meanwhile()
{
    QFETCH(QString, theirs);
    QFETCH(QString, modify);
    QFETCH(QString, name);
    QFETCH(QString, message);
    add_user_directly(QStringLiteral("Wang"), QStringLiteral("wang1"), false);
    // A 50 ms busy timeout lets a blocked save give up quickly instead of hanging the test.
    shop_.conn().set_busy_timeout(50);
    auto w = open_settings();
    // A second connection on the same file plays the other computer. Its transaction stays open
    // while this window saves.
    Connection other;
    QVERIFY(connect_database(other, shop_.dir().database_path()));
    QVERIFY(other.execute_script(theirs));
    // Taken after theirs ran, so any row they added is counted in before.
    const QList<StoredUser> before = stored_users();
    if (!modify.isEmpty())
        select(*w, modify);
    test::ScriptedDialogs dialogs;
    dialogs.expect(message);
    QVERIFY(!run_editor(*w, modify.isEmpty() ? w->ui()->增加按钮 : w->ui()->修改按钮, {name, 0, "12345", "12345"}));
    QCOMPARE(dialogs.boxes().size(), 1);
    QCOMPARE(dialogs.box(0).title, QStringLiteral("错误"));
    // The count and Wang's password are unchanged. In the commit rows, writes made before the
    // refused commit are not kept either.
    QCOMPARE(stored_users().size(), before.size());
    QCOMPARE(stored_user(QStringLiteral("Wang"))->mm, seal_credential(QStringLiteral("wang1")));
    // The match is case-sensitive, so "bob" and "LI" are absent even though "Bob" and "Li" exist,
    // and "Wang2" shows the rename was not kept.
    QVERIFY(!stored_user(name));
}

void UserManagementTest::login_with_a_user_just_added()
{
    {
        auto w = open_settings();
        test::ScriptedDialogs dialogs;
        dialogs.expect(QStringLiteral("数据已保存"));
        QVERIFY(run_editor(*w, w->ui()->增加按钮, {QStringLiteral("小李"), 0, "xl12345", "xl12345"}));
    }
    // The expected id is read from the database.
    logs_in_as_normal_user(QStringLiteral("小李"), QStringLiteral("xl12345"), stored_user(QStringLiteral("小李"))->id);
}

void UserManagementTest::lowered_role_loses_rights_at_next_login()
{
    // Lao starts as an administrator.
    const int id = add_user_directly(QStringLiteral("Lao"), QStringLiteral("lao12345"), true);
    {
        auto w = open_settings();
        select(*w, QStringLiteral("Lao"));
        test::ScriptedDialogs dialogs;
        dialogs.expect(QStringLiteral("数据已保存"));
        // The password is typed again because the modify editor starts with empty password fields.
        // Typing the same one keeps the login below working.
        QVERIFY(run_editor(*w, w->ui()->修改按钮, {std::nullopt, 0, "lao12345", "lao12345"}));
    }
    logs_in_as_normal_user(QStringLiteral("Lao"), QStringLiteral("lao12345"), id);
}

QTEST_MAIN(UserManagementTest)
#include "qtest_user_management.moc"
