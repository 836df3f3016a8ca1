#pragma once
// The paged result of a list window (customers, orders): the window's record set opened on the
// query in force, its count in 记录数量标签, one page of rows in the grid, the page links, and
// what the list shows when its file cannot be read. The window says how its query is opened and
// how a page of it reads; the rest is done here, the same way for every list.
//
// What one page shows is of one state of the database: a page asked for after another computer
// changed the data (or after a read that failed) runs the query again for that page, and a page
// is never shown from rows held from before while the file cannot be read. A read that fails
// leaves no row, count or page text of any result and says "查询出错" with the cause. After a
// query that failed the page links run it again from its first page: the page number shown
// before belonged to another result.
#include "app/widgets/list_pages.h"

#include <QObject>
#include <QStringList>
#include <QVector>

#include <functional>

class QLabel;
class QWidget;

namespace wf {

class DataGrid;
class RecordSet;

struct PagedListUnits {
    QWidget* window = nullptr;  // owns the failure message
    DataGrid* grid = nullptr;   // 高级表格1: the header row and one page of data rows
    QLabel* count = nullptr;    // 记录数量标签
    PageUnits pages;
    // The window's remembered highlighted row, unmarked whenever the rows are filled anew.
    std::function<int&()> marked_row;
};

class PagedList : public QObject {
    Q_OBJECT
public:
    // Opens the record set on the query in force; false when it cannot be opened.
    using Open = std::function<bool(RecordSet& rs)>;
    // Page `page` (from 1) of the open result as the grid shows it, at most page_rows rows.
    using ReadPage = std::function<QVector<QStringList>(RecordSet& rs, int page, int page_rows)>;

    PagedList(const PagedListUnits& units, RecordSet& rs, Open open, ReadPage read_page, QObject* parent);

    // Runs the query and shows page `page` of it: page 1 for 0 or less, the last page when the
    // result has fewer. No record: the rows are emptied, the page text and the links stay.
    void query(int page);
    // Page `page` of the query in force (a page link): from the rows at hand when nothing has
    // changed since the query, else by running the query again for that page.
    void show_page(int page);

    // The data rows of the grid.
    int page_rows() const;
    int current_page() const { return pages_->current_page(); }
    int page_count() const { return pages_->page_count(); }
    void previous_page() { pages_->previous_page(); }
    void next_page() { pages_->next_page(); }

private:
    // on_page: a page was asked for (a link); its failure leaves the page numbers of the query
    // in force. The failure of a query that anything else started makes the links start over.
    void run_query(int page, bool on_page);
    bool fill_page(int page);
    // Whether the rows the record set holds are of the database as it is now.
    bool rows_current() const;
    void clear_rows();
    void show_read_failure(const QString& cause);

    PagedListUnits units_;
    RecordSet& rs_;
    Open open_;
    ReadPage read_page_;
    ListPages* pages_ = nullptr;
};

}  // namespace wf
