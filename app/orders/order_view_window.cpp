/*
 * Shows one stored work order read-only. The constructor builds the widgets and wraps them with
 * the record set in an OrderForm. It then prepares the charge grid and loads the header and charge
 * lines of app_state().view_order_id through that form. Each loading step's outcome goes to one
 * OrderLoadFailure, which reports them together once loading ends. The grid must be set up before
 * the loads, because setting it up resets the form.
 */
#include "app/orders/order_view_window.h"

#include "ui_OrderViewWindow.h"

#include "app/orders/charge_lines.h"
#include "app/orders/order_header_fields.h"
#include "app/orders/print_work_order.h"
#include "app/shell/app_state.h"
#include "app/widgets/numeric_edit.h"
#include "app/widgets/row_highlight.h"
#include "common/ini.h"
#include "common/run_directory.h"
#include "platform/db/db.h"
#include "platform/grid/data_grid.h"
#include "platform/text/text.h"

namespace wf {

OrderViewWindow::OrderViewWindow(QWidget* owner)
    : QDialog(owner), ui_(std::make_unique<Ui::OrderViewWindow>()), 记录集1(std::make_unique<RecordSet>())
{
    ui_->setupUi(this);
    // Without a shared connection the record set is left unattached.
    if (app_state().shared_connection)
        记录集1->attach(*app_state().shared_connection);
    form_ = order_form_of(this, ui_.get(), 记录集1.get(), make_order_status_parts(ui_->状态条1));

    for (QLineEdit* edit : {ui_->车牌号码编辑框, ui_->汽车型号编辑框, ui_->VIN编辑框, ui_->客户姓名编辑框})
        apply_numeric_edit_style(edit);
    OrderLoadFailure failure;
    failure.note(fill_service_items(*记录集1, ui_->服务项目组合框), *记录集1);
    // Runs before the loads, since it resets the form and would otherwise clear what they put
    // there.
    setup_order_view_grid();

    // The same id serves the header and the lines, and later the print button.
    const int id = app_state().view_order_id;
    failure.note(load_work_order_header(form_, id), *记录集1);
    failure.note(load_work_order_lines(form_, id), *记录集1);
    // What could not be read is not shown as if the order had nothing there.
    failure.show(this);

    connect(ui_->打印超级按钮1, &QPushButton::clicked, this, &OrderViewWindow::on_print);
    connect(ui_->高级表格1, &DataGrid::current_cell_moved, this,
            [this](int, int) { on_order_view_cell_moved(ui_->高级表格1); });
}

OrderViewWindow::~OrderViewWindow() = default;

void OrderViewWindow::setup_order_view_grid()
{
    reset_order_form(form_, datetime_now());
    DataGrid* grid = ui_->高级表格1;
    // The header is read-only; a line may be typed over, but nothing typed is stored or summed.
    grid->setSelectionMode(QAbstractItemView::NoSelection);
    const QFont font(QStringLiteral("微软雅黑"));
    for (int r = 0; r < grid->row_count(); ++r)
        for (int c = 0; c < grid->col_count(); ++c)
            grid->set_cell_font(r, c, font);
    grid->set_col_count(8);
    // The widths the order entry grid saved; this grid reads them and never writes them.
    const QString file = run_path(QStringLiteral("position.ini"));
    const QVector<ChargeColumnDef>& defs = charge_columns();
    for (int c = 0; c < 8; ++c) {
        grid->set_text(0, c, defs[c].title);
        grid->set_background(0, c, kGridHeaderColour);
        // Column c's width is key c + 1 in section grd1, so column 0 reads key "1"; a missing key
        // falls back to the column definition's default width.
        grid->set_col_width(c, text_to_int(ini_read_string(file, QStringLiteral("grd1"), QString::number(c + 1),
                                                          QString::number(defs[c].default_width))));
    }
    // Row 0 is the header; row 1 is the first line, numbered 1.
    grid->set_row_count(2);
    grid->set_text(1, kChargeNumber, QStringLiteral("1"));
}

void OrderViewWindow::on_print()
{
    print_work_order(app_state().view_order_id);
}

}  // namespace wf
