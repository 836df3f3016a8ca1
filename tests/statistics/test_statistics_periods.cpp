// The periods of the statistics window and the period text of its export.
#include "app/widgets/period_box.h"
#include "app/statistics/statistics_export.h"
#include "app/statistics/statistics_query.h"
#include "platform/text/text.h"

#include <gtest/gtest.h>

namespace {

// A time of 10:30 inside the given day, so taking .date() after the round trip through the
// program's number gives back that day.
double day(int y, int m, int d) { return wf::datetime_from_qt(QDateTime(QDate(y, m, d), QTime(10, 30))); }

TEST(StatisticsPeriods, FirstAndLastDay)
{
    // index is the period box entry: 1 is today, 2 yesterday, 3 this month and 4 last month, as
    // the cases show.
    const struct {
        const char* what;
        int index;
        double now;
        QDate first, last;
    } cases[] = {
        {"today", 1, day(2024, 3, 5), QDate(2024, 3, 5), QDate(2024, 3, 5)},
        {"yesterday across a leap day", 2, day(2024, 3, 1), QDate(2024, 2, 29), QDate(2024, 2, 29)},
        {"this month in February 2024", 3, day(2024, 2, 10), QDate(2024, 2, 1), QDate(2024, 2, 29)},
        {"this month in February 2023", 3, day(2023, 2, 28), QDate(2023, 2, 1), QDate(2023, 2, 28)},
        {"last month from the 31st", 4, day(2024, 3, 31), QDate(2024, 2, 1), QDate(2024, 2, 29)},
        {"last month in January", 4, day(2024, 1, 15), QDate(2023, 12, 1), QDate(2023, 12, 31)},
    };
    for (const auto& c : cases) {
        QDate first, last;
        // The period is taken from the date of now alone. For example, last month from 31 March
        // 2024 gives 1 to 29 February, with no day-of-month overflow into March.
        wf::period_item_days(c.index, wf::datetime_to_qt(c.now).date(), &first, &last);
        EXPECT_EQ(first, c.first) << c.what;
        EXPECT_EQ(last, c.last) << c.what;
    }
    // 不限时间 and 自定义 leave the days as they are.
    for (int index : {0, 5}) {
        // Days set beforehand, so the test can see that these entries keep them unchanged.
        QDate first(2020, 1, 2), last(2020, 3, 4);
        wf::period_item_days(index, wf::datetime_to_qt(day(2024, 3, 5)).date(), &first, &last);
        EXPECT_EQ(first, QDate(2020, 1, 2));
        EXPECT_EQ(last, QDate(2020, 3, 4));
    }
}

TEST(StatisticsPeriods, ExportPeriodText)
{
    // Index -1 and the unlimited entry give "NULL", the same text sheet_for hands to the export.
    EXPECT_EQ(wf::statistics_period_text(-1, QDate(2024, 3, 5), QDate(2024, 3, 5)), QStringLiteral("NULL"));
    EXPECT_EQ(wf::statistics_period_text(0, QDate(2024, 3, 5), QDate(2024, 3, 5)), QStringLiteral("NULL"));
    // Other entries write both days without zero padding, joined by an em dash. Entry 5 keeps the
    // given range even across a year boundary.
    EXPECT_EQ(wf::statistics_period_text(1, QDate(2024, 3, 5), QDate(2024, 3, 5)),
              QStringLiteral("2024/3/5—2024/3/5"));
    EXPECT_EQ(wf::statistics_period_text(5, QDate(2023, 12, 1), QDate(2024, 11, 30)),
              QStringLiteral("2023/12/1—2024/11/30"));
}

}  // namespace
