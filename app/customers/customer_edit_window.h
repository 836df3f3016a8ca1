#pragma once
// CustomerEditWindow ("客户信息修改"): changes or deletes one customer, app_state().edit_customer_id.
// Opened from the customer list's "修改客户", which only administrators can press.
#include <QDialog>

#include <memory>

namespace Ui {
class CustomerEditWindow;
}

namespace wf {

class RecordSet;
struct CustomerBoxes;

class CustomerEditWindow : public QDialog {
    Q_OBJECT
public:
    explicit CustomerEditWindow(QWidget* owner = nullptr);
    ~CustomerEditWindow() override;

    Ui::CustomerEditWindow* ui() const { return ui_.get(); }

    void load_customer_edit();
    void save_customer_changes();  // "保存"
    void delete_customer();        // menu "删除客户"

private:
    CustomerBoxes boxes() const;

    std::unique_ptr<Ui::CustomerEditWindow> ui_;
    std::unique_ptr<RecordSet> 记录集1;
    // The customer was read whole when the window opened: only then may its boxes be saved
    // over the stored customer.
    bool read_whole_ = false;
};

}  // namespace wf
