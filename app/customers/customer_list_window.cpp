/*
 * Shows the customer register in a grid, one page at a time. PagedList reads each page from 记录集1
 * through open_customer_list and read_customer_page, and its open callback reads condition_.
 * Because of that, query_customers stores the condition before it asks PagedList to query. The add
 * and modify buttons run their dialogs modally and then query again. The highlighted row lives in
 * app_state and is shared by PagedList and the cell-move handler.
 */
#include "app/customers/customer_list_window.h"

#include "app/shell/app_state.h"
#include "app/customers/customer_add_window.h"
#include "app/customers/customer_edit_window.h"
#include "app/customers/customer_store.h"
#include "app/customers/customer_view_window.h"
#include "platform/grid/data_grid.h"
#include "platform/db/db.h"
#include "platform/ui/dialogs.h"
#include "app/widgets/gbk_length_limit.h"
#include "app/widgets/list_pages.h"
#include "app/widgets/paged_list.h"
#include "app/widgets/row_highlight.h"
#include "app/shell/session.h"
#include "platform/text/text.h"
#include "ui_CustomerListWindow.h"

namespace wf {

namespace {

// Must equal the eight titles, the eight default widths and the eight texts per row that
// read_customer_page returns.
constexpr int kColumns = 8;

}  // namespace

// Returns a reference into app_state, so PagedList and the cell-move handler update the same int.
int& customer_list_marked_row() { return app_state().customer_list_marked_row; }

CustomerListWindow::CustomerListWindow(QWidget* owner)
    : QDialog(owner), ui_(std::make_unique<Ui::CustomerListWindow>())
{
    ui_->setupUi(this);
    ui_->查询条件编辑框->hide();
    ui_->查询超级按钮->hide();
    limit_gbk_length(ui_->查询条件编辑框, 50);

    if (!is_administrator()) ui_->修改客户按钮->setEnabled(false);
    setup_customer_grid();

    connect(ui_->条件组合框2, &QComboBox::currentIndexChanged, this,
            &CustomerListWindow::on_search_field_selected);
    connect(ui_->查询超级按钮, &QPushButton::clicked, this, &CustomerListWindow::on_search);
    connect(ui_->添加客户按钮1, &QPushButton::clicked, this, &CustomerListWindow::on_add_customer);
    connect(ui_->修改客户按钮, &QPushButton::clicked, this, &CustomerListWindow::on_modify_customer);
    // The cell coordinates are ignored; the handler reads the grid's current row instead.
    connect(ui_->高级表格1, &QTableWidget::cellDoubleClicked, this,
            [this](int, int) { on_grid_double_clicked(); });
    connect(ui_->高级表格1, &DataGrid::current_cell_moved, this,
            [this](int, int) { move_row_highlight(ui_->高级表格1, customer_list_marked_row()); });

    // Created before list_, which is given *记录集1 to read pages from; the destructor closes it.
    记录集1 = std::make_unique<RecordSet>(app_state().shared_connection);
    // The open callback captures this and reads condition_ each time it runs, so a new condition
    // takes effect only once it is stored there. The page callback passes is_administrator() so
    // that phone numbers are masked for other users.
    list_ = new PagedList({this, ui_->高级表格1, ui_->记录数量标签,
                           {ui_->当前页标签, ui_->总页数标签, ui_->页码标签, ui_->上一页标签, ui_->下一页标签},
                           &customer_list_marked_row},
                          *记录集1, [this](RecordSet& rs) { return open_customer_list(rs, condition_); },
                          [](RecordSet& rs, int page, int rows) {
                              // The administrator test runs for every page.
                              return read_customer_page(rs, page, rows, is_administrator());
                          },
                          this);
    // Fills the grid at once with every customer, because the defaults give an empty condition and
    // page 0.
    query_customers();
}

CustomerListWindow::~CustomerListWindow()
{
    if (记录集1) 记录集1->close();
}

void CustomerListWindow::setup_customer_grid()
{
    DataGrid* grid = ui_->高级表格1;
    grid->set_editable(false);
    // The current row shows in the highlight colour only; a selection colour would hide it.
    grid->setSelectionMode(QAbstractItemView::NoSelection);
    grid->set_row_height(28);

    set_list_grid_font(grid);

    grid->set_col_count(kColumns);
    const QStringList titles = {QStringLiteral("序号"),     QStringLiteral("客户编号"),
                                QStringLiteral("车牌号码"), QStringLiteral("汽车型号"),
                                QStringLiteral("车辆识别代码"), QStringLiteral("发动机号码"),
                                QStringLiteral("客户姓名"), QStringLiteral("联系方式")};
    for (int c = 0; c < kColumns; ++c) {
        // Row 0 holds the titles, which is why the handlers treat row 0 and below as no customer.
        grid->set_text(0, c, titles[c]);
        grid->set_background(0, c, kGridHeaderColour);
    }
    grid->load_column_widths(QStringLiteral("grd5"), {50, 80, 120, 120, 100, 100, 120, 100});
}

int CustomerListWindow::page_size() const { return list_->page_rows(); }
int CustomerListWindow::current_page() const { return list_->current_page(); }
int CustomerListWindow::page_count() const { return list_->page_count(); }

void CustomerListWindow::query_customers(const CustomerCondition& condition, int page)
{
    // Stored first, because list_->query calls the open callback, which reads condition_.
    condition_ = condition;
    list_->query(page);
}

void CustomerListWindow::show_customer_page(int page) { list_->show_page(page); }

void CustomerListWindow::on_search()
{
    const QString text = ui_->查询条件编辑框->text();
    // A text of spaces only is refused, but the text itself is passed on with its spaces.
    if (without_spaces(text).isEmpty()) {
        show_message(this, QStringLiteral("查询条件不能为空！"), QStringLiteral("错误"), Icon::none);
        return;
    }
    const int index = ui_->条件组合框2->currentIndex();
    // Only the plate and name fields query; any other index does nothing here.
    if (index == int(CustomerSearchField::plate) || index == int(CustomerSearchField::name))
        query_customers(customer_search_condition(CustomerSearchField(index), text), 1);
}

void CustomerListWindow::on_search_field_selected(int index)
{
    // Index 0 and -1 (no item) both return to the full list and drop any search.
    if (index <= 0) {
        ui_->查询条件编辑框->hide();
        ui_->查询超级按钮->hide();
        query_customers();
    } else {
        ui_->查询条件编辑框->show();
        ui_->查询超级按钮->show();
    }
}

void CustomerListWindow::on_add_customer()
{
    {
        CustomerAddWindow window(nullptr);
        window.exec();
    }
    query_customers();
}

void CustomerListWindow::on_modify_customer()
{
    DataGrid* grid = ui_->高级表格1;
    const int row = grid->current_row();
    // Row 0 is the title row, and -1 means there is no current cell.
    if (row <= 0) {
        show_message(this, QStringLiteral("请先选中要修改的行！"), QStringLiteral("提示"),
                     Icon::question);
        return;
    }
    // Column 1 holds the formatted customer number; a text that gives no positive id stops here.
    const int id = text_to_int(grid->text(row, 1));
    if (id <= 0) return;
    // The id is set before CustomerEditWindow is constructed.
    app_state().edit_customer_id = id;
    {
        CustomerEditWindow window(nullptr);
        window.exec();
    }
    // The search is not kept: all customers, on the page the user was on.
    query_customers({}, current_page());
}

void CustomerListWindow::on_grid_double_clicked()
{
    if (!is_administrator()) return;
    DataGrid* grid = ui_->高级表格1;
    const int row = grid->current_row();
    if (row <= 0) return;
    const int id = text_to_int(grid->text(row, 1));
    if (id <= 0) return;
    // CustomerViewWindow's constructor reads this id, so it must be set before the window is
    // built.
    app_state().view_customer_id = id;
    CustomerViewWindow window(nullptr);
    window.exec();
}

void CustomerListWindow::on_previous_page() { list_->previous_page(); }
void CustomerListWindow::on_next_page() { list_->next_page(); }

}  // namespace wf
