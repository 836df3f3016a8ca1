#pragma once
// ChargeCategoryWindow "收费项目分类": the ordered list of categories, edited in the list box
// (add, rename, delete, move up and down, names asked for through the input box) and written
// back whole by 保存, in one transaction, the list order becoming px = 1, 2, 3 ...
#include <QDialog>

#include <memory>

class QAction;

namespace Ui {
class ChargeCategoryWindow;
}

namespace wf {

class RecordSet;

class ChargeCategoryWindow : public QDialog {
    Q_OBJECT
public:
    explicit ChargeCategoryWindow(QWidget* owner = nullptr);
    ~ChargeCategoryWindow() override;

    Ui::ChargeCategoryWindow* ui() const { return ui_.get(); }

    // The list box = the stored categories (data = id), none selected.
    void reload_category_list();
    // A toolbar item by its index, separators counted: 1 增加, 2 修改, 3 删除, 5 上移, 6 下移,
    // 8 保存; other indexes do nothing.
    void on_category_toolbar(int index);
    void new_category();
    void rename_category();
    // The input box's answer: 1 adds the text as a new last item, 2 renames the selected one.
    void on_category_name_reply(int code, const QString& text);
    void delete_category();
    void move_category_up();
    void move_category_down();
    // Writes the list; false (with the failure shown, the list as it was) when nothing was kept.
    bool save_categories();

private:
    void ask_category_name(const QString& caption, const QString& prompt, const QString& initial);
    void swap_items(int a, int b);

    std::unique_ptr<Ui::ChargeCategoryWindow> ui_;
    std::unique_ptr<RecordSet> 记录集1;
};

}  // namespace wf
