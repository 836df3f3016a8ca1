#pragma once
// The one place where the program shows message boxes, file dialogs and the text prompt, and the
// one way it ends itself. Everything goes through a DialogHandler: none installed means the real
// Qt dialogs; tests install a scripted one (tests/support) so no box ever blocks a test.
#include <QString>

#include <optional>

class QWidget;

namespace wf {

enum class Icon {
    none,
    error,
    stop = error,  // the "stop" icon is the error icon
    information,
    warning,
    question,
};

// ok_cancel_default_cancel: OK and Cancel with Cancel as the default button (Enter cancels), for
// questions whose OK cannot be undone.
enum class Buttons { ok, ok_cancel, yes_no, yes_no_cancel, ok_cancel_default_cancel };

enum class Answer { ok, cancel, yes, no };

enum class FileDialogKind { open, save };

// The answer a box gives when it is closed without a choice being scripted: its first button
// (OK or Yes), the one Enter presses.
Answer default_answer(Buttons buttons);

// Shows a message box, modal to the whole program (the owner's window stays blocked as well),
// centred on the owner's window when there is one. owner may be null. Buttons read "确定",
// "取消", "是", "否". Closing the box by its title bar gives Cancel when the box has one,
// otherwise No for yes/no boxes and OK for OK boxes.
Answer show_message(QWidget* owner, const QString& text, const QString& title,
                    Icon icon = Icon::information, Buttons buttons = Buttons::ok);

// A window's fixed message, then the short Chinese cause on a line of its own when there is one:
// the one way every failure message names its cause.
QString with_cause(const QString& text, const QString& cause);

// File dialogs. filter uses Qt's syntax ("模板文件 (*.db);;所有文件 (*)"); dir may name a
// folder or a proposed file. The result is the chosen path, empty when the user cancelled.
QString choose_open_file(QWidget* owner, const QString& title, const QString& dir = QString(),
                         const QString& filter = QString());
// confirm_overwrite false: the caller asks its own question when the chosen file exists.
QString choose_save_file(QWidget* owner, const QString& title, const QString& dir = QString(),
                         const QString& filter = QString(), bool confirm_overwrite = true);

// A one-line text prompt; no value when the user cancelled.
std::optional<QString> ask_text(QWidget* owner, const QString& title, const QString& label,
                                const QString& initial = QString());

// Ends the program with the exit code at once, from wherever it is called (nested event loops
// included). Under a test handler it only records the code and returns, so callers return
// right after calling it.
void end_program(int code);

class DialogHandler {
public:
    virtual ~DialogHandler() = default;
    virtual Answer message(QWidget* owner, const QString& text, const QString& title, Icon icon,
                           Buttons buttons) = 0;
    virtual QString file(FileDialogKind kind, QWidget* owner, const QString& title,
                         const QString& dir, const QString& filter) = 0;
    virtual std::optional<QString> text(QWidget* owner, const QString& title, const QString& label,
                                        const QString& initial) = 0;
    virtual void end(int code) = 0;
};

// Installs the handler every dialog and end_program go through (null: the real ones) and
// returns the previous one. Main thread only.
DialogHandler* set_dialog_handler(DialogHandler* handler);
DialogHandler* dialog_handler();

}  // namespace wf
