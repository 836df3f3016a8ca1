// Texts as numbers, numbers as texts, money rounding and the order/customer number forms.
#include "platform/text/text.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <string>

namespace {

// One row: UTF-8 input and the int text_to_int should give.
struct IntCase {
    const char* text;
    int expected;
};

// Leading ASCII blanks are skipped. Then at most one sign must be followed at once by ASCII
// digits, and reading stops at the first other character. No digits gives 0. Values beyond the int
// range clamp to INT_MAX or INT_MIN instead of wrapping.
TEST(TextToInt, ReadsTheLeadingNumberByAtoiRules)
{
    const IntCase cases[] = {
        {"42", 42},
        {"0012", 12},
        {"  -17x", -17},
        {"\t\n+5", 5},
        {"3.9", 3},
        {"12abc", 12},
        {"", 0},
        {"abc", 0},
        {"-", 0},
        {"- 5", 0},         // no blank between sign and digits
        {"+-5", 0},
        {"\xE3\x80\x80" "7", 0},  // a full-width space is not a blank
        {"\xEF\xBC\x91\xEF\xBC\x92", 0},  // full-width digits are no digits
        {"2147483647", INT_MAX},
        {"-2147483648", INT_MIN},
        {"2147483648", INT_MAX},  // saturates, never wraps
        {"-2147483649", INT_MIN},
        {"99999999999999999999999", INT_MAX},
        {"-99999999999999999999999", INT_MIN},
    };
    // The input is streamed so the failing row is named.
    for (const auto& c : cases)
        EXPECT_EQ(wf::text_to_int(QString::fromUtf8(c.text)), c.expected) << c.text;
}

struct DoubleCase {
    const char* text;
    double expected;
};

// Only a decimal form with an optional exponent is read, and the comma is never a decimal point.
// An 'e' counts only when at least one digit follows it, possibly after a sign, so "1e+" stops
// before the 'e' and gives 1. The exact EXPECT_EQ on 0.1 and 123456789.12 requires the nearest
// double, not a digit-by-digit sum.
TEST(TextToDouble, ReadsTheLeadingNumberByAtofRules)
{
    const DoubleCase cases[] = {
        {"12.5", 12.5},
        {"12.50", 12.5},
        {"  -3.25", -3.25},
        {"+.5", 0.5},
        {"5.", 5.0},
        {".", 0.0},
        {"-", 0.0},
        {"", 0.0},
        {"abc", 0.0},
        {"12.5abc", 12.5},
        {"1.2.3", 1.2},
        {"12,5", 12.0},  // the comma never counts as a point, whatever the locale
        {"1e3", 1000.0},
        {"2E-2", 0.02},
        {"1.5e+2x", 150.0},
        {"1e", 1.0},     // an exponent needs a digit
        {"1e+", 1.0},
        {"1e-x", 1.0},
        {"\t7", 7.0},
        {"\xE3\x80\x80" "7", 0.0},
        {"0x10", 0.0},   // no hex
        {"inf", 0.0},    // no words
        {"nan", 0.0},
        {"1e-999", 0.0},
        {"0.1", 0.1},
        {"123456789.12", 123456789.12},
        {"0000000000000000000000000000000000000001.5", 1.5},
    };
    for (const auto& c : cases)
        EXPECT_EQ(wf::text_to_double(QString::fromUtf8(c.text)), c.expected) << c.text;
}

// Overflow gives plus or minus HUGE_VAL and underflow gives 0. "0.000001e400" is 1e394, which
// overflows despite the small mantissa. "100000e-330" is 1e-325, which is below half the smallest
// subnormal double and so rounds to 0.
TEST(TextToDouble, HugeExponentGivesInfinityAsAtofDoes)
{
    EXPECT_EQ(wf::text_to_double("1e999"), HUGE_VAL);
    EXPECT_EQ(wf::text_to_double("-1e999"), -HUGE_VAL);
    EXPECT_EQ(wf::text_to_double("0.000001e400"), HUGE_VAL);
    EXPECT_EQ(wf::text_to_double("100000e-330"), 0.0);
}

// Shared by the number_to_text and format_money tables: a value and the exact text expected for
// it.
struct NumberTextCase {
    double value;
    const char* expected;
};

// The expected texts follow "%.13g": 13 significant digits, trailing zeros dropped, and exponent
// form once the exponent is below -4 or 13 and above. So 0.1 + 0.2 (0.30000000000000004) shows as
// "0.3", and 12345678901234 (14 digits) becomes "1.234567890123e+13". -0.0 must give "0", where
// plain "%.13g" would print "-0".
TEST(NumberToText, ShortestFormWithUpToThirteenSignificantDigits)
{
    const NumberTextCase cases[] = {
        {1.5, "1.5"},
        {35.0, "35"},
        {12.5, "12.5"},
        {0.1 + 0.2, "0.3"},
        {0.5, "0.5"},
        {24.0, "24"},
        {100.0, "100"},
        {0.0, "0"},
        {-0.0, "0"},
        {-2.25, "-2.25"},
        {1.0 / 3.0, "0.3333333333333"},
        {2.0 / 3.0, "0.6666666666667"},
        {1234567890123.0, "1234567890123"},
        {12345678901234.0, "1.234567890123e+13"},
        {0.0001, "0.0001"},
        {0.00001, "1e-05"},
        {18.525, "18.525"},
    };
    for (const auto& c : cases) EXPECT_EQ(wf::number_to_text(c.value), c.expected) << c.value;
}

// Each value has at most 13 significant digits, so its text must read back to the very same
// double.
TEST(NumberToText, ReadsBackThroughTextToDouble)
{
    for (const double v : {1.5, 12.5, 88.0, 0.01, 999999.99, 1234.5678})
        EXPECT_EQ(wf::text_to_double(wf::number_to_text(v)), v) << v;
}

// Truncation is toward zero, so -2.7 gives -2 and -0.5 gives 0. 4294967296.5 checks a result wider
// than 32 bits. Values past the long long range clamp, and NaN gives 0.
TEST(TruncateToInt, TowardZero)
{
    const std::pair<double, long long> cases[] = {
        {2.7, 2},   {-2.7, -2}, {-0.5, 0},           {1.999, 1},
        {0.0, 0},   {5.0, 5},   {4294967296.5, 4294967296LL},
        {1e20, LLONG_MAX},      {-1e20, LLONG_MIN},  {std::nan(""), 0},
    };
    for (const auto& [value, expected] : cases) EXPECT_EQ(wf::truncate_to_int(value), expected) << value;
}

// Rounds to cents, half away from zero. 1.5 * 12.35 is 18.52499... in binary, yet 18.53 is
// expected, so the value is lifted slightly before rounding. 0.124999 must still give 0.12, so
// that lift stays well below 0.000001.
TEST(Round2, HalfAwayFromZeroWithTheNudge)
{
    const std::pair<double, double> cases[] = {
        {1.5 * 12.35, 18.53},    // 18.52499999... in binary
        {-1.5 * 12.35, -18.53},
        {18.525, 18.53},
        {-18.525, -18.53},
        {2.675, 2.68},
        {1.005, 1.01},
        {0.125, 0.13},
        {0.124999, 0.12},
        {-0.125, -0.13},
        {12.344, 12.34},
        {1234567.891, 1234567.89},
        {88.0, 88.0},
        {3 * 33.33, 99.99},
        {0.0, 0.0},
    };
    for (const auto& [value, expected] : cases) EXPECT_EQ(wf::round2(value), expected) << value;
}

// EXPECT_EQ counts -0.0 equal to 0.0, so signbit checks separately that a negative input rounding
// to zero gives +0.0.
TEST(Round2, ZeroIsNeverNegative)
{
    for (const double v : {-0.004, -0.0, -1e-9}) {
        EXPECT_EQ(wf::round2(v), 0.0) << v;
        EXPECT_FALSE(std::signbit(wf::round2(v))) << v;
    }
}

// Same rounding as round2, always two decimals, and never "-0.00". Even 2.675, stored just below
// the half, prints "2.68".
TEST(FormatMoney, TwoDecimals)
{
    const NumberTextCase cases[] = {
        {0.0, "0.00"},
        {18.53, "18.53"},
        {-18.53, "-18.53"},
        {1234.5, "1234.50"},
        {88.0, "88.00"},
        {0.01, "0.01"},
        {10000000.0, "10000000.00"},
        {-0.0, "0.00"},
        {-0.001, "0.00"},  // no "-0.00"
        {-0.004, "0.00"},
        {-0.006, "-0.01"},
        {wf::round2(2.675), "2.68"},
        {2.675, "2.68"},   // rounded half away from zero, whatever the binary value
        {0.125, "0.13"},
        {2.125, "2.13"},
        {-2.125, "-2.13"},
        {18.525, "18.53"},
    };
    for (const auto& c : cases) EXPECT_EQ(wf::format_money(c.value), c.expected) << c.value;
}

// The bytes form gives the same text as the QString one, on both sides of the size where it
// writes whole cents itself, for values that round, NaN and infinities.
TEST(Numbers, FormatMoneyBytesMatchTheText)
{
    // Only agreement between the two forms is required, so NaN and the infinities are listed
    // without a fixed expected text.
    const double values[] = {0.0, -0.0, 0.005, -0.005, 0.125, 2.675, 18.525, -18.525, 99.995, 1234.5,
                             999999999.99, 999999999.994, 999999999.995, -999999999.995, 1e9, 1e9 + 0.125,
                             -1e9, 123456789012.345, 1e15, -1e15, 1e300, -1e-300, std::nan(""),
                             std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
    for (double v : values) {
        char buffer[wf::kMoneyChars];
        // The byte form returns the number of characters it wrote. QString::fromLatin1 then takes
        // that size, so no terminating zero is relied on.
        const int size = wf::format_money(v, buffer);
        EXPECT_EQ(QString::fromLatin1(buffer, size), wf::format_money(v)) << v;
    }
    // Every cent from -20.00 to 20.00, and the amounts in between, against "%.2f" of round2.
    for (int k = -20000; k <= 20000; ++k) {
        const double v = k / 1000.0;
        char buffer[wf::kMoneyChars];
        const int size = wf::format_money(v, buffer);
        QString plain = QString::asprintf("%.2f", wf::round2(v));
        // The reference drops the sign of "-0.00" to match format_money, which never prints it.
        if (plain == QStringLiteral("-0.00")) plain = QStringLiteral("0.00");
        // ASSERT_EQ stops at the first mismatch, so a broken formatter reports one value instead
        // of thousands.
        ASSERT_EQ(QString::fromLatin1(buffer, size), plain) << v;
    }
}

// One row: an amount and its capital-numeral wording in UTF-8.
struct CapitalCase {
    double value;
    const char* expected;
};

// The amount is rounded to cents as round2 does before it is written out. "整" ends the text when
// there are no fen. 零 stands for a gap of zero digits: 100500 gives 壹拾万零伍佰, because the lower
// group 0500 lacks its thousands digit. 1680.32 gives 壹仟陆佰捌拾元零叁角贰分, because the units digit is 0.
// Amounts that round to zero, even negative ones, give 零元整 without 负.
TEST(MoneyToCapital, BankRulesForBills)
{
    const CapitalCase cases[] = {
        {0.0, "零元整"},
        {1234.5, "壹仟贰佰叁拾肆元伍角整"},
        {100.07, "壹佰元零柒分"},
        {10.0, "壹拾元整"},
        {1000000.01, "壹佰万元零壹分"},
        {0.5, "伍角整"},
        {0.07, "柒分"},
        {0.57, "伍角柒分"},
        {1.0, "壹元整"},
        {15.0, "壹拾伍元整"},
        {110.0, "壹佰壹拾元整"},
        {10010.0, "壹万零壹拾元整"},
        {1409.5, "壹仟肆佰零玖元伍角整"},
        {6007.14, "陆仟零柒元壹角肆分"},
        {325.04, "叁佰贰拾伍元零肆分"},
        {1680.32, "壹仟陆佰捌拾元零叁角贰分"},
        {107000.53, "壹拾万柒仟元零伍角叁分"},
        {100500.0, "壹拾万零伍佰元整"},
        {1007000.0, "壹佰万柒仟元整"},
        {1070000.0, "壹佰零柒万元整"},
        {120005000.0, "壹亿贰仟万伍仟元整"},
        {1010000000.0, "壹拾亿壹仟万元整"},
        {100001000.0, "壹亿零壹仟元整"},
        {100000.5, "壹拾万元零伍角整"},
        {10000.0, "壹万元整"},
        {100000.0, "壹拾万元整"},
        {100000000.0, "壹亿元整"},
        {100010000.0, "壹亿零壹万元整"},
        {100000001.0, "壹亿零壹元整"},
        {150000000.0, "壹亿伍仟万元整"},
        {1e12, "壹万亿元整"},
        {1234567890123.45, "壹万贰仟叁佰肆拾伍亿陆仟柒佰捌拾玖万零壹佰贰拾叁元肆角伍分"},
        {99.99, "玖拾玖元玖角玖分"},
        {-1234.5, "负壹仟贰佰叁拾肆元伍角整"},
        {-0.07, "负柒分"},
        {1.5 * 12.35, "壹拾捌元伍角叁分"},  // rounded like the figure beside it
        {-1.5 * 12.35, "负壹拾捌元伍角叁分"},
        {2.675, "贰元陆角捌分"},
        {-0.001, "零元整"},
        {0.004, "零元整"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(wf::money_to_capital(c.value), QString::fromUtf8(c.expected)) << c.value;
}

// NaN, infinity and 1e30 give an empty text, while 1e12 and 1234567890123.45 still get words.
TEST(MoneyToCapital, NoWordsForNonNumbers)
{
    EXPECT_EQ(wf::money_to_capital(std::nan("")), QString());
    EXPECT_EQ(wf::money_to_capital(HUGE_VAL), QString());
    EXPECT_EQ(wf::money_to_capital(1e30), QString());
}

// Both forms zero-fill to four characters, counting the sign as a character, so -5 gives "00-5". A
// negative text longer than four characters keeps only its last four: -12345 gives "2345" and
// INT_MIN gives "3648". Non-negative numbers are never cut.
TEST(FormatNumbers, OrderAndCustomerNumbers)
{
    const std::pair<int, const char*> cases[] = {
        {1, "0001"},    {7, "0007"},     {42, "0042"},        {123, "0123"},
        {999, "0999"},  {1000, "1000"},  {12345, "12345"},    {123456, "123456"},
        {0, "0000"},    {-5, "00-5"},    {-100, "-100"},      {-1000, "1000"},
        {-12345, "2345"}, {INT_MIN, "3648"}, {INT_MAX, "2147483647"},
    };
    for (const auto& [n, expected] : cases) {
        EXPECT_EQ(wf::format_order_number(n), expected) << n;
        EXPECT_EQ(wf::format_customer_number(n), expected) << n;
        // The byte forms write the same characters.
        char buffer[wf::kNumberChars];
        EXPECT_EQ(std::string(buffer, size_t(wf::format_order_number(n, buffer))), expected) << n;
        EXPECT_EQ(std::string(buffer, size_t(wf::format_customer_number(n, buffer))), expected) << n;
    }
}

}  // namespace
