/*
 * Helpers shared by the order windows. They build the status bar, fill an OrderForm's widgets from
 * a stored work order and its charge lines, and gather why such a load failed.
 * load_work_order_header and load_work_order_lines each run a query on form.记录集1 and close it
 * before returning, so they can be called one after the other on the same record set.
 * OrderLoadFailure collects the results of those loads and keeps the first cause for a single
 * message.
 */
#include "app/orders/order_form.h"

#include "app/orders/charge_line_grid.h"
#include "app/orders/charge_lines.h"
#include "platform/db/db.h"
#include "platform/grid/data_grid.h"
#include "platform/text/text.h"
#include "platform/ui/dialogs.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

namespace wf {

// Builds nine labels in one row. The even indices are captions. Indices 1, 3, 5 and 7 are value
// slots: 150 wide for the two times (1, 5) and 80 for the two names (3, 7). Index 8 is empty and
// gets stretch 1, so it takes the spare width and keeps the rest packed to the left.
// load_work_order_header writes only into a bar of exactly these nine parts.
QVector<QLabel*> make_order_status_parts(QWidget* bar)
{
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(6, 0, 6, 0);
    layout->setSpacing(4);
    const QStringList captions = {QStringLiteral("开单时间："), QString(), QStringLiteral("开单："), QString(),
                                  QStringLiteral("修改时间："), QString(), QStringLiteral("修改："), QString(),
                                  QString()};
    QVector<QLabel*> parts;
    for (int i = 0; i < captions.size(); ++i) {
        auto* part = new QLabel(captions[i], bar);
        part->setObjectName(QStringLiteral("状态条1_%1").arg(i));
        if (i % 2 == 1 && i < 8)
            part->setMinimumWidth(i == 1 || i == 5 ? 150 : 80);
        layout->addWidget(part, i == 8 ? 1 : 0);
        parts.append(part);
    }
    return parts;
}

// Returns an empty string for an invalid time. Fields are not zero-padded, so 9:05:03 shows as
// "9:5:3".
QString format_order_time(double days)
{
    const QDateTime t = datetime_to_qt(days);
    if (!t.isValid())
        return QString();
    return QStringLiteral("%1/%2/%3 %4:%5:%6")
        .arg(t.date().year())
        .arg(t.date().month())
        .arg(t.date().day())
        .arg(t.time().hour())
        .arg(t.time().minute())
        .arg(t.time().second());
}

int find_item_by_prefix(const QComboBox* combo, const QString& text)
{
    // An empty prefix would match the first item, so it is reported as not found.
    if (text.isEmpty())
        return -1;
    return combo->findText(text, Qt::MatchStartsWith);  // case-insensitive
}

void reset_order_form(const OrderForm& form, double now)
{
    form.进店日期日期框->setDate(datetime_to_qt(now).date());
    form.备注编辑框->clear();
    clear_charge_lines(form.高级表格1, form.合计金额大写标签, form.合计金额小写标签);
}

// Fields start empty or zero, so an id with no row blanks the form. The return value reflects only
// rs.failed() after the close, not whether a row was found.
bool load_work_order_header(const OrderForm& form, int id)
{
    QString khmc, qcxh, vin, zsxm, fwxm, zffs, bz, czy, xgr;
    double jdrq = 0, kdsj = 0, xgrq = 0;
    qint64 gls = 0, xcby = 0;
    RecordSet& rs = *form.记录集1;
    if (rs.open_sql(QStringLiteral("select * from wxd left join khb on khb.id = wxd.kh_id where wxd.id = ?"),
                    {id}) &&
        !rs.eof()) {
        khmc = rs.text(QStringLiteral("khmc"));
        qcxh = rs.text(QStringLiteral("qcxh"));
        vin = rs.text(QStringLiteral("VIN"));
        zsxm = rs.text(QStringLiteral("zsxm"));
        jdrq = rs.datetime(QStringLiteral("jdrq"));
        fwxm = rs.text(QStringLiteral("fwxm"));
        gls = rs.integer(QStringLiteral("gls"));
        xcby = rs.integer(QStringLiteral("xcby"));
        zffs = rs.text(QStringLiteral("zffs"));
        bz = rs.text(QStringLiteral("wxd.bz"));
        kdsj = rs.datetime(QStringLiteral("kdsj"));
        czy = rs.text(QStringLiteral("czy"));
        xgrq = rs.datetime(QStringLiteral("xgrq"));
        xgr = rs.text(QStringLiteral("xgr"));
    }
    rs.close();
    const bool read = !rs.failed();

    form.服务单号码编辑框->setText(format_order_number(id));
    form.车牌号码编辑框->setText(khmc);
    form.VIN编辑框->setText(vin);
    form.客户姓名编辑框->setText(zsxm);
    form.进店日期日期框->setDate(datetime_to_qt(jdrq).date());

    const int payment = find_item_by_prefix(form.支付方式组合框, zffs);
    // A stored payment method that is not in the list falls back to the first item.
    form.支付方式组合框->setCurrentIndex(payment >= 0 ? payment : 0);

    QComboBox* service = form.服务项目组合框;
    const int item = find_item_by_prefix(service, fwxm);
    if (item >= 0) {
        service->setCurrentIndex(item);
        // Item data 1 marks a service item with maintenance: the picture, interval and mileage are
        // shown only for such items.
        if (service->itemData(item).toInt() == 1) {
            form.图片框1->show();
            // The interval shows as the list's item when it is one, so that saving keeps it.
            const QString interval = QString::number(xcby);
            const int listed = form.保养建议组合框->findText(interval, Qt::MatchFixedString);
            form.保养建议组合框->setCurrentIndex(listed);
            if (listed < 0)
                form.保养建议组合框->setEditText(interval);
            form.公里数编辑框->setText(QString::number(gls));
            // The next-service label is mileage plus interval, for example 12000 + 5000 gives
            // 17000. It is left untouched when the mileage is 0 or 1.
            if (gls > 1)
                form.下次保养公里数标签->setText(QString::number(gls + xcby));
        } else {
            form.图片框1->hide();
        }
    } else {
        // A stored service item that is not in the list deselects the list but still shows its
        // name as the edit text.
        service->setCurrentIndex(-1);
        service->setEditText(fwxm);
    }

    form.汽车型号编辑框->setText(qcxh);
    form.备注编辑框->setText(bz);

    // Bars not built by make_order_status_parts are left alone.
    if (form.status_parts.size() == 9) {
        form.status_parts[1]->setText(format_order_time(kdsj));
        form.status_parts[3]->setText(czy);
        // An order never modified has the empty date.
        form.status_parts[5]->setText(xgrq == 0 ? QString() : format_order_time(xgrq));
        form.status_parts[7]->setText(xgr);
    }
    return read;
}

bool load_work_order_lines(const OrderForm& form, int id)
{
    DataGrid* grid = form.高级表格1;
    // Row 0 is the header row. Every other row is dropped, and loaded lines are appended and
    // numbered from 1.
    grid->set_row_count(1);
    double total = 0;
    RecordSet& rs = *form.记录集1;
    if (rs.open_table(QStringLiteral("sfmx"), QStringLiteral("wxd_id=?"), {id})) {
        const int n = rs.record_count();
        // Stops at whichever comes first: the record count or the end of the records.
        for (int i = 1; i <= n && !rs.eof(); ++i) {
            const qint64 line_id = rs.integer(QStringLiteral("ID"));
            const QString sfxm = rs.text(QStringLiteral("sfxm"));
            const QString xh = rs.text(QStringLiteral("xh"));
            const double sl = rs.number(QStringLiteral("sl"));
            const double dj = rs.number(QStringLiteral("dj"));
            const double je = rs.number(QStringLiteral("je"));
            const QString dw = rs.text(QStringLiteral("dw"));
            const QString bz = rs.text(QStringLiteral("bz"));
            rs.move_next();
            total += je;
            const int row = grid->append_row();
            grid->set_text(row, kChargeNumber, QString::number(i));
            grid->set_text(row, kChargeContent, sfxm);
            grid->set_text(row, kChargeSpec, xh);
            grid->set_text(row, kChargeQuantity, number_to_text(sl));
            grid->set_text(row, kChargeUnit, dw);
            grid->set_text(row, kChargePrice, format_money(dj));
            grid->set_text(row, kChargeAmount, format_money(je));
            grid->set_text(row, kChargeRemark, bz);
            grid->set_text(row, kChargeLineId, QString::number(line_id));  // the edit grid only
        }
    }
    rs.close();
    // The amounts are summed as stored and rounded only once for the totals.
    const QString sum = format_money(round2(total));
    form.合计金额大写标签->setText(total_capital_label(sum));
    form.合计金额小写标签->setText(total_figure_label(sum));
    // Subtracts the header row, so three lines show "（共 3 项）".
    form.项目数标签->setText(QStringLiteral("（共 %1 项）").arg(grid->row_count() - 1));
    return !rs.failed();
}

void OrderLoadFailure::note(bool read, const QString& read_cause)
{
    // Only the first failure is kept; later ones are ignored. An empty cause is replaced by a
    // generic text, so show() still reports the failure.
    if (read || !cause.isEmpty())
        return;
    cause = read_cause.isEmpty() ? QStringLiteral("数据库操作失败。") : read_cause;
}

void OrderLoadFailure::note(bool read, const RecordSet& rs)
{
    note(read, rs.failure_cause());
}

void OrderLoadFailure::show(QWidget* window) const
{
    // Shows nothing when every noted load succeeded.
    if (!cause.isEmpty())
        show_message(window, with_cause(QStringLiteral("读取服务单失败！下面是错误信息！"), cause),
                     QStringLiteral("错误"), Icon::stop);
}

}  // namespace wf
