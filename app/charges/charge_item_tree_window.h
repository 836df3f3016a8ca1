#pragma once
// ChargeItemTreeWindow "选择收费内容": the price list by category, opened from the "…" button of
// an order window's charge-line grid. A double click on an item writes it into the current line
// of the grid of the window named by app_state().charge_pick_target and closes the chooser.
#include <QDialog>

#include <memory>

namespace Ui {
class ChargeItemTreeWindow;
}

namespace wf {

class ChargeItemTreeWindow : public QDialog {
    Q_OBJECT
public:
    explicit ChargeItemTreeWindow(QWidget* owner = nullptr);
    ~ChargeItemTreeWindow() override;

    Ui::ChargeItemTreeWindow* ui() const { return ui_.get(); }

    // Beside the "…" button; above it when the chooser would reach below the order window.
    void place_charge_pick_window();
    // Rebuilds the cache and the tree: a bold node per category (in list order), its items
    // under it as "name  spec  price".
    void fill_charge_item_tree();
    // The tree's double click: an item node is written into the target line; a category node
    // does nothing.
    void add_picked_charge_item();

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::unique_ptr<Ui::ChargeItemTreeWindow> ui_;
};

}  // namespace wf
