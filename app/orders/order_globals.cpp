/*
 * Keeps each marked row in a function-local static, returned by reference.
 */
#include "order_globals.h"

namespace wf {

int& order_entry_marked_row()
{
    static int row = 0;
    return row;
}

int& customer_pick_marked_row()
{
    static int row = 0;
    return row;
}

}  // namespace wf
