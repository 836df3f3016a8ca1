#include "app/widgets/row_highlight.h"

#include "app/shell/app_state.h"
#include "platform/grid/data_grid.h"
#include "platform/grid/list_grid.h"

namespace wf {

namespace {

template <typename Grid>
void move_highlight(Grid* grid, int& marked_row)
{
    if (!grid)
        return;
    const int row = grid->current_row();
    if (row == marked_row)
        return;  // a move within the same row changes nothing
    paint_grid_row(grid, marked_row);
    highlight_grid_row(grid, row);
    marked_row = row;
}

}  // namespace

void move_row_highlight(DataGrid* grid, int& marked_row) { move_highlight(grid, marked_row); }

void move_row_highlight(ListGrid* grid, int& marked_row) { move_highlight(grid, marked_row); }

void unmark_list_rows(DataGrid* grid, int& marked_row)
{
    if (!grid)
        return;
    grid->setCurrentIndex(QModelIndex());  // moves the highlight off through the grid's signal
    move_row_highlight(grid, marked_row);  // and unmarks the row when no signal came
}

void on_order_view_cell_moved(DataGrid* grid) { move_row_highlight(grid, app_state().order_view_marked_row); }

}  // namespace wf
