/*
 * Sets up the frameless, modeless progress window, centres it over its owner's window and repaints
 * its label at a limited rate.
 */
#include "app/widgets/progress_window.h"

#include "ui_ProgressWindow.h"

namespace wf {

ProgressWindow::ProgressWindow(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint), ui_(std::make_unique<Ui::ProgressWindow>())
{
    ui_->setupUi(this);
    setModal(false);
}

ProgressWindow::~ProgressWindow() = default;

void ProgressWindow::open_modeless()
{
    if (QWidget* owner = parentWidget()) {
        const QRect area = owner->window()->geometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
    show();
    raise();
}

void ProgressWindow::set_loading_text(const QString& text)
{
    ui_->标签1->setText(text);
    emit loading_text_changed(text);
    if (!isVisible())
        return;
    // The first text is painted at once. After that, at most one forced repaint comes every 40 ms,
    // and the texts in between wait for the event loop.
    if (!last_paint_.isValid() || last_paint_.elapsed() >= 40) {
        ui_->标签1->repaint();
        last_paint_.restart();
    }
}

}  // namespace wf
