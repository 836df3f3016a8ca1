#include "app/settings/user_edit_window.h"

#include "ui_UserEditWindow.h"

#include "app/widgets/gbk_length_limit.h"
#include "app/settings/staff_page.h"
#include "app/shell/app_state.h"
#include "app/shell/clock.h"
#include "common/stored_secret.h"
#include "platform/db/db.h"
#include "platform/text/text.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/window_keys.h"

#include <QTreeWidget>

namespace wf {

namespace {

void refuse(QWidget* owner, const QString& text, Icon icon = Icon::information)
{
    show_message(owner, text, QStringLiteral("错误"), icon);
}

}  // namespace

QString user_role_text(int role, double now) { return QString::number(role) + format_datetime_text(now); }

UserEditWindow::UserEditWindow(QTreeWidget* user_list, QWidget* owner)
    : QDialog(owner), ui_(std::make_unique<Ui::UserEditWindow>()), user_list_(user_list)
{
    ui_->setupUi(this);
    keep_open_on_escape(this);  // typed input is lost only through the window's own buttons
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    limit_gbk_length(ui_->编辑框1, 20);
    limit_gbk_length(ui_->编辑框2, 30);
    limit_gbk_length(ui_->编辑框3, 30);
    ui_->组合框1->setCurrentIndex(0);
    connect(ui_->按钮1, &QPushButton::clicked, this, &UserEditWindow::save_user);
    connect(ui_->按钮2, &QPushButton::clicked, this, &UserEditWindow::close_user_edit);
    init_user_edit_window();
}

UserEditWindow::~UserEditWindow()
{
    app_state().user_edit_mode = 0;  // reset_user_edit_mode
}

void UserEditWindow::init_user_edit_window()
{
    AppState& st = app_state();
    if (st.user_edit_mode == 1) {
        setWindowTitle(QStringLiteral("修改用户"));
        ui_->按钮1->setText(QStringLiteral("修改"));
        st.user_edit_id = user_list_ ? selected_user_id(user_list_) : 0;
        fill_user_edit_fields();
    } else {
        st.user_edit_id = 0;
    }
}

void UserEditWindow::fill_user_edit_fields()
{
    if (!user_list_) return;
    ui_->编辑框1->setText(selected_user_name(user_list_));
    const QString role = selected_user_role(user_list_);
    ui_->组合框1->setCurrentIndex(role.isEmpty() ? -1 : ui_->组合框1->findText(role, Qt::MatchStartsWith));
}

bool UserEditWindow::validate_user_input()
{
    if (gbk_length(ui_->编辑框1->text()) < 2) {
        refuse(this, QStringLiteral("用户名输入错误，请重新输入。"));
        return false;
    }
    if (ui_->组合框1->currentIndex() < 0) {
        refuse(this, QStringLiteral("请选择用户权限。"));
        return false;
    }
    const QString password = ui_->编辑框2->text();
    if (password != ui_->编辑框3->text()) {
        refuse(this, QStringLiteral("两次输入密码不一致，请重新输入"));
        return false;
    }
    if (gbk_length(password) < 5) {
        refuse(this, QStringLiteral("密码长度太短"));
        return false;
    }
    return true;
}

void UserEditWindow::save_user()
{
    if (!validate_user_input()) return;
    AppState& st = app_state();
    const int role = ui_->组合框1->currentIndex();
    if (st.user_edit_id == 1 && role == 0) {
        refuse(this, QStringLiteral("你不能修改超级管理员的权限！"), Icon::warning);
        return;
    }

    // The names the list shows decide, compared as the login compares them.
    const QString name = ui_->编辑框1->text();
    const bool adding = st.user_edit_mode != 1;
    if (user_list_) {
        for (int i = 0; i < user_list_->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* row = user_list_->topLevelItem(i);
            if (!same_user_name(row->text(0), name)) continue;
            if (adding || row->data(0, Qt::UserRole).toInt() != st.user_edit_id) {
                refuse(this, QStringLiteral("用户名 ") + name + QStringLiteral(" 已经使用！请更换用户名。"),
                       Icon::warning);
                return;
            }
            break;
        }
    }

    Connection* conn = st.shared_connection;
    bool saved = false;
    QString error;
    if (conn) {
        Transaction transaction(*conn);
        RecordSet users(conn);
        bool ok = transaction.begun();
        if (ok && adding) {
            ok = users.open_table(QStringLiteral("yhb")) && users.add_new();
        } else if (ok) {
            // A user deleted meanwhile is not saved as if it were there.
            ok = users.open_table(QStringLiteral("yhb"), QStringLiteral("id=?"), {st.user_edit_id}) &&
                 !users.eof();
        }
        ok = ok && users.set_text(QStringLiteral("yh"), name) &&
             users.set_text(QStringLiteral("mm"), seal_credential(ui_->编辑框2->text())) &&
             users.set_text(QStringLiteral("qx"), seal_credential(user_role_text(role, shell_now()))) &&
             users.update();
        if (!ok) error = conn->error_text();
        users.close();
        saved = ok && transaction.commit();
        if (ok && !saved) error = conn->error_text();
    }
    if (!saved) {
        QString text = QStringLiteral("保存失败！");
        if (!error.isEmpty()) text += QStringLiteral("\r\n") + error;
        refuse(this, text);
        return;
    }
    if (user_list_) load_user_list(user_list_);
    show_message(this, QStringLiteral("数据已保存"), QStringLiteral("提示"), Icon::information);
    close();
}

void UserEditWindow::close_user_edit() { close(); }

}  // namespace wf
