/*
 * Registers openers for the add and list destinations; each opener builds its window with the
 * given owner and runs it modally until it closes.
 */
#include "app/customers/customer_windows.h"

#include "app/customers/customer_add_window.h"
#include "app/customers/customer_list_window.h"
#include "app/shell/navigation.h"

namespace wf {

void register_customer_windows()
{
    set_opener(Destination::CustomerAdd, [](QWidget* owner) {
        CustomerAddWindow window(owner);
        window.exec();
    });
    set_opener(Destination::CustomerList, [](QWidget* owner) {
        CustomerListWindow window(owner);
        window.exec();
    });
}

}  // namespace wf
