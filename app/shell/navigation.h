#pragma once
// The windows that the main window's buttons and toolbar open. Each subsystem registers an opener
// for the windows it provides; a destination without an opener does nothing when clicked.
#include <functional>

class QWidget;

namespace wf {

enum class Destination {
    OrderEntry,      // 开单
    OrderList,       // 服务单管理
    CustomerAdd,     // 添加客户
    CustomerList,    // 客户管理
    CustomerExport,  // 客户资料导出 (runs the export, no window of its own)
    ChargeItemList,  // 收费项目管理
    Statistics,      // 统计分析
    Settings,        // 设置
    About,           // 关于
};

// owner is the window that owns the opened window; nullptr opens it without an owner. The main
// window passes nullptr for its picture buttons, itself for settings, about and the export.
using Opener = std::function<void(QWidget* owner)>;

void set_opener(Destination dest, Opener opener);  // an empty opener unregisters
bool has_opener(Destination dest);
// Runs the registered opener; returns false (and does nothing) when none is registered.
bool open_destination(Destination dest, QWidget* owner);

}  // namespace wf
