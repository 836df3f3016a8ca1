#include "app/orders/order_entry_window.h"

#include "ui_OrderEntryWindow.h"

#include "app/shell/app_state.h"
#include "app/orders/charge_line_grid.h"
#include "app/orders/charge_lines.h"
#include "app/orders/customer_pick_window.h"
#include "platform/grid/data_grid.h"
#include "platform/db/db.h"
#include "platform/ui/dialogs.h"
#include "app/widgets/numeric_edit.h"
#include "app/orders/order_header_fields.h"
#include "app/orders/print_work_order.h"
#include "app/customers/province_list.h"
#include "app/charges/charge_items.h"
#include "app/charges/service_item_list_window.h"
#include "app/shell/session.h"
#include "platform/text/text.h"
#include "app/orders/work_order_save.h"
#include "app/widgets/query_failure.h"

#include <QDateTime>
#include <QMouseEvent>
#include <QPushButton>

namespace wf {

OrderEntryWindow::OrderEntryWindow(QWidget* owner)
    : QDialog(owner),
      ui_(std::make_unique<Ui::OrderEntryWindow>()),
      记录集1(std::make_unique<RecordSet>()),
      now_(&datetime_now)
{
    ui_->setupUi(this);
    init_order_window();
}

OrderEntryWindow::~OrderEntryWindow() = default;

void OrderEntryWindow::init_order_window()
{
    AppState& st = app_state();
    // A new order starts without a customer: one taken in a window closed unsaved is no
    // customer of this one.
    clear_order_customer();
    if (st.shared_connection)
        记录集1->attach(*st.shared_connection);

    // Enter belongs to the plate search and the grid, never to a default button.
    for (QPushButton* button : findChildren<QPushButton*>()) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }

    ChargeGridOptions options;
    options.width_section = QStringLiteral("grd1");
    options.column_count = 8;
    options.pick_list_size = QSize(144, 112);
    options.hide_pick_list_on_move = true;
    options.cache = &st.order_entry_charge_items;
    options.marked_row = &st.order_entry_marked_row;
    options.before_edit = [this](int row, int col) { return check_order_cell_edit(row, col); };
    options.chooser_allowed = [] { return app_state().order_customer_id > 0; };
    grid_ = std::make_unique<ChargeLineGrid>(charge_grid_units_of(this, ui_.get(), 记录集1.get()), std::move(options));

    for (QLineEdit* edit : {ui_->车牌号码编辑框, ui_->汽车型号编辑框, ui_->VIN编辑框, ui_->客户姓名编辑框})
        apply_numeric_edit_style(edit);
    ui_->保养建议组合框->setCurrentIndex(0);

    reset_order_totals();
    grid_->setup();

    header_ = new OrderHeaderFields(ui_->服务项目组合框, ui_->图片框1, ui_->公里数编辑框,
                                    ui_->保养建议组合框, ui_->下次保养公里数标签, this);
    // The service items and the charge items that quick entry offers; a read that broke off
    // offers nothing of them and says so.
    bool read = fill_service_items(*记录集1, ui_->服务项目组合框);
    QString cause = 记录集1->failure_cause();
    if (read) {
        read = load_charge_items(*记录集1, st.order_entry_charge_items);
        cause = 记录集1->failure_cause();
    }
    if (!read) {
        // The cache of an earlier 开单 window would offer items deleted since.
        st.order_entry_charge_items.clear();
        show_query_failure(this, cause);
    }
    ui_->修改服务项目按钮->setEnabled(is_administrator());

    province_ = new ProvincePicker(ui_->查找编辑框, ui_->省列表框, this);
    province_->set_list_on_double_click(false);
    ui_->省列表框->hide();
    connect(ui_->查找编辑框, &QLineEdit::returnPressed, this, &OrderEntryWindow::find_customer_by_plate);
    connect(ui_->查找按钮, &QPushButton::clicked, this, &OrderEntryWindow::find_customer_by_plate);
    connect(ui_->添加客户按钮, &QPushButton::clicked, this, &OrderEntryWindow::on_add_customer_button);
    connect(ui_->保存服务单按钮, &QPushButton::clicked, this, &OrderEntryWindow::save_order_and_ask_print);
    connect(ui_->重新开单按钮, &QAbstractButton::clicked, this, &OrderEntryWindow::on_reselect_customer);
    connect(ui_->修改服务项目按钮, &QPushButton::clicked, this, &OrderEntryWindow::open_service_items);
    connect(ui_->超级按钮1, &QPushButton::clicked, grid_.get(), &ChargeLineGrid::add_charge_row);
    connect(ui_->超级按钮2, &QPushButton::clicked, grid_.get(), &ChargeLineGrid::delete_order_row);

    // A press on the header group or the lines group takes the focus there (ending a cell edit
    // and hiding the province list); a press in the customer group leaves the focus alone. The
    // two groups hold the focus themselves: without a focus policy a group box hands it on to
    // its first child, which would then take the keys.
    ui_->分组框1->setFocusPolicy(Qt::ClickFocus);
    ui_->分组框2->setFocusPolicy(Qt::ClickFocus);
    ui_->分组框1->installEventFilter(this);
    ui_->分组框2->installEventFilter(this);
    ui_->分组框3->installEventFilter(this);

    ui_->重新开单按钮->hide();
    ui_->图片框1->hide();
    ui_->重新开单提示标签->hide();
    ui_->项目数标签->hide();
    ui_->编辑框1->hide();
}

void OrderEntryWindow::done(int result)
{
    // Closing forgets the customer, whichever way the window is closed.
    clear_order_customer();
    QDialog::done(result);
}

bool OrderEntryWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (watched == ui_->分组框1 || watched == ui_->分组框2) {
            static_cast<QWidget*>(watched)->setFocus(Qt::MouseFocusReason);
            event->accept();
            return true;
        }
        if (watched == ui_->分组框3) {
            event->accept();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void OrderEntryWindow::set_clock(std::function<double()> now)
{
    now_ = now ? std::move(now) : std::function<double()>(&datetime_now);
}

void OrderEntryWindow::reset_order_totals()
{
    // The arrival date is a day; QDateEdit::setDateTime can land on the day before in the first
    // hours after midnight, so hand it the date alone.
    ui_->进店日期日期框->setDate(datetime_to_qt(now_()).date());
    ui_->备注编辑框->clear();
    grid_->reset_lines();
    ui_->按钮2->hide();
}

void OrderEntryWindow::clear_order_customer()
{
    app_state().order_customer_id = 0;
    ui_->车牌号码编辑框->clear();
    ui_->汽车型号编辑框->clear();
    ui_->VIN编辑框->clear();
    ui_->客户姓名编辑框->clear();
    ui_->服务项目组合框->setCurrentIndex(-1);
    ui_->公里数编辑框->clear();
    ui_->下次保养公里数标签->clear();
    ui_->图片框1->hide();
    ui_->重新开单按钮->hide();
}

void OrderEntryWindow::load_order_customer(int id)
{
    clear_order_customer();
    AppState& st = app_state();
    int found = 0;
    QString plate, model, vin, owner;
    RecordSet& rs = *记录集1;
    if (rs.open_sql(QStringLiteral("SELECT * FROM khb where id=?"), {id}) && !rs.eof()) {
        found = static_cast<int>(rs.integer(QStringLiteral("id")));
        plate = rs.text(QStringLiteral("khmc"));
        model = rs.text(QStringLiteral("qcxh"));
        owner = rs.text(QStringLiteral("zsxm"));
        vin = rs.text(QStringLiteral("VIN"));
    }
    rs.close();
    st.order_customer_id = found;
    ui_->车牌号码编辑框->setText(plate);
    ui_->汽车型号编辑框->setText(model);
    ui_->VIN编辑框->setText(vin);
    ui_->客户姓名编辑框->setText(owner);
    ui_->重新开单按钮->show();
}

void OrderEntryWindow::find_customer_by_plate()
{
    const QString text = ui_->查找编辑框->text();
    if (!text.isEmpty() && gbk_length(text) > 2) {
        app_state().customer_search_text = text;
        {
            CustomerPickWindow pick(this);
            pick.exec();
        }
        app_state().customer_search_text.clear();
        return;
    }
    show_message(this, QStringLiteral("车牌号码输入错误！"), QStringLiteral("输入错误"),
                 Icon::information);
}

void OrderEntryWindow::on_reselect_customer()
{
    clear_order_customer();
}

void OrderEntryWindow::on_add_customer_button()
{
    // A customer added from here is only stored; the user then finds it by its plate.
    CustomerAddWindow add(nullptr);
    add.exec();
}

void OrderEntryWindow::open_service_items()
{
    if (!is_administrator())
        return;
    {
        ServiceItemListWindow items(nullptr);
        items.exec();
    }
    if (!fill_service_items(*记录集1, ui_->服务项目组合框))
        show_query_failure(this, 记录集1->failure_cause());
}

bool OrderEntryWindow::check_order_cell_edit(int, int col)
{
    if (app_state().order_customer_id == 0) {
        show_message(this, QStringLiteral("未选择客户！请先选择客户。"), QStringLiteral("错误"),
                     Icon::information);
        return false;
    }
    return col != kChargeNumber;
}

int OrderEntryWindow::find_incomplete_row() const
{
    return find_incomplete_line(grid_->column_texts(kChargeContent));
}

int OrderEntryWindow::save_new_work_order()
{
    AppState& st = app_state();
    // What is being typed counts as typed.
    grid_->finish_cell_edit();

    if (st.order_customer_id < 1) {
        show_message(this, QStringLiteral("未选择客户！请先选择客户。"), QStringLiteral("错误"), Icon::error);
        return 0;
    }
    if (const int n = find_incomplete_row(); n > 0) {
        show_message(this, QStringLiteral("第 %1 行没有输入完整").arg(n), QStringLiteral("错误"), Icon::error);
        return 0;
    }
    const double now = now_();
    if (!save_interval_passed(now, st.last_order_save_time)) {
        show_message(this, QStringLiteral("请稍后再试！"), QStringLiteral("提示"), Icon::information);
        return 0;
    }
    st.last_order_save_time = now;

    NewWorkOrder order;
    static_cast<WorkOrderFields&>(order) =
        header_->stored_fields(ui_->进店日期日期框, ui_->备注编辑框, ui_->支付方式组合框);
    order.kh_id = st.order_customer_id;
    order.czy = st.current_user_name;

    // The order and its lines are stored together or not at all: any failure means that the
    // work order was not saved.
    const SaveResult written =
        st.shared_connection
            ? write_new_work_order(*st.shared_connection, order, charge_lines_to_store(grid_->line_texts()))
            : SaveResult::failed(not_open_cause());
    if (!written.ok() || written.id <= 0) {
        show_message(this, with_cause(QStringLiteral("保存服务单失败！下面是错误信息！"), written.error),
                     QStringLiteral("保存失败"), Icon::error);
        return 0;
    }
    return int(written.id);
}

void OrderEntryWindow::save_order_and_ask_print()
{
    const int id = save_new_work_order();
    if (id <= 0)
        return;  // everything typed stays
    if (show_message(this, QStringLiteral("服务单已保存，是否打印？"), QStringLiteral("保存成功"),
                     Icon::information, Buttons::yes_no) == Answer::yes)
        print_work_order(id);
    clear_order_customer();
    reset_order_totals();
}

}  // namespace wf
