/*
 * Builds the export cover in the order asked for and tears it down progress window first, then
 * every mask; choose_xlsx_file asks for an .xlsx path and checks before overwriting.
 */
#include "app/widgets/export_cover.h"

#include "app/widgets/progress_window.h"
#include "app/widgets/window_mask.h"
#include "platform/ui/dialogs.h"

#include <QFileInfo>

namespace wf {

ExportCover::ExportCover(QWidget* window, Order order)
{
    if (order == Order::mask_first)
        open_window_mask(window);
    progress_ = std::make_unique<ProgressWindow>(window);
    progress_->open_modeless();
    if (order == Order::progress_first)
        open_window_mask(window);
}

ExportCover::~ExportCover()
{
    // The progress window always closes before the masks go, whichever order the constructor
    // opened them in.
    progress_.reset();
    close_window_masks();
}

QString choose_xlsx_file(QWidget* owner, QWidget* asker)
{
    QString path = choose_save_file(owner, QStringLiteral("另存为"), QString(), QStringLiteral("EXCEL文件 (*.xlsx)"),
                                    false);
    if (path.isEmpty())
        return QString();
    // A name such as "report" becomes "report.xlsx"; a name with any extension, even another one,
    // is kept as typed.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".xlsx");
    if (QFileInfo::exists(path) &&
        show_message(asker, QStringLiteral("文件已经存在，点击 是 原文件会被覆盖！"), QStringLiteral("文件已经存在"),
                     Icon::information, Buttons::yes_no) != Answer::yes)
        return QString();
    return path;
}

}  // namespace wf
