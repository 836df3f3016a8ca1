/*
 * Draws a ReportGrid in a scrolling viewport and keeps a current cell that the mouse and arrow
 * keys move. Each time the grid emits changed, grid_changed rebuilds the cached merged blocks and
 * the running edge lists column_x_ and row_y_, which are in grid units. Geometry, hit tests and
 * the scroll range all read these caches, scaled by pixels_per_unit and shifted by origin.
 * Painting scales the painter so the shared renderer works in grid units, then draws the current
 * cell's frame in pixels. The only thing the view writes back to the grid is its current row.
 */
#include "platform/report/report_grid_view.h"

#include "platform/report/report_grid.h"
#include "platform/report/report_render.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace wf {

namespace {
constexpr int kMargin = 4;         // pixels around the grid, so its outer lines show
constexpr int kCursorPen = 2;      // the current cell's frame
}  // namespace

// Strong focus lets the view receive arrow keys after a click or Tab. The dark viewport shows
// around the white grid area that paintEvent fills.
ReportGridView::ReportGridView(QWidget* parent) : QAbstractScrollArea(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setBackgroundRole(QPalette::Dark);
    viewport()->setAutoFillBackground(true);
    horizontalScrollBar()->setSingleStep(20);
    verticalScrollBar()->setSingleStep(20);
}

ReportGridView::~ReportGridView() = default;

void ReportGridView::set_grid(ReportGrid* grid)
{
    // The old grid's connection is dropped first, so a replaced grid no longer triggers redraws.
    // row_ and column_ reset so that grid_changed puts the current cell on the top-left block and
    // signals it.
    if (grid_) disconnect(grid_, nullptr, this, nullptr);
    grid_ = grid;
    if (grid_) connect(grid_, &ReportGrid::changed, this, &ReportGridView::grid_changed);
    row_ = column_ = 0;
    grid_changed();
}

void ReportGridView::set_zoom(int percent)
{
    percent = std::clamp(percent, kMinZoom, kMaxZoom);
    if (percent == zoom_) return;
    zoom_ = percent;
    update_scroll_range();
    viewport()->update();
}

void ReportGridView::grid_changed()
{
    // Each edge list starts at 0 and gains one running total per column or row, with negative
    // sizes counting as 0. Widths 200 and 150 give column edges 0, 200, 350.
    blocks_ = grid_ ? merged_blocks(grid_->snapshot()) : QList<QRect>();
    column_x_ = {0};
    row_y_ = {0};
    if (grid_) {
        for (int32_t w : grid_->snapshot().column_widths) column_x_.append(column_x_.last() + std::max(w, 0));
        for (int32_t h : grid_->snapshot().row_heights) row_y_.append(row_y_.last() + std::max(h, 0));
    }
    // A new shape may leave the current cell outside the grid or inside another block.
    const int rows = int(row_y_.size()) - 1;
    const int columns = int(column_x_.size()) - 1;
    if (rows == 0 || columns == 0) {
        row_ = column_ = 0;
    } else {
        // The old current cell is clamped into the new shape and moved to the top-left of its
        // block. The signal fires only when this changes the position.
        const QRect block = block_of(std::clamp(row_, 1, rows), std::clamp(column_, 1, columns));
        const bool moved = block.top() != row_ || block.left() != column_;
        row_ = block.top();
        column_ = block.left();
        if (moved) emit current_cell_changed(row_, column_);
    }
    update_scroll_range();
    viewport()->update();
}

double ReportGridView::pixels_per_unit() const
{
    // An inch is 254 tenths of a millimetre, so dividing the DPI by 254 converts grid units to
    // pixels. At 96 dpi and 100 %, one unit is about 0.378 px, so a 200-unit column is about 76 px
    // wide.
    return logicalDpiX() / 254.0 * zoom_ / 100.0;
}

QPoint ReportGridView::origin() const
{
    // Scrolling moves the grid's corner left and up; with no scroll it sits kMargin pixels in from
    // each edge.
    return QPoint(kMargin - horizontalScrollBar()->value(), kMargin - verticalScrollBar()->value());
}

void ReportGridView::update_scroll_range()
{
    const double k = pixels_per_unit();
    // The content size is the scaled grid plus a margin on each side. The scroll range is whatever
    // exceeds the viewport, and 0 when everything fits.
    const int width = int(std::ceil(column_x_.last() * k)) + 2 * kMargin;
    const int height = int(std::ceil(row_y_.last() * k)) + 2 * kMargin;
    const QSize page = viewport()->size();
    horizontalScrollBar()->setRange(0, std::max(0, width - page.width()));
    horizontalScrollBar()->setPageStep(page.width());
    verticalScrollBar()->setRange(0, std::max(0, height - page.height()));
    verticalScrollBar()->setPageStep(page.height());
}

QRect ReportGridView::block_of(int row, int column) const
{
    // Blocks are QRects with x as column and y as row, so contains takes (column, row). A cell in
    // no merge is its own 1 × 1 block, and the search is linear in the number of merges.
    for (const QRect& b : blocks_)
        if (b.contains(column, row)) return b;
    return QRect(column, row, 1, 1);
}

QRect ReportGridView::cell_rect(int row, int column) const
{
    if (!grid_ || !grid_->contains(row, column)) return QRect();
    const QRect b = block_of(row, column);
    const double k = pixels_per_unit();
    const QPoint o = origin();
    // Edge left() - 1 is the block's near side and edge right() is its far side. Each edge is
    // rounded on its own, so neighbouring blocks meet on the same pixel.
    const int left = o.x() + int(std::lround(column_x_[b.left() - 1] * k));
    const int right = o.x() + int(std::lround(column_x_[b.right()] * k));
    const int top = o.y() + int(std::lround(row_y_[b.top() - 1] * k));
    const int bottom = o.y() + int(std::lround(row_y_[b.bottom()] * k));
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

QPoint ReportGridView::cell_at(const QPoint& viewport_pos) const
{
    if (!grid_) return QPoint();
    const double k = pixels_per_unit();
    const QPoint o = origin();
    const double x = (viewport_pos.x() - o.x()) / k;
    const double y = (viewport_pos.y() - o.y()) / k;
    // The edge lists ascend; the cell is the last edge at or before the point.
    auto index = [](const QList<double>& edges, double v) {
        // Points before the grid, at or past its far edge, or over an empty edge list give 0.
        // Otherwise upper_bound yields the 1-based cell: with edges 0, 200, 350, a value of 250
        // gives 2.
        if (edges.size() < 2 || v < 0 || v >= edges.last()) return 0;
        return int(std::upper_bound(edges.begin(), edges.end(), v) - edges.begin());
    };
    const int column = index(column_x_, x);
    const int row = index(row_y_, y);
    // The returned point carries the row in x and the column in y, unlike block_of's QRect.
    return row > 0 && column > 0 ? QPoint(row, column) : QPoint();
}

void ReportGridView::set_current_cell(int row, int column)
{
    if (!grid_ || grid_->row_count() == 0 || grid_->column_count() == 0) return;
    // Positions outside the grid are pulled to its nearest edge and then replaced by their block's
    // top-left cell, so the current cell is always a block anchor.
    row = std::clamp(row, 1, grid_->row_count());
    column = std::clamp(column, 1, grid_->column_count());
    const QRect block = block_of(row, column);
    // Scrolling happens even when the cell does not change, so asking for the current cell again
    // still brings it into sight.
    ensure_visible(cell_rect(block.top(), block.left()));
    if (block.top() == row_ && block.left() == column_) return;
    row_ = block.top();
    column_ = block.left();
    // The grid learns only the row; this emits no changed().
    grid_->set_current_row(row_);
    viewport()->update();
    emit current_cell_changed(row_, column_);
}

void ReportGridView::ensure_visible(const QRect& rect)
{
    if (rect.isEmpty()) return;
    const QRect view = viewport()->rect();
    QScrollBar* h = horizontalScrollBar();
    QScrollBar* v = verticalScrollBar();
    // Scrolls just enough to show the far edge plus kMargin. The near-edge checks run after, so a
    // rectangle larger than the viewport ends with its left or top in view.
    if (rect.right() > view.right()) h->setValue(h->value() + rect.right() - view.right() + kMargin);
    if (rect.left() < view.left()) h->setValue(h->value() + rect.left() - view.left() - kMargin);
    if (rect.bottom() > view.bottom()) v->setValue(v->value() + rect.bottom() - view.bottom() + kMargin);
    if (rect.top() < view.top()) v->setValue(v->value() + rect.top() - view.top() - kMargin);
}

QSize ReportGridView::sizeHint() const { return QSize(640, 480); }

void ReportGridView::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    if (!grid_ || grid_->row_count() == 0 || grid_->column_count() == 0) return;
    const double k = pixels_per_unit();
    const QPoint o = origin();
    painter.save();
    painter.translate(o);
    // After translate and scale, the white fill and the renderer work in grid units. restore
    // returns to pixels before the frame is drawn, so its pen stays kCursorPen wide at any zoom.
    painter.scale(k, k);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                           QPainter::SmoothPixmapTransform);
    painter.fillRect(QRectF(0, 0, column_x_.last(), row_y_.last()), Qt::white);
    paint_grid_on_screen(painter, *grid_);
    painter.restore();

    if (row_ > 0 && column_ > 0) {
        painter.setPen(QPen(palette().color(QPalette::Highlight), kCursorPen));
        painter.setBrush(Qt::NoBrush);
        // The frame is inset by one pixel so it falls inside the block instead of on its border
        // lines.
        painter.drawRect(cell_rect(row_, column_).adjusted(1, 1, -1, -1));
    }
}

void ReportGridView::mousePressEvent(QMouseEvent* event)
{
    setFocus(Qt::MouseFocusReason);
    if (event->button() != Qt::LeftButton) return;
    // cell.x() is the row here (see cell_at). A press outside the cells leaves the current cell
    // unchanged, and any button takes focus, though only the left one moves the cell.
    const QPoint cell = cell_at(event->position().toPoint());
    if (cell.x() > 0) set_current_cell(cell.x(), cell.y());
}

void ReportGridView::keyPressEvent(QKeyEvent* event)
{
    // With no current cell, every key goes to the base class.
    if (!grid_ || row_ == 0) {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    // Steps leave the current block on the side of the key.
    const QRect b = block_of(row_, column_);
    switch (event->key()) {
    case Qt::Key_Left:
        // set_current_cell snaps to a block's top-left, so moving right out of a merge over
        // columns 3 and 4 lands on column 5, not 4.
        if (b.left() > 1) set_current_cell(row_, b.left() - 1);
        break;
    case Qt::Key_Right:
        if (b.right() < grid_->column_count()) set_current_cell(row_, b.right() + 1);
        break;
    case Qt::Key_Up:
        // Up and Down keep column_, which is already the block's left column.
        if (b.top() > 1) set_current_cell(b.top() - 1, column_);
        break;
    case Qt::Key_Down:
        if (b.bottom() < grid_->row_count()) set_current_cell(b.bottom() + 1, column_);
        break;
    case Qt::Key_Home:
        set_current_cell(row_, 1);
        break;
    case Qt::Key_End:
        set_current_cell(row_, grid_->column_count());
        break;
    default:
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    // Only the keys handled above reach this point and are accepted; every other key went to the
    // base class and returned earlier.
    event->accept();
}

void ReportGridView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // A new viewport size changes the page step and how much of the grid overflows, so the scroll
    // ranges are recomputed.
    update_scroll_range();
}

}  // namespace wf
