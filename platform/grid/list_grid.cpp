/*
 * Shows rows in a read-only table view backed by its own model, numbering them as the windows do:
 * row 0 is the header and grid row r is model row r - 1. ListGridModel holds the texts in
 * CompactRows and keeps per-cell colours, fonts, column colour bands and merges in sparse maps
 * keyed by grid row. Spans live in the view, but each merge is also recorded in the model, so
 * cutting rows can undo the spans of the rows that go. Every method checks bounds in grid numbers
 * before calling the model, whose setters trust their arguments. A model reset drops the current
 * cell silently, so ListGrid reports it itself with current_cell_moved(-1, -1).
 */
#include "platform/grid/list_grid.h"

#include "platform/text/text.h"

#include <QAbstractTableModel>
#include <QHeaderView>

#include <algorithm>
#include <charconv>

namespace wf {

namespace {

// A data cell's key in the sparse maps: its grid row (from 1) and column.
quint64 cell_key(int row, int col) { return (quint64(quint32(row)) << 32) | quint32(col); }
// The row is the upper 32 bits and the column the lower 32. For example, row 3, column 2 gives
// 0x0000000300000002, and key_row returns 3.
int key_row(quint64 key) { return int(key >> 32); }

// One colour on rows first .. last (grid rows, from 1) of one column; a later band covering the
// same cell wins over an earlier one.
struct Band {
    int col;
    int first;
    int last;
    QColor colour;
};

// Columns first_col .. last_col of grid row `row`, shown as one span.
struct Merge {
    int row;
    int first_col;
    int last_col;
};

// A cell's text read as a number by the text rules: a plain decimal ("-12.50") straight from
// its bytes, anything else through the text.
double cell_number(QByteArrayView bytes)
{
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    // A leading minus is taken off here and put back at the end, so from_chars only ever sees
    // digits and a point.
    const bool negative = p != end && *p == '-';
    if (negative)
        ++p;
    const char* q = p;
    while (q != end && *q >= '0' && *q <= '9')
        ++q;
    // Plain means one or more digits, optionally followed by a point and one or more digits. "12."
    // and ".5" are not plain and go through text_to_double.
    bool plain = q != p;
    if (plain && q != end && *q == '.') {
        const char* digits = ++q;
        while (q != end && *q >= '0' && *q <= '9')
            ++q;
        plain = q != digits;
    }
    // Trailing bytes, a plus sign or spaces all fall back to the text rules. For "-12.50":
    // negative, p at "12.50", q reaches end, from_chars gives 12.5 and the result is -12.5.
    if (!plain || q != end)
        return text_to_double(QString::fromUtf8(bytes));
    double value = 0.0;
    if (std::from_chars(p, end, value).ec != std::errc())
        return text_to_double(QString::fromUtf8(bytes));
    return negative ? -value : value;
}

}  // namespace

// The rows as data, with what the windows set on single cells kept sparsely: a colour or font
// set on a cell costs an entry in a map, never one per row of the list.
class ListGridModel : public QAbstractTableModel {
public:
    explicit ListGridModel(QObject* parent) : QAbstractTableModel(parent) {}

    // A flat table: only the invisible root has children, and the header row is not counted.
    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : rows_.size();
    }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : cols_;
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid())
            return QVariant();
        // The sparse maps are keyed by grid row (model row + 1), while rows_ is indexed by model
        // row.
        const int row = index.row() + 1;
        const int col = index.column();
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            return rows_.text(index.row(), col);
        case Qt::BackgroundRole: {
            const QColor c = background(row, col);
            return c.isValid() ? QVariant(QBrush(c)) : QVariant();
        }
        case Qt::FontRole: {
            const auto it = cell_fonts_.constFind(cell_key(row, col));
            return it == cell_fonts_.cend() ? QVariant() : QVariant(*it);
        }
        case Qt::TextAlignmentRole:
            // An alignment of no flags gives no value, so the view's default alignment applies.
            return col < alignments_.size() && alignments_[col] ? QVariant(int(alignments_[col])) : QVariant();
        default: break;
        }
        return QVariant();
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        // Only the horizontal header has data; the grids hide the vertical one.
        if (orientation != Qt::Horizontal || section < 0 || section >= cols_)
            return QVariant();
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            return header_texts_[section];
        case Qt::BackgroundRole:
            return header_colours_[section].isValid() ? QVariant(QBrush(header_colours_[section])) : QVariant();
        case Qt::FontRole:
            return header_fonts_[section];
        default: break;
        }
        return QVariant();
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        // No ItemIsEditable flag, so no cell can be edited through the view.
        return index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled : Qt::NoItemFlags;
    }

    // --- what ListGrid uses ---

    int cols() const { return cols_; }
    int data_rows() const { return rows_.size(); }
    const CompactRows& rows() const { return rows_; }

    // The begin/end calls let the view add or drop header sections. Going from 3 to 5 columns
    // inserts columns 3 .. 4, and the per-column lists are resized between the two calls.
    void set_cols(int cols)
    {
        cols = std::max(cols, 0);
        if (cols == cols_)
            return;
        if (cols > cols_) {
            beginInsertColumns(QModelIndex(), cols_, cols - 1);
            resize_columns(cols);
            endInsertColumns();
        } else {
            beginRemoveColumns(QModelIndex(), cols, cols_ - 1);
            resize_columns(cols);
            endRemoveColumns();
        }
    }

    // Returns whether the rows were replaced as a whole (the view was reset).
    bool set_data_rows(int rows)
    {
        // Takes model rows, header not counted. Going from 10 to 7 removes model rows 7 .. 9 (grid
        // rows 8 .. 10) and forgets the sparse entries from grid row 8 on. Going to 0 resets the
        // model instead, which the caller must answer for the lost current cell.
        rows = std::max(rows, 0);
        const int old = rows_.size();
        if (rows == old)
            return false;
        if (rows > old) {
            beginInsertRows(QModelIndex(), old, rows - 1);
            rows_.append_empty(rows - old);
            endInsertRows();
            return false;
        }
        if (rows == 0) {
            beginResetModel();
            rows_.clear();
            forget_rows_from(1);
            endResetModel();
            return true;
        }
        beginRemoveRows(QModelIndex(), rows, old - 1);
        rows_.resize(rows);
        forget_rows_from(rows + 1);
        endRemoveRows();
        return false;
    }

    // A reset: every colour, font, band and merge belonged to the old rows and is dropped with
    // them.
    void replace_rows(CompactRows rows)
    {
        beginResetModel();
        rows_ = std::move(rows);
        forget_rows_from(1);
        endResetModel();
    }

    QString text(int row, int col) const
    {
        // The model's setters below assume row and column are inside the grid; only this read of
        // the header checks the column itself.
        if (row == 0)
            return col >= 0 && col < cols_ ? header_texts_[col] : QString();
        return rows_.text(row - 1, col);
    }

    void set_text(int row, int col, const QString& text)
    {
        // The header is not a model row, so its changes go out as headerDataChanged rather than
        // dataChanged.
        if (row == 0) {
            header_texts_[col] = text;
            emit headerDataChanged(Qt::Horizontal, col, col);
            return;
        }
        rows_.set_text(row - 1, col, text);
        changed(row, col);
    }

    QColor background(int row, int col) const
    {
        if (row == 0)
            return header_colours_[col];
        const auto it = cell_colours_.constFind(cell_key(row, col));
        // Any entry found ends the search, an invalid colour included, so a cell's own entry
        // always beats a band.
        if (it != cell_colours_.cend())
            return *it;
        // The latest band that covers the cell.
        for (auto b = bands_.crbegin(); b != bands_.crend(); ++b)
            if (b->col == col && row >= b->first && row <= b->last)
                return b->colour;
        return QColor();
    }

    void set_background(int row, int col, const QColor& colour)
    {
        if (row == 0) {
            header_colours_[col] = colour;
            emit headerDataChanged(Qt::Horizontal, col, col);
            return;
        }
        // An invalid colour is kept too: it takes the cell out of a band as well.
        cell_colours_.insert(cell_key(row, col), colour);
        changed(row, col);
    }

    void add_band(int col, int first, int last, const QColor& colour)
    {
        // A cell's own colour is older than the band and gives way to it.
        for (auto it = cell_colours_.begin(); it != cell_colours_.end();) {
            const int r = key_row(it.key());
            // The lower 32 bits of the key are the column.
            if (int(it.key() & 0xffffffffu) == col && r >= first && r <= last)
                it = cell_colours_.erase(it);
            else
                ++it;
        }
        bands_.append(Band{col, first, last, colour});
        // Model rows are one less than the band's grid rows.
        emit dataChanged(index(first - 1, col), index(last - 1, col), {Qt::BackgroundRole});
    }

    // A QVariant, so the caller can tell "no font of its own" (invalid) from a font; ListGrid then
    // falls back to the view's or header's font.
    QVariant font(int row, int col) const
    {
        if (row == 0)
            return header_fonts_[col];
        return cell_fonts_.value(cell_key(row, col));
    }

    void set_font(int row, int col, const QFont& font)
    {
        if (row == 0) {
            header_fonts_[col] = font;
            emit headerDataChanged(Qt::Horizontal, col, col);
            return;
        }
        cell_fonts_.insert(cell_key(row, col), font);
        changed(row, col);
    }

    void set_alignment(int col, Qt::Alignment alignment)
    {
        alignments_[col] = alignment;
        // With no rows, index(-1, col) would be invalid, so nothing is announced.
        if (!rows_.empty())
            emit dataChanged(index(0, col), index(rows_.size() - 1, col), {Qt::TextAlignmentRole});
    }

    // Recorded only so that set_row_count can reset the spans of rows it removes.
    void add_merge(int row, int first_col, int last_col) { merges_.append(Merge{row, first_col, last_col}); }
    // The merges of rows from `row` on, which the view's spans must lose.
    QList<Merge> merges_from(int row) const
    {
        QList<Merge> out;
        for (const Merge& m : merges_)
            if (m.row >= row)
                out.append(m);
        return out;
    }

private:
    void changed(int row, int col)
    {
        // Grid row to model row.
        const QModelIndex i = index(row - 1, col);
        emit dataChanged(i, i);
    }

    void resize_columns(int cols)
    {
        // The per-column lists are indexed without checks, so they must always have exactly cols_
        // entries.
        cols_ = cols;
        header_texts_.resize(cols);
        header_colours_.resize(cols);
        header_fonts_.resize(cols);
        alignments_.resize(cols);
    }

    // Rows from `row` on are gone: so are their own colours, fonts, bands and merges.
    void forget_rows_from(int row)
    {
        // From row 1 on means every data row, so the maps are simply emptied.
        if (row <= 1) {
            cell_colours_.clear();
            cell_fonts_.clear();
            bands_.clear();
            merges_.clear();
            return;
        }
        cell_colours_.removeIf([row](const auto& it) { return key_row(it.key()) >= row; });
        cell_fonts_.removeIf([row](const auto& it) { return key_row(it.key()) >= row; });
        // Walks backwards so removeAt does not shift entries still to be visited. A band starting
        // at or after `row` goes; the others are cut short. For example, band 3 .. 9 with row 6
        // becomes 3 .. 5.
        for (qsizetype i = bands_.size() - 1; i >= 0; --i) {
            if (bands_[i].first >= row)
                bands_.removeAt(i);
            else
                bands_[i].last = std::min(bands_[i].last, row - 1);
        }
        merges_.removeIf([row](const Merge& m) { return m.row >= row; });
    }

    int cols_ = 0;
    CompactRows rows_;
    QList<QString> header_texts_;
    QList<QColor> header_colours_;
    // An invalid QVariant marks a header cell with no font of its own.
    QList<QVariant> header_fonts_;
    QList<Qt::Alignment> alignments_;
    QHash<quint64, QColor> cell_colours_;
    QHash<quint64, QFont> cell_fonts_;
    QList<Band> bands_;
    QList<Merge> merges_;
};

ListGrid::ListGrid(QWidget* parent) : GridView(parent), model_(new ListGridModel(this))
{
    setModel(model_);
    // Read-only list: the view never opens an editor.
    setEditTriggers(NoEditTriggers);

    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current, const QModelIndex&) {
                if (!current.isValid())
                    emit current_cell_moved(-1, -1);
                else
                    emit current_cell_moved(current.row() + 1, current.column());
            });
    connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid())
            emit cell_double_clicked(index.row() + 1, index.column());
    });
}

ListGrid::~ListGrid() = default;

// --- size -----------------------------------------------------------------------------------

int ListGrid::row_count() const { return model_->data_rows() + 1; }

void ListGrid::set_row_count(int rows)
{
    // The count includes the header row, and anything below 1 means header only. For example,
    // set_row_count(11) keeps 10 data rows.
    const int data_rows = std::max(rows, 1) - 1;
    // merges_from yields the merges on grid rows that are about to be removed; a 1x1 span clears
    // them in the view before their rows go.
    for (const Merge& m : model_->merges_from(data_rows + 1))
        setSpan(m.row - 1, m.first_col, 1, 1);
    // Read before the change, because the reset path drops the current index without a signal.
    const bool had_current = currentIndex().isValid();
    if (model_->set_data_rows(data_rows) && had_current)
        forget_current();
}

int ListGrid::col_count() const { return model_->cols(); }

void ListGrid::set_col_count(int cols) { model_->set_cols(cols); }

void ListGrid::set_rows(CompactRows rows)
{
    const bool had_current = currentIndex().isValid();
    // All merges are forgotten by replace_rows, so every span goes too.
    clearSpans();
    model_->replace_rows(std::move(rows));
    if (had_current)
        forget_current();
}

const CompactRows& ListGrid::rows() const { return model_->rows(); }

// A reset drops the current cell without a word from Qt; the windows hear of it as of any move.
void ListGrid::forget_current() { emit current_cell_moved(-1, -1); }

// --- cells ----------------------------------------------------------------------------------

QString ListGrid::text(int row, int col) const
{
    if (col < 0 || col >= col_count() || row < 0 || row >= row_count())
        return QString();
    return model_->text(row, col);
}

void ListGrid::set_text(int row, int col, const QString& text)
{
    if (col < 0 || col >= col_count() || row < 0 || row >= row_count())
        return;
    model_->set_text(row, col, text);
}

QColor ListGrid::background(int row, int col) const
{
    if (col < 0 || col >= col_count() || row < 0 || row >= row_count())
        return QColor();
    return model_->background(row, col);
}

void ListGrid::set_background(int row, int col, const QColor& colour)
{
    if (col < 0 || col >= col_count() || row < 0 || row >= row_count())
        return;
    model_->set_background(row, col, colour);
}

void ListGrid::set_column_background(int col, int first_row, int last_row, const QColor& colour)
{
    // Clamped to the data rows. On a grid of 11 rows, (2, 0, 100) becomes a band on rows 1 .. 10
    // of column 2. A range left empty adds nothing.
    first_row = std::max(first_row, 1);
    last_row = std::min(last_row, row_count() - 1);
    if (col < 0 || col >= col_count() || first_row > last_row)
        return;
    model_->add_band(col, first_row, last_row, colour);
}

QFont ListGrid::cell_font(int row, int col) const
{
    if (col >= 0 && col < col_count() && row >= 0 && row < row_count()) {
        const QVariant f = model_->font(row, col);
        if (f.isValid())
            return f.value<QFont>();
    }
    // Outside the grid, or with no font of its own, a cell shows the font of the header (row 0) or
    // of the view.
    return row == 0 ? horizontalHeader()->font() : font();
}

void ListGrid::set_cell_font(int row, int col, const QFont& font)
{
    if (col < 0 || col >= col_count() || row < 0 || row >= row_count())
        return;
    model_->set_font(row, col, font);
}

void ListGrid::set_column_alignment(int col, Qt::Alignment alignment)
{
    if (col >= 0 && col < col_count())
        model_->set_alignment(col, alignment);
}

void ListGrid::merge_cells(int row, int first_col, int last_col)
{
    first_col = std::max(first_col, 0);
    last_col = std::min(last_col, col_count() - 1);
    // The header row cannot be merged, and at least two columns must remain after clamping.
    if (row < 1 || row >= row_count() || first_col >= last_col)
        return;
    setSpan(row - 1, first_col, 1, last_col - first_col + 1);
    model_->add_merge(row, first_col, last_col);
}

// An empty row range totals 0. Texts are read as UTF-8 bytes, so plain decimals are parsed without
// building a QString.
double ListGrid::column_total(int col, int first_row, int last_row) const
{
    first_row = std::max(first_row, 1);
    last_row = std::min(last_row, row_count() - 1);
    double total = 0;
    for (int r = first_row; r <= last_row; ++r)
        total += cell_number(model_->rows().utf8(r - 1, col));
    return total;
}

// --- current cell ---------------------------------------------------------------------------

int ListGrid::current_row() const
{
    const QModelIndex i = currentIndex();
    return i.isValid() ? i.row() + 1 : -1;
}

int ListGrid::current_col() const
{
    const QModelIndex i = currentIndex();
    return i.isValid() ? i.column() : -1;
}

void ListGrid::set_current_cell(int row, int col)
{
    // The header row and cells outside the grid are ignored, so the current cell is always a data
    // cell.
    if (row >= 1 && row < row_count() && col >= 0 && col < col_count())
        setCurrentIndex(model_->index(row - 1, col));
}

// --- row colours ----------------------------------------------------------------------------

void paint_grid_row(ListGrid* grid, int row) { colour_grid_row(grid, row, 1, kGridRowColour); }

// The first row is 0 here, unlike paint_grid_row's 1, so the header row can be highlighted.
void highlight_grid_row(ListGrid* grid, int row) { colour_grid_row(grid, row, 0, kGridHighlightColour); }

}  // namespace wf
