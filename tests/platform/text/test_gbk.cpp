// GBK at the byte boundaries: encoding, lengths in bytes and byte-wise comparison.
#include "platform/text/text.h"

#include <gtest/gtest.h>

namespace {

// One row of the length table: UTF-8 input, and the number of bytes its GBK form should take.
struct LengthCase {
    const char* text;  // UTF-8
    int bytes;
};

// Each ASCII character counts one byte and each Chinese or full-width character counts two. A
// character GBK cannot hold counts as its one-byte '?'. For example, "A4纸" gives 1 + 1 + 2 = 4,
// and the emoji gives 1.
TEST(Gbk, LengthCountsBytes)
{
    const LengthCase cases[] = {
        {"", 0},
        {"abc", 3},
        {"中文", 4},
        {"A4纸", 4},
        {"京A12345", 8},
        {"\xEF\xBC\xB7\xEF\xBC\x91", 4},  // full-width Ｗ１
        {"·、。", 6},
        {"丂", 2},                          // GBK, though not GB2312
        {"\xF0\x9F\x98\x80", 1},           // outside GBK: one '?'
    };
    // Streaming c.text names the failing row's input in the message.
    for (const auto& c : cases) EXPECT_EQ(wf::gbk_length(QString::fromUtf8(c.text)), c.bytes) << c.text;
}

TEST(Gbk, EncodeAndDecode)
{
    EXPECT_EQ(wf::to_gbk(QStringLiteral("中")), QByteArray("\xD6\xD0"));
    EXPECT_EQ(wf::to_gbk(QStringLiteral("啊")), QByteArray("\xB0\xA1"));
    EXPECT_EQ(wf::to_gbk(QString::fromUtf8("a\xF0\x9F\x98\x80z")), QByteArray("a?z"));
    EXPECT_EQ(wf::from_gbk(QByteArray("\xD6\xD0\xCE\xC4")), QStringLiteral("中文"));
    // The explicit length 5 keeps the zero byte and the bytes after it inside the array. Only 中
    // may come back, so decoding must end at the zero.
    EXPECT_EQ(wf::from_gbk(QByteArray("\xD6\xD0\x00\xB0\xA1", 5)), QStringLiteral("中"));  // stops at 0
    EXPECT_EQ(wf::from_gbk(QByteArray()), QString());
    // Mixes ASCII, Chinese, a middle dot and full-width punctuation. Every character has to
    // survive to_gbk and then from_gbk unchanged.
    const QString mixed = QStringLiteral("车牌 京A·12345，备注：更换机油（5W-30）");
    EXPECT_EQ(wf::from_gbk(wf::to_gbk(mixed)), mixed);
}

// sign is the expected direction of the result: -1, 0 or 1.
struct CompareCase {
    QString a;
    QString b;
    int sign;
};

// Texts are ordered by their GBK bytes taken as unsigned values. So any Chinese character, whose
// first byte is 0x81 or more, sorts after every ASCII character.
TEST(Gbk, CompareTextIsBytewiseUnsigned)
{
    const CompareCase cases[] = {
        {QString(), QStringLiteral(""), 0},  // a missing text counts as empty
        {QStringLiteral("a"), QStringLiteral("a"), 0},
        {QStringLiteral("a"), QStringLiteral("b"), -1},
        {QStringLiteral("ab"), QStringLiteral("a"), 1},
        {QStringLiteral(""), QStringLiteral("a"), -1},
        {QStringLiteral("a"), QStringLiteral("B"), 1},   // case counts: 0x61 > 0x42
        {QStringLiteral("啊"), QStringLiteral("A"), 1},  // first byte 0xB0 > 0x41
        {QStringLiteral("A"), QStringLiteral("啊"), -1},
        {QStringLiteral("中"), QStringLiteral("中"), 0},
        {QStringLiteral("啊"), QStringLiteral("中"), -1},  // B0A1 < D6D0
        {QStringLiteral("丂"), QStringLiteral("啊"), -1},  // 8140 < B0A1
    };
    for (const auto& c : cases) {
        const int r = wf::compare_text(c.a, c.b);
        // (r > 0) - (r < 0) folds any result to -1, 0 or 1, so compare_text may return any
        // magnitude. For example, r = -37 gives 0 - 1 = -1.
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a.toStdString() << " vs " << c.b.toStdString();
    }
}

}  // namespace
