#pragma once
// ChargeItemTreeWindow "选择收费内容": the price list by category, opened from the "…" button of
// an order window's charge-line grid. A double click on an item hands it to the opener (which
// writes it into its current line) and closes the chooser. It is placed beside the window named
// by app_state().charge_pick_target.
#include "app/charges/charge_items.h"

#include <QDialog>

#include <functional>
#include <memory>

namespace Ui {
class ChargeItemTreeWindow;
}

namespace wf {

class ChargeItemTreeWindow : public QDialog {
    Q_OBJECT
public:
    using PickHandler = std::function<void(const ChargeItem& item)>;
    explicit ChargeItemTreeWindow(QWidget* owner = nullptr, PickHandler on_pick = {});
    ~ChargeItemTreeWindow() override;

    Ui::ChargeItemTreeWindow* ui() const { return ui_.get(); }

    // Beside the "…" button; above it when the chooser would reach below the order window.
    void place_charge_pick_window();
    // Rebuilds the cache and the tree: a bold node per category (in list order), its items
    // under it as "name  spec  price".
    void fill_charge_item_tree();
    // The tree's double click: an item node goes to the opener; a category node does nothing.
    void add_picked_charge_item();

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::unique_ptr<Ui::ChargeItemTreeWindow> ui_;
    PickHandler on_pick_;
};

}  // namespace wf
