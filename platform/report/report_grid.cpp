/*
 * Keeps a report grid as one GridSnapshot and exposes it with rows and columns counted from 1.
 * Each cell accessor goes through cell(), which returns null outside the grid, so setters do
 * nothing and getters give empty or zero there. Every setter that changes stored data emits
 * changed(), which listeners use to redraw; set_current_row alone emits nothing. Cell formats
 * share one 32-bit word, and each format setter replaces only its own masked bits, keeping the
 * others. Print settings translate between the snapshot's page setup and the list-index form the
 * print fill uses.
 */
#include "platform/report/report_grid.h"

#include "platform/text/text.h"

#include <algorithm>
#include <array>

namespace wf {

namespace cf = cell_format;

namespace {

// Windows paper codes of the print settings' 17 papers, in list order.
constexpr std::array<int, 17> kPaperCodes = {0, 8, 9, 11, 12, 13, 15, 93, 94, 1, 5, 7, 6, 3, 18, 4, 14};

}  // namespace

// Indexes 0..16 read the table. From 1000 up the code is index - 999, so index 1000 gives code 1
// and 1255 gives 256, which lets papers outside the list pass through. Negative indexes and
// 17..999 fall back to 0.
int paper_code_from_index(int index)
{
    if (index >= 0 && index < int(kPaperCodes.size())) return kPaperCodes[index];
    if (index >= 1000) return index - 999;
    return 0;
}

// A listed code returns its position in the table: code 5 sits at position 10 and gives 10. Any
// other positive code gives code + 999, so 256 gives 1255, which paper_code_from_index turns back
// into 256. Zero and negative codes give 0.
int paper_index_from_code(int code)
{
    if (code <= 0) return 0;
    const auto it = std::find(kPaperCodes.begin(), kPaperCodes.end(), code);
    if (it != kPaperCodes.end()) return int(it - kPaperCodes.begin());
    return code + 999;
}

ReportGrid::ReportGrid(QObject* parent) : QObject(parent) {}

void ReportGrid::set_snapshot(const GridSnapshot& snapshot)
{
    data_ = snapshot;
    // A hand-made snapshot may be inconsistent; keep the store's shape whole.
    data_.cells.resize(qsizetype(row_count()) * column_count());
    // Whatever the current row was before, it restarts at the first row, or at 0 when the snapshot
    // has no rows.
    current_row_ = row_count() > 0 ? 1 : 0;
    emit changed();
}

bool ReportGrid::load(const QByteArray& bytes)
{
    GridSnapshot loaded;
    // The grid is left untouched on failure, so a bad load keeps the old cells and current row and
    // emits nothing.
    if (!load_grid_snapshot(loaded, bytes)) return false;
    data_ = std::move(loaded);
    current_row_ = row_count() > 0 ? 1 : 0;
    emit changed();
    return true;
}

// Builds a new snapshot rather than resizing in place, because cells lie row by row in one flat
// list. A change of column count shifts where every row starts, so kept cells are copied one by
// one into their new positions.
void ReportGrid::set_size(int rows, int columns)
{
    rows = std::max(rows, 0);
    columns = std::max(columns, 0);
    GridSnapshot next;
    next.fixed_rows = data_.fixed_rows;
    next.fixed_columns = data_.fixed_columns;
    next.page_setup = data_.page_setup;
    // Kept rows keep their heights, and rows added past the old end take kDefaultRowHeight. For
    // example, 3 rows of height 80 grown to 5 give 80, 80, 80, 60, 60.
    next.row_heights = data_.row_heights.mid(0, rows);
    while (next.row_heights.size() < rows) next.row_heights.append(kDefaultRowHeight);
    next.column_widths = data_.column_widths.mid(0, columns);
    while (next.column_widths.size() < columns) next.column_widths.append(kDefaultColumnWidth);
    next.cells.resize(qsizetype(rows) * columns);
    // Only the overlap of the old and new shapes is copied. row_count() and column_count() still
    // describe the old data_ here, because next replaces it only afterwards.
    for (int r = 0; r < std::min(rows, row_count()); ++r)
        for (int c = 0; c < std::min(columns, column_count()); ++c)
            next.cell(r, c) = data_.cell(r, c);
    data_ = std::move(next);
    // Keeps the current row within 1..rows, or at 0 when no rows remain. Shrinking 10 rows to 4
    // with row 7 current makes row 4 current.
    current_row_ = std::clamp(current_row_, rows > 0 ? 1 : 0, rows);
    emit changed();
}

void ReportGrid::set_fixed_rows(int n)
{
    data_.fixed_rows = std::max(n, 0);
    emit changed();
}

void ReportGrid::set_fixed_columns(int n)
{
    data_.fixed_columns = std::max(n, 0);
    emit changed();
}

int ReportGrid::row_height(int row) const
{
    // The row is 1-based but row_heights is 0-based, hence row - 1; a row out of range reads 0.
    return row >= 1 && row <= row_count() ? data_.row_heights[row - 1] : 0;
}

void ReportGrid::set_row_height(int row, int height)
{
    if (row < 1 || row > row_count()) return;
    data_.row_heights[row - 1] = height;
    emit changed();
}

int ReportGrid::column_width(int column) const
{
    return column >= 1 && column <= column_count() ? data_.column_widths[column - 1] : 0;
}

void ReportGrid::set_column_width(int column, int width)
{
    if (column < 1 || column > column_count()) return;
    data_.column_widths[column - 1] = width;
    emit changed();
}

void ReportGrid::set_current_row(int row)
{
    // Out-of-range rows are refused. No changed() is emitted, since the current row is not part of
    // the snapshot.
    if (row < 1 || row > row_count()) return;
    current_row_ = row;
}

bool ReportGrid::contains(int row, int column) const
{
    return row >= 1 && row <= row_count() && column >= 1 && column <= column_count();
}

GridCell* ReportGrid::cell(int row, int column)
{
    return contains(row, column) ? &data_.cell(row - 1, column - 1) : nullptr;
}

const GridCell* ReportGrid::cell(int row, int column) const
{
    return contains(row, column) ? &data_.cell(row - 1, column - 1) : nullptr;
}

QString ReportGrid::text(int row, int column) const
{
    const GridCell* c = cell(row, column);
    // Byte-kind cells hold raw bytes, not GBK text, so text() reads them as empty and bytes() is
    // their only reader.
    if (!c || is_byte_kind(c->format)) return QString();
    return from_gbk(c->content);
}

bool ReportGrid::set_text(int row, int column, const QString& text)
{
    GridCell* c = cell(row, column);
    if (!c || is_byte_kind(c->format)) return false;
    c->content = to_gbk(text);
    emit changed();
    return true;
}

QByteArray ReportGrid::bytes(int row, int column) const
{
    const GridCell* c = cell(row, column);
    if (!c || !is_byte_kind(c->format)) return QByteArray();
    return c->content;
}

bool ReportGrid::set_bytes(int row, int column, const QByteArray& bytes)
{
    GridCell* c = cell(row, column);
    if (!c || !is_byte_kind(c->format)) return false;
    c->content = bytes;
    emit changed();
    return true;
}

uint32_t ReportGrid::content_kind(int row, int column) const
{
    const GridCell* c = cell(row, column);
    // Returns only the kind bits of the format word, and 0 for positions outside the grid.
    return c ? c->format & cf::kKindMask : 0;
}

void ReportGrid::set_content_kind(int row, int column, uint32_t kind)
{
    GridCell* c = cell(row, column);
    if (!c) return;
    // Content of one kind means nothing to the other (a text is no image file).
    if (is_byte_kind(c->format) != is_byte_kind(kind)) c->content.clear();
    // Only the kind bits change; bits of kind outside kKindMask are cut off.
    c->format = (c->format & ~cf::kKindMask) | (kind & cf::kKindMask);
    emit changed();
}

bool ReportGrid::insert_rows(int row, int count)
{
    // A row of row_count() + 1 appends after the last row, and a count below 1 is refused. On a
    // 5-row grid, insert_rows(6, 2) adds rows 6 and 7.
    if (row < 1 || row > row_count() + 1 || count < 1) return false;
    const int at = row - 1;
    const int columns = column_count();
    int height = kDefaultRowHeight;
    // New rows copy the height of the row above. Inserting before row 1 copies row 1 instead, and
    // an empty grid uses the default.
    if (at > 0)
        height = data_.row_heights[at - 1];
    else if (row_count() > 0)
        height = data_.row_heights[0];
    data_.row_heights.insert(at, count, height);
    // Because rows are laid out one after another, whole rows of blank cells go in at the flat
    // index at × columns. With 4 columns, inserting before row 3 puts count × 4 cells at index 8.
    data_.cells.insert(qsizetype(at) * columns, qsizetype(count) * columns, GridCell{});
    // Inserting at or above the last fixed row lengthens the fixed band. With 2 fixed rows,
    // inserting 3 rows at row 2 gives 5 fixed rows, while inserting at row 3 leaves 2.
    if (row <= data_.fixed_rows) data_.fixed_rows += count;
    if (current_row_ >= row) current_row_ += count;
    // A grid that had no rows makes the first new row current, as load and set_snapshot do.
    if (current_row_ == 0) current_row_ = 1;
    emit changed();
    return true;
}

bool ReportGrid::merge(int top, int left, int bottom, int right)
{
    // Both corners must lie inside the grid and be in order; the block then goes to join_cells
    // with 0-based bounds.
    if (!contains(top, left) || !contains(bottom, right) || top > bottom || left > right) return false;
    join_cells(data_, top - 1, left - 1, bottom - 1, right - 1);
    emit changed();
    return true;
}

bool ReportGrid::draw_outer_border(int top, int left, int bottom, int right)
{
    if (!contains(top, left) || !contains(bottom, right) || top > bottom || left > right) return false;
    outline_cells(data_, top - 1, left - 1, bottom - 1, right - 1);
    emit changed();
    return true;
}

void ReportGrid::set_edges(int row, int column, uint32_t edges)
{
    GridCell* c = cell(row, column);
    if (!c) return;
    c->format = (c->format & ~cf::kEdgeMask) | (edges & cf::kEdgeMask);
    emit changed();
}

int ReportGrid::alignment(int row, int column) const
{
    const GridCell* c = cell(row, column);
    return c ? int(c->format & cf::kAlignmentMask) : 0;
}

void ReportGrid::set_alignment(int row, int column, int code)
{
    GridCell* c = cell(row, column);
    if (!c) return;
    uint32_t a = uint32_t(code) & cf::kAlignmentMask;
    // Only the alignment bits of code are kept. A masked result of 0 or 15 is stored as 1, so
    // cells set here always read a code of 1..14.
    if (a == 0 || a == 15) a = 1;
    c->format = (c->format & ~cf::kAlignmentMask) | a;
    emit changed();
}

QString ReportGrid::font_name(int row, int column) const
{
    const GridCell* c = cell(row, column);
    return c ? from_gbk(c->font_name) : QString();
}

void ReportGrid::set_font_name(int row, int column, const QString& name)
{
    GridCell* c = cell(row, column);
    if (!c) return;
    QByteArray gbk = to_gbk(name);
    // Everything from an embedded NUL byte onward is dropped before the length check.
    const qsizetype zero = gbk.indexOf('\0');
    if (zero >= 0) gbk.truncate(zero);
    // A name that is empty, or of kMaxFontNameBytes GBK bytes or more, is replaced by the default
    // face rather than cut short.
    if (gbk.isEmpty() || gbk.size() >= kMaxFontNameBytes) gbk = to_gbk(QStringLiteral("宋体"));
    c->font_name = gbk;
    emit changed();
}

int ReportGrid::font_size(int row, int column) const
{
    const GridCell* c = cell(row, column);
    return c ? c->font_height : 0;
}

void ReportGrid::set_font_size(int row, int column, int height)
{
    GridCell* c = cell(row, column);
    if (!c) return;
    // font_height is 16-bit, so heights are clamped rather than wrapped: 40000 is stored as 32767.
    c->font_height = int16_t(std::clamp(height, -32768, 32767));
    emit changed();
}

int ReportGrid::style_flags(int row, int column) const
{
    const GridCell* c = cell(row, column);
    return c ? int((c->format & cf::kStyleMask) >> cf::kStyleShift) : 0;
}

void ReportGrid::set_style_flags(int row, int column, int flags)
{
    GridCell* c = cell(row, column);
    if (!c) return;
    // The flags are shifted into the style bits of the format word, and bits beyond kStyleMask are
    // dropped.
    const uint32_t bits = (uint32_t(flags) << cf::kStyleShift) & cf::kStyleMask;
    c->format = (c->format & ~cf::kStyleMask) | bits;
    emit changed();
}

void ReportGrid::set_colours(int row, int column, int text_colour, int back_colour)
{
    GridCell* c = cell(row, column);
    if (!c) return;
    c->text_colour = text_colour;
    c->back_colour = back_colour;
    emit changed();
}

void ReportGrid::set_cell_inset(int row, int column, int inset)
{
    GridCell* c = cell(row, column);
    if (!c) return;
    // Negative insets store 9, and larger values clamp to the 16-bit maximum 32767.
    c->cell_inset = int16_t(inset < 0 ? 9 : std::min(inset, 32767));
    emit changed();
}

void ReportGrid::set_diagonals(int row, int column, uint32_t bits)
{
    GridCell* c = cell(row, column);
    if (!c) return;
    c->format = (c->format & ~cf::kDiagonalMask) | (bits & cf::kDiagonalMask);
    emit changed();
}

void ReportGrid::set_masked(int row, int column, bool masked)
{
    GridCell* c = cell(row, column);
    if (!c) return;
    c->format = masked ? c->format | cf::kMasked : c->format & ~cf::kMasked;
    emit changed();
}

void ReportGrid::set_page_setup(const PageSetup& setup)
{
    data_.page_setup = setup;
    // Only the scale is corrected; the other page fields are stored as given.
    data_.page_setup.scale_percent = clamp_scale_percent(setup.scale_percent);
    emit changed();
}

GridPrintSettings ReportGrid::print_settings() const
{
    const PageSetup& p = data_.page_setup;
    GridPrintSettings s;
    // The stored paper code becomes a list index. Orientation 2 reads as landscape, and any other
    // value as portrait.
    s.paper_index = paper_index_from_code(p.paper_size);
    s.landscape = p.orientation == 2 ? 1 : 0;
    s.margin_left = p.margins[0];
    s.margin_top = p.margins[1];
    s.margin_right = p.margins[2];
    s.margin_bottom = p.margins[3];
    s.page_number_position = p.page_number_position;
    s.scale_percent = p.scale_percent;
    s.fill_last_page = p.fill_last_page;
    s.print_grid_lines = p.print_grid_lines;
    s.rows_per_page = p.rows_per_page;
    return s;
}

void ReportGrid::set_print_settings(const GridPrintSettings& s)
{
    PageSetup& p = data_.page_setup;
    // The index becomes a paper code clamped to the 16-bit field. Landscape 1 stores orientation
    // 2, and anything else stores 1.
    p.paper_size = int16_t(std::clamp(paper_code_from_index(s.paper_index), 0, 32767));
    p.orientation = s.landscape == 1 ? 2 : 1;
    p.margins[0] = std::max(s.margin_left, 0);
    p.margins[1] = std::max(s.margin_top, 0);
    p.margins[2] = std::max(s.margin_right, 0);
    p.margins[3] = std::max(s.margin_bottom, 0);
    // The page number position is clamped to the int16 range instead of wrapping.
    p.page_number_position = int16_t(std::clamp(s.page_number_position, -32768, 32767));
    p.scale_percent = clamp_scale_percent(s.scale_percent);
    p.fill_last_page = s.fill_last_page;
    p.print_grid_lines = s.print_grid_lines;
    p.rows_per_page = s.rows_per_page;
    emit changed();
}

}  // namespace wf
