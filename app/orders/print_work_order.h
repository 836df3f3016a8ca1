#pragma once
// Printing a work order and the settings window's test page through the print template:
// the template file is read anew, filled (print_fill.h) and shown in the print preview, from
// which the user prints on the configured printer.
#include <QString>

namespace wf {

class Connection;
class ReportGrid;
class ReportPreview;
struct PrintFill;

// Prints the order with this wxd id; 0 does nothing. Shows its own messages.
void print_work_order(int order_id);

// Prints the template with sample values and the saved number of form lines.
void print_test_page();

// Reads the order's header values and its charge lines (in the order the database gives them)
// into fill. An order or lines that could not be read whole fail like missing ones, with the
// read's Chinese cause in *cause (empty when the order is simply not there).
enum class OrderRead { Ok, NoOrder, NoLines };
OrderRead read_work_order(Connection* connection, int order_id, PrintFill& fill,
                          QString* cause = nullptr);

// The grid that holds the last print and its preview window (the main window's hidden print
// units), for tests.
ReportGrid& print_grid();
ReportPreview& print_preview();

}  // namespace wf
