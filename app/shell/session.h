#pragma once
// The logged-in user, the rights test and the settings loaded when the main window opens:
// table yhb (name and role), table dyjsz (print settings), table sz and cfg.data (general
// settings, welcome picture and text, time of the last backup).
#include <QString>

namespace wf {

class Connection;
class MainWindow;
struct PrintSettings;

// What the windows below read from the database, without widgets.

// The id of the user that the login finds: the name compared without regard to Latin letter
// case, the typed password sealed and compared with the stored one byte for byte. 0 when there
// is no such user or the password differs.
int find_login_user(Connection& conn, const QString& name, const QString& password);
// The name and sealed role of user id; false (both left as they are) when there is none.
bool read_user(Connection& conn, int id, QString* name, QString* role);
// The first record of dyjsz; false (settings left as they are) when the table is empty.
bool read_print_settings(Connection& conn, PrintSettings* settings);
// The first field of the first record of sz into hours; 0 when there is none. False when the
// table could not be read (hours then 0 too).
bool read_order_edit_hours(Connection& conn, double* hours);

// Reads the name and sealed role of app_state().current_user_id and, when a main window is
// given, adapts it to the role: 设置, 客户资料导出 and 统计分析 only for administrators, and
// the user and role in the status bar.
void load_logged_in_user(MainWindow* window);
// Copies the first record of dyjsz into the print-settings globals.
void load_print_settings();
// Reads sz and cfg.data into the general settings and, when a main window is given, shows the
// welcome picture and text. Runs again when the settings window closes.
void load_settings(MainWindow* window);

// True when the role opens to a text that begins with "1"; opened anew at each test.
bool is_administrator();
// Ends the program with exit code 0, without a message, unless the user is an administrator.
// Returns true when it asked the program to end (under a test handler end_program returns, so
// callers return right away).
bool end_if_not_administrator();

}  // namespace wf
