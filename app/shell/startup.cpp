#include "app/shell/startup.h"

#include "app/shell/app_state.h"
#include "app/shell/login_window.h"
#include "common/run_directory.h"
#include "app/shell/shell_resources.h"
#include "app/shell/update_check.h"

#include <QApplication>
#include <QDir>

#include <cstdlib>

namespace wf {

int program_entry(int argc, char** argv, const std::function<void()>& register_windows)
{
    QApplication app(argc, argv);  // Qt's own start-up stands in for DPI awareness and GDI+
    QApplication::setQuitOnLastWindowClosed(true);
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
    update_check_thread();

    return login;
}

void program_exit() { free_global_variables(); }

}  // namespace wf
