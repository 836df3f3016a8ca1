#pragma once
// Registers the price-list windows with the main window's navigation: "收费项目管理" opens
// ChargeItemListWindow, modal.
namespace wf {

void register_charge_windows();

}  // namespace wf
