#include "common/default_template.h"

#include "platform/text/text.h"

#include <QString>

namespace wf {

namespace {

namespace cf = cell_format;
namespace rows = default_template_rows;

// Alignment codes of the format word.
constexpr int kMiddleLeft = 4;
constexpr int kMiddleCentre = 5;
constexpr int kMiddleRight = 6;
constexpr int kTopLeft = 1;
constexpr int kPictureFit = 12;  // scaled to fit keeping proportions, centred

// Font heights in 0.1 mm.
constexpr int16_t kTitleFont = 70;
constexpr int16_t kBodyFont = 35;
// The line rows print at the grid's default height, because the last column of a line row that
// printing adds keeps the default cell (4 mm, top-left); the rest of the row then matches it.
constexpr int16_t kLineFont = 40;
constexpr int16_t kFooterFont = 28;

// Column widths, 0.1 mm; together 190 mm, A4 less 10 mm each side. The page scales the form
// down when the shop's margins leave less room.
//   1 序号 | 2-4 收费项目 | 5-6 规格型号 | 7 数量 | 8 单位 | 9 单价 | 10-11 金额 | 12 备注
const QList<int32_t> kColumnWidths = {90, 150, 130, 200, 260, 160, 110, 110, 200, 150, 90, 250};

// Builds the form with 1-based positions, as printing and the designer count them.
class FormBuilder {
public:
    FormBuilder()
    {
        s_.row_heights = QList<int32_t>(rows::kRowCount, 75);
        s_.column_widths = kColumnWidths;
        s_.cells = QList<GridCell>(qsizetype(rows::kRowCount) * rows::kColumnCount);
        const QByteArray songti = to_gbk(QStringLiteral("宋体"));
        for (GridCell& cell : s_.cells) {
            cell.font_name = songti;
            cell.font_height = kBodyFont;
            cell.format = kMiddleLeft;
        }
    }

    void row_height(int row, int32_t height) { s_.row_heights[row - 1] = height; }

    GridCell& at(int row, int column) { return s_.cell(row - 1, column - 1); }

    // One framed block over row `row`, columns first..last, holding text in its first cell.
    void text(int row, int first, int last, const QString& text, int alignment,
              int16_t font = kBodyFont, bool bold = false)
    {
        block(row, first, row, last);
        GridCell& cell = at(row, first);
        cell.content = to_gbk(text);
        cell.format = (cell.format & ~cf::kAlignmentMask) | uint32_t(alignment);
        if (bold) cell.format |= cf::kBold;
        for (int c = first; c <= last; ++c) at(row, c).font_height = font;
    }

    // Joins the block and draws its outline, as the designer's merge and border tools do.
    void block(int top, int left, int bottom, int right)
    {
        join_cells(s_, top - 1, left - 1, bottom - 1, right - 1);
        outline_cells(s_, top - 1, left - 1, bottom - 1, right - 1);
    }

    GridSnapshot take() { return std::move(s_); }

private:
    GridSnapshot s_;
};

}  // namespace

GridSnapshot default_template()
{
    FormBuilder f;

    // Row 1: the title between the reserved corner (emptied when printing) and the QR picture.
    f.row_height(rows::kTitle, 220);
    f.text(rows::kTitle, 1, 1, QString(), kMiddleCentre);
    f.text(rows::kTitle, 2, 10, QStringLiteral("$打印表头"), kMiddleCentre, kTitleFont, true);
    f.block(rows::kTitle, 11, rows::kTitle, 12);
    GridCell& qr = f.at(rows::kTitle, 11);
    qr.format = (qr.format & ~(cf::kAlignmentMask | cf::kKindMask)) | kPictureFit |
                cf::kKindPictureBytes;
    qr.content.clear();

    // Rows 2-5: who brought which car, and what for. Three label | value pairs per row:
    // label 1-2, value 3-4; label 5, value 6-8; label 9, value 10-12.
    struct Pair {
        const char16_t* label;
        const char16_t* placeholder;
    };
    const Pair header[3][3] = {
        {{u"车牌号码", u"$车牌号码"}, {u"汽车型号", u"$汽车型号"}, {u"车辆识别码", u"$车辆识别码"}},
        {{u"客户姓名", u"$客户姓名"}, {u"联系电话", u"$联系电话"}, {u"发动机号码", u"$发动机号码"}},
        {{u"进店日期", u"$进店日期"}, {u"下次保养里程", u"$下次保养里程"}, {u"服务项目", u"$服务项目"}},
    };
    const int spans[3][4] = {{1, 2, 3, 4}, {5, 5, 6, 8}, {9, 9, 10, 12}};
    for (int i = 0; i < 3; ++i) {
        const int row = 2 + i;
        f.row_height(row, 80);
        for (int j = 0; j < 3; ++j) {
            f.text(row, spans[j][0], spans[j][1], QString::fromUtf16(header[i][j].label),
                   kMiddleCentre, kBodyFont, true);
            f.text(row, spans[j][2], spans[j][3], QString::fromUtf16(header[i][j].placeholder),
                   kMiddleLeft);
        }
    }
    f.row_height(5, 80);
    f.text(5, 1, 2, QStringLiteral("服务单备注"), kMiddleCentre, kBodyFont, true);
    f.text(5, 3, 12, QStringLiteral("$服务单备注"), kMiddleLeft);

    // Row 6: headings of the charge lines, over the same columns as the lines.
    struct Column {
        int first;
        int last;
        const char16_t* heading;
        const char16_t* placeholder;  // in the charge-line row
        int alignment;                // of the charge-line cell
    };
    const Column lines[] = {
        {1, 1, u"序号", u"", kMiddleCentre},
        {2, 4, u"收费项目", u"$收费项目", kMiddleLeft},
        {5, 6, u"规格型号", u"$规格型号", kMiddleLeft},
        {7, 7, u"数量", u"$数量", kMiddleRight},
        {8, 8, u"单位", u"$单位", kMiddleCentre},
        {9, 9, u"单价", u"$单价", kMiddleRight},
        {10, 11, u"金额", u"$金额", kMiddleRight},
        {12, 12, u"备注", u"$项目备注", kTopLeft},
    };
    f.row_height(rows::kLineHeadings, 75);
    f.row_height(rows::kChargeLine, 60);
    for (const Column& c : lines) {
        f.text(rows::kLineHeadings, c.first, c.last, QString::fromUtf16(c.heading), kMiddleCentre,
               kBodyFont, true);
        f.text(rows::kChargeLine, c.first, c.last, QString::fromUtf16(c.placeholder), c.alignment,
               kLineFont);
    }

    // Row 8: the total in words and in figures.
    f.row_height(rows::kTotals, 80);
    f.text(rows::kTotals, 1, 9, QStringLiteral("$合计金额大写"), kMiddleLeft, kLineFont, true);
    f.text(rows::kTotals, 10, 12, QStringLiteral("$合计金额"), kMiddleLeft, kLineFont, true);

    // Rows 9-11: the shop.
    const Pair shop[] = {
        {u"维修单位", u"$公司名称"},
        {u"地址电话", u"$地址电话"},
        {u"业务范围", u"$业务范围"},
    };
    for (int i = 0; i < 3; ++i) {
        const int row = rows::kCompany + i;
        f.row_height(row, 70);
        f.text(row, 1, 2, QString::fromUtf16(shop[i].label), kMiddleCentre, kBodyFont, true);
        f.text(row, 3, 12, QString::fromUtf16(shop[i].placeholder), kMiddleLeft);
    }

    // Row 12: room for the customer's signature when the car is handed back.
    f.row_height(12, 110);
    f.text(12, 1, 2, QStringLiteral("客户签字"), kMiddleCentre, kBodyFont, true);
    f.text(12, 3, 6, QString(), kMiddleLeft);
    f.text(12, 7, 9, QStringLiteral("取车日期"), kMiddleCentre, kBodyFont, true);
    f.text(12, 10, 12, QString(), kMiddleLeft);

    // Row 13: the footer cells that printing fills (columns 1, 4 and 6).
    f.row_height(rows::kFooter, 60);
    f.text(rows::kFooter, 1, 3, QString(), kMiddleLeft, kFooterFont);
    f.text(rows::kFooter, 4, 5, QString(), kMiddleLeft, kFooterFont);
    f.text(rows::kFooter, 6, 12, QString(), kMiddleRight, kFooterFont);

    GridSnapshot s = f.take();
    // A long order runs onto further pages: each one starts with the title, the customer and
    // the headings of the charge lines, and every page carries its number at the bottom.
    s.fixed_rows = rows::kLineHeadings;
    s.page_setup.page_number_position = 5;  // bottom centre
    s.page_setup.margins[0] = s.page_setup.margins[1] = 100;
    s.page_setup.margins[2] = s.page_setup.margins[3] = 100;
    s.page_setup.paper_size = 9;        // A4
    s.page_setup.orientation = 1;       // portrait
    s.page_setup.scale_percent = -2;    // shrink to the page only when the columns are wider
    s.page_setup.print_grid_lines = 1;  // every cell ruled, the added line rows included
    return s;
}

}  // namespace wf
