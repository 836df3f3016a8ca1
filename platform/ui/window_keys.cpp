#include "platform/ui/window_keys.h"

#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QKeyEvent>
#include <QPushButton>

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

// Sees every key press of the program before the control it is meant for.
class EnterPressesButton : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto* button = qobject_cast<QPushButton*>(watched);
        const auto* key = static_cast<QKeyEvent*>(event);
        if (!button || (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) ||
            (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        if (button->isDefault() || button->autoDefault())
            return false;  // QPushButton presses these itself
        // Held down, the key presses the button once, as Space does.
        if (!key->isAutoRepeat())
            button->click();
        return true;
    }
};

}  // namespace

void keep_open_on_escape(QDialog* window)
{
    if (window) window->installEventFilter(new EscapeGuard(window));
}

void press_focused_buttons_on_enter()
{
    QCoreApplication* app = QCoreApplication::instance();
    const QString name = QStringLiteral("wf_enter_presses_button");
    if (!app || app->findChild<QObject*>(name, Qt::FindDirectChildrenOnly))
        return;
    auto* filter = new EnterPressesButton(app);
    filter->setObjectName(name);
    app->installEventFilter(filter);
}

}  // namespace wf
