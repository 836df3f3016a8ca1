/*
 * Routes failures from support code to the innermost live FailureCapture first, then the running
 * GoogleTest test, then the running QtTest function; with none of these, it prints file, line and
 * message to stderr and aborts.
 */
#include "tests/support/test_failure.h"

#include <QTest>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace wf::test {

namespace {
FailureCapture* g_capture = nullptr;
}

// Captures form a stack, so they must be destroyed in reverse order of creation.
FailureCapture::FailureCapture() : previous_(g_capture) { g_capture = this; }
FailureCapture::~FailureCapture() { g_capture = previous_; }

void report_failure(const QString& message, const char* file, int line)
{
    if (g_capture) {
        g_capture->messages_.append(message);
        return;
    }
    if (::testing::UnitTest::GetInstance()->current_test_info()) {
        ADD_FAILURE_AT(file, line) << message.toStdString();
        return;
    }
    if (QTest::currentTestFunction()) {
        QTest::qFail(message.toUtf8().constData(), file, line);
        return;
    }
    std::fprintf(stderr, "%s:%d: test failure outside a test: %s\n", file, line,
                 message.toUtf8().constData());
    std::abort();
}

}  // namespace wf::test
