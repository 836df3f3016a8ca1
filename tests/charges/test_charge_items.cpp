// The price list's widget-free rules: the quick-entry code, the number box's shown text and the
// list query; the cause the stores give without a database.
#include "app/charges/charge_items.h"
#include "app/charges/service_item_store.h"
#include "app/customers/customer_store.h"
#include "app/orders/print_settings.h"
#include "app/shell/app_state.h"

#include <functional>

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

// Without a database every store gives the closed connection's cause, the one text a window
// shows after its own message.
TEST(WithoutDatabase, StoresNameTheNotOpenCause)
{
    ASSERT_EQ(app_state().shared_connection, nullptr);
    const QString not_open = QStringLiteral("数据库没有打开。");
    ASSERT_EQ(not_open_cause(), not_open);
    const struct {
        const char* name;
        std::function<QString()> cause;
    } cases[] = {
        {"categories", [] {
             QVector<ChargeCategory> categories;
             QString cause;
             return load_categories(categories, &cause) ? QString() : cause;
         }},
        {"service items", [] {
             RecordSet rs;
             return write_service_items(rs, {}).error;
         }},
        {"print settings", [] {
             RecordSet rs;
             return write_print_settings(rs, PrintSettings{}).error;
         }},
        {"new customer", [] {
             RecordSet rs;
             return insert_customer(rs, Customer{}).error;
         }},
        {"customer change", [] {
             RecordSet rs;
             QString error;
             return update_customer(rs, 1, Customer{}, &error) == ChangeResult::failed ? error : QString();
         }},
        {"customer deletion", [] {
             QString error;
             return delete_customer_record(nullptr, 1, &error) ? QString() : error;
         }},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.cause(), not_open) << c.name;
}
