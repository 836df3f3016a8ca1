#pragma once
// ColumnWidthDialog ("调整列宽"): picks a column of the template grid by its number and sets its
// width while the user types. "确定" keeps the new widths; "撤销" or closing by the frame puts
// back the widths every offered column had when the dialog opened (kept as the items' data).
#include <QDialog>

#include <memory>

namespace Ui {
class ColumnWidthDialog;
}

namespace wf {

class ReportGrid;

// Opens the dialog modally, without an owner, on the grid; returns when it has closed.
void open_column_width_dialog(ReportGrid* grid);

class ColumnWidthDialog : public QDialog {
    Q_OBJECT
public:
    explicit ColumnWidthDialog(ReportGrid* grid, QWidget* parent = nullptr);
    ~ColumnWidthDialog() override;

    Ui::ColumnWidthDialog* ui() const { return ui_.get(); }

    void undo_column_width();
    void confirm_column_widths();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void fill_column_list();
    void show_column_width();
    void set_column_width();
    void restore_widths();

    std::unique_ptr<Ui::ColumnWidthDialog> ui_;
    ReportGrid* grid_;
};

}  // namespace wf
