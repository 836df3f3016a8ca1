#pragma once
// The first and last code of Wrenfold: program_entry prepares the process and the globals, runs
// run_startup (the login window) and the event loop, which ends when no window is left;
// program_exit frees the globals when the process ends.
#include "platform/ui/dialogs.h"

#include <QString>

#include <functional>

class QWidget;

namespace wf {

class Connection;
struct SchemaUpgrade;
class LoginWindow;

// The whole life of the program; returns 0. register_windows runs once the application exists
// and before the first window: each subsystem registers the windows it provides (navigation.h).
int program_entry(int argc, char** argv, const std::function<void()>& register_windows);

// The update check that run_startup starts once the login window is up (app/update registers
// it, so that the shell does not depend on it).
void set_startup_check(std::function<void()> check);

// Sets the database path, opens the login window modeless and without an owner, and returns it
// (null when its start-up asked the program to end).
LoginWindow* run_startup();

// The window the program lives in: the login window until a good login, then the main window;
// null when neither is open. Closing it ends the program.
QWidget* program_window();

// Keeps window (a window without an owner, such as the new-version notice) above the program
// window while both are open, without making it modal: it becomes a child window of the program
// window, and of the main window once the login has opened it. The program still ends when the
// program window closes, and the window with it.
void keep_above_program_window(QWidget* window);

// After a good login: the windows kept above the login window become child windows of the main
// window and stand above it, where they stood, shown again without taking the keyboard.
void pass_kept_windows(QWidget* login, QWidget* main);

// Ends the program as closing its windows does: the windows opened modal over the others
// first, then the program window and every other one. SIGTERM and SIGHUP do this.
void close_program();

// Why the database cannot serve the program, as a sentence that tells the shop what to do: the
// file (or its folder) is read-only, another program holds it locked, or it is damaged. Empty
// when none of these is the cause. conn is the connection as connect_database left it, open (a
// read-only file opens, and only the first save would fail) or not.
QString database_problem(const Connection& conn);

// What a window that opens the program's database says when it cannot, before the program ends:
// `message` when no cause is known, else `before_cause` followed by the cause.
struct DatabaseRefusal {
    QString message;
    QString before_cause;
    Icon icon = Icon::error;
};

// Opens conn on the program's database, as the login window and the main window do when they
// are created: app_state().database_path, the run directory's db/db.accdb when none is set.
// When the file cannot be opened, or opens but cannot serve the program (database_problem), conn
// is closed, `ended` is set (first, so that nothing takes the window for the program window
// while the message is up), the refusal is shown without an owner, titled "错误", and the
// program is ended with exit code 0; false then.
bool connect_program_database(Connection& conn, bool& ended, const DatabaseRefusal& refusal);

// Why the schema upgrade of a database (db/create_database.h) did not happen, and what the shop
// can do about it, as one or two sentences.
QString schema_upgrade_problem(const SchemaUpgrade& upgrade);

// Registered as the exit procedure: frees the globals.
void program_exit();

}  // namespace wf
