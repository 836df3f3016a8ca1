#include "platform/ui/window_keys.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QKeyEvent>
#include <QPushButton>
#include <QWidget>

namespace wf {

namespace {

const char kFilterName[] = "wf_window_keys";

bool installed(const QCoreApplication* app)
{
    return app->findChild<QObject*>(QString::fromLatin1(kFilterName), Qt::FindDirectChildrenOnly);
}

// Sees every key press of the program, at each widget it goes through: first the focused
// control, then, when a control leaves it unused, its parents up to the window.
class WindowKeys : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        // An Esc that reaches the dialog itself is one no control used; QDialog would turn it
        // into reject().
        if (key->matches(QKeySequence::Cancel)) {
            if (!qobject_cast<const QDialog*>(watched) || !is_system_window(watched))
                return false;
            event->accept();
            return true;
        }

        auto* button = qobject_cast<QAbstractButton*>(watched);
        if (!button || (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) ||
            (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        if (auto* push = qobject_cast<QPushButton*>(button); push && (push->isDefault() || push->autoDefault()))
            return false;  // QPushButton presses these itself
        // Held down, the key presses the button once, as Space does. A check box or radio
        // button changes its state as Space changes it.
        if (!key->isAutoRepeat())
            button->click();
        return true;
    }
};

}  // namespace

void mark_system_window(QWidget* window)
{
    if (window)
        window->setProperty(kSystemWindowProperty, true);
}

bool is_system_window(const QObject* object)
{
    return object && object->property(kSystemWindowProperty).toBool();
}

void install_window_keys()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || installed(app))
        return;
    auto* filter = new WindowKeys(app);
    filter->setObjectName(QString::fromLatin1(kFilterName));
    app->installEventFilter(filter);
}

}  // namespace wf
