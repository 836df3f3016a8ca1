#pragma once
// Registers the customer windows with the main window's navigation: "添加客户" opens
// CustomerAddWindow, "客户管理" opens CustomerListWindow, each modal.
namespace wf {

void register_customer_windows();

}  // namespace wf
