#include "platform/ui/window_keys.h"

#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QKeyEvent>
#include <QMetaObject>
#include <QPushButton>

#include <cstring>

namespace wf {

namespace {

// One of the system's own windows: a dialog class of ours somewhere between the dialog's own
// class and QDialog. Qt's dialogs (QMessageBox, QFileDialog, QPrintDialog, ...) have none.
bool is_system_dialog(const QObject* object)
{
    if (!qobject_cast<const QDialog*>(object))
        return false;
    for (const QMetaObject* m = object->metaObject(); m && m != &QDialog::staticMetaObject;
         m = m->superClass()) {
        if (std::strncmp(m->className(), "wf::", 4) == 0)
            return true;
    }
    return false;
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
            if (!is_system_dialog(watched))
                return false;
            event->accept();
            return true;
        }

        auto* button = qobject_cast<QPushButton*>(watched);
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

void install_window_keys()
{
    QCoreApplication* app = QCoreApplication::instance();
    const QString name = QStringLiteral("wf_window_keys");
    if (!app || app->findChild<QObject*>(name, Qt::FindDirectChildrenOnly))
        return;
    auto* filter = new WindowKeys(app);
    filter->setObjectName(name);
    app->installEventFilter(filter);
}

}  // namespace wf
