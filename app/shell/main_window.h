#pragma once
// The main window: the program's home after login. Fills the work area, opens the shared
// database connection, loads the user, print settings and general settings, switches pages from
// its toolbar, opens the other subsystems' windows and backs the database up every 3 days.
#include <QMainWindow>
#include <QMargins>

#include <functional>
#include <memory>

class QAction;
class QLabel;
class QTimer;

namespace Ui {
class MainWindow;
}

namespace wf {

class BackgroundBackup;
class Connection;
class IdleWatcher;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // Runs init_main_window. When that asks the program to end (no user logged in, no database
    // connection), ended() is true; outside tests the program has then already ended.
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // The open main window, or null.
    static MainWindow* instance();

    Ui::MainWindow* ui() const { return ui_.get(); }
    bool ended() const { return ended_; }
    Connection& connection() const { return *connection_; }  // 数据库连接1, the shared connection

    // Toolbar items by index, the separator (5) included: 0 首页 ... 4 统计分析, 6 设置, 7 关于.
    QAction* toolbar_item(int index) const;
    // Status bar parts: 0 "当前账户：", 1 the user name, 2 the role.
    QString status_text(int part) const;
    void set_status_text(int part, const QString& text);

    void layout_main_window();
    void on_main_toolbar(int index);
    // The idle handler: starts a copy of the database on a thread of its own when a backup is
    // due (3 days since the last one), the program has been idle for more than 5000 ms and no
    // copy is running; the good copy is recorded when it has finished.
    void auto_backup(long long idle_ms);
    IdleWatcher* idle_watcher() const { return idle_watcher_; }
    // The backup thread of the automatic backup and of the settings window's "立即手动备份"
    // (null when init_main_window ended the program). Closing the window cancels a copy that is
    // running.
    BackgroundBackup* background_backup() const { return backup_; }
    // Where the window learns the widths of its window manager's frame (none yet: null
    // margins); by default its platform window. Tests stand in a window manager that frames late.
    void set_frame_source(std::function<QMargins()> source);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void init_main_window();
    void layout_home_page();
    void check_frame();
    // Places the window so that, with a window manager's frame of these widths, the whole window
    // covers the work area.
    void fit_frame_to_work_area(const QMargins& frame);

    std::unique_ptr<Ui::MainWindow> ui_;
    std::unique_ptr<Connection> connection_;
    QLabel* status_parts_[3] = {};
    IdleWatcher* idle_watcher_ = nullptr;
    BackgroundBackup* backup_ = nullptr;
    double last_failed_backup_ = 0;  // when the last automatic backup failed; 0: it did not
    QRect work_area_;
    bool ended_ = false;
    std::function<QMargins()> frame_source_;
    QTimer* frame_watch_ = nullptr;
    int frame_checks_ = 0;
    QMargins fitted_frame_;
};

}  // namespace wf
