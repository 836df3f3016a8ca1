/*
 * Edits or deletes the customer whose id app_state().edit_customer_id holds. The constructor
 * limits the boxes, shows the customer number and loads the record. The outcome of that load, kept
 * in read_whole_, gates every later save. Saving checks the plate and calls update_customer, and
 * each of its three outcomes gets its own message. The window closes only after a save or delete
 * that succeeded.
 */
#include "app/customers/customer_edit_window.h"

#include "app/shell/app_state.h"
#include "app/customers/customer_form.h"
#include "platform/db/db.h"
#include "platform/ui/dialogs.h"
#include "platform/text/text.h"
#include "ui_CustomerEditWindow.h"

namespace wf {

CustomerEditWindow::CustomerEditWindow(QWidget* owner)
    : QDialog(owner), ui_(std::make_unique<Ui::CustomerEditWindow>()),
      记录集1(std::make_unique<RecordSet>(app_state().shared_connection))
{
    ui_->setupUi(this);
    limit_customer_boxes(boxes(), 15);

    connect(ui_->超级按钮1, &QPushButton::clicked, this, &CustomerEditWindow::save_customer_changes);
    connect(ui_->超级按钮2, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui_->删除客户菜单项, &QAction::triggered, this, &CustomerEditWindow::delete_customer);

    ui_->客户编号标签->setText(format_customer_number(app_state().edit_customer_id));
    load_customer_edit();
}

CustomerEditWindow::~CustomerEditWindow() = default;

CustomerBoxes CustomerEditWindow::boxes() const
{
    return {ui_->车牌号码编辑框, ui_->汽车型号组合框, ui_->VIN编辑框,   ui_->发动机号码编辑框,
            ui_->联系人编辑框,   ui_->联系电话编辑框, ui_->备注编辑框};
}

void CustomerEditWindow::load_customer_edit()
{
    // The select binds the id to its one parameter; load_customer_boxes has already reported a
    // failed read by the time this returns.
    read_whole_ = load_customer_boxes(this, *记录集1, QStringLiteral("SELECT * FROM khb  where id=?"),
                        app_state().edit_customer_id, boxes());
}

void CustomerEditWindow::save_customer_changes()
{
    if (!read_whole_) {
        // Boxes the load could not fill would be stored as blanks over the customer.
        show_message(this,
                     with_cause(QStringLiteral("修改客户失败！"),
                                QStringLiteral("打开窗口时没有完整读出该客户的资料，本次修改没有保存。"
                                               "请关闭窗口后重新打开再修改。")),
                     QStringLiteral("错误"), Icon::error);
        return;
    }
    if (!check_plate_given(this, boxes())) return;

    QString error;
    switch (update_customer(*记录集1, app_state().edit_customer_id, read_customer_boxes(boxes()),
                            &error)) {
    case ChangeResult::saved:
        show_message(this, QStringLiteral("修改客户信息完成！"), QStringLiteral("提示"),
                     Icon::information);
        accept();
        return;
    // No khb record had the id when the update ran; the boxes keep their values.
    case ChangeResult::not_found:
        show_message(this, QStringLiteral("无法找到该客户信息！修改失败！"), QStringLiteral("错误"),
                     Icon::error);
        return;
    case ChangeResult::failed:
        show_message(this, with_cause(QStringLiteral("修改客户失败！"), error), QStringLiteral("错误"),
                     Icon::error);
        return;
    }
}

void CustomerEditWindow::delete_customer()
{
    const int id = app_state().edit_customer_id;
    // An id of 0 or less names no stored customer, so the menu item does nothing.
    if (id <= 0) return;
    QString error;
    if (delete_customer_record(app_state().shared_connection, id, &error)) {
        show_message(this, QStringLiteral("删除客户成功！"), QStringLiteral("提示"), Icon::information);
        // The window closes at once, since the customer it showed no longer exists.
        accept();
    } else {
        // The database refuses a customer whom work orders still refer to.
        show_message(this,
                     QStringLiteral("删除客户失败！请先删除该客户名下的所有服务单，再删除客户！"),
                     QStringLiteral("错误"), Icon::error);
    }
}

}  // namespace wf
