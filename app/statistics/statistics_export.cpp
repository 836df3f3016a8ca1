#include "app/statistics/statistics_export.h"

#include "app/shell/app_state.h"
#include "app/widgets/export_cover.h"
#include "app/widgets/progress_window.h"
#include "app/statistics/statistics_window.h"
#include "platform/grid/list_grid.h"
#include "platform/ui/dialogs.h"
#include "platform/xlsx/xlsx.h"
#include "ui_StatisticsWindow.h"

#include <QCoreApplication>

#include <cmath>

namespace wf {

namespace {

const QString kFont = QStringLiteral("宋体");

QString slash_date(const QDate& d)
{
    return QStringLiteral("%1/%2/%3").arg(d.year()).arg(d.month()).arg(d.day());
}

// The grid's columns that fill B to I; -1 leaves the cell empty.
struct Column {
    int grid;
    bool right;
};
constexpr Column kOrderColumns[] = {
    {2, false},   // B 车牌号码
    {3, false},   // C 车辆类型: the car model
    {4, false},   // D 车辆识别码
    {-1, false},  // E 合作商
    {5, false},   // F 进店日期
    {6, true},    // G 消费金额
    {-1, true},   // H 支出金额
};

// The cached results of the formulas are what a spreadsheet program computes from the cells as
// XlsxWorkbook::write stores them: SUM adds the number cells only (every amount the grid shows,
// a refund's negative one included), while "G-H" also reads a text that is a number and takes an
// empty cell as 0. Other text makes it fail (NaN), and the SUM over it with it.
double in_sum(const QString& text)
{
    return xlsx_text_is_number(text) ? text.toDouble() : 0.0;
}

double in_arithmetic(const QString& text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    return text.isEmpty() ? 0.0 : ok ? value : std::nan("");
}

}  // namespace

QString statistics_period_text(int period_index, const QDate& first, const QDate& last)
{
    if (period_index < 1)
        return QStringLiteral("NULL");
    return slash_date(first) + QStringLiteral("—") + slash_date(last);
}

void write_statistics_sheet(XlsxWorkbook& book, const QString& company_name, const QString& period_text,
                            int orders, const std::function<QString(int, int)>& grid_text,
                            const std::function<void(int, int)>& progress)
{
    book.set_column_width(1, 80);
    for (int c = 2; c <= 9; ++c)
        book.set_column_width(c, 120);
    book.merge(1, 1, 1, 9);
    book.set_row_height(1, 40);

    const int title = book.add_style(kFont, 16, true);
    book.set_style_align(title, XlsxAlign::centre);
    book.write(1, 1, company_name + QStringLiteral("统计表"), title);

    book.merge(2, 1, 2, 9);
    const int period = book.add_style(kFont, 12, false);
    book.set_style_align(period, XlsxAlign::left);
    book.write(2, 1, QStringLiteral("统计周期：") + period_text, period);

    const int header = book.add_style(kFont, 12, true);
    const QString headers[] = {QStringLiteral("序号"),   QStringLiteral("车牌号码"), QStringLiteral("车辆类型"),
                               QStringLiteral("车辆识别码"), QStringLiteral("合作商"), QStringLiteral("进店日期"),
                               QStringLiteral("消费金额"), QStringLiteral("支出金额"), QStringLiteral("利润")};
    for (int c = 0; c < 9; ++c)
        book.write(3, c + 1, headers[c], header);

    const int left = book.add_style(kFont, 12, false);
    book.set_style_align(left, XlsxAlign::left);
    const int right = book.add_style(kFont, 12, false);
    book.set_style_align(right, XlsxAlign::right);

    double totals[3] = {0, 0, 0};  // G, H, I
    for (int k = 1; k <= orders; ++k) {
        if (progress)
            progress(k, orders);
        const int row = k + 3;
        book.write(row, 1, QString::number(k), left);
        QString texts[7];  // B .. H
        for (int i = 0; i < 7; ++i) {
            const Column& col = kOrderColumns[i];
            texts[i] = col.grid < 0 ? QString() : grid_text(k, col.grid);
            book.write(row, i + 2, texts[i], col.right ? right : left);
        }
        const QString& g = texts[5];
        const QString& h = texts[6];
        const double profit = in_arithmetic(g) - in_arithmetic(h);
        book.write_formula(row, 9, QStringLiteral("G%1-H%1").arg(row), profit, right);
        totals[0] += in_sum(g);
        totals[1] += in_sum(h);
        totals[2] += profit;
    }

    const int total = orders + 4;
    book.write(total, 1, QStringLiteral("总计"), right);
    for (int i = 0; i < 3; ++i) {
        const QChar c = QLatin1Char(char('G' + i));
        book.write_formula(total, 7 + i, QStringLiteral("SUM(%1%2:%1%3)").arg(c).arg(4).arg(orders + 3), totals[i],
                           right);
    }
}

void StatisticsWindow::export_statistics_button()
{
    const ExportCover cover(this);
    export_statistics_xlsx(*cover.progress());
}

void StatisticsWindow::export_statistics_xlsx(ProgressWindow& progress)
{
    progress.set_loading_text(QStringLiteral("开始导出数据，请稍后……"));
    if (query_failed_) {
        // The grid holds nothing of a query whose rows could not all be read: an empty sheet
        // would pass for a period without orders.
        show_message(&progress,
                     with_cause(QStringLiteral("保存EXCEL文件失败！"), QStringLiteral("查询出错，请重新查找后再导出。")),
                     QStringLiteral("失败"), Icon::error);
        return;
    }
    const QString path = choose_xlsx_file(this, &progress);
    if (path.isEmpty())
        return;

    const ListGrid* grid = ui()->高级表格1;
    const int orders = qMax(grid->row_count() - 2, 0);
    const QString period = statistics_period_text(ui()->时间组合框->currentIndex(), ui()->日期框1->date(),
                                                  ui()->日期框2->date());
    XlsxWorkbook book(path);
    progress.set_loading_text(QStringLiteral("开始读取数据"));
    QCoreApplication::processEvents();
    write_statistics_sheet(
        book, app_state().print_settings.company_name, period, orders,
        [grid](int k, int column) { return grid->text(k, column); },
        [&progress](int k, int n) {
            progress.set_loading_text(QStringLiteral("开始读取数据 %1/%2").arg(k).arg(n));
        });

    progress.set_loading_text(QStringLiteral("开始保存EXCEL文件"));
    book.set_properties({.title = QStringLiteral("Tolvane"),
                         .subject = QStringLiteral("统计信息"),
                         .creator = QStringLiteral("当前用户"),
                         .company = app_state().print_settings.company_name,
                         .manager = QString(),
                         .last_modified_by = QString(),
                         .revision = 1,
                         .version = QStringLiteral("2")});
    if (!book.save().isEmpty()) {
        show_message(&progress, QStringLiteral("保存EXCEL文件失败！"), QStringLiteral("失败"), Icon::error);
        return;
    }
    progress.set_loading_text(QStringLiteral("保存数据到EXCEL文件成功！"));
    show_message(&progress, QStringLiteral("保存EXCEL文件完成！"), QStringLiteral("提示"), Icon::information);
}

}  // namespace wf
