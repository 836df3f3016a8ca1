#pragma once
// UpdateNoticeWindow ("新版本提示"): the notice text of the update check, the check box
// "不在提示" and "确定", which stores the check box in the registry (tip: "no" or "yes").
// Opening it stores when it was shown (date), for the once-a-day rule.
#include <QDialog>

#include <memory>

namespace Ui {
class UpdateNoticeWindow;
}

namespace wf {

class UpdateNoticeWindow : public QDialog {
    Q_OBJECT
public:
    explicit UpdateNoticeWindow(QWidget* owner = nullptr);
    ~UpdateNoticeWindow() override;

    Ui::UpdateNoticeWindow* ui() const { return ui_.get(); }

private:
    void init_update_notice();
    void close_update_notice();

    std::unique_ptr<Ui::UpdateNoticeWindow> ui_;
};

}  // namespace wf
