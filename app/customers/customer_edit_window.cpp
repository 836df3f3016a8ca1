#include "customer_edit_window.h"

#include "app_state.h"
#include "customer_query.h"
#include "customer_store.h"
#include "db.h"
#include "dialogs.h"
#include "gbk_length_limit.h"
#include "text.h"
#include "ui_CustomerEditWindow.h"

namespace wf {

CustomerEditWindow::CustomerEditWindow(QWidget* owner)
    : QDialog(owner), ui_(std::make_unique<Ui::CustomerEditWindow>()),
      记录集1(std::make_unique<RecordSet>(app_state().shared_connection))
{
    ui_->setupUi(this);
    limit_gbk_length(ui_->车牌号码编辑框, 15);
    limit_gbk_length(ui_->VIN编辑框, 50);
    limit_gbk_length(ui_->汽车型号组合框, 15);
    limit_gbk_length(ui_->发动机号码编辑框, 50);
    limit_gbk_length(ui_->联系人编辑框, 50);
    limit_gbk_length(ui_->联系电话编辑框, 50);
    limit_gbk_length(ui_->备注编辑框, 50);

    connect(ui_->超级按钮1, &QPushButton::clicked, this, &CustomerEditWindow::save_customer_changes);
    connect(ui_->超级按钮2, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui_->删除客户菜单项, &QAction::triggered, this, &CustomerEditWindow::delete_customer);

    ui_->客户编号标签->setText(format_customer_number(app_state().edit_customer_id));
    load_customer_edit();
}

CustomerEditWindow::~CustomerEditWindow() = default;

void CustomerEditWindow::load_customer_edit()
{
    Customer c;
    if (!read_customer(*记录集1, QStringLiteral("SELECT * FROM khb  where id=?"),
                       app_state().edit_customer_id, &c)) {
        show_message(this, QStringLiteral("查询客户信息出错！"), QStringLiteral("错误"),
                     Icon::information);
        return;
    }
    ui_->车牌号码编辑框->setText(c.khmc);
    ui_->汽车型号组合框->setText(c.qcxh);
    ui_->VIN编辑框->setText(c.VIN);
    ui_->发动机号码编辑框->setText(c.fdjhm);
    ui_->备注编辑框->setText(c.bz);
    ui_->联系人编辑框->setText(c.zsxm);
    ui_->联系电话编辑框->setText(c.lxdh);
}

void CustomerEditWindow::save_customer_changes()
{
    if (without_spaces(ui_->车牌号码编辑框->text()).isEmpty()) {
        show_message(this, QStringLiteral("车牌号码不能为空"), QStringLiteral("错误"), Icon::error);
        return;
    }
    Customer c;
    c.khmc = ui_->车牌号码编辑框->text();
    c.qcxh = ui_->汽车型号组合框->text();
    c.VIN = ui_->VIN编辑框->text();
    c.fdjhm = ui_->发动机号码编辑框->text();
    c.bz = ui_->备注编辑框->text();
    c.zsxm = ui_->联系人编辑框->text();
    c.lxdh = ui_->联系电话编辑框->text();

    QString error;
    switch (update_customer(*记录集1, app_state().edit_customer_id, c, &error)) {
    case ChangeResult::saved:
        show_message(this, QStringLiteral("修改客户信息完成！"), QStringLiteral("提示"),
                     Icon::information);
        accept();
        return;
    case ChangeResult::not_found:
        show_message(this, QStringLiteral("无法找到该客户信息！修改失败！"), QStringLiteral("错误"),
                     Icon::error);
        return;
    case ChangeResult::failed:
        show_message(this, QStringLiteral("修改客户失败！\r\n") + error, QStringLiteral("错误"),
                     Icon::error);
        return;
    }
}

void CustomerEditWindow::delete_customer()
{
    const int id = app_state().edit_customer_id;
    if (id <= 0) return;
    QString error;
    if (delete_customer_record(app_state().shared_connection, id, &error)) {
        show_message(this, QStringLiteral("删除客户成功！"), QStringLiteral("提示"), Icon::information);
        accept();
    } else {
        // The database refuses a customer whom work orders still refer to.
        show_message(this,
                     QStringLiteral("删除客户失败！请先删除该客户名下的所有服务单，再删除客户！"),
                     QStringLiteral("错误"), Icon::error);
    }
}

}  // namespace wf
