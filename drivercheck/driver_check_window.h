#pragma once
// DriverCheckWindow: probenix's one window, without caption ("正在检测数据库驱动……"), shown
// while it writes an empty test database into the temporary folder and opens it under the
// database password through the program's database layer. When that fails it runs the driver
// installer 数据库驱动 from the run directory and waits for it. It never asks anything.
#include <QWidget>

#include <memory>

namespace Ui {
class DriverCheckWindow;
}

namespace wf {

class Connection;

// The temporary folder + "test.accdb".
QString test_database_path();
// Writes an empty database under the database password to path, replacing what was there.
// The result is not needed: a test database that was not written fails to open.
bool write_test_database(const QString& path);
// The installer: run directory + "/数据库驱动".
QString driver_installer_path();

class DriverCheckWindow : public QWidget {
    Q_OBJECT
public:
    explicit DriverCheckWindow(QWidget* parent = nullptr);
    ~DriverCheckWindow() override;

    Ui::DriverCheckWindow* ui() const { return ui_.get(); }

    // The whole check; returns when the test database opened or the installer has ended.
    void check_database_driver();
    // Opens the test database on 数据库连接1; true when the layer opens it.
    bool try_database_connection();

private:
    std::unique_ptr<Ui::DriverCheckWindow> ui_;
    std::unique_ptr<Connection> 数据库连接1;
};

// probenix's entry: shows the window, checks, and ends the program with exit code 0.
int driver_check_main(int argc, char** argv);

}  // namespace wf
