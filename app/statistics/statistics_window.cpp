#include "app/statistics/statistics_window.h"

#include "app/shell/app_state.h"
#include "app/shell/clock.h"
#include "app/widgets/list_pages.h"
#include "app/shell/navigation.h"
#include "app/widgets/period_box.h"
#include "app/shell/session.h"
#include "app/statistics/statistics_query.h"
#include "platform/db/db.h"
#include "platform/grid/data_grid.h"
#include "platform/text/text.h"
#include "ui_StatisticsWindow.h"

#include <QCoreApplication>
#include <QSignalBlocker>

namespace wf {

namespace {

constexpr int kColumns = 8;
constexpr int kAmountColumn = 6;
const QColor kHeaderColour(216, 226, 226);
const QColor kAmountColour(0, 255, 0);

void align_amount(DataGrid* grid, int row)
{
    // Money reads right-aligned; the grid's own rows count without the header row.
    if (QTableWidgetItem* item = grid->item(row - 1, kAmountColumn))
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

}  // namespace

StatisticsWindow::StatisticsWindow(QWidget* owner)
    : QDialog(owner), ui_(std::make_unique<Ui::StatisticsWindow>())
{
    ui_->setupUi(this);
    ui_->时间组合框->setCurrentIndex(-1);
    ui_->图片框1->hide();
    const QDate today = datetime_to_qt(shell_now()).date();
    ui_->日期框1->setDate(today);
    ui_->日期框2->setDate(today);

    connect(ui_->时间组合框, &QComboBox::currentIndexChanged, this, &StatisticsWindow::on_statistics_period);
    connect(ui_->筛选按钮, &QPushButton::clicked, this, &StatisticsWindow::run_statistics_filter);
    connect(ui_->按钮3, &QPushButton::clicked, this, &StatisticsWindow::export_statistics_button);

    // init_statistics_window
    记录集1 = std::make_unique<RecordSet>(app_state().shared_connection);
    setup_statistics_grid();
    ended_ = end_if_not_administrator();
}

StatisticsWindow::~StatisticsWindow()
{
    if (记录集1)
        记录集1->close();
}

void StatisticsWindow::setup_statistics_grid()
{
    DataGrid* grid = ui_->高级表格1;
    grid->set_editable(false);
    grid->set_col_count(kColumns);
    const QStringList titles = {QStringLiteral("序号"),     QStringLiteral("服务单号"),
                                QStringLiteral("车牌号码"), QStringLiteral("汽车型号"),
                                QStringLiteral("车辆识别代码"), QStringLiteral("进店日期"),
                                QStringLiteral("消费金额"), QStringLiteral("备注")};
    for (int c = 0; c < kColumns; ++c)
        grid->set_text(0, c, titles[c]);
    grid->load_column_widths(QStringLiteral("grd9"), {50, 80, 200, 150, 150, 100, 100, 100});
    for (int c = 0; c <= grid->col_count() - 2; ++c)
        grid->set_background(0, c, kHeaderColour);

    set_list_grid_font(grid);
}

void StatisticsWindow::on_statistics_period(int index)
{
    show_period_item(index, datetime_to_qt(shell_now()).date(), ui_->图片框1, ui_->日期框1, ui_->日期框2);
}

void StatisticsWindow::run_statistics_filter()
{
    QString from, to;
    if (ui_->时间组合框->currentIndex() >= 1) {
        from = format_date_short(datetime_from_qt(ui_->日期框1->date().startOfDay()));
        to = format_date_short(datetime_from_qt(ui_->日期框2->date().startOfDay()));
    }
    query_income_statistics(from, to, ui_->车牌号码编辑框->text());
}

bool StatisticsWindow::query_income_statistics(const QString& from, const QString& to, const QString& plate)
{
    DataGrid* grid = ui_->高级表格1;
    const StatisticsSql query = statistics_sql(from, to, plate);

    grid->clearSpans();
    grid->set_row_count(1);
    QCoreApplication::processEvents();

    if (!query.ok || !记录集1->open_sql(query.sql, query.params))
        return false;

    const int n = 记录集1->record_count();
    grid->setUpdatesEnabled(false);
    if (n > 0) {
        grid->set_row_count(n + 2);
        for (int r = 1; r <= n + 1; ++r)
            grid->set_background(r, kAmountColumn, kAmountColour);
    }
    {
        // A year holds tens of thousands of cells: the view hears of them once, at the end,
        // instead of once per cell.
        QAbstractItemModel* model = grid->model();
        const QSignalBlocker quiet(model);
        const StatisticsRowReader reader(*记录集1);
        while (!记录集1->eof()) {
            const int row = 记录集1->position() + 1;
            const QStringList texts = reader.row(*记录集1);
            for (int c = 0; c < kColumns; ++c)
                grid->set_text(row, c, texts[c]);
            align_amount(grid, row);
            记录集1->move_next();
        }
    }
    if (n > 0)
        emit grid->model()->dataChanged(grid->model()->index(0, 0), grid->model()->index(n - 1, kColumns - 1));
    if (n > 0)
        add_statistics_total_row(grid);
    grid->setUpdatesEnabled(true);

    const int last = grid->row_count() - 1;
    ui_->记录数标签->setText(statistics_count_text(n, text_to_double(grid->text(last, kAmountColumn))));
    记录集1->close();
    return true;
}

void add_statistics_total_row(DataGrid* grid)
{
    const int rows = grid->row_count();
    if (rows < 3)
        return;
    const int last = rows - 1;
    double total = 0;
    for (int r = 1; r < last; ++r)
        total += text_to_double(grid->text(r, kAmountColumn));
    grid->set_text(last, 0, QStringLiteral("总计"));
    grid->set_text(last, kAmountColumn, format_money(round2(total)));
    align_amount(grid, last);
    grid->setSpan(last - 1, 1, 1, 5);
}

void register_statistics_window()
{
    set_opener(Destination::Statistics, [](QWidget* owner) {
        StatisticsWindow window(owner);
        if (window.ended())
            return;
        window.exec();
    });
}

}  // namespace wf
