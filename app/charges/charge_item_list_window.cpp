/*
 * Shows charge items in the data grid 高级表格1, filtered by the category combo 组合框1, whose item texts
 * also serve as the category names in the grid's category column. query_charge_items opens 记录集1 on
 * the query from charge_item_query and sizes the grid to hold every record. show_charge_item_page
 * then fills the rows from the record set and closes it. Adding, modifying and the categories
 * window all end in reload_categories_and_list, which refills the filter before querying because
 * category names may have changed. Modify and delete act only on the grid row named by
 * app_state().charge_item_marked_row, which the row highlight moves whenever the current cell
 * moves.
 */
#include "app/charges/charge_item_list_window.h"

#include "app/charges/charge_category_window.h"
#include "app/charges/charge_item_edit_window.h"
#include "app/charges/charge_items.h"
#include "app/shell/app_state.h"
#include "app/widgets/list_pages.h"
#include "app/widgets/row_highlight.h"
#include "app/shell/session.h"
#include "platform/db/db.h"
#include "platform/grid/data_grid.h"
#include "platform/text/text.h"
#include "platform/ui/dialogs.h"
#include "ui_ChargeItemListWindow.h"
#include "app/widgets/query_failure.h"

#include <QSignalBlocker>

namespace wf {

namespace {

// Grid column indexes; grid row 0 is the header row, and data rows start at 1.
constexpr int kNumberColumn = 0;
constexpr int kCategoryColumn = 1;
constexpr int kNameColumn = 2;
constexpr int kSpecColumn = 3;
constexpr int kUnitColumn = 4;
constexpr int kPriceColumn = 5;
constexpr int kRemarkColumn = 6;
constexpr int kIdColumn = 7;  // the hidden key

}  // namespace

ChargeItemListWindow::ChargeItemListWindow(QWidget* owner)
    : QDialog(owner),
      ui_(std::make_unique<Ui::ChargeItemListWindow>()),
      记录集1(std::make_unique<RecordSet>())
{
    ui_->setupUi(this);
    // ListPages drives the page labels and calls show_charge_item_page with the page the user
    // chooses.
    pages_ = new ListPages({ui_->当前页标签, ui_->总页数标签, ui_->页码标签, ui_->上一页标签, ui_->下一页标签},
                           [this](int page) { show_charge_item_page(page); }, this);
    ui_->当前页标签->hide();
    ui_->总页数标签->hide();

    // Non-administrators keep the list for reading; delete_charge_item checks the role again on
    // its own.
    if (!is_administrator()) {
        ui_->分类管理按钮->setEnabled(false);
        ui_->修改收费项目按钮->setEnabled(false);
        ui_->删除收费项目按钮->setEnabled(false);
        ui_->添加收费项目按钮->setEnabled(false);
    }
    if (app_state().shared_connection)
        记录集1->attach(*app_state().shared_connection);
    // The filter is filled before the first query because each row's category name is looked up in
    // it.
    const bool categories_read = fill_category_filter();
    setup_charge_item_grid();
    // Without the categories' names the items are not listed.
    if (categories_read)
        query_charge_items(0);
    {
        // Selects the all entry without emitting a change, so the query above is not repeated.
        const QSignalBlocker blocker(ui_->组合框1);
        ui_->组合框1->setCurrentIndex(0);
    }

    connect(ui_->组合框1, &QComboBox::currentIndexChanged, this,
            &ChargeItemListWindow::on_category_filter_changed);
    connect(ui_->分类管理按钮, &QPushButton::clicked, this,
            &ChargeItemListWindow::open_categories_from_list);
    connect(ui_->添加收费项目按钮, &QPushButton::clicked, this, &ChargeItemListWindow::on_add_charge_item);
    connect(ui_->修改收费项目按钮, &QPushButton::clicked, this,
            &ChargeItemListWindow::on_modify_charge_item);
    connect(ui_->删除收费项目按钮, &QPushButton::clicked, this,
            &ChargeItemListWindow::on_delete_charge_item);
    // Every move of the current cell updates the marked row that modify and delete compare
    // against.
    connect(ui_->高级表格1, &DataGrid::current_cell_moved, this, [this](int, int) {
        move_row_highlight(ui_->高级表格1, app_state().charge_item_marked_row);
    });
}

ChargeItemListWindow::~ChargeItemListWindow()
{
    if (记录集1)
        记录集1->close();
}

bool ChargeItemListWindow::fill_category_filter()
{
    QComboBox* filter = ui_->组合框1;
    // Filling is no choice of the user's: the list stays as it is.
    const QSignalBlocker blocker(filter);
    filter->clear();
    // Entry 0 carries data 0, the value query_charge_items treats as all categories.
    filter->addItem(QStringLiteral("- 查看全部 -"), 0);
    QVector<ChargeCategory> categories;
    QString cause;
    const bool read = load_categories(categories, &cause);
    for (const ChargeCategory& category : std::as_const(categories))
        filter->addItem(category.flmc, category.id);
    filter->setCurrentIndex(0);
    if (!read)
        show_query_failure(this, cause);
    return read;
}

void ChargeItemListWindow::setup_charge_item_grid()
{
    // The last title is empty for the hidden id column, whose width is 0.
    const QStringList titles = {QStringLiteral("序号"),     QStringLiteral("分类"),
                                QStringLiteral("收费项目名称"), QStringLiteral("规格型号"),
                                QStringLiteral("单位"),     QStringLiteral("单价"),
                                QStringLiteral("备注"),     QString()};
    DataGrid* grid = ui_->高级表格1;
    setup_list_grid(grid, titles, QStringLiteral("grd4"), {50, 150, 250, 200, 100, 120, 200, 0});
    // The price is right-aligned in the rows the grid is laid out with; rows that a longer list
    // adds later keep the grid's default alignment.
    laid_out_rows_ = grid->row_count();
    // Row 0 is the header, so the price cells are prepared from row 1; set_text runs first so that
    // align_price, which skips missing cells, finds a cell to align.
    for (int row = 1; row < laid_out_rows_; ++row) {
        grid->set_text(row, kPriceColumn, QString());
        align_price(row);
    }
}

// Grid row 1 is Qt row 0.
void ChargeItemListWindow::align_price(int row)
{
    // Qt counts rows without the header row.
    if (QTableWidgetItem* cell = ui_->高级表格1->item(row - 1, kPriceColumn))
        cell->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

void ChargeItemListWindow::clear_grid_data() { clear_list_rows(ui_->高级表格1); }

void ChargeItemListWindow::query_charge_items(int category)
{
    const ChargeItemQuery query = charge_item_query(category);
    RecordSet& rs = *记录集1;
    // Closing and clearing first means a failed open leaves an empty grid.
    rs.close();
    clear_grid_data();
    if (!rs.open_sql(query.sql, query.params)) {
        rs.close();
        show_query_failure(this, rs.failure_cause());
        return;
    }
    const int count = rs.record_count();
    DataGrid* grid = ui_->高级表格1;
    // Every item has its row: the list is one page.
    grid->set_row_count(count + 1);
    ui_->记录数量标签->setText(QStringLiteral("共 %1 条记录").arg(count));
    // An empty result still counts as one page, and with no records no page is filled, so the grid
    // stays cleared.
    pages_->set_page_count(count > 0 ? list_page_count(count, grid->row_count() - 1) : 1);
    if (count > 0)
        show_charge_item_page(1);
}

void ChargeItemListWindow::show_charge_item_page(int page)
{
    pages_->show_page_number(page);
    clear_grid_data();
    DataGrid* grid = ui_->高级表格1;
    RecordSet& rs = *记录集1;
    const int per_page = grid->row_count() - 1;
    // Page p starts at record (p - 1) * per_page, so page 1 starts at record 0.
    rs.move_to((page - 1) * per_page);
    for (int row = 1; row < grid->row_count() && !rs.eof(); ++row) {
        // The number column shows the record's 1-based position, read before move_next.
        grid->set_text(row, kNumberColumn, QString::number(rs.position() + 1));
        const ChargeItem item = read_charge_item(rs);
        rs.move_next();
        // The category's name comes from the filter, so an item whose category is gone shows
        // "分类 - " alone.
        const int index = item.flid != 0 ? ui_->组合框1->findData(item.flid) : -1;
        const QString category = index >= 0 ? ui_->组合框1->itemText(index) : QString();
        grid->set_text(row, kCategoryColumn, QStringLiteral("分类 - ") + category);
        grid->set_text(row, kNameColumn, item.xmmc);
        grid->set_text(row, kSpecColumn, item.ggxh);
        grid->set_text(row, kUnitColumn, item.dw);
        grid->set_text(row, kPriceColumn, format_money(item.dj));
        // A shorter list has removed laid-out rows with their alignment; rows added back are new.
        if (row < laid_out_rows_)
            align_price(row);
        grid->set_text(row, kRemarkColumn, item.bz);
        grid->set_text(row, kIdColumn, QString::number(item.id));
    }
    // The record set is closed once the page is filled.
    rs.close();
    if (rs.failed()) {
        // No part of a page that broke off is shown.
        clear_grid_data();
        show_query_failure(this, rs.failure_cause());
    }
}

int ChargeItemListWindow::filter_category() const
{
    const int index = ui_->组合框1->currentIndex();
    return index >= 0 ? ui_->组合框1->itemData(index).toInt() : 0;
}

int ChargeItemListWindow::current_item_row() const
{
    const DataGrid* grid = ui_->高级表格1;
    const int row = grid->current_row();
    // The header row, rows out of range, and rows without a positive id (empty rows) all give 0.
    if (row <= 0 || row >= grid->row_count() || text_to_int(grid->text(row, kIdColumn)) <= 0)
        return 0;
    return row;
}

void ChargeItemListWindow::on_category_filter_changed(int index)
{
    // Index -1, seen when the combo is emptied, runs no query.
    if (index == 0)
        query_charge_items(0);
    else if (index > 0)
        query_charge_items(ui_->组合框1->itemData(index).toInt());
}

void ChargeItemListWindow::on_add_charge_item()
{
    {
        // The editor has no owner and opens in add mode, which depends on item_edit_mode being 0,
        // as open_charge_item_editor leaves it.
        ChargeItemEditWindow window(nullptr);
        if (!window.ended())
            window.exec();
    }
    // After adding, the list goes back to all categories.
    reload_categories_and_list(0);
}

void ChargeItemListWindow::on_modify_charge_item()
{
    const int row = current_item_row();
    const int marked = app_state().charge_item_marked_row;
    // The current row must also be the marked row, and -1 means no row is marked.
    if (row == 0 || marked == -1 || row != marked)
        return;
    open_charge_item_editor(marked);
}

void ChargeItemListWindow::open_charge_item_editor(int row)
{
    AppState& st = app_state();
    st.item_edit_caption = QStringLiteral("修改收费项目");
    // The id text goes through a double and is truncated, so the text 12 gives 12.
    st.item_edit_id = int(truncate_to_int(text_to_double(ui_->高级表格1->text(row, kIdColumn))));
    st.item_edit_mode = 1;
    {
        ChargeItemEditWindow window(this);
        if (!window.ended())
            window.exec();
    }
    // Reset so that the next editor opened from this window adds an item.
    app_state().item_edit_mode = 0;
    // Keeps the current filter's category if it still exists.
    reload_categories_and_list(filter_category());
}

void ChargeItemListWindow::on_delete_charge_item()
{
    const int row = current_item_row();
    if (row == 0)
        return;
    DataGrid* grid = ui_->高级表格1;
    const QString question = QStringLiteral("真的要删除 \"") + grid->text(row, kNameColumn) +
                             QStringLiteral("\" 吗？");
    if (show_message(this, question, QStringLiteral("询问"), Icon::question, Buttons::yes_no) !=
        Answer::yes)
        return;
    // The marked row is checked again after the question, against the grid's current row.
    const int marked = app_state().charge_item_marked_row;
    if (marked == -1 || grid->current_row() != marked)
        return;
    delete_charge_item(grid->text(row, kIdColumn));
    // The list is queried again whether or not the delete succeeded, on the current filter.
    query_charge_items(filter_category());
}

bool ChargeItemListWindow::delete_charge_item(const QString& id)
{
    // Returns false for a non-administrator without any message.
    if (!is_administrator())
        return false;
    Connection* connection = app_state().shared_connection;
    // A missing connection is reported the same way as a refused delete.
    if (!connection ||
        !connection->execute(QStringLiteral("delete from sfxmlb where id = ?"), {text_to_int(id)})) {
        show_message(this,
                     with_cause(QStringLiteral("删除收费项目失败！下面是错误信息！"), error_cause(connection)),
                     QStringLiteral("删除失败"), Icon::error);
        return false;
    }
    show_message(this, QStringLiteral("删除完成"), QStringLiteral("成功"), Icon::information);
    return true;
}

void ChargeItemListWindow::open_categories_from_list()
{
    {
        // The categories window has no owner and is destroyed before the filter is refilled.
        ChargeCategoryWindow window(nullptr);
        window.exec();
    }
    // The filter shows all again, so the list does too, with the names as they are now.
    reload_categories_and_list(0);
}

void ChargeItemListWindow::reload_categories_and_list(int category)
{
    // When the filter cannot be read whole, the grid is emptied instead of showing names from the
    // old filter.
    if (!fill_category_filter()) {
        clear_grid_data();
        return;
    }
    // Category 0, or one no longer in the filter, gives -1; index 0 is the all entry, so only an
    // index above 0 selects a category.
    const int index = category > 0 ? ui_->组合框1->findData(category) : -1;
    if (index > 0) {
        // Selects the category without a change signal, so only the query below runs.
        const QSignalBlocker blocker(ui_->组合框1);
        ui_->组合框1->setCurrentIndex(index);
    }
    query_charge_items(index > 0 ? category : 0);
}

}  // namespace wf
