#include "app/orders/customer_pick_window.h"

#include "ui_CustomerPickWindow.h"

#include "app/shell/app_state.h"
#include "app/customers/customer_add_window.h"
#include "app/customers/customer_query.h"
#include "app/customers/customer_view_window.h"
#include "platform/grid/list_grid.h"
#include "platform/db/db.h"
#include "platform/ui/dialogs.h"
#include "app/orders/order_entry_window.h"
#include "app/widgets/row_highlight.h"
#include "app/shell/session.h"
#include "platform/text/text.h"
#include "app/widgets/query_failure.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

namespace wf {

CustomerPickWindow::CustomerPickWindow(OrderEntryWindow* order_window, QWidget* owner)
    : QDialog(owner), ui_(std::make_unique<Ui::CustomerPickWindow>()),
      记录集1(std::make_unique<RecordSet>()),
      order_window_(order_window)
{
    ui_->setupUi(this);
    if (app_state().shared_connection)
        记录集1->attach(*app_state().shared_connection);
    ListGrid* grid = ui_->高级表格1;
    grid->set_col_count(5);
    const int widths[] = {70, 120, 120, 120, 120};
    const QString titles[] = {QStringLiteral("客户编号"), QStringLiteral("车牌号码"),
                              QStringLiteral("汽车型号"), QStringLiteral("车辆识别码"),
                              QStringLiteral("客户姓名")};
    for (int c = 0; c < 5; ++c) {
        grid->set_col_width(c, widths[c]);
        grid->set_text(0, c, titles[c]);
    }
    grid->set_row_height(24);
    // The current row shows in the highlight colour only; a selection colour would hide it.
    grid->setSelectionMode(QAbstractItemView::NoSelection);
    connect(grid, &ListGrid::cell_double_clicked, this, [this](int, int) { pick_customer_into_order(); });
    connect(grid, &ListGrid::current_cell_moved, this,
            [grid](int, int) { move_row_highlight(grid, app_state().customer_pick_marked_row); });
    ui_->查看更多按钮->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    connect(ui_->查看更多按钮, &QLabel::linkActivated, this, [this](const QString&) { view_more(); });

    search_customers_by_plate();
    ui_->查看更多按钮->setEnabled(is_administrator());
}

CustomerPickWindow::~CustomerPickWindow() = default;

int CustomerPickWindow::exec()
{
    if (closed_)
        return result();
    return QDialog::exec();
}

void CustomerPickWindow::search_customers_by_plate()
{
    AppState& st = app_state();
    ListGrid* grid = ui_->高级表格1;
    grid->set_row_count(1);

    int found = 0;
    bool read_failed = false;
    QString failure_cause;
    {
        RecordSet& rs = *记录集1;
        // Plates that contain the text (bound; % and _ keep their LIKE meaning).
        const CustomerCondition condition =
            customer_search_condition(CustomerSearchField::plate, st.customer_search_text);
        // Only the five listed fields: the others would be read for nothing, row by row. The
        // rows are gathered as data in one pass, without counting them first, and handed to the
        // grid at once (fewer when a read failed half-way; then they are not shown).
        CompactRows rows;
        enum { id, khmc, qcxh, vin, zsxm };
        // The texts go from the database into the rows as bytes, without a QString each.
        QByteArray scratch[4];
        char number[kNumberChars];
        rs.read_sql(QStringLiteral("SELECT id, khmc, qcxh, VIN, zsxm FROM khb ") + condition.sql,
                    condition.params, [&](const RecordSet::Fields& record) {
                        const int number_size =
                            format_customer_number(static_cast<int>(record.integer(id)), number);
                        rows.append_utf8({QByteArrayView(number, number_size), record.text_utf8(khmc, &scratch[0]),
                                          record.text_utf8(qcxh, &scratch[1]), record.text_utf8(vin, &scratch[2]),
                                          record.text_utf8(zsxm, &scratch[3])});
                    });
        found = rows.size();
        if (!rs.failed())
            grid->set_rows(std::move(rows));
        // A search that could not be read (another computer holding the database) found
        // nothing either way: it is no reason to add the customer once more.
        read_failed = rs.failed();
        failure_cause = rs.failure_cause();
        rs.close();
    }
    if (read_failed) {
        grid->set_row_count(1);
        if (!isVisible())
            place_unshown_window();
        show_query_failure(this, failure_cause);
        closed_ = true;
        reject();
        return;
    }
    if (found > 0)
        return;

    // Asked while the window is still being created and not yet placed: it is put where it
    // would open, so that the box it owns is centred there and not in the screen's corner.
    if (!isVisible())
        place_unshown_window();
    const Answer answer = show_message(
        this,
        QStringLiteral("没有找到客户 \"") + st.customer_search_text + QStringLiteral("\"\r\n是否添加到新客户？"),
        QStringLiteral("提示"), Icon::question, Buttons::yes_no);
    if (answer == Answer::yes) {
        st.new_customer_plate = st.customer_search_text;
        st.new_customer_target = order_window_;
        {
            CustomerAddWindow add(nullptr);
            add.exec();
        }
        st.new_customer_plate.clear();
        st.new_customer_target = nullptr;
    }
    closed_ = true;
    reject();
}

void CustomerPickWindow::place_unshown_window()
{
    QWidget* over = order_window_ && order_window_->isVisible() ? order_window_->window() : nullptr;
    QScreen* screen = over ? over->screen() : QGuiApplication::primaryScreen();
    const QRect area = over ? over->frameGeometry() : (screen ? screen->availableGeometry() : QRect());
    if (area.isValid())
        move(area.center() - rect().center());
}

void CustomerPickWindow::pick_customer_into_order()
{
    ListGrid* grid = ui_->高级表格1;
    const int row = grid->current_row();
    if (row <= 0)
        return;
    const int id = text_to_int(grid->text(row, 0));
    if (id <= 0)
        return;
    if (order_window_)
        order_window_->load_order_customer(id);
    accept();
}

void CustomerPickWindow::view_more()
{
    if (!ui_->查看更多按钮->isEnabled())
        return;
    ListGrid* grid = ui_->高级表格1;
    const int row = grid->current_row();
    const int id = row > 0 ? text_to_int(grid->text(row, 0)) : 0;
    if (id <= 0)
        return;
    app_state().view_customer_id = id;
    {
        CustomerViewWindow view(nullptr);
        view.exec();
    }
    app_state().view_customer_id = 0;
}

}  // namespace wf
