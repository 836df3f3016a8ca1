#pragma once
// UpdateNoticeWindow ("新版本提示"): the notice text of the update check, the check box
// "不在提示" and "确定", which stores the check box in the registry (tip: "no" or "yes").
// Opening it stores when it was shown (date), for the once-a-day rule.
#include <QDialog>
#include <QPoint>
#include <QRect>
#include <QSize>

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

// Where a notice of frame size `notice` and the window whose frame is `window` stand (the top-left
// corners of their frames), inside `available` (the work area of the window's screen), so that
// neither covers the other: the notice `gap` pixels to the right of the window where it stands,
// else to its left, below or above it; where none of these has room, the window moves and the
// two stand side by side, or one above the other, centred. On a screen too small for both the
// window stays and the notice covers as little of it as any place could. A window that may not
// move (a maximised one) always stays.
struct NoticePlacement {
    QPoint window;
    QPoint notice;
};
NoticePlacement place_notice(const QRect& window, const QSize& notice, const QRect& available,
                             bool window_may_move = true, int gap = 8);

// Places the notice (not yet shown) and the window the user works in by place_notice: the
// active window, else the first other window shown. Left where it is when there is none.
void place_notice_beside_windows(QWidget* notice);

}  // namespace wf
