#pragma once
// Registers the order windows with the main window's navigation ("开单" opens OrderEntryWindow,
// "服务单管理" OrderListWindow).
namespace wf {

void register_order_windows();

}  // namespace wf
