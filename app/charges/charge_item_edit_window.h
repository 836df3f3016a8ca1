#pragma once
// ChargeItemEditWindow "添加收费项目" / "修改收费项目": adds charge items one after another, or
// modifies the one that app_state().item_edit_mode names (mode 1, with item_edit_id and
// item_edit_caption). The quick-entry code is made from the name when the name box is left and
// stays editable; the price box takes only a number with at most two decimals typed after its
// point.
#include <QDialog>

#include <memory>

namespace Ui {
class ChargeItemEditWindow;
}

namespace wf {

class RecordSet;

class ChargeItemEditWindow : public QDialog {
    Q_OBJECT
public:
    // For a normal user the program is asked to end (ended()): the window must not be shown.
    explicit ChargeItemEditWindow(QWidget* owner = nullptr);
    ~ChargeItemEditWindow() override;

    Ui::ChargeItemEditWindow* ui() const { return ui_.get(); }
    bool ended() const { return ended_; }

    // 组合框1 = every category in list order, none selected. False, after saying so, when the
    // categories could not be read whole (the combo is then empty).
    bool fill_categories();
    void load_charge_item(int id);
    // 编辑框2 = the quick-entry code of the name, whatever it held.
    void update_quick_code();
    // 超级按钮1: checks, writes, and reports the real outcome; false when nothing was stored.
    bool save_charge_item();
    // Empties every box but the quick-entry code; no category selected.
    void clear_charge_item_fields();
    void open_categories_from_editor();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::unique_ptr<Ui::ChargeItemEditWindow> ui_;
    std::unique_ptr<RecordSet> 记录集1;
    bool modify_ = false;
    int item_id_ = 0;
    // Modify mode: the item was read whole when the window opened, so its boxes may be saved.
    bool read_whole_ = true;
    bool ended_ = false;
};

}  // namespace wf
