#pragma once
// The print-preview window of a report grid ("打印预览"): modeless, one per grid, drawn by the
// same renderer as the printer. The user prints from it on the printer it was opened with.
// The grid must outlive its preview.
#include "platform/report/report_grid.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class QPrinter;
class QPrintPreviewDialog;
class QWidget;

namespace wf {

class ReportPreview : public QObject {
    Q_OBJECT
public:
    explicit ReportPreview(ReportGrid* grid, QObject* parent = nullptr);
    ~ReportPreview() override;

    // Opens the preview of the grid's current cells over owner, or, when it is already open,
    // redraws it and brings it to the front. The job goes to printer_name (empty: the system's
    // default printer); the system's default printer is never changed. Does not wait.
    // The preview belongs to owner, so that it can be used while owner is a modal window; when
    // owner closes, the preview stays open and passes to owner's own parent window.
    void show(QWidget* owner, const QString& printer_name = QString());

    QPrintPreviewDialog* dialog() const;  // nullptr while none is open
    QPrinter* printer() const { return printer_.get(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void prepare_printer(const QString& printer_name);
    // Puts the job's settings that no snapshot holds back to a new printer's.
    void reset_job_settings(const QString& printer_name);
    void give_to(QWidget* owner);

    ReportGrid* grid_;
    std::unique_ptr<QPrinter> printer_;
    QPointer<QPrintPreviewDialog> dialog_;
    QPointer<QWidget> owner_;
};

}  // namespace wf
