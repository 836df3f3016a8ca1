#pragma once
// Backup copies of the database, shared by the automatic backup of the main window and the
// settings window's manual backup: run directory/backup/<format_timestamp(t, false)>_db.accdb,
// a copy of run directory/db/db.accdb that keeps the database file's last-write time.
#include <QString>

namespace wf {

QString backup_folder();
QString backup_file_path(double t);  // the copy's path for the time t (day count)

// Creates the folder when needed and copies the database to backup_file_path(t), overwriting a
// copy of the same name. The copy is taken through the database itself while holding a read
// transaction, so a write by another connection or program cannot tear it; it is kept only when
// it opens with the database password and passes a quick check. Then writes the path to
// cfg.data [backup] file, sets app_state().last_backup_time to t and returns the path. On any
// failure (a failed record in cfg.data included) returns an empty text and changes nothing (an
// older copy of the same name is kept, unless only its record failed). The unfinished copies
// ("<copy>.part" and its journal) that an interrupted backup left are removed first, once stale
// (common/temp_files.h). When the copy was made but cfg.data could not be written, record_error
// (when given) gets the cause for the user.
QString make_database_backup(double t, QString* record_error = nullptr);

// True when the copy at path opens with the database password and passes a quick check.
bool backup_copy_is_sound(const QString& path);

// The automatic backup rule: a copy is due when at least 3 days (less 1e-7) have passed since
// last_backup_time and more than 5000 ms have passed without user input.
bool auto_backup_due(double now, double last_backup_time, long long idle_ms);

// While automatic backups keep failing, the next attempt waits a minute after the last failed
// one: each attempt copies the whole database on the window thread. last_failure is 0 when
// the last attempt did not fail.
bool auto_backup_retry_due(double now, double last_failure);

}  // namespace wf
