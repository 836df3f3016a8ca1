/*
 * Takes one new customer in a dialog. The boxes are limited, and the plate box gets its province
 * picker and a prefilled value. The save button checks the plate and inserts the record through
 * the shared connection. On success it passes the new id to any window that asked for it, then
 * closes.
 */
#include "app/customers/customer_add_window.h"

#include "app/shell/app_state.h"
#include "app/customers/customer_form.h"
#include "platform/db/db.h"
#include "platform/ui/dialogs.h"
#include "app/customers/province_list.h"
#include "ui_CustomerAddWindow.h"

namespace wf {

CustomerAddWindow::CustomerAddWindow(QWidget* owner)
    : QDialog(owner), ui_(std::make_unique<Ui::CustomerAddWindow>()),
      记录集1(std::make_unique<RecordSet>(app_state().shared_connection))
{
    ui_->setupUi(this);

    limit_customer_boxes(boxes(), 50);

    picker_ = new ProvincePicker(ui_->车牌号码编辑框, ui_->省列表框, this);

    connect(ui_->超级按钮1, &QPushButton::clicked, this, &CustomerAddWindow::save_new_customer);
    connect(ui_->超级按钮2, &QPushButton::clicked, this, &QDialog::reject);

    ui_->车牌号码编辑框->setText(app_state().new_customer_plate);
}

CustomerAddWindow::~CustomerAddWindow() = default;

CustomerBoxes CustomerAddWindow::boxes() const
{
    return {ui_->车牌号码编辑框, ui_->汽车型号编辑框, ui_->VIN编辑框,   ui_->发动机号码编辑框,
            ui_->联系人编辑框,   ui_->联系电话编辑框, ui_->备注编辑框};
}

void CustomerAddWindow::save_new_customer()
{
    if (!check_plate_given(this, boxes())) return;

    const SaveResult saved = insert_customer(*记录集1, read_customer_boxes(boxes()));
    if (!saved.ok()) {
        // Nothing was stored; the typed values stay for another try.
        show_message(this, with_cause(QStringLiteral("添加新客户失败！"), saved.error), QStringLiteral("错误"),
                     Icon::error);
        return;
    }
    // insert_customer reports the new record's id in its result, and that id is what the target
    // window loads.
    const int id = int(saved.id);

    show_message(this, QStringLiteral("添加客户完成！"), QStringLiteral("提示"), Icon::information);
    // Only an add started from the pick window names a target; it then takes the new customer.
    if (QWidget* target = app_state().new_customer_target.data()) {
        // A target that does not implement NewCustomerTarget gets nothing, but the save still
        // stands.
        if (auto* receiver = dynamic_cast<NewCustomerTarget*>(target))
            receiver->load_order_customer(id);
    }
    accept();
}

}  // namespace wf
