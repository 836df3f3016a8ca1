#pragma once
// ChargeItemListWindow "收费项目管理": the price list, newest first, all items or one category's,
// on one page. Everyone may look; adding, modifying and deleting items and the categories window
// are for administrators.
#include <QDialog>

#include <memory>

namespace Ui {
class ChargeItemListWindow;
}

namespace wf {

class ListPages;

class RecordSet;

class ChargeItemListWindow : public QDialog {
    Q_OBJECT
public:
    explicit ChargeItemListWindow(QWidget* owner = nullptr);
    ~ChargeItemListWindow() override;

    Ui::ChargeItemListWindow* ui() const { return ui_.get(); }

    // The filter: "- 查看全部 -" (data 0), then every category in list order; index 0 selected.
    // False, after saying so, when the categories could not be read whole.
    bool fill_category_filter();
    // Lists the items of a category (0: all) and shows the first page.
    void query_charge_items(int category);
    void show_charge_item_page(int page);

    // Button and grid handlers, public so that the units' signals and tests reach the same code.
    void on_category_filter_changed(int index);
    void on_add_charge_item();
    void on_modify_charge_item();
    void open_charge_item_editor(int row);
    void on_delete_charge_item();
    // Deletes the item; false (with the failure shown) when the database refused.
    bool delete_charge_item(const QString& id);
    void open_categories_from_list();

private:
    void setup_charge_item_grid();
    void align_price(int row);
    void clear_grid_data();
    // After a window that may have changed the categories (the editor reaches the categories
    // window too): the filter, whose names the category column shows, and the list read anew,
    // on this category when it still exists, else on all.
    void reload_categories_and_list(int category);
    // The category id of the filter's current item (0 for all or none).
    int filter_category() const;
    // The grid's current row when it holds an item: its row, else 0.
    int current_item_row() const;

    std::unique_ptr<Ui::ChargeItemListWindow> ui_;
    std::unique_ptr<RecordSet> 记录集1;
    ListPages* pages_ = nullptr;  // owned by the window
    int laid_out_rows_ = 0;       // the grid's row count as the window lays it out
};

}  // namespace wf
