// Under GoogleTest, the failures of the dialog seam reach the running test.
#include "platform/ui/dialogs.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/support/widget_helpers.h"

#include <QApplication>
#include <QLineEdit>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

TEST(FailureReporting, AnUnexpectedBoxFailsTheTest)
{
    // EXPECT_NONFATAL_FAILURE wants exactly one non-fatal failure, so the EXPECT_EQ inside must
    // pass: an unscripted box is reported as a failure and still answers yes.
    EXPECT_NONFATAL_FAILURE(
        {
            wf::test::ScriptedDialogs dialogs;
            EXPECT_EQ(wf::show_message(nullptr, "意外", "错误", wf::Icon::error, wf::Buttons::yes_no),
                      wf::Answer::yes);
        },
        "unexpected message box");
}

TEST(FailureReporting, LeftoverAnswersFailTheTest)
{
    // The queued answer that nothing asked for is reported when the ScriptedDialogs object leaves
    // the block.
    EXPECT_NONFATAL_FAILURE(
        {
            wf::test::ScriptedDialogs dialogs;
            dialogs.answer(wf::Answer::no);
        },
        "never used");
}

TEST(FailureReporting, DialogsOutsideAGuardFailTheTest)
{
    // Reaching the next line shows that, outside a ScriptedDialogs scope, end_program reports a
    // failure naming its code and returns.
    EXPECT_NONFATAL_FAILURE(wf::end_program(0), "end_program(0)");
    EXPECT_NONFATAL_FAILURE(wf::choose_save_file(nullptr, "导出"), "导出");
}

TEST(FailureReporting, WidgetsNeedOnlyEnsureApplication)
{
    // A second call hands back the same application, so tests may call it freely.
    QApplication* app = wf::test::ensure_application();
    ASSERT_NE(app, nullptr);
    EXPECT_EQ(wf::test::ensure_application(), app);
    QLineEdit edit;
    wf::test::type_text(&edit, "王五");
    EXPECT_EQ(edit.text(), QString("王五"));
}
