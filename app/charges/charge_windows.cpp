/*
 * Binds the ChargeItemList destination to a function that shows ChargeItemListWindow modally and
 * drops it once exec returns.
 */
#include "app/charges/charge_windows.h"

#include "app/charges/charge_item_list_window.h"
#include "app/shell/navigation.h"

namespace wf {

void register_charge_windows()
{
    set_opener(Destination::ChargeItemList, [](QWidget* owner) {
        ChargeItemListWindow window(owner);
        window.exec();
    });
}

}  // namespace wf
