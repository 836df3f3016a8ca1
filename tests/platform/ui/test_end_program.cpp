// end_program in the running program: the process ends at once with the code.
#include "platform/ui/dialogs.h"

#include <cstdio>

#include <gtest/gtest.h>

TEST(EndProgram, EndsTheProcessWithTheCode)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (int code : {0, 3}) {
        EXPECT_EXIT(
            {
                wf::set_dialog_handler(nullptr);
                wf::end_program(code);
                std::fprintf(stderr, "still running\n");
                std::_Exit(99);
            },
            ::testing::ExitedWithCode(code), "^$");
    }
}
