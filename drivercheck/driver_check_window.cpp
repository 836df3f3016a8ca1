#include "drivercheck/driver_check_window.h"

#include "platform/ui/translations.h"
#include "platform/ui/window_keys.h"

#include "ui_DriverCheckWindow.h"

#include "common/run_directory.h"
#include "common/stored_secret.h"
#include "platform/db/db.h"
#include "platform/ui/dialogs.h"

#include <sqlite3.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScreen>

namespace wf {

QString test_database_path() { return QDir(QDir::tempPath()).filePath(QStringLiteral("test.accdb")); }

bool write_test_database(const QString& path)
{
    QFile::remove(path);
    sqlite3* db = nullptr;
    const QByteArray file = QFile::encodeName(path);
    bool ok = sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) ==
              SQLITE_OK;
    QByteArray password = database_password();
    ok = ok && sqlite3_key(db, password.constData(), int(password.size())) == SQLITE_OK;
    password.fill('\0');
    // One written header page makes the file a database of its own.
    ok = ok && sqlite3_exec(db, "PRAGMA user_version = 1;", nullptr, nullptr, nullptr) == SQLITE_OK;
    ok = sqlite3_close(db) == SQLITE_OK && ok;
    return ok;
}

QString driver_installer_path() { return run_path(QStringLiteral("数据库驱动")); }

DriverCheckWindow::DriverCheckWindow(QWidget* parent)
    : QWidget(parent, Qt::FramelessWindowHint),
      ui_(std::make_unique<Ui::DriverCheckWindow>()),
      数据库连接1(std::make_unique<Connection>())
{
    ui_->setupUi(this);
    // Without a caption no window manager places it: it stands in the middle of the screen.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

DriverCheckWindow::~DriverCheckWindow() = default;

bool DriverCheckWindow::try_database_connection()
{
    return connect_database(*数据库连接1, test_database_path());
}

void DriverCheckWindow::check_database_driver()
{
    write_test_database(test_database_path());
    if (try_database_connection()) return;
    // Whether the installer could be started is not asked: without it the check just ends.
    QProcess::execute(driver_installer_path(), {});
}

int driver_check_main(int argc, char** argv)
{
    QApplication app(argc, argv);
    install_chinese_translations();
    install_window_keys();
    DriverCheckWindow window;
    window.show();
    QCoreApplication::processEvents();  // the text shows before the check begins
    window.check_database_driver();
    end_program(0);
    return 0;
}

}  // namespace wf
