#pragma once
// OrderEditWindow "服务单修改": an administrator changes a stored work order (arrival date,
// remark, service item with mileage and interval, payment method, charge lines) and saves it all
// at once with 保存, or deletes the whole order through 高级 → 删除服务单. Changes the order of
// app_state().edit_order_id.
#include "app/orders/order_form.h"
#include "app/orders/work_order_edit.h"

#include <QDialog>

#include <functional>
#include <memory>

class QMenu;

namespace Ui {
class OrderEditWindow;
}

namespace wf {

class ChargeLineGrid;
class OrderHeaderFields;
class RecordSet;

class OrderEditWindow : public QDialog {
    Q_OBJECT
public:
    explicit OrderEditWindow(QWidget* owner = nullptr);
    ~OrderEditWindow() override;

    Ui::OrderEditWindow* ui() const { return ui_.get(); }
    const OrderForm& form() const { return form_; }
    ChargeLineGrid* charge_grid() const { return grid_.get(); }
    QMenu* 删除菜单() const { return menu_; }

    // 二区删除按钮: removes the highlighted current line from the grid (a stored line is
    // deleted from the database when the order is saved).
    void remove_order_line();
    // 保存: writes the order and every line change in one transaction and says how it went.
    // True when everything was stored. An order that another computer changed or deleted since
    // the window loaded it, or that the window could not read whole, is not written; the window
    // keeps what was typed.
    bool save_work_order_changes();
    // 删除服务单: asks, deletes the order with its lines and closes the window.
    void delete_work_order();
    // 高级: pops up 删除菜单 beside the mouse cursor.
    void on_advanced();

    int marked_row() const { return order_edit_marked_row_; }

    // The clock of the modification time, as a day count (tests replace it).
    void set_clock(std::function<double()> now);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::unique_ptr<Ui::OrderEditWindow> ui_;
    std::unique_ptr<RecordSet> 记录集1;
    std::unique_ptr<ChargeLineGrid> grid_;
    OrderHeaderFields* header_ = nullptr;
    QMenu* menu_ = nullptr;
    OrderForm form_;
    WorkOrderVersion loaded_;  // the order as stored when loaded, or after this window's last save
    QString unread_cause_;     // why the order could not be read whole when the window opened
    int order_edit_marked_row_ = -1;
    std::function<double()> now_;
};

}  // namespace wf
