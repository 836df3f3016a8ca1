/*
 * Registers the openers for the order entry and order list destinations; each builds its window on
 * the stack and runs it modally, so the window is destroyed once exec returns.
 */
#include "app/orders/order_windows.h"

#include "app/shell/navigation.h"
#include "app/orders/order_entry_window.h"
#include "app/orders/order_list_window.h"

namespace wf {

void register_order_windows()
{
    set_opener(Destination::OrderEntry, [](QWidget* owner) {
        OrderEntryWindow window(owner);
        window.exec();
    });
    set_opener(Destination::OrderList, [](QWidget* owner) {
        OrderListWindow window(owner);
        window.exec();
    });
}

}  // namespace wf
