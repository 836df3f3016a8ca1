#include "app/shell/input_box_window.h"

#include "app/shell/app_state.h"
#include "platform/text/text.h"
#include "ui_InputBoxWindow.h"

#include <QValidator>

namespace wf {

namespace {
// The maximum length counts GBK bytes (a Chinese character counts 2); input that would pass it is
// refused, as an edit control with a byte limit does.
class GbkLengthValidator : public QValidator {
public:
    GbkLengthValidator(int max_bytes, QObject* parent) : QValidator(parent), max_bytes_(max_bytes) {}
    State validate(QString& input, int&) const override
    {
        return gbk_length(input) <= max_bytes_ ? Acceptable : Invalid;
    }

private:
    int max_bytes_;
};
}  // namespace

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
        ui_->编辑框1->setValidator(new GbkLengthValidator(req.max_length, ui_->编辑框1));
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
