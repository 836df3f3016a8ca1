/*
 * Sends every message box, file choice, text prompt and program end to the installed DialogHandler
 * when there is one, and otherwise shows Qt's own dialogs with Chinese button texts. The handler
 * pointer is the one piece of shared state: set_dialog_handler swaps it and hands back the
 * previous one, and each public call checks it first. The fallback paths parent their dialogs to
 * the owner's top-level window, and the message box is application-modal.
 */
#include "platform/ui/dialogs.h"

#include "platform/ui/translations.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

#include <cstdio>
#include <cstdlib>

namespace wf {

namespace {

// Null until set_dialog_handler installs one; while it is null, every public call here opens a
// real dialog.
DialogHandler* g_handler = nullptr;

// Parents the dialog to the owner's top-level window rather than to the widget itself; a null
// owner gives a dialog with no parent.
QWidget* owner_window(QWidget* owner) { return owner ? owner->window() : nullptr; }

QMessageBox::Icon qt_icon(Icon icon)
{
    switch (icon) {
    case Icon::error: return QMessageBox::Critical;
    case Icon::information: return QMessageBox::Information;
    case Icon::warning: return QMessageBox::Warning;
    case Icon::question: return QMessageBox::Question;
    // Icon::none, and any value outside the listed cases, falls through to NoIcon.
    case Icon::none: break;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons qt_buttons(Buttons buttons)
{
    switch (buttons) {
    case Buttons::ok: return QMessageBox::Ok;
    case Buttons::ok_cancel:
    // Both ok-cancel kinds show the same two buttons; only the default button chosen below
    // differs.
    case Buttons::ok_cancel_default_cancel: return QMessageBox::Ok | QMessageBox::Cancel;
    case Buttons::yes_no: return QMessageBox::Yes | QMessageBox::No;
    case Buttons::yes_no_cancel: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    }
    return QMessageBox::Ok;
}

Answer real_message(QWidget* owner, const QString& text, const QString& title, Icon icon,
                    Buttons buttons)
{
    QMessageBox box(qt_icon(icon), title, text, qt_buttons(buttons), owner_window(owner));
    // Application-modal: every window of the program waits for the answer, as the shop's
    // staff know it from the boxes of the system.
    box.setWindowModality(Qt::ApplicationModal);
    // box.button gives null for a standard button the box does not show, so the loop relabels only
    // the buttons that are present.
    static const struct { QMessageBox::StandardButton button; const char* text; } kTexts[] = {
        {QMessageBox::Ok, "确定"},
        {QMessageBox::Cancel, "取消"},
        {QMessageBox::Yes, "是"},
        {QMessageBox::No, "否"},
    };
    for (const auto& t : kTexts) {
        if (QAbstractButton* b = box.button(t.button))
            b->setText(QString::fromUtf8(t.text));
    }
    // Cancel is the default for ok_cancel_default_cancel, Ok for ok and ok_cancel, and Yes for
    // both yes-no kinds, the same choice default_answer reports.
    box.setDefaultButton(qobject_cast<QPushButton*>(
        box.button(buttons == Buttons::ok_cancel_default_cancel           ? QMessageBox::Cancel
                   : buttons == Buttons::ok || buttons == Buttons::ok_cancel ? QMessageBox::Ok
                                                                            : QMessageBox::Yes)));
    box.exec();
    switch (box.standardButton(box.clickedButton())) {
    case QMessageBox::Ok: return Answer::ok;
    case QMessageBox::Cancel: return Answer::cancel;
    case QMessageBox::Yes: return Answer::yes;
    case QMessageBox::No: return Answer::no;
    default: break;
    }
    // No button was pressed (the box was closed some other way): the escape answer.
    switch (buttons) {
    case Buttons::ok: return Answer::ok;
    // A yes-no box has no Cancel, so closing it counts as No.
    case Buttons::yes_no: return Answer::no;
    case Buttons::ok_cancel:
    case Buttons::ok_cancel_default_cancel:
    case Buttons::yes_no_cancel: return Answer::cancel;
    }
    return Answer::cancel;
}

// What QFileDialog's static functions do, with Qt's own dialog in Chinese (speak_chinese).
QString run_file_dialog(QWidget* owner, const QString& title, const QString& dir, const QString& filter,
                        QFileDialog::AcceptMode mode, QFileDialog::Options options)
{
    QFileDialog dialog(owner_window(owner), title, dir, filter);
    dialog.setAcceptMode(mode);
    // Opening requires an existing file; saving accepts any name, including a new one.
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setOptions(options);
    speak_chinese(&dialog);
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    // The first selected path, or an empty QString if the list is empty.
    return dialog.selectedFiles().value(0);
}

}  // namespace

// The answer of the button real_message makes the default, which is the answer Enter gives there.
Answer default_answer(Buttons buttons)
{
    if (buttons == Buttons::ok_cancel_default_cancel)
        return Answer::cancel;
    return buttons == Buttons::yes_no || buttons == Buttons::yes_no_cancel ? Answer::yes
                                                                           : Answer::ok;
}

// Returns the previous handler so a caller can put it back; passing null restores the real
// dialogs.
DialogHandler* set_dialog_handler(DialogHandler* handler)
{
    DialogHandler* previous = g_handler;
    g_handler = handler;
    return previous;
}

DialogHandler* dialog_handler() { return g_handler; }

Answer show_message(QWidget* owner, const QString& text, const QString& title, Icon icon,
                    Buttons buttons)
{
    // With a handler installed, no Qt box is built and the handler's answer is returned unchanged.
    if (g_handler)
        return g_handler->message(owner, text, title, icon, buttons);
    return real_message(owner, text, title, icon, buttons);
}

QString choose_open_file(QWidget* owner, const QString& title, const QString& dir,
                         const QString& filter)
{
    if (g_handler)
        return g_handler->file(FileDialogKind::open, owner, title, dir, filter);
    return run_file_dialog(owner, title, dir, filter, QFileDialog::AcceptOpen, QFileDialog::Options());
}

QString choose_save_file(QWidget* owner, const QString& title, const QString& dir,
                         const QString& filter, bool confirm_overwrite)
{
    // The handler is not told about confirm_overwrite; only the real dialog uses it, through
    // DontConfirmOverwrite.
    if (g_handler)
        return g_handler->file(FileDialogKind::save, owner, title, dir, filter);
    return run_file_dialog(owner, title, dir, filter, QFileDialog::AcceptSave,
                           confirm_overwrite ? QFileDialog::Options() : QFileDialog::DontConfirmOverwrite);
}

std::optional<QString> ask_text(QWidget* owner, const QString& title, const QString& label,
                                const QString& initial)
{
    if (g_handler)
        return g_handler->text(owner, title, label, initial);
    bool ok = false;
    const QString text =
        QInputDialog::getText(owner_window(owner), title, label, QLineEdit::Normal, initial, &ok);
    // Cancel gives nullopt, so an accepted empty text stays distinct from no answer.
    if (!ok)
        return std::nullopt;
    return text;
}

QString with_cause(const QString& text, const QString& cause)
{
    // The cause goes on its own line after a CRLF, and an empty cause adds nothing.
    return cause.isEmpty() ? text : text + QStringLiteral("\r\n") + cause;
}

void end_program(int code)
{
    // With a handler installed, end_program returns to its caller after the handler runs, so the
    // code after the call still runs.
    if (g_handler) {
        g_handler->end(code);
        return;
    }
    // The system ends the process on the spot, also from inside a modal window's loop; leaving
    // the event loops one by one would run code the caller expects never to run.
    std::fflush(nullptr);
    std::exit(code);
}

}  // namespace wf
