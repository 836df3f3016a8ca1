#include "app/shell/login_window.h"
#include "db/create_database.h"

#include "app/shell/app_state.h"
#include "app/shell/clock.h"
#include "platform/db/db.h"
#include "platform/ui/dialogs.h"
#include "app/shell/main_window.h"
#include "app/shell/session.h"
#include "common/record_file.h"
#include "common/run_directory.h"
#include "app/shell/shell_resources.h"
#include "app/shell/startup.h"
#include "common/stored_secret.h"
#include "ui_LoginWindow.h"

#include <QAbstractItemView>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

namespace wf {

namespace {
QString login_db_path() { return run_path(QStringLiteral("login.db")); }
const QString kClearItemText = QStringLiteral("--清空记录--");
}  // namespace

LoginWindow::LoginWindow(QWidget* parent)
    : QWidget(parent), ui_(std::make_unique<Ui::LoginWindow>()),
      connection_(std::make_unique<Connection>())
{
    init_shell_resources();
    ui_->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(size());
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    ui_->编辑框1->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));  // "*"
    // The name is exactly what was typed: completing it from the remembered names would turn
    // "adm" into "admin", "ADMIN" into "admin", "--" into the clearing item.
    ui_->组合框1->setCompleter(nullptr);

    connect(ui_->登录按钮, &QPushButton::clicked, this, &LoginWindow::check_login);
    connect(ui_->按钮2, &QPushButton::clicked, this, &QWidget::close);
    // Enter in the password box logs in; the key then takes its normal course.
    connect(ui_->编辑框1, &QLineEdit::returnPressed, this, &LoginWindow::check_login);
    // The drop-down list closes before the combo box takes the chosen item, so the check runs
    // once the choice has been made.
    popup_ = ui_->组合框1->view()->parentWidget();
    if (popup_)
        popup_->installEventFilter(this);

    init_login_window();
}

LoginWindow::~LoginWindow() { connection_->close(); }

bool LoginWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == popup_ && event->type() == QEvent::Hide)
        QTimer::singleShot(0, this, &LoginWindow::clear_recent_users);
    return QWidget::eventFilter(watched, event);
}

void LoginWindow::init_login_window()
{
    // A known cause is named instead of the driver, which cannot be what is wrong then.
    if (!connect_program_database(
            *connection_, ended_,
            {QStringLiteral("无法连接数据库，请先运行\"数据库驱动.exe\"安装微软数据库驱动，然后重新运行本程序。"),
             QStringLiteral("无法连接数据库："), Icon::information}))
        return;
    // A database of an earlier schema is brought up to date here, once. When that cannot be
    // done now, the program goes on with the database as it is only when nothing it writes
    // through is missing (at worst an index); otherwise saves would fail or totals go wrong.
    const SchemaUpgrade schema = upgrade_schema(*connection_);
    if (!schema.ok) {
        const QString problem = schema_upgrade_problem(schema);
        if (!schema.usable) {
            connection_->close();
            ended_ = true;
            show_message(nullptr,
                         with_cause(QStringLiteral("数据库需要升级才能使用，但升级没有完成，数据库没有改动："), problem),
                         QStringLiteral("错误"), Icon::error, Buttons::ok);
            end_program(0);
            return;
        }
        show_message(nullptr,
                     with_cause(QStringLiteral("数据库升级没有完成，本程序仍可照常使用，下次启动时会再试一次："), problem),
                     QStringLiteral("提示"), Icon::information, Buttons::ok);
    }
    ui_->组合框1->clear();
    fill_recent_user_list();
}

void LoginWindow::fill_recent_user_list()
{
    QComboBox* combo = ui_->组合框1;
    for (const QString& name : wf::fill_recent_user_list(login_db_path()))
        combo->addItem(name, 1);
    if (combo->count() > 0) {
        combo->setCurrentIndex(0);  // the most recent user
        ui_->编辑框1->setFocus();
        combo->addItem(kClearItemText, 0);
    }
}

void LoginWindow::clear_recent_users()
{
    QComboBox* combo = ui_->组合框1;
    const int index = combo->currentIndex();
    // The item data tells the clearing item apart; its text is never compared.
    if (index < 0 || combo->itemData(index).toInt() != 0)
        return;
    combo->clear();
    wf::clear_recent_users(login_db_path());
}

void LoginWindow::check_login()
{
    const QString name = ui_->组合框1->currentText();
    const QString password = ui_->编辑框1->text();
    if (name.isEmpty() || password.isEmpty()) {
        show_message(this, QStringLiteral("输入错误"), QStringLiteral("错误"), Icon::information, Buttons::ok);
        return;
    }

    const int id = find_login_user(*connection_, name, password);
    if (id <= 0) {
        show_message(this, QStringLiteral("用户名或密码错误！"), QStringLiteral("错误!"), Icon::information,
                     Buttons::ok);
        return;
    }

    AppState& st = app_state();
    st.current_user_id = id;
    remember_login_user(login_db_path(), name, shell_now());
    st.logged_in_user_id = id;

    auto* main = new MainWindow();
    if (main->ended()) {  // only under a test handler: the program has been told to end
        delete main;
        return;
    }
    main->show();
    pass_kept_windows(this, main);  // the new-version notice stays in view
    close();
}

}  // namespace wf
