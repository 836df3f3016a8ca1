#pragma once
// The rules of the charge lines of a work order, free of widgets so that the order windows and
// their tests share one copy: the columns, the number forms of quantity, unit price and amount,
// the totals in figures and in capital-money words, the incomplete-line rule and the quick pick.
#include "app/charges/charge_items.h"

#include <QString>
#include <QStringList>
#include <QVector>

namespace wf {

// Grid columns; row 0 is the header row, lines are rows 1..n.
enum ChargeColumn {
    kChargeNumber = 0,   // 序号
    kChargeContent = 1,  // 收费内容
    kChargeSpec = 2,     // 规格型号
    kChargeQuantity = 3, // 数量
    kChargeUnit = 4,     // 单位
    kChargePrice = 5,    // 单价
    kChargeAmount = 6,   // 金额
    kChargeRemark = 7,   // 备注
    kChargeLineId = 8,   // the stored line's ID (edit window only)
};

struct ChargeColumnDef {
    QString title;
    int default_width;
};
// The nine column definitions; the entry grid uses the first eight.
const QVector<ChargeColumnDef>& charge_columns();

// The quantity and unit-price editors take at most this many characters.
constexpr int kChargeNumberMaxLength = 10;

// On leaving the quantity cell: the number in shortest form ("1.50" -> "1.5", "" -> "0").
QString normalise_quantity_text(const QString& text);
// On leaving the unit-price cell: the number with two decimals ("" -> "0.00").
QString normalise_price_text(const QString& text);
// A line's amount: quantity × unit price rounded half away from zero, "%.2f".
QString line_amount_text(const QString& quantity, const QString& price);
// The order total of the amount texts, rounded and "%.2f".
QString sum_amounts_text(const QStringList& amounts);
// "￥：" + total, and "人民币大写（" + capital words + "）".
QString total_figure_label(const QString& total);
QString total_capital_label(const QString& total);
// The texts of the two total labels before anything is computed.
QString empty_figure_label();
QString empty_capital_label();

// True when the text holds nothing but ASCII and full-width spaces.
bool is_blank_text(const QString& text);
// The 1-based number of the first line whose content is blank; 0 when every line has content.
int find_incomplete_line(const QStringList& contents);

// The line limit: a line may be added while line_count < form_line_count; 0 = no limit.
bool line_limit_reached(int line_count, int form_line_count);
QString line_limit_message();                  // "行数已达上限"
QString unfilled_line_message(int line);       // "第 3 行未填写完整。"

// The quick pick: items whose quick-entry code begins with the typed text. The text is bound as
// the one parameter, so a quote is plain text; % and _ in it keep their LIKE meaning.
QString quick_pick_sql();
QString quick_pick_parameter(const QString& typed);
// "name  |  spec"
QString quick_pick_item_text(const QString& name, const QString& spec);

// The texts a picked charge item writes into a line (columns 1 to 5 and 7; 0 and 6 untouched).
struct PickedLineTexts {
    QString content, spec, quantity, unit, price, remark;
};
PickedLineTexts picked_line_texts(const ChargeItem& item);

}  // namespace wf
