#include "platform/ui/window_keys.h"

#include <QDialog>
#include <QEvent>
#include <QKeyEvent>

namespace wf {

namespace {

class EscapeGuard : public QObject {
public:
    explicit EscapeGuard(QDialog* window) : QObject(window), window_(window) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A key the focused control did not use is handed on to the window itself; that is
        // where QDialog turns Esc into reject().
        if (watched == window_ && event->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            event->accept();
            return true;
        }
        return false;
    }

private:
    QDialog* window_;
};

}  // namespace

void keep_open_on_escape(QDialog* window)
{
    if (window) window->installEventFilter(new EscapeGuard(window));
}

}  // namespace wf
