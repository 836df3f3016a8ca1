// Compiled into every test executable that links wf_test_support: its application object gets
// what the three programs give theirs at start (Chinese for every text Qt writes, the keys of
// their windows: Enter presses a focused button, Esc closes none of the system's windows; the busy
// cursor while a save waits for the database file), so
// windows are tested as a shop sees them, whatever the machine's language.
#include "platform/db/db.h"
#include "platform/ui/translations.h"
#include "platform/ui/wait_cursor.h"
#include "platform/ui/window_keys.h"

#include <QCoreApplication>

namespace {

void as_the_programs()
{
    wf::install_chinese_translations();
    wf::install_window_keys();
    wf::Connection::set_wait_hook(&wf::show_wait_cursor);
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(as_the_programs)
