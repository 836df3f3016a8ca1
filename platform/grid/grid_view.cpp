#include "platform/grid/grid_view.h"

#include "common/ini.h"
#include "common/run_directory.h"
#include "platform/text/text.h"

#include <QStyleOptionHeader>

#include <algorithm>
#include <vector>

namespace wf {

GridHeader::GridHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {}

namespace {

// The palettes of coloured header cells drawn so far, one per content, for every grid of the
// program (windows come and go; their palettes are alike).
std::vector<QPalette>& header_palettes()
{
    static std::vector<QPalette> palettes;
    return palettes;
}

}  // namespace

void GridHeader::initStyleOptionForIndex(QStyleOptionHeader* option, int logical_index) const
{
    QHeaderView::initStyleOptionForIndex(option, logical_index);
    if (!model() || !model()->headerData(logical_index, orientation(), Qt::BackgroundRole).isValid())
        return;  // the header's own palette, which keeps its identity
    // Qt has made the palette anew with the cell's colour: one alike from before stands in for it.
    std::vector<QPalette>& kept = header_palettes();
    for (const QPalette& palette : kept) {
        if (palette == option->palette) {
            option->palette = palette;
            return;
        }
    }
    constexpr size_t kMostKept = 64;  // a handful of colours in practice
    if (kept.size() >= kMostKept)
        kept.clear();
    kept.push_back(option->palette);
}

template <class View>
GridView<View>::GridView(QWidget* parent) : View(parent)
{
    // The header of the view's own making, before anything is set on it.
    this->setHorizontalHeader(new GridHeader(this));
    this->verticalHeader()->hide();
    QHeaderView* header = this->horizontalHeader();
    // A click on the header row must not move the current cell into the data rows.
    header->setSectionsClickable(false);
    header->setHighlightSections(false);
    // Widths are taken as given (position.ini may hold any width), not raised to Qt's minimum.
    header->setMinimumSectionSize(0);
    this->setSelectionMode(QAbstractItemView::SingleSelection);
    QObject::connect(header, &QHeaderView::sectionResized, this,
                     [this](int col, int old_size, int new_size) { on_section_resized(col, old_size, new_size); });
}

template <class View>
GridView<View>::~GridView()
{
    save_column_widths();
}

// --- widths and heights ---------------------------------------------------------------------

template <class View>
int GridView<View>::col_width(int col) const
{
    return col >= 0 && col < columns() ? this->columnWidth(col) : 0;
}

template <class View>
void GridView<View>::set_col_width(int col, int width)
{
    if (col < 0 || col >= columns())
        return;
    ++programmatic_resize_;
    this->setColumnWidth(col, std::max(width, 0));
    --programmatic_resize_;
}

template <class View>
int GridView<View>::row_height(int row) const
{
    if (row == 0) {
        const QHeaderView* header = this->horizontalHeader();
        if (header->isHidden())
            return 0;
        // As the table itself sizes its header row.
        const int h = std::max(header->minimumHeight(), header->sizeHint().height());
        return std::min(h, header->maximumHeight());
    }
    return row >= 1 && row <= this->model()->rowCount() ? this->rowHeight(row - 1) : 0;
}

template <class View>
void GridView<View>::set_row_height(int height)
{
    height = std::max(height, 0);
    QHeaderView* rows = this->verticalHeader();
    rows->setMinimumSectionSize(std::min(rows->minimumSectionSize(), height));
    rows->setDefaultSectionSize(height);
    this->horizontalHeader()->setFixedHeight(height);
}

template <class View>
void GridView<View>::load_column_widths(const QString& section, const QList<int>& defaults)
{
    save_column_widths();  // of the section set up before, if any
    unsaved_widths_.clear();
    width_section_.clear();
    const QString file = run_path(QStringLiteral("position.ini"));
    for (int c = 0; c < defaults.size() && c < columns(); ++c) {
        const QString text = ini_read_string(file, section, QString::number(c + 1), QString::number(defaults[c]));
        set_col_width(c, text_to_int(text));
    }
    width_section_ = section;
}

template <class View>
QString GridView<View>::width_section() const
{
    return width_section_;
}

template <class View>
void GridView<View>::on_section_resized(int col, int, int new_size)
{
    if (programmatic_resize_ > 0 || width_section_.isEmpty() || col < 0 || col >= columns())
        return;
    // Written at once, so a width survives even when the program is ended abruptly.
    unsaved_widths_[col] = new_size;
    save_column_widths();
}

// There is no message for a width that cannot be written (a drag of the header would raise one
// at every step): it stays unsaved, never taken for written, and goes with the next attempt.
template <class View>
void GridView<View>::save_column_widths()
{
    if (width_section_.isEmpty())
        return;
    const QString file = run_path(QStringLiteral("position.ini"));
    while (!unsaved_widths_.isEmpty()) {
        const auto first = unsaved_widths_.constBegin();
        if (!ini_write_string(file, width_section_, QString::number(first.key() + 1),
                              QString::number(first.value())))
            return;  // the others would fail alike
        unsaved_widths_.erase(first);
    }
}

// --- current cell ---------------------------------------------------------------------------

// Qt makes the first cell current when a view gets the focus without a click; the windows
// expect no current cell (and so no highlighted row) until the user or the program picks one.
template <class View>
void GridView<View>::focusInEvent(QFocusEvent* event)
{
    in_focus_in_ = true;
    View::focusInEvent(event);
    in_focus_in_ = false;
}

template <class View>
QModelIndex GridView<View>::moveCursor(QAbstractItemView::CursorAction action, Qt::KeyboardModifiers modifiers)
{
    if (in_focus_in_)
        return QModelIndex();
    return View::moveCursor(action, modifiers);
}

template class GridView<QTableWidget>;
template class GridView<QTableView>;

}  // namespace wf
