#include "app/orders/order_edit_window.h"

#include "ui_OrderEditWindow.h"

#include "app/orders/charge_line_grid.h"
#include "app/orders/charge_lines.h"
#include "app/orders/order_header_fields.h"
#include "app/orders/work_order_edit.h"
#include "app/shell/app_state.h"
#include "app/widgets/numeric_edit.h"
#include "app/shell/session.h"
#include "platform/db/db.h"
#include "platform/grid/data_grid.h"
#include "platform/text/text.h"
#include "platform/ui/dialogs.h"

#include <QComboBox>
#include <QCursor>
#include <QMenu>
#include <QMouseEvent>

namespace wf {

OrderEditWindow::OrderEditWindow(QWidget* owner)
    : QDialog(owner), ui_(std::make_unique<Ui::OrderEditWindow>()), 记录集1(std::make_unique<RecordSet>()),
      now_(&datetime_now)
{
    ui_->setupUi(this);
    if (end_if_not_administrator())
        return;
    AppState& st = app_state();
    if (st.shared_connection)
        记录集1->attach(*st.shared_connection);
    form_ = order_form_of(this, ui_.get(), 记录集1.get(), make_order_status_parts(ui_->状态条1));

    for (QLineEdit* edit : {ui_->车牌号码编辑框, ui_->汽车型号编辑框, ui_->VIN编辑框, ui_->客户姓名编辑框})
        apply_numeric_edit_style(edit);

    grid_ = std::make_unique<ChargeLineGrid>(charge_grid_units_of(this, ui_.get(), 记录集1.get()),
                                             edit_grid_options(&st.order_edit_charge_items, &order_edit_marked_row_));
    reset_order_form(form_, now_());
    grid_->setup();

    header_ = new OrderHeaderFields(ui_->服务项目组合框, ui_->图片框1, ui_->公里数编辑框, ui_->保养建议组合框,
                                    ui_->下次保养公里数标签, this);
    OrderLoadFailure failure;
    failure.note(fill_service_items(*记录集1, ui_->服务项目组合框), *记录集1);
    // Read before the fields: a change saved elsewhere in between then shows as a change at the
    // save, never the other way round.
    Connection* conn = st.shared_connection;
    const bool version_read = conn && read_work_order_version(*conn, st.edit_order_id, &loaded_);
    failure.note(version_read, error_cause(conn));
    failure.note(load_work_order_header(form_, st.edit_order_id), *记录集1);
    failure.note(load_work_order_lines(form_, st.edit_order_id), *记录集1);
    // A load that broke off (another computer held the database) shows less than is stored, or
    // blanks; saving it would write that over the order, so the save is refused.
    unread_cause_ = failure.cause;
    if (!failure.cause.isEmpty())
        loaded_ = WorkOrderVersion{};
    failure.note(load_charge_items(*记录集1, st.order_edit_charge_items), *记录集1);
    st.deleted_line_ids.clear();
    failure.show(this);

    menu_ = new QMenu(this);
    menu_->setObjectName(QStringLiteral("删除菜单"));
    menu_->setTitle(QStringLiteral("删除菜单"));
    QAction* delete_action = menu_->addAction(QStringLiteral("删除服务单"));
    delete_action->setObjectName(QStringLiteral("删除服务单"));
    connect(delete_action, &QAction::triggered, this, &OrderEditWindow::delete_work_order);
    connect(ui_->保存超级按钮1, &QPushButton::clicked, this, &OrderEditWindow::save_work_order_changes);
    connect(ui_->保存超级按钮2, &QPushButton::clicked, this, &OrderEditWindow::on_advanced);
    ui_->二区增加按钮->installEventFilter(this);
    ui_->二区删除按钮->installEventFilter(this);
}

OrderEditWindow::~OrderEditWindow() = default;

void OrderEditWindow::set_clock(std::function<double()> now)
{
    now_ = now ? std::move(now) : std::function<double()>(&datetime_now);
}

bool OrderEditWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (watched == ui_->二区增加按钮)
            grid_->add_charge_row();
        else if (watched == ui_->二区删除按钮)
            remove_order_line();
    }
    return QDialog::eventFilter(watched, event);
}

void OrderEditWindow::remove_order_line()
{
    DataGrid* grid = ui_->高级表格1;
    const int row = grid->current_row();
    if (order_edit_marked_row_ <= 0 || order_edit_marked_row_ != row)
        return;
    const int id = text_to_int(grid->text(row, kChargeLineId));
    if (id > 0)
        app_state().deleted_line_ids.append(id);
    grid_->remove_line(row);
    // No line counts as highlighted until the user picks one again.
    order_edit_marked_row_ = -1;
    paint_grid_row(grid, grid->current_row());
    ui_->按钮2->hide();
}

bool OrderEditWindow::save_work_order_changes()
{
    AppState& st = app_state();
    grid_->finish_cell_edit();  // what is being typed counts as typed
    if (!unread_cause_.isEmpty()) {
        show_message(this,
                     with_cause(QStringLiteral("修改维修单失败！下面是错误信息！"),
                                QStringLiteral("这张服务单打开时没有完整读出，本次修改没有保存。"
                                               "请关闭窗口后重新打开这张服务单再修改。")),
                     QStringLiteral("错误"), Icon::stop);
        return false;
    }

    WorkOrderChanges order;
    static_cast<WorkOrderFields&>(order) =
        header_->stored_fields(ui_->进店日期日期框, ui_->备注编辑框, ui_->支付方式组合框);
    order.id = st.edit_order_id;
    order.xgr = st.current_user_name;
    order.xgrq = now_();
    // An interval that is no list item (one stored before, shown as loaded) is kept as shown
    // rather than stored as 0.
    QComboBox* interval = ui_->保养建议组合框;
    if (interval->currentIndex() < 0)
        order.xcby = text_to_int(interval->currentText());

    DataGrid* grid = ui_->高级表格1;
    WorkOrderEditWrite written;
    if (st.shared_connection)
        written = write_work_order_changes(*st.shared_connection, order, edited_lines_from_grid(grid_->line_texts()),
                                           st.deleted_line_ids, loaded_);
    else
        written.error = not_open_cause();
    if (!written.ok()) {
        // Everything typed stays: the same save can be tried again, or, when another computer
        // changed the order, the user can note the changes before opening it again.
        show_message(this, with_cause(QStringLiteral("修改维修单失败！下面是错误信息！"), written.error),
                     QStringLiteral("错误"), Icon::stop);
        return false;
    }
    // The window now matches what is stored: added lines carry their new IDs and the removed
    // ones are gone, so a second save updates instead of adding or deleting again.
    for (int r = 1; r < grid->row_count() && r - 1 < written.line_ids.size(); ++r)
        grid->set_text(r, kChargeLineId, QString::number(written.line_ids[r - 1]));
    st.deleted_line_ids.clear();
    loaded_ = written.version;
    show_message(this, QStringLiteral("修改维修单成功！"), QStringLiteral("提示"), Icon::information);
    return true;
}

void OrderEditWindow::on_advanced()
{
    menu_->popup(QCursor::pos() + QPoint(3, 3));
}

void OrderEditWindow::delete_work_order()
{
    if (show_message(this, QStringLiteral("确实要删除此工单吗？删除后不可恢复！"), QStringLiteral("提示"),
                     Icon::question, Buttons::ok_cancel_default_cancel) != Answer::ok)
        return;
    AppState& st = app_state();
    QString error = not_open_cause();
    if (!st.shared_connection || !delete_work_order_record(*st.shared_connection, st.edit_order_id, &error)) {
        show_message(this, with_cause(QStringLiteral("删除服务单失败！下面是错误信息！"), error),
                     QStringLiteral("错误"), Icon::stop);
        return;
    }
    close();
}

}  // namespace wf
