/*
 * Runs the order management dialog: a nine-column grid whose pages come from a PagedList, which
 * opens 记录集1 on the filter in force and reads one page at a time. 查找 rebuilds filter_ from the
 * plate text, the unpaid box and the period dates, while the re-query after an edit keeps filter_
 * and the page. The highlighted row, kept in order_list_row_, gives the order id that the view and
 * edit windows take through app_state. now_ supplies today for the date boxes and the period
 * items, and the present time for the modification deadline.
 */
#include "app/orders/order_list_window.h"

#include "ui_OrderListWindow.h"

#include "app/orders/order_edit_window.h"
#include "app/orders/order_query.h"
#include "app/orders/order_view_window.h"
#include "app/shell/app_state.h"
#include "app/shell/clock.h"
#include "app/widgets/list_pages.h"
#include "app/widgets/paged_list.h"
#include "app/widgets/period_box.h"
#include "app/widgets/row_highlight.h"
#include "app/shell/session.h"
#include "platform/db/db.h"
#include "platform/grid/data_grid.h"
#include "platform/text/text.h"
#include "platform/ui/dialogs.h"

namespace wf {

namespace {

constexpr int kColumns = 9;

}  // namespace

OrderListWindow::OrderListWindow(QWidget* owner)
    : QDialog(owner), ui_(std::make_unique<Ui::OrderListWindow>()), 记录集1(std::make_unique<RecordSet>()),
      now_(&shell_now)
{
    ui_->setupUi(this);
    // 自定义 starts from today, as the other period items do, not from the date boxes' own default.
    const QDate today = datetime_to_qt(now_()).date();
    ui_->日期框1->setDate(today);
    ui_->日期框2->setDate(today);
    if (app_state().shared_connection)
        记录集1->attach(*app_state().shared_connection);
    // The header row and the column count are set before the first query below fills data rows
    // from row 1.
    setup_order_list_grid();

    DataGrid* grid = ui_->高级表格1;
    connect(ui_->时间组合框, &QComboBox::currentIndexChanged, this, &OrderListWindow::on_period_changed);
    connect(ui_->查询按钮, &QPushButton::clicked, this, &OrderListWindow::on_search);
    connect(ui_->按钮2, &QPushButton::clicked, this, &OrderListWindow::open_order_view);
    connect(ui_->服务单修改按钮, &QPushButton::clicked, this, &OrderListWindow::open_order_edit);
    // The clicked cell is ignored: whatever row is highlighted is opened.
    connect(grid, &QTableWidget::cellDoubleClicked, this, [this](int, int) { open_order_view(); });
    connect(grid, &DataGrid::current_cell_moved, this,
            [this](int, int) { move_row_highlight(ui_->高级表格1, order_list_row_); });
    // The open callback reads filter_ each time it runs, so every recount and page re-query uses
    // whatever filter_ holds at that moment.
    list_ = new PagedList({this, grid, ui_->记录数量标签,
                           {ui_->当前页标签, ui_->总页数标签, ui_->页码标签, ui_->上一页标签, ui_->下一页标签},
                           [this]() -> int& { return order_list_row_; }},
                          *记录集1, [this](RecordSet& rs) { return open_work_orders(rs); },
                          [](RecordSet& rs, int page, int rows) { return read_order_page(rs, page, rows); }, this);

    // The first load has no plate and no period, takes the unpaid box as the form starts, and
    // shows page 1.
    query_work_orders(QString(), QString(), QString(), 0, false);
    // Only administrators may modify orders; anyone can view them.
    if (!is_administrator())
        ui_->服务单修改按钮->setEnabled(false);
}

OrderListWindow::~OrderListWindow()
{
    if (记录集1)
        记录集1->close();
}

void OrderListWindow::set_clock(std::function<double()> now)
{
    // An empty function restores the shell clock, because calling an empty std::function would
    // throw bad_function_call.
    now_ = now ? std::move(now) : std::function<double()>(&shell_now);
}

void OrderListWindow::setup_order_list_grid()
{
    DataGrid* grid = ui_->高级表格1;
    grid->set_editable(false);
    // The current row shows in the highlight colour only.
    grid->setSelectionMode(QAbstractItemView::NoSelection);
    grid->set_row_height(30);
    grid->set_col_count(kColumns);
    set_list_grid_font(grid);
    // Columns 5 and 6 are 消费金额 and 支付方式 in the titles below.
    grid->set_number_column(5, 2);
    grid->set_drop_down_column(6, {QStringLiteral("未支付"), QStringLiteral("微信"), QStringLiteral("支付宝"),
                                   QStringLiteral("现金"), QStringLiteral("银行转账"), QStringLiteral("其他")});
    const QStringList titles = {QStringLiteral("序号"),     QStringLiteral("服务单号"), QStringLiteral("车牌号码"),
                                QStringLiteral("汽车型号"), QStringLiteral("进店日期"), QStringLiteral("消费金额"),
                                QStringLiteral("支付方式"), QStringLiteral("开单时间"), QStringLiteral("备注")};
    // Row 0 is the header row, which is why highlighted_order treats row 0 and below as no order.
    for (int c = 0; c < kColumns; ++c) {
        grid->set_text(0, c, titles[c]);
        grid->set_background(0, c, kGridHeaderColour);
    }
    // Nine widths, one per column in title order.
    grid->load_column_widths(QStringLiteral("grd3"), {50, 80, 200, 150, 100, 100, 100, 200, 100});
}

int OrderListWindow::current_page() const { return list_->current_page(); }
int OrderListWindow::page_count() const { return list_->page_count(); }

void OrderListWindow::query_work_orders(const QString& date_from, const QString& date_to, const QString& plate,
                                        int page, bool keep_conditions)
{
    // Only a fresh query replaces filter_; a kept query reuses the last fresh filter even if the
    // boxes have changed since.
    if (!keep_conditions)
        filter_ = {plate, ui_->未支付选择框->isChecked(), date_from, date_to};
    // A fresh query always starts at page 1, so `page` matters only when the conditions are kept.
    list_->query(keep_conditions ? page : 1);
}

bool OrderListWindow::open_work_orders(RecordSet& rs)
{
    // The plate's customers are looked up with every count, in the read that counts: a customer
    // another computer added since the last count is counted with its orders. The record set
    // chooses how the conditions reach their orders (by their indexes, or by walking the orders
    // newest first when they match a large share).
    Connection* conn = rs.connection();
    // rs has no connection when no shared one was attached in the constructor, and the
    // connection-free form applies then.
    const OrderListConditions conditions =
        conn ? order_list_conditions(*conn, filter_.plate, filter_.unpaid, filter_.date_from, filter_.date_to)
             : order_list_conditions(filter_.plate, filter_.unpaid, filter_.date_from, filter_.date_to);
    return open_order_list(rs, conditions);
}

void OrderListWindow::show_order_page(int page) { list_->show_page(page); }

void OrderListWindow::on_search()
{
    QString from, to;
    // Index 0 means no period: both texts stay empty, and an empty from-text adds no date
    // condition.
    if (ui_->时间组合框->currentIndex() != 0) {
        from = period_date_text(ui_->日期框1->date());
        to = period_date_text(ui_->日期框2->date());
    }
    query_work_orders(from, to, ui_->车牌号码编辑框->text(), 0, false);
}

void OrderListWindow::on_period_changed(int index)
{
    // Today comes from now_, so a test clock changes the dates the period items give.
    show_period_item(index, datetime_to_qt(now_()).date(), ui_->图片框1, ui_->日期框1, ui_->日期框2);
}

void OrderListWindow::on_previous_page() { list_->previous_page(); }
void OrderListWindow::on_next_page() { list_->next_page(); }

int OrderListWindow::highlighted_order() const
{
    // -1 (nothing highlighted yet) and the header row 0 both mean no order.
    if (order_list_row_ <= 0)
        return 0;
    // The id is read back from the number shown in 服务单号; a text giving 0 or less opens nothing.
    return text_to_int(ui_->高级表格1->text(order_list_row_, 1));
}

void OrderListWindow::open_order_view()
{
    const int id = highlighted_order();
    if (id <= 0)
        return;
    // The id is handed over in app_state before the window is built; unlike after an edit, the
    // list is not re-queried after a view.
    app_state().view_order_id = id;
    OrderViewWindow window(nullptr);
    window.exec();
}

void OrderListWindow::open_order_edit()
{
    const int id = highlighted_order();
    if (id <= 0)
        return;
    // Column 7 holds the opening time as displayed. A text that reads as no date counts as long
    // ago, so the edit is refused.
    const QString opened = ui_->高级表格1->text(order_list_row_, 7);
    // Opened at 10:00 with 24 allowed hours: at 10:00:01 the next day, 86401 s exceeds 86400 s and
    // the edit is refused, while exactly 86400 s still allows it.
    if (order_edit_time_passed(opened, now_(), app_state().order_edit_hours)) {
        show_message(this, QStringLiteral("订单超过允许修改时间，不允许修改！"), QStringLiteral("提示"), Icon::stop);
        return;
    }
    app_state().edit_order_id = id;
    {
        OrderEditWindow window(nullptr);
        window.exec();
    }
    // Keeps filter_ and the current page; if the list became shorter, the last page is shown.
    query_work_orders(QString(), QString(), QString(), current_page(), true);
}

}  // namespace wf
