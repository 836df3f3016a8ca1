/*
 * Fills a loaded print template on a report grid from a PrintFill. The placeholder cells are found
 * once, by their exact word. fill_print_template then writes the header values and places one row
 * per charge line, inserting rows below the first. It adds blank rows up to the form size and
 * shifts the summary cells at or below the line row by the number of rows added. Last come the
 * footer, the top-row cells and the page settings. The cell positions must come from the same grid
 * before any row is inserted, since every later position is worked out from them.
 */
#include "app/orders/print_fill.h"

#include "app/shell/app_state.h"
#include "platform/report/report_grid.h"
#include "platform/text/text.h"

#include <algorithm>

namespace wf {

namespace {

const std::array<QString, kPlaceholderCount>& placeholder_words()
{
    // Indexed by Placeholder, so the words must stay in the enum's order; lookups with size_t(p)
    // rely on that.
    static const std::array<QString, kPlaceholderCount> words = {
        QStringLiteral("$打印表头"),   QStringLiteral("$车牌号码"),     QStringLiteral("$汽车型号"),
        QStringLiteral("$车辆识别码"), QStringLiteral("$发动机号码"),   QStringLiteral("$服务项目"),
        QStringLiteral("$下次保养里程"), QStringLiteral("$进店日期"),   QStringLiteral("$服务单备注"),
        QStringLiteral("$客户姓名"),   QStringLiteral("$联系电话"),     QStringLiteral("$收费项目"),
        QStringLiteral("$规格型号"),   QStringLiteral("$数量"),         QStringLiteral("$单位"),
        QStringLiteral("$单价"),       QStringLiteral("$金额"),         QStringLiteral("$项目备注"),
        QStringLiteral("$合计金额"),   QStringLiteral("$合计金额大写"), QStringLiteral("$公司名称"),
        QStringLiteral("$地址电话"),   QStringLiteral("$业务范围"),
    };
    return words;
}

// The line placeholders, in the order of a PrintLine's texts.
constexpr Placeholder kLinePlaceholders[] = {
    Placeholder::ChargeContent, Placeholder::SizeModel, Placeholder::Quantity, Placeholder::Unit,
    Placeholder::UnitPrice,     Placeholder::Amount,        Placeholder::LineRemark,
};

constexpr Placeholder kSummaryPlaceholders[] = {
    Placeholder::TotalCapital, Placeholder::Total,        Placeholder::CompanyName,
    Placeholder::AddressPhone, Placeholder::BusinessScope,
};

const QString kBlankLineNote = QStringLiteral("以下为空,手写无效");

// Writes only where the template has the placeholder; a missing one is skipped without a message.
void put(ReportGrid& grid, const CellPos& at, const QString& text)
{
    if (at.found()) grid.set_text(at.row, at.column, text);
}

void put_line(ReportGrid& grid, const PlaceholderCells& cells, int row, int number,
              const PrintLine& line)
{
    // Column 1 of each line row carries the 1-based line number, whether or not the template has a
    // placeholder there.
    grid.set_text(row, 1, QString::number(number));
    // Same order as kLinePlaceholders, so texts[i] goes to the column of placeholder i; each line
    // takes its columns from the template but its row from the caller.
    const QString* texts[] = {&line.content, &line.size_model, &line.quantity, &line.unit,
                              &line.price,   &line.amount,        &line.remark};
    for (size_t i = 0; i < std::size(kLinePlaceholders); ++i) {
        const CellPos& at = cells[kLinePlaceholders[i]];
        if (at.found()) grid.set_text(row, at.column, *texts[i]);
    }
}

}  // namespace

QString placeholder_word(Placeholder p)
{
    return placeholder_words()[size_t(p)];
}

PlaceholderCells locate_template_fields(const ReportGrid& grid, const std::function<void()>& pump)
{
    PlaceholderCells found;
    const auto& words = placeholder_words();
    // Rows and columns are 1-based and include the last index.
    for (int i = 1; i <= grid.row_count(); ++i) {
        if (pump) pump();
        for (int j = 1; j <= grid.column_count(); ++j) {
            if (pump) pump();
            const QString text = grid.text(i, j);
            // Cells not starting with '$' are passed over before the word search.
            if (text.isEmpty() || text.at(0) != QLatin1Char('$')) continue;
            const auto it = std::find(words.begin(), words.end(), text);
            if (it != words.end()) found.cells[size_t(it - words.begin())] = CellPos{i, j};
        }
    }
    return found;
}

void insert_template_line_row(ReportGrid& grid, int row)
{
    // When the insert fails, the grid is left without the row and without any formatting.
    if (!grid.insert_rows(row, 1)) return;
    grid.merge_row(row, 2, 4);
    grid.draw_outer_border(row, 2, row, 4);
    grid.merge_row(row, 5, 6);
    grid.draw_outer_border(row, 5, row, 6);
    grid.draw_outer_border(row, 8, row, 8);
    grid.merge_row(row, 10, 11);
    grid.draw_outer_border(row, 10, row, 11);
    grid.set_alignment(row, 7, 6);
    grid.set_alignment(row, 9, 6);
    grid.set_alignment(row, 10, 6);
    grid.set_alignment(row, 8, 5);
    // The added row looks like the one above it; the last column keeps the default cell.
    for (int c = 1; c <= grid.column_count() - 1; ++c) {
        // Copies from row - 1, which for the inserted row is the line row just above it.
        grid.set_alignment(row, c, grid.alignment(row - 1, c));
        grid.set_font_name(row, c, grid.font_name(row - 1, c));
        grid.set_font_size(row, c, grid.font_size(row - 1, c));
        grid.set_style_flags(row, c, grid.style_flags(row - 1, c));
    }
}

// amount_value keeps je as a number, so the total adds the stored amounts rather than their
// two-decimal texts.
PrintLine charge_line(const QString& sfxm, const QString& xh, double sl, const QString& dw,
                      double dj, double je, const QString& bz)
{
    PrintLine line;
    line.content = sfxm;
    line.size_model = xh;
    line.quantity = number_to_text(sl);
    line.unit = dw;
    line.price = format_money(dj);
    line.amount = format_money(je);
    line.remark = bz;
    line.amount_value = je;
    return line;
}

PrintLine sample_line(int i)
{
    PrintLine line;
    line.content = QStringLiteral("收费项目") + QString::number(i);
    line.size_model = QStringLiteral("材料") + QString::number(i);
    line.quantity = QString::number(i);
    line.unit = QStringLiteral("件");
    line.price = format_money(88);
    line.amount_value = 88.0 * i;
    line.amount = format_money(line.amount_value);
    line.remark = QStringLiteral("备注");
    return line;
}

void take_print_settings(PrintFill& fill, const AppState& state)
{
    fill.settings = state.print_settings;
    fill.show_blank_line_note = state.show_blank_line_note;
}

QString next_service_text(qint64 gls, qint64 xcby)
{
    // A zero or negative gls gives an empty field whatever xcby holds; gls 12000 with xcby 5000
    // gives "17000公里".
    if (gls <= 0) return QString();
    return QString::number(gls + xcby) + QStringLiteral("公里");
}

QString print_time_text(const QDateTime& t)
{
    const QTime time = t.time();
    return QStringLiteral("打印时间：") + format_date_short(datetime_from_qt(t)) + QLatin1Char(' ') +
           QStringLiteral("%1:%2:%3").arg(time.hour()).arg(time.minute()).arg(time.second());
}

PrintFill test_page_values(const AppState& state, const QDateTime& now)
{
    PrintFill fill;
    take_print_settings(fill, state);
    fill.plate = QStringLiteral("沪A88888");
    fill.car_model = QStringLiteral("宝马X1");
    fill.vin = QStringLiteral("VIN1234567");
    fill.engine_number = QStringLiteral("FDJ1234567");
    fill.owner_name = QStringLiteral("张三");
    fill.phone = QStringLiteral("88888");
    fill.arrival_date = format_date_short(datetime_from_qt(now));
    fill.service_item = QStringLiteral("小保养888套餐");
    fill.next_service_mileage = QStringLiteral("88800公里");
    fill.order_remark = QStringLiteral("服务单备注");
    for (int i = 1; i <= fill.settings.form_line_count; ++i) fill.lines.append(sample_line(i));
    // No blank rows, so the page shows exactly form_line_count sample lines; with 0 it shows the
    // empty line row.
    fill.add_blank_rows = false;
    fill.operator_name = state.current_user_name;
    fill.print_time = now;
    fill.order_number = QStringLiteral("0001");
    return fill;
}

FillResult fill_print_template(ReportGrid& grid, const PlaceholderCells& cells,
                               const PrintFill& fill)
{
    FillResult result;

    put(grid, cells[Placeholder::PrintTitle], fill.settings.print_title);
    put(grid, cells[Placeholder::Plate], fill.plate);
    put(grid, cells[Placeholder::CarModel], fill.car_model);
    put(grid, cells[Placeholder::Vin], fill.vin);
    put(grid, cells[Placeholder::EngineNumber], fill.engine_number);
    put(grid, cells[Placeholder::OwnerName], fill.owner_name);
    put(grid, cells[Placeholder::Phone], fill.phone);
    put(grid, cells[Placeholder::ArrivalDate], fill.arrival_date);
    put(grid, cells[Placeholder::ServiceItem], fill.service_item);
    put(grid, cells[Placeholder::NextServiceMileage], fill.next_service_mileage);
    put(grid, cells[Placeholder::OrderRemark], fill.order_remark);

    // The total counts every line even when the template has no "$收费项目" and no line is placed.
    for (const PrintLine& line : fill.lines) result.total += line.amount_value;

    const CellPos first = cells[Placeholder::ChargeContent];
    const int n = int(fill.lines.size());
    if (first.found()) {
        const int b = first.row;
        result.line_row = b;
        if (n > 0) {
            for (int k = 0; k < n; ++k) {
                if (k > 0) insert_template_line_row(grid, b + k);
                put_line(grid, cells, b + k, k + 1, fill.lines[k]);
            }
            result.last_line = b + n - 1;
            // Only an order pads; with 3 lines and 5 form lines, 2 blank rows go in after the last
            // line.
            if (fill.add_blank_rows && n < fill.settings.form_line_count) {
                result.blank_rows = fill.settings.form_line_count - n;
                for (int j = 1; j <= result.blank_rows; ++j) {
                    insert_template_line_row(grid, result.last_line + j);
                    if (j == 1 && fill.show_blank_line_note)
                        grid.set_text(result.last_line + 1, 2, kBlankLineNote);
                }
            }
        } else {
            // No line to print: the charge-line row stays as one empty line row. For an order
            // it is where the blank rows would begin, so it carries their note.
            grid.set_text(b, 1, QString());
            for (Placeholder p : kLinePlaceholders)
                if (cells[p].found()) grid.set_text(b, cells[p].column, QString());
            // A form size of 0 would add no blank rows, so the note is left out then.
            if (fill.add_blank_rows && fill.settings.form_line_count > 0 && fill.show_blank_line_note)
                grid.set_text(b, 2, kBlankLineNote);
        }
    }

    // A summary from the charge-line row down goes n - 1 + p rows further: below it, with its
    // row; in the charge-line row itself, to the last row of the lines and blank rows.
    // A summary that a shop's template puts above the line rows (the company name in the title
    // block) did not move: shifting it would write it over a charge line.
    const int added = result.last_line > 0 ? n - 1 + result.blank_rows : 0;
    // Example: line row 10, 3 lines and 5 form lines. The lines fill rows 10-12, the blanks 13-14,
    // and added = 3 - 1 + 2 = 4. A summary at row 15 moves to 19, and one in row 10 moves to 14,
    // the last blank row. With no line placed, added is 0 and nothing moves.
    auto summary_cell = [&](Placeholder p) {
        CellPos at = cells[p];
        if (at.found() && added > 0 && at.row >= result.line_row) at.row += added;
        return at;
    };
    put(grid, summary_cell(Placeholder::TotalCapital),
        QStringLiteral("人民币大写（") + money_to_capital(result.total) + QStringLiteral("）"));
    put(grid, summary_cell(Placeholder::Total), QStringLiteral("￥：") + format_money(result.total));
    put(grid, summary_cell(Placeholder::CompanyName), fill.settings.company_name);
    put(grid, summary_cell(Placeholder::AddressPhone), fill.settings.address_phone);
    put(grid, summary_cell(Placeholder::BusinessScope), fill.settings.business_scope);

    // Read after all insertions, so the footer lands in the template's last row wherever the lines
    // pushed it.
    const int last = grid.row_count();
    grid.set_text(last, 1, QStringLiteral("开单：") + fill.operator_name);
    grid.set_text(last, 4, print_time_text(fill.print_time));
    grid.set_text(last, 6, QStringLiteral("服务单号：") + fill.order_number);

    // Cell (1, 11) gets the QR picture when its printing is ticked and is emptied otherwise; (1,
    // 1) is cleared on every fill.
    grid.set_bytes(1, 11, fill.settings.print_qr_image ? fill.settings.qr_image : QByteArray());
    grid.set_text(1, 1, QString());

    const PrintSettings& saved = fill.settings;
    // Starts from the template's own print settings, so any field not set here keeps the
    // template's value.
    GridPrintSettings page = grid.print_settings();
    page.paper_index = saved.paper_type;
    page.landscape = saved.paper_orientation;
    page.margin_left = saved.margin_left;
    page.margin_top = saved.margin_top;
    page.margin_right = saved.margin_right;
    page.margin_bottom = saved.margin_bottom;
    grid.set_print_settings(page);
    return result;
}

}  // namespace wf
