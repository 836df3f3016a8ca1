#pragma once
// What the two grids of the windows (DataGrid over QTableWidget, ListGrid over QTableView) do
// alike: a header row without row header, no current cell until one is picked, widths and
// heights in pixels with the header as row 0, column widths remembered in position.ini, and the
// two row colours of every list. Each grid adds its own cells and counts on top.
#include <QColor>
#include <QHeaderView>
#include <QList>
#include <QMap>
#include <QString>
#include <QTableView>
#include <QTableWidget>

#include <concepts>

namespace wf {

// The header row of the grids. A header cell with a colour of its own is drawn with a palette
// kept for the program: the style caches each drawn section under the palette's identity, and
// the palette Qt makes anew for every paint of such a cell would add a picture to the
// application's pixmap cache at every paint of every window, none of them ever used again.
class GridHeader : public QHeaderView {
public:
    explicit GridHeader(QWidget* parent = nullptr);

protected:
    void initStyleOptionForIndex(QStyleOptionHeader* option, int logical_index) const override;
};

template <class View>
class GridView : public View {
public:
    explicit GridView(QWidget* parent = nullptr);
    ~GridView() override;  // tries once more to write the widths that could not be written

    // Widths and heights in pixels; data rows count from 1, row 0 is the header row.
    int col_width(int col) const;
    void set_col_width(int col, int width);
    int row_height(int row) const;
    // One default height for every data row (none is kept per row) and the header row.
    void set_row_height(int height);
    // Sets the width of columns 0 .. defaults.size() - 1 from position.ini, section `section`,
    // key = column + 1, taking defaults[column] where the key is missing, and from then on
    // writes each width the user changes into that section at once. A width that cannot be
    // written then (position.ini read-only or no regular file, a full disk) is kept and written
    // with the next change of a width, or when the grid goes.
    void load_column_widths(const QString& section, const QList<int>& defaults);
    QString width_section() const;

protected:
    void focusInEvent(QFocusEvent* event) override;
    QModelIndex moveCursor(QAbstractItemView::CursorAction action, Qt::KeyboardModifiers modifiers) override;

private:
    int columns() const { return this->model()->columnCount(); }
    void on_section_resized(int col, int old_size, int new_size);
    void save_column_widths();

    QString width_section_;
    QMap<int, int> unsaved_widths_;  // column -> width the user set that is not in position.ini yet
    int programmatic_resize_ = 0;
    bool in_focus_in_ = false;
};

extern template class GridView<QTableWidget>;
extern template class GridView<QTableView>;

inline const QColor kGridRowColour{255, 255, 255};
// The header row of every list grid.
inline const QColor kGridHeaderColour{216, 226, 226};
inline const QColor kGridHighlightColour{145, 175, 247};

// The row colours of either grid (see paint_grid_row in data_grid.h): `colour` on columns
// 1 .. col_count() - 1 of `row`, from row `first_row` on; other rows are ignored.
template <class Grid>
    requires std::derived_from<Grid, QTableView>
void colour_grid_row(Grid* grid, int row, int first_row, const QColor& colour)
{
    if (!grid || row < first_row || row >= grid->row_count())
        return;
    for (int c = 1; c < grid->col_count(); ++c)
        grid->set_background(row, c, colour);
    grid->viewport()->update();
    if (row == 0)
        grid->horizontalHeader()->viewport()->update();
}

}  // namespace wf
