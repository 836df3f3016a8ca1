#pragma once
// The read-only list grid of the windows that show a whole result at once (the statistics, the
// customer pick): a table view over rows held as data (CompactRows), never an item per cell, so
// a list of a million rows costs little more than its texts and only the visible cells are
// drawn. It counts rows and columns as DataGrid does and offers the same accessors for what a
// read-only list needs; the editable grids stay DataGrids.
//
// Counting rule
// - Row 0 is the header row (Qt's horizontal header); the data rows are 1 .. row_count() - 1.
// - Columns count from 0 as Qt's do. The grid has no row header of its own.
// - A row or column outside the grid is ignored by every setter and reads as empty / none.
// Qt's own functions (model()->index, visualRect, columnSpan ...) count without the header row.
// No cell is current until the user or the program picks one.
//
// Column widths are remembered in position.ini as DataGrid remembers them.
#include "platform/grid/compact_rows.h"
#include "platform/grid/grid_view.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QList>
#include <QTableView>

namespace wf {

class ListGridModel;

class ListGrid : public GridView<QTableView> {
    Q_OBJECT

public:
    explicit ListGrid(QWidget* parent = nullptr);
    ~ListGrid() override;

    // Size. Counts include the header row; a grid always has its header row. Rows added are
    // empty; rows taken away lose their texts, colours, fonts and merges. Emptying the grid
    // drops its rows at once, whatever their number.
    int row_count() const;
    void set_row_count(int rows);
    int col_count() const;
    void set_col_count(int cols);

    // The data rows at once, rows[0] becoming row 1: the view hears of them once. Colours,
    // fonts and merges of the old data rows go with them.
    void set_rows(CompactRows rows);
    const CompactRows& rows() const;

    // Cells. Row 0 addresses the header cells. set_text on a data row rewrites that row: fill
    // a list with set_rows.
    QString text(int row, int col) const;
    void set_text(int row, int col, const QString& text);
    QColor background(int row, int col) const;  // invalid when the cell has none
    void set_background(int row, int col, const QColor& colour);  // invalid colour: none
    // The background of column `col` in data rows first .. last, held as one rule however many
    // rows it covers; a cell's own colour (set_background) goes before it.
    void set_column_background(int col, int first_row, int last_row, const QColor& colour);
    QFont cell_font(int row, int col) const;
    void set_cell_font(int row, int col, const QFont& font);
    // The alignment of a column's data cells (the header keeps its own).
    void set_column_alignment(int col, Qt::Alignment alignment);
    // Joins the cells of `row` from first_col to last_col into one (data rows only).
    void merge_cells(int row, int first_col, int last_col);

    // Sum of a column's data cells first .. last, each read as a number by the text rules.
    double column_total(int col, int first_row, int last_row) const;

    // Current cell: -1, -1 when there is none (the header row is never current).
    int current_row() const;
    int current_col() const;
    void set_current_cell(int row, int col);  // data cells only; others are ignored

    // Widths and heights in pixels: col_width, set_row_height (one height for every row, the
    // header row included), load_column_widths ... of grid_view.h.

signals:
    // Every move of the current cell, also within a row; (-1, -1) when no cell is current.
    void current_cell_moved(int row, int col);
    // A double click on a data cell.
    void cell_double_clicked(int row, int col);

private:
    void forget_current();

    ListGridModel* model_;
};

// The row colours of a list, as for DataGrid (data_grid.h): the normal colour and the
// highlighted current row on columns 1 .. col_count() - 1.
void paint_grid_row(ListGrid* grid, int row);
void highlight_grid_row(ListGrid* grid, int row);

}  // namespace wf
