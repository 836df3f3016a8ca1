/*
 * Paging and list-grid helpers for the list windows. ListPages keeps the current page and page
 * count as text in a "tag" property of two labels, and treats two other labels as links by
 * watching their left-button releases. A click goes to previous_page or next_page, which call the
 * window's show_page; that fills the grid and calls show_page_number back to set the tag, the text
 * and the link colours. The free functions lay out a list grid with a header in row 0 and data
 * from row 1, and count the pages.
 */
#include "app/widgets/list_pages.h"

#include "platform/grid/data_grid.h"
#include "platform/grid/list_grid.h"
#include "platform/text/text.h"

#include <QLabel>
#include <QMouseEvent>

namespace wf {

namespace {

// Dynamic property name; current_page and page_count read back as numbers what show_page_number
// and set_page_count wrote as text.
const char* const kTag = "tag";
const QColor kLinkColour(0, 0, 255);
const QColor kLinkDisabledColour(128, 128, 128);

int tag(const QLabel* label) { return text_to_int(label->property(kTag).toString()); }
void set_tag(QLabel* label, int value) { label->setProperty(kTag, QString::number(value)); }

// The colour is set for every palette group, so the link stays blue or grey whether or not its
// window is active.
void set_link_enabled(QLabel* link, bool enabled)
{
    link->setEnabled(enabled);
    QPalette palette = link->palette();
    palette.setColor(QPalette::All, QPalette::WindowText, enabled ? kLinkColour : kLinkDisabledColour);
    link->setPalette(palette);
}

}  // namespace

ListPages::ListPages(const PageUnits& units, std::function<void(int)> show_page, QObject* parent)
    : QObject(parent), units_(units), show_page_(std::move(show_page))
{
    // Only the two links are watched; the filter passes every event on, so they still reach the
    // labels.
    units_.previous->installEventFilter(this);
    units_.next->installEventFilter(this);
}

int ListPages::current_page() const { return tag(units_.current); }
int ListPages::page_count() const { return tag(units_.count); }
void ListPages::set_page_count(int pages) { set_tag(units_.count, pages); }

void ListPages::show_page_number(int page)
{
    const int pages = page_count();
    set_tag(units_.current, page);
    units_.text->setText(QStringLiteral("第%1页/共%2页").arg(page).arg(pages));
    // Example: page 3 of 3 turns 下一页 grey and leaves 上一页 blue; page 1 of 1 turns both grey.
    set_link_enabled(units_.next, page < pages);
    set_link_enabled(units_.previous, page != 1);
    // Showing any page number ends the start-over state that a failed query set.
    start_over_ = false;
}

void ListPages::forget_page_text() { units_.text->clear(); }

void ListPages::previous_page()
{
    const int page = current_page();
    // In the start-over state either link asks for page 1, whatever page the tag holds.
    if (start_over_)
        show_page_(1);
    else if (page > 1)
        show_page_(page - 1);
}

void ListPages::next_page()
{
    const int page = current_page();
    if (start_over_)
        show_page_(1);
    else if (page < page_count())
        show_page_(page + 1);
}

bool ListPages::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        // A disabled label gets no mouse events; the checks of previous_page and next_page keep
        // the rule in one place.
        if (watched == units_.previous)
            previous_page();
        else if (watched == units_.next)
            next_page();
    }
    // The base result is returned, so the label still handles the release itself.
    return QObject::eventFilter(watched, event);
}

namespace {

QFont list_grid_font()
{
    // Where "微软雅黑" is not installed the CJK font we ship stands in for it, Latin letters and
    // digits included: the general fallback takes a wider Latin font, and an 11-digit phone
    // number would no longer fit its column.
    QFont font;
    font.setFamilies({QStringLiteral("微软雅黑"), QStringLiteral("WenQuanYi Micro Hei")});
    font.setPixelSize(15);
    return font;
}

}  // namespace

void set_list_grid_font(DataGrid* grid)
{
    const QFont font = list_grid_font();
    grid->setFont(font);  // for the rows added later
    // Cells already present carry their own font, so each one is set in turn.
    for (int r = 0; r < grid->row_count(); ++r)
        for (int c = 0; c < grid->col_count(); ++c)
            grid->set_cell_font(r, c, font);
}

void set_list_grid_font(ListGrid* grid)
{
    // The data rows take the grid's font; only the header cells carry their own.
    const QFont font = list_grid_font();
    grid->setFont(font);
    for (int c = 0; c < grid->col_count(); ++c)
        grid->set_cell_font(0, c, font);
}

int list_page_count(int records, int page_rows)
{
    if (records <= 0 || page_rows <= 0)
        return 0;
    // Example: 45 records at 20 rows a page give 2 + 1 = 3 pages; 40 records give exactly 2.
    return records / page_rows + (records % page_rows > 0 ? 1 : 0);
}

void setup_list_grid(DataGrid* grid, const QStringList& titles, const QString& section,
                     const QList<int>& widths)
{
    grid->set_editable(false);
    grid->setSelectionMode(QAbstractItemView::NoSelection);
    grid->set_row_height(28);
    // One column per title; row 0 then holds the titles on the header colour.
    grid->set_col_count(int(titles.size()));
    set_list_grid_font(grid);
    for (int c = 0; c < titles.size(); ++c) {
        grid->set_text(0, c, titles[c]);
        grid->set_background(0, c, kGridHeaderColour);
    }
    grid->load_column_widths(section, widths);
}

void clear_list_rows(DataGrid* grid)
{
    // Starts at row 1, so the header keeps its titles; the viewport is then repainted to show the
    // emptied cells.
    for (int r = 1; r < grid->row_count(); ++r)
        for (int c = 0; c < grid->col_count(); ++c)
            grid->set_text(r, c, QString());
    grid->viewport()->update();
}

void fill_list_rows(DataGrid* grid, const QVector<QStringList>& rows)
{
    // Page row r goes to grid row r + 1, under the header; cells past the end of a short row keep
    // whatever text they had.
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows[r].size(); ++c)
            grid->set_text(r + 1, c, rows[r][c]);
}

}  // namespace wf
