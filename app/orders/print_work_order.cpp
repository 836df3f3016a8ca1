#include "app/orders/print_work_order.h"

#include "app/shell/app_state.h"
#include "platform/db/db.h"
#include "platform/ui/dialogs.h"
#include "app/shell/main_window.h"
#include "app/orders/print_fill.h"
#include "platform/report/report_grid.h"
#include "platform/report/report_preview.h"
#include "common/stored_secret.h"
#include "common/template_file.h"
#include "platform/text/text.h"

#include <QApplication>
#include <QDateTime>
#include <QEventLoop>

namespace wf {

namespace {

// The hidden units through which every print runs (数据源1 with 表格1's preview). They belong
// to the main window and live as long as it does; without one (tools, tests) to the application.
class PrintUnits : public QObject {
public:
    explicit PrintUnits(QObject* parent) : QObject(parent), grid(this), preview(&grid, this)
    {
        setObjectName(QStringLiteral("数据源1"));
    }
    ReportGrid grid;
    ReportPreview preview;
};

QObject* units_owner()
{
    if (MainWindow* main = MainWindow::instance()) return main;
    return QCoreApplication::instance();
}

PrintUnits& print_units()
{
    QObject* owner = units_owner();
    auto* units = owner->findChild<PrintUnits*>(QStringLiteral("数据源1"), Qt::FindDirectChildrenOnly);
    if (!units) units = new PrintUnits(owner);
    return *units;
}

QWidget* message_owner() { return MainWindow::instance(); }

void fail(const QString& text)
{
    show_message(message_owner(), text, QStringLiteral("打印失败"), Icon::information);
}

// Reads the template file anew; false (after saying why) when there is nothing to print from.
bool read_template(ReportGrid& grid)
{
    const QString& path = app_state().template_path;
    const TemplateFileResult read = read_template_file(path, credential_key());
    if (!read.ok()) {
        fail(template_file_error_text(read.status, path));
        return false;
    }
    grid.set_snapshot(read.snapshot);
    return true;
}

// Lets the window that asked repaint while the template is scanned; clicks wait, so a second
// print cannot start in the middle of this one.
PlaceholderCells locate(const ReportGrid& grid)
{
    return locate_template_fields(
        grid, [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); });
}

// Hands the filled grid to the print units and opens (or raises) the preview. The preview
// belongs to the window in front, so that it can be used while that modal window is open.
void show_preview(const ReportGrid& filled)
{
    PrintUnits& units = print_units();
    units.grid.set_snapshot(filled.snapshot());
    QWidget* owner = QApplication::activeModalWidget();
    if (!owner) owner = MainWindow::instance();
    units.preview.show(owner, app_state().print_settings.printer_name);
}

// The order's header values; false when the query does not give exactly one order, with *cause
// set when the read itself failed (empty for an order that is not there).
bool read_order(Connection* connection, int order_id, PrintFill& fill, QString* cause)
{
    if (!connection) return false;
    RecordSet rs(connection);
    if (!rs.open_sql(QStringLiteral(" select * from wxd left join khb on khb.id =wxd.kh_id "
                                    "where wxd.id=?"),
                     {order_id}) ||
        rs.record_count() != 1) {
        *cause = rs.failure_cause();
        return false;
    }
    fill.plate = rs.text(QStringLiteral("khmc"));
    fill.car_model = rs.text(QStringLiteral("qcxh"));
    fill.vin = rs.text(QStringLiteral("VIN"));
    fill.engine_number = rs.text(QStringLiteral("fdjhm"));
    fill.owner_name = rs.text(QStringLiteral("zsxm"));
    fill.phone = rs.text(QStringLiteral("lxdh"));
    fill.arrival_date = format_date_short(rs.datetime(QStringLiteral("jdrq")));
    fill.service_item = rs.text(QStringLiteral("fwxm"));
    fill.next_service_mileage = next_service_text(rs.integer(QStringLiteral("gls")),
                                                  rs.integer(QStringLiteral("xcby")));
    fill.order_remark = rs.text(QStringLiteral("wxd.bz"));
    fill.operator_name = rs.text(QStringLiteral("czy"));
    // A record counted but not read gives empty fields: no order to print.
    *cause = rs.failure_cause();
    return !rs.failed();
}

// The order's charge lines in the order the database gives them; false, with *cause, when they
// cannot be read whole.
bool read_lines(Connection* connection, int order_id, PrintFill& fill, QString* cause)
{
    if (!connection) return false;
    RecordSet rs(connection);
    if (!rs.open_table(QStringLiteral("sfmx"), QStringLiteral("wxd_id=?"), {order_id})) {
        *cause = rs.failure_cause();
        return false;
    }
    for (; !rs.eof(); rs.move_next()) {
        fill.lines.append(charge_line(rs.text(QStringLiteral("sfxm")), rs.text(QStringLiteral("xh")),
                                      rs.number(QStringLiteral("sl")), rs.text(QStringLiteral("dw")),
                                      rs.number(QStringLiteral("dj")), rs.number(QStringLiteral("je")),
                                      rs.text(QStringLiteral("bz"))));
    }
    *cause = rs.failure_cause();
    return !rs.failed();
}

}  // namespace

OrderRead read_work_order(Connection* connection, int order_id, PrintFill& fill, QString* cause)
{
    QString ignored;
    if (!cause) cause = &ignored;
    cause->clear();
    if (!read_order(connection, order_id, fill, cause)) return OrderRead::NoOrder;
    if (!read_lines(connection, order_id, fill, cause)) return OrderRead::NoLines;
    return OrderRead::Ok;
}

void print_work_order(int order_id)
{
    if (order_id == 0) return;
    const AppState& st = app_state();
    if (st.print_settings.printer_name.isEmpty()) {
        show_message(message_owner(), QStringLiteral("你还没有设置打印机，请先设置打印机！"),
                     QStringLiteral("提示"), Icon::information);
        return;
    }
    ReportGrid grid;
    if (!read_template(grid)) return;
    const PlaceholderCells cells = locate(grid);

    PrintFill fill;
    take_print_settings(fill, st);
    QString cause;
    switch (read_work_order(st.shared_connection, order_id, fill, &cause)) {
    case OrderRead::NoOrder:
        fail(with_cause(QStringLiteral("维修单数据未能成功获取！"), cause));
        return;
    case OrderRead::NoLines:
        fail(with_cause(QStringLiteral("收费明细未能成功获取！"), cause));
        return;
    case OrderRead::Ok:
        break;
    }
    fill.add_blank_rows = true;
    fill.print_time = QDateTime::currentDateTime();
    fill.order_number = format_order_number(order_id);
    fill_print_template(grid, cells, fill);
    show_preview(grid);
}

void print_test_page()
{
    ReportGrid grid;
    if (!read_template(grid)) return;
    const AppState& st = app_state();
    if (st.print_settings.printer_name.isEmpty()) {
        show_message(message_owner(), QStringLiteral("你还没有选择打印机，请先选择打印机！"),
                     QStringLiteral("提示"), Icon::information);
        return;
    }
    const PlaceholderCells cells = locate(grid);
    fill_print_template(grid, cells, test_page_values(st, QDateTime::currentDateTime()));
    show_preview(grid);
}

ReportGrid& print_grid()
{
    return print_units().grid;
}

ReportPreview& print_preview()
{
    return print_units().preview;
}

}  // namespace wf
