#include "app/widgets/numeric_edit.h"

#include "platform/text/text.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QGroupBox>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

namespace wf {

namespace {

const char* const kFilterName = "wf_numeric_edit_style";

}  // namespace

bool is_paste_action(const QAction* action)
{
    // The edit's standard menu names its paste item with QLineEdit's own translation.
    static const QString paste = QCoreApplication::translate("QLineEdit", "&Paste");
    return action && (action->objectName() == QLatin1String("edit-paste") ||
                      (!action->isSeparator() && action->text().startsWith(paste)));
}

namespace {

void selection(const QLineEdit* edit, int& start, int& end)
{
    if (edit->hasSelectedText()) {
        start = edit->selectionStart();
        end = edit->selectionEnd();
    } else {
        start = end = edit->cursorPosition();
    }
}

bool accepted_now(const QLineEdit* edit, QChar ch)
{
    int start = 0, end = 0;
    selection(edit, start, end);
    return numeric_char_accepted(edit->text(), start, end, ch);
}

bool key_refused(const QLineEdit* edit, const QKeyEvent* ke, bool check_chars)
{
    if (ke->matches(QKeySequence::Paste))
        return true;
    if (!check_chars)
        return false;
    // The character the key produces; Ctrl+letter stands for its control character, which
    // the filter drops (so Ctrl+C and Ctrl+V do nothing here).
    QChar ch;
    const int key = ke->key();
    if ((ke->modifiers() & Qt::ControlModifier) && key >= Qt::Key_A && key <= Qt::Key_Z)
        ch = QChar(key - Qt::Key_A + 1);
    else if (key == Qt::Key_Backspace)
        ch = QChar(8);
    else if (key == Qt::Key_Tab)
        ch = QChar(9);
    else if (key == Qt::Key_Return || key == Qt::Key_Enter)
        ch = QChar(13);
    else {
        // Cursor keys, Home, End, and the keys whose text is a control character that the
        // edit never inserts (Delete is 0x7f on X11, Escape 0x1b): nothing to filter. They
        // keep their function, and Escape still ends a grid edit.
        const QString text = ke->text();
        if (text.isEmpty() || text.at(0).unicode() < 0x20 || text.at(0).unicode() == 0x7f)
            return false;
        ch = text.at(0);
    }
    return !accepted_now(edit, ch);
}

bool input_method(QLineEdit* edit, QInputMethodEvent* ie, bool check_chars)
{
    if (!check_chars || ie->commitString().isEmpty())
        return false;
    // Committed text goes through the same rule as typed characters, one at a time.
    const QString commit = ie->commitString();
    for (QChar ch : commit) {
        if (accepted_now(edit, ch))
            edit->insert(QString(ch));
    }
    return true;
}

void context_menu(QLineEdit* edit, QContextMenuEvent* ce)
{
    QPointer<QMenu> menu = edit->createStandardContextMenu();
    if (!menu)
        return;
    for (QAction* action : menu->actions()) {
        if (is_paste_action(action))
            action->setEnabled(false);
    }
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(ce->globalPos());
}

// The filter is a child of the edit, so it lives exactly as long as the edit does.
class NumericEditFilter : public QObject {
public:
    explicit NumericEditFilter(QLineEdit* edit) : QObject(edit), edit_(edit)
    {
        setObjectName(kFilterName);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != edit_)
            return false;
        if (event->type() == QEvent::Paint) {
            // Let the edit paint itself first, so that its background does not cover the line.
            static_cast<QObject*>(edit_)->event(event);
            paint_underline();
            return true;
        }
        return numeric_input_filter(edit_, event, filter_applies());
    }

private:
    // The filter applies to every parent except a group box, where any text may be typed.
    bool filter_applies() const { return qobject_cast<QGroupBox*>(edit_->parentWidget()) == nullptr; }

    void paint_underline()
    {
        QPainter painter(edit_);
        painter.setPen(QPen(QColor(96, 96, 96), 1));
        const int h = edit_->height();
        painter.drawLine(0, h - 1, edit_->width(), h - 1);
    }

    QLineEdit* edit_;
};

}  // namespace

bool numeric_input_filter(QLineEdit* edit, QEvent* event, bool check_chars)
{
    switch (event->type()) {
    case QEvent::KeyPress:
        return key_refused(edit, static_cast<QKeyEvent*>(event), check_chars);
    case QEvent::ShortcutOverride:
        // A paste shortcut must reach keyPress (and be refused there), not an application action.
        if (static_cast<QKeyEvent*>(event)->matches(QKeySequence::Paste)) {
            event->accept();
            return true;
        }
        return false;
    case QEvent::InputMethod:
        return input_method(edit, static_cast<QInputMethodEvent*>(event), check_chars);
    case QEvent::ContextMenu:
        context_menu(edit, static_cast<QContextMenuEvent*>(event));
        return true;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
        // The middle button pastes the selection clipboard on X11.
        return static_cast<QMouseEvent*>(event)->button() == Qt::MiddleButton;
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        event->ignore();
        return true;
    default:
        return false;
    }
}

bool numeric_char_accepted(const QString& text, int sel_start, int sel_end, QChar ch)
{
    const char16_t c = ch.unicode();
    const bool control_key = c == 8 || c == 9 || c == 13;
    if (!(c >= u'0' && c <= u'9') && !control_key && c != u'-' && c != u'.')
        return false;
    const QByteArray bytes = to_gbk(text);
    const int dot = bytes.indexOf('.');
    if (dot < 0)
        return true;
    if (c == u'.')
        return false;  // never a second decimal point
    const int p = dot + 1;  // 1-based byte position of the point
    const int caret = gbk_length(text.left(sel_end));  // the caret as a byte position
    if (bytes.size() - p >= 2 && sel_start == sel_end && !control_key && caret >= p)
        return false;  // two decimals already, and the caret stands after the point
    return true;
}

void apply_numeric_edit_style(QLineEdit* edit)
{
    if (!edit || has_numeric_edit_style(edit))
        return;
    edit->setFrame(false);
    edit->setAcceptDrops(false);
    edit->installEventFilter(new NumericEditFilter(edit));
    edit->update();
}

bool has_numeric_edit_style(const QLineEdit* edit)
{
    return edit && edit->findChild<QObject*>(kFilterName, Qt::FindDirectChildrenOnly) != nullptr;
}

}  // namespace wf
