#include "app/statistics/statistics_window.h"

#include "app/shell/app_state.h"
#include "app/shell/clock.h"
#include "app/widgets/list_pages.h"
#include "app/shell/navigation.h"
#include "app/widgets/period_box.h"
#include "app/shell/session.h"
#include "app/statistics/statistics_query.h"
#include "platform/db/db.h"
#include "platform/grid/list_grid.h"
#include "platform/text/text.h"
#include "ui_StatisticsWindow.h"
#include "app/widgets/query_failure.h"

#include <QCoreApplication>

namespace wf {

namespace {

constexpr int kColumns = 8;
constexpr int kAmountColumn = 6;
const QColor kAmountColour(0, 255, 0);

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
    ListGrid* grid = ui_->高级表格1;
    grid->set_col_count(kColumns);
    const QStringList titles = {QStringLiteral("序号"),     QStringLiteral("服务单号"),
                                QStringLiteral("车牌号码"), QStringLiteral("汽车型号"),
                                QStringLiteral("车辆识别代码"), QStringLiteral("进店日期"),
                                QStringLiteral("消费金额"), QStringLiteral("备注")};
    for (int c = 0; c < kColumns; ++c)
        grid->set_text(0, c, titles[c]);
    grid->load_column_widths(QStringLiteral("grd9"), {50, 80, 200, 150, 150, 100, 100, 100});
    for (int c = 0; c <= grid->col_count() - 2; ++c)
        grid->set_background(0, c, kGridHeaderColour);

    set_list_grid_font(grid);
    // Money reads right-aligned, the total row's too.
    grid->set_column_alignment(kAmountColumn, Qt::AlignRight | Qt::AlignVCenter);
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
    ListGrid* grid = ui_->高级表格1;
    const StatisticsSql query = statistics_sql(from, to, plate);

    // The old rows go at once, however many there were.
    grid->set_row_count(1);
    QCoreApplication::processEvents();

    if (!query.ok) {
        ui_->记录数标签->clear();
        return false;
    }
    // The rows, and so their count, come from one read of the database in one pass, so
    // another computer's changes meanwhile show in all of them or in none. They are gathered as
    // data, each record straight from the database, and handed to the grid in one go: the view
    // hears of them once, and no cell becomes an object of its own.
    CompactRows rows;
    const StatisticsRowReader reader;
    if (!记录集1->read_sql(query.sql, query.params,
                          [&](const RecordSet::Fields& record) { reader.append_row(record, rows); })) {
        // A result that broke off is not shown in part, nor counted.
        记录集1->close();
        show_read_failure();
        return false;
    }
    const int n = 记录集1->record_count();
    if (n > 0) {
        rows.resize(n + 1);  // the total row
        grid->set_rows(std::move(rows));
        add_statistics_total_row(grid, reader.total());
        grid->set_column_background(kAmountColumn, 1, n + 1, kAmountColour);
    }

    const int last = grid->row_count() - 1;
    ui_->记录数标签->setText(statistics_count_text(n, text_to_double(grid->text(last, kAmountColumn))));
    记录集1->close();
    query_failed_ = false;
    return true;
}

void StatisticsWindow::show_read_failure()
{
    // Neither the rows nor the count and total of an earlier query stay.
    ui_->高级表格1->set_row_count(1);
    ui_->记录数标签->clear();
    query_failed_ = true;
    show_query_failure(this, 记录集1->failure_cause());
}

void add_statistics_total_row(ListGrid* grid, double total)
{
    const int rows = grid->row_count();
    if (rows < 3)
        return;
    const int last = rows - 1;
    grid->set_text(last, 0, QStringLiteral("总计"));
    grid->set_text(last, kAmountColumn, format_money(round2(total)));
    grid->merge_cells(last, 1, 5);
}

void register_statistics_window()
{
    set_opener(Destination::Statistics, [](QWidget* owner) {
        {
            StatisticsWindow window(owner);
            if (window.ended())
                return;
            window.exec();
        }
        // What the closed window and its result held goes back to the system.
        give_back_freed_memory();
    });
}

}  // namespace wf
