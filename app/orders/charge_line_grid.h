#pragma once
// The charge-line grid of the order windows (entry and edit): its columns and widths, the quick
// pick that offers charge items while the content cell is typed, the numeric editors of
// quantity and unit price, the line amounts and the totals in figures and capital-money words,
// adding and deleting lines, the "…" button that opens the charge-content chooser, and the row
// highlight. One copy serves both windows; what differs between them is in ChargeGridOptions.
#include "app/charges/charge_items.h"

#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <optional>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QListWidget;
class QWidget;

namespace wf {

class DataGrid;
class RecordSet;
struct ChargeItem;
class ChargeCellDelegate;

// The window's units the grid works with.
struct ChargeGridUnits {
    QWidget* window = nullptr;
    DataGrid* grid = nullptr;                // 高级表格1
    QListWidget* pick_list = nullptr;        // 列表框1, the quick-pick list
    QAbstractButton* pick_button = nullptr;  // 按钮2 "…"
    QLabel* capital_label = nullptr;         // 合计金额大写标签
    QLabel* figure_label = nullptr;          // 合计金额小写标签
    RecordSet* record_set = nullptr;         // 记录集1, the window's record set
};

// The units of a window whose generated units carry these names (both order windows do).
template <class Ui>
ChargeGridUnits charge_grid_units_of(QWidget* window, Ui* ui, RecordSet* record_set)
{
    ChargeGridUnits units;
    units.window = window;
    units.grid = ui->高级表格1;
    units.pick_list = ui->列表框1;
    units.pick_button = ui->按钮2;
    units.capital_label = ui->合计金额大写标签;
    units.figure_label = ui->合计金额小写标签;
    units.record_set = record_set;
    return units;
}

// What differs between the entry grid and the edit grid.
struct ChargeGridOptions {
    QString width_section;               // position.ini section: "grd1" entry, "grd6" edit
    int column_count = 8;                // 8 entry; 9 edit (the last holds the line's ID)
    // Entry 144 × 112, edit 104 × 56. Placed under or above the content cell, the list takes
    // the cell's width and keeps this height.
    QSize pick_list_size{144, 112};
    bool hide_pick_list_on_move = true;  // entry only
    QVector<ChargeItem>* cache = nullptr;  // the window's charge item cache
    int* marked_row = nullptr;             // the remembered highlighted row
    // Runs before the user starts editing a cell; false refuses the edit.
    std::function<bool(int row, int col)> before_edit;
    // Whether the "…" button may open the chooser (a customer, or an order, is chosen).
    std::function<bool()> chooser_allowed;
};

// The edit window's grid: nine columns (the last, 0 pixels wide, holds the stored line's ID),
// widths in section "grd6", a 104 × 56 quick-pick list that stays open when the current cell
// moves, no customer check before an edit (the line number and the ID are never edited), and
// the chooser only while an order is being edited.
ChargeGridOptions edit_grid_options(QVector<ChargeItem>* cache, int* marked_row);

// Empties every line from the content to the remark column (texts and cell states), leaves one
// line and resets both total labels. The line numbers are left as they are.
void clear_charge_lines(DataGrid* grid, QLabel* capital_label, QLabel* figure_label);

class ChargeLineGrid : public QObject {
    Q_OBJECT
public:
    ChargeLineGrid(const ChargeGridUnits& units, ChargeGridOptions options,
                   QObject* parent = nullptr);
    ~ChargeLineGrid() override;

    const ChargeGridUnits& units() const { return units_; }
    DataGrid* grid() const { return units_.grid; }

    // The set-up after the window's reset: fonts, header colour, columns with their titles and
    // remembered widths, the first line numbered 1.
    void setup();
    // Empties every line (texts and cell states), leaves one empty line numbered 1 and resets
    // both total labels.
    void reset_lines();

    // Hides the quick pick and recomputes the current line and the totals.
    void on_order_cell_edited();
    // Recomputes the amount of `row` (when asked) and the totals.
    void refresh_totals(int row, bool recompute);

    // 增行: appends a line unless the line limit is reached or the last line has no content.
    void add_charge_row();
    // 删行 of the entry window: deletes the highlighted current line, renumbers, hides "…".
    void delete_order_row();
    // Removes one line, recomputes the totals and renumbers the lines (both windows' deletes).
    void remove_line(int row);

    // The quick pick: lists the items whose quick-entry code begins with text.
    void quick_pick_search(const QString& text);
    // Writes the item into the current line (columns 1-5 and 7) and recomputes. An item the
    // window's cache lacks is read by its id (and kept in the cache); when that read fails or
    // finds the item deleted, nothing is written, the totals are still recomputed, and the
    // window says why once the current signal has returned.
    void pick_item(int id);
    // 按钮2 "…": opens the chooser over the current line.
    void open_charge_pick();

    // Ends a running cell edit, storing what was typed.
    void finish_cell_edit();
    // The editor of a running cell edit, or null.
    QLineEdit* current_editor() const;

    // Texts of one column for lines 1 .. n.
    QStringList column_texts(int col) const;
    // Texts of every column for lines 1 .. n, a list per line.
    QVector<QStringList> line_texts() const;

private:
    friend class ChargeCellDelegate;
    void on_cell_moved(int row, int col);
    void on_cell_edited(int row, int col);
    void on_content_typed(QLineEdit* editor, const QString& text);
    void place_pick_list(QLineEdit* editor);
    void place_pick_button();
    void pick_quick_item();
    // The cached item, or the item read by its id; none, with the message queued, when it
    // cannot be read.
    std::optional<ChargeItem> item_to_pick(int id);

    ChargeGridUnits units_;
    QPointer<DataGrid> grid_guard_;  // the grid may be gone first
    ChargeGridOptions options_;
    ChargeCellDelegate* delegate_ = nullptr;
    QPointer<QLineEdit> editor_;
    // The "…" button belongs to the current content cell but that cell is scrolled out of view.
    bool pick_button_out_of_view_ = false;
};

}  // namespace wf
