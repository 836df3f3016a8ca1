/*
 * Converts a report grid snapshot to and from its byte image. save_grid_snapshot writes, in order,
 * a header, the row heights, the column widths, one record per cell row by row, and the page
 * setup. load_grid_snapshot reads the same order through the bounds-checked Reader and read_cell
 * into a local snapshot, which replaces the caller's only after every part has been read.
 * join_cells and outline_cells rewrite only the merge and edge bits of format on a block of cells.
 */
#include "common/grid_snapshot.h"

#include <QtEndian>

namespace wf {

namespace {

// Five 32-bit words: 5 × 4 = 20.
constexpr int kHeaderBytes = 20;      // magic, R, C, fixed rows, fixed columns
// The fixed fields of a cell record are format, two colours, height, inset, name length and
// content length: 4+4+4+2+2+4+4 = 24.
constexpr int kMinCellBytes = 24;     // a record without name and content

void put32(QByteArray& out, uint32_t v)
{
    char b[4];
    qToLittleEndian<uint32_t>(v, b);
    out.append(b, 4);
}

void put16(QByteArray& out, uint16_t v)
{
    char b[2];
    qToLittleEndian<uint16_t>(v, b);
    out.append(b, 2);
}

// A bounds-checked little-endian cursor: every read fails instead of running past the end.
class Reader {
public:
    // The Reader holds a pointer into bytes rather than a copy, so the array must outlive it.
    explicit Reader(const QByteArray& bytes) : data_(bytes.constData()), size_(bytes.size()) {}

    qsizetype remaining() const { return size_ - pos_; }

    bool i32(int32_t& v)
    {
        if (remaining() < 4) return false;
        v = qFromLittleEndian<int32_t>(data_ + pos_);
        pos_ += 4;
        return true;
    }
    bool u32(uint32_t& v)
    {
        if (remaining() < 4) return false;
        v = qFromLittleEndian<uint32_t>(data_ + pos_);
        pos_ += 4;
        return true;
    }
    bool i16(int16_t& v)
    {
        if (remaining() < 2) return false;
        v = qFromLittleEndian<int16_t>(data_ + pos_);
        pos_ += 2;
        return true;
    }
    bool bytes(qsizetype n, QByteArray& out)
    {
        // A negative n is refused, so a length field read as negative can never move the cursor
        // backwards.
        if (n < 0 || remaining() < n) return false;
        out = QByteArray(data_ + pos_, n);
        pos_ += n;
        return true;
    }

private:
    const char* data_;
    qsizetype size_;
    qsizetype pos_ = 0;
};

// Fields are read in exactly the order save_grid_snapshot writes them. On a false return the cell
// may be partly filled, but load_grid_snapshot then discards the whole snapshot.
bool read_cell(Reader& in, GridCell& cell)
{
    int32_t name_length = 0;
    int32_t content_length = 0;
    if (!in.u32(cell.format) || !in.i32(cell.text_colour) || !in.i32(cell.back_colour) ||
        !in.i16(cell.font_height) || !in.i16(cell.cell_inset) || !in.i32(name_length))
        return false;
    // The length is checked before any bytes are taken, so a damaged length cannot request a huge
    // buffer.
    if (name_length < 0 || name_length > kMaxFontNameBytes) return false;
    if (!in.bytes(name_length, cell.font_name) || !in.i32(content_length)) return false;
    // The grid keeps the name in a zeroed slot: it ends at its first zero.
    const qsizetype name_end = cell.font_name.indexOf('\0');
    if (name_end >= 0) cell.font_name.truncate(name_end);
    cell.content.clear();
    // A zero or negative content length consumes no bytes and leaves the content empty.
    if (content_length <= 0) return true;
    if (!in.bytes(content_length, cell.content)) return false;
    if (!is_byte_kind(cell.format)) {
        // A text ends at its first zero byte (normally the last of the m bytes).
        const qsizetype zero = cell.content.indexOf('\0');
        if (zero >= 0) cell.content.truncate(zero);
    }
    return true;
}

}  // namespace

int16_t clamp_scale_percent(int value)
{
    // Examples: -5 gives -2, -1 stays -1, 0 gives 100, 5 gives 20, 150 stays 150, 1500 gives 1000.
    if (value < -2) return -2;
    if (value == 0) return 100;
    if (value >= 1 && value <= 19) return 20;
    if (value > 1000) return 1000;
    return int16_t(value);
}

void join_cells(GridSnapshot& s, int top, int left, int bottom, int right)
{
    // In a 2×2 block, the top-left cell gets Right|Down, the top-right Left|Down, the bottom-left
    // Right|Up and the bottom-right Left|Up. A 1×1 block clears all four merge marks.
    for (int r = top; r <= bottom; ++r) {
        for (int c = left; c <= right; ++c) {
            uint32_t marks = 0;
            if (c > left) marks |= cell_format::kJoinLeft;
            if (c < right) marks |= cell_format::kJoinRight;
            if (r > top) marks |= cell_format::kJoinUp;
            if (r < bottom) marks |= cell_format::kJoinDown;
            GridCell& g = s.cell(r, c);
            g.format = (g.format & ~cell_format::kJoinMask) | marks;
        }
    }
}

void outline_cells(GridSnapshot& s, int top, int left, int bottom, int right)
{
    // Positions outside the grid are skipped. A block at row 0, for example, has no row -1 to
    // receive its shared bottom edge.
    auto set = [&s](int r, int c, uint32_t bit) {
        if (r >= 0 && r < s.row_count() && c >= 0 && c < s.column_count()) s.cell(r, c).format |= bit;
    };
    for (int c = left; c <= right; ++c) {
        set(top, c, cell_format::kEdgeTop);
        set(top - 1, c, cell_format::kEdgeBottom);
        set(bottom, c, cell_format::kEdgeBottom);
        set(bottom + 1, c, cell_format::kEdgeTop);
    }
    for (int r = top; r <= bottom; ++r) {
        set(r, left, cell_format::kEdgeLeft);
        set(r, left - 1, cell_format::kEdgeRight);
        set(r, right, cell_format::kEdgeRight);
        set(r, right + 1, cell_format::kEdgeLeft);
    }
}

QByteArray save_grid_snapshot(const GridSnapshot& s)
{
    const int rows = s.row_count();
    const int columns = s.column_count();
    QByteArray out;
    // This is the size for cells with empty names and contents, so it is a lower bound, not an
    // exact size.
    out.reserve(kHeaderBytes + 4 * (rows + columns) + qsizetype(rows) * columns * kMinCellBytes +
                kPageSetupBytes);
    put32(out, kGridSnapshotMagic);
    put32(out, uint32_t(rows));
    put32(out, uint32_t(columns));
    put32(out, uint32_t(s.fixed_rows));
    put32(out, uint32_t(s.fixed_columns));
    for (int32_t h : s.row_heights) put32(out, uint32_t(h));
    for (int32_t w : s.column_widths) put32(out, uint32_t(w));
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            // A store whose cell list is short writes default cells rather than reading past it.
            const qsizetype index = qsizetype(r) * columns + c;
            // The index uses the column count from column_widths. A cells list longer than rows ×
            // columns simply has its surplus ignored.
            const GridCell cell = index < s.cells.size() ? s.cells[index] : GridCell{};
            put32(out, cell.format);
            put32(out, uint32_t(cell.text_colour));
            put32(out, uint32_t(cell.back_colour));
            put16(out, uint16_t(cell.font_height));
            put16(out, uint16_t(cell.cell_inset));
            // The name as the grid holds it: up to its zero, at most 31 bytes.
            QByteArray name = cell.font_name;
            const qsizetype zero = name.indexOf('\0');
            if (zero >= 0) name.truncate(zero);
            name.truncate(kMaxFontNameBytes);
            put32(out, uint32_t(name.size()));
            out.append(name);
            if (cell.content.isEmpty()) {
                put32(out, 0);
            } else if (is_byte_kind(cell.format)) {
                put32(out, uint32_t(cell.content.size()));
                out.append(cell.content);
            } else {
                // A text is stored with one trailing zero, so "AB" is written as length 3.
                // read_cell then cuts the content at that zero.
                put32(out, uint32_t(cell.content.size() + 1));
                out.append(cell.content);
                out.append('\0');
            }
        }
    }
    const PageSetup& p = s.page_setup;
    for (int32_t m : p.margins) put32(out, uint32_t(m));
    put16(out, uint16_t(p.page_number_position));
    put16(out, uint16_t(p.scale_percent));
    put16(out, uint16_t(p.paper_size));
    put16(out, uint16_t(p.orientation));
    put32(out, uint32_t(p.fill_last_page));
    put32(out, uint32_t(p.print_grid_lines));
    put32(out, uint32_t(p.rows_per_page));
    return out;
}

bool load_grid_snapshot(GridSnapshot& snapshot, const QByteArray& bytes)
{
    if (bytes.isEmpty()) return false;
    Reader in(bytes);
    uint32_t magic = 0;
    if (!in.u32(magic) || magic != kGridSnapshotMagic) return false;
    int32_t rows = 0;
    int32_t columns = 0;
    if (!in.i32(rows) || !in.i32(columns) || rows < 0 || columns < 0) return false;

    GridSnapshot s;
    if (!in.i32(s.fixed_rows) || !in.i32(s.fixed_columns)) return false;
    // Every cell takes at least 24 bytes: counts that cannot fit in what is left are a
    // truncated or damaged file, refused before anything that size is allocated.
    const long long fixed_part = 4LL * rows + 4LL * columns + kPageSetupBytes;
    // Example: 10 rows and 12 columns need 4·10 + 4·12 + 36 = 124 bytes besides the cells.
    if (fixed_part > in.remaining()) return false;
    const long long cell_count = static_cast<long long>(rows) * columns;  // < 2^62
    // Dividing, rather than multiplying cell_count by 24, avoids overflow. For example, 1000 ×
    // 1000 cells need at least 24,000,000 bytes left, or the input is refused before resize.
    if (cell_count > (in.remaining() - fixed_part) / kMinCellBytes) return false;

    s.row_heights.resize(rows);
    for (int32_t& h : s.row_heights)
        if (!in.i32(h)) return false;
    s.column_widths.resize(columns);
    for (int32_t& w : s.column_widths)
        if (!in.i32(w)) return false;
    s.cells.resize(qsizetype(rows) * columns);
    for (GridCell& cell : s.cells)
        if (!read_cell(in, cell)) return false;

    PageSetup& p = s.page_setup;
    for (int32_t& m : p.margins)
        if (!in.i32(m)) return false;
    // The scale is read into a local so that clamp_scale_percent is applied before the value is
    // stored. A saved image therefore does not always reload to an equal snapshot.
    int16_t scale = 0;
    if (!in.i16(p.page_number_position) || !in.i16(scale) || !in.i16(p.paper_size) ||
        !in.i16(p.orientation) || !in.i32(p.fill_last_page) || !in.i32(p.print_grid_lines) ||
        !in.i32(p.rows_per_page))
        return false;
    p.scale_percent = clamp_scale_percent(scale);

    // The caller's snapshot is touched only here, so every failure above leaves it as it was.
    snapshot = std::move(s);
    return true;
}

}  // namespace wf
