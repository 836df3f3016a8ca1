// Wrenfold, the main program.
#include "app/charges/charge_windows.h"
#include "app/customers/customer_export.h"
#include "app/customers/customer_windows.h"
#include "app/orders/order_windows.h"
#include "app/settings/settings_window.h"
#include "app/update/about_window.h"
#include "app/shell/startup.h"
#include "app/update/update_check.h"
#include "app/statistics/statistics_window.h"

namespace {
// Each subsystem registers the windows it provides for the main window's buttons and toolbar
// (navigation.h).
void register_subsystem_windows()
{
    wf::register_customer_windows();
    wf::register_charge_windows();
    wf::register_order_windows();
    wf::register_settings_window();
    wf::register_about_window();
    wf::register_update_check();
    wf::register_customer_export();
    wf::register_statistics_window();
}
}  // namespace

int main(int argc, char** argv) { return wf::program_entry(argc, argv, register_subsystem_windows); }
