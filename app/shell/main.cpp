// Wrenfold, the main program.
#include "startup.h"

#ifdef WF_HAVE_CUSTOMERS
#include "customer_windows.h"
#endif
#ifdef WF_HAVE_ORDERS
#include "order_windows.h"
#include "settings_window.h"
#endif

namespace {
// Each subsystem registers the windows it provides for the main window's buttons and toolbar
// (navigation.h).
void register_subsystem_windows()
{
#ifdef WF_HAVE_CUSTOMERS
    wf::register_customer_windows();
#endif
#ifdef WF_HAVE_ORDERS
    wf::register_order_windows();
    wf::register_settings_window();
#endif
}
}  // namespace

int main(int argc, char** argv) { return wf::program_entry(argc, argv, register_subsystem_windows); }
