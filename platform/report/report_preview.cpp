#include "report_preview.h"

#include "report_render.h"

#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>

namespace wf {

ReportPreview::ReportPreview(ReportGrid* grid, QObject* parent)
    : QObject(parent), grid_(grid), printer_(std::make_unique<QPrinter>(QPrinter::HighResolution))
{
}

ReportPreview::~ReportPreview()
{
    // The dialog paints through printer_: it must go first.
    delete dialog_.data();
}

QPrintPreviewDialog* ReportPreview::dialog() const
{
    return dialog_.data();
}

void ReportPreview::prepare_printer(const QString& printer_name)
{
    // Settings outside the page setup (copies, range, ...) start afresh for every print.
    printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    if (!printer_name.isEmpty()) printer_->setPrinterName(printer_name);
    apply_page_setup(*grid_, *printer_);
}

void ReportPreview::show(QWidget* owner, const QString& printer_name)
{
    // A window closed but not yet deleted is done with: start afresh.
    if (dialog_ && !dialog_->isVisible()) delete dialog_.data();
    if (dialog_) {
        // The dialog keeps its printer; only the page setup and the cells are new.
        if (!printer_name.isEmpty() && printer_->printerName() != printer_name)
            printer_->setPrinterName(printer_name);
        apply_page_setup(*grid_, *printer_);
        dialog_->showNormal();
        dialog_->raise();
        dialog_->activateWindow();
        if (auto* view = dialog_->findChild<QPrintPreviewWidget*>()) view->updatePreview();
        return;
    }
    prepare_printer(printer_name);
    auto* dialog = new QPrintPreviewDialog(printer_.get(), owner);
    dialog->setWindowTitle(QStringLiteral("打印预览"));
    dialog->setWindowModality(Qt::NonModal);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QPrintPreviewDialog::paintRequested, this,
            [this](QPrinter* printer) { render_report(*grid_, *printer); });
    dialog_ = dialog;
    dialog->show();
}

}  // namespace wf
