/*
 * Edits the service items of fwxm in a grid whose row 0 is the header and whose rows from 1 each
 * hold one record, with the record id in a hidden column. The constructor fills the grid once.
 * Adding only appends a blank row, and deleting removes a stored row's record at once on the
 * shared connection. Saving collects every row and hands them to write_service_items, which adds
 * rows without an id and changes the others; the window closes only when that succeeds.
 */
#include "app/charges/service_item_list_window.h"

#include "ui_ServiceItemListWindow.h"

#include "app/charges/charge_items.h"
#include "app/charges/service_item_store.h"
#include "app/shell/app_state.h"
#include "platform/grid/data_grid.h"
#include "platform/db/db.h"
#include "platform/ui/dialogs.h"
#include "platform/text/text.h"
#include "app/widgets/query_failure.h"

#include <QPushButton>

namespace wf {

namespace {

// Width 0 hides the id column; its text is what ties a row to its record.
constexpr int kIdColumn = 0;
constexpr int kNameColumn = 1;
constexpr int kFlagColumn = 2;

}  // namespace

ServiceItemListWindow::ServiceItemListWindow(QWidget* owner)
    : QDialog(owner),
      ui_(std::make_unique<Ui::ServiceItemListWindow>()),
      记录集1(std::make_unique<RecordSet>())
{
    ui_->setupUi(this);
    // Without a shared connection, the record set is left unattached.
    if (app_state().shared_connection)
        记录集1->attach(*app_state().shared_connection);
    DataGrid* grid = ui_->高级表格1;
    grid->set_col_count(3);
    grid->set_col_width(kIdColumn, 0);
    grid->set_col_width(kNameColumn, 180);
    grid->set_col_width(kFlagColumn, 80);
    grid->set_text(0, kNameColumn, QStringLiteral("服务内容"));
    grid->set_text(0, kFlagColumn, QStringLiteral("保养标记"));
    grid->set_check_column(kFlagColumn);
    grid->set_row_height(24);
    grid->set_editable(true);
    // The id column is the program's, never the user's.
    grid->set_edit_check([](int, int col) { return col != kIdColumn; });

    // Enter ends a cell edit; it never presses one of the buttons.
    for (QPushButton* button : {ui_->按钮1, ui_->按钮2, ui_->按钮3})
        button->setAutoDefault(false);

    connect(ui_->按钮1, &QPushButton::clicked, this, &ServiceItemListWindow::add_service_item_row);
    connect(ui_->按钮2, &QPushButton::clicked, this, &ServiceItemListWindow::delete_service_item);
    connect(ui_->按钮3, &QPushButton::clicked, this, &ServiceItemListWindow::save_service_items);
    connect(grid, &DataGrid::cell_edited, this, &ServiceItemListWindow::check_service_item_name);

    load_service_items();
}

ServiceItemListWindow::~ServiceItemListWindow() = default;

void ServiceItemListWindow::load_service_items()
{
    DataGrid* grid = ui_->高级表格1;
    // One row is kept for the header, and every record row is appended after it.
    grid->set_row_count(1);
    RecordSet& rs = *记录集1;
    if (rs.open_table(QStringLiteral("fwxm"))) {
        while (!rs.eof()) {
            const int row = grid->append_row();
            grid->set_text(row, kIdColumn, QString::number(rs.integer(QStringLiteral("id"))));
            grid->set_text(row, kNameColumn, rs.text(QStringLiteral("xmmc")));
            grid->set_checked(row, kFlagColumn, rs.logical(QStringLiteral("bybj")));
            rs.move_next();
        }
    }
    rs.close();
    if (rs.failed()) {
        // No part of a list that broke off is shown as the list.
        grid->set_row_count(1);
        show_query_failure(this, rs.failure_cause());
    }
}

void ServiceItemListWindow::add_service_item_row()
{
    ui_->高级表格1->append_row();
}

void ServiceItemListWindow::check_service_item_name(int row, int col)
{
    DataGrid* grid = ui_->高级表格1;
    // This is only a message: the empty name stays in the cell and is still written by a save.
    if (col == kNameColumn && grid->text(row, kNameColumn).isEmpty())
        show_message(this, QStringLiteral("服务项目名称不能为空！"), QStringLiteral("输入错误"), Icon::error);
}

void ServiceItemListWindow::delete_service_item()
{
    DataGrid* grid = ui_->高级表格1;
    const int row = grid->current_row();
    // Rows below 1 are never removed, which keeps the header row in place.
    if (row < 1)
        return;
    const int id = text_to_int(grid->text(row, kIdColumn));
    // A row added here and not yet saved has no id, so it leaves the grid without touching the
    // database.
    if (id > 0) {
        Connection* connection = app_state().shared_connection;
        // The row stays when its record could not be deleted, so the grid never hides a record
        // that is still there.
        if (!connection || !connection->execute(QStringLiteral("delete from fwxm where id = ?"), {id})) {
            show_message(this,
                         with_cause(QStringLiteral("删除服务项目失败！下面是错误信息！"), error_cause(connection)),
                         QStringLiteral("删除失败"), Icon::error);
            return;
        }
    }
    grid->remove_row(row);
}

void ServiceItemListWindow::save_service_items()
{
    DataGrid* grid = ui_->高级表格1;
    QVector<ServiceItemRow> rows;
    // Starting at 1 skips the header. Rows added in this window carry no id text, so they are
    // written as new records.
    for (int r = 1; r < grid->row_count(); ++r)
        rows.append({text_to_int(grid->text(r, kIdColumn)), grid->text(r, kNameColumn),
                     grid->is_checked(r, kFlagColumn)});
    const SaveResult saved = write_service_items(*记录集1, rows);
    if (saved.ok()) {
        show_message(this, QStringLiteral("保存完成"), QStringLiteral("提示"), Icon::information);
        // accept runs only after the message, so the user sees the result before the window
        // closes.
        accept();
        return;
    }
    // Nothing was kept; the grid still holds every change, so the user can save again.
    show_message(this, with_cause(QStringLiteral("保存服务项目失败！下面是错误信息！"), saved.error),
                 QStringLiteral("保存失败"), Icon::error);
}

}  // namespace wf
