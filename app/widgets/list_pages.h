#pragma once
// The paging of the list windows (customers, orders): the page numbers kept in the "tag" of
// 当前页标签 and 总页数标签, the text "第p页/共n页" of 页码标签, and the two link labels
// 上一页标签 / 下一页标签, blue while they lead somewhere and grey when they do not. A click on a
// link shows the page before or after through the window's own procedure.
#include <QObject>
#include <QStringList>
#include <QVector>

#include <functional>

class QLabel;

namespace wf {

class DataGrid;
class ListGrid;
class RecordSet;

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

    void previous_page();
    void next_page();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    PageUnits units_;
    std::function<void(int)> show_page_;
};

// 0 pages for no record, else enough pages of page_rows for records.
int list_page_count(int records, int page_rows);

// What the result a list opened in an earlier user action is to the database now.
enum class ListState {
    unchanged,   // its count and the rows it still holds are of the database as it is
    changed,     // not open, broken off, or the database changed since: to be queried anew
    unreadable,  // the file cannot be read now (another computer holds it); the cause is given
};
// Takes this user action's read of the file before the record set is asked whether the database
// changed since it was opened: without the file the record set cannot tell, and its rows held
// from before would be shown as a page of a state that may be gone.
ListState list_state(const RecordSet& rs, QString* cause);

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
