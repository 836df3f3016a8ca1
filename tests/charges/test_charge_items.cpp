// The price list's widget-free rules: the quick-entry code, the number box's shown text and the
// list query.
#include "app/charges/charge_items.h"

#include <gtest/gtest.h>

using namespace wf;

TEST(PinyinInitials, OneLetterPerChineseCharacterOthersKept)
{
    const struct {
        const char* name;
        const char* code;
    } cases[] = {
        {"长城机油", "ccjy"},       // 长's first reading is chang
        {"机油滤芯", "jylx"},
        {"更换轮胎", "ghlt"},
        {"安装", "az"},             // no initial consonant: the vowel's first letter
        {"张", "z"},                // zh gives its first letter only
        {"A4纸", "A4z"},            // Latin letters and digits stay, case kept
        {"Mobil 1号 5W-30", "Mobil 1h 5W-30"},
        {"补漆 (大)", "bq (d)"},
        {"Ｗ１", "Ｗ１"},           // full-width signs stay
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pinyin_initials(QString::fromUtf8(c.name)), QString::fromUtf8(c.code)) << c.name;
}

TEST(NumberBoxText, ShortestFormAndZeroAsEmpty)
{
    const struct {
        const char* typed;
        const char* shown;
    } cases[] = {
        {"12.50", "12.5"}, {"30", "30"}, {"-", ""}, {"0", ""}, {"", ""}, {"0.00", ""},
        {"-3.50", "-3.5"}, {".5", "0.5"}, {"12.34", "12.34"}, {"7-", "7"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(number_box_text(QString::fromLatin1(c.typed)), QString::fromLatin1(c.shown)) << c.typed;
}

TEST(ChargeItemQuery, CategoryIsBound)
{
    const ChargeItemQuery all = charge_item_query(0);
    EXPECT_TRUE(all.params.isEmpty());
    EXPECT_FALSE(all.sql.contains(QLatin1String("where")));
    EXPECT_TRUE(all.sql.endsWith(QLatin1String("order by id desc")));
    const ChargeItemQuery one = charge_item_query(7);
    EXPECT_EQ(one.params, QVariantList{7});
    EXPECT_TRUE(one.sql.contains(QLatin1String("flid = ?")));
}
