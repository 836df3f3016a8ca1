// Compiled into every test executable that links wf_test_support: outside a ScriptedDialogs,
// a message box, file dialog, text prompt or end_program fails the running test and answers
// its default, so a test can neither block on a box nor end the process and pass.
#include "platform/ui/dialogs.h"
#include "tests/support/test_failure.h"

namespace {

class StrictDialogs : public wf::DialogHandler {
public:
    wf::Answer message(QWidget*, const QString& text, const QString& title, wf::Icon,
                       wf::Buttons buttons) override
    {
        wf::test::report_failure(
            QStringLiteral("message box \"%1\" titled \"%2\" outside a ScriptedDialogs").arg(text, title));
        return wf::default_answer(buttons);
    }
    QString file(wf::FileDialogKind, QWidget*, const QString& title, const QString&,
                 const QString&) override
    {
        wf::test::report_failure(QStringLiteral("file dialog \"%1\" outside a ScriptedDialogs").arg(title));
        return QString();
    }
    std::optional<QString> text(QWidget*, const QString& title, const QString&,
                                const QString&) override
    {
        wf::test::report_failure(QStringLiteral("text prompt \"%1\" outside a ScriptedDialogs").arg(title));
        return std::nullopt;
    }
    void end(int code) override
    {
        wf::test::report_failure(
            QStringLiteral("end_program(%1) outside a ScriptedDialogs").arg(code));
    }
};

StrictDialogs g_strict;
const bool g_installed = (wf::set_dialog_handler(&g_strict), true);

}  // namespace
