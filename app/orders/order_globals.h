#pragma once
// The rows last highlighted in the grids of the order entry window and the customer pick window.
// Each starts at 0 and lives for the whole run: closing a window does not reset it.
namespace wf {

int& order_entry_marked_row();
int& customer_pick_marked_row();

}  // namespace wf
