#pragma once
// UserEditWindow ("添加新用户" / "修改用户"): a user's name, role and password. In modify mode
// (app_state().user_edit_mode 1) it edits the staff list's selected user; the password must be
// typed again, since every save rewrites it. Passwords are never shown or kept beyond the save.
#include <QDialog>
#include <QPointer>

#include <memory>

class QTreeWidget;

namespace Ui {
class UserEditWindow;
}

namespace wf {

// The plain role text: the role digit ("1" administrator, "0" normal user) followed by the date
// and time of the save as "%d年%d月%d日" with "%d时%d分%d秒", "%d时%d分" or "%d时" (trailing
// zero parts left out).
QString user_role_text(int role, double now);

class UserEditWindow : public QDialog {
    Q_OBJECT
public:
    // user_list is the staff page's list: its selected row is the user to modify, and it is
    // filled anew after a good save.
    UserEditWindow(QTreeWidget* user_list, QWidget* owner);
    ~UserEditWindow() override;

    Ui::UserEditWindow* ui() const { return ui_.get(); }

    // True when the input may be saved; otherwise it has shown the first failing message.
    bool validate_user_input();
    void save_user();

private:
    void init_user_edit_window();
    void fill_user_edit_fields();
    void close_user_edit();

    std::unique_ptr<Ui::UserEditWindow> ui_;
    QPointer<QTreeWidget> user_list_;
};

}  // namespace wf
