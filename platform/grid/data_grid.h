#pragma once
// The data grid of the windows: a QTableWidget that counts rows and columns as the windows do,
// so window code uses the system's own row and column numbers directly.
//
// Counting rule
// - Row 0 is the header row (Qt's horizontal header); the data rows are 1 .. row_count() - 1.
//   row_count() includes the header row, so a grid "laid out with 11 rows" holds 10 data rows.
//   In a .ui file (QTableWidget promoted to wf::DataGrid, header "data_grid.h") give rowCount
//   as that number minus 1: Qt's rowCount does not count the header.
// - Columns count from 0 exactly as Qt's do; column 0 is the grid's first column (the "序号"
//   column of the lists). The grid has no row header of its own.
// - A row or column outside the grid is ignored by every setter and reads as empty / false.
// Qt's own row functions (rowCount, item, currentRow ...) count without the header row; window
// code uses the functions below.
// No cell is current until the user or the program picks one (Qt would pick the first cell when
// the grid gets the focus).
//
// Column widths are remembered in position.ini in the run directory, one section per grid:
// key = 1-based column number, value = width in pixels, both as decimal text.
#include "platform/grid/grid_view.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QStringList>
#include <QTableWidget>

#include <functional>

namespace wf {

class DataGrid : public GridView<QTableWidget> {
    Q_OBJECT

public:
    enum class ColumnKind { text, check, drop_down, number };

    explicit DataGrid(QWidget* parent = nullptr);
    ~DataGrid() override;

    // Size. Counts include the header row; a grid always has its header row.
    int row_count() const;
    void set_row_count(int rows);
    int col_count() const;
    void set_col_count(int cols);
    int append_row();           // the number of the new row
    void remove_row(int row);   // data rows only

    // Cells. Row 0 addresses the header cells.
    QString text(int row, int col) const;
    void set_text(int row, int col, const QString& text);
    QColor background(int row, int col) const;  // invalid when the cell has none of its own
    void set_background(int row, int col, const QColor& colour);  // invalid colour: none
    QFont cell_font(int row, int col) const;
    void set_cell_font(int row, int col, const QFont& font);
    void set_bold(int row, int col, bool bold);
    // A read-only cell keeps what the program writes into it; the user cannot change it. The
    // header row is always read-only.
    bool is_read_only(int row, int col) const;
    void set_read_only(int row, int col, bool read_only);
    // Whether the user may edit the grid at all (cells, check boxes, drop-downs).
    bool is_editable() const;
    void set_editable(bool editable);

    // Column kinds; a column starts as a text column. The kind applies to every data cell of
    // the column, present and future.
    // - check: a check box per cell (is_checked / set_checked); the text stays empty.
    // - drop_down: the user picks one of the items; the program may write any text.
    // - number: the text is the number written with the given decimals; an empty, non-numeric
    //   or zero value leaves the cell empty.
    ColumnKind column_kind(int col) const;
    void set_text_column(int col);
    void set_check_column(int col);
    void set_drop_down_column(int col, const QStringList& items);
    void set_number_column(int col, int decimals);
    QStringList drop_down_items(int col) const;
    int number_decimals(int col) const;
    bool is_checked(int row, int col) const;
    void set_checked(int row, int col, bool checked);

    // Current cell: -1, -1 when there is none (the header row is never current).
    int current_row() const;
    int current_col() const;
    void set_current_cell(int row, int col);  // data cells only; others are ignored

    // A check run just before the user starts editing a cell's text (not on every click, not for
    // check boxes); false refuses the edit.
    void set_edit_check(std::function<bool(int row, int col)> check);

    // Widths and heights in pixels (col_width, row_height, load_column_widths ...: grid_view.h).
    void set_row_height(int height);      // every row, the header row included

signals:
    // Every move of the current cell, also within a row; (-1, -1) when no cell is current.
    void current_cell_moved(int row, int col);
    // The user has finished editing a cell (an editor closed with its value stored, or a check
    // box toggled).
    void cell_edited(int row, int col);

protected:
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void commitData(QWidget* editor) override;

private:
    friend class DataGridDelegate;
    QTableWidgetItem* cell(int row, int col) const;  // null outside the grid
    QTableWidgetItem* ensure_cell(int row, int col);
    void prepare_item(QTableWidgetItem* item, int col);
    void apply_column_kind(int col);
    void fill_new_cells(int first_row, int last_row, int first_col, int last_col);
    QString number_text(int col, const QString& text) const;

    struct ColumnSpec {
        ColumnKind kind = ColumnKind::text;
        QStringList items;
        int decimals = 2;
    };
    QList<ColumnSpec> columns_;
    std::function<bool(int, int)> edit_check_;
    bool editable_ = true;
};

// The two row colours of every list: a row in its normal colour (white) and the highlighted
// current row (RGB 145, 175, 247), set on columns 1 .. col_count() - 1; column 0 keeps its own.
// paint_grid_row ignores rows below 1; both ignore rows outside the grid. Row 0 (the header)
// can be highlighted.
void paint_grid_row(DataGrid* grid, int row);
void highlight_grid_row(DataGrid* grid, int row);

}  // namespace wf
