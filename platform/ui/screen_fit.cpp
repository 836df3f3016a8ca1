#include "platform/ui/screen_fit.h"

#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QKeyEvent>
#include <QLayout>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>

namespace wf {

namespace {

const char* const kFittedProperty = "wf_fitted_to_screen";

// The scroll area that stands in for the window's surface. It must not change how the window
// behaves: it takes no focus (a click on a control without a focus of its own, such as the
// quick-pick list, would otherwise pull the focus out of the running cell edit and end it), and
// the keys that the controls leave unused go on to the window, as they do in a window that
// fits. It scrolls by its bars and the mouse wheel, and brings a control reached by Tab into
// view.
class WindowScrollArea : public QScrollArea {
public:
    explicit WindowScrollArea(QWidget* parent) : QScrollArea(parent)
    {
        setFocusPolicy(Qt::NoFocus);
        viewport()->setFocusPolicy(Qt::NoFocus);
        setFrameShape(QFrame::NoFrame);
    }

protected:
    void keyPressEvent(QKeyEvent* event) override { event->ignore(); }
    void keyReleaseEvent(QKeyEvent* event) override { event->ignore(); }
};

class ScreenFitFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            // The windows of the program are dialogs; the main window sizes itself to the work
            // area, and Qt's own dialogs are laid out by layouts.
            if (qobject_cast<QDialog*>(widget) && widget->isWindow() && widget->screen())
                fit_window_to_screen(widget, widget->screen()->availableGeometry());
        }
        return QObject::eventFilter(watched, event);
    }
};

}  // namespace

bool fit_window_to_screen(QWidget* window, const QRect& available)
{
    if (!window || window->property(kFittedProperty).toBool())
        return false;
    const QSize size = window->size();
    const QSize room(available.width() - kWindowFrameWidth, available.height() - kWindowFrameHeight);
    if (size.width() <= room.width() && size.height() <= room.height())
        return false;

    if (window->layout())
        return false;
    // The controls stand at fixed places in the window: they move, unchanged, onto a page of the
    // window's size, which the scroll area shows. The page is in the window before they move, so
    // they never leave it: the Tab order stays the window's own.
    const QList<QWidget*> controls = window->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    auto* area = new WindowScrollArea(window);
    area->setObjectName(QStringLiteral("window_scroll_area"));
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("window_scroll_page"));
    page->setFixedSize(size);
    area->setWidget(page);  // not resizable: the page keeps the window's own size
    for (QWidget* control : controls) {
        if (control->isWindow())
            continue;  // a window owned by this one stays a window of its own
        const bool shown = !(control->testAttribute(Qt::WA_WState_ExplicitShowHide) &&
                             control->testAttribute(Qt::WA_WState_Hidden));
        const QRect geometry = control->geometry();
        control->setParent(page);
        control->setGeometry(geometry);
        control->setVisible(shown);
    }
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(area);
    window->setProperty(kFittedProperty, true);
    window->setMinimumSize(0, 0);
    window->resize(std::min(size.width(), room.width()), std::min(size.height(), room.height()));
    window->move(available.topLeft());
    return true;
}

void fit_windows_to_screen()
{
    if (QCoreApplication* app = QCoreApplication::instance())
        app->installEventFilter(new ScreenFitFilter(app));
}

}  // namespace wf
