#pragma once
// The form that the order view and the order edit window share: the same units under the same
// names in both windows. The reset and the two loading procedures are written once here and
// take the window's units as their argument.
#include <QString>
#include <QVector>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QWidget;

namespace wf {

class DataGrid;
class RecordSet;

// The units of one order window that the shared procedures work on.
struct OrderForm {
    QWidget* window = nullptr;
    QLineEdit* 服务单号码编辑框 = nullptr;
    QLineEdit* 车牌号码编辑框 = nullptr;
    QLineEdit* 汽车型号编辑框 = nullptr;
    QLineEdit* VIN编辑框 = nullptr;
    QLineEdit* 客户姓名编辑框 = nullptr;
    QDateEdit* 进店日期日期框 = nullptr;
    QComboBox* 服务项目组合框 = nullptr;
    QWidget* 图片框1 = nullptr;  // the maintenance area
    QLineEdit* 公里数编辑框 = nullptr;
    QComboBox* 保养建议组合框 = nullptr;
    QLabel* 下次保养公里数标签 = nullptr;
    QLineEdit* 备注编辑框 = nullptr;
    QComboBox* 支付方式组合框 = nullptr;
    DataGrid* 高级表格1 = nullptr;
    QLabel* 合计金额大写标签 = nullptr;
    QLabel* 合计金额小写标签 = nullptr;
    QLabel* 项目数标签 = nullptr;
    QVector<QLabel*> status_parts;  // the nine parts of 状态条1
    RecordSet* 记录集1 = nullptr;
};

// The form of a window whose generated units carry these names (both order windows do).
template <class Ui>
OrderForm order_form_of(QWidget* window, Ui* ui, RecordSet* record_set, const QVector<QLabel*>& status_parts)
{
    OrderForm f;
    f.window = window;
    f.服务单号码编辑框 = ui->服务单号码编辑框;
    f.车牌号码编辑框 = ui->车牌号码编辑框;
    f.汽车型号编辑框 = ui->汽车型号编辑框;
    f.VIN编辑框 = ui->VIN编辑框;
    f.客户姓名编辑框 = ui->客户姓名编辑框;
    f.进店日期日期框 = ui->进店日期日期框;
    f.服务项目组合框 = ui->服务项目组合框;
    f.图片框1 = ui->图片框1;
    f.公里数编辑框 = ui->公里数编辑框;
    f.保养建议组合框 = ui->保养建议组合框;
    f.下次保养公里数标签 = ui->下次保养公里数标签;
    f.备注编辑框 = ui->备注编辑框;
    f.支付方式组合框 = ui->支付方式组合框;
    f.高级表格1 = ui->高级表格1;
    f.合计金额大写标签 = ui->合计金额大写标签;
    f.合计金额小写标签 = ui->合计金额小写标签;
    f.项目数标签 = ui->项目数标签;
    f.status_parts = status_parts;
    f.记录集1 = record_set;
    return f;
}

// Fills the status bar 状态条1 with its nine parts: "开单时间：", the opening time, "开单：",
// the opening user, "修改时间：", the modification time, "修改：", the modifying user, and an
// empty wide part.
QVector<QLabel*> make_order_status_parts(QWidget* bar);

// "2024/3/5 8:7:9": year, month, day, hour, minute and second without leading zeros.
QString format_order_time(double days);

// The first item whose text begins with text, without regard to case; -1 for none and for an
// empty text.
int find_item_by_prefix(const QComboBox* combo, const QString& text);

// The arrival date now, the remark empty, the lines back to one empty line numbered 1 (columns 1
// to 7 cleared, texts and cell states), the total labels empty.
void reset_order_form(const OrderForm& form, double now);

// Fills the order fields and the status bar from the order and its customer. An order that no
// longer exists leaves the fields empty and the dates at 1899-12-30. False when the order could
// not be read (the window's record set holds the cause): the fields then show nothing of it.
bool load_work_order_header(const OrderForm& form, int id);

// Fills the grid with the order's lines (the line's ID into column 8 where the grid has it), the
// totals and the line count. False when the lines could not all be read (the window's record set
// holds the cause): the grid then shows only those read before the failure.
bool load_work_order_lines(const OrderForm& form, int id);

// The reads of an order window as it opens, each of which must come whole: the cause of the
// first that failed is the one the window shows.
struct OrderLoadFailure {
    QString cause;  // empty while every read came whole

    // Notes a read that has ended; a failed one without a cause of its own gets a general one.
    void note(bool read, const QString& read_cause);
    // The same with the cause of the record set the read went through.
    void note(bool read, const RecordSet& rs);
    // "读取服务单失败！下面是错误信息！" and the cause; nothing when every read came whole.
    void show(QWidget* window) const;
};

}  // namespace wf
