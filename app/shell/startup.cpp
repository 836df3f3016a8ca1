#include "app/shell/startup.h"

#include "app/shell/app_state.h"
#include "app/shell/login_window.h"
#include "app/shell/main_window.h"
#include "common/run_directory.h"
#include "db/create_database.h"
#include "app/shell/shell_resources.h"
#include "platform/db/db.h"
#include "platform/ui/end_signals.h"
#include "platform/ui/screen_fit.h"
#include "platform/ui/translations.h"
#include "platform/ui/wait_cursor.h"
#include "platform/ui/window_keys.h"

#include <sqlite3.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QWindow>

#include <cstdlib>

namespace wf {

namespace {
std::function<void()>& startup_check()
{
    static std::function<void()> check;
    return check;
}
}  // namespace

void set_startup_check(std::function<void()> check) { startup_check() = std::move(check); }

int program_entry(int argc, char** argv, const std::function<void()>& register_windows)
{
    QApplication app(argc, argv);  // Qt's own start-up stands in for DPI awareness and GDI+
    install_chinese_translations();  // Qt's calendars and standard dialogs speak the program's language
    install_window_keys();
    fit_windows_to_screen();  // a window larger than the screen scrolls instead of overflowing
    Connection::set_wait_hook(&show_wait_cursor);  // a save waiting for another computer
    QApplication::setQuitOnLastWindowClosed(true);
    close_on_end_signals(close_program);  // a logout or shutdown closes the windows first
    QDir::setCurrent(run_directory());
    init_global_variables();
    std::atexit(program_exit);
    init_shell_resources();
    if (register_windows)
        register_windows();
    run_startup();
    app.exec();  // runs while any window of the program is open
    return 0;
}

LoginWindow* run_startup()
{
    app_state().database_path = run_path(QStringLiteral("db/db.accdb"));

    auto* login = new LoginWindow();
    if (login->ended()) {  // only under a test handler: the program has been told to end
        delete login;
        return nullptr;
    }
    login->show();

    // The update check: start-up does not wait for it, and its reply is handled when it comes.
    if (startup_check())
        startup_check()();

    return login;
}

QWidget* program_window()
{
    if (MainWindow* main = MainWindow::instance())
        return main;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* login = qobject_cast<LoginWindow*>(w); login && login->isVisible() && !login->ended())
            return login;
    }
    return nullptr;
}

namespace {

const char* const kKeptAbove = "kept_above_program_window";

// Makes window a child window of owner: the window manager keeps it above owner (a maximised main
// window included) without handing it the keyboard, and it goes with owner. A shown window stays
// where it stands.
void make_child_window(QWidget* window, QWidget* owner)
{
    const bool shown = window->isVisible();
    const QPoint at = window->pos();
    // A shown window is hidden by the change and shown again: the window manager learns whom a
    // window stands above only when it is shown.
    window->setParent(owner, window->windowFlags());
    window->setProperty(kKeptAbove, true);
    if (!shown)
        return;  // its opener places it
    window->show();
    // Shown again, it stands where the window manager last put its frame, and the program is not
    // told: a move away and back makes it tell the window manager where the window stands.
    window->move(at + QPoint(0, 1));
    window->move(at);
}

}  // namespace

void keep_above_program_window(QWidget* window)
{
    // Not one of the windows that keep the program running: when the program window closes,
    // the program ends, this window included.
    window->setAttribute(Qt::WA_QuitOnClose, false);
    QWidget* owner = program_window();
    if (!owner || owner == window)
        return;
    make_child_window(window, owner);
}

void pass_kept_windows(QWidget* login, QWidget* main)
{
    for (QWidget* w : login->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (w->isWindow() && w->property(kKeptAbove).toBool())
            make_child_window(w, main);
    }
}

void close_program()
{
    // The windows opened modal over the others go first, the innermost first; each one's loop
    // ends once control is back there. The main window's closing cancels a running backup copy
    // and removes the unfinished file; once no window is left, the event loop ends.
    QApplication::closeAllWindows();
}

namespace {

// What start-up says of a database it cannot use: each text ends with what to do before the
// program is run again.
QString startup_problem(DbFailure failure)
{
    const QString file = QDir::toNativeSeparators(QStringLiteral("db/db.accdb"));
    switch (failure) {
    case DbFailure::busy:
        return QStringLiteral("数据库文件正被其他程序使用（已锁定）。请关闭正在使用它的程序，"
                              "或等它完成后重新运行本程序。");
    case DbFailure::read_only:
    case DbFailure::cannot_open:
        return QStringLiteral("数据库文件 %1（或它所在的 db 文件夹）是只读的，任何数据都无法保存。"
                              "请取消只读属性，或让当前用户可以写入它，然后重新运行本程序。")
            .arg(file);
    case DbFailure::full:
        return QStringLiteral("磁盘空间不足。请腾出空间后重新运行本程序。");
    case DbFailure::damaged:
        return QStringLiteral("数据库文件 %1 已损坏或无法识别。请先另存这个文件，再把 backup "
                              "文件夹中最近的备份复制为 %1，然后重新运行本程序。")
            .arg(file);
    default:
        return QStringLiteral("读写数据库文件时出错。请检查磁盘后重新运行本程序。");
    }
}

}  // namespace

QString database_problem(const Connection& conn)
{
    if (conn.is_open()) {
        // SQLite opens a file it may not write read-only without a word; the journal of every
        // save is written beside it in the db folder.
        const bool read_only = sqlite3_db_readonly(conn.handle(), "main") == 1 ||
                               !QFileInfo(QFileInfo(conn.path()).absolutePath()).isWritable();
        return read_only ? startup_problem(DbFailure::read_only) : QString();
    }
    // Any other failure to open (a missing file, a wrong password) leaves the caller's message.
    const DbFailure failure = db_failure(conn.error_code());
    if (failure == DbFailure::busy || failure == DbFailure::damaged)
        return startup_problem(failure);
    return QString();
}

bool connect_program_database(Connection& conn, bool& ended, const DatabaseRefusal& refusal)
{
    AppState& st = app_state();
    if (st.database_path.isEmpty())
        st.database_path = run_path(QStringLiteral("db/db.accdb"));
    const bool connected = connect_database(conn, st.database_path);
    // A known cause is named instead of the window's general message.
    const QString cause = database_problem(conn);
    if (connected && cause.isEmpty())
        return true;
    conn.close();
    ended = true;
    show_message(nullptr, cause.isEmpty() ? refusal.message : with_cause(refusal.before_cause, cause),
                 QStringLiteral("错误"), refusal.icon, Buttons::ok);
    end_program(0);
    return false;
}

QString schema_upgrade_problem(const SchemaUpgrade& upgrade)
{
    if (!upgrade.unmendable.isEmpty())
        return QStringLiteral("数据库的结构与本程序不符，无法自动补齐（%1）。请把 db 文件夹中的数据库文件"
                              "交给软件维护人员处理。")
            .arg(upgrade.unmendable.join(QStringLiteral("、")));
    return startup_problem(db_failure(upgrade.error_code));
}

void program_exit() { free_global_variables(); }

}  // namespace wf
