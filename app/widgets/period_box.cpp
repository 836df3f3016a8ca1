/*
 * Maps a period combo item to its first and last day and applies it: show_period_item takes the
 * days from period_item_days, then sets the date boxes' editing and visibility.
 */
#include "app/widgets/period_box.h"

#include <QDateEdit>
#include <QWidget>

namespace wf {

bool period_item_days(int index, const QDate& today, QDate* first, QDate* last)
{
    switch (PeriodItem(index)) {
    case PeriodItem::today:
        *first = *last = today;
        return true;
    case PeriodItem::yesterday:
        *first = *last = today.addDays(-1);
        return true;
    case PeriodItem::this_month:
        *first = QDate(today.year(), today.month(), 1);
        *last = QDate(today.year(), today.month(), today.daysInMonth());
        return true;
    case PeriodItem::last_month: {
        // Going back from the first of the month avoids an end-of-month clamp: from 2024-01-15 it
        // gives 2023-12-01, and then 2023-12-31.
        const QDate month = QDate(today.year(), today.month(), 1).addMonths(-1);
        *first = month;
        *last = QDate(month.year(), month.month(), month.daysInMonth());
        return true;
    }
    default:
        return false;
    }
}

void show_period_item(int index, const QDate& today, QWidget* date_area, QDateEdit* first, QDateEdit* last)
{
    // A negative index lands here as well as all time.
    if (index <= int(PeriodItem::all_time)) {
        date_area->hide();
        return;
    }
    QDate from, to;
    // Custom sets no days, so the boxes keep what they held.
    if (period_item_days(index, today, &from, &to)) {
        first->setDate(from);
        last->setDate(to);
    }
    const bool custom = index == int(PeriodItem::custom);
    first->setEnabled(custom);
    last->setEnabled(custom);
    date_area->show();
}

}  // namespace wf
