// probenix, the database check of an installation.
#include "drivercheck/driver_check_window.h"

int main(int argc, char** argv) { return wf::driver_check_main(argc, argv); }
