#pragma once
// The print-preview window of a report grid ("打印预览"): modeless, one per grid, drawn by the
// same renderer as the printer. The user prints from it on the printer it was opened with.
// The grid must outlive its preview.
#include "report_grid.h"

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
    void show(QWidget* owner, const QString& printer_name = QString());

    QPrintPreviewDialog* dialog() const;  // nullptr while none is open
    QPrinter* printer() const { return printer_.get(); }

private:
    void prepare_printer(const QString& printer_name);

    ReportGrid* grid_;
    std::unique_ptr<QPrinter> printer_;
    QPointer<QPrintPreviewDialog> dialog_;
};

}  // namespace wf
