/*
 * Implements the user editor, whose mode comes from app_state().user_edit_mode, set by the caller
 * before construction and reset by the destructor. In modify mode the constructor takes the
 * selected row's id into app_state().user_edit_id and its shown values into the fields. save_user
 * validates and checks the name against the list. It then repeats that check and writes the record
 * inside one transaction, storing password and role text sealed. A good save reloads the list and
 * closes the dialog.
 */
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

#include <QTreeWidget>

namespace wf {

namespace {

void refuse(QWidget* owner, const QString& text, Icon icon = Icon::information)
{
    show_message(owner, text, QStringLiteral("错误"), icon);
}

}  // namespace

// For example role 1 gives "1" followed by the text that format_datetime_text makes of now, so
// each save stamps the role value with its time.
QString user_role_text(int role, double now) { return QString::number(role) + format_datetime_text(now); }

UserEditWindow::UserEditWindow(QTreeWidget* user_list, QWidget* owner)
    : QDialog(owner), ui_(std::make_unique<Ui::UserEditWindow>()), user_list_(user_list)
{
    ui_->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // The caps count GBK bytes, so a Chinese character uses two of the 20 allowed for a name.
    limit_gbk_length(ui_->编辑框1, 20);
    limit_gbk_length(ui_->编辑框2, 30);
    limit_gbk_length(ui_->编辑框3, 30);
    // The role box's index is the stored role digit, so a new user starts as a normal user (index
    // 0).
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
        // The id is read once here and kept in app_state, so a later change of the list's
        // selection does not change which user is saved.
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
    // The row's role text is matched by prefix in the box; an empty role leaves no selection,
    // which validation then refuses.
    ui_->组合框1->setCurrentIndex(role.isEmpty() ? -1 : ui_->组合框1->findText(role, Qt::MatchStartsWith));
}

bool UserEditWindow::validate_user_input()
{
    // Checks run in this order and stop at the first failure. Both lengths are GBK bytes, so one
    // Chinese character (2) is enough for a name and three (6) for a password.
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
    // Refused before any lookup: user 1 cannot be saved with role index 0.
    if (st.user_edit_id == 1 && role == 0) {
        refuse(this, QStringLiteral("你不能修改超级管理员的权限！"), Icon::warning);
        return;
    }

    // The names the list shows decide first, compared as the login compares them; the table
    // decides again inside the save, since another administrator may have added the name since.
    const QString name = ui_->编辑框1->text();
    const bool adding = st.user_edit_mode != 1;
    const QString duplicate =
        QStringLiteral("用户名 ") + name + QStringLiteral(" 已经使用！请更换用户名。");
    if (user_list_) {
        for (int i = 0; i < user_list_->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* row = user_list_->topLevelItem(i);
            if (!same_user_name(row->text(0), name)) continue;
            // In modify mode the user's own row, found by its id, does not count as taken, so a
            // name may be saved unchanged or with other letter case.
            if (adding || row->data(0, Qt::UserRole).toInt() != st.user_edit_id) {
                refuse(this, duplicate, Icon::warning);
                return;
            }
            break;
        }
    }

    // taken is kept apart from failed so that the table's finding shows the same duplicate message
    // as the list check.
    enum class Outcome { saved, taken, failed };
    Connection* conn = st.shared_connection;
    QString cause;
    const Outcome outcome = [&] {
        if (!conn) {
            cause = not_open_cause();
            return Outcome::failed;
        }
        auto failed = [&](const QString& why = QString()) {
            cause = why.isEmpty() ? conn->error_cause() : why;
            return Outcome::failed;
        };
        Transaction transaction(*conn);
        if (!transaction.begun()) return failed();
        RecordSet users(conn);
        RecordSetGuard guard(users);
        // The transaction holds the database for writing from its start: no other computer can
        // add the name between this look and the commit.
        if (!users.open_table(QStringLiteral("yhb"))) return failed();
        for (; !users.eof(); users.move_next()) {
            if (same_user_name(users.text(QStringLiteral("yh")), name) &&
                (adding || users.integer(QStringLiteral("id")) != st.user_edit_id))
                return Outcome::taken;
        }
        // The list broke off: not all names were seen.
        if (users.failed()) return failed(users.failure_cause());
        if (adding) {
            if (!users.add_new()) return failed();
        } else {
            // The same record set is reopened on the edited user's row only.
            if (!users.open_table(QStringLiteral("yhb"), QStringLiteral("id=?"), {st.user_edit_id}))
                return failed();
            // A user deleted meanwhile is not saved as if it were there.
            if (users.eof()) return failed(QStringLiteral("这个用户已被其他管理员删除。"));
        }
        if (!users.set_text(QStringLiteral("yh"), name) ||
            !users.set_text(QStringLiteral("mm"), seal_credential(ui_->编辑框2->text())) ||
            !users.set_text(QStringLiteral("qx"), seal_credential(user_role_text(role, shell_now()))) ||
            !users.update())
            return failed();
        users.close();
        if (!transaction.commit()) return failed();
        return Outcome::saved;
    }();
    if (outcome == Outcome::taken) {
        refuse(this, duplicate, Icon::warning);
        return;
    }
    if (outcome == Outcome::failed) {
        refuse(this, with_cause(QStringLiteral("保存失败！"), cause));
        return;
    }
    // Reloaded before the message, so the list already shows the saved values behind it.
    if (user_list_) load_user_list(user_list_);
    show_message(this, QStringLiteral("数据已保存"), QStringLiteral("提示"), Icon::information);
    close();
}

void UserEditWindow::close_user_edit() { close(); }

}  // namespace wf
