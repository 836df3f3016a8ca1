#pragma once
// What the benchmarks that run real windows share, on top of bench_support: the shop opened as
// the program's shared connection with an administrator logged in, the bare query of a whole
// result, and a main() with the widget application.
#include "bench/bench_support.h"

namespace wf::bench {

// The program's one shop: the first call opens it, runs `fill` (see fill_shop) and makes it the
// shared connection of app_state() with an administrator's role; later calls return it as it
// is. Its `ok` is false (said on stderr) when that failed.
Shop& filled_shop(const QString& fill, const QString& what);

// Runs the registered benchmarks under a QApplication (offscreen unless QT_QPA_PLATFORM says
// otherwise: no display is needed).
int run_window_benchmarks(int argc, char** argv);

}  // namespace wf::bench
