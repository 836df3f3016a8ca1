// The print fill on the report-grid model: placeholders, charge-line rows, blank rows and their
// note, summary rows, footer, reserved cells and page settings, on the default template and on
// small hand-made templates.
#include "app/shell/app_state.h"
#include "common/default_template.h"
#include "app/orders/print_fill.h"
#include "platform/report/report_grid.h"
#include "platform/report/report_render.h"
#include "platform/text/text.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

namespace wf {
namespace {

namespace cf = cell_format;
namespace rows = default_template_rows;

// Text that the fill writes into column 2 of the first blank row when the note is on. The tests
// compare against it to find that row, or to show that no such row exists.
const QString kNote = QStringLiteral("以下为空,手写无效");

// Builds a work-order fill with `lines` charge lines. Line i has quantity i, unit price 10 and
// amount 10*i, so three lines total 10+20+30 = 60 and twelve total 780. Blank rows are on,
// `form_lines` becomes the form line count, and `note` turns the blank-line note on or off.
PrintFill order_fill(int lines, int form_lines, bool note)
{
    PrintFill f;
    f.settings.print_title = QStringLiteral("车辆维修结算单");
    f.plate = QStringLiteral("沪A12345");
    f.car_model = QStringLiteral("大众朗逸");
    f.owner_name = QStringLiteral("王建国");
    for (int i = 1; i <= lines; ++i)
        f.lines.append(charge_line(QStringLiteral("项目%1").arg(i), QStringLiteral("型号%1").arg(i), i,
                                   QStringLiteral("个"), 10, 10.0 * i, QString()));
    f.add_blank_rows = true;
    f.settings.form_line_count = form_lines;
    f.show_blank_line_note = note;
    f.settings.company_name = QStringLiteral("安福汽修");
    f.settings.address_phone = QStringLiteral("张江路1号 021-5888");
    f.settings.business_scope = QStringLiteral("维修保养");
    f.operator_name = QStringLiteral("张三");
    f.print_time = QDateTime(QDate(2024, 3, 5), QTime(9, 7, 3));
    // Order number 7 prints as 0007, because format_order_number pads to at least four digits;
    // 12345 prints unchanged.
    f.order_number = format_order_number(7);
    // Paper type 2 becomes paper code 9 in the page setup, and PageSettings shows that code 9 is
    // A4.
    f.settings.paper_type = 2;
    PrintSettings& page = f.settings;
    // All four margins go into the page setup as they are; PageSettings shows that only a negative
    // margin is changed, to 0.
    page.margin_left = page.margin_top = page.margin_right = page.margin_bottom = 100;
    return f;
}

// Keeps the located cells next to the grid. They are found before filling, so they are template
// positions: anything below the charge-line row must be read at its row plus the number of
// inserted rows.
struct Filled {
    ReportGrid grid;
    PlaceholderCells cells;
    FillResult result;
};

// Locating runs on the unfilled template because fill_print_template takes the located cells as
// input and then inserts rows below the charge-line row.
void fill_default(Filled& out, const PrintFill& fill)
{
    out.grid.set_snapshot(default_template());
    out.cells = locate_template_fields(out.grid);
    out.result = fill_print_template(out.grid, out.cells, fill);
}

// A hand-made template of the given size; texts at 1-based positions.
ReportGrid& make_grid(ReportGrid& grid, int rows, int columns,
                      const QList<std::tuple<int, int, QString>>& texts)
{
    // The grid is sized first so that each listed 1-based position exists when its text is set.
    grid.set_size(rows, columns);
    for (const auto& [r, c, t] : texts) grid.set_text(r, c, t);
    return grid;
}

TEST(DefaultTemplate, HoldsEveryPlaceholderOnceAndTheReservedCells)
{
    ReportGrid grid;
    grid.set_snapshot(default_template());
    ASSERT_EQ(grid.row_count(), rows::kRowCount);
    ASSERT_EQ(grid.column_count(), rows::kColumnCount);
    const PlaceholderCells cells = locate_template_fields(grid);
    // Each placeholder index from 0 to kPlaceholderCount-1 must be found; a failure message names
    // the placeholder word.
    for (int i = 0; i < kPlaceholderCount; ++i)
        EXPECT_TRUE(cells.cells[size_t(i)].found()) << placeholder_word(Placeholder(i)).toStdString();

    // The line placeholders stand in the charge-line row, in the columns printing merges.
    const int b = rows::kChargeLine;
    EXPECT_EQ(cells[Placeholder::ChargeContent], (CellPos{b, 2}));
    EXPECT_EQ(cells[Placeholder::SizeModel], (CellPos{b, 5}));
    EXPECT_EQ(cells[Placeholder::Quantity], (CellPos{b, 7}));
    EXPECT_EQ(cells[Placeholder::Unit], (CellPos{b, 8}));
    EXPECT_EQ(cells[Placeholder::UnitPrice], (CellPos{b, 9}));
    EXPECT_EQ(cells[Placeholder::Amount], (CellPos{b, 10}));
    EXPECT_EQ(cells[Placeholder::LineRemark], (CellPos{b, 12}));
    // Summaries below it, header values and title above it.
    for (Placeholder p : {Placeholder::Total, Placeholder::TotalCapital, Placeholder::CompanyName,
                          Placeholder::AddressPhone, Placeholder::BusinessScope})
        EXPECT_GT(cells[p].row, b);
    // These header fields lie above the charge-line row. Inserted rows never move them, so their
    // located positions can be read directly after a fill.
    for (Placeholder p : {Placeholder::PrintTitle, Placeholder::Plate, Placeholder::Vin,
                          Placeholder::OrderRemark, Placeholder::NextServiceMileage})
        EXPECT_LT(cells[p].row, b);

    // Reserved cells: (1,1) is not a placeholder, (1,11) holds picture bytes, the last row is
    // free for the footer in columns 1, 4 and 6.
    EXPECT_TRUE(grid.text(1, 1).isEmpty());
    // The picture-bytes kind marks the cell that the fill either replaces with the QR image or
    // empties (see ReservedCells).
    EXPECT_EQ(grid.content_kind(1, 11), cf::kKindPictureBytes);
    for (int c : {1, 4, 6}) EXPECT_TRUE(grid.text(rows::kFooter, c).isEmpty());

    // The charge-line row carries the merges that printing gives to added rows.
    ReportGrid inserted;
    // A fresh copy gets one row inserted just below the charge-line row. Its join bits must match
    // the template's charge-line row column by column, so rows added at print time merge the same
    // columns.
    inserted.set_snapshot(default_template());
    insert_template_line_row(inserted, b + 1);
    for (int c = 1; c <= rows::kColumnCount; ++c)
        EXPECT_EQ(grid.cell(b, c)->format & cf::kJoinMask, inserted.cell(b + 1, c)->format & cf::kJoinMask)
            << "column " << c;

    // Written and read back byte for byte.
    GridSnapshot back;
    // Saving and then loading must give a snapshot equal to the original in every field.
    ASSERT_TRUE(load_grid_snapshot(back, save_grid_snapshot(default_template())));
    EXPECT_EQ(back, default_template());
}

TEST(DefaultTemplate, PrintsOnOneA4PageWithTenLines)
{
    Filled f;
    fill_default(f, order_fill(3, 10, true));
    // 2100 x 2970 is A4 in tenths of a millimetre. With three lines and ten form lines the grid
    // has kRowCount + 9 rows, and all of them must fit on one page.
    const ReportPagination pages = paginate_report(f.grid, QSizeF(2100, 2970));
    ASSERT_EQ(pages.pages.size(), 1);
    EXPECT_DOUBLE_EQ(pages.scale, 1.0);  // 190 mm of columns between 10 mm margins
    // last_row equal to row_count means the single page reaches the footer row.
    EXPECT_EQ(pages.pages[0].last_row, f.grid.row_count());
}

TEST(LocateTemplateFields, LaterCellOfTheSameWordWinsAndOtherDollarTextsAreIgnored)
{
    struct Case {
        const char* name;
        QList<std::tuple<int, int, QString>> texts;
        CellPos amount;
    };
    // The scan goes row by row, left to right, and a later match replaces an earlier one, so (3,9)
    // beats (2,10). The whole cell text must be the placeholder: a trailing space, a missing $ or
    // an unknown $ word gives {-1, -1}, which means not found.
    const Case cases[] = {
        {"further right in the same row",
         {{2, 9, QStringLiteral("$金额")}, {2, 10, QStringLiteral("$金额")}},
         {2, 10}},
        {"lower row wins over further right",
         {{2, 10, QStringLiteral("$金额")}, {3, 9, QStringLiteral("$金额")}},
         {3, 9}},
        {"whole text only", {{2, 9, QStringLiteral("$金额 ")}, {2, 10, QStringLiteral("金额")}}, {-1, -1}},
        {"unknown $ word", {{2, 9, QStringLiteral("$折扣")}}, {-1, -1}},
    };
    for (const Case& c : cases) {
        ReportGrid grid;
        make_grid(grid, 4, 12, c.texts);
        int pumped = 0;
        // The callback runs before each row and before each cell, empty cells included, so a 4 x
        // 12 grid gives 4 + 48 = 52 calls.
        const PlaceholderCells cells = locate_template_fields(grid, [&] { ++pumped; });
        EXPECT_EQ(cells[Placeholder::Amount], c.amount) << c.name;
        EXPECT_EQ(pumped, 4 + 4 * 12) << c.name;  // before each row and each cell
    }
}

TEST(LocateTemplateFields, SkipsPictureCells)
{
    ReportGrid grid;
    make_grid(grid, 1, 2, {{1, 1, QStringLiteral("$金额")}});
    // OR-ing the picture kind into the format makes the cell hold bytes, and the scanner then does
    // not read it as a placeholder.
    grid.cell(1, 1)->format |= cf::kKindPictureBytes;  // bytes that happen to read "$金额"
    EXPECT_FALSE(locate_template_fields(grid)[Placeholder::Amount].found());
}

TEST(InsertTemplateLineRow, MergesBordersAlignmentsAndTheRowAbovesFonts)
{
    ReportGrid grid;
    // Row 2 carries all the styling. The new row goes in at 3, which pushes the old row 3 down to
    // 4.
    grid.set_size(3, 12);
    for (int c = 1; c <= 12; ++c) {
        grid.set_alignment(2, c, 4);
        grid.set_font_name(2, c, QStringLiteral("黑体"));
        grid.set_font_size(2, c, 55);
        grid.set_style_flags(2, c, 1);
    }
    grid.set_alignment(2, 9, 1);  // the row above overrides the fixed alignments
    grid.set_text(3, 1, QStringLiteral("below"));
    insert_template_line_row(grid, 3);

    ASSERT_EQ(grid.row_count(), 4);
    EXPECT_EQ(grid.text(4, 1), QStringLiteral("below"));
    // Expected join bits per column: 2-4, 5-6 and 10-11 are merged runs; 1, 7, 8, 9 and 12 stand
    // alone.
    const uint32_t joins[] = {0,
                              cf::kJoinRight, cf::kJoinLeft | cf::kJoinRight, cf::kJoinLeft,
                              cf::kJoinRight, cf::kJoinLeft,
                              0, 0, 0,
                              cf::kJoinRight, cf::kJoinLeft,
                              0};
    for (int c = 1; c <= 12; ++c)
        EXPECT_EQ(grid.cell(3, c)->format & cf::kJoinMask, joins[c - 1]) << "column " << c;
    // Outlines of 2-4, 5-6, 8 and 10-11; column 1 and 7, 9 get only the shared sides.
    EXPECT_EQ(grid.cell(3, 2)->format & cf::kEdgeMask, cf::kEdgeLeft | cf::kEdgeTop | cf::kEdgeBottom);
    EXPECT_EQ(grid.cell(3, 4)->format & cf::kEdgeMask, cf::kEdgeRight | cf::kEdgeTop | cf::kEdgeBottom);
    // Column 8 is a single cell, so it gets all four edges. A run gets top and bottom edges plus
    // only its outer side at each end.
    EXPECT_EQ(grid.cell(3, 8)->format & cf::kEdgeMask, cf::kEdgeMask);
    EXPECT_EQ(grid.cell(3, 1)->format & cf::kEdgeMask, cf::kEdgeRight);
    EXPECT_EQ(grid.cell(3, 7)->format & cf::kEdgeMask, cf::kEdgeLeft | cf::kEdgeRight);
    EXPECT_EQ(grid.cell(2, 3)->format & cf::kEdgeBottom, cf::kEdgeBottom);  // the shared line above
    EXPECT_EQ(grid.cell(4, 11)->format & cf::kEdgeTop, cf::kEdgeTop);       // and below
    // Copied from the row above for columns 1..C-1; the last column keeps the default cell.
    for (int c = 1; c <= 11; ++c) {
        EXPECT_EQ(grid.alignment(3, c), c == 9 ? 1 : 4) << "column " << c;
        EXPECT_EQ(grid.font_name(3, c), QStringLiteral("黑体"));
        EXPECT_EQ(grid.font_size(3, c), 55);
        EXPECT_EQ(grid.style_flags(3, c), 1);
    }
    // Column 12 keeps the default cell even though row 2 styled it: alignment 1, font size 40, no
    // style flags, no font name.
    EXPECT_EQ(grid.alignment(3, 12), 1);
    EXPECT_EQ(grid.font_size(3, 12), 40);
    EXPECT_EQ(grid.style_flags(3, 12), 0);
    EXPECT_TRUE(grid.font_name(3, 12).isEmpty());
}

TEST(FillPrintTemplate, ThreeLinesWithTenFormLinesAndTheNote)
{
    for (bool note : {true, false}) {
        Filled f;
        // Positions come from an untouched copy of the template, so the +9 checks below measure
        // from where each summary stood before any row was inserted.
        const PlaceholderCells before = [] {
            ReportGrid g;
            g.set_snapshot(default_template());
            return locate_template_fields(g);
        }();
        fill_default(f, order_fill(3, 10, note));
        const int b = rows::kChargeLine;
        EXPECT_EQ(f.result.line_row, b);
        EXPECT_EQ(f.result.last_line, b + 2);
        EXPECT_EQ(f.result.blank_rows, 7);
        // Three lines fill rows b to b+2 and ten form lines add seven blank rows. The template's
        // one charge-line row is reused, so 3 + 7 - 1 = 9 rows are inserted.
        EXPECT_EQ(f.grid.row_count(), rows::kRowCount + 9);
        for (int k = 0; k < 3; ++k) {
            // Column 1 numbers the lines from 1. Whole quantities print without decimals; price
            // and amount print with two.
            EXPECT_EQ(f.grid.text(b + k, 1), QString::number(k + 1));
            EXPECT_EQ(f.grid.text(b + k, 2), QStringLiteral("项目%1").arg(k + 1));
            EXPECT_EQ(f.grid.text(b + k, 5), QStringLiteral("型号%1").arg(k + 1));
            EXPECT_EQ(f.grid.text(b + k, 7), QString::number(k + 1));
            EXPECT_EQ(f.grid.text(b + k, 8), QStringLiteral("个"));
            EXPECT_EQ(f.grid.text(b + k, 9), QStringLiteral("10.00"));
            EXPECT_EQ(f.grid.text(b + k, 10), QStringLiteral("%1.00").arg(10 * (k + 1)));
        }
        // Only the first blank row, b+3, gets the note, and only when show_blank_line_note is set.
        EXPECT_EQ(f.grid.text(b + 3, 2), note ? kNote : QString());
        for (int r = b + 3; r <= b + 9; ++r) {
            EXPECT_TRUE(f.grid.text(r, 1).isEmpty()) << r;
            // Blank rows still merge column 2 to the right, just like any inserted line row.
            EXPECT_EQ(f.grid.cell(r, 2)->format & cf::kJoinMask, cf::kJoinRight) << r;
            if (r > b + 3) {
                EXPECT_TRUE(f.grid.text(r, 2).isEmpty()) << r;
            }
        }
        // Every summary 9 rows below its place in the template.
        EXPECT_EQ(f.grid.text(before[Placeholder::Total].row + 9, before[Placeholder::Total].column),
                  QStringLiteral("￥：60.00"));
        // The capital-numeral total sits in column 1 of its row. Company, address and business
        // scope sit in column 3 of theirs.
        EXPECT_EQ(f.grid.text(before[Placeholder::TotalCapital].row + 9, 1),
                  QStringLiteral("人民币大写（陆拾元整）"));
        EXPECT_EQ(f.grid.text(before[Placeholder::CompanyName].row + 9, 3), QStringLiteral("安福汽修"));
        EXPECT_EQ(f.grid.text(before[Placeholder::AddressPhone].row + 9, 3),
                  QStringLiteral("张江路1号 021-5888"));
        EXPECT_EQ(f.grid.text(before[Placeholder::BusinessScope].row + 9, 3), QStringLiteral("维修保养"));
        EXPECT_DOUBLE_EQ(f.result.total, 60.0);
    }
}

TEST(FillPrintTemplate, MoreLinesThanFormLinesAddNoBlankRows)
{
    Filled f;
    // Twelve lines exceed the ten form lines. That inserts 12 - 1 = 11 rows and no blank rows, so
    // the note appears nowhere.
    fill_default(f, order_fill(12, 10, true));
    const int b = rows::kChargeLine;
    EXPECT_EQ(f.result.blank_rows, 0);
    EXPECT_EQ(f.result.last_line, b + 11);
    EXPECT_EQ(f.grid.row_count(), rows::kRowCount + 11);
    EXPECT_EQ(f.grid.text(b + 11, 1), QStringLiteral("12"));
    EXPECT_EQ(f.grid.text(b + 11, 2), QStringLiteral("项目12"));
    EXPECT_EQ(f.grid.text(rows::kTotals + 11, 10), QStringLiteral("￥：780.00"));
    for (int r = 1; r <= f.grid.row_count(); ++r) EXPECT_NE(f.grid.text(r, 2), kNote);
}

TEST(FillPrintTemplate, FormLinesZeroMeansNoLimit)
{
    Filled f;
    // A form line count of 0 adds no blank rows. Two lines insert one row, and the total 10 + 20 =
    // 30 moves down one row.
    fill_default(f, order_fill(2, 0, true));
    EXPECT_EQ(f.result.blank_rows, 0);
    EXPECT_EQ(f.grid.row_count(), rows::kRowCount + 1);
    EXPECT_EQ(f.grid.text(rows::kTotals + 1, 10), QStringLiteral("￥：30.00"));
}

TEST(FillPrintTemplate, HeaderValuesTotalsAndFooter)
{
    // One line with one form line inserts no rows, so each located position is also where its
    // value is printed.
    PrintFill fill = order_fill(1, 1, false);
    fill.lines = {charge_line(QStringLiteral("大修"), QString(), 1.5, QStringLiteral("次"), 823, 1234.5,
                              QStringLiteral("原厂件"))};
    fill.vin = QStringLiteral("LSVAM4187C2123456");
    fill.engine_number = QStringLiteral("CSR123456");
    fill.phone = QStringLiteral("13812345678");
    fill.arrival_date = QStringLiteral("2024-3-5");
    fill.service_item = QStringLiteral("小保养");
    // 30000 plus the interval 5000 gives 35000, followed by the kilometre unit.
    fill.next_service_mileage = next_service_text(30000, 5000);
    fill.order_remark = QStringLiteral("客户自带机油");
    Filled f;
    fill_default(f, fill);

    const auto at = [&](Placeholder p) { return f.grid.text(f.cells[p].row, f.cells[p].column); };
    EXPECT_EQ(at(Placeholder::PrintTitle), QStringLiteral("车辆维修结算单"));
    EXPECT_EQ(at(Placeholder::Plate), QStringLiteral("沪A12345"));
    EXPECT_EQ(at(Placeholder::CarModel), QStringLiteral("大众朗逸"));
    EXPECT_EQ(at(Placeholder::Vin), QStringLiteral("LSVAM4187C2123456"));
    EXPECT_EQ(at(Placeholder::EngineNumber), QStringLiteral("CSR123456"));
    EXPECT_EQ(at(Placeholder::OwnerName), QStringLiteral("王建国"));
    EXPECT_EQ(at(Placeholder::Phone), QStringLiteral("13812345678"));
    EXPECT_EQ(at(Placeholder::ArrivalDate), QStringLiteral("2024-3-5"));
    EXPECT_EQ(at(Placeholder::ServiceItem), QStringLiteral("小保养"));
    EXPECT_EQ(at(Placeholder::NextServiceMileage), QStringLiteral("35000公里"));
    EXPECT_EQ(at(Placeholder::OrderRemark), QStringLiteral("客户自带机油"));
    // One line, one form line: nothing moves.
    EXPECT_EQ(at(Placeholder::Quantity), QStringLiteral("1.5"));
    EXPECT_EQ(at(Placeholder::UnitPrice), QStringLiteral("823.00"));
    EXPECT_EQ(at(Placeholder::Amount), QStringLiteral("1234.50"));
    EXPECT_EQ(at(Placeholder::LineRemark), QStringLiteral("原厂件"));
    EXPECT_EQ(at(Placeholder::SizeModel), QString());
    EXPECT_EQ(at(Placeholder::Total), QStringLiteral("￥：1234.50"));
    EXPECT_EQ(at(Placeholder::TotalCapital), QStringLiteral("人民币大写（壹仟贰佰叁拾肆元伍角整）"));

    // The footer goes into the grid's last row: operator in column 1, print time in column 4,
    // order number in column 6.
    const int last = f.grid.row_count();
    EXPECT_EQ(f.grid.text(last, 1), QStringLiteral("开单：张三"));
    // Time parts are not zero-padded, so 09:07:03 prints as 9:7:3.
    EXPECT_EQ(f.grid.text(last, 4), QStringLiteral("打印时间：2024-3-5 9:7:3"));
    EXPECT_EQ(f.grid.text(last, 6), QStringLiteral("服务单号：0007"));
}

TEST(FillPrintTemplate, TextsOfValues)
{
    // A mileage of zero or below gives an empty text whatever the interval.
    EXPECT_EQ(next_service_text(0, 5000), QString());
    EXPECT_EQ(next_service_text(-5, 5000), QString());
    EXPECT_EQ(next_service_text(30000, 5000), QStringLiteral("35000公里"));
    // 2147483000 + 5000 is above the int range, yet the exact sum is printed, so the addition does
    // not wrap.
    EXPECT_EQ(next_service_text(2147483000, 5000), QStringLiteral("2147488000公里"));  // no overflow
    EXPECT_EQ(print_time_text(QDateTime(QDate(2024, 12, 25), QTime(23, 59, 0))),
              QStringLiteral("打印时间：2024-12-25 23:59:0"));
    const PrintLine line = charge_line(QStringLiteral("a"), QStringLiteral("b"), 2, QStringLiteral("c"),
                                       12.5, 25, QStringLiteral("d"));
    EXPECT_EQ(line.quantity, QStringLiteral("2"));
    EXPECT_EQ(line.price, QStringLiteral("12.50"));
    EXPECT_EQ(line.amount, QStringLiteral("25.00"));
    EXPECT_EQ(format_order_number(12345), QStringLiteral("12345"));
}

TEST(FillPrintTemplate, LineCellsGoIntoTheChargeLineRowsWhateverRowTheirPlaceholderIsIn)
{
    ReportGrid grid;
    // Only the charge-content cell fixes the line row, here row 2. The amount placeholder in row 1
    // supplies only its column.
    make_grid(grid, 4, 12,
              {{2, 2, QStringLiteral("$收费项目")}, {1, 9, QStringLiteral("$金额")},
               {3, 3, QStringLiteral("$合计金额")}});
    PrintFill fill = order_fill(2, 0, false);
    fill_print_template(grid, locate_template_fields(grid), fill);
    EXPECT_EQ(grid.text(2, 9), QStringLiteral("10.00"));
    EXPECT_EQ(grid.text(3, 9), QStringLiteral("20.00"));
    EXPECT_EQ(grid.text(1, 9), QStringLiteral("$金额"));  // the placeholder itself stays
    // Two lines with no form-line limit insert one row, so the total placeholder at (3,3) prints
    // at (4,3) as 10 + 20 = 30.
    EXPECT_EQ(grid.text(4, 3), QStringLiteral("￥：30.00"));
}

TEST(FillPrintTemplate, WithoutLinesTheLineRowPrintsEmptyAndSummariesStay)
{
    struct Case {
        const char* name;
        bool order;
        int form_lines;
        bool note;
        QString column2;
    };
    // With no lines, the note shows in the empty line row only for a work order that has a
    // positive form line count and the note turned on.
    const Case cases[] = {
        {"order, note", true, 10, true, kNote},
        {"order, no note", true, 10, false, QString()},
        {"order, no limit", true, 0, true, QString()},
        {"test page, 0 form lines", false, 0, true, QString()},
    };
    for (const Case& c : cases) {
        PrintFill fill = order_fill(0, c.form_lines, c.note);
        fill.add_blank_rows = c.order;
        Filled f;
        fill_default(f, fill);
        const int b = rows::kChargeLine;
        // No lines inserts nothing: the row count stays the template's, last_line is 0, and the
        // totals print zero in their own rows.
        EXPECT_EQ(f.grid.row_count(), rows::kRowCount) << c.name;
        EXPECT_EQ(f.result.last_line, 0) << c.name;
        EXPECT_EQ(f.grid.text(b, 2), c.column2) << c.name;
        for (int col : {1, 5, 7, 8, 9, 10, 12}) EXPECT_TRUE(f.grid.text(b, col).isEmpty()) << c.name;
        EXPECT_EQ(f.grid.text(rows::kTotals, 10), QStringLiteral("￥：0.00")) << c.name;
        EXPECT_EQ(f.grid.text(rows::kTotals, 1), QStringLiteral("人民币大写（零元整）")) << c.name;
        EXPECT_EQ(f.grid.text(rows::kCompany, 3), QStringLiteral("安福汽修")) << c.name;
        EXPECT_EQ(f.grid.text(rows::kFooter, 6), QStringLiteral("服务单号：0007")) << c.name;
    }
}

TEST(FillPrintTemplate, TemplateWithoutChargeLineRowAndMissingPlaceholders)
{
    ReportGrid grid;
    make_grid(grid, 3, 11,
              {{1, 2, QStringLiteral("$车牌号码")}, {2, 2, QStringLiteral("$合计金额")},
               {2, 5, QStringLiteral("$金额")}});
    PrintFill fill = order_fill(3, 10, true);
    const FillResult r = fill_print_template(grid, locate_template_fields(grid), fill);
    // line_row -1 means no charge-content placeholder was found. No rows are added and the amount
    // placeholder stays as text, yet the total still sums all three lines.
    EXPECT_EQ(r.line_row, -1);
    EXPECT_EQ(grid.row_count(), 3);              // no line rows without "$收费项目"
    EXPECT_EQ(grid.text(1, 2), QStringLiteral("沪A12345"));
    EXPECT_EQ(grid.text(2, 2), QStringLiteral("￥：60.00"));  // the order's total all the same
    EXPECT_EQ(grid.text(2, 5), QStringLiteral("$金额"));
    // The footer lands in row 3, the last row of this three-row grid.
    EXPECT_EQ(grid.text(3, 1), QStringLiteral("开单：张三"));
}

TEST(FillPrintTemplate, EverySummaryMovesDownWithTheAddedRows)
{
    struct Case {
        const char* name;
        int lines;
        int form_lines;
        bool order;  // blank rows are the work order's
        int shift;
    };
    // shift is the number of rows inserted. For at least one line with blank rows on, it is
    // max(lines, form lines) - 1, or lines - 1 when the form line count is 0; for example 3 and 10
    // give 9, 12 and 10 give 11. With blank rows off only the lines count, so 3 lines give 2.
    const Case cases[] = {
        {"3 lines, 10 form lines", 3, 10, true, 9},
        {"12 lines, 10 form lines", 12, 10, true, 11},
        {"as many lines as form lines", 10, 10, true, 9},
        {"one line", 1, 1, true, 0},
        {"no form-line limit", 2, 0, true, 1},
        {"test page: form_line_count - 1", 3, 10, false, 2},
    };
    ReportGrid plain;
    plain.set_snapshot(default_template());
    const PlaceholderCells before = locate_template_fields(plain);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PrintFill fill = order_fill(c.lines, c.form_lines, true);
        fill.add_blank_rows = c.order;
        Filled f;
        fill_default(f, fill);
        double total = 0;
        // The expected total is rebuilt as 10 * (1 + ... + lines), matching order_fill's amounts.
        for (int i = 1; i <= c.lines; ++i) total += 10.0 * i;
        const std::pair<Placeholder, QString> expected[] = {
            {Placeholder::Total, QStringLiteral("￥：") + format_money(total)},
            {Placeholder::TotalCapital,
             QStringLiteral("人民币大写（") + money_to_capital(total) + QStringLiteral("）")},
            {Placeholder::CompanyName, QStringLiteral("安福汽修")},
            {Placeholder::AddressPhone, QStringLiteral("张江路1号 021-5888")},
            {Placeholder::BusinessScope, QStringLiteral("维修保养")},
        };
        for (const auto& [p, text] : expected) {
            const CellPos at = before[p];
            // Each summary must appear in its template column, at its template row plus the shift.
            EXPECT_EQ(f.grid.text(at.row + c.shift, at.column), text)
                << placeholder_word(p).toStdString();
        }
        EXPECT_EQ(f.grid.row_count(), rows::kRowCount + c.shift);
    }
}

TEST(FillPrintTemplate, SummaryInTheChargeLineRowEndsTheLineBlock)
{
    // located row - B + L + p: from the charge-line row to the last of the 3 lines and 2 blank rows.
    ReportGrid grid;
    make_grid(grid, 4, 12,
              {{2, 2, QStringLiteral("$收费项目")}, {2, 12, QStringLiteral("$合计金额")}});
    const FillResult r = fill_print_template(grid, locate_template_fields(grid), order_fill(3, 5, false));
    // The three lines occupy rows 2 to 4, and five form lines add blank rows 5 and 6.
    EXPECT_EQ(r.last_line, 4);
    EXPECT_EQ(r.blank_rows, 2);
    // With located row 2, B 2, L 4 and p 2 the result is row 6, the last blank row. Rows 3 to 5
    // get nothing in column 12.
    EXPECT_EQ(grid.text(6, 12), QStringLiteral("￥：60.00"));
    for (int row = 3; row <= 5; ++row) EXPECT_TRUE(grid.text(row, 12).isEmpty()) << row;
}

TEST(FillPrintTemplate, TheLaterOfTwoAmountCellsReceivesTheAmounts)
{
    struct Case {
        const char* name;
        QList<std::tuple<int, int, QString>> texts;
        int amount_column;
        CellPos unused;  // the earlier "$金额", printed unchanged
    };
    const Case cases[] = {
        {"same row, further right",
         {{2, 2, QStringLiteral("$收费项目")}, {2, 9, QStringLiteral("$金额")},
          {2, 10, QStringLiteral("$金额")}},
         10, {2, 9}},
        {"lower row",
         {{2, 2, QStringLiteral("$收费项目")}, {2, 10, QStringLiteral("$金额")},
          {3, 9, QStringLiteral("$金额")}},
         9, {2, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReportGrid grid;
        make_grid(grid, 4, 12, c.texts);
        // Two lines with no limit: amounts 10 and 20 go into the chosen column in rows 2 and 3.
        fill_print_template(grid, locate_template_fields(grid), order_fill(2, 0, false));
        EXPECT_EQ(grid.text(2, c.amount_column), QStringLiteral("10.00"));
        EXPECT_EQ(grid.text(3, c.amount_column), QStringLiteral("20.00"));
        EXPECT_EQ(grid.text(c.unused.row, c.unused.column), QStringLiteral("$金额"));
    }
}

TEST(FillPrintTemplate, TemplateWithoutPlaceholdersPrintsAsItIs)
{
    ReportGrid grid;
    make_grid(grid, 3, 12,
              {{1, 2, QStringLiteral("维修结算单")}, {2, 2, QStringLiteral("$折扣")},
               {2, 5, QStringLiteral("金额")}});
    // A hand-made grid saved and loaded again must give the same bytes.
    const QByteArray image = grid.save();
    ReportGrid loaded;
    ASSERT_TRUE(loaded.load(image));  // a snapshot like any other
    ASSERT_EQ(loaded.save(), image);

    const PlaceholderCells cells = locate_template_fields(loaded);
    // Neither the unknown $ word nor the text without $ is a placeholder, so no position is found.
    for (const CellPos& at : cells.cells) EXPECT_FALSE(at.found());
    // Even without placeholders, the fill writes the footer into the last row and sets the page
    // setup from the settings (paper type 2 becomes code 9).
    const FillResult r = fill_print_template(loaded, cells, order_fill(3, 10, true));
    EXPECT_EQ(r.line_row, -1);
    EXPECT_EQ(loaded.row_count(), 3);
    EXPECT_EQ(loaded.text(1, 2), QStringLiteral("维修结算单"));
    EXPECT_EQ(loaded.text(2, 2), QStringLiteral("$折扣"));
    EXPECT_EQ(loaded.text(2, 5), QStringLiteral("金额"));
    EXPECT_EQ(loaded.text(3, 1), QStringLiteral("开单：张三"));
    EXPECT_EQ(loaded.text(3, 6), QStringLiteral("服务单号：0007"));
    EXPECT_EQ(loaded.page_setup().paper_size, 9);
}

TEST(FillPrintTemplate, SummaryAboveTheLineRowStaysPut)
{
    ReportGrid grid;
    make_grid(grid, 4, 12,
              {{1, 3, QStringLiteral("$公司名称")}, {2, 2, QStringLiteral("$收费项目")},
               {3, 3, QStringLiteral("$业务范围")}});
    // Three lines and five form lines insert 5 - 1 = 4 rows after row 2. The company in row 1 is
    // above the line row and stays; the scope in row 3 moves to row 7.
    fill_print_template(grid, locate_template_fields(grid), order_fill(3, 5, false));
    EXPECT_EQ(grid.row_count(), 4 + 4);
    EXPECT_EQ(grid.text(1, 3), QStringLiteral("安福汽修"));
    EXPECT_EQ(grid.text(3 + 4, 3), QStringLiteral("维修保养"));
}

TEST(FillPrintTemplate, ReservedCells)
{
    QByteArray png;
    {
        // A 4 x 4 black PNG is encoded into a byte array to serve as the QR image.
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(Qt::black);
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
    }
    for (bool print_qr : {true, false}) {
        PrintFill fill = order_fill(1, 1, false);
        fill.settings.print_qr_image = print_qr;
        fill.settings.qr_image = png;
        Filled f;
        f.grid.set_snapshot(default_template());
        // Old bytes and a corner text are set first, so the checks can show that the fill
        // overwrote them.
        f.grid.set_bytes(1, 11, QByteArray("old"));
        f.grid.set_text(1, 1, QStringLiteral("corner"));
        f.cells = locate_template_fields(f.grid);
        fill_print_template(f.grid, f.cells, fill);
        // With print_qr_image on, the picture cell gets the PNG bytes; with it off, the cell is
        // emptied. In both cases (1,1) is cleared.
        EXPECT_EQ(f.grid.bytes(1, 11), print_qr ? png : QByteArray());
        EXPECT_TRUE(f.grid.text(1, 1).isEmpty());
    }
    // A text cell at (1,11) keeps its text.
    ReportGrid grid;
    // Only a picture-kind cell takes the QR image; a text cell at (1,11) is left alone.
    make_grid(grid, 2, 11, {{1, 11, QStringLiteral("二维码")}});
    PrintFill fill = order_fill(0, 0, false);
    fill.settings.print_qr_image = true;
    fill.settings.qr_image = png;
    fill_print_template(grid, locate_template_fields(grid), fill);
    EXPECT_EQ(grid.text(1, 11), QStringLiteral("二维码"));
}

TEST(FillPrintTemplate, PageSettings)
{
    struct Case {
        int paper_type;
        int orientation;
        int paper_code;
        int windows_orientation;
    };
    // The setup orientation is 2 only for orientation 1, and 1 for 0 or 2. Paper types 17, 0 and
    // -3 all give code 0.
    const Case cases[] = {
        {2, 0, 9, 1},      // A4 portrait
        {1020, 1, 21, 2},  // a typed paper number, landscape
        {17, 2, 0, 1},     // the printer's default paper; only 1 is landscape
        {0, 1, 0, 2},
        {16, 0, 14, 1},    // folio
        {-3, 0, 0, 1},
    };
    for (const Case& c : cases) {
        PrintFill fill = order_fill(1, 1, false);
        fill.settings.paper_type = c.paper_type;
        fill.settings.paper_orientation = c.orientation;
        fill.settings.margin_left = 50;
        fill.settings.margin_top = -10;
        fill.settings.margin_right = 70;
        fill.settings.margin_bottom = 80;
        Filled f;
        fill_default(f, fill);
        const PageSetup& p = f.grid.page_setup();
        EXPECT_EQ(p.paper_size, c.paper_code) << c.paper_type;
        EXPECT_EQ(p.orientation, c.windows_orientation) << c.paper_type;
        EXPECT_EQ(p.margins[0], 50);
        // Margins are stored as left, top, right, bottom; the negative top margin becomes 0.
        EXPECT_EQ(p.margins[1], 0);
        EXPECT_EQ(p.margins[2], 70);
        EXPECT_EQ(p.margins[3], 80);
        // The rest as the template has it.
        const PageSetup t = default_template().page_setup;
        EXPECT_EQ(p.scale_percent, t.scale_percent);
        EXPECT_EQ(p.print_grid_lines, t.print_grid_lines);
        EXPECT_EQ(p.page_number_position, t.page_number_position);
        EXPECT_EQ(p.fill_last_page, t.fill_last_page);
        EXPECT_EQ(p.rows_per_page, t.rows_per_page);
    }
    EXPECT_EQ(page_size_for_paper_code(9).id(), QPageSize::A4);
    // Code 0 gives an invalid QPageSize instead of a paper size.
    EXPECT_FALSE(page_size_for_paper_code(0).isValid());
}

TEST(TestPage, SampleValues)
{
    AppState st;
    st.print_settings.form_line_count = 3;
    st.current_user_name = QStringLiteral("管理员");
    st.print_settings.print_title = QStringLiteral("测试表头");
    const PrintFill fill = test_page_values(st, QDateTime(QDate(2024, 3, 5), QTime(10, 0, 0)));
    // The test page adds no blank rows, and form_line_count (3) sets how many sample lines it has.
    EXPECT_FALSE(fill.add_blank_rows);
    EXPECT_EQ(fill.arrival_date, QStringLiteral("2024-3-5"));
    // Only the length of the sample phone is checked: five characters.
    EXPECT_EQ(fill.phone.size(), 5);
    EXPECT_EQ(fill.order_number, QStringLiteral("0001"));
    ASSERT_EQ(fill.lines.size(), 3);

    Filled f;
    fill_default(f, fill);
    const int b = rows::kChargeLine;
    EXPECT_EQ(f.grid.text(b + 2, 1), QStringLiteral("3"));
    EXPECT_EQ(f.grid.text(b + 2, 2), QStringLiteral("收费项目3"));
    EXPECT_EQ(f.grid.text(b + 2, 5), QStringLiteral("材料3"));
    EXPECT_EQ(f.grid.text(b + 2, 7), QStringLiteral("3"));
    EXPECT_EQ(f.grid.text(b + 2, 8), QStringLiteral("件"));
    EXPECT_EQ(f.grid.text(b + 2, 9), QStringLiteral("88.00"));
    EXPECT_EQ(f.grid.text(b + 2, 10), QStringLiteral("264.00"));
    EXPECT_EQ(f.grid.text(b + 2, 12), QStringLiteral("备注"));
    // Summaries form_line_count - 1 rows down; no blank rows.
    EXPECT_EQ(f.grid.row_count(), rows::kRowCount + 2);
    EXPECT_EQ(f.grid.text(rows::kTotals + 2, 10), QStringLiteral("￥：528.00"));
    const int last = f.grid.row_count();
    EXPECT_EQ(f.grid.text(last, 1), QStringLiteral("开单：管理员"));
    EXPECT_EQ(f.grid.text(last, 6), QStringLiteral("服务单号：0001"));
    // Header placeholders lie above the line row, so their located positions are read directly.
    EXPECT_EQ(f.grid.text(f.cells[Placeholder::Plate].row, f.cells[Placeholder::Plate].column),
              QStringLiteral("沪A88888"));
    EXPECT_EQ(f.grid.text(f.cells[Placeholder::NextServiceMileage].row,
                          f.cells[Placeholder::NextServiceMileage].column),
              QStringLiteral("88800公里"));
    EXPECT_EQ(f.grid.text(f.cells[Placeholder::PrintTitle].row, f.cells[Placeholder::PrintTitle].column),
              QStringLiteral("测试表头"));
}

}  // namespace
}  // namespace wf
