#pragma once
// The run directory ("program directory"): the folder of the executables, where db/db.accdb,
// cfg.data, position.ini, login.db, muban.db and backup/ live. Tests point it elsewhere.
#include <QString>

namespace wf {

QString run_directory();                       // without a trailing separator
void set_run_directory(const QString& dir);    // override (tests, tools); empty restores the default
QString run_path(const QString& relative);     // run_directory() + "/" + relative

}  // namespace wf
