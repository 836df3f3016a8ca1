/*
 * Backs the staff page: init_staff_page wires the three buttons and fills the list, and the other
 * functions work from that list rather than from the table. Each row holds name, role text and id
 * in columns 0 to 2, with the id also as the row's data, so the selection helpers, the user editor
 * and delete_user take the chosen user from the row. delete_user reloads the list afterwards so it
 * matches the table again.
 */
#include "app/settings/staff_page.h"

#include "ui_SettingsWindow.h"

#include "app/settings/settings_window.h"
#include "app/settings/user_edit_window.h"
#include "app/shell/app_state.h"
#include "app/widgets/query_failure.h"
#include "common/stored_secret.h"
#include "platform/db/db.h"
#include "platform/ui/dialogs.h"

#include <QPushButton>
#include <QTreeWidget>

namespace wf {

namespace {

// Null when nothing is selected, which every caller here treats as no user.
QTreeWidgetItem* selected_row(QTreeWidget* list)
{
    const QList<QTreeWidgetItem*> rows = list->selectedItems();
    return rows.isEmpty() ? nullptr : rows.first();
}

// Lowercases only ASCII A to Z; any other character, accented Latin letters included, is compared
// as it stands.
QChar fold_latin(QChar c) { return c >= u'A' && c <= u'Z' ? QChar(c.unicode() + 32) : c; }

}  // namespace

void init_staff_page(SettingsWindow* window)
{
    Ui::SettingsWindow* ui = window->ui();
    QObject::connect(ui->增加按钮, &QPushButton::clicked, window, [window] { open_user_add(window); });
    QObject::connect(ui->修改按钮, &QPushButton::clicked, window, [window] { open_user_modify(window); });
    QObject::connect(ui->删除按钮, &QPushButton::clicked, window, [window] { delete_user(window); });
    load_user_list(ui->超级列表框1);
}

bool load_user_list(QTreeWidget* list)
{
    list->clear();
    Connection* conn = app_state().shared_connection;
    if (!conn) return false;
    RecordSet users(conn);
    users.open_table(QStringLiteral("yhb"));
    for (; !users.eof(); users.move_next()) {
        const qint64 id = users.integer(QStringLiteral("id"));
        const bool admin = open_credential(users.text(QStringLiteral("qx"))).startsWith(u'1');
        auto* row = new QTreeWidgetItem(list);
        row->setText(0, users.text(QStringLiteral("yh")));
        row->setText(1, admin ? QStringLiteral("管理员") : QStringLiteral("普通用户"));
        row->setText(2, QString::number(id));
        // The id kept as data is what selected_user_id and the editor's duplicate check compare
        // against; column 2 only displays it.
        row->setData(0, Qt::UserRole, id);
    }
    if (!users.failed()) return true;
    // A list that broke off would pass for all the users (the name check and the rows to modify
    // or delete go by it): it shows none, and the box says why.
    list->clear();
    show_query_failure(list->window(), users.failure_cause());
    return false;
}

int selected_user_id(QTreeWidget* list)
{
    QTreeWidgetItem* row = selected_row(list);
    return row ? row->data(0, Qt::UserRole).toInt() : 0;
}

QString selected_user_name(QTreeWidget* list)
{
    QTreeWidgetItem* row = selected_row(list);
    return row ? row->text(0) : QString();
}

QString selected_user_role(QTreeWidget* list)
{
    QTreeWidgetItem* row = selected_row(list);
    return row ? row->text(1) : QString();
}

void open_user_add(SettingsWindow* window)
{
    UserEditWindow editor(window->ui()->超级列表框1, window);
    editor.exec();
}

void open_user_modify(SettingsWindow* window)
{
    QTreeWidget* list = window->ui()->超级列表框1;
    if (!selected_row(list)) return;
    // Must be set before the editor is built, because its constructor reads the mode to pick
    // modify mode and its destructor sets it back to 0.
    app_state().user_edit_mode = 1;
    UserEditWindow editor(list, window);
    editor.exec();
}

void delete_user(SettingsWindow* window)
{
    QTreeWidget* list = window->ui()->超级列表框1;
    const int id = selected_user_id(list);
    // Checked before the question, so deleting the super administrator is refused without asking.
    if (id == 1) {
        show_message(window, QStringLiteral("你不能删除超级管理员用户！"), QStringLiteral("错误"),
                     Icon::warning);
        return;
    }
    if (show_message(window, QStringLiteral("你确定要删除此用户吗？"), QStringLiteral("删除提醒"),
                     Icon::question, Buttons::ok_cancel) != Answer::ok)
        return;
    Connection* conn = app_state().shared_connection;
    if (!conn) return;
    RecordSet users(conn);
    bool ok = users.open_table(QStringLiteral("yhb"), QStringLiteral("id=?"), {id});
    if (ok && !users.eof()) ok = users.delete_current();
    // The cause is taken here, before close and the list reload use the connection again.
    const QString error = ok ? QString() : conn->error_cause();
    users.close();
    load_user_list(list);
    // The list shows the user still there; the box says why.
    if (!ok)
        show_message(window, with_cause(QStringLiteral("删除失败！"), error), QStringLiteral("错误"),
                     Icon::information);
}

bool same_user_name(const QString& a, const QString& b)
{
    // Lengths compare first, in UTF-16 units; then "Admin" and "aDMIN" match, while "É" and "é" do
    // not, since fold_latin leaves them alone.
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (fold_latin(a[i]) != fold_latin(b[i])) return false;
    return true;
}

}  // namespace wf
