#pragma once
// The statistics export: the orders of StatisticsWindow's grid into one worksheet of an .xlsx
// workbook that the user names, under a title, the period and a header row, with a total row of
// formulas.
//
// The order rows: A the running number, B the plate, C the car model (under "车辆类型"), D the
// VIN, E "合作商" empty, F the date, G the amount, H "支出金额" empty, I "利润" as the formula
// G - H.
#include <QDate>
#include <QString>

#include <functional>

namespace wf {

class XlsxWorkbook;

// "NULL" when no period is chosen (index below 1), otherwise first "—" last as "%y/%m/%d".
QString statistics_period_text(int period_index, const QDate& first, const QDate& last);

// Writes the sheet: `orders` order rows, whose grid texts grid_text(k, column) gives for
// k = 1 .. orders (the grid's columns); progress(k, orders) before each row.
void write_statistics_sheet(XlsxWorkbook& book, const QString& company_name, const QString& period_text,
                            int orders, const std::function<QString(int k, int column)>& grid_text,
                            const std::function<void(int k, int n)>& progress = {});

}  // namespace wf
