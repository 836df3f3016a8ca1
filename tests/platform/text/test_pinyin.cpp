// Pinyin initials: the plate-prefix keys, the quick-entry codes and the table as a whole.
#include "platform/text/text.h"

#include <gtest/gtest.h>

#include <set>

namespace {

struct ProvinceCase {
    const char* abbreviation;
    const char* key;
};

// The 34 plate prefixes and their keys, in list order; 藏 is taken under its second reading.
TEST(Pinyin, ProvinceKeys)
{
    const ProvinceCase cases[] = {
        {"京", "j"},  {"津", "j"},  {"冀", "j"},  {"晋", "j"}, {"蒙", "m"}, {"辽", "l"},
        {"吉", "j"},  {"黑", "h"},  {"沪", "h"},  {"苏", "s"}, {"浙", "zh"}, {"皖", "w"},
        {"闽", "m"},  {"赣", "g"},  {"鲁", "l"},  {"豫", "y"}, {"鄂", "e"}, {"湘", "x"},
        {"粤", "y"},  {"桂", "g"},  {"琼", "q"},  {"渝", "y"}, {"川", "ch"}, {"黔", "q"},
        {"滇", "d"},  {"藏", "z"},  {"陕", "sh"}, {"甘", "g"}, {"青", "q"}, {"宁", "n"},
        {"新", "x"},  {"台", "t"},  {"港", "g"},  {"澳", "ao"},
    };
    ASSERT_EQ(std::size(cases), 34u);
    for (const auto& c : cases) {
        const QString abbreviation = QString::fromUtf8(c.abbreviation);
        const int reading = abbreviation == QStringLiteral("藏") ? 2 : 1;
        EXPECT_EQ(wf::pinyin_initial(abbreviation[0], reading), c.key) << c.abbreviation;
    }
}

struct ReadingCase {
    const char* ch;
    int reading;
    const char* initial;
};

TEST(Pinyin, Readings)
{
    const ReadingCase cases[] = {
        {"长", 1, "ch"}, {"长", 2, "zh"}, {"藏", 1, "c"},  {"藏", 2, "z"},  {"城", 1, "ch"},
        {"张", 1, "zh"}, {"安", 1, "a"},  {"儿", 1, "e"},  {"爱", 1, "ai"}, {"欧", 1, "ou"},
        {"绿", 1, "l"},  {"女", 1, "n"},  {"一", 1, "y"},  {"我", 1, "w"},  {"嗯", 1, "n"},
        {"啊", 1, "a"},  {"齄", 1, "zh"}, {"座", 1, "z"},
        // A reading the character does not have, or no reading number at all.
        {"京", 2, ""},   {"长", 3, ""},   {"长", 0, ""},   {"长", -1, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(wf::pinyin_initial(QString::fromUtf8(c.ch)[0], c.reading), c.initial)
            << c.ch << " reading " << c.reading;
}

TEST(Pinyin, NothingForOtherCharacters)
{
    const char* const cases[] = {
        "A", "z", "1", " ", "\t",
        "\xEF\xBC\xB7",  // full-width Ｗ (A3D7)
        "、", "。", "·", "（",
        "丂",            // GBK, first byte 0x81
        "長",            // GBK E94C: first byte in range, second below 0xA1
        "〇",
        "가",            // outside GBK
        "\xE2\x82\xAC",  // euro sign
    };
    for (const char* text : cases)
        EXPECT_EQ(wf::pinyin_initial(QString::fromUtf8(text)[0]), QString()) << text;
    EXPECT_EQ(wf::pinyin_initial(QChar(0xD83D)), QString());  // half of a surrogate pair
}

// The quick-entry code: the first letter of each character's first reading, every other
// character unchanged.
QString quick_code(const QString& name)
{
    QString code;
    for (const QChar ch : name) {
        const QString initial = wf::pinyin_initial(ch);
        code += initial.isEmpty() ? QString(ch) : initial.left(1);
    }
    return code;
}

TEST(Pinyin, QuickEntryCodes)
{
    const std::pair<const char*, const char*> cases[] = {
        {"机油滤芯", "jylx"},   {"更换轮胎", "ghlt"}, {"长城", "cc"},
        {"安装", "az"},         {"A4纸", "A4z"},      {"补漆 (大)", "bq (d)"},
        {"\xEF\xBC\xB7\xEF\xBC\x91", "\xEF\xBC\xB7\xEF\xBC\x91"},  // Ｗ１ stays
        {"张", "z"},            {"", ""},
    };
    for (const auto& [name, code] : cases)
        EXPECT_EQ(quick_code(QString::fromUtf8(name)), QString::fromUtf8(code)) << name;
}

// Every GB2312 Chinese character has a first reading with a well-formed initial; the five
// unassigned positions at the end of row 55 have none.
TEST(Pinyin, WholeTable)
{
    const std::set<QString> initials = {
        "b", "p", "m", "f", "d", "t", "n", "l", "g", "k", "h", "j", "q", "x", "zh", "ch", "sh",
        "r", "z", "c", "s", "y", "w", "a", "ai", "ao", "e", "ei", "o", "ou"};
    int characters = 0;
    for (int b1 = 0xB0; b1 <= 0xF7; ++b1) {
        for (int b2 = 0xA1; b2 <= 0xFE; ++b2) {
            const char bytes[] = {char(b1), char(b2)};
            const QString decoded = wf::from_gbk(QByteArray(bytes, 2));
            ASSERT_EQ(decoded.size(), 1) << std::hex << b1 << b2;
            const QString initial = wf::pinyin_initial(decoded[0]);
            if (b1 == 0xD7 && b2 > 0xF9) {
                EXPECT_EQ(initial, QString()) << std::hex << b1 << b2;
                continue;
            }
            ++characters;
            EXPECT_TRUE(initials.count(initial)) << std::hex << b1 << b2 << " gives '"
                                                 << initial.toStdString() << "'";
        }
    }
    EXPECT_EQ(characters, 6763);
}

}  // namespace
