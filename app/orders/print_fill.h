#pragma once
// Filling the print template, free of widgets and of the database: the placeholder scan, the
// charge-line rows, the blank rows with their note, the summary rows that move down with the
// lines, the footer, the reserved cells and the page settings, all on a report grid. The work
// order and the test page differ only in the values they hand in (PrintFill).
#include "app/orders/print_settings.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <array>
#include <functional>

namespace wf {

class ReportGrid;
struct AppState;

// The 23 placeholders of a print template.
enum class Placeholder {
    PrintTitle,          // $打印表头
    Plate,               // $车牌号码
    CarModel,            // $汽车型号
    Vin,                 // $车辆识别码
    EngineNumber,        // $发动机号码
    ServiceItem,         // $服务项目
    NextServiceMileage,  // $下次保养里程
    ArrivalDate,         // $进店日期
    OrderRemark,         // $服务单备注
    OwnerName,           // $客户姓名
    Phone,               // $联系电话
    ChargeContent,       // $收费项目: its row is the first charge-line row
    SizeModel,           // $规格型号
    Quantity,            // $数量
    Unit,                // $单位
    UnitPrice,           // $单价
    Amount,              // $金额
    LineRemark,          // $项目备注
    Total,               // $合计金额
    TotalCapital,        // $合计金额大写
    CompanyName,         // $公司名称
    AddressPhone,        // $地址电话
    BusinessScope,       // $业务范围
};
constexpr int kPlaceholderCount = 23;

// The word of a placeholder, "$" included.
QString placeholder_word(Placeholder p);

// A 1-based grid position; (-1, -1) when the placeholder is not in the template.
struct CellPos {
    int row = -1;
    int column = -1;
    bool found() const { return row > 0 && column > 0; }
    bool operator==(const CellPos&) const = default;
};

struct PlaceholderCells {
    std::array<CellPos, kPlaceholderCount> cells;
    const CellPos& operator[](Placeholder p) const { return cells[size_t(p)]; }
    CellPos& operator[](Placeholder p) { return cells[size_t(p)]; }
};

// Finds each placeholder, row by row and within a row column by column; a cell's whole text must
// equal the word, and a later cell with the same word wins. pump, when given, runs before each
// row and before each cell (the printing window lets its repaints through).
PlaceholderCells locate_template_fields(const ReportGrid& grid,
                                        const std::function<void()>& pump = {});

// Inserts one charge-line row before row: merges over columns 2-4, 5-6 and 10-11 with their
// borders and a border around column 8, numbers right-aligned in 7, 9, 10 and centred in 8,
// then the alignment, font name, size and style of columns 1 to C-1 copied from the row above.
void insert_template_line_row(ReportGrid& grid, int row);

// One charge line as it prints.
struct PrintLine {
    QString content;        // $收费项目
    QString size_model;     // $规格型号
    QString quantity;       // $数量
    QString unit;           // $单位
    QString price;          // $单价
    QString amount;         // $金额
    QString remark;         // $项目备注
    double amount_value = 0;  // added to the total
};

// A stored line (sfmx): the quantity in shortest form, price and amount with two decimals.
PrintLine charge_line(const QString& sfxm, const QString& xh, double sl, const QString& dw,
                      double dj, double je, const QString& bz);
// Sample line i (1-based) of the test page.
PrintLine sample_line(int i);

// Everything one print writes into the template.
struct PrintFill {
    // The saved print settings: the title ("$打印表头"), the form lines, the shop texts, the QR
    // picture, the paper and the margins.
    PrintSettings settings;

    // Header placeholders.
    QString plate;
    QString car_model;
    QString vin;
    QString engine_number;
    QString owner_name;
    QString phone;
    QString arrival_date;
    QString service_item;
    QString next_service_mileage;
    QString order_remark;

    QList<PrintLine> lines;
    // A work order fills its form up to settings.form_line_count rows with blank line rows (the
    // first one with the note "以下为空,手写无效" when show_blank_line_note); the test page does not.
    bool add_blank_rows = true;
    bool show_blank_line_note = false;

    // Footer of the last row.
    QString operator_name;  // 开单
    QDateTime print_time;   // 打印时间
    QString order_number;   // 服务单号, already formatted
};

// The settings part of a fill (the print settings and the blank-line note) from memory.
void take_print_settings(PrintFill& fill, const AppState& state);

// "$下次保养里程" of an order: gls + xcby followed by "公里" when gls > 0, otherwise empty.
QString next_service_text(qint64 gls, qint64 xcby);
// "打印时间：" + date as 2024-3-5 + " " + 9:7:3 (no leading zeros).
QString print_time_text(const QDateTime& t);

// The fill test page: sample header, lines 1..form_line_count, footer "0001" by the user.
PrintFill test_page_values(const AppState& state, const QDateTime& now);

struct FillResult {
    int line_row = -1;    // B, the row of "$收费项目"; -1 when the template has none
    int last_line = 0;    // L, the last charge-line row; 0 when no line was placed
    int blank_rows = 0;   // p
    double total = 0;
};

// Fills the grid, which holds the loaded template, in the order printing needs: header,
// lines, blank rows, summaries, footer, reserved cells, page settings. A placeholder that the
// template lacks is not written. Without lines (or without "$收费项目") no row is added: the
// charge-line row prints empty (with the note, for an order that would have blank rows) and the
// summary rows stay where the template has them.
FillResult fill_print_template(ReportGrid& grid, const PlaceholderCells& cells,
                               const PrintFill& fill);

}  // namespace wf
