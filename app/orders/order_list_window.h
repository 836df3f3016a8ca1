#pragma once
// OrderListWindow "服务单管理": the stored work orders ten a page, newest first, filtered by
// plate text, unpaid and arrival period; 查看 (or a double click) shows the highlighted order,
// 修改 opens it for modification while its modification time has not run out.
#include "app/orders/order_query.h"

#include <QDialog>
#include <QString>
#include <QVariantList>

#include <functional>
#include <memory>

namespace Ui {
class OrderListWindow;
}

namespace wf {

class PagedList;
class RecordSet;

class OrderListWindow : public QDialog {
    Q_OBJECT
public:
    explicit OrderListWindow(QWidget* owner = nullptr);
    ~OrderListWindow() override;

    Ui::OrderListWindow* ui() const { return ui_.get(); }

    // Runs the list query and shows a page: with keep_conditions false the conditions are built
    // anew from the three texts and 未支付选择框 and page 1 is shown; otherwise the last
    // conditions are used and `page` is shown (the last page when the list became shorter).
    void query_work_orders(const QString& date_from, const QString& date_to, const QString& plate, int page,
                           bool keep_conditions);
    // Fills the grid with page p of the open result and sets the paging units; when the orders
    // have changed since the query, the last read of the list failed or the file cannot be read
    // now, runs the query again for page p instead (the conditions of the query in force).
    void show_order_page(int page);
    // 查找.
    void on_search();
    void on_period_changed(int index);
    void on_previous_page();
    void on_next_page();
    // 查看 and the double click; 修改.
    void open_order_view();
    void open_order_edit();

    int current_page() const;  // the tag of 当前页标签
    int page_count() const;    // the tag of 总页数标签
    int highlighted_row() const { return order_list_row_; }

    // The clock of the period items and of the modification time, as a day count: the shell's
    // clock until tests replace it. The date boxes start on its day when the window opens.
    void set_clock(std::function<double()> now);

private:
    void setup_order_list_grid();
    // Opens 记录集1 on the conditions of filter_.
    bool open_work_orders(RecordSet& rs);
    int highlighted_order() const;

    std::unique_ptr<Ui::OrderListWindow> ui_;
    std::unique_ptr<RecordSet> 记录集1;
    PagedList* list_ = nullptr;
    OrderListFilter filter_;  // of the query in force: the last one that built its conditions
    int order_list_row_ = -1;
    std::function<double()> now_;
};

}  // namespace wf
