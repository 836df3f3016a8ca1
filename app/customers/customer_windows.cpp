#include "customer_windows.h"

#include "customer_add_window.h"
#include "customer_list_window.h"
#include "navigation.h"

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
