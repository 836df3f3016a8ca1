#pragma once
// What the paged list windows share (customers, the price list): the look of their grid, and
// the page links under it with the hidden labels whose tag remembers the current page and the
// number of pages.
#include <QList>
#include <QString>
#include <QStringList>

class QLabel;

namespace wf {

class DataGrid;

// Read-only, no selection colour (the current row shows by its highlight only), rows 28 pixels
// high, every cell in "微软雅黑" with a 15-pixel em, `titles` in the header row on the header
// colour, and the column widths remembered in position.ini section `section`.
void setup_list_grid(DataGrid* grid, const QStringList& titles, const QString& section,
                     const QList<int>& widths);
// Empties every data cell; the rows stay.
void clear_list_rows(DataGrid* grid);

// The text a page label keeps in its tag.
QString page_tag(const QLabel* label);
void set_page_tag(QLabel* label, int value);
// A page link: blue and clickable, or grey and disabled.
void set_page_link_enabled(QLabel* link, bool enabled);
// Remembers `page` in current_page's tag and shows "第N页/共M页" (M from pages' tag) in
// page_text; the previous link works from page 2 on, the next one before the last page.
void show_page_links(QLabel* current_page, const QLabel* pages, QLabel* page_text, QLabel* previous,
                     QLabel* next, int page);

}  // namespace wf
