// Start-up and the login window over a real database in a throwaway run directory.
#include "app_state.h"
#include "clock.h"
#include "db.h"
#include "dialogs.h"
#include "ini.h"
#include "login_window.h"
#include "main_window.h"
#include "record_file.h"
#include "run_directory.h"
#include "scripted_dialogs.h"
#include "shell_test_util.h"
#include "startup.h"
#include "test_run_dir.h"
#include "text.h"
#include "ui_LoginWindow.h"
#include "ui_MainWindow.h"
#include "widget_helpers.h"

#include <QAbstractItemView>
#include <QAction>
#include <QFile>
#include <QtTest>

#include <memory>

using namespace wf;
using namespace shell_test;

namespace {
const QString kClearItem = QStringLiteral("--清空记录--");
const double kNow = 45700.5;  // 2025-02-12 12:00:00
}  // namespace

class LoginTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void login_window_as_defined();
    void good_login_opens_main_window_data();
    void good_login_opens_main_window();
    void enter_in_password_box_logs_in();
    void refused_login_data();
    void refused_login();
    void quote_and_percent_in_name_are_text();
    void remembered_users_newest_first();
    void login_again_updates_only_its_record();
    void clear_item_empties_login_db();
    void closing_list_on_a_name_changes_nothing();
    void damaged_files_never_stop_login_data();
    void damaged_files_never_stop_login();
    void database_unreachable_ends_program_data();
    void database_unreachable_ends_program();
    void close_button_leaves_no_window();
    void main_window_without_user_ends_program();

private:
    LoginWindow* start();
    LoginWindow* login_window();
    void log_in(LoginWindow* login, const QString& name, const QString& password);
    QStringList recent_names() const { return fill_recent_user_list(run_->file(QStringLiteral("login.db"))); }

    std::unique_ptr<test::TestRunDir> run_;
};

void LoginTest::init()
{
    reset_app_state();
    set_shell_clock([] { return kNow; });
    run_ = std::make_unique<test::TestRunDir>();
    QVERIFY2(run_->ok(), qPrintable(run_->error()));
    QVERIFY(run_->has_database());
}

void LoginTest::cleanup()
{
    close_all_windows();
    run_.reset();
    set_shell_clock(nullptr);
}

LoginWindow* LoginTest::start()
{
    LoginWindow* login = run_startup();
    if (login && !QTest::qWaitForWindowExposed(login))
        qWarning("login window not exposed");
    return login;
}

LoginWindow* LoginTest::login_window() { return find_window<LoginWindow>(); }

void LoginTest::log_in(LoginWindow* login, const QString& name, const QString& password)
{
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
    QVERIFY(login->ui()->组合框1->isEditable());
    QCOMPARE(login->ui()->组合框1->count(), 0);  // nobody remembered yet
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
    QString name = test::kTestAdminName;
    QString password = test::kTestAdminPassword;
    int id = 0;
    if (!admin) {
        name = QStringLiteral("小王");
        password = QStringLiteral("xw2025");
        id = add_user(run_->database_path(), name, password, false);
        QVERIFY(id > 1);
    }

    test::ScriptedDialogs dialogs;
    QPointer<LoginWindow> login = start();
    QVERIFY(login);
    log_in(login, name, password);
    QCOMPARE(dialogs.boxes().size(), 0);

    MainWindow* main = find_window<MainWindow>();
    QVERIFY(main);
    QTRY_VERIFY(login.isNull());  // closed and destroyed
    QVERIFY(!main->parentWidget());
    QCOMPARE(main->windowTitle(), QStringLiteral("Wrenstead"));
    QCOMPARE(main->status_text(0), QStringLiteral("当前账户："));
    QCOMPARE(main->status_text(1), name);
    QCOMPARE(main->status_text(2), role);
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
    QCOMPARE(recent_names(), QStringList{name});
}

void LoginTest::enter_in_password_box_logs_in()
{
    test::ScriptedDialogs dialogs;
    QPointer<LoginWindow> login = start();
    QVERIFY(login);
    test::type_text(login->ui()->组合框1, test::kTestAdminName);
    QTest::keyClicks(login->ui()->编辑框1, test::kTestAdminPassword);
    QTest::keyClick(login->ui()->编辑框1, Qt::Key_Return);
    QVERIFY(find_window<MainWindow>());
    QTRY_VERIFY(login.isNull());
}

void LoginTest::refused_login_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("title");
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
    dialogs.expect(text);
    LoginWindow* login = start();
    QVERIFY(login);
    log_in(login, name, password);
    QCOMPARE(dialogs.boxes().size(), 1);
    QCOMPARE(dialogs.boxes()[0].title, title);
    QCOMPARE(dialogs.boxes()[0].icon, Icon::information);
    QCOMPARE(dialogs.boxes()[0].buttons, Buttons::ok);
    QCOMPARE(dialogs.boxes()[0].owner.data(), static_cast<QWidget*>(login));
    // The window stays with its contents; nobody is remembered or logged in.
    QVERIFY(login->isVisible());
    QCOMPARE(login->ui()->组合框1->currentText(), name);
    QCOMPARE(login->ui()->编辑框1->text(), password);
    QVERIFY(!find_window<MainWindow>());
    QCOMPARE(app_state().logged_in_user_id, 0);
    QCOMPARE(recent_names(), QStringList());
}

void LoginTest::quote_and_percent_in_name_are_text()
{
    const QString name = QStringLiteral("O'Neil 100%");
    QVERIFY(add_user(run_->database_path(), name, QStringLiteral("pw"), false) > 0);
    test::ScriptedDialogs dialogs;
    LoginWindow* login = start();
    log_in(login, name, QStringLiteral("pw"));
    MainWindow* main = find_window<MainWindow>();
    QVERIFY(main);
    QCOMPARE(main->status_text(1), name);
}

void LoginTest::remembered_users_newest_first()
{
    const QString db = run_->file(QStringLiteral("login.db"));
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
        QCOMPARE(combo->itemData(i).toInt(), i < 3 ? 1 : 0);
    }
    QCOMPARE(combo->currentIndex(), 0);
    QCOMPARE(combo->currentText(), QStringLiteral("张三"));
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(login->ui()->编辑框1));
}

void LoginTest::login_again_updates_only_its_record()
{
    const QString db = run_->file(QStringLiteral("login.db"));
    remember_login_user(db, test::kTestAdminName, kNow - 5);
    remember_login_user(db, QStringLiteral("张三"), kNow - 1);
    QCOMPARE(recent_names().first(), QStringLiteral("张三"));

    test::ScriptedDialogs dialogs;
    LoginWindow* login = start();
    log_in(login, test::kTestAdminName, test::kTestAdminPassword);
    QVERIFY(find_window<MainWindow>());
    QCOMPARE(recent_names(), (QStringList{test::kTestAdminName, QStringLiteral("张三")}));
    RecordFile file;
    QVERIFY(file.open(db));
    QCOMPARE(file.record_count(), 2);
}

void LoginTest::clear_item_empties_login_db()
{
    const QString db = run_->file(QStringLiteral("login.db"));
    remember_login_user(db, QStringLiteral("张三"), kNow - 1);
    remember_login_user(db, QStringLiteral("李四"), kNow - 2);
    LoginWindow* login = start();
    QComboBox* combo = login->ui()->组合框1;
    QCOMPARE(combo->count(), 3);

    // Choose the clearing item in the drop-down list with the mouse.
    combo->showPopup();
    QAbstractItemView* view = combo->view();
    QTRY_VERIFY(view->isVisible());
    const QModelIndex clear = view->model()->index(2, 0);
    const QPoint at = view->visualRect(clear).center();
    QTest::mouseMove(view->viewport(), at);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTRY_COMPARE(combo->count(), 0);
    QVERIFY(!view->isVisible());
    QCOMPARE(combo->currentText(), QString());

    RecordFile file;
    QVERIFY(file.open(db));
    QCOMPARE(file.record_count(), 0);
    QCOMPARE(file.field_index(QStringLiteral("a")), 0);
    QCOMPARE(file.field_index(QStringLiteral("b")), 1);
}

void LoginTest::closing_list_on_a_name_changes_nothing()
{
    const QString db = run_->file(QStringLiteral("login.db"));
    remember_login_user(db, QStringLiteral("张三"), kNow - 1);
    LoginWindow* login = start();
    QComboBox* combo = login->ui()->组合框1;
    combo->showPopup();
    QTRY_VERIFY(combo->view()->isVisible());
    combo->hidePopup();
    QTest::qWait(0);
    QCoreApplication::processEvents();
    QCOMPARE(combo->count(), 2);
    QCOMPARE(recent_names(), QStringList{QStringLiteral("张三")});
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
    if (file == QLatin1String("welcome.png"))
        QVERIFY(ini_write_string(run_->file(QStringLiteral("cfg.data")), QStringLiteral("SET"),
                                 QStringLiteral("HYTP"), path));
    QFile::remove(path);
    if (!content.isEmpty()) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }

    test::ScriptedDialogs dialogs;
    QPointer<LoginWindow> login = start();
    QVERIFY(login);
    QCOMPARE(login->ui()->组合框1->count(), 0);
    log_in(login, test::kTestAdminName, test::kTestAdminPassword);
    MainWindow* main = find_window<MainWindow>();
    QVERIFY(main);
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

void LoginTest::database_unreachable_ends_program_data()
{
    QTest::addColumn<QString>("fault");
    QTest::newRow("missing database") << "missing";
    QTest::newRow("other database password") << "password";
    QTest::newRow("not a database") << "garbage";
}

void LoginTest::database_unreachable_ends_program()
{
    QFETCH(QString, fault);
    const QString db = run_->database_path();
    if (fault == QLatin1String("password")) {
        // The database re-keyed under another password: refused like a wrong password.
        Connection conn;
        QVERIFY(connect_database(conn, db));
        QVERIFY(conn.execute(QStringLiteral("PRAGMA rekey = 'another key'")));
        conn.close();
        QVERIFY(!connect_database(conn, db));
    } else {
        QVERIFY(QFile::remove(db));
        if (fault == QLatin1String("garbage")) {
            QFile f(db);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(4096, 'x'));
        }
    }

    test::ScriptedDialogs dialogs;
    dialogs.expect(QStringLiteral("无法连接数据库，请先运行\"数据库驱动.exe\"安装微软数据库驱动，然后重新运行本程序。"));
    LoginWindow* login = run_startup();
    QVERIFY(!login);
    QCOMPARE(dialogs.boxes().size(), 1);
    QCOMPARE(dialogs.boxes()[0].title, QStringLiteral("错误"));
    QCOMPARE(dialogs.boxes()[0].icon, Icon::information);
    QCOMPARE(dialogs.boxes()[0].buttons, Buttons::ok);
    QCOMPARE(dialogs.end_codes(), QList<int>{0});
    QCOMPARE(visible_windows(), 0);
}

void LoginTest::close_button_leaves_no_window()
{
    const QString db = run_->file(QStringLiteral("login.db"));
    remember_login_user(db, QStringLiteral("张三"), kNow - 1);
    QFile before_file(db);
    QVERIFY(before_file.open(QIODevice::ReadOnly));
    const QByteArray before = before_file.readAll();
    before_file.close();

    QPointer<LoginWindow> login = start();
    QCOMPARE(visible_windows(), 1);
    QTest::mouseClick(login->ui()->按钮2, Qt::LeftButton);
    QTRY_VERIFY(login.isNull());
    QCOMPARE(visible_windows(), 0);
    QFile after(db);
    QVERIFY(after.open(QIODevice::ReadOnly));
    QCOMPARE(after.readAll(), before);
}

void LoginTest::main_window_without_user_ends_program()
{
    test::ScriptedDialogs dialogs;
    app_state().logged_in_user_id = 0;
    {
        MainWindow main;
        QVERIFY(main.ended());
    }
    QCOMPARE(dialogs.end_codes(), QList<int>{0});
    QCOMPARE(dialogs.boxes().size(), 0);

    // Logged in, but the database went away before the main window opened.
    app_state().logged_in_user_id = 1;
    app_state().database_path = run_->file(QStringLiteral("db/missing.accdb"));
    dialogs.expect(QStringLiteral("连接数据库失败！"));
    {
        MainWindow main;
        QVERIFY(main.ended());
    }
    QCOMPARE(dialogs.end_codes(), (QList<int>{0, 0}));
    QCOMPARE(dialogs.boxes().last().title, QStringLiteral("错误"));
    QCOMPARE(dialogs.boxes().last().icon, Icon::question);
    QCOMPARE(app_state().shared_connection, nullptr);
}

QTEST_MAIN(LoginTest)
#include "qtest_login.moc"
