#pragma once
// The logged-in user, the rights test and the settings loaded when the main window opens:
// table yhb (name and role), table dyjsz (print settings), table sz and cfg.data (general
// settings, welcome picture and text, time of the last backup).
namespace wf {

class MainWindow;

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
