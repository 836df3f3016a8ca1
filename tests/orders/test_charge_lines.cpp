// The widget-free rules of the charge lines and of saving a new order.
#include "app/orders/charge_lines.h"
#include "app/orders/order_header_fields.h"
#include "app/orders/print_fill.h"
#include "app/orders/work_order_save.h"

#include "app/shell/app_state.h"

#include <gtest/gtest.h>

namespace wf {
namespace {

// The texts as typed into the quantity and price cells, and the amount text expected back.
struct AmountCase {
    const char* quantity;
    const char* price;
    const char* amount;
};

class LineAmount : public ::testing::TestWithParam<AmountCase> {};

TEST_P(LineAmount, IsQuantityTimesPriceRoundedHalfAwayFromZero)
{
    const AmountCase& c = GetParam();
    EXPECT_EQ(line_amount_text(QString::fromUtf8(c.quantity), QString::fromUtf8(c.price)),
              QString::fromUtf8(c.amount));
}

INSTANTIATE_TEST_SUITE_P(Cases, LineAmount,
                         ::testing::Values(AmountCase{"1.5", "12.35", "18.53"},
                                           AmountCase{"-1.5", "12.35", "-18.53"},
                                           AmountCase{"2", "12.35", "24.70"},
                                           AmountCase{"", "", "0.00"},
                                           AmountCase{"3", "", "0.00"},
                                           AmountCase{"abc", "5", "0.00"},
                                           AmountCase{"0.5", "0.01", "0.01"},
                                           AmountCase{"12a", "2", "24.00"}));

// Trailing and leading zeros are dropped, and an empty text or a lone minus sign becomes "0".
TEST(ChargeNumbers, QuantityTakesItsShortestForm)
{
    EXPECT_EQ(normalise_quantity_text(QStringLiteral("1.50")), QStringLiteral("1.5"));
    EXPECT_EQ(normalise_quantity_text(QString()), QStringLiteral("0"));
    EXPECT_EQ(normalise_quantity_text(QStringLiteral("-")), QStringLiteral("0"));
    EXPECT_EQ(normalise_quantity_text(QStringLiteral("-2")), QStringLiteral("-2"));
    EXPECT_EQ(normalise_quantity_text(QStringLiteral("007")), QStringLiteral("7"));
}

// Always two decimals, with the sign kept for negative prices.
TEST(ChargeNumbers, PriceTakesTwoDecimals)
{
    EXPECT_EQ(normalise_price_text(QString()), QStringLiteral("0.00"));
    EXPECT_EQ(normalise_price_text(QStringLiteral("12.3")), QStringLiteral("12.30"));
    EXPECT_EQ(normalise_price_text(QStringLiteral("35")), QStringLiteral("35.00"));
    EXPECT_EQ(normalise_price_text(QStringLiteral("-0.5")), QStringLiteral("-0.50"));
}

// A half cent shows the same wherever money is shown: the typed price, the line amount, the
// total and the printed line (the chooser's tree is checked in its window test).
TEST(ChargeNumbers, HalfCentRoundsTheSameEverywhere)
{
    // Each case gives the typed text and the same value as a double, so both the text path and the
    // number path are checked.
    const struct {
        const char* typed;
        double value;
        const char* shown;
    } cases[] = {{"0.125", 0.125, "0.13"}, {"2.125", 2.125, "2.13"}, {"18.525", 18.525, "18.53"}};
    for (const auto& c : cases) {
        const QString shown = QString::fromLatin1(c.shown);
        EXPECT_EQ(normalise_price_text(QString::fromLatin1(c.typed)), shown) << c.typed;
        EXPECT_EQ(line_amount_text(QStringLiteral("1"), QString::fromLatin1(c.typed)), shown) << c.typed;
        EXPECT_EQ(sum_amounts_text({QString::fromLatin1(c.typed)}), shown) << c.typed;
        // The value is passed as both the price and the amount of the printed line.
        const PrintLine printed = charge_line(QStringLiteral("机油"), QString(), 1, QString(), c.value,
                                              c.value, QString());
        EXPECT_EQ(printed.price, shown) << c.typed;
        EXPECT_EQ(printed.amount, shown) << c.typed;
    }
}

// 18.53 plus 24.70 is 43.23, and the empty third amount adds nothing. Opposite amounts cancel to
// 0.00, and an empty list also gives 0.00.
TEST(ChargeTotals, SumIgnoresEmptyAmountsAndShowsBothForms)
{
    const QString total =
        sum_amounts_text({QStringLiteral("18.53"), QStringLiteral("24.70"), QString()});
    EXPECT_EQ(total, QStringLiteral("43.23"));
    EXPECT_EQ(total_figure_label(total), QStringLiteral("￥：43.23"));
    EXPECT_EQ(total_capital_label(total), QStringLiteral("人民币大写（肆拾叁元贰角叁分）"));
    EXPECT_EQ(sum_amounts_text({}), QStringLiteral("0.00"));
    EXPECT_EQ(sum_amounts_text({QStringLiteral("-18.53"), QStringLiteral("18.53")}), QStringLiteral("0.00"));
    EXPECT_EQ(empty_capital_label(), QStringLiteral("人民币大写（）"));
    EXPECT_EQ(empty_figure_label(), QStringLiteral("￥：0.00"));
}

// The result is the 1-based row of the first content made only of spaces, ideographic spaces
// included, or 0 when no such row exists. A tab is not blank.
TEST(ChargeLinesRules, IncompleteLineIsTheFirstBlankContent)
{
    EXPECT_EQ(find_incomplete_line({QStringLiteral("机油"), QStringLiteral("  "), QString()}), 2);
    EXPECT_EQ(find_incomplete_line({QStringLiteral("机油"), QStringLiteral("\u3000 ")}), 2);
    EXPECT_EQ(find_incomplete_line({QStringLiteral("机油"), QStringLiteral(" a ")}), 0);
    EXPECT_EQ(find_incomplete_line({}), 0);
    EXPECT_TRUE(is_blank_text(QString()));
    EXPECT_FALSE(is_blank_text(QStringLiteral("\t")));
}

// The limit is reached when the count equals it.
TEST(ChargeLinesRules, LineLimit)
{
    EXPECT_FALSE(line_limit_reached(9, 10));
    EXPECT_TRUE(line_limit_reached(10, 10));
    EXPECT_FALSE(line_limit_reached(1000, 0));  // 0 = no limit
    EXPECT_EQ(line_limit_message(), QStringLiteral("行数已达上限"));
    EXPECT_EQ(unfilled_line_message(3), QStringLiteral("第 3 行未填写完整。"));
}

// The typed text goes in as a bound parameter with "%" appended, so quotes and wildcards stay as
// typed and are never spliced into the SQL.
TEST(QuickPick, TypedTextIsBoundAsAPrefix)
{
    EXPECT_TRUE(quick_pick_sql().contains(QStringLiteral("like ?")));
    EXPECT_FALSE(quick_pick_sql().contains(QStringLiteral("'by")));
    EXPECT_EQ(quick_pick_parameter(QStringLiteral("by")), QStringLiteral("by%"));
    EXPECT_EQ(quick_pick_parameter(QStringLiteral("a%'")), QStringLiteral("a%'%"));
    EXPECT_EQ(quick_pick_item_text(QStringLiteral("机油"), QStringLiteral("5W-30")),
              QStringLiteral("机油  |  5W-30"));
}

// Quantity always starts as "1", and the price takes its shortest form: 12.5 rather than 12.50,
// and 35 rather than 35.00. find_charge_item returns a pointer into the cache, or nullptr when no
// item has that id.
TEST(QuickPick, PickedItemFillsContentToRemark)
{
    ChargeItem item;
    item.id = 7;
    item.xmmc = QStringLiteral("机油");
    item.ggxh = QStringLiteral("4L");
    item.dw = QStringLiteral("桶");
    item.dj = 12.5;
    item.bz = QStringLiteral("原厂");
    const PickedLineTexts texts = picked_line_texts(item);
    EXPECT_EQ(texts.content, QStringLiteral("机油"));
    EXPECT_EQ(texts.quantity, QStringLiteral("1"));
    EXPECT_EQ(texts.price, QStringLiteral("12.5"));
    EXPECT_EQ(texts.remark, QStringLiteral("原厂"));
    item.dj = 35;
    EXPECT_EQ(picked_line_texts(item).price, QStringLiteral("35"));

    const QVector<ChargeItem> cache{item};
    EXPECT_EQ(find_charge_item(cache, 7), &cache[0]);
    EXPECT_EQ(find_charge_item(cache, 8), nullptr);
}

// Only the leading digits count: "12a" gives 12 + 5000 = 5012, and an empty text gives 0 + 5000.
TEST(HeaderFields, NextServiceIsMileageByLeadingDigitsPlusInterval)
{
    EXPECT_EQ(next_service_text(QStringLiteral("12000"), 5000), QStringLiteral("17000公里"));
    EXPECT_EQ(next_service_text(QStringLiteral("12a"), 5000), QStringLiteral("5012公里"));
    EXPECT_EQ(next_service_text(QString(), 5000), QStringLiteral("5000公里"));
    EXPECT_EQ(next_service_text(QStringLiteral("2000000000"), 10000), QStringLiteral("2000010000公里"));
}

// Index 0, the unpaid item, and index -1, nothing chosen, both store an empty text. Any other
// index stores the item's text.
TEST(SaveRules, PaymentMethodUnpaidOrNoneIsStoredEmpty)
{
    EXPECT_EQ(stored_payment_method(0, QStringLiteral("未支付")), QString());
    EXPECT_EQ(stored_payment_method(-1, QString()), QString());
    EXPECT_EQ(stored_payment_method(3, QStringLiteral("现金")), QStringLiteral("现金"));
}

// Row columns are number, content, spec, quantity, unit, price, amount and remark. A row with an
// empty amount is skipped, but an amount of "0.00" is kept.
TEST(SaveRules, LinesWithoutAmountAreSkipped)
{
    const QVector<QStringList> lines{
        {"1", "机油", "4L", "1.5", "桶", "12.35", "18.53", "备注"},
        {"2", "未算", "", "", "", "", "", ""},
        {"3", "工时", "", "0", "", "0.00", "0.00", ""},
    };
    const QVector<NewChargeLine> stored = charge_lines_to_store(lines);
    ASSERT_EQ(stored.size(), 2);
    EXPECT_EQ(stored[0].sfxm, QStringLiteral("机油"));
    EXPECT_DOUBLE_EQ(stored[0].sl, 1.5);
    EXPECT_DOUBLE_EQ(stored[0].dj, 12.35);
    EXPECT_DOUBLE_EQ(stored[0].je, 18.53);
    EXPECT_EQ(stored[0].bz, QStringLiteral("备注"));
    EXPECT_EQ(stored[1].sfxm, QStringLiteral("工时"));
    EXPECT_DOUBLE_EQ(stored[1].je, 0);
}

struct IntervalCase {
    double seconds;
    bool passes;
};

class FiveSecondRule : public ::testing::TestWithParam<IntervalCase> {};

// Times are in days, so seconds are divided by 86400. Only more than five whole seconds pass: 6
// passes but 5.999 does not. A clock set back counts by its size, so 7 seconds back passes and 3
// seconds back does not.
TEST_P(FiveSecondRule, CountsWholeSecondsOnly)
{
    const double last = 45000.5;
    const double now = last + GetParam().seconds / 86400.0;
    EXPECT_EQ(save_interval_passed(now, last), GetParam().passes) << GetParam().seconds;
}

INSTANTIATE_TEST_SUITE_P(Cases, FiveSecondRule,
                         ::testing::Values(IntervalCase{0, false}, IntervalCase{3, false},
                                           IntervalCase{5, false}, IntervalCase{5.999, false},
                                           IntervalCase{6, true}, IntervalCase{60, true},
                                           IntervalCase{-3, false},  // clock set back
                                           IntervalCase{-7, true}));

// A last time of 0 means nothing has been saved yet, and any time then passes.
TEST(SaveRules, FirstSaveOfARunAlwaysPasses)
{
    EXPECT_TRUE(save_interval_passed(45000.5, 0));
}

}  // namespace
}  // namespace wf
