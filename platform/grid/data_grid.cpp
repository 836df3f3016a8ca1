/*
 * Runs a table widget as a grid whose row 0 is the column header and whose rows 1 and up are the
 * data rows, so each grid row number is one more than the widget's own row. Each column has a spec
 * in columns_ (text, check box, drop-down, or number with a count of decimals), and the model's
 * column signals keep that list in step with the widget's columns. Items are created as rows and
 * columns appear, and prepare_item turns a column's spec and a cell's read-only flag into item
 * flags, check state, alignment and number text. The delegate picks editors from the same spec,
 * and edit() runs an optional check before an editor opens. Finished edits and toggled check boxes
 * come out as cell_edited, in grid row numbers.
 */
#include "platform/grid/data_grid.h"

#include "platform/text/text.h"

#include <QComboBox>
#include <QDoubleValidator>
#include <QEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QStyledItemDelegate>

#include <algorithm>

namespace wf {

namespace {

// Per-cell flag kept in the item, so a change of column kind keeps the cell's read-only state.
constexpr int kReadOnlyRole = Qt::UserRole + 0x5746;

}  // namespace

// Editors for drop-down and number columns; blocks check boxes while the grid is not editable
// and reports toggled check boxes as edits.
class DataGridDelegate : public QStyledItemDelegate {
public:
    // The grid is the delegate's parent, so the delegate is deleted with it.
    explicit DataGridDelegate(DataGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

    // Drop-down columns edit in a combo box filled with the column's items. Number columns edit in
    // a line edit whose validator uses the C locale, so the decimal sign is always a point, and it
    // allows only the column's count of decimals.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override
    {
        switch (grid_->column_kind(index.column())) {
        case DataGrid::ColumnKind::drop_down: {
            auto* combo = new QComboBox(parent);
            combo->addItems(grid_->drop_down_items(index.column()));
            return combo;
        }
        case DataGrid::ColumnKind::number: {
            auto* edit = new QLineEdit(parent);
            auto* validator = new QDoubleValidator(edit);
            validator->setDecimals(grid_->number_decimals(index.column()));
            validator->setNotation(QDoubleValidator::StandardNotation);
            validator->setLocale(QLocale::c());
            edit->setValidator(validator);
            edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            return edit;
        }
        default: break;
        }
        return QStyledItemDelegate::createEditor(parent, option, index);
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        if (auto* combo = qobject_cast<QComboBox*>(editor);
            combo && grid_->column_kind(index.column()) == DataGrid::ColumnKind::drop_down) {
            // findText gives -1 for a text that is not in the list, which leaves the combo box
            // with nothing selected.
            combo->setCurrentIndex(combo->findText(index.data(Qt::EditRole).toString()));
            return;
        }
        QStyledItemDelegate::setEditorData(editor, index);
    }

    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override
    {
        switch (grid_->column_kind(index.column())) {
        case DataGrid::ColumnKind::drop_down:
            if (auto* combo = qobject_cast<QComboBox*>(editor)) {
                // With nothing selected the cell keeps its old text, so an empty drop-down never
                // clears it.
                if (combo->currentIndex() >= 0)
                    model->setData(index, combo->currentText(), Qt::EditRole);
                return;
            }
            break;
        case DataGrid::ColumnKind::number:
            if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
                // The typed text goes through number_text, so the stored text has the column's
                // decimals and a zero is stored as empty.
                model->setData(index, grid_->number_text(index.column(), edit->text()),
                               Qt::EditRole);
                return;
            }
            break;
        default: break;
        }
        QStyledItemDelegate::setModelData(editor, model, index);
    }

    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override
    {
        // Check boxes toggle here, not through the edit triggers, so a grid that is not editable
        // has to refuse the events itself.
        if (!grid_->is_editable())
            return false;
        const QVariant before = index.data(Qt::CheckStateRole);
        const bool handled = QStyledItemDelegate::editorEvent(event, model, option, index);
        // before.isValid() limits this to cells that have a check box, and comparing before and
        // after reports only real toggles, shifted by one for the header row.
        if (handled && before.isValid() && index.data(Qt::CheckStateRole) != before)
            emit grid_->cell_edited(index.row() + 1, index.column());
        return handled;
    }

private:
    DataGrid* grid_;
};

DataGrid::DataGrid(QWidget* parent) : GridView(parent)
{
    setItemDelegate(new DataGridDelegate(this));

    connect(model(), &QAbstractItemModel::columnsInserted, this,
            [this](const QModelIndex&, int first, int last) {
                // qMin keeps the insert position in range even when columns_ is shorter than the
                // widget's columns. With no rows, rowCount() - 1 is -1, and only header items are
                // added.
                for (int c = first; c <= last; ++c)
                    columns_.insert(qMin(c, int(columns_.size())), ColumnSpec{});
                fill_new_cells(0, rowCount() - 1, first, last);
            });
    connect(model(), &QAbstractItemModel::columnsRemoved, this,
            [this](const QModelIndex&, int first, int last) {
                // Removing from the last column down keeps the positions still to remove valid.
                for (int c = last; c >= first; --c)
                    if (c < columns_.size())
                        columns_.removeAt(c);
            });
    connect(model(), &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int last) {
                fill_new_cells(first, last, 0, columnCount() - 1);
            });
    connect(this, &QTableWidget::currentCellChanged, this,
            [this](int row, int col, int, int) {
                if (row < 0 || col < 0)
                    emit current_cell_moved(-1, -1);
                else
                    emit current_cell_moved(row + 1, col);
            });
}

DataGrid::~DataGrid() = default;

// --- size -----------------------------------------------------------------------------------

int DataGrid::row_count() const { return rowCount() + 1; }

// The count includes the header row, so 5 gives four widget rows, and anything below 2 gives none.
void DataGrid::set_row_count(int rows) { setRowCount(qMax(rows, 1) - 1); }

int DataGrid::col_count() const { return columnCount(); }

void DataGrid::set_col_count(int cols) { setColumnCount(qMax(cols, 0)); }

int DataGrid::append_row()
{
    // The new widget row is rowCount() - 1, whose grid number is rowCount(). The rowsInserted
    // handler has already given the row its items.
    insertRow(rowCount());
    return rowCount();
}

void DataGrid::remove_row(int row)
{
    if (row >= 1 && row <= rowCount())
        removeRow(row - 1);
}

// --- cells ----------------------------------------------------------------------------------

QTableWidgetItem* DataGrid::cell(int row, int col) const
{
    // Row may equal rowCount(), because grid rows run from 1 to rowCount().
    if (col < 0 || col >= columnCount() || row < 0 || row > rowCount())
        return nullptr;
    return row == 0 ? horizontalHeaderItem(col) : item(row - 1, col);
}

QTableWidgetItem* DataGrid::ensure_cell(int row, int col)
{
    if (col < 0 || col >= columnCount() || row < 0 || row > rowCount())
        return nullptr;
    if (QTableWidgetItem* existing = cell(row, col))
        return existing;
    auto* created = new QTableWidgetItem;
    // Header items skip prepare_item, so they never take a column kind or flags.
    if (row == 0) {
        setHorizontalHeaderItem(col, created);
    } else {
        prepare_item(created, col);
        setItem(row - 1, col, created);
    }
    return created;
}

// Every cell has an item from the start, so column kinds and read-only flags hold for cells the
// program never wrote, and header cells without a title stay empty instead of Qt's numbers.
// Only the inserted rows or columns are filled: a list that grows row by row costs time in
// proportion to its rows, not to their square.
void DataGrid::fill_new_cells(int first_row, int last_row, int first_col, int last_col)
{
    // Header items come first, even when there are no rows to fill.
    for (int c = first_col; c <= last_col; ++c)
        if (!horizontalHeaderItem(c))
            setHorizontalHeaderItem(c, new QTableWidgetItem);
    if (first_row > last_row || first_col > last_col)
        return;
    // One prepared item per column, cloned into each cell: cheaper than preparing every cell.
    for (int c = first_col; c <= last_col; ++c) {
        // Each clone copies the prototype's flags and data, so every cell in the column starts
        // prepared alike.
        QTableWidgetItem prototype;
        prepare_item(&prototype, c);
        for (int r = first_row; r <= last_row; ++r)
            if (!item(r, c))
                setItem(r, c, prototype.clone());
    }
}

void DataGrid::prepare_item(QTableWidgetItem* item, int col)
{
    const ColumnKind kind = column_kind(col);
    // The read-only flag is read from the item itself, so preparing a cell again keeps it.
    const bool read_only = item->data(kReadOnlyRole).toBool();
    Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    // Check columns are user-checkable but not editable as text. Read-only cells stay only
    // selectable and enabled.
    if (!read_only)
        flags |= kind == ColumnKind::check ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable;
    item->setFlags(flags);
    if (kind == ColumnKind::check) {
        if (!item->data(Qt::CheckStateRole).isValid())
            item->setData(Qt::CheckStateRole, Qt::Unchecked);
    } else if (item->data(Qt::CheckStateRole).isValid()) {
        item->setData(Qt::CheckStateRole, QVariant());
    }
    if (kind == ColumnKind::number) {
        item->setData(Qt::TextAlignmentRole, int(Qt::AlignRight | Qt::AlignVCenter));
        item->setText(number_text(col, item->text()));
    } else if (item->data(Qt::TextAlignmentRole).isValid()) {
        item->setData(Qt::TextAlignmentRole, QVariant());
    }
}

QString DataGrid::text(int row, int col) const
{
    const QTableWidgetItem* it = cell(row, col);
    return it ? it->text() : QString();
}

void DataGrid::set_text(int row, int col, const QString& text)
{
    QTableWidgetItem* it = ensure_cell(row, col);
    if (!it)
        return;
    // Header texts are kept as given. Data cells in number columns are reformatted.
    it->setText(row > 0 && column_kind(col) == ColumnKind::number ? number_text(col, text) : text);
}

QString DataGrid::number_text(int col, const QString& text) const
{
    const double value = text_to_double(text);
    // A zero value gives an empty text, so a number cell never shows 0. Otherwise a value of 3.5
    // with 2 decimals gives "3.50".
    if (value == 0)
        return QString();
    return QString::number(value, 'f', number_decimals(col));
}

QColor DataGrid::background(int row, int col) const
{
    const QTableWidgetItem* it = cell(row, col);
    if (!it)
        return QColor();
    const QVariant v = it->data(Qt::BackgroundRole);
    // An invalid colour means no background was set. set_background with an invalid colour removes
    // the role, so the cell falls back to the view's default.
    return v.isValid() ? v.value<QBrush>().color() : QColor();
}

void DataGrid::set_background(int row, int col, const QColor& colour)
{
    QTableWidgetItem* it = ensure_cell(row, col);
    if (!it)
        return;
    it->setData(Qt::BackgroundRole, colour.isValid() ? QVariant(QBrush(colour)) : QVariant());
}

QFont DataGrid::cell_font(int row, int col) const
{
    const QTableWidgetItem* it = cell(row, col);
    if (it && it->data(Qt::FontRole).isValid())
        return it->font();
    // With no font of its own, a cell reports the header's font on row 0 and the grid's font
    // elsewhere.
    return row == 0 ? horizontalHeader()->font() : font();
}

void DataGrid::set_cell_font(int row, int col, const QFont& font)
{
    if (QTableWidgetItem* it = ensure_cell(row, col))
        it->setFont(font);
}

void DataGrid::set_bold(int row, int col, bool bold)
{
    // A missing cell is left alone, so no item is made just to clear bold. The change starts from
    // the cell's effective font, so only the weight changes.
    if (!cell(row, col))
        return;
    QFont f = cell_font(row, col);
    f.setBold(bold);
    set_cell_font(row, col, f);
}

bool DataGrid::is_read_only(int row, int col) const
{
    const QTableWidgetItem* it = cell(row, col);
    if (!it)
        return false;
    // The header row always reads as read-only.
    return row == 0 || it->data(kReadOnlyRole).toBool();
}

void DataGrid::set_read_only(int row, int col, bool read_only)
{
    // The header row cannot be changed. A false flag is stored as an empty QVariant, which reads
    // back as false.
    if (row < 1)
        return;
    QTableWidgetItem* it = ensure_cell(row, col);
    if (!it)
        return;
    it->setData(kReadOnlyRole, read_only ? QVariant(true) : QVariant());
    prepare_item(it, col);
}

bool DataGrid::is_editable() const { return editable_; }

void DataGrid::set_editable(bool editable)
{
    editable_ = editable;
    // editable_ is also checked by the delegate, because toggling a check box ignores the edit
    // triggers.
    setEditTriggers(editable ? (DoubleClicked | EditKeyPressed | AnyKeyPressed) : NoEditTriggers);
}

// --- column kinds ---------------------------------------------------------------------------

DataGrid::ColumnKind DataGrid::column_kind(int col) const
{
    // Columns outside columns_ read as plain text, with no items and 0 decimals.
    return col >= 0 && col < columns_.size() ? columns_[col].kind : ColumnKind::text;
}

QStringList DataGrid::drop_down_items(int col) const
{
    return col >= 0 && col < columns_.size() ? columns_[col].items : QStringList();
}

int DataGrid::number_decimals(int col) const
{
    return col >= 0 && col < columns_.size() ? columns_[col].decimals : 0;
}

void DataGrid::apply_column_kind(int col)
{
    // Only data rows are prepared again; header items keep their state.
    for (int r = 0; r < rowCount(); ++r)
        if (QTableWidgetItem* it = item(r, col))
            prepare_item(it, col);
}

void DataGrid::set_text_column(int col)
{
    if (col < 0 || col >= columns_.size())
        return;
    columns_[col] = ColumnSpec{};
    apply_column_kind(col);
}

void DataGrid::set_check_column(int col)
{
    if (col < 0 || col >= columns_.size())
        return;
    columns_[col] = ColumnSpec{ColumnKind::check, {}, 0};
    apply_column_kind(col);
}

void DataGrid::set_drop_down_column(int col, const QStringList& items)
{
    if (col < 0 || col >= columns_.size())
        return;
    columns_[col] = ColumnSpec{ColumnKind::drop_down, items, 0};
    apply_column_kind(col);
}

void DataGrid::set_number_column(int col, int decimals)
{
    if (col < 0 || col >= columns_.size())
        return;
    // Decimals are bounded to 0..15, so 20 becomes 15 and -1 becomes 0.
    columns_[col] = ColumnSpec{ColumnKind::number, {}, qBound(0, decimals, 15)};
    apply_column_kind(col);
}

bool DataGrid::is_checked(int row, int col) const
{
    // The header row and cells without a check state read as unchecked.
    const QTableWidgetItem* it = row > 0 ? cell(row, col) : nullptr;
    return it && it->data(Qt::CheckStateRole).isValid() && it->checkState() == Qt::Checked;
}

void DataGrid::set_checked(int row, int col, bool checked)
{
    // Check boxes are set only in check columns; in other columns this does nothing.
    if (row < 1 || column_kind(col) != ColumnKind::check)
        return;
    if (QTableWidgetItem* it = ensure_cell(row, col))
        it->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

// --- current cell ---------------------------------------------------------------------------

int DataGrid::current_row() const
{
    const int r = currentRow();
    // Both the row and the column must be set; otherwise there is no current cell and the result
    // is -1.
    return r < 0 || currentColumn() < 0 ? -1 : r + 1;
}

int DataGrid::current_col() const
{
    return currentRow() < 0 ? -1 : currentColumn();
}

void DataGrid::set_current_cell(int row, int col)
{
    if (row >= 1 && row <= rowCount() && col >= 0 && col < columnCount())
        setCurrentCell(row - 1, col);
}

void DataGrid::set_edit_check(std::function<bool(int, int)> check)
{
    edit_check_ = std::move(check);
}

bool DataGrid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    // An open editor is left to Qt: the check runs only when a new edit might start.
    if (edit_check_ && index.isValid() && state() != EditingState) {
        // The same test Qt applies before it opens an editor, so the check runs only when an
        // edit would really start, not on every click.
        const Qt::ItemFlags flags = model()->flags(index);
        bool starts = (flags & Qt::ItemIsEditable) && (flags & Qt::ItemIsEnabled);
        if (starts && trigger != AllEditTriggers) {
            const EditTriggers matched = trigger & editTriggers();
            // A click on a cell that is not selected does not start an edit under SelectedClicked
            // alone.
            if (matched == SelectedClicked && !selectionModel()->isSelected(index))
                starts = false;
            else if (!matched)
                starts = false;
        }
        // A refused check returns false before Qt is asked, so no editor opens.
        if (starts && !edit_check_(index.row() + 1, index.column()))
            return false;
    }
    return QTableWidget::edit(index, trigger, event);
}

void DataGrid::commitData(QWidget* editor)
{
    // The editor's cell: the current one when the edit ends in place, the previous one when
    // the user moved away; the open editor sits over its cell.
    QModelIndex index = indexAt(editor->geometry().center());
    // A finished edit whose editor lies outside any cell falls back to the current cell.
    if (!index.isValid())
        index = currentIndex();
    QTableWidget::commitData(editor);
    // The signal comes after the commit, so handlers read the new text.
    if (index.isValid())
        emit cell_edited(index.row() + 1, index.column());
}

// --- heights --------------------------------------------------------------------------------

void DataGrid::set_row_height(int height)
{
    // Negative heights are set as 0 on the rows already there.
    GridView::set_row_height(height);
    // Rows already there take it too, a row sized before included.
    for (int r = 0; r < rowCount(); ++r)
        setRowHeight(r, std::max(height, 0));
}

// --- row colours ----------------------------------------------------------------------------

void paint_grid_row(DataGrid* grid, int row) { colour_grid_row(grid, row, 1, kGridRowColour); }

void highlight_grid_row(DataGrid* grid, int row) { colour_grid_row(grid, row, 0, kGridHighlightColour); }

}  // namespace wf
