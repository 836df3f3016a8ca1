#pragma once
// CustomerAddWindow ("添加新客户"): takes one new customer and stores it in khb. Opened modally
// without an owner from the main window, the customer list, the order entry window and the
// customer pick window. The plate box offers the province abbreviations (province_list.h).
#include <QDialog>

#include <memory>

namespace Ui {
class CustomerAddWindow;
}

namespace wf {

class ProvincePicker;
class RecordSet;
struct CustomerBoxes;

// A window that takes a customer saved in the add window into itself (the order entry window):
// when app_state().new_customer_target names a live window that implements this, a successful
// save calls load_order_customer with the new id.
class NewCustomerTarget {
public:
    virtual void load_order_customer(int customer_id) = 0;

protected:
    ~NewCustomerTarget() = default;
};

class CustomerAddWindow : public QDialog {
    Q_OBJECT
public:
    // Prefills the plate with app_state().new_customer_plate.
    explicit CustomerAddWindow(QWidget* owner = nullptr);
    ~CustomerAddWindow() override;

    Ui::CustomerAddWindow* ui() const { return ui_.get(); }
    ProvincePicker* province_picker() const { return picker_; }

    // The "保存" button.
    void save_new_customer();

private:
    CustomerBoxes boxes() const;

    std::unique_ptr<Ui::CustomerAddWindow> ui_;
    std::unique_ptr<RecordSet> 记录集1;
    ProvincePicker* picker_ = nullptr;
};

}  // namespace wf
