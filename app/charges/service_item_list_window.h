#pragma once
// ServiceItemListWindow "服务项目列表": the service items (fwxm) edited in a grid with their
// maintenance flag. 增加 appends a row, 删除 removes the current row and its record at once,
// 保存 writes every row and closes the window.
#include <QDialog>

#include <memory>

namespace Ui {
class ServiceItemListWindow;
}

namespace wf {

class RecordSet;
class ServiceItemListWindow : public QDialog {
    Q_OBJECT
public:
    explicit ServiceItemListWindow(QWidget* owner = nullptr);
    ~ServiceItemListWindow() override;

    Ui::ServiceItemListWindow* ui() const { return ui_.get(); }

    void load_service_items();
    void add_service_item_row();
    void delete_service_item();
    void save_service_items();
    void check_service_item_name(int row, int col);

private:
    std::unique_ptr<Ui::ServiceItemListWindow> ui_;
    std::unique_ptr<RecordSet> 记录集1;
};

}  // namespace wf
