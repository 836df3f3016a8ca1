// Start-up and the login window over a real database in a throwaway run directory.
#include "app/shell/app_state.h"
#include "app/shell/clock.h"
#include "platform/db/db.h"
#include "platform/ui/dialogs.h"
#include "common/ini.h"
#include "app/shell/login_window.h"
#include "app/shell/main_window.h"
#include "common/record_file.h"
#include "common/run_directory.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/shell/shell_test_util.h"
#include "app/shell/startup.h"
#include "tests/support/test_run_dir.h"
#include "platform/text/text.h"
#include "ui_LoginWindow.h"
#include "ui_MainWindow.h"
#include "tests/support/widget_helpers.h"

#include <QAbstractItemView>
#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QtEndian>
#include <QtTest>

#include <cstdio>
#include <sys/stat.h>
#include <cstdlib>
#include <memory>

using namespace wf;
using namespace shell_test;

namespace {
// Last entry of the user name drop-down, after the remembered names; choosing it empties login.db.
// Its item data is 0, while each name's item data is 1.
const QString kClearItem = QStringLiteral("--清空记录--");
// Fixed time that init installs as the shell clock, so a login writes exactly this value into
// login.db. Tests remember users at kNow - 1, kNow - 2 and so on to make them older than a login
// made now.
const double kNow = 45700.5;  // 2025-02-12 12:00:00
// login.db: 116 header bytes, two field definitions of 72, then records of 32 bytes whose time
// `b` stands at offset 24.
constexpr int kFirstRecord = 116 + 2 * 72;
// A new record grows login.db by exactly this much, and half of it serves as a record cut short.
constexpr int kRecordSize = 32;
// Field `b` is an 8-byte little-endian double. Example: the first record's time occupies bytes 284
// to 291 (260 + 24), the second record's time starts at 316 (260 + 32 + 24).
constexpr int kTimeOffset = 24;
// Makes the test executable run the whole program instead of its tests (see main below).
constexpr char kRunProgramFlag[] = "--run-program";

// A file that cannot be opened reads as an empty array, so a missing file and an empty file
// compare equal in the before/after byte checks.
QByteArray file_bytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Builds the bytes that field `b` holds for a time, so expected file contents can be patched byte
// for byte.
QByteArray le_double(double v)
{
    QByteArray b(8, '\0');
    qToLittleEndian(v, b.data());
    return b;
}

// Lets every event posted so far run, the deferred drop-down check of the login window included.
void run_posted_events()
{
    // Queued calls run in the order they were posted, so once this lambda has run, every event
    // queued before it has run too. QTRY_VERIFY spins the event loop until then, and fails the
    // test after its timeout if the lambda never runs.
    bool reached = false;
    QMetaObject::invokeMethod(qApp, [&reached] { reached = true; }, Qt::QueuedConnection);
    QTRY_VERIFY(reached);
}
}  // namespace

// QtTest calls init before and cleanup after every test function and every data row. Each run
// therefore gets a fresh app state, the fixed clock and its own run directory with a database.
// Each `_data` function feeds rows to the slot of the same name.
class LoginTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void login_window_as_defined();
    void good_login_opens_main_window_data();
    void good_login_opens_main_window();
    void enter_in_password_box_logs_in_data();
    void enter_in_password_box_logs_in();
    void enter_on_a_focused_button_presses_it_data();
    void enter_on_a_focused_button_presses_it();
    void refused_login_data();
    void refused_login();
    void quote_and_percent_in_name_are_text();
    void name_matches_without_regard_to_case_data();
    void name_matches_without_regard_to_case();
    void typed_name_is_taken_as_typed_data();
    void typed_name_is_taken_as_typed();
    void remembered_users_newest_first();
    void login_again_updates_only_its_record();
    void new_name_heads_the_list_at_next_start();
    void showing_the_list_leaves_login_db_alone_data();
    void showing_the_list_leaves_login_db_alone();
    void clear_item_empties_login_db_data();
    void clear_item_empties_login_db();
    void closing_list_on_a_name_changes_nothing_data();
    void closing_list_on_a_name_changes_nothing();
    void damaged_files_never_stop_login_data();
    void damaged_files_never_stop_login();
    void files_that_are_no_files_never_stop_login_data();
    void files_that_are_no_files_never_stop_login();
    void database_unreachable_ends_program_data();
    void database_unreachable_ends_program();
    void close_button_leaves_no_window();
    void main_window_without_user_ends_program();
    void exit_procedure_frees_globals();
    void program_runs_until_no_window_is_left_data();
    void program_runs_until_no_window_is_left();

private:
    LoginWindow* start();
    LoginWindow* login_window();
    void log_in(LoginWindow* login, const QString& name, const QString& password);
    // Reads the names the login window would offer, straight from the run directory's login.db, so
    // a test can check what was remembered without opening a window.
    QStringList recent_names() const { return fill_recent_user_list(run_->file(QStringLiteral("login.db"))); }

    // Recreated in init and dropped in cleanup, so no row sees login.db, cfg.data or database
    // changes left by an earlier row.
    std::unique_ptr<test::TestRunDir> run_;
};

void LoginTest::init()
{
    // Comes first, so that user ids, names and paths from the previous row cannot leak. Several
    // tests rely on logged_in_user_id being 0 after a failed or abandoned login.
    reset_app_state();
    set_shell_clock([] { return kNow; });
    run_ = std::make_unique<test::TestRunDir>();
    // A failed QVERIFY2 in init skips the test function and reports the run directory's own error
    // text.
    QVERIFY2(run_->ok(), qPrintable(run_->error()));
    QVERIFY(run_->has_database());
}

void LoginTest::cleanup()
{
    // Windows go first, while the run directory they were opened over still exists. Only then is
    // it dropped and the fixed clock removed.
    close_all_windows();
    run_.reset();
    set_shell_clock(nullptr);
}

LoginWindow* LoginTest::start()
{
    // Returns null when start-up ends the program, as in database_unreachable_ends_program.
    // Exposure is awaited only for a real window, and a timeout only warns, leaving the verdict to
    // the test's own checks.
    LoginWindow* login = run_startup();
    if (login && !QTest::qWaitForWindowExposed(login))
        qWarning("login window not exposed");
    return login;
}

LoginWindow* LoginTest::login_window() { return find_window<LoginWindow>(); }

void LoginTest::log_in(LoginWindow* login, const QString& name, const QString& password)
{
    // The name box is emptied before typing, so the typed name replaces a preselected remembered
    // name instead of extending it. The password box is cleared too, so a second attempt in the
    // same window does not append to the first password.
    login->ui()->组合框1->setEditText(QString());
    test::type_text(login->ui()->组合框1, name);
    login->ui()->编辑框1->clear();
    QTest::keyClicks(login->ui()->编辑框1, password);
    QTest::mouseClick(login->ui()->登录按钮, Qt::LeftButton);
}

void LoginTest::login_window_as_defined()
{
    LoginWindow* login = start();
    QVERIFY(login);
    QCOMPARE(login->windowTitle(), QStringLiteral("登录"));
    QCOMPARE(login->size(), QSize(380, 240));
    QVERIFY(!login->parentWidget());
    QCOMPARE(login->ui()->标签1->text(), QStringLiteral("用户名："));
    QCOMPARE(login->ui()->标签2->text(), QStringLiteral("密  码："));
    QCOMPARE(login->ui()->登录按钮->text(), QStringLiteral("登录"));
    QCOMPARE(login->ui()->按钮2->text(), QStringLiteral("关闭"));
    QCOMPARE(login->ui()->编辑框1->echoMode(), QLineEdit::Password);
    QLineEdit* password = login->ui()->编辑框1;
    // The style hint returns the masking character's code, so it is wrapped in a QChar before
    // comparing.
    QCOMPARE(QChar(password->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, password)),
             QChar(u'*'));
    QVERIFY(login->ui()->组合框1->isEditable());
    QCOMPARE(login->ui()->组合框1->count(), 0);  // nobody remembered yet
    // Start-up records the run directory's database path in the shared app state, which later
    // windows connect with.
    QCOMPARE(app_state().database_path, run_->database_path());
}

void LoginTest::good_login_opens_main_window_data()
{
    QTest::addColumn<bool>("admin");
    QTest::addColumn<QString>("role");
    QTest::newRow("administrator") << true << "管理员";
    QTest::newRow("normal user") << false << "普通用户";
}

void LoginTest::good_login_opens_main_window()
{
    QFETCH(bool, admin);
    QFETCH(QString, role);
    // Defaults to the administrator that the run directory's database provides, whose id is 1 in
    // the checks below.
    QString name = test::kTestAdminName;
    QString password = test::kTestAdminPassword;
    int id = 0;
    if (!admin) {
        name = QStringLiteral("小王");
        password = QStringLiteral("xw2025");
        // The new user's id must differ from the administrator's, so the later comparison with
        // current_user_id proves which user was logged in.
        id = add_user(run_->database_path(), name, password, false);
        QVERIFY(id > 1);
    }

    // Intercepts message boxes. Nothing is expected here, so the count of 0 below shows no refusal
    // was shown.
    test::ScriptedDialogs dialogs;
    QPointer<LoginWindow> login = start();
    QVERIFY(login);
    log_in(login, name, password);
    QCOMPARE(dialogs.boxes().size(), 0);

    MainWindow* main = find_window<MainWindow>();
    QVERIFY(main);
    // The QPointer becomes null only once the window is deleted. Deletion happens later in the
    // event loop, hence QTRY_VERIFY.
    QTRY_VERIFY(login.isNull());  // closed and destroyed
    QVERIFY(!main->parentWidget());
    QCOMPARE(main->windowTitle(), QStringLiteral("Wrenstead"));
    QCOMPARE(main->status_text(0), QStringLiteral("当前账户："));
    QCOMPARE(main->status_text(1), name);
    QCOMPARE(main->status_text(2), role);
    // Toolbar item 6 is the settings entry, enabled only for the administrator, like the export
    // and statistics buttons.
    QCOMPARE(main->toolbar_item(6)->text(), QStringLiteral("设置"));
    QCOMPARE(main->toolbar_item(6)->isEnabled(), admin);
    QCOMPARE(main->ui()->资料导出按钮->isEnabled(), admin);
    QCOMPARE(main->ui()->统计分析按钮->isEnabled(), admin);
    QVERIFY(main->ui()->开单按钮->isEnabled());
    QVERIFY(main->toolbar_item(0)->isChecked());

    const AppState& st = app_state();
    QVERIFY(st.current_user_id >= 1);
    if (!admin)
        QCOMPARE(st.current_user_id, id);
    QCOMPARE(st.logged_in_user_id, st.current_user_id);
    QCOMPARE(st.current_user_name, name);
    QVERIFY(st.shared_connection && st.shared_connection->is_open());
    // login.db held no names before this row, so the logged-in name is the whole list.
    QCOMPARE(recent_names(), QStringList{name});
}

void LoginTest::enter_in_password_box_logs_in_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("logs_in");
    QTest::newRow("Return") << int(Qt::Key_Return) << test::kTestAdminPassword << true;
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << test::kTestAdminPassword << true;
    QTest::newRow("Return, wrong password") << int(Qt::Key_Return) << "wrong" << false;
}

// Enter runs the same check as the button: the same messages, the same remembered name.
void LoginTest::enter_in_password_box_logs_in()
{
    QFETCH(int, key);
    QFETCH(QString, password);
    QFETCH(bool, logs_in);
    test::ScriptedDialogs dialogs;
    // The expectation is registered before start, so the scripted dialogs answer the refusal box
    // as soon as it appears.
    if (!logs_in)
        dialogs.expect(QStringLiteral("用户名或密码错误！"));
    QPointer<LoginWindow> login = start();
    QVERIFY(login);
    test::type_text(login->ui()->组合框1, test::kTestAdminName);
    QTest::keyClicks(login->ui()->编辑框1, password);
    // A real keypad Enter arrives with KeypadModifier, so it is sent that way. Return carries no
    // modifier.
    QTest::keyClick(login->ui()->编辑框1, Qt::Key(key),
                    key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
    if (!logs_in) {
        QCOMPARE(dialogs.boxes().size(), 1);
        QVERIFY(login);
        QVERIFY(!find_window<MainWindow>());
        // A refused Enter remembers nothing, just as a refused click does.
        QCOMPARE(recent_names(), QStringList());
        return;
    }
    QVERIFY(find_window<MainWindow>());
    QTRY_VERIFY(login.isNull());
    QCOMPARE(app_state().logged_in_user_id, 1);
    QCOMPARE(recent_names(), QStringList{test::kTestAdminName});
}

void LoginTest::enter_on_a_focused_button_presses_it_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("tabs");  // Tab presses from the password box: 1 reaches 登录, 2 关闭
    QTest::newRow("Return on 登录") << int(Qt::Key_Return) << 1;
    QTest::newRow("keypad Enter on 登录") << int(Qt::Key_Enter) << 1;
    QTest::newRow("Return on 关闭") << int(Qt::Key_Return) << 2;
}

// Type the password, Tab to the button, Enter: the button is pressed, as Space or a click would.
void LoginTest::enter_on_a_focused_button_presses_it()
{
    QFETCH(int, key);
    QFETCH(int, tabs);
    test::ScriptedDialogs dialogs;
    QPointer<LoginWindow> login = start();
    QVERIFY(login);
    // Tab and Enter are routed through keyboard focus, which only an active window has.
    QVERIFY(QTest::qWaitForWindowActive(login));
    test::type_text(login->ui()->组合框1, test::kTestAdminName);
    // Focus is set on the password box explicitly, because keyClicks delivers keys without moving
    // focus, and the Tab chain must start there.
    login->ui()->编辑框1->setFocus();
    QTest::keyClicks(login->ui()->编辑框1, test::kTestAdminPassword);
    for (int i = 0; i < tabs; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QPushButton* button = tabs == 1 ? login->ui()->登录按钮 : login->ui()->按钮2;
    // Confirms the tab order really reached the intended button before Enter is sent, so the row
    // cannot pass by pressing the wrong one.
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(button));
    QTest::keyClick(button, Qt::Key(key), key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
    // The window may be hidden or deleted after the press; both count as closed.
    QTRY_VERIFY(login.isNull() || !login->isVisible());
    if (tabs == 1) {
        QVERIFY(find_window<MainWindow>());
        QCOMPARE(app_state().logged_in_user_id, 1);
    } else {
        QVERIFY(!find_window<MainWindow>());
        // 关闭 logs nobody in, so the id stays at the 0 that init's reset left.
        QCOMPARE(app_state().logged_in_user_id, 0);
    }
}

void LoginTest::refused_login_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("title");
    // Rows with a quote and a percent sign check that the name is matched as plain text, not as
    // query syntax or a wildcard. Empty fields get a different message and a title without the
    // exclamation mark.
    QTest::newRow("wrong password") << "admin" << "wrong" << "用户名或密码错误！" << "错误!";
    QTest::newRow("unknown user") << "nobody" << "admin123" << "用户名或密码错误！" << "错误!";
    QTest::newRow("name with quote") << "admin' or '1'='1" << "x" << "用户名或密码错误！" << "错误!";
    QTest::newRow("percent is no wildcard") << "%" << "admin123" << "用户名或密码错误！" << "错误!";
    QTest::newRow("empty name") << "" << "admin123" << "输入错误" << "错误";
    QTest::newRow("empty password") << "admin" << "" << "输入错误" << "错误";
    QTest::newRow("both empty") << "" << "" << "输入错误" << "错误";
}

void LoginTest::refused_login()
{
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(QString, text);
    QFETCH(QString, title);
    test::ScriptedDialogs dialogs;
    // The box text must match; ScriptedDialogs checks it when the box appears.
    dialogs.expect(text);
    LoginWindow* login = start();
    QVERIFY(login);
    log_in(login, name, password);
    QCOMPARE(dialogs.boxes().size(), 1);
    QCOMPARE(dialogs.box(0).title, title);
    QCOMPARE(dialogs.box(0).icon, Icon::information);
    QCOMPARE(dialogs.box(0).buttons, Buttons::ok);
    // The box is owned by the login window, so it opens over it rather than as a free window.
    QCOMPARE(dialogs.box(0).owner.data(), static_cast<QWidget*>(login));
    // The window stays with its contents; nobody is remembered or logged in.
    QVERIFY(login->isVisible());
    // The refused name and password stay in their boxes for another try.
    QCOMPARE(login->ui()->组合框1->currentText(), name);
    QCOMPARE(login->ui()->编辑框1->text(), password);
    QVERIFY(!find_window<MainWindow>());
    QCOMPARE(app_state().logged_in_user_id, 0);
    QCOMPARE(recent_names(), QStringList());
}

void LoginTest::quote_and_percent_in_name_are_text()
{
    const QString name = QStringLiteral("O'Neil 100%");
    // A user whose name holds both a quote and a percent sign; the login must find exactly this
    // user.
    QVERIFY(add_user(run_->database_path(), name, QStringLiteral("pw"), false) > 0);
    test::ScriptedDialogs dialogs;
    LoginWindow* login = start();
    log_in(login, name, QStringLiteral("pw"));
    MainWindow* main = find_window<MainWindow>();
    QVERIFY(main);
    // The status bar shows the name exactly as stored, quote and percent sign included.
    QCOMPARE(main->status_text(1), name);
}

void LoginTest::name_matches_without_regard_to_case_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("logs_in");
    // The first two rows log in with changed case. The third shows that case folding applies to
    // the name only, not the password.
    QTest::newRow("all capitals") << "ADMIN" << "admin123" << true;
    QTest::newRow("first capital") << "Admin" << "admin123" << true;
    QTest::newRow("capitals, wrong password") << "ADMIN" << "ADMIN123" << false;
    // Only Latin letters fold: a full-width name is another name.
    QTest::newRow("full-width letters") << "ａｄｍｉｎ" << "admin123" << false;
}

// Names compare as the staff window keeps them apart: Latin letters without regard to case.
void LoginTest::name_matches_without_regard_to_case()
{
    QFETCH(QString, typed);
    QFETCH(QString, password);
    QFETCH(bool, logs_in);
    test::ScriptedDialogs dialogs;
    if (!logs_in)
        dialogs.expect(QStringLiteral("用户名或密码错误！"));
    QPointer<LoginWindow> login = start();
    QVERIFY(login);
    log_in(login, typed, password);
    if (!logs_in) {
        QCOMPARE(dialogs.boxes().size(), 1);
        QVERIFY(!find_window<MainWindow>());
        QCOMPARE(app_state().logged_in_user_id, 0);
        return;
    }
    QCOMPARE(dialogs.boxes().size(), 0);
    MainWindow* main = find_window<MainWindow>();
    QVERIFY(main);
    QCOMPARE(app_state().logged_in_user_id, 1);
    // The user is the stored one; the list remembers the name as it was typed.
    QCOMPARE(main->status_text(1), test::kTestAdminName);
    // The status bar shows the stored spelling, while login.db keeps the spelling that was typed,
    // here for example "ADMIN".
    QCOMPARE(recent_names(), QStringList{typed});
}

void LoginTest::typed_name_is_taken_as_typed_data()
{
    QTest::addColumn<QString>("typed");
    QTest::newRow("beginning of a remembered name") << "adm";
    QTest::newRow("remembered name in other case") << "ADMIN";
    QTest::newRow("beginning of the clearing item") << "--";
}

// Typing in the user name box completes nothing: the name is exactly what was typed.
void LoginTest::typed_name_is_taken_as_typed()
{
    QFETCH(QString, typed);
    // One remembered name makes the list hold that name and the clearing item. Each typed row is a
    // prefix or case variant of one of them, so any completion would change the text.
    remember_login_user(run_->file(QStringLiteral("login.db")), test::kTestAdminName, kNow - 1);
    LoginWindow* login = start();
    QVERIFY(login);
    QComboBox* combo = login->ui()->组合框1;
    combo->setFocus();
    // Select-all and Delete remove the preselected remembered name before typing.
    combo->lineEdit()->selectAll();
    QTest::keyClick(combo, Qt::Key_Delete);
    QTest::keyClicks(combo, typed);
    // Leaving the box is where an accepted completion would replace the typed text.
    QTest::keyClick(combo, Qt::Key_Tab);
    QCOMPARE(combo->currentText(), typed);
    // Typing added no item, so the list still holds the one name and the clearing item.
    QCOMPARE(combo->count(), 2);
}

void LoginTest::remembered_users_newest_first()
{
    const QString db = run_->file(QStringLiteral("login.db"));
    // Times are remembered out of order, so the list must sort by time, newest first, not by
    // insertion: 张三 (kNow - 1), then 李四 (kNow - 2), then 王五 (kNow - 3).
    remember_login_user(db, QStringLiteral("李四"), kNow - 2);
    remember_login_user(db, QStringLiteral("张三"), kNow - 1);
    remember_login_user(db, QStringLiteral("王五"), kNow - 3);

    LoginWindow* login = start();
    QVERIFY(login);
    QComboBox* combo = login->ui()->组合框1;
    QCOMPARE(combo->count(), 4);
    const QStringList expected{QStringLiteral("张三"), QStringLiteral("李四"), QStringLiteral("王五"), kClearItem};
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(combo->itemText(i), expected[i]);
        // Remembered names carry item data 1, and the clearing item carries 0.
        QCOMPARE(combo->itemData(i).toInt(), i < 3 ? 1 : 0);
    }
    QCOMPARE(combo->currentIndex(), 0);
    QCOMPARE(combo->currentText(), QStringLiteral("张三"));
    // With a name preselected, focus goes to the password box. It is set after the window shows,
    // hence QTRY.
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(login->ui()->编辑框1));
}

void LoginTest::login_again_updates_only_its_record()
{
    const QString db = run_->file(QStringLiteral("login.db"));
    // The administrator is written first, so its record sits at kFirstRecord, even though 张三 is
    // newer and heads the list.
    remember_login_user(db, test::kTestAdminName, kNow - 5);
    remember_login_user(db, QStringLiteral("张三"), kNow - 1);
    QCOMPARE(recent_names().first(), QStringLiteral("张三"));

    const QByteArray before = file_bytes(db);

    test::ScriptedDialogs dialogs;
    LoginWindow* login = start();
    QCOMPARE(login->ui()->组合框1->currentText(), QStringLiteral("张三"));
    log_in(login, test::kTestAdminName, test::kTestAdminPassword);
    QVERIFY(find_window<MainWindow>());
    // Only the time of the first record (admin) changed, to the time of the login.
    QByteArray expected = before;
    // The only expected change is the 8 bytes at offset 284 becoming kNow. Every other byte,
    // including the header and 张三's record, must match. Hex makes a failing comparison readable.
    expected.replace(kFirstRecord + kTimeOffset, 8, le_double(kNow));
    QCOMPARE(file_bytes(db).toHex(), expected.toHex());
    QCOMPARE(recent_names(), (QStringList{test::kTestAdminName, QStringLiteral("张三")}));
}

void LoginTest::new_name_heads_the_list_at_next_start()
{
    const QString db = run_->file(QStringLiteral("login.db"));
    remember_login_user(db, QStringLiteral("张三"), kNow - 1);
    // 张三 and 李四 fill records one and two. 小王 is added only to the database, so login.db has no
    // record for it yet.
    remember_login_user(db, QStringLiteral("李四"), kNow - 2);
    const QByteArray before = file_bytes(db);
    const QString name = QStringLiteral("小王");
    QVERIFY(add_user(run_->database_path(), name, QStringLiteral("xw2025"), false) > 0);

    test::ScriptedDialogs dialogs;
    QPointer<LoginWindow> login = start();
    log_in(login, name, QStringLiteral("xw2025"));
    QVERIFY(find_window<MainWindow>());
    QTRY_VERIFY(login.isNull());

    // One record appended after the others, with the next serial; the others untouched.
    const QByteArray after = file_bytes(db);
    // Exactly one record longer, e.g. 260 + 2 × 32 = 324 bytes growing to 356.
    QCOMPARE(after.size(), before.size() + kRecordSize);
    // Only the two old records are compared, not the header, since the header's record count grows
    // by one.
    QCOMPARE(after.mid(kFirstRecord, 2 * kRecordSize).toHex(), before.mid(kFirstRecord).toHex());
    RecordFile file;
    QVERIFY(file.open(db));
    QCOMPARE(file.record_count(), 3);
    // go_to is zero-based, so 2 is the third record. Its serial 3 follows the 1 and 2 of the
    // earlier records.
    QVERIFY(file.go_to(2));
    QCOMPARE(file.serial(), 3);
    QCOMPARE(file.read_text(QStringLiteral("a")), name);
    QCOMPARE(file.read_number(QStringLiteral("b")), kNow);
    file.close();

    // The next start offers it first, selected.
    close_all_windows();
    login = start();
    QVERIFY(login);
    QComboBox* combo = login->ui()->组合框1;
    const QStringList expected{name, QStringLiteral("张三"), QStringLiteral("李四"), kClearItem};
    QCOMPARE(combo->count(), expected.size());
    for (int i = 0; i < expected.size(); ++i)
        QCOMPARE(combo->itemText(i), expected[i]);
    QCOMPARE(combo->currentText(), name);
}

void LoginTest::showing_the_list_leaves_login_db_alone_data()
{
    // What follows the two records of 张三 and admin, and the record count the header gives.
    QTest::addColumn<QByteArray>("tail");
    QTest::addColumn<int>("counted");
    QTest::newRow("2 MiB after the records") << QByteArray(2 * 1024 * 1024, 'x') << 2;
    QTest::newRow("a record cut short") << QByteArray(kRecordSize / 2, '\0') << 3;
    QTest::newRow("a count above the records") << QByteArray() << 5;
    QTest::newRow("nothing more") << QByteArray() << 2;
}

void LoginTest::showing_the_list_leaves_login_db_alone()
{
    QFETCH(QByteArray, tail);
    QFETCH(int, counted);
    const QString db = run_->file(QStringLiteral("login.db"));
    remember_login_user(db, QStringLiteral("张三"), kNow - 1);
    remember_login_user(db, test::kTestAdminName, kNow - 2);
    {
        QFile f(db);
        QVERIFY(f.open(QIODevice::ReadWrite));
        // The tail is appended after the two real records.
        QVERIFY(f.seek(f.size()));
        QCOMPARE(f.write(tail), tail.size());
        // The header's record count is a 32-bit little-endian value at offset 16; it is
        // overwritten with the row's count.
        QVERIFY(f.seek(16));
        QByteArray count(4, '\0');
        qToLittleEndian<qint32>(counted, count.data());
        QCOMPARE(f.write(count), 4);
        QVERIFY(f.flush());
        // Last written long ago, so that any write now would show.
        const QDateTime long_ago(QDate(2024, 1, 2), QTime(3, 4, 5));
        // Dates the file so that a later rewrite, even one with identical bytes, would change its
        // modification time.
        QVERIFY(f.setFileTime(long_ago, QFileDevice::FileModificationTime));
    }
    const QByteArray before = file_bytes(db);
    const QDateTime written = QFileInfo(db).lastModified();
    auto unchanged = [&] {
        return file_bytes(db) == before && QFileInfo(db).lastModified() == written;
    };

    test::ScriptedDialogs dialogs;
    QPointer<LoginWindow> login = start();
    QVERIFY(login);
    QComboBox* combo = login->ui()->组合框1;
    // In every row only the two whole records are read, giving 张三, the administrator and the
    // clearing item. Extra bytes, a half record and overstated counts add no names.
    QCOMPARE(combo->count(), 3);
    QCOMPARE(combo->currentText(), QStringLiteral("张三"));
    QCOMPARE(combo->itemText(1), test::kTestAdminName);
    QVERIFY2(unchanged(), "showing the list changed login.db");

    // A refused login does not touch it either.
    dialogs.expect(QStringLiteral("用户名或密码错误！"));
    log_in(login, test::kTestAdminName, QStringLiteral("wrong"));
    // Fails if the expected refusal box was not shown.
    dialogs.verify_done();
    QVERIFY2(unchanged(), "a refused login changed login.db");

    // A good login writes it: the user's time, and the file cut to its counted records.
    log_in(login, test::kTestAdminName, test::kTestAdminPassword);
    QVERIFY(find_window<MainWindow>());
    const QByteArray after = file_bytes(db);
    // After the good login the file holds the header and the two counted records, 324 bytes in
    // every row. The 2 MiB tail and the half record are gone.
    QCOMPARE(after.size(), kFirstRecord + 2 * kRecordSize);
    // The administrator is the second record, so its time starts at 260 + 32 + 24 = 316.
    QCOMPARE(after.mid(kFirstRecord + kRecordSize + kTimeOffset, 8).toHex(), le_double(kNow).toHex());
    // The changed modification time proves a write happened this time, unlike the two checks
    // above.
    QVERIFY(QFileInfo(db).lastModified() != written);
    QCOMPARE(recent_names(), (QStringList{test::kTestAdminName, QStringLiteral("张三")}));
}

void LoginTest::clear_item_empties_login_db_data()
{
    QTest::addColumn<bool>("by_mouse");
    QTest::newRow("chosen with the mouse") << true;
    QTest::newRow("chosen with the keyboard") << false;
}

void LoginTest::clear_item_empties_login_db()
{
    QFETCH(bool, by_mouse);
    const QString db = run_->file(QStringLiteral("login.db"));
    remember_login_user(db, QStringLiteral("张三"), kNow - 1);
    remember_login_user(db, QStringLiteral("李四"), kNow - 2);
    LoginWindow* login = start();
    QComboBox* combo = login->ui()->组合框1;
    QCOMPARE(combo->count(), 3);

    // Choose the clearing item in the drop-down list.
    combo->showPopup();
    QAbstractItemView* view = combo->view();
    // The popup becomes visible only after its show events are processed.
    QTRY_VERIFY(view->isVisible());
    if (by_mouse) {
        // Row 2 is the clearing item, after the two names.
        const QModelIndex clear = view->model()->index(2, 0);
        const QPoint at = view->visualRect(clear).center();
        // The pointer is moved first, so the view's hover and current row follow it as they would
        // before a real click.
        QTest::mouseMove(view->viewport(), at);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    } else {
        // From row 0, two Down presses reach row 2, the clearing item, and Return chooses it.
        QTest::keyClick(view, Qt::Key_Down);
        QTest::keyClick(view, Qt::Key_Down);
        QTest::keyClick(view, Qt::Key_Return);
    }
    // The clearing may happen after the popup closes, so the count is awaited rather than read at
    // once.
    QTRY_COMPARE(combo->count(), 0);
    QVERIFY(!view->isVisible());
    QCOMPARE(combo->currentText(), QString());

    RecordFile file;
    QVERIFY(file.open(db));
    // The file is kept but holds no records, and its field definitions a and b stay in their
    // order.
    QCOMPARE(file.record_count(), 0);
    QCOMPARE(file.field_index(QStringLiteral("a")), 0);
    QCOMPARE(file.field_index(QStringLiteral("b")), 1);
}

void LoginTest::closing_list_on_a_name_changes_nothing_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("selected");
    QTest::newRow("closed by Escape") << "escape" << "张三";
    QTest::newRow("closed by the combo box") << "hide" << "张三";
    QTest::newRow("another name chosen") << "choose" << "李四";
}

void LoginTest::closing_list_on_a_name_changes_nothing()
{
    QFETCH(QString, how);
    QFETCH(QString, selected);
    const QString db = run_->file(QStringLiteral("login.db"));
    remember_login_user(db, QStringLiteral("张三"), kNow - 1);
    remember_login_user(db, QStringLiteral("李四"), kNow - 2);
    const QByteArray before = file_bytes(db);
    LoginWindow* login = start();
    QComboBox* combo = login->ui()->组合框1;
    combo->showPopup();
    QAbstractItemView* view = combo->view();
    QTRY_VERIFY(view->isVisible());
    if (how == QLatin1String("escape")) {
        QTest::keyClick(view, Qt::Key_Escape);
    } else if (how == QLatin1String("hide")) {
        combo->hidePopup();
    } else {
        // Row 1 of the list is 李四.
        const QPoint at = view->visualRect(view->model()->index(1, 0)).center();
        QTest::mouseMove(view->viewport(), at);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    }
    QTRY_VERIFY(!view->isVisible());
    // Runs the login window's deferred drop-down check first, so that any clearing or rewrite it
    // caused would be visible to the checks below.
    run_posted_events();
    QCOMPARE(combo->count(), 3);
    QCOMPARE(combo->currentText(), selected);
    // Closing the list on a name leaves login.db byte for byte as it was.
    QCOMPARE(file_bytes(db).toHex(), before.toHex());
}

void LoginTest::damaged_files_never_stop_login_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("content");  // empty: the file is removed
    QTest::newRow("no login.db") << "login.db" << QByteArray();
    QTest::newRow("garbage login.db") << "login.db" << QByteArray("WEDB\x01\x02 not a record file", 24);
    QTest::newRow("truncated login.db") << "login.db" << QByteArray("WEDB\0\0\1\0", 8);
    QTest::newRow("garbage cfg.data") << "cfg.data" << QByteArray("\xff\xfe[SET\nHYTP=\x81\x00zz", 16);
    QTest::newRow("welcome picture not a picture") << "welcome.png" << QByteArray("not a png");
    QTest::newRow("welcome picture missing") << "welcome.png" << QByteArray();
}

void LoginTest::damaged_files_never_stop_login()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, content);
    const QString path = run_->file(file);
    // For the picture rows, the HYTP key of section SET in cfg.data names the picture path, so
    // start-up tries to load it.
    if (file == QLatin1String("welcome.png"))
        QVERIFY(ini_write_string(run_->file(QStringLiteral("cfg.data")), QStringLiteral("SET"),
                                 QStringLiteral("HYTP"), path));
    // Removed first, so that rows with empty content leave no file at all.
    QFile::remove(path);
    if (!content.isEmpty()) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }

    test::ScriptedDialogs dialogs;
    QPointer<LoginWindow> login = start();
    QVERIFY(login);
    // No names in any row: login.db is missing or unreadable, or it is the run directory's empty
    // one.
    QCOMPARE(login->ui()->组合框1->count(), 0);
    log_in(login, test::kTestAdminName, test::kTestAdminPassword);
    MainWindow* main = find_window<MainWindow>();
    QVERIFY(main);
    // In every row the main window shows no welcome picture: it is missing, unreadable or not
    // configured.
    QVERIFY(main->ui()->图片框1->pixmap().isNull());
    // A missing or damaged login.db stays as it was: never created, never repaired.
    if (file == QLatin1String("login.db")) {
        QCOMPARE(QFile::exists(path), !content.isEmpty());
        if (!content.isEmpty()) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), content);
        }
    }
}

void LoginTest::files_that_are_no_files_never_stop_login_data()
{
    // A pipe under the name would hold the program before its first window; a link to
    // /dev/zero would fill its memory. Each is taken as a file that cannot be read.
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("pipe");  // else a link to /dev/zero
    // Each of the three files gets a pipe row and a /dev/zero row.
    for (const char* file : {"cfg.data", "secrets.ini", "login.db"}) {
        QTest::addRow("%s as a pipe", file) << QString::fromLatin1(file) << true;
        QTest::addRow("%s as /dev/zero", file) << QString::fromLatin1(file) << false;
    }
}

void LoginTest::files_that_are_no_files_never_stop_login()
{
    QFETCH(QString, file);
    QFETCH(bool, pipe);
    const QString path = run_->file(file);
    QFile::remove(path);
    if (pipe)
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    else
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));

    test::ScriptedDialogs dialogs;
    QPointer<LoginWindow> login = start();
    QVERIFY(login);
    QCOMPARE(login->ui()->组合框1->count(), 0);
    log_in(login, test::kTestAdminName, test::kTestAdminPassword);
    MainWindow* main = find_window<MainWindow>();
    QVERIFY(main);
    // Start-up still sets the template path to muban.db in the run directory, including the rows
    // where cfg.data cannot be read.
    QCOMPARE(app_state().template_path, run_->file(QStringLiteral("muban.db")));
    // Still what it was: nothing was written over it.
    const QFileInfo info(path);
    if (pipe)
        QVERIFY(!info.isSymLink() && info.exists() && !info.isFile());
    else
        QCOMPARE(info.symLinkTarget(), QStringLiteral("/dev/zero"));
}

void LoginTest::database_unreachable_ends_program_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("message");
    // The message for a missing database file differs from the one for a file the database cannot
    // open.
    const QString driver =
        QStringLiteral("无法连接数据库，请先运行\"数据库驱动.exe\"安装微软数据库驱动，然后重新运行本程序。");
    // A wrong password and a damaged file look the same to the database.
    const QString damaged =
        QStringLiteral("无法连接数据库：\r\n数据库文件 db/db.accdb 已损坏或无法识别。请先另存这个文件，再把 backup "
                       "文件夹中最近的备份复制为 db/db.accdb，然后重新运行本程序。");
    QTest::newRow("missing database") << "missing" << driver;
    QTest::newRow("other database password") << "password" << damaged;
    QTest::newRow("not a database") << "garbage" << damaged;
}

void LoginTest::database_unreachable_ends_program()
{
    QFETCH(QString, fault);
    QFETCH(QString, message);
    const QString db = run_->database_path();
    if (fault == QLatin1String("password")) {
        // The database re-keyed under another password: refused like a wrong password.
        Connection conn;
        QVERIFY(connect_database(conn, db));
        // Re-encrypts the database under another key, so the key the program uses no longer opens
        // it, as the next check confirms.
        QVERIFY(conn.execute(QStringLiteral("PRAGMA rekey = 'another key'")));
        conn.close();
        QVERIFY(!connect_database(conn, db));
    } else {
        // The missing row stops here; the garbage row puts 4096 bytes that are no database in the
        // file's place.
        QVERIFY(QFile::remove(db));
        if (fault == QLatin1String("garbage")) {
            QFile f(db);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(4096, 'x'));
        }
    }

    test::ScriptedDialogs dialogs;
    dialogs.expect(message);
    // Calls run_startup directly rather than start, since no window is expected.
    LoginWindow* login = run_startup();
    QVERIFY(!login);
    QCOMPARE(dialogs.boxes().size(), 1);
    QCOMPARE(dialogs.box(0).title, QStringLiteral("错误"));
    QCOMPARE(dialogs.box(0).icon, Icon::information);
    QCOMPARE(dialogs.box(0).buttons, Buttons::ok);
    QVERIFY(!dialogs.box(0).had_owner);  // the login window is not open yet
    // Exactly one program end was requested, with code 0.
    QCOMPARE(dialogs.end_codes(), QList<int>{0});
    QCOMPARE(visible_windows(), 0);
}

void LoginTest::close_button_leaves_no_window()
{
    const QString db = run_->file(QStringLiteral("login.db"));
    // One remembered name, which closing the window must leave untouched.
    remember_login_user(db, QStringLiteral("张三"), kNow - 1);
    const QByteArray before = file_bytes(db);

    QPointer<LoginWindow> login = start();
    // Only the login window is on screen before the click.
    QCOMPARE(visible_windows(), 1);
    QTest::mouseClick(login->ui()->按钮2, Qt::LeftButton);
    QTRY_VERIFY(login.isNull());
    QCOMPARE(visible_windows(), 0);
    // Closing without logging in writes nothing to login.db.
    QCOMPARE(file_bytes(db), before);
}

void LoginTest::main_window_without_user_ends_program()
{
    test::ScriptedDialogs dialogs;
    // With no logged-in user, the main window ends the program during construction, without a
    // message box.
    app_state().logged_in_user_id = 0;
    {
        MainWindow main;
        QVERIFY(main.ended());
    }
    QCOMPARE(dialogs.end_codes(), QList<int>{0});
    QCOMPARE(dialogs.boxes().size(), 0);

    // Logged in, but the database went away before the main window opened.
    app_state().logged_in_user_id = 1;
    // Points at a database file that does not exist in the run directory, so the main window's own
    // connection attempt fails.
    app_state().database_path = run_->file(QStringLiteral("db/missing.accdb"));
    dialogs.expect(QStringLiteral("连接数据库失败！"));
    {
        MainWindow main;
        QVERIFY(main.ended());
    }
    // The second end is appended to the first, also with code 0.
    QCOMPARE(dialogs.end_codes(), (QList<int>{0, 0}));
    QCOMPARE(dialogs.last_box().title, QStringLiteral("错误"));
    QCOMPARE(dialogs.last_box().icon, Icon::question);
    // The failed connection leaves no shared connection behind in the app state.
    QCOMPARE(app_state().shared_connection, nullptr);
}

void LoginTest::exit_procedure_frees_globals()
{
    // Never assigned: everything is still empty.
    init_global_variables();
    program_exit();
    QVERIFY(app_state().database_path.isEmpty());

    AppState& st = app_state();
    st.database_path = run_->database_path();
    st.current_user_id = st.logged_in_user_id = 1;
    st.current_user_name = test::kTestAdminName;
    // After fields are set, program_exit resets them all to their empty values.
    program_exit();
    const AppState& fresh = app_state();
    QVERIFY(fresh.database_path.isEmpty());
    QCOMPARE(fresh.current_user_id, 0);
    QCOMPARE(fresh.logged_in_user_id, 0);
    QVERIFY(fresh.current_user_name.isEmpty());
}

void LoginTest::program_runs_until_no_window_is_left_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QStringList>("remembered");
    // Closing the login window keeps only the old name. Logging in puts the administrator ahead of
    // 张三.
    QTest::newRow("login window closed") << "close" << QStringList{QStringLiteral("张三")};
    QTest::newRow("logged in, then main window closed")
        << "login" << QStringList{test::kTestAdminName, QStringLiteral("张三")};
}

// The whole program in a child process: the event loop ends once no window is left and the
// program returns 0.
void LoginTest::program_runs_until_no_window_is_left()
{
    QFETCH(QString, script);
    QFETCH(QStringList, remembered);
    const QString db = run_->file(QStringLiteral("login.db"));
    // The child does not get this process's fixed clock. Its login time is therefore later than
    // 40000, so the administrator sorts ahead of 张三.
    remember_login_user(db, QStringLiteral("张三"), 40000);  // long before any real clock
    const QByteArray before = file_bytes(db);

    QProcess child;
    // The same executable started with the flag, the run directory and the script, which makes
    // argc 4 for the check in main.
    child.start(QCoreApplication::applicationFilePath(),
                {QString::fromLatin1(kRunProgramFlag), run_->path(), script});
    // After 120 s the child is killed, and the exit status check below then fails with the child's
    // output shown.
    if (!child.waitForFinished(120000))
        child.kill();
    const QString out = QString::fromLocal8Bit(child.readAllStandardOutput());
    const QString err = QString::fromLocal8Bit(child.readAllStandardError());
    QVERIFY2(child.exitStatus() == QProcess::NormalExit, qPrintable(out + err));
    QCOMPARE(child.exitCode(), 0);
    const QStringList lines = out.split(u'\n', Qt::SkipEmptyParts);
    // program_entry is expected to make the run directory the current directory. The canonical
    // form is compared, so a run directory reached through a link still matches.
    QVERIFY2(lines.contains(QStringLiteral("current directory ") +
                            QFileInfo(run_->path()).canonicalFilePath()),
             qPrintable(out));
    QCOMPARE(lines.contains(QStringLiteral("main window open")), script == QLatin1String("login"));
    // Being the last line proves program_entry returned 0 only after the event loop ended.
    QCOMPARE(lines.last(), QStringLiteral("program_entry returned 0"));
    QCOMPARE(recent_names(), remembered);
    if (script == QLatin1String("close"))
        QCOMPARE(file_bytes(db), before);
}

namespace {

// The child of program_runs_until_no_window_is_left: runs program_entry over the given run
// directory, with what the user does (close the login window, or log in and close the main
// window) posted into its event loop, and prints what the parent checks.
int run_program(char* argv0, const char* run_dir, const QString& script)
{
    // Set before program_entry, so start-up works in the parent's run directory.
    set_run_directory(QString::fromLocal8Bit(run_dir));
    // Each line is flushed at once, so the parent reads it even if the child leaves through _Exit.
    auto say = [](const QString& line) {
        std::printf("%s\n", line.toLocal8Bit().constData());
        std::fflush(stdout);
    };
    // program_entry sees only the program name: argc 1, with the array terminated by a null
    // pointer.
    char* args[] = {argv0, nullptr};
    const int result = program_entry(1, args, [&] {
        // Runs before the login window exists; the posted steps run once the loop has started.
        QTimer::singleShot(0, [&] {
            say(QStringLiteral("current directory ") + QDir::currentPath());
            LoginWindow* login = find_window<LoginWindow>();
            if (!login) {
                say(QStringLiteral("no login window"));
                std::fflush(nullptr);
                // Ends the child at once with code 3, which fails the parent's exit code check.
                // stdout is flushed first, since _Exit does not flush stdio buffers.
                std::_Exit(3);
            }
            if (script == QLatin1String("close")) {
                // Clicking 关闭 closes the only window, so the event loop ends.
                login->ui()->按钮2->click();
                return;
            }
            // Text is set directly; no typing or focus is needed to fill the boxes.
            login->ui()->组合框1->setEditText(test::kTestAdminName);
            login->ui()->编辑框1->setText(test::kTestAdminPassword);
            login->ui()->登录按钮->click();
            // Posted after the click, so it runs once the login has been handled and the main
            // window exists.
            QTimer::singleShot(0, [&] {
                if (MainWindow* main = find_window<MainWindow>()) {
                    say(QStringLiteral("main window open"));
                    // Closing the main window leaves no window, so program_entry's loop ends.
                    main->close();
                }
            });
        });
    });
    // The parent requires this line to be the last one printed.
    say(QStringLiteral("program_entry returned %1").arg(result));
    return result;
}

}  // namespace

int main(int argc, char* argv[])
{
    // The update check is not registered here (main.cpp registers it), so neither the tests nor
    // the program they run in a child send a request off the machine.
    if (argc == 4 && qstrcmp(argv[1], kRunProgramFlag) == 0)
        return run_program(argv[0], argv[2], QString::fromLatin1(argv[3]));
    QApplication app(argc, argv);
    // Fixes the screen resolution at 96 DPI, so checks such as the login window's 380×240 size do
    // not depend on the machine's screen.
    app.setAttribute(Qt::AA_Use96Dpi, true);
    LoginTest test;
    // Records this file's source directory so QtTest can find test data relative to it.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "qtest_login.moc"
