#pragma once
// The byte image of a report grid's data source, shared by Wrenfold and stencora through the
// template file. The layout is binding byte for byte (little-endian throughout):
//
//   "SDTW" | R | C | fixed rows | fixed columns | R row heights | C column widths |
//   R x C cell records, row by row | 36-byte page setup
//
// Positions inside a GridSnapshot are 0-based (file order); the report grid built on it
// (platform/report) counts rows and columns from 1. Lengths are in 0.1 mm.
#include <QByteArray>
#include <QList>
#include <cstdint>

namespace wf {

// Bits of GridCell::format.
namespace cell_format {
constexpr uint32_t kAlignmentMask = 0xF;         // 1..9 text/picture placement, 10..14 picture modes
constexpr uint32_t kEdgeLeft = 0x10;
constexpr uint32_t kEdgeTop = 0x20;
constexpr uint32_t kEdgeRight = 0x40;
constexpr uint32_t kEdgeBottom = 0x80;
constexpr uint32_t kEdgeMask = 0xF0;
constexpr uint32_t kDiagonalDown = 0x100;        // top-left to bottom-right
constexpr uint32_t kDiagonalFan = 0x200;         // top-left to the middles of the right and bottom edges
constexpr uint32_t kDiagonalCross = 0x400;       // both diagonals
constexpr uint32_t kDiagonalMask = 0x700;
constexpr uint32_t kBold = 0x800;
constexpr uint32_t kItalic = 0x1000;
constexpr uint32_t kUnderline = 0x2000;
constexpr uint32_t kStrikeout = 0x4000;
constexpr uint32_t kStyleMask = 0x7800;
constexpr int kStyleShift = 11;                  // style flags 1/2/4/8 <-> bits 0x800..0x4000
constexpr uint32_t kKindMask = 0x38000;
constexpr uint32_t kKindText = 0;
constexpr uint32_t kKindPictureBytes = 0x8000;   // image file bytes in the content
constexpr uint32_t kKindHiddenBytes = 0x10000;   // bytes kept but never drawn
constexpr uint32_t kKindPicturePath = 0x20000;   // the text content is an image file path
constexpr uint32_t kJoinLeft = 0x40000;
constexpr uint32_t kJoinUp = 0x80000;
constexpr uint32_t kJoinRight = 0x100000;
constexpr uint32_t kJoinDown = 0x200000;
constexpr uint32_t kJoinMask = 0x3C0000;
constexpr uint32_t kNumberTypeMask = 0x3C00000;  // always 0 here: content shown as plain text
constexpr uint32_t kMasked = 0x4000000;          // text shown as one "*" per byte
}  // namespace cell_format

constexpr uint32_t kGridSnapshotMagic = 0x57544453;  // "SDTW"
constexpr int kMaxFontNameBytes = 31;                // the grid's 32-byte name slot minus its zero
constexpr int kPageSetupBytes = 36;
constexpr int kGridColourDefault = int32_t(0xFF000000);  // back_colour: the grid's own background

// True for the content kinds that hold bytes (0x8000, 0x10000); every other kind holds a text.
constexpr bool is_byte_kind(uint32_t format)
{
    const uint32_t kind = format & cell_format::kKindMask;
    return kind == cell_format::kKindPictureBytes || kind == cell_format::kKindHiddenBytes;
}

struct GridCell {
    uint32_t format = 1;                       // top-left, text
    int32_t text_colour = 0;                   // COLORREF 0x00BBGGRR
    int32_t back_colour = kGridColourDefault;  // COLORREF, or the grid's own background
    int16_t font_height = 40;                  // LOGFONT height in 0.1 mm
    int16_t cell_inset = 9;                    // inner margin on all four sides
    QByteArray font_name;                      // GBK, 0..31 bytes, no zero; empty means "宋体"
    // A text cell: its GBK bytes without the terminating zero (empty = no content).
    // A byte-kind cell: the stored bytes as they are.
    QByteArray content;

    bool operator==(const GridCell&) const = default;
};

struct PageSetup {
    int32_t margins[4] = {230, 230, 230, 230};  // left, top, right, bottom
    int16_t page_number_position = 0;  // 0 none, 1-3 top left/centre/right, 4-6 bottom
    int16_t scale_percent = 100;       // -1 fit to width, -2 fit only when too wide, 20..1000
    int16_t paper_size = 0;            // Windows paper code; 0 the printer's default
    int16_t orientation = 1;           // 1 portrait, 2 landscape
    int32_t fill_last_page = 0;
    int32_t print_grid_lines = 0;
    int32_t rows_per_page = 0;         // 0 breaks by the page height

    bool operator==(const PageSetup&) const = default;
};

// The read rule of the scale: below -2 gives -2, 0 gives 100, 1..19 give 20, above 1000 gives 1000.
int16_t clamp_scale_percent(int value);

struct GridSnapshot {
    int32_t fixed_rows = 0;
    int32_t fixed_columns = 0;
    QList<int32_t> row_heights;    // one per row
    QList<int32_t> column_widths;  // one per column
    QList<GridCell> cells;         // row by row, row_heights.size() x column_widths.size()
    PageSetup page_setup;

    int row_count() const { return int(row_heights.size()); }
    int column_count() const { return int(column_widths.size()); }
    // 0-based; the caller keeps row and column inside the grid.
    GridCell& cell(int row, int column) { return cells[qsizetype(row) * column_count() + column]; }
    const GridCell& cell(int row, int column) const
    {
        return cells[qsizetype(row) * column_count() + column];
    }

    bool operator==(const GridSnapshot&) const = default;
};

// Merges and borders as the grid draws them, on 0-based inclusive blocks inside the snapshot.
// join_cells clears the block's four merge marks and sets them anew (the first cell of a row
// joined to the right, inner cells both ways, the last to the left; likewise down a column).
// outline_cells sets the block's four outer edge lines, and the matching edge of each cell just
// outside it, so that a shared line is set on both cells.
void join_cells(GridSnapshot& snapshot, int top, int left, int bottom, int right);
void outline_cells(GridSnapshot& snapshot, int top, int left, int bottom, int right);

// The byte image of a snapshot. A font name ends at its first zero and is cut to 31 bytes, so
// that every image this writes is one the reader accepts.
QByteArray save_grid_snapshot(const GridSnapshot& snapshot);

// Reads a byte image into snapshot. Returns false, leaving snapshot untouched, for empty input,
// a wrong magic, a negative row or column count, a font-name length outside 0..31, input that
// ends before the page setup is complete, or counts whose cells cannot fit in the input.
// Bytes after the page setup are ignored. The scale is clamped by clamp_scale_percent.
bool load_grid_snapshot(GridSnapshot& snapshot, const QByteArray& bytes);

}  // namespace wf
