#pragma once
// CustomerViewWindow ("客户信息"): one customer, read-only, for administrators only; the customer
// is app_state().view_customer_id. The remark box may be typed into but is never saved.
#include <QDialog>

#include <memory>

namespace Ui {
class CustomerViewWindow;
}

namespace wf {

class RecordSet;

class CustomerViewWindow : public QDialog {
    Q_OBJECT
public:
    // A user who is not an administrator ends the program here.
    explicit CustomerViewWindow(QWidget* owner = nullptr);
    ~CustomerViewWindow() override;

    Ui::CustomerViewWindow* ui() const { return ui_.get(); }
    void load_customer_view();

private:
    std::unique_ptr<Ui::CustomerViewWindow> ui_;
    std::unique_ptr<RecordSet> 记录集1;
};

}  // namespace wf
