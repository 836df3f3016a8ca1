// Day-count date-times, their Qt conversions and their text forms. Tests run with TZ fixed.
#include "platform/text/text.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

double seconds(int h, int m, int s)
{
    // Seconds as a fraction of a day: seconds(12, 0, 0) is 0.5.
    return (h * 3600 + m * 60 + s) / 86400.0;
}

QDateTime local(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    // With no time spec given, the date-time is in local time.
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s));
}

struct DayCase {
    QDateTime when;
    double days;
};

TEST(DateTime, DayCountsBothWays)
{
    // Day 0 is 1899-12-30, so 1970-01-01 is 25569; before it the integer part is the date and the
    // fraction counts forward, so 1899-12-29 18:00 is -1 - 0.75 = -1.75.
    const DayCase cases[] = {
        {local(1899, 12, 30), 0.0},
        {local(1899, 12, 31), 1.0},
        {local(1900, 1, 1), 2.0},
        {local(1970, 1, 1), 25569.0},
        {local(2024, 3, 5), 45356.0},
        {local(2024, 3, 5, 8, 7, 9), 45356.0 + seconds(8, 7, 9)},
        {local(2024, 3, 5, 12), 45356.5},
        {local(1899, 12, 30, 6), 0.25},
        // Before the epoch the fraction still runs forward from the date.
        {local(1899, 12, 29), -1.0},
        {local(1899, 12, 29, 6), -1.25},
        {local(1899, 12, 29, 18), -1.75},
        {local(1800, 1, 1, 12), -36522.5},
        {local(100, 1, 1), wf::kMinimumDate},
        {local(9999, 12, 31), 2958465.0},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(wf::datetime_from_qt(c.when), c.days) << c.when.toString().toStdString();
        // Both directions are checked, so each value must round trip exactly.
        EXPECT_EQ(wf::datetime_to_qt(c.days), c.when) << c.days;
    }
}

TEST(DateTime, OutOfRangeAndInvalid)
{
    // An invalid date-time, or any date before year 100, reads as kMinimumDate.
    EXPECT_EQ(wf::datetime_from_qt(QDateTime()), wf::kMinimumDate);
    EXPECT_EQ(wf::datetime_from_qt(local(99, 12, 31)), wf::kMinimumDate);
    // 2958466 is the day after 9999-12-31; these values, NaN and infinity give an invalid
    // date-time and empty text from both formatters.
    for (const double v : {wf::kMinimumDate - 1.0, 2958466.0, 1e300, std::nan(""), HUGE_VAL}) {
        EXPECT_FALSE(wf::datetime_to_qt(v).isValid()) << v;
        EXPECT_EQ(wf::format_date_short(v), QString()) << v;
        EXPECT_EQ(wf::format_timestamp(v, true), QString()) << v;
    }
    // The last millisecond of the minimum day is still inside.
    EXPECT_EQ(wf::datetime_to_qt(wf::kMinimumDate - 0.5), local(100, 1, 1, 12));
}

TEST(DateTime, FractionThatRoundsToMidnightCarriesForward)
{
    // A fraction within rounding of a whole day becomes the next midnight; for -1.99999999999 that
    // is day 0, 1899-12-30.
    EXPECT_EQ(wf::datetime_to_qt(45356.0 + 0.99999999999), local(2024, 3, 6));
    EXPECT_EQ(wf::datetime_to_qt(-1.99999999999), local(1899, 12, 30));
}

TEST(DateTime, OtherTimeSpecsAreTakenAsLocalTime)
{
    const QDateTime utc(QDate(2024, 3, 5), QTime(0, 7, 9), Qt::UTC);
    // A UTC value gives the same day count as its local-time equivalent.
    EXPECT_EQ(wf::datetime_from_qt(utc), wf::datetime_from_qt(utc.toLocalTime()));
}

TEST(DateTime, RoundTripsThroughQt)
{
    // Noon plus some seconds: never inside a daylight-saving gap.
    const double fraction = 0.5 + seconds(0, 1, 1);
    for (double day = wf::kMinimumDate; day < 2958465.0; day += 7919.0) {
        const double v = day < 0 ? day - fraction : day + fraction;
        const QDateTime dt = wf::datetime_to_qt(v);
        ASSERT_TRUE(dt.isValid()) << v;
        EXPECT_EQ(dt.time(), QTime(12, 1, 1)) << v;
        EXPECT_NEAR(wf::datetime_from_qt(dt), v, 1e-9) << v;
    }
}

TEST(DateTime, NowIsTheCurrentLocalTime)
{
    // The day count from datetime_now must lie between two readings taken around it.
    const QDateTime before = QDateTime::currentDateTime();
    const double now = wf::datetime_now();
    const QDateTime after = QDateTime::currentDateTime();
    EXPECT_GE(now, wf::datetime_from_qt(before) - 1e-9);
    EXPECT_LE(now, wf::datetime_from_qt(after) + 1e-9);
}

struct FormatCase {
    double days;
    const char* short_date;
    const char* with_colons;
    const char* with_dashes;
    const char* chinese;
};

TEST(DateTime, TextForms)
{
    // The Chinese form drops trailing zero parts: 10:00:00 gives 10时, 10:05:00 gives 10时5分, but
    // 10:00:01 keeps 0分. The short form has no zero padding, while the ISO form pads the year to
    // four digits.
    const FormatCase cases[] = {
        {45356.0 + seconds(8, 7, 9), "2024-3-5", "2024-03-05 08:07:09", "2024-03-05 08-07-09",
         "2024年3月5日8时7分9秒"},
        {45356.0, "2024-3-5", "2024-03-05 00:00:00", "2024-03-05 00-00-00", "2024年3月5日"},
        {45658.0, "2025-1-1", "2025-01-01 00:00:00", "2025-01-01 00-00-00", "2025年1月1日"},
        {45651.0 + seconds(23, 59, 59), "2024-12-25", "2024-12-25 23:59:59", "2024-12-25 23-59-59",
         "2024年12月25日23时59分59秒"},
        {45356.0 + seconds(10, 0, 0), "2024-3-5", "2024-03-05 10:00:00", "2024-03-05 10-00-00",
         "2024年3月5日10时"},
        {45356.0 + seconds(10, 5, 0), "2024-3-5", "2024-03-05 10:05:00", "2024-03-05 10-05-00",
         "2024年3月5日10时5分"},
        {45356.0 + seconds(10, 0, 1), "2024-3-5", "2024-03-05 10:00:01", "2024-03-05 10-00-01",
         "2024年3月5日10时0分1秒"},
        {45356.0 + seconds(0, 5, 0), "2024-3-5", "2024-03-05 00:05:00", "2024-03-05 00-05-00",
         "2024年3月5日0时5分"},
        {0.0, "1899-12-30", "1899-12-30 00:00:00", "1899-12-30 00-00-00", "1899年12月30日"},
        {-1.25, "1899-12-29", "1899-12-29 06:00:00", "1899-12-29 06-00-00", "1899年12月29日6时"},
        {wf::kMinimumDate, "100-1-1", "0100-01-01 00:00:00", "0100-01-01 00-00-00", "100年1月1日"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(wf::format_date_short(c.days), c.short_date) << c.days;
        EXPECT_EQ(wf::format_timestamp(c.days, true), c.with_colons) << c.days;
        EXPECT_EQ(wf::format_datetime_iso(c.days), c.with_colons) << c.days;
        EXPECT_EQ(wf::format_timestamp(c.days, false), c.with_dashes) << c.days;
        EXPECT_EQ(wf::format_datetime_text(c.days), QString::fromUtf8(c.chinese)) << c.days;
        // Every written form reads back to the same day count.
        EXPECT_EQ(wf::text_to_datetime(wf::format_datetime_iso(c.days)), c.days) << c.days;
        EXPECT_EQ(wf::text_to_datetime(wf::format_datetime_text(c.days)), c.days) << c.days;
    }
}

struct ReadCase {
    const char* text;
    double days;
};

TEST(TextToDateTime, ReadsTheWrittenForms)
{
    // 45356 is 2024-03-05; 45382 and 45352 are the 31st and the 1st of the same month.
    const double d = 45356.0;  // 2024-03-05
    const ReadCase cases[] = {
        {"2024年3月5日", d},
        {"2024年03月05日", d},
        {"2024年3月5日10时", d + seconds(10, 0, 0)},
        {"2024年3月5日10时5分", d + seconds(10, 5, 0)},
        {"2024年3月5日10时0分1秒", d + seconds(10, 0, 1)},
        {"2024年3月5日 10时5分3秒", d + seconds(10, 5, 3)},
        {"2024年3月5日 10:05:03", d + seconds(10, 5, 3)},
        {"2024年3月5日10:05:03", d + seconds(10, 5, 3)},
        {"2024年3月31日", 45382.0},
        {"2024-03-05 08:07:09", d + seconds(8, 7, 9)},
        {"2024-3-5 8:7:9", d + seconds(8, 7, 9)},
        {"2024-03-05", d},
        {"2024-3-1", 45352.0},
        {"  2024-03-05 08:07:09  ", d + seconds(8, 7, 9)},
        {"2024-03-05  08:07:09", d + seconds(8, 7, 9)},
        {"2024-02-29", 45351.0},
        {"1899-12-30", 0.0},
        {"1899-12-30 00:00:00", 0.0},
        {"1899-12-29 06:00:00", -1.25},
        {"0100-01-01 00:00:00", wf::kMinimumDate},
        {"100年1月1日", wf::kMinimumDate},
        {"9999-12-31 23:59:59", 2958465.0 + seconds(23, 59, 59)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(wf::text_to_datetime(QString::fromUtf8(c.text)), c.days) << c.text;
}

TEST(TextToDateTime, AnythingElseIsTheMinimumDate)
{
    // Rejected forms include missing seconds, a T separator, fractional seconds, slashes or dots,
    // full-width digits, years outside 100..9999, impossible dates and trailing text; each reads
    // as kMinimumDate.
    const char* const cases[] = {
        "",
        "   ",
        "abc",
        "2024",
        "2024-03",
        "2024-13-01",
        "2024-00-10",
        "2024-02-30",
        "2023-02-29",
        "2024-3-0",
        "2024-3-520",
        "2024-03-05 24:00:00",
        "2024-03-05 10:60:00",
        "2024-03-05 10:05:60",
        "2024-03-05 10:05",
        "2024-03-05T10:05:03",
        "2024-03-0510:05:03",
        "2024-03-05 08:07:09x",
        "2024-03-05 08:07:09.5",
        "2024--03-05",
        "-2024-03-05",
        "2024/3/5",
        "2024.3.5",
        "2024年3月5",
        "2024年3月",
        "2024年3月5日x",
        "2024年3月5日10",
        "2024年3月5日10时5",
        "2024年3月5日10时5分3",
        "2024年3月5日10时60分",
        "2024年3月5日25时",
        "2024年3月5日 10:05",
        "99-1-1",
        "10000-01-01",
        "1234567890-01-01",
        "２０２４-３-５",
    };
    for (const char* text : cases)
        EXPECT_EQ(wf::text_to_datetime(QString::fromUtf8(text)), wf::kMinimumDate) << text;
}

}  // namespace
