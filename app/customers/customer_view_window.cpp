/*
 * Shows the customer in app_state().view_customer_id in a read-only form. The constructor checks
 * the user, sets the number label, and loads the boxes from khb through load_customer_boxes.
 */
#include "app/customers/customer_view_window.h"

#include "app/shell/app_state.h"
#include "app/customers/customer_form.h"
#include "platform/db/db.h"
#include "app/shell/session.h"
#include "platform/text/text.h"
#include "ui_CustomerViewWindow.h"

namespace wf {

CustomerViewWindow::CustomerViewWindow(QWidget* owner)
    : QDialog(owner), ui_(std::make_unique<Ui::CustomerViewWindow>())
{
    ui_->setupUi(this);
    // Connected before the check so that the close button is wired whatever happens next.
    connect(ui_->超级按钮2, &QPushButton::clicked, this, &QDialog::reject);
    if (end_if_not_administrator()) return;  // the program is ending: show nothing

    记录集1 = std::make_unique<RecordSet>(app_state().shared_connection);
    ui_->客户编号标签->setText(format_customer_number(app_state().view_customer_id));
    load_customer_view();
}

CustomerViewWindow::~CustomerViewWindow() = default;

void CustomerViewWindow::load_customer_view()
{
    const CustomerBoxes boxes = {ui_->车牌号码编辑框, ui_->汽车型号组合框, ui_->VIN码编辑框,
                                 ui_->发动机号码编辑框, ui_->联系人编辑框, ui_->联系电话编辑框,
                                 ui_->备注编辑框};
    // The query binds the same view_customer_id that the label above shows.
    load_customer_boxes(this, *记录集1, QStringLiteral("SELECT * FROM khb where id=?"),
                        app_state().view_customer_id, boxes);
}

}  // namespace wf
