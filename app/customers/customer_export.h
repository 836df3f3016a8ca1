#pragma once
// The customer export: every customer of khb into one worksheet of an .xlsx workbook that the
// user names, under a title row and a header row, while a mask covers the main window and
// ProgressWindow counts the rows. Administrators only.
#include <QString>

#include <functional>

class QWidget;

namespace wf {

class ProgressWindow;
class RecordSet;
class XlsxWorkbook;

// Runs the export over `main_window` (the mask covers it; it owns the progress window).
void export_customers_xlsx(QWidget* main_window);

// The workbook part, without windows: the column widths, the title and header rows, then one
// row per record of `customers` (opened on khb, positioned at its first record), reporting
// (n, count) before each row. Returns the number of rows written; a read that breaks off stops
// the rows there (customers.failed()), and the workbook must then not be saved.
int write_customer_sheet(XlsxWorkbook& book, RecordSet& customers, const QString& company_name,
                         const std::function<void(int n, int count)>& progress = {});

// "客户资料导出" registers the export with the main window's navigation.
void register_customer_export();

}  // namespace wf
