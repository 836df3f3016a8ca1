#pragma once
// The period combo box of the lists that filter by date (the order list, the income
// statistics): its items, the days each item puts into the two date boxes, and what choosing an
// item does to the boxes. Written once; each window passes its own units.
#include <QDate>

class QDateEdit;
class QWidget;

namespace wf {

// The items of 时间组合框, by index.
enum class PeriodItem { all_time = 0, today, yesterday, this_month, last_month, custom };

// The first and the last day of the item on the day `today`. False, leaving the days as they
// are, for the items that set none (all time, custom, an index that is no item).
bool period_item_days(int index, const QDate& today, QDate* first, QDate* last);

// Choosing an item: no item or "all time" hides the date area; any other item shows it, puts
// its days into the two date boxes, and lets them be edited only for "custom".
void show_period_item(int index, const QDate& today, QWidget* date_area, QDateEdit* first, QDateEdit* last);

}  // namespace wf
