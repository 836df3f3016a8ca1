#pragma once
// The one renderer of the report grid: paginates its rows onto the paper of its page setup and
// draws the cells, for the print preview, the printer, PDF files and the designer's view alike.
// Everything is laid out in 0.1 mm; the painter's device resolution gives the pixel size.
#include "platform/report/report_grid.h"

#include <QList>
#include <QPageSize>
#include <QRect>
#include <QSizeF>
#include <QString>

class QPainter;
class QPrinter;

namespace wf {

// One printed page: the fixed rows, then the body rows first_row..last_row (1-based,
// inclusive; none when last_row < first_row), then filler_rows empty copies of the last row's
// frame that fill the rest of the last page.
struct ReportPage {
    int first_row = 1;
    int last_row = 0;
    int filler_rows = 0;
};

struct ReportPagination {
    QSizeF paper;          // 0.1 mm, orientation applied
    double scale = 1.0;    // content scale (1.0 = 100 %)
    QList<ReportPage> pages;  // never empty
};

// The page size for a Windows paper code; an invalid QPageSize for 0 (the printer's default)
// and for codes Qt does not know.
QPageSize page_size_for_paper_code(int code);

// Puts the grid's paper and orientation on the printer and makes it print from the paper's
// corner (the grid places its own margins).
void apply_page_setup(const ReportGrid& grid, QPrinter& printer);

// Breaks the rows into pages for a paper of the given size (0.1 mm, orientation applied):
// margins, scale (fit to width for -1 and -2), rows per page or the page height, fixed rows
// on every page, vertically joined rows kept on one page unless they cannot fit on any page.
ReportPagination paginate_report(const ReportGrid& grid, const QSizeF& paper);

// Draws one page with the painter's origin at the paper's top-left corner; the device's
// resolution maps 0.1 mm to pixels.
void render_report_page(QPainter& painter, const ReportGrid& grid,
                        const ReportPagination& pagination, int page_index);

// Paginates on the printer's current paper and prints every page (or the printer's page
// range). Returns false when the printer cannot be painted on.
bool render_report(const ReportGrid& grid, QPrinter& printer);

// Renders the grid with its page setup to a PDF file; pages (optional) receives the count.
bool render_report_to_pdf(const ReportGrid& grid, const QString& path, int* pages = nullptr);

// The merged blocks of more than one cell as the renderer draws them: x is the column and y the
// row, 1-based, as the grid counts them.
QList<QRect> merged_blocks(const GridSnapshot& snapshot);

// Draws the whole grid, unpaginated, with its top-left corner at the painter's origin and the
// painter's transform in 0.1 mm (the designer's view scales it by its zoom). On screen the
// cells of fixed rows and columns are header cells and light lines show every cell.
void paint_grid_on_screen(QPainter& painter, const ReportGrid& grid);

}  // namespace wf
