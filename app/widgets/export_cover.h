#pragma once
// The steps the workbook exports share: while an export runs, the window that started it is
// masked and ProgressWindow stands over it; the file is asked for with the save dialog.
#include <QString>

#include <memory>

class QWidget;

namespace wf {

class ProgressWindow;

// Masks `window` and opens the progress window over it; whatever way the export ends, the
// destructor closes the progress window and removes every mask.
class ExportCover {
public:
    // Which comes up first: the customer export opens the progress window before the mask, the
    // statistics export the mask before the progress window.
    enum class Order { mask_first, progress_first };
    explicit ExportCover(QWidget* window, Order order = Order::mask_first);
    ~ExportCover();
    ExportCover(const ExportCover&) = delete;
    ExportCover& operator=(const ExportCover&) = delete;

    ProgressWindow* progress() const { return progress_.get(); }

private:
    std::unique_ptr<ProgressWindow> progress_;
};

// The save dialog "另存为" for an .xlsx workbook, owned by `owner`; ".xlsx" is added to a name
// without an extension, and an existing file is overwritten only when the user says yes to the
// question (its box owned by `asker`). Empty when the user cancelled or declined.
QString choose_xlsx_file(QWidget* owner, QWidget* asker);

}  // namespace wf
