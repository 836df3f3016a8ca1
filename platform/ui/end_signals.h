#pragma once
// SIGTERM and SIGHUP (a logout, a shutdown, a closed terminal) end the program the way the user
// ends it: by closing its windows, so that what a window does when it closes (cancelling a
// backup copy and removing the unfinished file, closing its connection) is done too. The
// handler itself only notes the signal in a pipe (all a signal handler may safely do); the main
// thread's event loop reads the note and calls on_signal.
#include <functional>

namespace wf {

// Installs the handlers once per process and, for the application object that exists now, the
// reader of the note (a second call for the same application changes nothing). False when the
// pipe or a handler could not be set up; the signals then end the process at once, as before.
bool close_on_end_signals(std::function<void()> on_signal);

}  // namespace wf
