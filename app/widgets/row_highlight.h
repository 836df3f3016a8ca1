#pragma once
// Moving the highlight of a list's current row. Each window that highlights its grid's current
// row keeps its own remembered row; the order view window's lives in app_state()
// (order_view_marked_row) and survives the window being closed and opened again.
namespace wf {

class DataGrid;
class ListGrid;

// On a move of the current cell: when the current row differs from marked_row, repaints
// marked_row in the normal colour, highlights the current row and remembers it in marked_row.
void move_row_highlight(DataGrid* grid, int& marked_row);
void move_row_highlight(ListGrid* grid, int& marked_row);

// After a list's rows were filled anew: no current cell and no marked row, so that the first
// click on any row marks it (a click on the cell that was current would not move the current
// cell, and so would mark nothing).
void unmark_list_rows(DataGrid* grid, int& marked_row);

// The current-cell-moved handler of the order view window's grid 高级表格1.
void on_order_view_cell_moved(DataGrid* grid);

}  // namespace wf
