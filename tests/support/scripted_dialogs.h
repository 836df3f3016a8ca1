#pragma once
// Scripted answers for every message box, file dialog, text prompt and end_program of the code
// under test. While a ScriptedDialogs lives it answers them from its queue, in order, and
// records what was shown. A box that the queue does not expect (queue empty, or the next
// answer is for another kind of dialog) fails the test and gets its default answer (the first
// button; a cancelled file dialog or prompt) instead of blocking. end_program only records its
// code. The destructor fails the test when answers are left over, so nothing leaks into the
// next test.
//
// In every test executable that links wf_test_support, the dialogs outside a ScriptedDialogs
// fail the test the same way (end_program included), so no test ever blocks or exits.
#include "platform/ui/dialogs.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

namespace wf::test {

class ScriptedDialogs : public DialogHandler {
public:
    struct Box {
        QPointer<QWidget> owner;
        bool had_owner = false;
        QString text;
        QString title;
        Icon icon = Icon::none;
        Buttons buttons = Buttons::ok;
        Answer answer = Answer::ok;
    };
    struct FileRequest {
        FileDialogKind kind = FileDialogKind::open;
        QPointer<QWidget> owner;
        QString title;
        QString dir;
        QString filter;
        QString answer;
    };
    struct TextRequest {
        QPointer<QWidget> owner;
        QString title;
        QString label;
        QString initial;
        std::optional<QString> answer;
    };

    ScriptedDialogs();
    ~ScriptedDialogs() override;
    ScriptedDialogs(const ScriptedDialogs&) = delete;
    ScriptedDialogs& operator=(const ScriptedDialogs&) = delete;

    // The queue, answered in order.
    ScriptedDialogs& answer(Answer answer);                                // next message box
    ScriptedDialogs& expect(const QString& text, Answer answer = Answer::ok);  // ... showing text
    // The next message box, showing text, is the real QMessageBox with its own event loop, for a
    // path where a box opens from a widget's signal: what that loop does meanwhile is seen. Close
    // it from inside its loop (a ModalDriver clicking a button); it is recorded with the answer
    // given. While it is open the guard answers every other box as before.
    ScriptedDialogs& real_box(const QString& text);
    ScriptedDialogs& open_file(const QString& path);  // next open dialog; empty = cancelled
    ScriptedDialogs& save_file(const QString& path);  // next save dialog; empty = cancelled
    ScriptedDialogs& text_input(const QString& text);  // next text prompt: OK with text
    ScriptedDialogs& cancel_text_input();              // next text prompt: cancelled

    int pending() const { return int(queue_.size()); }
    // Fails the test when answers are left over, and forgets them.
    void verify_done();

    // What was shown, in order.
    const QList<Box>& boxes() const { return boxes_; }
    // Box i (from 0), or the last one. When there is no such box the test fails here, with the
    // texts that were shown, and an empty box comes back instead of a crash.
    const Box& box(int i, const char* file = __builtin_FILE(), int line = __builtin_LINE()) const;
    const Box& last_box(const char* file = __builtin_FILE(), int line = __builtin_LINE()) const;
    QStringList box_texts() const;
    const QList<FileRequest>& file_requests() const { return files_; }
    const QList<TextRequest>& text_requests() const { return texts_; }
    const QList<int>& end_codes() const { return end_codes_; }

    // DialogHandler
    Answer message(QWidget* owner, const QString& text, const QString& title, Icon icon,
                   Buttons buttons) override;
    QString file(FileDialogKind kind, QWidget* owner, const QString& title, const QString& dir,
                 const QString& filter) override;
    std::optional<QString> text(QWidget* owner, const QString& title, const QString& label,
                                const QString& initial) override;
    void end(int code) override;

private:
    enum class Kind { message, open_file, save_file, text };
    struct Step {
        Kind kind;
        Answer answer = Answer::ok;
        std::optional<QString> expected_text;
        std::optional<QString> value;
        bool real = false;
    };
    static QString describe(const Step& step);
    std::optional<Step> take(Kind kind, const QString& what);
    Answer real_message(QWidget* owner, const QString& text, const QString& title, Icon icon,
                        Buttons buttons);

    QList<Step> queue_;
    QList<Box> boxes_;
    QList<FileRequest> files_;
    QList<TextRequest> texts_;
    QList<int> end_codes_;
    DialogHandler* previous_;
};

}  // namespace wf::test
