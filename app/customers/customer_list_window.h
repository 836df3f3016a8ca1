#pragma once
// CustomerListWindow ("客户管理"): the customer register, ten customers a page, newest first,
// with a search by plate or owner name, page links, add and modify, and for administrators a
// double click to the read-only view.
#include "app/customers/customer_query.h"

#include <QDialog>

#include <memory>

namespace Ui {
class CustomerListWindow;
}

namespace wf {

class PagedList;
class RecordSet;

// The grid row highlighted last; kept for the whole run, not reset when the window opens again.
int& customer_list_marked_row();

class CustomerListWindow : public QDialog {
    Q_OBJECT
public:
    explicit CustomerListWindow(QWidget* owner = nullptr);
    ~CustomerListWindow() override;

    Ui::CustomerListWindow* ui() const { return ui_.get(); }

    // Runs the query (no condition: every customer) and shows page `page` (0: page 1; beyond
    // the last page: the last page).
    // A query that cannot be read clears the grid and the count and page texts and says so
    // ("查询出错" and the cause); the page links then run it anew from its first page.
    void query_customers(const CustomerCondition& condition = {}, int page = 0);
    // Page `page` of the last query; when the customers have changed since, the last read of the
    // list failed or the file cannot be read now, the query runs again for that page, so that
    // the count and the rows shown are of one state.
    void show_customer_page(int page);

    // The page size: the grid's data rows.
    int page_size() const;
    int current_page() const;  // the tag of 当前页标签
    int page_count() const;    // the tag of 总页数标签

    // Button and grid handlers, public so that the units' signals and tests reach the same code.
    void on_search();
    void on_search_field_selected(int index);
    void on_add_customer();
    void on_modify_customer();
    void on_grid_double_clicked();
    void on_previous_page();
    void on_next_page();

private:
    void setup_customer_grid();

    std::unique_ptr<Ui::CustomerListWindow> ui_;
    std::unique_ptr<RecordSet> 记录集1;
    CustomerCondition condition_;  // of the last query
    PagedList* list_ = nullptr;
};

}  // namespace wf
