#pragma once
// StatisticsWindow ("收支统计"): the work orders of a period, optionally of the plates that contain
// a text, one row per order with its amount, a total row, the count and the income; and their
// export to a workbook. Administrators only.
#include <QDialog>

#include <memory>

namespace Ui {
class StatisticsWindow;
}

namespace wf {

class ListGrid;
class ProgressWindow;
class RecordSet;

class StatisticsWindow : public QDialog {
    Q_OBJECT
public:
    // Runs init_statistics_window; for a user who is not an administrator the program is asked
    // to end and ended() is true (the window must then not be shown).
    explicit StatisticsWindow(QWidget* owner = nullptr);
    ~StatisticsWindow() override;

    Ui::StatisticsWindow* ui() const { return ui_.get(); }
    bool ended() const { return ended_; }

    void setup_statistics_grid();
    void on_statistics_period(int index);
    void run_statistics_filter();
    // Fills the grid and the label; false (grid with its header only, label empty) when the
    // query cannot be run, or its rows cannot all be read ("查询出错" and the cause). After such
    // a read the export writes nothing until a query succeeds.
    bool query_income_statistics(const QString& from, const QString& to, const QString& plate);
    // "导出EXCEL" (statistics_export.cpp): masks the window and opens the progress window, which
    // the export uses, for as long as it runs.
    void export_statistics_button();

private:
    void export_statistics_xlsx(ProgressWindow& progress);
    void show_read_failure();

    std::unique_ptr<Ui::StatisticsWindow> ui_;
    std::unique_ptr<RecordSet> 记录集1;
    bool ended_ = false;
    bool query_failed_ = false;  // the last query's rows could not all be read
};

// Writes the total row into the last row of a grid that has n + 2 rows: "总计", the amount
// column's total of rows 1 .. n, columns 1 to 5 merged. `total` is that column total as the rows
// were made (StatisticsRowReader::total).
void add_statistics_total_row(ListGrid* grid, double total);

// "统计分析" registers the window with the main window's navigation.
void register_statistics_window();

}  // namespace wf
