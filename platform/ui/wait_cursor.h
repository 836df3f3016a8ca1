#pragma once
// The busy cursor over every window of the program while it waits for something it cannot show
// progress of (a save waiting for another computer to let go of the database file).

namespace wf {

// true: the busy cursor from now on; false: the cursor of before. Calls nest; main thread only.
void show_wait_cursor(bool waiting);

}  // namespace wf
