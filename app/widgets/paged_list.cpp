#include "app/widgets/paged_list.h"

#include "app/widgets/query_failure.h"
#include "app/widgets/row_highlight.h"
#include "platform/db/db.h"
#include "platform/grid/data_grid.h"

#include <QLabel>

#include <algorithm>

namespace wf {

PagedList::PagedList(const PagedListUnits& units, RecordSet& rs, Open open, ReadPage read_page, QObject* parent)
    : QObject(parent), units_(units), rs_(rs), open_(std::move(open)), read_page_(std::move(read_page))
{
    pages_ = new ListPages(units_.pages, [this](int page) { show_page(page); }, this);
}

int PagedList::page_rows() const { return units_.grid->row_count() - 1; }

void PagedList::query(int page) { run_query(page, false); }

void PagedList::show_page(int page)
{
    if (!rows_current()) {
        run_query(page, true);
        return;
    }
    fill_page(page);
}

void PagedList::run_query(int page, bool on_page)
{
    if (!open_(rs_)) {
        if (!on_page)
            pages_->start_over(true);
        show_read_failure(rs_.failure_cause());
        return;
    }
    const int n = rs_.record_count();
    units_.count->setText(QStringLiteral("共 %1 条记录").arg(n));
    const int pages = list_page_count(n, page_rows());
    pages_->set_page_count(pages);
    if (n == 0) {
        pages_->start_over(false);
        clear_rows();
        return;
    }
    if (!fill_page(page <= 0 ? 1 : std::min(page, pages)) && !on_page)
        pages_->start_over(true);
}

bool PagedList::fill_page(int page)
{
    clear_rows();
    // Only the rows of this page are read; over an empty result nothing is.
    const QVector<QStringList> rows = read_page_(rs_, page, page_rows());
    if (rs_.failed()) {
        show_read_failure(rs_.failure_cause());
        return false;
    }
    // The count again: a failure before may have taken it away.
    units_.count->setText(QStringLiteral("共 %1 条记录").arg(rs_.record_count()));
    pages_->show_page_number(page);
    fill_list_rows(units_.grid, rows);
    return true;
}

bool PagedList::rows_current() const
{
    if (!rs_.connection() || !rs_.is_open() || rs_.failed())
        return false;
    // A file that cannot be read now counts as changed: the query run again then fails at once
    // with the cause instead of showing rows held from before.
    return !rs_.outdated();
}

void PagedList::clear_rows()
{
    DataGrid* grid = units_.grid;
    clear_list_rows(grid);
    for (int r = 1; r < grid->row_count(); ++r)
        paint_grid_row(grid, r);
    if (units_.marked_row)
        unmark_list_rows(grid, units_.marked_row());
}

void PagedList::show_read_failure(const QString& cause)
{
    // No part of a result that broke off is shown, nor the figures of an earlier one; the page
    // links stay and read the list anew.
    clear_rows();
    units_.count->clear();
    pages_->forget_page_text();
    show_query_failure(units_.window, cause);
}

}  // namespace wf
