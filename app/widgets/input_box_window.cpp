#include "app/widgets/input_box_window.h"

#include "app/shell/app_state.h"
#include "app/widgets/gbk_length_limit.h"
#include "platform/text/text.h"
#include "ui_InputBoxWindow.h"

namespace wf {

InputBoxWindow::InputBoxWindow(QWidget* owner)
    : QDialog(owner), ui_(std::make_unique<Ui::InputBoxWindow>())
{
    ui_->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setFixedSize(size());
    connect(ui_->确定按钮, &QPushButton::clicked, this, &InputBoxWindow::input_box_ok);
    connect(ui_->按钮2, &QPushButton::clicked, this, &InputBoxWindow::input_box_cancel);
    init_input_box();
}

InputBoxWindow::~InputBoxWindow() = default;

void InputBoxWindow::init_input_box()
{
    const InputBoxRequest& req = app_state().input_box_request;
    setWindowTitle(req.caption);
    ui_->标签1->setText(req.prompt);
    if (req.max_length > 0)
        limit_gbk_length(ui_->编辑框1, req.max_length);
    ui_->编辑框1->setText(req.initial_text);
    ui_->编辑框1->selectAll();  // typing replaces the initial text
    ui_->编辑框1->setFocus();
}

void InputBoxWindow::input_box_ok()
{
    const InputBoxRequest& req = app_state().input_box_request;
    const QString text = ui_->编辑框1->text();
    const int code = req.initial_text.isEmpty() ? 1 : 2;
    // A copy: the receiver may fill a new request while it handles this answer.
    auto reply = req.reply;
    if (reply)
        reply(code, text);  // sent unchanged, also when empty: the receiver judges it
    accept();
}

void InputBoxWindow::input_box_cancel() { reject(); }

}  // namespace wf
