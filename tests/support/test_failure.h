#pragma once
// Reporting a test failure from code that is not itself a test function (a dialog handler, a
// watchdog timer, a destructor): it goes to the running GoogleTest or QtTest test. Outside any
// test it ends the process, so nothing passes unnoticed.
#include <QString>
#include <QStringList>

namespace wf::test {

void report_failure(const QString& message, const char* file = __builtin_FILE(),
                    int line = __builtin_LINE());

// While one lives, failures are collected here instead of failing the test; for testing the
// test support itself.
class FailureCapture {
public:
    FailureCapture();
    ~FailureCapture();
    FailureCapture(const FailureCapture&) = delete;
    FailureCapture& operator=(const FailureCapture&) = delete;
    const QStringList& messages() const { return messages_; }

private:
    friend void report_failure(const QString&, const char*, int);
    QStringList messages_;
    FailureCapture* previous_;
};

}  // namespace wf::test
