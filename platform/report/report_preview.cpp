#include "platform/report/report_preview.h"

#include "platform/report/report_render.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QScreen>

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

void ReportPreview::reset_job_settings(const QString& printer_name)
{
    QPrinter fresh(QPrinter::HighResolution);
    if (!printer_name.isEmpty()) fresh.setPrinterName(printer_name);
    QPrinter& p = *printer_;
    if (!p.outputFileName().isEmpty()) p.setOutputFileName(QString());  // printed to a file
    if (p.outputFormat() != fresh.outputFormat()) p.setOutputFormat(fresh.outputFormat());
    if (p.printerName() != fresh.printerName()) p.setPrinterName(fresh.printerName());
    p.setCopyCount(fresh.copyCount());
    p.setCollateCopies(fresh.collateCopies());
    p.setPrintRange(fresh.printRange());
    p.setFromTo(fresh.fromPage(), fresh.toPage());
    p.setPageOrder(fresh.pageOrder());
    p.setDuplex(fresh.duplex());
    p.setColorMode(fresh.colorMode());
    // A template that asks for the printer's default paper gets that, not the last print's.
    p.setPageLayout(fresh.pageLayout());
}

void ReportPreview::show(QWidget* owner, const QString& printer_name)
{
    // A window closed but not yet deleted is done with: start afresh.
    if (dialog_ && !dialog_->isVisible()) delete dialog_.data();
    if (dialog_) {
        // The dialog keeps its printer object, but a new print starts from the printer's
        // defaults: copies, range or a file chosen for the last one do not carry over.
        reset_job_settings(printer_name);
        apply_page_setup(*grid_, *printer_);
        // A modal window blocks every window but its own: the preview moves to the one in front.
        if (owner != owner_) give_to(owner);
        dialog_->showMaximized();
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
    give_to(owner);
    // Maximised: the whole page is readable at once. The work area's size too, for a desktop
    // whose window manager does not maximise.
    if (const QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen())
        dialog->setGeometry(screen->availableGeometry());
    dialog->showMaximized();
}

void ReportPreview::give_to(QWidget* owner)
{
    if (owner_) owner_->removeEventFilter(this);
    owner_ = owner;
    if (owner) owner->installEventFilter(this);
    if (!dialog_ || dialog_->parentWidget() == owner) return;
    const bool visible = dialog_->isVisible();
    const QRect geometry = dialog_->geometry();
    dialog_->setParent(owner, dialog_->windowFlags());  // hides it
    dialog_->setGeometry(geometry);
    if (visible) dialog_->show();
}

bool ReportPreview::eventFilter(QObject* watched, QEvent* event)
{
    // The owner closes (a minimised window stays visible): the preview would go with it.
    if (watched == owner_ && event->type() == QEvent::Hide && !owner_->isVisible() && dialog_) {
        QWidget* home = owner_->parentWidget() ? owner_->parentWidget()->window() : nullptr;
        give_to(home);
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace wf
