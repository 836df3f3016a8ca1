#pragma once
// The report grid on screen, for the template designer: the cells exactly as printing lays them
// out (merges, borders, fonts, alignment, row heights, column widths), drawn by the one renderer
// at a zoom of 20 to 500 %, with a current cell that the mouse and the arrow keys move. The zoom
// is the view's alone: it is no part of the grid and does not touch printing. The view edits no
// cell; typing into it does nothing.
#include <QAbstractScrollArea>
#include <QList>
#include <QPoint>
#include <QPointer>
#include <QRect>

namespace wf {

class ReportGrid;

class ReportGridView : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr int kMinZoom = 20;
    static constexpr int kMaxZoom = 500;

    explicit ReportGridView(QWidget* parent = nullptr);
    ~ReportGridView() override;

    // The grid shown; it must outlive the view or be destroyed with it.
    void set_grid(ReportGrid* grid);
    ReportGrid* grid() const { return grid_; }

    int zoom() const { return zoom_; }
    void set_zoom(int percent);  // clamped to 20..500

    // 1-based; (0, 0) while the grid has no cell. The current cell is always the top-left cell
    // of its merged block.
    int current_row() const { return row_; }
    int current_column() const { return column_; }
    // Moves the current cell to the block holding (row, column), kept inside the grid, and
    // scrolls it into sight; current_cell_changed when it moved.
    void set_current_cell(int row, int column);

    // The cell under a point of the viewport, (row, column) 1-based, or (0, 0) outside the cells.
    QPoint cell_at(const QPoint& viewport_pos) const;
    // The block of a cell in viewport pixels (empty outside the grid).
    QRect cell_rect(int row, int column) const;
    // Row and column span of the block that holds (row, column): x column, y row, 1-based.
    QRect block_of(int row, int column) const;

    QSize sizeHint() const override;

signals:
    void current_cell_changed(int row, int column);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void grid_changed();
    void update_scroll_range();
    double pixels_per_unit() const;  // 0.1 mm -> pixels at the current zoom
    QPoint origin() const;           // where the grid's top-left corner lies in the viewport
    void ensure_visible(const QRect& rect);

    QPointer<ReportGrid> grid_;
    QList<QRect> blocks_;       // merged blocks, refreshed when the grid changes
    QList<double> column_x_;    // column edges in 0.1 mm, C + 1 entries
    QList<double> row_y_;       // row edges in 0.1 mm, R + 1 entries
    int zoom_ = 100;
    int row_ = 0;
    int column_ = 0;
};

}  // namespace wf
