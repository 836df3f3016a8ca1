/*
 * Lets the user pick a grid column by number and change its width while typing. Choosing a column
 * shows its width; every change of the width box writes straight to the grid. The widths read when
 * the list is filled are kept as each item's data, so undo and a close by the frame can write them
 * all back. Confirming only accepts, leaving the grid as edited.
 */
#include "designer/column_width_dialog.h"

#include "platform/report/report_grid.h"
#include "platform/text/text.h"
#include "ui_ColumnWidthDialog.h"

#include <QCloseEvent>
#include <QSignalBlocker>

namespace wf {

void open_column_width_dialog(ReportGrid* grid)
{
    ColumnWidthDialog dialog(grid);
    // The dialog lives on the stack and is destroyed as soon as exec returns.
    dialog.exec();
}

ColumnWidthDialog::ColumnWidthDialog(ReportGrid* grid, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::ColumnWidthDialog>()), grid_(grid)
{
    ui_->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    connect(ui_->组合框1, &QComboBox::currentIndexChanged, this, &ColumnWidthDialog::show_column_width);
    // The setText in show_column_width also fires this, writing the shown width back unchanged.
    connect(ui_->编辑框1, &QLineEdit::textChanged, this, &ColumnWidthDialog::set_column_width);
    connect(ui_->按钮1, &QPushButton::clicked, this, &ColumnWidthDialog::undo_column_width);
    connect(ui_->按钮2, &QPushButton::clicked, this, &ColumnWidthDialog::confirm_column_widths);
    fill_column_list();
}

ColumnWidthDialog::~ColumnWidthDialog() = default;

void ColumnWidthDialog::fill_column_list()
{
    // Filling chooses nothing: the first item added must not count as a choice.
    const QSignalBlocker quiet(ui_->组合框1);
    ui_->组合框1->clear();
    // The last column is not offered.
    for (int i = 1; i < grid_->column_count(); ++i)
        ui_->组合框1->addItem(QString::number(i), grid_->column_width(i));
    ui_->组合框1->setCurrentIndex(-1);
}

void ColumnWidthDialog::show_column_width()
{
    const int column = text_to_int(ui_->组合框1->currentText());
    // Returns early unless the chosen item's text converts to 1 or more.
    if (column < 1) return;
    ui_->编辑框1->setText(QString::number(grid_->column_width(column)));
}

void ColumnWidthDialog::set_column_width()
{
    // No column chosen is column 0, outside the grid: nothing changes.
    grid_->set_column_width(text_to_int(ui_->组合框1->currentText()), text_to_int(ui_->编辑框1->text()));
}

void ColumnWidthDialog::restore_widths()
{
    // The index-to-column offset of fill_column_list is undone here: item k goes back to column k
    // + 1.
    for (int k = 0; k < ui_->组合框1->count(); ++k)
        grid_->set_column_width(k + 1, ui_->组合框1->itemData(k).toInt());
}

void ColumnWidthDialog::undo_column_width()
{
    restore_widths();
    reject();
}

void ColumnWidthDialog::confirm_column_widths() { accept(); }

void ColumnWidthDialog::closeEvent(QCloseEvent* event)
{
    restore_widths();
    QDialog::closeEvent(event);
}

}  // namespace wf
