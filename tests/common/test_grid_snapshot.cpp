/*
 * Tests the binary grid snapshot format, which save_grid_snapshot writes and load_grid_snapshot
 * reads back into a grid. An image holds the magic "SDTW" and four 32-bit little-endian header
 * words, the first two being the row and column counts. Row heights, column widths, one record per
 * cell and a 36-byte page setup follow. Helpers build a one-cell image and cut out its cell
 * record, so tests can compare exact bytes and patch fields at known offsets. Read tests cover
 * scale clamping, zero-ended text and names, and refused input that must leave the target grid
 * unchanged.
 */
#include "common/grid_snapshot.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <string>
#include <vector>

using namespace wf;
namespace cf = wf::cell_format;

namespace {

// Decodes hex digits into raw bytes, so each expected field's little-endian bytes can be read off
// the literal.
QByteArray hex(const char* text) { return QByteArray::fromHex(text); }

// The 36 bytes of a page setup with every default.
const char* kDefaultPageSetupHex =
    "e6000000e6000000e6000000e6000000"  // margins 230
    "0000"                              // no page number
    "6400"                              // scale 100
    "0000"                              // printer's default paper
    "0100"                              // portrait
    "00000000" "00000000" "00000000";   // fill last page, grid lines, rows per page

// A snapshot that uses every field, for round trips and for the damaged-file table.
GridSnapshot rich_snapshot()
{
    // Three rows by two columns, hence six cells.
    GridSnapshot s;
    s.fixed_rows = 1;
    s.fixed_columns = 2;
    // A negative height is kept as it is: the round trip expects -5 back unchanged.
    s.row_heights = {80, 60, -5};
    s.column_widths = {150, 300};
    s.cells.resize(6);
    s.cell(0, 0).content = "\xb1\xea\xcc\xe2";  // 标题
    s.cell(0, 0).format = 5 | cf::kBold | cf::kJoinRight | cf::kEdgeTop;
    s.cell(0, 0).font_name = "\xcb\xce\xcc\xe5";  // 宋体
    s.cell(0, 0).font_height = 60;
    s.cell(0, 1).format = 5 | cf::kJoinLeft;
    s.cell(1, 0).content = "$\xbd\xf0\xb6\xee";  // $金额
    s.cell(1, 0).format = 6 | cf::kMasked | cf::kDiagonalCross | cf::kItalic | cf::kUnderline;
    s.cell(1, 0).text_colour = 0x0000FF;
    s.cell(1, 0).back_colour = 0x00FFEECC;
    s.cell(1, 0).cell_inset = -3;
    s.cell(1, 1).format = 10 | cf::kKindPictureBytes;
    s.cell(1, 1).content = QByteArray("\x89PNG\0\0\x01\x02", 8);  // bytes keep their zeros
    s.cell(2, 0).format = cf::kKindHiddenBytes;
    s.cell(2, 0).content = QByteArray(3, '\0');
    // 31 bytes is the longest face name the format keeps: the writer cuts longer names to 31, and
    // a stored length of 32 is refused on read.
    s.cell(2, 1).font_name = QByteArray(31, 'F');
    s.cell(2, 1).font_height = -120;
    s.page_setup.margins[0] = 100;
    s.page_setup.margins[3] = 0;
    s.page_setup.page_number_position = 5;
    // -1 lies inside the range the reader keeps for the scale, so it survives the round trip;
    // values below -2 would read back as -2.
    s.page_setup.scale_percent = -1;
    s.page_setup.paper_size = 9;
    s.page_setup.orientation = 2;
    s.page_setup.fill_last_page = 1;
    s.page_setup.print_grid_lines = 1;
    s.page_setup.rows_per_page = 12;
    return s;
}

// A 1 x 1 grid holding cell; heights and widths 60 and 200.
QByteArray one_cell_image(const GridCell& cell)
{
    // Every other field keeps its default, so the 28 bytes before the cell record are the same in
    // every image this helper makes.
    GridSnapshot s;
    s.row_heights = {60};
    s.column_widths = {200};
    s.cells = {cell};
    return save_grid_snapshot(s);
}

// The cell record of a 1 x 1 image: after the 20-byte header, one height and one width.
QByteArray cell_record(const QByteArray& image) { return image.mid(28, image.size() - 28 - 36); }

void put32(QByteArray& b, qsizetype at, int32_t v)
{
    // Writes v as four little-endian bytes starting at at, the byte order of the format's 32-bit
    // fields; at + 4 must not pass the end of b.
    for (int i = 0; i < 4; ++i) b[at + i] = char((uint32_t(v) >> (8 * i)) & 0xFF);
}

}  // namespace

TEST(GridSnapshotFormat, EmptyGridIs56Bytes)
{
    // With no rows and no columns, the image is the magic, four zero header words and the default
    // page setup: 4 + 16 + 36 = 56 bytes.
    const QByteArray image = save_grid_snapshot(GridSnapshot{});
    EXPECT_EQ(image, QByteArray("SDTW") + hex("00000000" "00000000" "00000000" "00000000") +
                         hex(kDefaultPageSetupHex));
    EXPECT_EQ(image.size(), 56);

    // Loading into a filled grid shows that a successful load replaces every field rather than
    // merging with what was there.
    GridSnapshot back = rich_snapshot();
    ASSERT_TRUE(load_grid_snapshot(back, image));
    EXPECT_EQ(back, GridSnapshot{});
}

TEST(GridSnapshotFormat, CellRecordsByteForByte)
{
    struct Case {
        const char* name;
        GridCell cell;
        QByteArray record;
    };
    GridCell abc;
    abc.content = "abc";
    GridCell song;
    song.font_name = "\xcb\xce\xcc\xe5";  // 宋体 in GBK
    GridCell picture;
    picture.format = cf::kKindPictureBytes | 12;
    picture.content = QByteArray("\x00\x01\x02", 3);
    GridCell odd;
    // Only the stored word matters here: 0x04000A85 appears byte-reversed as 850a0004 in the
    // record.
    odd.format = 0x04000A85;  // masked, bold... as a whole word
    odd.text_colour = -1;
    odd.back_colour = 0x00123456;
    odd.font_height = -2;
    odd.cell_inset = 0;

    // Record layout, read from these bytes: a 32-bit format word, a 32-bit text colour, a 32-bit
    // back colour, a 16-bit font height (default 0x28 = 40), a 16-bit cell inset (default 9), the
    // face-name length n and n bytes, then the content length m and m bytes. Text is written with
    // its closing zero (m = 4 for "abc"); picture bytes and face names are written without one.
    const std::vector<Case> cases = {
        {"default cell", GridCell{},
         hex("01000000" "00000000" "000000ff" "2800" "0900" "00000000" "00000000")},
        {"text abc", abc,
         hex("01000000" "00000000" "000000ff" "2800" "0900" "00000000" "04000000" "61626300")},
        {"face name 宋体", song,
         hex("01000000" "00000000" "000000ff" "2800" "0900" "04000000" "cbcecce5" "00000000")},
        {"picture bytes without a zero", picture,
         hex("0c800000" "00000000" "000000ff" "2800" "0900" "00000000" "03000000" "000102")},
        {"every fixed field", odd,
         hex("850a0004" "ffffffff" "56341200" "feff" "0000" "00000000" "00000000")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray image = one_cell_image(c.cell);
        EXPECT_EQ(cell_record(image).toHex(), c.record.toHex());
        // The header words of a 1 x 1 grid are 1, 1, 0, 0, followed by the height 0x3c = 60 and
        // the width 0xc8 = 200.
        EXPECT_EQ(image.left(28).toHex(),
                  (QByteArray("SDTW") + hex("01000000" "01000000" "00000000" "00000000"
                                            "3c000000" "c8000000")).toHex());
        GridSnapshot back;
        ASSERT_TRUE(load_grid_snapshot(back, image));
        EXPECT_EQ(back.cell(0, 0), c.cell);
    }
}

TEST(GridSnapshotFormat, DefaultCellIs24Bytes)
{
    EXPECT_EQ(cell_record(one_cell_image(GridCell{})).size(), 24);
}

TEST(GridSnapshotFormat, PageSetupFieldsInOrder)
{
    GridSnapshot s;
    PageSetup& p = s.page_setup;
    p.margins[0] = 1;
    p.margins[1] = 2;
    p.margins[2] = 3;
    p.margins[3] = 4;
    p.page_number_position = 5;
    p.scale_percent = 150;
    p.paper_size = 9;
    p.orientation = 2;
    p.fill_last_page = 1;
    p.print_grid_lines = 1;
    p.rows_per_page = 7;
    // mid(20) skips the magic and the header of an empty grid, leaving only the 36 page-setup
    // bytes; 150 shows as 9600 because the 16-bit fields are little-endian.
    EXPECT_EQ(save_grid_snapshot(s).mid(20).toHex(),
              hex("01000000020000000300000004000000" "0500" "9600" "0900" "0200"
                  "01000000" "01000000" "07000000").toHex());
}

TEST(GridSnapshotFormat, RoundTripKeepsEveryField)
{
    const GridSnapshot s = rich_snapshot();
    const QByteArray image = save_grid_snapshot(s);
    GridSnapshot back;
    ASSERT_TRUE(load_grid_snapshot(back, image));
    EXPECT_EQ(back, s);
    // Saving what was loaded must give the same bytes, so the reader drops nothing the writer puts
    // out.
    EXPECT_EQ(save_grid_snapshot(back), image);
}

TEST(GridSnapshotFormat, WriterCutsFaceNamesAsTheGridHoldsThem)
{
    struct Case {
        const char* name;
        QByteArray font_name;
        const char* length;  // n, little-endian hex
        QByteArray read_back;
    };
    // The written length n matches what the grid holds: 40 bytes become n = 0x1f = 31, and an
    // embedded zero ends the name at 5 bytes.
    const Case cases[] = {
        {"over 31 bytes", QByteArray(40, 'x'), "1f000000", QByteArray(31, 'x')},
        {"ends at its zero", QByteArray("Arial\0xyz", 9), "05000000", QByteArray("Arial")},
    };
    for (const Case& c : cases) {
        GridCell cell;
        cell.font_name = c.font_name;
        const QByteArray record = cell_record(one_cell_image(cell));
        // Offset 16 in the record is the face-name length, which follows the format word, the two
        // colours, the height and the inset.
        EXPECT_EQ(record.mid(16, 4).toHex(), c.length) << c.name;
        GridSnapshot back;
        ASSERT_TRUE(load_grid_snapshot(back, one_cell_image(cell))) << c.name;
        EXPECT_EQ(back.cell(0, 0).font_name, c.read_back) << c.name;
    }
}

TEST(GridSnapshotRead, ScaleIsClampedWhenRead)
{
    // Pairs of stored and read scale: values below -2 read as -2, 0 reads as 100, 1 to 19 read as
    // 20, and values above 1000 read as 1000. The values -2, -1 and 20 to 1000 are kept.
    const std::vector<std::pair<int, int>> cases = {
        {-32768, -2}, {-3, -2}, {-2, -2}, {-1, -1}, {0, 100}, {1, 20}, {5, 20},
        {19, 20},     {20, 20}, {150, 150}, {1000, 1000}, {1001, 1000}, {2000, 1000},
    };
    for (auto [stored, read] : cases) {
        SCOPED_TRACE(stored);
        QByteArray image = save_grid_snapshot(GridSnapshot{});
        // Offset 20 + 18 is the scale's low byte: in the page setup of an empty grid, 16 margin
        // bytes and the 2-byte page-number position come first.
        image[20 + 18] = char(stored & 0xFF);
        image[20 + 19] = char((stored >> 8) & 0xFF);
        GridSnapshot back;
        ASSERT_TRUE(load_grid_snapshot(back, image));
        EXPECT_EQ(back.page_setup.scale_percent, read);
    }
}

TEST(GridSnapshotRead, TextContentEndsAtItsFirstZero)
{
    struct Case {
        const char* name;
        uint32_t format;
        QByteArray stored;  // the m content bytes
        QByteArray read;
    };
    // Plain text and picture paths stop at their first zero; picture bytes and hidden bytes keep
    // all m stored bytes.
    const std::vector<Case> cases = {
        {"zero inside a text", 1, QByteArray("ab\0cd\0", 6), "ab"},
        {"text without its zero", 1, "abc", "abc"},
        {"picture path is a text", 1 | cf::kKindPicturePath, QByteArray("/a.png\0", 7), "/a.png"},
        {"picture bytes keep zeros", 1 | cf::kKindPictureBytes, QByteArray("ab\0cd\0", 6),
         QByteArray("ab\0cd\0", 6)},
        {"hidden bytes keep zeros", 1 | cf::kKindHiddenBytes, QByteArray("\0\0", 2),
         QByteArray("\0\0", 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GridCell cell;
        cell.format = c.format;
        QByteArray image = one_cell_image(cell);
        // Replace the empty content (m = 0, at record offset 20) by the stored bytes.
        QByteArray content(4, '\0');
        put32(content, 0, int32_t(c.stored.size()));
        content += c.stored;
        // The default record's m field runs from 28 + 20 to 28 + 24; splicing a new length and its
        // bytes in there keeps the rest of the image, the page setup included, intact behind it.
        image = image.left(28 + 20) + content + image.mid(28 + 24);
        GridSnapshot back;
        ASSERT_TRUE(load_grid_snapshot(back, image));
        EXPECT_EQ(back.cell(0, 0).content, c.read);
    }
}

// A snapshot written by hand (or by another program) may keep the face name in its whole
// zeroed slot (at most 31 bytes): the name ends at its first zero.
TEST(GridSnapshotRead, FaceNameEndsAtItsFirstZero)
{
    struct Case {
        const char* name;
        QByteArray stored;  // the n name bytes
        QByteArray read;
    };
    const std::vector<Case> cases = {
        {"zero-padded slot", QByteArray("\xcb\xce\xcc\xe5") + QByteArray(27, '\0'), "\xcb\xce\xcc\xe5"},
        {"zero, then left-overs", QByteArray("Arial\0Bold\0", 11), "Arial"},
        {"only zeros", QByteArray(31, '\0'), QByteArray()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray image = one_cell_image(GridCell{});
        // Replace the empty name (n = 0, at record offset 16) by the stored bytes.
        QByteArray name(4, '\0');
        put32(name, 0, int32_t(c.stored.size()));
        name += c.stored;
        // The empty name's n field is bytes 16 to 20 of the record; the spliced field moves the
        // content length and the page setup back by the size of the name.
        image = image.left(28 + 16) + name + image.mid(28 + 20);
        GridSnapshot back;
        ASSERT_TRUE(load_grid_snapshot(back, image));
        EXPECT_EQ(back.cell(0, 0).font_name, c.read);
        EXPECT_TRUE(back.cell(0, 0).content.isEmpty());
    }
}

TEST(GridSnapshotRead, NegativeContentLengthMeansNoContent)
{
    QByteArray image = one_cell_image(GridCell{});
    // A negative m reads as no content and, unlike a negative face-name length, is not refused;
    // reading then goes on with the page setup.
    put32(image, 28 + 20, -7);
    GridSnapshot back;
    ASSERT_TRUE(load_grid_snapshot(back, image));
    EXPECT_TRUE(back.cell(0, 0).content.isEmpty());
}

TEST(GridSnapshotRead, BytesAfterThePageSetupAreIgnored)
{
    const QByteArray image = save_grid_snapshot(rich_snapshot());
    GridSnapshot back;
    // Loading stops after the 36 page-setup bytes, so appended bytes neither fail the load nor
    // change the result.
    ASSERT_TRUE(load_grid_snapshot(back, image + "trailing bytes"));
    EXPECT_EQ(back, rich_snapshot());
}

TEST(GridSnapshotRead, RefusesBrokenInputAndKeepsTheGrid)
{
    const QByteArray good = save_grid_snapshot(rich_snapshot());
    const QByteArray cell = one_cell_image(GridCell{});
    // Takes its buffer by value, so each case patches a fresh copy of good or cell.
    auto patched32 = [](QByteArray b, qsizetype at, int32_t v) {
        put32(b, at, v);
        return b;
    };
    QByteArray wrong_w = good;
    wrong_w[3] = 'X';
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    // Each case breaks the magic, gives a negative or oversized length, or claims more rows,
    // columns or cells than the input can hold. For 0x6a6a6a00 by 0x6a6a6a6a cells, the product
    // times 24 bytes does not fit in 64 bits, yet the load must still fail.
    const std::vector<Case> cases = {
        {"empty", QByteArray()},
        {"shorter than the magic", "SDT"},
        {"fourth byte not W", wrong_w},
        {"little-endian magic read the other way", "WTDS" + good.mid(4)},
        {"negative row count", patched32(good, 4, -1)},
        {"negative column count", patched32(good, 8, -1)},
        {"face name length -1", patched32(cell, 28 + 16, -1)},
        {"face name length 32", patched32(cell, 28 + 16, 32)},
        {"content longer than the input", patched32(cell, 28 + 20, 1000)},
        {"row count beyond the input", patched32(good, 4, 0x7fffffff)},
        {"both counts huge", patched32(patched32(good, 4, 0x10000), 8, 0x10000)},
        {"cell count times 24 overflows", patched32(patched32(good, 4, 0x6a6a6a00), 8, 0x6a6a6a6a)},
        {"magic only", "SDTW"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starting from a filled grid shows that a refused load writes nothing into it, not even
        // the header fields read before the failure.
        GridSnapshot grid = rich_snapshot();
        EXPECT_FALSE(load_grid_snapshot(grid, c.bytes));
        EXPECT_EQ(grid, rich_snapshot());
    }
}

TEST(GridSnapshotRead, EveryTruncationIsRefused)
{
    const QByteArray good = save_grid_snapshot(rich_snapshot());
    // Every prefix shorter than the whole image, down to zero bytes, must fail and leave the empty
    // grid as it was.
    for (qsizetype n = 0; n < good.size(); ++n) {
        SCOPED_TRACE(n);
        GridSnapshot grid;
        EXPECT_FALSE(load_grid_snapshot(grid, good.left(n)));
        EXPECT_EQ(grid, GridSnapshot{});
    }
    // The full image loads, so the failures above come from the missing bytes alone.
    GridSnapshot grid;
    EXPECT_TRUE(load_grid_snapshot(grid, good));
}
