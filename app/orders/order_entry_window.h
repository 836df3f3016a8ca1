#pragma once
// OrderEntryWindow "开单": a new work order. The user finds the customer by plate (or adds a new
// one through the pick window), fills the header (arrival date, service item, mileage and
// interval, payment method, remark), types the charge lines and saves; after a save the window
// clears the customer and the lines and stays open for the next order.
#include "app/customers/customer_add_window.h"

#include <QDialog>

#include <functional>
#include <memory>

namespace Ui {
class OrderEntryWindow;
}

namespace wf {

class ChargeLineGrid;
class OrderHeaderFields;
class ProvincePicker;
class RecordSet;

class OrderEntryWindow : public QDialog, public NewCustomerTarget {
    Q_OBJECT
public:
    explicit OrderEntryWindow(QWidget* owner = nullptr);
    ~OrderEntryWindow() override;

    // The arrival date, the remark, the lines and the totals back to a fresh order.
    void reset_order_totals();
    // Forgets the chosen customer: the four customer fields, the service item, the mileage and
    // the next-service label; hides the maintenance row and 重新开单按钮.
    void clear_order_customer();
    // Takes the customer with this id into the order (its fields shown, order_customer_id set;
    // 0 when there is no such customer). Called by the pick window and the add window.
    void load_order_customer(int id) override;
    // 查找按钮 and Enter in the plate box: opens the pick window for a plate of 3 bytes or more.
    void find_customer_by_plate();
    void on_reselect_customer();
    void on_add_customer_button();
    void open_service_items();

    // The save of 保存服务单按钮: checks, writes the order with its lines, returns the new id or 0.
    int save_new_work_order();
    // 保存服务单按钮: saves, asks whether to print, clears the window for the next order.
    void save_order_and_ask_print();
    // The first line whose content is blank, 0 when none.
    int find_incomplete_row() const;
    // Before a cell edit: a customer must be chosen; the line number is never edited.
    bool check_order_cell_edit(int row, int col);

    // The clock of the five-second rule, as a day count since 1899-12-30 (tests replace it).
    void set_clock(std::function<double()> now);

    Ui::OrderEntryWindow* ui() const { return ui_.get(); }
    ChargeLineGrid* charge_grid() const { return grid_.get(); }

    // Closes the window; the chosen customer is forgotten with it.
    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void init_order_window();

    std::unique_ptr<Ui::OrderEntryWindow> ui_;
    std::unique_ptr<RecordSet> 记录集1;
    std::unique_ptr<ChargeLineGrid> grid_;
    OrderHeaderFields* header_ = nullptr;
    ProvincePicker* province_ = nullptr;
    std::function<double()> now_;
};

}  // namespace wf
