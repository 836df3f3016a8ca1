#pragma once
// The login window: the first window of the program. Checks a user name and password against
// table yhb over a connection of its own, remembers who logged in (login.db), opens the main
// window and closes itself.
#include <QWidget>

#include <memory>

namespace Ui {
class LoginWindow;
}

namespace wf {

class Connection;

class LoginWindow : public QWidget {
    Q_OBJECT
public:
    // Runs init_login_window. When the database cannot be opened, ended() is true; outside tests
    // the program has then already ended.
    explicit LoginWindow(QWidget* parent = nullptr);
    ~LoginWindow() override;

    Ui::LoginWindow* ui() const { return ui_.get(); }
    bool ended() const { return ended_; }

    void check_login();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void init_login_window();
    void fill_recent_user_list();
    void clear_recent_users();

    std::unique_ptr<Ui::LoginWindow> ui_;
    std::unique_ptr<Connection> connection_;  // 数据库连接1, this window's own
    QObject* popup_ = nullptr;                // the drop-down list of 组合框1
    bool ended_ = false;
};

}  // namespace wf
