#pragma once
// The paging of the list windows (customers, orders): the page numbers kept in the "tag" of
// 当前页标签 and 总页数标签, the text "第p页/共n页" of 页码标签, and the two link labels
// 上一页标签 / 下一页标签, blue while they lead somewhere and grey when they do not. A click on a
// link shows the page before or after through the window's own procedure, or page 1 after a
// query that failed.
#include <QObject>
#include <QStringList>
#include <QVector>

#include <functional>

class QLabel;

namespace wf {

class DataGrid;
class ListGrid;

struct PageUnits {
    QLabel* current = nullptr;   // 当前页标签
    QLabel* count = nullptr;     // 总页数标签
    QLabel* text = nullptr;      // 页码标签
    QLabel* previous = nullptr;  // 上一页标签
    QLabel* next = nullptr;      // 下一页标签
};

class ListPages : public QObject {
    Q_OBJECT
public:
    // show_page fills the grid with a page and calls show_page_number.
    ListPages(const PageUnits& units, std::function<void(int page)> show_page, QObject* parent);

    int current_page() const;
    int page_count() const;
    void set_page_count(int pages);
    // Page `page` of page_count() becomes the current one: the tag, the text and the links.
    void show_page_number(int page);
    // A result that could not be read: its page text goes, so no figure of an earlier result is
    // left standing. The tags and the links stay, so a page link reads the list anew.
    void forget_page_text();
    // After a query that failed the page numbers held are those of another result: either link
    // then shows page 1 (the window runs the query anew), until a page number is shown or the
    // query is run whole.
    void start_over(bool on) { start_over_ = on; }

    void previous_page();
    void next_page();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    PageUnits units_;
    std::function<void(int)> show_page_;
    bool start_over_ = false;
};

// 0 pages for no record, else enough pages of page_rows for records.
int list_page_count(int records, int page_rows);

// A list grid: read-only, no selection colour (the current row shows by its highlight only),
// rows 28 pixels high, the list font, `titles` in the header row on the header colour, and the
// column widths remembered in position.ini section `section`.
void setup_list_grid(DataGrid* grid, const QStringList& titles, const QString& section,
                     const QList<int>& widths);

// The font of every cell of a list grid: "微软雅黑" with a character cell 20 pixels high, about
// 15 pixels to the em.
void set_list_grid_font(DataGrid* grid);
void set_list_grid_font(ListGrid* grid);

// Empties the data rows (all but the header row) of a list grid.
void clear_list_rows(DataGrid* grid);
// Writes the rows of a page into the grid from row 1 on.
void fill_list_rows(DataGrid* grid, const QVector<QStringList>& rows);

}  // namespace wf
