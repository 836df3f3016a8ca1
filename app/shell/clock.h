#pragma once
// The shell's "now" as a day count since 1899-12-30. Tests replace it so that the three-day
// backup rule is checked without waiting.
#include <functional>

namespace wf {

double shell_now();
// An empty function restores the system clock.
void set_shell_clock(std::function<double()> now);

}  // namespace wf
