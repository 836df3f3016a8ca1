#pragma once
// Helpers for tests that drive real windows offscreen.
#include <QElapsedTimer>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>

class QApplication;
class QWidget;

namespace wf::test {

// The QApplication of a GoogleTest executable (QtTest's QTEST_MAIN makes its own): created on
// the first call, kept to the end of the process.
QApplication* ensure_application();

// Closes any modal window still open `seconds` after it was armed, and every one that opens
// after that while it lives, and fails the test for each: a forgotten modal never hangs a test.
class ModalWatchdog {
public:
    explicit ModalWatchdog(int seconds = 10);
    ~ModalWatchdog();
    ModalWatchdog(const ModalWatchdog&) = delete;
    ModalWatchdog& operator=(const ModalWatchdog&) = delete;
    int closed() const { return closed_; }

private:
    void check();
    QTimer timer_;
    int closed_ = 0;
};

// Runs action on the next modal window to open (one that was not already the active modal
// window when the driver was made), from inside its event loop: arm the driver, then do what
// opens the modal window. Fails the test when no modal window has opened within timeout_ms,
// or when the driver is destroyed before it ran.
class ModalDriver {
public:
    explicit ModalDriver(std::function<void(QWidget* modal)> action, int timeout_ms = 5000);
    ~ModalDriver();
    ModalDriver(const ModalDriver&) = delete;
    ModalDriver& operator=(const ModalDriver&) = delete;
    bool done() const { return done_; }
    void cancel();  // no action, no failure

private:
    void poll();
    std::function<void(QWidget*)> action_;
    QPointer<QWidget> before_;
    QTimer timer_;
    QElapsedTimer elapsed_;
    int timeout_ms_;
    bool done_ = false;
    bool finished_ = false;
};

// Types text (Chinese included) into a widget the way an input method does: one
// QInputMethodEvent with the text as commit string. An editable combo box gets it in its line
// edit; a widget with a focus proxy in that proxy.
void type_text(QWidget* widget, const QString& text);

}  // namespace wf::test
