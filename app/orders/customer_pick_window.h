#pragma once
// CustomerPickWindow "查找客户列表": the customers whose plate contains the order window's search
// text (app_state().customer_search_text). A double click takes one into the order; when none
// matches, the user may add the plate as a new customer, who then goes straight into the order.
#include <QDialog>

#include <memory>

namespace Ui {
class CustomerPickWindow;
}

namespace wf {

class RecordSet;
class OrderEntryWindow;

class CustomerPickWindow : public QDialog {
    Q_OBJECT
public:
    explicit CustomerPickWindow(OrderEntryWindow* order_window, QWidget* owner = nullptr);
    ~CustomerPickWindow() override;

    Ui::CustomerPickWindow* ui() const { return ui_.get(); }

    // Lists the matches; with none, asks whether to add the plate and closes the window.
    void search_customers_by_plate();
    // The grid's double click.
    void pick_customer_into_order();
    // "查看更多": the current customer in the view window (administrators only).
    void view_more();

    // Runs the window unless the search already closed it.
    int exec() override;

private:
    // Moves the window, before it was ever shown, to where it opens: over the order window.
    void place_unshown_window();

    std::unique_ptr<Ui::CustomerPickWindow> ui_;
    std::unique_ptr<RecordSet> 记录集1;
    OrderEntryWindow* order_window_;
    bool closed_ = false;
};

}  // namespace wf
