#pragma once
// The order list's queries, without widgets: the filter conditions (the plate text and the dates
// bound as parameters), the list statement, the date text of the period boxes, the page
// arithmetic, the rows of one page as the grid shows them, and the rule of how long an order
// may still be modified.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVector>

namespace wf {

class Connection;
class RecordSet;

// The filters of the last 查找 as they were given: kept with the list, so that the list can be
// counted anew (a page after a change elsewhere, the re-query after an edit) by the same filters.
struct OrderListFilter {
    QString plate;
    bool unpaid = false;
    QString date_from;
    QString date_to;
};

// The conditions of one list query: "" or an expression (without "where "), with the values of
// its '?' in order.
struct OrderListConditions {
    QString sql;
    QVariantList params;
    // Conditions that find exactly the same orders and are quicker to count by ("" when the
    // above are counted as they are): a plate text checked on each order is counted through the
    // customers it matches.
    QString count_sql;
    QVariantList count_params;
};

// The filters of 查找: a plate text (as typed; "" for none), unpaid only, and a period given as
// "%y-%m-%d" texts (an empty from-text for none). The plate goes through the customers whose
// plate contains the text, bound, so a quote is a plain character while "%" and "_" keep their
// LIKE meaning. A date text that is no date gives a period that finds nothing.
OrderListConditions order_list_conditions(const QString& plate, bool unpaid, const QString& date_from,
                                          const QString& date_to);
// The same filters as 查找 builds them: the same orders as above, with the plate's customers
// looked up on conn, in the read the list is then counted in (every count looks them up anew,
// so a customer another computer added meanwhile is not left out). Up to 499 matching
// customers are named by their ids ("wxd.kh_id IN (?,…)"; none: "IN ()"), so every page of
// that count reaches their orders through wxd_kh_id without searching the customers again; a
// text that matches more is checked on each order's own customer ("khb.khmc LIKE ?"), so the
// list walks the orders newest first and a page reads about its own rows, and is counted in the
// form above. When the look-up fails, the form above.
OrderListConditions order_list_conditions(Connection& conn, const QString& plate, bool unpaid,
                                          const QString& date_from, const QString& date_to);

// The list statement: every order with its customer's plate and model and its total, newest
// first, restricted by the conditions when there are any.
QString order_list_sql(const QString& conditions);
// Opens rs on the list statement of `conditions`, counted by their count form when they have one.
bool open_order_list(RecordSet& rs, const OrderListConditions& conditions);

// Pages of ten for n records: 0 for none.
constexpr int kOrderPageRows = 10;
int order_page_count(int records, int page_rows = kOrderPageRows);

// The days of the period items are period_item_days of app/widgets/period_box.h.
// A date box's date as the query takes it: "2024-3-5".
QString period_date_text(const QDate& date);

// Page `page` (from 1) of an open list as the grid shows it: at most page_rows rows of nine
// texts (position in the whole result from 1, order number, plate, car model, arrival date,
// total with two decimals, payment method, opening time, remark). Only that page's rows are read.
QVector<QStringList> read_order_page(RecordSet& rs, int page, int page_rows = kOrderPageRows);

// Whether an order opened at the time shown in the list (text that is no date counts as long
// ago) may still be modified at `now` (day counts): not when the whole seconds since then exceed
// hours × 3600.
bool order_edit_time_passed(const QString& opened_text, double now, double hours);

}  // namespace wf
