#pragma once
// The settings window's staff page ("员工管理"): the users of table yhb with their role and id,
// and the buttons 增加, 修改 and 删除. User id 1, the super administrator, cannot be deleted.
class QTreeWidget;
class QString;

namespace wf {

class SettingsWindow;

// Wires the page's buttons and fills its list.
void init_staff_page(SettingsWindow* window);

// Empties the list and fills it from yhb over the shared connection: name, "管理员" or
// "普通用户" (a role that does not open counts as 普通用户), id; each row's data is its id.
// False when the users could not all be read: the list then stays empty and the query-failure
// box ("查询出错" and the cause) says so.
bool load_user_list(QTreeWidget* list);
// The id of the selected row; 0 when no row is selected.
int selected_user_id(QTreeWidget* list);
// The name of the selected row as the list shows it; empty when none.
QString selected_user_name(QTreeWidget* list);
QString selected_user_role(QTreeWidget* list);

// 增加: the user editor in add mode. 修改: in modify mode, for the selected row (nothing
// without one). 删除: the selected user after a question.
void open_user_add(SettingsWindow* window);
void open_user_modify(SettingsWindow* window);
void delete_user(SettingsWindow* window);

// Whether two user names are the same name: equal but for the case of Latin letters, as the
// login compares them.
bool same_user_name(const QString& a, const QString& b);

}  // namespace wf
