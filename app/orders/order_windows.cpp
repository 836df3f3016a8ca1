#include "order_windows.h"

#include "navigation.h"
#include "order_entry_window.h"

namespace wf {

void register_order_windows()
{
    set_opener(Destination::OrderEntry, [](QWidget* owner) {
        OrderEntryWindow window(owner);
        window.exec();
    });
}

}  // namespace wf
