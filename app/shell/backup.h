#pragma once
// Backup copies of the database, shared by the automatic backup of the main window and the
// settings window's manual backup: run directory/backup/<format_timestamp(t, false)>_db.accdb,
// a byte copy of run directory/db/db.accdb that keeps the database file's last-write time.
#include <QString>

namespace wf {

QString backup_folder();
QString backup_file_path(double t);  // the copy's path for the time t (day count)

// Creates the folder when needed and copies the database to backup_file_path(t), overwriting a
// copy of the same name. On success writes the path to cfg.data [backup] file, sets
// app_state().last_backup_time to t and returns the path. On failure returns an empty text and
// changes nothing (an older copy of the same name is kept).
QString make_database_backup(double t);

// The automatic backup rule: a copy is due when at least 3 days (less 1e-7) have passed since
// last_backup_time and more than 5000 ms have passed without user input.
bool auto_backup_due(double now, double last_backup_time, long long idle_ms);

}  // namespace wf
