#pragma once
// The input box: asks for one line of text as app_state().input_box_request describes, and
// answers through the request's reply before it closes (code 1 for a new value, 2 for a change).
#include <QDialog>

#include <memory>

namespace Ui {
class InputBoxWindow;
}

namespace wf {

class InputBoxWindow : public QDialog {
    Q_OBJECT
public:
    // Reads app_state().input_box_request; the caller fills it just before and opens the box
    // modal (exec) with its own window as owner.
    explicit InputBoxWindow(QWidget* owner);
    ~InputBoxWindow() override;

    Ui::InputBoxWindow* ui() const { return ui_.get(); }

private:
    void init_input_box();
    void input_box_ok();
    void input_box_cancel();

    std::unique_ptr<Ui::InputBoxWindow> ui_;
};

}  // namespace wf
