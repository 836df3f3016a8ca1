// The renderer: pagination, drawing (checked on images at 1 pixel = 0.1 mm) and PDF output.
#include "platform/report/report_render.h"

#include "common/default_template.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QGuiApplication>
#include <QPalette>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <functional>
#include <vector>

using namespace wf;
namespace cf = wf::cell_format;

namespace {

// ---- helpers ---------------------------------------------------------------------------------

void set_margins(ReportGrid& g, int m)
{
    // Copies the whole page setup, sets every entry of margins to m and writes it back, because
    // set_page_setup takes the full struct; margins are in 0.1 mm, so 230 is 23 mm.
    PageSetup p = g.page_setup();
    for (int32_t& v : p.margins) v = m;
    g.set_page_setup(p);
}

// One page drawn on an image whose pixels are 0.1 mm.
QImage render_image(const ReportGrid& g, QSize paper, int page = 0)
{
    // 10000 dots per metre is 10 per millimetre, so one pixel is one 0.1 mm grid unit and pixel
    // positions can be compared with row heights, column widths and margins directly.
    QImage image(paper, QImage::Format_RGB32);
    image.setDotsPerMeterX(10000);
    image.setDotsPerMeterY(10000);
    // The white fill means any dark pixel afterwards was put there by the renderer.
    image.fill(Qt::white);
    QPainter painter(&image);
    // The image size doubles as the paper size for pagination, so margins and page breaks are
    // worked out against exactly the drawn area.
    render_report_page(painter, g, paginate_report(g, QSizeF(paper)), page);
    return image;
}

// Grey level under 128 counts as ink, so light anti-aliased fringes and the light screen lines do
// not.
bool dark(QRgb c) { return qGray(c) < 128; }

// Bounding box of the dark pixels inside area.
QRect ink(const QImage& image, const QRect& area)
{
    // Starts from a null rect and unites each dark pixel as a 1x1 rect; area bounds are inclusive,
    // and a null result means no ink was found.
    QRect box;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (dark(image.pixel(x, y))) box = box.united(QRect(x, y, 1, 1));
    return box;
}

bool any_dark(const QImage& image, const QRect& area) { return !ink(image, area).isNull(); }

QByteArray png(const QImage& image)
{
    // Encodes the image as PNG into memory so it can be stored as a cell's picture bytes.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A grid of rows x columns with the given sizes, margins 0.
void make_grid(ReportGrid& g, int rows, int columns, int height, int width)
{
    // Rows and columns are numbered from 1, so the loops run to rows and columns inclusive.
    g.set_size(rows, columns);
    for (int r = 1; r <= rows; ++r) g.set_row_height(r, height);
    for (int c = 1; c <= columns; ++c) g.set_column_width(c, width);
    set_margins(g, 0);
}

QString run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    // Waits at most 30 s; on timeout the empty string makes later contains() checks fail instead
    // of hanging. Only standard output is read.
    if (!p.waitForFinished(30000)) return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Lets the PDF test skip when the external poppler tools are not on the PATH.
bool have(const char* program) { return !QStandardPaths::findExecutable(program).isEmpty(); }

QList<int> body_rows(const ReportPagination& p)
{
    QList<int> counts;
    // Inclusive count per page, e.g. first_row 3 to last_row 25 gives 23.
    for (const ReportPage& page : p.pages) counts.append(page.last_row - page.first_row + 1);
    return counts;
}

// A4 portrait in 0.1 mm.
const QSizeF kA4(2100, 2970);

}  // namespace

// ---- paper -----------------------------------------------------------------------------------

TEST(ReportPaper, PaperIndexReachesThePrinter)
{
    // landscape is the stored int, so values other than 0 and 1 can be tried; expected and
    // orientation are what the printer must end up with.
    struct Case {
        int index;
        int landscape;
        QPageSize::PageSizeId expected;
        QPageLayout::Orientation orientation;
    };
    // Index 17 and landscape 2 show the fallbacks: the Letter size set before apply_page_setup
    // stays, and an unknown landscape value leaves portrait.
    const std::vector<Case> cases = {
        {2, 0, QPageSize::A4, QPageLayout::Portrait},
        {1, 1, QPageSize::A3, QPageLayout::Landscape},
        {7, 0, QPageSize::Prc16K, QPageLayout::Portrait},
        {1020, 0, QPageSize::Envelope11, QPageLayout::Portrait},  // paper code 21
        {17, 0, QPageSize::Letter, QPageLayout::Portrait},        // printer's default kept
        {0, 2, QPageSize::Letter, QPageLayout::Portrait},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        ReportGrid g;
        GridPrintSettings s = g.print_settings();
        s.paper_index = c.index;
        s.landscape = c.landscape;
        g.set_print_settings(s);
        // PDF output lets apply_page_setup run against a real QPrinter without any installed
        // printer.
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        // Letter is set first so that a case which keeps the printer's own size can be told apart
        // from A4.
        printer.setPageSize(QPageSize(QPageSize::Letter));
        apply_page_setup(g, printer);
        EXPECT_EQ(printer.pageLayout().pageSize().id(), c.expected);
        EXPECT_EQ(printer.pageLayout().orientation(), c.orientation);
        EXPECT_TRUE(printer.fullPage());
    }
    EXPECT_FALSE(page_size_for_paper_code(0).isValid());
    // 612 x 936 points at 72 points per inch is 8.5 x 13 inches.
    EXPECT_EQ(page_size_for_paper_code(14).sizePoints(), QSize(612, 936));  // 8.5 x 13 in
}

// ---- pagination ------------------------------------------------------------------------------

TEST(ReportPagination, BreaksByHeightAndRepeatsFixedRows)
{
    // A4 with 23 mm margins: 2510 units of height; 2 fixed rows of 100 leave 2310, so 23 body
    // rows of 100 fit on a page.
    ReportGrid g;
    // 52 rows minus 2 fixed rows leave 50 body rows: 23 + 23 + 4.
    make_grid(g, 52, 3, 100, 500);
    set_margins(g, 230);
    g.set_fixed_rows(2);
    const ReportPagination p = paginate_report(g, kA4);
    // Page height 2970 minus two margins of 230 gives 2510; the fixed rows are repeated on every
    // page, so each page holds only 23 body rows.
    EXPECT_EQ(body_rows(p), (QList<int>{23, 23, 4}));
    EXPECT_EQ(p.pages[0].first_row, 3);
    EXPECT_EQ(p.pages[1].first_row, 26);
    EXPECT_EQ(p.pages[2].last_row, 52);
    EXPECT_DOUBLE_EQ(p.scale, 1.0);
}

TEST(ReportPagination, Table)
{
    struct Case {
        const char* name;
        std::function<void(ReportGrid&)> setup;
        QList<int> rows_per_page;
        double scale;
    };
    // Turns an edit of PageSetup into a setup function that copies, changes and writes back the
    // grid's page setup.
    auto page = [](auto change) {
        return [change](ReportGrid& g) {
            PageSetup p = g.page_setup();
            change(p);
            g.set_page_setup(p);
        };
    };
    // Every case starts from 30 rows of 100 on A4 with 23 mm margins (25 rows a page), 5
    // columns of 300 (1500 of a 1640 printable width).
    const std::vector<Case> cases = {
        {"page height", [](ReportGrid&) {}, {25, 5}, 1.0},
        {"rows per page", page([](PageSetup& p) { p.rows_per_page = 7; }), {7, 7, 7, 7, 2}, 1.0},
        {"rows per page above what fits", page([](PageSetup& p) { p.rows_per_page = 40; }), {25, 5}, 1.0},
        {"scale 50 %", page([](PageSetup& p) { p.scale_percent = 50; }), {30}, 0.5},
        {"scale 200 %", page([](PageSetup& p) { p.scale_percent = 200; }), {12, 12, 6}, 2.0},
        {"fit to width enlarges", page([](PageSetup& p) { p.scale_percent = -1; }), {22, 8}, 1640.0 / 1500},
        {"fit only when too wide: narrow", page([](PageSetup& p) { p.scale_percent = -2; }), {25, 5}, 1.0},
        {"fit only when too wide: wide",
         [page](ReportGrid& g) {
             // Reuses the fit-only-when-too-wide setting, then widens column 1 to 2080: 2080 + 4 x
             // 300 = 3280 against 1640 printable, so scale 0.5, rows become 50 tall and all 30
             // fit.
             page([](PageSetup& p) { p.scale_percent = -2; })(g);
             g.set_column_width(1, 2080);  // 3280 wide: half size
         },
         {30}, 0.5},
        {"joined rows stay together",
         [](ReportGrid& g) { g.merge(24, 2, 27, 2); },
         {23, 7}, 1.0},
        {"joined rows with rows per page", 
         [page](ReportGrid& g) {
             // With 10 rows a page the first break would fall after row 10, inside the block
             // 9..12, so it moves before row 9: pages of 8, 10, 10 and 2.
             page([](PageSetup& p) { p.rows_per_page = 10; })(g);
             g.merge(9, 1, 12, 1);
         },
         {8, 10, 10, 2}, 1.0},
        {"a block taller than a page is cut",
         [](ReportGrid& g) { g.merge(2, 1, 29, 1); },
         {1, 25, 4}, 1.0},
        {"a row taller than the page gets a page of its own",
         [](ReportGrid& g) { g.set_row_height(3, 5000); },
         {2, 1, 25, 2}, 1.0},
    };
    // Worked numbers for the other cases: at 200 % rows are 200 tall, 2510 / 200 gives 12; fit to
    // width scales by 1640 / 1500, rows become about 109.3, so 22 fit; the block 24..27 would be
    // split by a break after 25, so page 1 ends at 23.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReportGrid g;
        // For the last two cases: the block 2..29 is 2800 tall, more than 2510, so it is cut after
        // filling a page; row 3 at 5000 stands alone between rows 1-2 and rows 4-28.
        make_grid(g, 30, 5, 100, 300);
        set_margins(g, 230);
        c.setup(g);
        const ReportPagination p = paginate_report(g, kA4);
        EXPECT_EQ(body_rows(p), c.rows_per_page);
        EXPECT_NEAR(p.scale, c.scale, 1e-9);
        int next = 1;
        for (const ReportPage& pg : p.pages) {  // every row exactly once, in order
            EXPECT_EQ(pg.first_row, next);
            next = pg.last_row + 1;
        }
        // 31 is one past the last row, so the pages end at row 30 with no gap or overlap.
        EXPECT_EQ(next, 31);
    }
}

TEST(ReportPagination, StoredScaleIsReadWithinItsBounds)
{
    // The scale as a template file holds it (int16 at offset 18 of the page setup).
    struct Case {
        int16_t stored;
        double printed;
    };
    const std::vector<Case> cases = {{0, 1.0}, {5, 0.2}, {2000, 10.0}, {-7, 1.0}, {150, 1.5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        ReportGrid source;
        // Three rows of 100 and two columns of 300 keep everything on one A4 page, so only the
        // stored scale changes the result.
        make_grid(source, 3, 2, 100, 300);  // 600 wide: -2 keeps 100 %
        QByteArray image = source.save();
        // The page setup is the last kPageSetupBytes of the saved bytes, and the scale lies 18
        // bytes into it.
        const qsizetype scale_at = image.size() - kPageSetupBytes + 18;
        // Written low byte first, so the stored int16 is little-endian; the unsigned cast keeps
        // the two's complement bits of -7.
        image[scale_at] = char(uint16_t(c.stored) & 0xFF);
        image[scale_at + 1] = char(uint16_t(c.stored) >> 8);
        ReportGrid g;
        ASSERT_TRUE(g.load(image));
        // The cases show the bounds: 5 prints at 20 % and 2000 at 1000 %, while 0 and -7 fall back
        // to 100 %.
        EXPECT_NEAR(paginate_report(g, kA4).scale, c.printed, 1e-9);
    }
}

TEST(ReportPagination, FillOfTheLastPage)
{
    ReportGrid g;
    make_grid(g, 30, 2, 100, 300);
    set_margins(g, 230);
    // The filler frames take their height from the last row, so making it 80 tall shows which row
    // is copied.
    g.set_row_height(30, 80);
    PageSetup p = g.page_setup();
    p.fill_last_page = 1;
    g.set_page_setup(p);
    // Last page: rows 26..30 = 4 x 100 + 80 = 480 of 2510, leaving 2030: 25 frames of 80.
    ReportPagination pg = paginate_report(g, kA4);
    ASSERT_EQ(pg.pages.size(), 2);
    EXPECT_EQ(pg.pages[0].filler_rows, 0);
    EXPECT_EQ(pg.pages[1].filler_rows, 25);

    // A fixed rows_per_page turns the fill off even though fill_last_page is still set.
    p.rows_per_page = 10;  // no fill with a fixed number of rows
    g.set_page_setup(p);
    EXPECT_EQ(paginate_report(g, kA4).pages.last().filler_rows, 0);

    ReportGrid empty;
    // A grid with no rows still paginates to one page, with nothing to repeat as filler.
    const ReportPagination none = paginate_report(empty, kA4);
    ASSERT_EQ(none.pages.size(), 1);
    EXPECT_EQ(none.pages[0].filler_rows, 0);
}

// ---- drawing ---------------------------------------------------------------------------------

TEST(ReportDrawing, AlignmentCodesPlaceTheText)
{
    // Codes 1 to 9 form a 3 x 3 pattern: (code - 1) % 3 picks left, centre or right and (code - 1)
    // / 3 picks top, middle or bottom; code 6 lands in the right third of the middle band.
    for (int code = 1; code <= 9; ++code) {
        SCOPED_TRACE(code);
        ReportGrid g;
        make_grid(g, 1, 1, 300, 300);
        g.set_text(1, 1, "X");
        g.set_alignment(1, 1, code);
        const QImage image = render_image(g, QSize(300, 300));
        const QRect box = ink(image, image.rect());
        ASSERT_FALSE(box.isNull());
        // The 300-pixel cell is split into thirds of 100, so dividing the ink centre by 100 gives
        // its third.
        EXPECT_EQ(box.center().x() / 100, (code - 1) % 3);
        EXPECT_EQ(box.center().y() / 100, (code - 1) / 3);
        // At least 9 pixels, about 1 mm, stays clear on the left and right sides whatever the
        // alignment.
        EXPECT_GE(box.left(), 9);  // inner margin
        EXPECT_LE(box.right(), 290);
    }
}

TEST(ReportDrawing, TextWrapsOnlyWhenItMust)
{
    struct Case {
        const char* name;
        QString text;
        bool wrapped;
    };
    const std::vector<Case> cases = {
        {"fits", "维修", false},
        {"too wide", "一二三四五六七八九十一二三四五六七八九十", true},
        {"own line break", "甲\n乙", true},
        {"windows line break", "甲\r\n乙", true},
        {"ampersand is a character", "A&B", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReportGrid g;
        // A 30 mm wide cell; ink more than 60 pixels (6 mm) tall means the text took more than one
        // line.
        make_grid(g, 1, 1, 400, 300);
        g.set_text(1, 1, c.text);
        const QImage image = render_image(g, QSize(300, 400));
        const QRect box = ink(image, image.rect());
        ASSERT_FALSE(box.isNull());
        EXPECT_EQ(box.height() > 60, c.wrapped) << box.height();
    }
}

TEST(ReportDrawing, StyleBitsChangeTheLetters)
{
    // Counts every dark pixel of the image as a measure of how much ink the style adds.
    auto ink_amount = [](int flags) {
        ReportGrid g;
        make_grid(g, 1, 1, 200, 600);
        g.set_text(1, 1, "WWWW");
        g.set_font_size(1, 1, 80);
        g.set_style_flags(1, 1, flags);
        const QImage image = render_image(g, QSize(600, 200));
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) n += dark(image.pixel(x, y));
        return n;
    };
    const int plain = ink_amount(0);
    // Bold must add more than 15 % ink, so a tiny rendering difference does not pass for bold.
    EXPECT_GT(ink_amount(1), plain * 1.15);  // bold
    EXPECT_GT(ink_amount(4), plain);         // underline adds a line
    EXPECT_GT(ink_amount(8), plain);         // strikeout adds a line
}

TEST(ReportDrawing, EdgesLieOnTheOutlineOfMergedBlocks)
{
    ReportGrid g;
    // With margins 20, column lines fall at x = 20, 120, 220 and 320 and row lines at y = 20, 120
    // and 220; each probe is a narrow strip across one of them.
    make_grid(g, 2, 3, 100, 100);
    set_margins(g, 20);
    // Row 1: three cells with every edge, merged into one block: no inner lines.
    for (int c = 1; c <= 3; ++c) g.set_edges(1, c, cf::kEdgeMask);
    // Each of the three cells has all four edges, yet after merging only the outline of the block
    // may show.
    g.merge_row(1, 1, 3);
    // Row 2: only the left edge of cell 2.
    g.set_edges(2, 2, cf::kEdgeLeft);
    const QImage image = render_image(g, QSize(340, 240));
    EXPECT_TRUE(any_dark(image, QRect(19, 40, 3, 40)));    // block's left
    EXPECT_TRUE(any_dark(image, QRect(319, 40, 3, 40)));   // block's right
    EXPECT_FALSE(any_dark(image, QRect(115, 40, 10, 40))); // no inner line at 120
    EXPECT_FALSE(any_dark(image, QRect(215, 40, 10, 40))); // nor at 220
    EXPECT_TRUE(any_dark(image, QRect(40, 19, 240, 3)));   // top line
    EXPECT_TRUE(any_dark(image, QRect(119, 150, 3, 40)));  // row 2, left of cell 2
    EXPECT_FALSE(any_dark(image, QRect(215, 130, 10, 80)));
    // Probes skip x = 120, where the left edge of cell 2 runs down through y = 220.
    EXPECT_FALSE(any_dark(image, QRect(30, 215, 80, 10)));  // no bottom line in row 2
    EXPECT_FALSE(any_dark(image, QRect(130, 215, 170, 10)));
}

TEST(ReportDrawing, GridLinesPrintAroundEveryCell)
{
    ReportGrid g;
    make_grid(g, 2, 2, 100, 100);
    set_margins(g, 20);
    // Without print_grid_lines a grid with no edges prints no lines at all.
    EXPECT_FALSE(any_dark(render_image(g, QSize(240, 240)), QRect(0, 0, 240, 240)));
    PageSetup p = g.page_setup();
    p.print_grid_lines = 1;
    g.set_page_setup(p);
    const QImage image = render_image(g, QSize(240, 240));
    // Turned on, the line between the two columns at x = 120 and between the rows at y = 120
    // appear.
    EXPECT_TRUE(any_dark(image, QRect(119, 40, 3, 40)));
    EXPECT_TRUE(any_dark(image, QRect(40, 119, 40, 3)));
}

TEST(ReportDrawing, Diagonals)
{
    struct Case {
        uint32_t bits;
        bool down;   // top-left to bottom-right
        bool up;     // bottom-left to top-right
        bool fan;    // top-left to the middle of the right edge
    };
    // The combined cases show precedence: down with cross draws only down, cross with fan draws
    // only cross.
    const std::vector<Case> cases = {
        {cf::kDiagonalDown, true, false, false},
        {cf::kDiagonalCross, true, true, false},
        {cf::kDiagonalFan, false, false, true},
        {cf::kDiagonalDown | cf::kDiagonalCross, true, false, false},
        {cf::kDiagonalCross | cf::kDiagonalFan, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        ReportGrid g;
        make_grid(g, 1, 1, 200, 200);
        g.set_diagonals(1, 1, c.bits);
        const QImage image = render_image(g, QSize(200, 200));
        // In the 200-pixel cell the down diagonal passes (50, 50), the up diagonal (150, 50) and
        // the fan line, from (0, 0) to (200, 100), passes (100, 50); each probe is 5 x 5 around
        // one point.
        EXPECT_EQ(any_dark(image, QRect(48, 48, 5, 5)), c.down);
        EXPECT_EQ(any_dark(image, QRect(148, 48, 5, 5)), c.up);
        EXPECT_EQ(any_dark(image, QRect(98, 48, 5, 5)), c.fan);
    }
}

TEST(ReportDrawing, PictureModes)
{
    // 20 x 10 units: left half red, right half blue.
    QImage picture(20, 10, QImage::Format_RGB32);
    // Same 0.1 mm per pixel as the rendered image, so at natural size the picture covers 20 x 10
    // pixels of output.
    picture.setDotsPerMeterX(10000);
    picture.setDotsPerMeterY(10000);
    picture.fill(Qt::blue);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) picture.setPixel(x, y, qRgb(255, 0, 0));
    const QByteArray bytes = png(picture);

    enum Colour { White, Red, Blue };
    struct Probe {
        int x, y;
        Colour colour;
    };
    struct Case {
        int mode;
        std::vector<Probe> probes;  // in a cell of 200 x 150 at the origin, no inner margin
    };
    // At natural size the picture sits at 0..20 for mode 1, 90..110 x 70..80 for mode 5 and
    // 180..200 x 140..150 for mode 9; mode 10 stretches it so red fills x 0..100 and blue
    // 100..200.
    const std::vector<Case> cases = {
        {1, {{5, 5, Red}, {15, 5, Blue}, {25, 5, White}, {100, 75, White}}},
        {5, {{95, 75, Red}, {105, 75, Blue}, {5, 5, White}}},
        {9, {{185, 145, Red}, {195, 145, Blue}, {5, 5, White}}},
        {10, {{5, 5, Red}, {95, 145, Red}, {105, 5, Blue}, {195, 145, Blue}}},
        {11, {{95, 75, Red}, {105, 75, Blue}, {50, 75, White}}},  // never enlarged
        {12, {{5, 30, Red}, {195, 120, Blue}, {100, 10, White}}},  // 200 x 100, centred
        {13, {{5, 5, Red}, {15, 5, Blue}, {25, 5, Red}, {5, 15, Red}, {195, 145, Blue}}},
        {14, {{50, 50, Red}, {150, 50, Blue}, {50, 120, Red}, {150, 120, Blue}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        ReportGrid g;
        make_grid(g, 1, 1, 150, 200);
        g.set_content_kind(1, 1, cf::kKindPictureBytes);
        g.set_cell_inset(1, 1, 0);
        g.set_alignment(1, 1, c.mode);
        ASSERT_TRUE(g.set_bytes(1, 1, bytes));
        const QImage image = render_image(g, QSize(200, 150));
        for (const Probe& p : c.probes) {
            const QColor got = image.pixelColor(p.x, p.y);
            // Anything that is neither clearly red, clearly blue nor pure white maps to
            // Colour(-1), which never equals an expected probe value.
            const Colour seen = got.red() > 200 && got.blue() < 60   ? Red
                                : got.blue() > 200 && got.red() < 60 ? Blue
                                : got == Qt::white                  ? White
                                                                    : Colour(-1);
            EXPECT_EQ(seen, p.colour) << "at " << p.x << "," << p.y;
        }
    }
    // A picture loaded from the file path held as the text; a path to no image draws nothing.
    QTemporaryDir dir;
    // A non-ASCII file name checks that the path held as cell text reaches the file system intact.
    const QString path = dir.filePath(QStringLiteral("二维码.png"));
    ASSERT_TRUE(picture.save(path));
    for (const QString& held : {path, dir.filePath(QStringLiteral("missing.png"))}) {
        ReportGrid g;
        make_grid(g, 1, 1, 150, 200);
        g.set_content_kind(1, 1, cf::kKindPicturePath);
        g.set_cell_inset(1, 1, 0);
        // Mode 10 stretches the picture over the whole cell, so red at (50, 75) and blue at (150,
        // 75) prove it was drawn.
        g.set_alignment(1, 1, 10);
        ASSERT_TRUE(g.set_text(1, 1, held));
        const QImage image = render_image(g, QSize(200, 150));
        const bool drawn = image.pixelColor(50, 75) == QColor(255, 0, 0) &&
                           image.pixelColor(150, 75) == QColor(0, 0, 255);
        EXPECT_EQ(drawn, held == path);
        if (held != path) EXPECT_FALSE(any_dark(image, image.rect()));  // nor the path as a text
    }

    // Bytes that are no image, and bytes of the hidden kind, draw nothing.
    ReportGrid g;
    // Two 200-wide cells side by side, hence the 400-pixel image.
    make_grid(g, 1, 2, 150, 200);
    g.set_content_kind(1, 1, cf::kKindPictureBytes);
    g.set_bytes(1, 1, "not an image");
    g.set_content_kind(1, 2, cf::kKindHiddenBytes);
    g.set_bytes(1, 2, bytes);
    EXPECT_FALSE(any_dark(render_image(g, QSize(400, 150)), QRect(0, 0, 400, 150)));
}

TEST(ReportDrawing, DefaultTemplateDrawsTheQrPictureInItsCell)
{
    QImage black(8, 8, QImage::Format_RGB32);
    black.fill(Qt::black);
    for (bool with_picture : {true, false}) {
        SCOPED_TRACE(with_picture);
        ReportGrid g;
        g.set_snapshot(default_template());
        // An empty byte array is the no-picture case, where the centre of the cell must stay
        // light.
        ASSERT_TRUE(g.set_bytes(1, 11, with_picture ? png(black) : QByteArray()));
        // Cell (1,11), joined with (1,12), right of columns 1-10 and below the top margin; the
        // picture is fitted into it and centred.
        const PageSetup& p = g.page_setup();
        // The block's left edge is the left margin plus columns 1 to 10, and its top is
        // margins[1].
        int x = p.margins[0];
        for (int c = 1; c <= 10; ++c) x += g.column_width(c);
        const QRect cell(x, p.margins[1], g.column_width(11) + g.column_width(12), g.row_height(1));
        const QImage image = render_image(g, kA4.toSize());
        EXPECT_EQ(dark(image.pixel(cell.center())), with_picture);
        // A stretched picture would cover the whole two-column block; 20 pixels (2 mm) in from its
        // left edge stays light only because the square picture is fitted and centred.
        EXPECT_FALSE(dark(image.pixel(cell.left() + 20, cell.center().y())));  // fitted, not stretched
    }
}

TEST(ReportDrawing, PageNumberPositions)
{
    // Margins 230; the number stands in a 4 mm line 4 mm outside the margin.
    struct Case {
        int position;
        QRect area;  // where its ink must lie
    };
    // Positions 1 to 3 are left, centre and right at the top, 4 to 6 the same at the bottom; with
    // margins 230 the line runs from y 150 to 190 at the top and from 2780 to 2820 at the bottom.
    const std::vector<Case> cases = {
        {1, QRect(225, 145, 320, 50)},
        {2, QRect(900, 145, 300, 50)},
        {3, QRect(1560, 145, 320, 50)},
        {4, QRect(225, 2775, 320, 50)},
        {5, QRect(900, 2775, 300, 50)},
        {6, QRect(1560, 2775, 320, 50)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        ReportGrid g;
        PageSetup p;
        p.page_number_position = int16_t(c.position);
        g.set_page_setup(p);
        const QImage image = render_image(g, kA4.toSize());
        const QRect box = ink(image, image.rect());
        ASSERT_FALSE(box.isNull());
        EXPECT_TRUE(c.area.contains(box)) << box.x() << "," << box.y() << " " << box.width()
                                          << "x" << box.height();
    }
    ReportGrid none;
    // An empty grid with a default setup prints nothing at all on its single page.
    EXPECT_TRUE(ink(render_image(none, kA4.toSize()), QRect(0, 0, 2100, 2970)).isNull());

    // Narrow margins (the shop's 10 mm, or none): the number stays 5 mm inside the paper's edge
    // instead of running off it.
    const std::vector<std::pair<int, int>> narrow = {{100, 2}, {100, 5}, {0, 2}, {0, 5}};
    for (const auto& [margin, position] : narrow) {
        SCOPED_TRACE(QStringLiteral("margin %1, position %2").arg(margin).arg(position).toStdString());
        ReportGrid g;
        PageSetup p;
        for (int32_t& m : p.margins) m = margin;
        p.page_number_position = int16_t(position);
        g.set_page_setup(p);
        const QRect box = ink(render_image(g, kA4.toSize()), QRect(0, 0, 2100, 2970));
        ASSERT_FALSE(box.isNull());
        // With margin 100 the top line would start at 100 - 40 - 40 = 20, 2 mm from the edge;
        // instead it is held to 50..90 at the top and 2880..2920 at the bottom.
        const QRect area = position == 2 ? QRect(900, 45, 300, 50) : QRect(900, 2875, 300, 50);
        EXPECT_TRUE(area.contains(box)) << box.x() << "," << box.y() << " " << box.width() << "x"
                                        << box.height();
    }
}

TEST(ReportDrawing, FillerRowsRepeatTheLastRowsFrame)
{
    ReportGrid g;
    make_grid(g, 2, 2, 100, 100);
    set_margins(g, 20);
    // Only row 2 has a frame, so frames seen below y 220 must be copies of it.
    g.draw_outer_border(2, 1, 2, 2);
    g.set_text(2, 1, "末行");
    PageSetup p = g.page_setup();
    p.fill_last_page = 1;
    g.set_page_setup(p);
    // Rows at 20..220; three frames fill 220..520, without the text.
    const QImage image = render_image(g, QSize(240, 540));
    // Bottom lines of the second and third frames at y 420 and 520, then left and right edges at x
    // 20 and 220 inside filler frames.
    EXPECT_TRUE(any_dark(image, QRect(60, 419, 40, 3)));
    EXPECT_TRUE(any_dark(image, QRect(60, 519, 40, 3)));
    EXPECT_TRUE(any_dark(image, QRect(19, 340, 3, 60)));
    EXPECT_TRUE(any_dark(image, QRect(219, 440, 3, 60)));
    EXPECT_FALSE(any_dark(image, QRect(30, 230, 180, 80)));
}

TEST(ReportDrawing, ScreenShowsHeaderCellsAndEveryCellsLines)
{
    ReportGrid g;
    make_grid(g, 3, 3, 100, 100);
    g.set_fixed_rows(1);
    g.set_fixed_columns(1);
    g.set_colours(1, 3, 0, 0x00FF0000);  // a header cell with its own background keeps it
    QImage image(300, 300, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);  // 1 pixel = 0.1 mm: the painter needs no scale
        paint_grid_on_screen(painter, g);
    }
    // Fixed rows and columns take the application palette's button colour, so the expected value
    // follows whatever palette the platform supplies.
    const QColor button = QGuiApplication::palette().color(QPalette::Button);
    EXPECT_EQ(image.pixelColor(150, 50), button);                  // fixed row
    EXPECT_EQ(image.pixelColor(50, 250), button);                  // fixed column
    EXPECT_EQ(image.pixelColor(250, 50), QColor(0, 0, 255));       // COLORREF 0x00FF0000 is blue
    EXPECT_EQ(image.pixelColor(250, 250), QColor(Qt::white));      // body cell
    // x = 200 is the boundary between columns 2 and 3; on screen every cell gets a light line even
    // with no edges set.
    EXPECT_NE(image.pixelColor(200, 250), QColor(Qt::white));      // light line between cells
}

// ---- PDF -------------------------------------------------------------------------------------

TEST(ReportPdf, TallGridRepeatsFixedRowsAndNumbersPages)
{
    if (!have("pdftotext") || !have("pdfinfo")) GTEST_SKIP() << "poppler-utils not installed";
    ReportGrid g;
    make_grid(g, 62, 4, 100, 400);
    g.set_fixed_rows(2);
    g.set_text(1, 1, "维修服务单");
    g.set_text(2, 1, "收费项目");
    g.set_text(2, 2, "金额");
    // Body rows 3 to 62 are numbered 1 to 60, so each page's first and last labels show where it
    // breaks.
    for (int r = 3; r <= 62; ++r) g.set_text(r, 1, QStringLiteral("项目%1").arg(r - 2));
    g.set_text(40, 4, "secret");
    // The masked cell must print as asterisks and never as its text.
    g.set_masked(40, 4, true);
    GridPrintSettings s = g.print_settings();
    s.paper_index = 2;  // A4
    // Same 23 mm margins as the pagination test: 2510 units, 2 fixed rows, 23 body rows a page, so
    // 60 rows take 23 + 23 + 14.
    s.margin_left = s.margin_top = s.margin_right = s.margin_bottom = 230;
    s.page_number_position = 5;
    g.set_print_settings(s);

    QTemporaryDir dir;
    const QString pdf = dir.filePath("tall.pdf");
    int pages = 0;
    ASSERT_TRUE(render_report_to_pdf(g, pdf, &pages));
    EXPECT_EQ(pages, 3);  // 60 body rows, 23 a page
    EXPECT_TRUE(run("pdfinfo", {pdf}).contains(QRegularExpression("Pages:\\s+3\\b")));
    EXPECT_TRUE(run("pdfinfo", {pdf}).contains("(A4)"));

    for (int page = 1; page <= 3; ++page) {
        SCOPED_TRACE(page);
        const QString text = run("pdftotext", {"-f", QString::number(page), "-l", QString::number(page),
                                               "-layout", pdf, "-"});
        // The two fixed rows must be repeated at the top of every page.
        EXPECT_TRUE(text.contains("维修服务单"));
        EXPECT_TRUE(text.contains("收费项目"));
        // pdftotext drops the narrow blanks of "第 %d 页".
        const QString packed = QString(text).remove(QRegularExpression("\\s"));
        EXPECT_TRUE(packed.contains(QStringLiteral("第%1页").arg(page))) << text.toStdString();
        // Page 1 starts at label 1, page 2 at 24 and page 3 at 47.
        const int first = (page - 1) * 23 + 1;
        EXPECT_TRUE(text.contains(QStringLiteral("项目%1").arg(first)));
        // The label just before the page's first must be absent; page 1 has none before it, so the
        // first label of page 2 is checked there.
        EXPECT_FALSE(text.contains(QStringLiteral("项目%1").arg(first == 1 ? 24 : first - 1)));
    }
    const QString all = run("pdftotext", {pdf, "-"});
    EXPECT_TRUE(all.contains("项目60"));
    EXPECT_FALSE(all.contains("secret"));
    EXPECT_TRUE(all.contains("******"));
}

TEST(ReportPdf, UnwritablePathFails)
{
    ReportGrid g;
    make_grid(g, 1, 1, 100, 100);
    // A path inside a directory that does not exist makes the render return false.
    EXPECT_FALSE(render_report_to_pdf(g, "/nonexistent-dir/x/out.pdf"));
}

int main(int argc, char** argv)
{
    // An offscreen platform lets painting and fonts work without a display; a value already set is
    // left alone.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Painting text and reading the palette need an application object before any test runs.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
