#pragma once
// OrderViewWindow "服务单信息": one stored work order for reading (header, charge lines with
// their total, who opened and who last modified it), with 打印 to print it again. Nothing in it
// is saved. Shows the order of app_state().view_order_id.
#include "app/orders/order_form.h"

#include <QDialog>

#include <memory>

namespace Ui {
class OrderViewWindow;
}

namespace wf {

class RecordSet;

class OrderViewWindow : public QDialog {
    Q_OBJECT
public:
    explicit OrderViewWindow(QWidget* owner = nullptr);
    ~OrderViewWindow() override;

    Ui::OrderViewWindow* ui() const { return ui_.get(); }
    const OrderForm& form() const { return form_; }

    // 打印: prints the order shown.
    void on_print();

private:
    void setup_order_view_grid();

    std::unique_ptr<Ui::OrderViewWindow> ui_;
    std::unique_ptr<RecordSet> 记录集1;
    OrderForm form_;
};

}  // namespace wf
