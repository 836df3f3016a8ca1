/*
 * Shows the stored notice text, records when it was shown and whether it may show again, and
 * places a notice beside the window in use. The constructor runs init_update_notice, which writes
 * the "date" value that show_update_notice compares against; clicking 按钮1 writes the "tip" value
 * and accepts the dialog. place_notice_beside_windows picks the window to stand beside, measures
 * both frames and passes them to place_notice, which keeps the window still when notice_position
 * finds an uncovering spot and otherwise moves both windows into a side-by-side or stacked pair.
 */
#include "app/update/update_notice_window.h"

#include "ui_UpdateNoticeWindow.h"

#include "app/shell/app_state.h"
#include "app/shell/clock.h"
#include "platform/text/text.h"

#include <QApplication>
#include <QPushButton>
#include <QScreen>
#include <QSettings>

#include <algorithm>
#include <vector>

namespace wf {

UpdateNoticeWindow::UpdateNoticeWindow(QWidget* owner)
    : QDialog(owner), ui_(std::make_unique<Ui::UpdateNoticeWindow>())
{
    ui_->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    connect(ui_->按钮1, &QPushButton::clicked, this, &UpdateNoticeWindow::close_update_notice);
    init_update_notice();
}

UpdateNoticeWindow::~UpdateNoticeWindow() = default;

void UpdateNoticeWindow::init_update_notice()
{
    QString text = app_state().update_notice_text;
    // The notice text is built with "\r\n" separators; they become single "\n" breaks before
    // display.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    ui_->超级编辑框1->setPlainText(text);
    QSettings registry(QStringLiteral("plenko"), QStringLiteral("tip"));
    // Every construction stamps the date, the direct opens of open_update_notice included, so
    // show_update_notice then stays quiet for a day.
    registry.setValue(QStringLiteral("date"), format_datetime_text(shell_now()));
}

void UpdateNoticeWindow::close_update_notice()
{
    QSettings registry(QStringLiteral("plenko"), QStringLiteral("tip"));
    // "no" makes show_update_notice return early from then on; closing with the box unchecked
    // writes "yes" and lets the notice show again.
    registry.setValue(QStringLiteral("tip"),
                      ui_->选择框1->isChecked() ? QStringLiteral("no") : QStringLiteral("yes"));
    accept();
}

namespace {

// x (or y) of a span of `length` moved inside [low, high): the start when it does not fit.
int inside(int at, int length, int low, int high) { return std::max(low, std::min(at, high - length)); }

qint64 covered(const QRect& a, const QRect& b)
{
    const QRect both = a.intersected(b);
    // The product is taken in qint64 so a large overlap cannot overflow int; no overlap gives 0.
    return both.isEmpty() ? 0 : qint64(both.width()) * both.height();
}

// The notice beside the window where it stands: the first place that covers nothing of it, else
// the one that covers least.
QPoint notice_position(const QRect& window, const QSize& notice, const QRect& available, int gap)
{
    // right() is the last pixel inside the rectangle, hence the +1: a window at x 100, width 300
    // has right() 399, so with gap 8 the notice starts at 408.
    const int right = window.right() + 1 + gap, left = window.left() - gap - notice.width();
    const int below = window.bottom() + 1 + gap, above = window.top() - gap - notice.height();
    const int mid_x = window.center().x() - notice.width() / 2;
    const int mid_y = window.center().y() - notice.height() / 2;
    // Beside the window first, in this order; then every other combination of the places where
    // the covered part can be smallest (against the window's sides or the screen's edges).
    std::vector<QPoint> candidates = {{right, mid_y}, {left, mid_y}, {mid_x, below}, {mid_x, above}};
    // The far edge is passed as left + width; inside() pulls it back to high - length, flush
    // against that edge. The loops add 25 candidates after the first four.
    const int xs[] = {right, left, mid_x, available.left(), available.left() + available.width()};
    const int ys[] = {mid_y, below, above, available.top(), available.top() + available.height()};
    for (int x : xs)
        for (int y : ys)
            candidates.emplace_back(x, y);
    QPoint best;
    qint64 least = -1;
    for (const QPoint& c : candidates) {
        const QPoint at(inside(c.x(), notice.width(), available.left(), available.left() + available.width()),
                        inside(c.y(), notice.height(), available.top(), available.top() + available.height()));
        const qint64 cover = covered(QRect(at, notice), window);
        // Strict < keeps the earlier of equal candidates, so the list order decides ties, and the
        // first candidate covering nothing ends the search.
        if (least < 0 || cover < least) {
            best = at;
            least = cover;
        }
        if (least == 0) break;
    }
    return best;
}

}  // namespace

NoticePlacement place_notice(const QRect& window, const QSize& notice, const QRect& available,
                             bool window_may_move, int gap)
{
    const QPoint beside = notice_position(window, notice, available, gap);
    if (!window_may_move || covered(QRect(beside, notice), window) == 0) return {window.topLeft(), beside};
    // The pair side by side, else one above the other, centred on the screen.
    const int wide = window.width() + gap + notice.width();
    const int high = window.height() + gap + notice.height();
    const int top = available.top(), left = available.left();
    // Example on a 1920x1040 screen at (0,0), window 400x300, notice 300x200, gap 8: wide is 708,
    // the window goes to (606, 370) and the notice to (1014, 420), centred on the window's height.
    if (wide <= available.width() && std::max(window.height(), notice.height()) <= available.height()) {
        const QPoint at(left + (available.width() - wide) / 2, top + (available.height() - window.height()) / 2);
        const int notice_y = inside(at.y() + (window.height() - notice.height()) / 2, notice.height(), top,
                                    top + available.height());
        return {at, QPoint(at.x() + window.width() + gap, notice_y)};
    }
    if (high <= available.height() && std::max(window.width(), notice.width()) <= available.width()) {
        const QPoint at(left + (available.width() - window.width()) / 2, top + (available.height() - high) / 2);
        const int notice_x = inside(at.x() + (window.width() - notice.width()) / 2, notice.width(), left,
                                    left + available.width());
        return {at, QPoint(notice_x, at.y() + window.height() + gap)};
    }
    // Neither pair fits the screen: the window stays and the notice takes the least-covering spot.
    return {window.topLeft(), beside};
}

void place_notice_beside_windows(QWidget* notice)
{
    // The active window is preferred; failing that, the first visible, unminimised top-level that
    // is no popup, tooltip or other notice.
    QWidget* window = QApplication::activeWindow();
    if (!window || window == notice || !window->isVisible()) {
        window = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w != notice && w->isVisible() && !w->isMinimized() &&
                !(w->windowType() == Qt::Popup || w->windowType() == Qt::ToolTip) &&
                !qobject_cast<UpdateNoticeWindow*>(w)) {
                window = w;
                break;
            }
        }
    }
    if (!window) return;
    QScreen* screen = window->screen();
    if (!screen) return;
    const QRect frame = window->frameGeometry();
    // The notice is not shown yet: its frame is taken to be as wide as the window's, the same
    // window manager drawing both.
    const QRect inner = window->geometry();
    // Margins are the gap between frame and client area on each side.
    const QMargins margins(inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
                           frame.bottom() - inner.bottom());
    const QSize notice_frame = notice->size().grownBy(margins);
    // A maximised or full-screen window is never moved; only the notice is placed around it.
    const bool may_move = !(window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen));
    const NoticePlacement placed = place_notice(frame, notice_frame, screen->availableGeometry(), may_move);
    if (placed.window != frame.topLeft()) window->move(placed.window);
    notice->move(placed.notice);
}

}  // namespace wf
