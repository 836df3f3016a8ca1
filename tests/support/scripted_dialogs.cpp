/*
 * Stands in for the program's dialogs during a test. Constructing it installs it as the dialog
 * handler, and each message box, file dialog or text prompt that the code under test opens takes
 * the next queued step, strictly in the order the test queued them. A step of the wrong kind, or
 * no step left, is reported as a failure, and the dialog then gets the buttons' default answer or
 * an empty answer. Every box and every file and text request is recorded for later checks.
 * Destruction restores the previous handler and reports each step left unused.
 */
#include "tests/support/scripted_dialogs.h"

#include "tests/support/test_failure.h"

#include <QTimer>

#include <memory>

namespace wf::test {

namespace {

QString answer_name(Answer a)
{
    switch (a) {
    case Answer::ok: return QStringLiteral("OK");
    case Answer::cancel: return QStringLiteral("Cancel");
    case Answer::yes: return QStringLiteral("Yes");
    case Answer::no: return QStringLiteral("No");
    }
    // Reached only for a value outside the enum's named cases.
    return QString();
}

// Whether the scripted answer is one of the box's buttons; ok_cancel_default_cancel accepts the
// same two answers as ok_cancel.
bool answer_fits(Answer a, Buttons buttons)
{
    switch (buttons) {
    case Buttons::ok: return a == Answer::ok;
    case Buttons::ok_cancel:
    case Buttons::ok_cancel_default_cancel: return a == Answer::ok || a == Answer::cancel;
    case Buttons::yes_no: return a == Answer::yes || a == Answer::no;
    case Buttons::yes_no_cancel: return a == Answer::yes || a == Answer::no || a == Answer::cancel;
    }
    return false;
}

}  // namespace

// The handler in place before is kept so that destruction can reinstall it.
ScriptedDialogs::ScriptedDialogs() : previous_(set_dialog_handler(this)) {}

ScriptedDialogs::~ScriptedDialogs()
{
    set_dialog_handler(previous_);
    // Runs after the handler is restored, so any leftover steps become a single failure that lists
    // them in queue order.
    verify_done();
}

ScriptedDialogs& ScriptedDialogs::answer(Answer answer)
{
    queue_.append({Kind::message, answer, std::nullopt, std::nullopt});
    return *this;
}

ScriptedDialogs& ScriptedDialogs::expect(const QString& text, Answer answer)
{
    queue_.append({Kind::message, answer, text, std::nullopt});
    return *this;
}

ScriptedDialogs& ScriptedDialogs::real_box(const QString& text)
{
    // Answer::ok is only a filler here; message() returns whatever the user picks in the real box.
    Step step{Kind::message, Answer::ok, text, std::nullopt};
    step.real = true;
    queue_.append(step);
    return *this;
}

ScriptedDialogs& ScriptedDialogs::open_file(const QString& path)
{
    queue_.append({Kind::open_file, Answer::ok, std::nullopt, path});
    return *this;
}

ScriptedDialogs& ScriptedDialogs::save_file(const QString& path)
{
    queue_.append({Kind::save_file, Answer::ok, std::nullopt, path});
    return *this;
}

ScriptedDialogs& ScriptedDialogs::text_input(const QString& text)
{
    queue_.append({Kind::text, Answer::ok, std::nullopt, text});
    return *this;
}

ScriptedDialogs& ScriptedDialogs::cancel_text_input()
{
    // A cancelled prompt carries no value, so text() returns nullopt for it.
    queue_.append({Kind::text, Answer::cancel, std::nullopt, std::nullopt});
    return *this;
}

QString ScriptedDialogs::describe(const Step& step)
{
    switch (step.kind) {
    case Kind::message:
        if (step.real)
            return QStringLiteral("real message box \"%1\"").arg(*step.expected_text);
        return QStringLiteral("message box answered %1%2")
            .arg(answer_name(step.answer),
                 step.expected_text ? QStringLiteral(" (expected \"%1\")").arg(*step.expected_text)
                                    : QString());
    // open_file and save_file steps always carry a path as their value.
    case Kind::open_file: return QStringLiteral("open-file dialog -> \"%1\"").arg(*step.value);
    case Kind::save_file: return QStringLiteral("save-file dialog -> \"%1\"").arg(*step.value);
    case Kind::text:
        return step.value ? QStringLiteral("text prompt -> \"%1\"").arg(*step.value)
                          : QStringLiteral("text prompt -> cancelled");
    }
    return QString();
}

// Only the front step is examined, with no search further down the queue. On a mismatch the step
// stays queued, so verify_done later lists it as well.
std::optional<ScriptedDialogs::Step> ScriptedDialogs::take(Kind kind, const QString& what)
{
    if (queue_.isEmpty()) {
        report_failure(QStringLiteral("unexpected %1 (no scripted answer left)").arg(what));
        return std::nullopt;
    }
    if (queue_.front().kind != kind) {
        report_failure(QStringLiteral("unexpected %1; the next scripted answer is for a %2")
                           .arg(what, describe(queue_.front())));
        return std::nullopt;
    }
    return queue_.takeFirst();
}

void ScriptedDialogs::verify_done()
{
    if (queue_.isEmpty())
        return;
    QStringList left;
    for (const Step& s : queue_)
        left << describe(s);
    // Cleared so that a later call reports nothing more.
    queue_.clear();
    report_failure(QStringLiteral("scripted answers never used: %1").arg(left.join(QStringLiteral("; "))));
}

const ScriptedDialogs::Box& ScriptedDialogs::box(int i, const char* file, int line) const
{
    if (i >= 0 && i < boxes_.size())
        return boxes_.at(i);
    // A default Box is returned after the failure so that the caller still gets a reference.
    static const Box none;
    report_failure(QStringLiteral("message box %1 was asked for, but %2 were shown: %3")
                       .arg(i)
                       .arg(boxes_.size())
                       .arg(box_texts().join(QStringLiteral(" | "))),
                   file, line);
    return none;
}

const ScriptedDialogs::Box& ScriptedDialogs::last_box(const char* file, int line) const
{
    // With no boxes shown this asks for index -1, which box() reports as a failure naming 0 shown.
    return box(int(boxes_.size()) - 1, file, line);
}

QStringList ScriptedDialogs::box_texts() const
{
    QStringList texts;
    for (const Box& b : boxes_)
        texts << b.text;
    return texts;
}

Answer ScriptedDialogs::message(QWidget* owner, const QString& text, const QString& title,
                                Icon icon, Buttons buttons)
{
    // The box starts with the buttons' default answer and keeps it when no step comes or the
    // scripted answer is not a button. A text mismatch is reported, but the step's answer is still
    // used.
    Box box{owner, owner != nullptr, text, title, icon, buttons, default_answer(buttons)};
    const QString what = QStringLiteral("message box \"%1\" titled \"%2\"").arg(text, title);
    if (std::optional<Step> step = take(Kind::message, what)) {
        if (step->expected_text && *step->expected_text != text)
            report_failure(QStringLiteral("message box shows \"%1\", expected \"%2\"")
                               .arg(text, *step->expected_text));
        if (step->real) {
            box.answer = real_message(owner, text, title, icon, buttons);
        } else if (!answer_fits(step->answer, buttons))
            report_failure(QStringLiteral("scripted answer %1 is not a button of %2")
                               .arg(answer_name(step->answer), what));
        else
            box.answer = step->answer;
    }
    // Appended whether or not a step matched, so box() indices count every box shown.
    boxes_.append(box);
    return box.answer;
}

QString ScriptedDialogs::file(FileDialogKind kind, QWidget* owner, const QString& title,
                              const QString& dir, const QString& filter)
{
    FileRequest request{kind, owner, title, dir, filter, QString()};
    const bool open = kind == FileDialogKind::open;
    const QString what =
        QStringLiteral("%1 dialog \"%2\"").arg(open ? QStringLiteral("open-file") : QStringLiteral("save-file"), title);
    // With no matching step the answer stays an empty string.
    if (std::optional<Step> step = take(open ? Kind::open_file : Kind::save_file, what))
        request.answer = *step->value;
    files_.append(request);
    return request.answer;
}

std::optional<QString> ScriptedDialogs::text(QWidget* owner, const QString& title,
                                             const QString& label, const QString& initial)
{
    TextRequest request{owner, title, label, initial, std::nullopt};
    if (std::optional<Step> step = take(Kind::text, QStringLiteral("text prompt \"%1\"").arg(title)))
        request.answer = step->value;
    texts_.append(request);
    return request.answer;
}

Answer ScriptedDialogs::real_message(QWidget* owner, const QString& text, const QString& title, Icon icon,
                                     Buttons buttons)
{
    // show_message shows the real box when no handler is installed. This guard comes back as
    // soon as the box's own event loop runs, so that the boxes opened meanwhile stay scripted.
    set_dialog_handler(nullptr);
    // Shared so that the timer's lambda, which may run after this function returns, can still tell
    // whether the box has returned; once it has, the lambda does nothing.
    auto returned = std::make_shared<bool>(false);
    QTimer::singleShot(0, [this, returned] {
        if (!*returned)
            set_dialog_handler(this);
    });
    const Answer answer = show_message(owner, text, title, icon, buttons);
    *returned = true;
    // Reinstalled here as well, for the case where the box returned before its event loop ran the
    // timer.
    set_dialog_handler(this);
    return answer;
}

// Each code is only recorded, in call order.
void ScriptedDialogs::end(int code) { end_codes_.append(code); }

}  // namespace wf::test
