/*
 * Tests for ReportGrid, whose rows and columns count from 1 and where any position outside the
 * grid is ignored. Each test builds a grid, often through fill_labelled, changes it and reads the
 * result back through text, the format bits of cell(), save() or a GridSnapshot. The cases cover
 * row insertion, merges, borders, the normalising of cell attributes and print settings, and loads
 * that must either replace the whole grid or leave it as it was.
 */
#include "platform/report/report_grid.h"

#include "platform/text/text.h"

#include <gtest/gtest.h>

#include <vector>

using namespace wf;
namespace cf = wf::cell_format;

namespace {

// rows x columns, each cell holding "r,c" so that moves are visible.
void fill_labelled(ReportGrid& g, int rows, int columns)
{
    // Row r gets height 50 + r, so a height tells which row it came from. For example, row 2 has
    // 52, which the insert test expects on the new rows.
    g.set_size(rows, columns);
    for (int r = 1; r <= rows; ++r) {
        g.set_row_height(r, 50 + r);
        for (int c = 1; c <= columns; ++c) g.set_text(r, c, QStringLiteral("%1,%2").arg(r).arg(c));
    }
}

// Both helpers dereference cell() without checking it, and cell() gives nullptr outside the grid,
// so they need positions inside it.
uint32_t joins(const ReportGrid& g, int r, int c) { return g.cell(r, c)->format & cf::kJoinMask; }
uint32_t edges(const ReportGrid& g, int r, int c) { return g.cell(r, c)->format & cf::kEdgeMask; }

}  // namespace

TEST(ReportGrid, CountsFromOneAndIgnoresPositionsOutside)
{
    ReportGrid g;
    fill_labelled(g, 2, 3);
    EXPECT_EQ(g.text(1, 1), "1,1");
    EXPECT_EQ(g.text(2, 3), "2,3");
    // The saved image is compared after the loop, which shows that no call on an outside position
    // changed anything.
    const QByteArray before = g.save();
    // Row 0, column 0, one past the last row of 2, one past the last column of 3, and negatives.
    for (auto [r, c] : std::vector<std::pair<int, int>>{{0, 1}, {1, 0}, {3, 1}, {1, 4}, {-1, -1}}) {
        SCOPED_TRACE(QStringLiteral("%1,%2").arg(r).arg(c).toStdString());
        EXPECT_FALSE(g.set_text(r, c, "x"));
        EXPECT_FALSE(g.set_bytes(r, c, "x"));
        g.set_alignment(r, c, 5);
        g.set_font_name(r, c, "黑体");
        g.set_style_flags(r, c, 15);
        EXPECT_EQ(g.text(r, c), QString());
        EXPECT_EQ(g.alignment(r, c), 0);
        EXPECT_EQ(g.cell(r, c), nullptr);
    }
    EXPECT_EQ(g.save(), before);
}

TEST(ReportGrid, ContentKindDecidesTextOrBytes)
{
    ReportGrid g;
    g.set_size(1, 4);
    g.set_content_kind(1, 2, cf::kKindPictureBytes);
    g.set_content_kind(1, 3, cf::kKindHiddenBytes);
    g.set_content_kind(1, 4, cf::kKindPicturePath);

    EXPECT_TRUE(g.set_text(1, 1, "宋体 abc"));
    // The text is held as GBK bytes, and text() converts it back.
    EXPECT_EQ(g.cell(1, 1)->content, to_gbk("宋体 abc"));  // stored as GBK
    EXPECT_EQ(g.text(1, 1), "宋体 abc");
    EXPECT_FALSE(g.set_bytes(1, 1, "png"));
    EXPECT_EQ(g.bytes(1, 1), QByteArray());

    // The length is given as 5, so the trailing zero byte is part of the content.
    EXPECT_TRUE(g.set_bytes(1, 2, QByteArray("\x89PNG\0", 5)));
    EXPECT_EQ(g.bytes(1, 2), QByteArray("\x89PNG\0", 5));
    EXPECT_EQ(g.text(1, 2), QString());  // a picture cell has no text
    EXPECT_FALSE(g.set_text(1, 2, "text"));
    EXPECT_EQ(g.bytes(1, 2), QByteArray("\x89PNG\0", 5));

    // A hidden-bytes cell takes only bytes, and a picture-path cell takes only text.
    EXPECT_TRUE(g.set_bytes(1, 3, "kept"));
    EXPECT_FALSE(g.set_text(1, 3, "text"));
    EXPECT_TRUE(g.set_text(1, 4, "/tmp/qr.png"));  // a path picture takes its path as text
    EXPECT_FALSE(g.set_bytes(1, 4, "png"));

    // Empty text and empty bytes are no content: m = 0 in the file.
    EXPECT_TRUE(g.set_text(1, 1, QString()));
    EXPECT_TRUE(g.set_bytes(1, 2, QByteArray()));
    // Snapshot cells count from zero, so back.cell(0, 0) is grid cell (1, 1).
    GridSnapshot back;
    ASSERT_TRUE(load_grid_snapshot(back, g.save()));
    EXPECT_TRUE(back.cell(0, 0).content.isEmpty());
    EXPECT_TRUE(back.cell(0, 1).content.isEmpty());
    EXPECT_EQ(back.cell(0, 2).content, "kept");
}

TEST(ReportGrid, InsertRowsShiftsCellsMergesAndCurrentRow)
{
    ReportGrid g;
    fill_labelled(g, 4, 3);
    g.set_fixed_rows(1);
    ASSERT_TRUE(g.merge(3, 1, 4, 2));  // a block below the insert
    g.set_current_row(3);

    // Two rows are inserted at 3. Old rows 3 and 4 become 5 and 6, and the merged block
    // (3,1)-(4,2) moves to (5,1)-(6,2). The current row goes from 3 to 5, and the single fixed row
    // stays because the insert falls below it.
    ASSERT_TRUE(g.insert_rows(3, 2));
    EXPECT_EQ(g.row_count(), 6);
    EXPECT_EQ(g.text(2, 1), "2,1");
    EXPECT_EQ(g.text(3, 1), QString());
    EXPECT_EQ(g.text(4, 3), QString());
    EXPECT_EQ(g.text(5, 1), "3,1");
    EXPECT_EQ(g.text(6, 3), "4,3");
    EXPECT_EQ(joins(g, 5, 1), cf::kJoinRight | cf::kJoinDown);
    EXPECT_EQ(joins(g, 6, 2), cf::kJoinLeft | cf::kJoinUp);
    EXPECT_EQ(joins(g, 3, 1), 0u);
    EXPECT_EQ(*g.cell(3, 1), GridCell{});
    // Both new rows copy row 2's height of 52, and the moved row 3 keeps its 53.
    EXPECT_EQ(g.row_height(3), 52);  // the height of the row above
    EXPECT_EQ(g.row_height(4), 52);
    EXPECT_EQ(g.row_height(5), 53);
    EXPECT_EQ(g.current_row(), 5);
    EXPECT_EQ(g.fixed_rows(), 1);
}

TEST(ReportGrid, InsertRowsPositions)
{
    struct Case {
        int position;
        bool accepted;
        int fixed_after;
    };
    // 3 rows, 2 of them fixed.
    const std::vector<Case> cases = {
        {-1, false, 2}, {0, false, 2}, {1, true, 3}, {2, true, 3},
        {3, true, 2},   {4, true, 2},  {5, false, 2},
    };
    // With 3 rows, positions 1 to 4 are accepted, 4 meaning after the last row. An insert at 1 or
    // 2, among the 2 fixed rows, makes 3 fixed rows, while one at 3 or 4 leaves 2.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        ReportGrid g;
        fill_labelled(g, 3, 2);
        g.set_fixed_rows(2);
        EXPECT_EQ(g.insert_rows(c.position), c.accepted);
        EXPECT_EQ(g.row_count(), c.accepted ? 4 : 3);
        EXPECT_EQ(g.fixed_rows(), c.fixed_after);
        if (c.accepted) {
            EXPECT_EQ(g.text(c.position, 1), QString());
        }
    }
    // With no row above it, the new row takes the default height, and it becomes the current row.
    ReportGrid empty;
    empty.set_size(0, 3);
    ASSERT_TRUE(empty.insert_rows(1));
    EXPECT_EQ(empty.row_height(1), kDefaultRowHeight);
    EXPECT_EQ(empty.current_row(), 1);
}

TEST(ReportGrid, MergeMarks)
{
    ReportGrid g;
    g.set_size(4, 5);
    // Each cell is marked toward its neighbours in the block. Cell 2 joins right, cell 4 joins
    // left, and cell 3 carries both: 0x140000 is 0x100000 plus 0x40000.
    ASSERT_TRUE(g.merge_row(1, 2, 4));
    EXPECT_EQ(joins(g, 1, 1), 0u);
    EXPECT_EQ(joins(g, 1, 2), 0x100000u);
    EXPECT_EQ(joins(g, 1, 3), 0x140000u);
    EXPECT_EQ(joins(g, 1, 4), 0x40000u);
    EXPECT_EQ(joins(g, 1, 5), 0u);

    ASSERT_TRUE(g.merge(2, 1, 4, 1));
    // The vertical block has the same pattern on its down and up marks: the middle cell is
    // 0x200000 plus 0x80000.
    EXPECT_EQ(joins(g, 2, 1), 0x200000u);
    EXPECT_EQ(joins(g, 3, 1), 0x280000u);
    EXPECT_EQ(joins(g, 4, 1), 0x80000u);

    ASSERT_TRUE(g.merge(2, 3, 3, 4));
    // Each corner of the 2x2 block combines one horizontal and one vertical mark. 0x300000 at the
    // top left matches kJoinRight | kJoinDown from the insert test.
    EXPECT_EQ(joins(g, 2, 3), 0x300000u);
    EXPECT_EQ(joins(g, 2, 4), 0x240000u);
    EXPECT_EQ(joins(g, 3, 3), 0x180000u);
    EXPECT_EQ(joins(g, 3, 4), 0xC0000u);

    // A new merge clears the old marks of its range first; other bits stay.
    g.set_alignment(1, 3, 6);
    // A one-cell merge is accepted and only clears the marks, while the alignment bits stay.
    ASSERT_TRUE(g.merge(1, 3, 1, 3));
    EXPECT_EQ(joins(g, 1, 3), 0u);
    EXPECT_EQ(g.alignment(1, 3), 6);

    // These are refused: column 6 in a grid of 5, a reversed column range 4..3, and row 0.
    EXPECT_FALSE(g.merge(1, 4, 1, 6));
    EXPECT_FALSE(g.merge(1, 4, 1, 3));
    EXPECT_FALSE(g.merge(0, 1, 1, 1));
}

TEST(ReportGrid, OuterBorderAlsoMarksTheNeighbours)
{
    ReportGrid g;
    g.set_size(4, 5);
    // The block is rows 2-3 and columns 2-4. Its own border cells get the edges they face outward,
    // and each cell just outside gets the edge facing the block. Cells that touch it only
    // diagonally, such as (1,1), get nothing.
    ASSERT_TRUE(g.draw_outer_border(2, 2, 3, 4));
    EXPECT_EQ(edges(g, 2, 2), cf::kEdgeLeft | cf::kEdgeTop);
    EXPECT_EQ(edges(g, 2, 3), cf::kEdgeTop);
    EXPECT_EQ(edges(g, 2, 4), cf::kEdgeTop | cf::kEdgeRight);
    EXPECT_EQ(edges(g, 3, 2), cf::kEdgeLeft | cf::kEdgeBottom);
    EXPECT_EQ(edges(g, 3, 4), cf::kEdgeRight | cf::kEdgeBottom);
    EXPECT_EQ(edges(g, 1, 3), cf::kEdgeBottom);  // above
    EXPECT_EQ(edges(g, 4, 3), cf::kEdgeTop);     // below
    EXPECT_EQ(edges(g, 2, 1), cf::kEdgeRight);   // left
    EXPECT_EQ(edges(g, 3, 5), cf::kEdgeLeft);    // right
    EXPECT_EQ(edges(g, 1, 1), 0u);               // corners untouched

    // A block at the grid's edge has no outside neighbours to mark.
    ReportGrid whole;
    whole.set_size(1, 1);
    ASSERT_TRUE(whole.draw_outer_border(1, 1, 1, 1));
    // A lone cell gets all four edges. A block reaching row 2 of a one-row grid is refused.
    EXPECT_EQ(edges(whole, 1, 1), cf::kEdgeMask);
    EXPECT_FALSE(whole.draw_outer_border(1, 1, 2, 1));
}

TEST(ReportGrid, CellAttributesFollowTheGridsRules)
{
    ReportGrid g;
    g.set_size(1, 1);
    // The pairs are set value and value read back. 0 and 15 read as 1, 0x16 reads as 6, and 1, 5,
    // 9 and 12 are kept.
    const std::vector<std::pair<int, int>> alignments = {{0, 1}, {1, 1}, {5, 5}, {9, 9}, {12, 12}, {15, 1}, {0x16, 6}};
    for (auto [set, read] : alignments) {
        g.set_alignment(1, 1, set);
        EXPECT_EQ(g.alignment(1, 1), read) << set;
    }

    // Names are kept from 1 to 30 GBK bytes; empty or 31 bytes and more become 宋体.
    const std::vector<std::pair<QString, QString>> names = {
        {"黑体", "黑体"},
        {"", "宋体"},
        {QString(30, 'a'), QString(30, 'a')},
        {QString(31, 'a'), "宋体"},
        {QString(15, QChar(0x5B8B)), QString(15, QChar(0x5B8B))},  // 30 bytes
        {QString(16, QChar(0x5B8B)), "宋体"},                       // 32 bytes
    };
    for (const auto& [set, read] : names) {
        g.set_font_name(1, 1, set);
        EXPECT_EQ(g.font_name(1, 1), read) << set.toStdString();
    }

    // Flags 1 and 4 give bold and underline, and 2 and 8 give italic and strikeout. Flag 16 is
    // dropped, both from style_flags and from the format bits.
    g.set_style_flags(1, 1, 1 | 4);
    EXPECT_EQ(g.cell(1, 1)->format & cf::kStyleMask, cf::kBold | cf::kUnderline);
    g.set_style_flags(1, 1, 2 | 8 | 16);
    EXPECT_EQ(g.style_flags(1, 1), 2 | 8);
    EXPECT_EQ(g.cell(1, 1)->format & cf::kStyleMask, cf::kItalic | cf::kStrikeout);

    g.set_font_size(1, 1, 55);
    EXPECT_EQ(g.font_size(1, 1), 55);
    // A negative inset of -4 reads back as 9, while 3 is kept.
    g.set_cell_inset(1, 1, -4);
    EXPECT_EQ(g.cell(1, 1)->cell_inset, 9);
    g.set_cell_inset(1, 1, 3);
    EXPECT_EQ(g.cell(1, 1)->cell_inset, 3);
}

TEST(ReportGrid, PaperIndexMapping)
{
    // The pairs are paper index and paper code. Index 17, negatives and 999 give code 0. From 1000
    // up, these cases give the index minus 999: 1000 gives 1, 1020 gives 21 and 1255 gives 256.
    const std::vector<std::pair<int, int>> cases = {
        {0, 0},  {1, 8},   {2, 9},   {3, 11},  {4, 12},   {5, 13},  {6, 15},  {7, 93},
        {8, 94}, {9, 1},   {10, 5},  {11, 7},  {12, 6},   {13, 3},  {14, 18}, {15, 4},
        {16, 14}, {17, 0}, {-1, 0},  {999, 0}, {1000, 1}, {1020, 21}, {1255, 256},
    };
    for (auto [index, code] : cases) {
        SCOPED_TRACE(index);
        EXPECT_EQ(paper_code_from_index(index), code);
        ReportGrid g;
        GridPrintSettings s = g.print_settings();
        s.paper_index = index;
        g.set_print_settings(s);
        EXPECT_EQ(g.page_setup().paper_size, code);
        // Reading the settings back gives an index that maps to the same paper.
        EXPECT_EQ(paper_code_from_index(g.print_settings().paper_index), code);
    }
}

TEST(ReportGrid, PrintSettingsReplaceOnlyTheirFields)
{
    ReportGrid g;
    PageSetup p;
    p.page_number_position = 6;
    p.scale_percent = 80;
    p.fill_last_page = 1;
    p.print_grid_lines = 1;
    p.rows_per_page = 20;
    g.set_page_setup(p);

    GridPrintSettings s = g.print_settings();
    EXPECT_EQ(s.landscape, 0);
    EXPECT_EQ(s.scale_percent, 80);
    s.paper_index = 2;
    s.landscape = 1;
    // Negative margins become 0, and 100 and 150 are kept. The PageSetup fields that
    // GridPrintSettings lacks, such as rows_per_page and fill_last_page, survive the call.
    s.margin_left = -10;
    s.margin_top = 100;
    s.margin_right = 150;
    s.margin_bottom = -1;
    g.set_print_settings(s);

    const PageSetup& q = g.page_setup();
    EXPECT_EQ(q.paper_size, 9);
    // Landscape 1 gives orientation 2, and the loop below shows that 0, 2 and -1 all give 1.
    EXPECT_EQ(q.orientation, 2);
    EXPECT_EQ(q.margins[0], 0);
    EXPECT_EQ(q.margins[1], 100);
    EXPECT_EQ(q.margins[2], 150);
    EXPECT_EQ(q.margins[3], 0);
    EXPECT_EQ(q.page_number_position, 6);
    EXPECT_EQ(q.scale_percent, 80);
    EXPECT_EQ(q.fill_last_page, 1);
    EXPECT_EQ(q.print_grid_lines, 1);
    EXPECT_EQ(q.rows_per_page, 20);

    for (int flag : {0, 2, -1}) {
        s.landscape = flag;
        g.set_print_settings(s);
        EXPECT_EQ(g.page_setup().orientation, 1) << flag;
    }
    // A scale of 5 is raised to 20.
    s.scale_percent = 5;
    g.set_print_settings(s);
    EXPECT_EQ(g.page_setup().scale_percent, 20);
}

TEST(ReportGrid, LoadReplacesEverythingOrNothing)
{
    ReportGrid g;
    fill_labelled(g, 3, 2);
    const QByteArray image = g.save();

    ReportGrid other;
    other.set_size(1, 1);
    other.set_text(1, 1, "old");
    QByteArray damaged = image;
    // One changed byte at offset 3, or one byte cut from the end, makes load fail, and the grid
    // keeps "old".
    damaged[3] = 'X';
    EXPECT_FALSE(other.load(damaged));
    EXPECT_FALSE(other.load(image.left(image.size() - 1)));
    EXPECT_EQ(other.text(1, 1), "old");

    ASSERT_TRUE(other.load(image));
    EXPECT_EQ(other.row_count(), 3);
    EXPECT_EQ(other.text(3, 2), "3,2");
    // After a load the current row is 1, and a second save reproduces the image byte for byte.
    EXPECT_EQ(other.current_row(), 1);
    EXPECT_EQ(other.save(), image);
}

TEST(ReportGrid, SetSizeKeepsCells)
{
    ReportGrid g;
    fill_labelled(g, 2, 2);
    g.set_size(3, 4);
    EXPECT_EQ(g.text(2, 2), "2,2");
    EXPECT_EQ(g.text(3, 4), QString());
    EXPECT_EQ(g.column_width(4), kDefaultColumnWidth);
    EXPECT_EQ(g.row_height(3), kDefaultRowHeight);
    // Shrinking keeps cell (1,1) and drops everything outside, so the snapshot holds a single
    // cell.
    g.set_size(1, 1);
    EXPECT_EQ(g.text(1, 1), "1,1");
    EXPECT_EQ(g.snapshot().cells.size(), 1);
}
