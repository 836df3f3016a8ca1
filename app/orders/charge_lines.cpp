/*
 * Implements the widget-free rules for charge lines. Each function takes texts or a charge item
 * and returns the text to show or store, converting numbers with text_to_double and printing them
 * with number_to_text or format_money. The only state is the column table, built once. The
 * quick-pick SQL and its parameter are used as a pair: the parameter fills the query's one
 * placeholder.
 */
#include "app/orders/charge_lines.h"

#include "app/shell/app_state.h"
#include "platform/text/text.h"

namespace wf {

const QVector<ChargeColumnDef>& charge_columns()
{
    // A static local, so it is built on the first call and shared after that; the untitled,
    // zero-width ninth entry is the line-ID column.
    static const QVector<ChargeColumnDef> columns = {
        {QStringLiteral("序号"), 50},      {QStringLiteral("收费内容"), 250},
        {QStringLiteral("规格型号"), 150}, {QStringLiteral("数量"), 100},
        {QStringLiteral("单位"), 100},     {QStringLiteral("单价"), 100},
        {QStringLiteral("金额"), 100},     {QStringLiteral("备注"), 200},
        {QString(), 0},
    };
    return columns;
}

QString normalise_quantity_text(const QString& text)
{
    return number_to_text(text_to_double(text));
}

QString normalise_price_text(const QString& text)
{
    return format_money(text_to_double(text));
}

QString line_amount_text(const QString& quantity, const QString& price)
{
    // The product is rounded by round2 before format_money prints it, so the stored amount follows
    // that rounding, e.g. 3 × 1.25 gives "3.75".
    return format_money(round2(text_to_double(quantity) * text_to_double(price)));
}

QString sum_amounts_text(const QStringList& amounts)
{
    double sum = 0;
    for (const QString& amount : amounts)
        sum += text_to_double(amount);
    // The amounts are added as numbers, and the sum is rounded once more before it is printed.
    return format_money(round2(sum));
}

QString total_figure_label(const QString& total)
{
    return QStringLiteral("￥：") + total;
}

QString total_capital_label(const QString& total)
{
    return QStringLiteral("人民币大写（") + money_to_capital(text_to_double(total)) + QStringLiteral("）");
}

QString empty_figure_label()
{
    return QStringLiteral("￥：0.00");
}

QString empty_capital_label()
{
    return QStringLiteral("人民币大写（）");
}

bool is_blank_text(const QString& text) { return without_spaces(text).isEmpty(); }

int find_incomplete_line(const QStringList& contents)
{
    for (int i = 0; i < contents.size(); ++i) {
        // The index is 0-based and the result is 1-based, e.g. {"A", " ", ""} gives 2.
        if (is_blank_text(contents[i]))
            return i + 1;
    }
    return 0;
}

bool line_limit_reached(int line_count, int form_line_count)
{
    // With a limit of 5, a fifth line already counts as reached.
    return form_line_count != 0 && line_count >= form_line_count;
}

QString line_limit_message()
{
    return QStringLiteral("行数已达上限");
}

QString unfilled_line_message(int line)
{
    return QStringLiteral("第 %1 行未填写完整。").arg(line);
}

QString quick_pick_sql()
{
    return QStringLiteral("select xmmc,id,ggxh from sfxmlb where kssr like ?");
}

QString quick_pick_parameter(const QString& typed)
{
    // Bound as typed: a quote is plain text; % and _ keep their LIKE meaning.
    return typed + QLatin1Char('%');
}

QString quick_pick_item_text(const QString& name, const QString& spec)
{
    return name + QStringLiteral("  |  ") + spec;
}

PickedLineTexts picked_line_texts(const ChargeItem& item)
{
    // The quantity always starts at "1".
    return {item.xmmc, item.ggxh, QStringLiteral("1"), item.dw, number_to_text(item.dj), item.bz};
}

}  // namespace wf
