/*
 * Test helpers for real widgets: one lasting QApplication, a watchdog that closes and reports
 * modal windows left open, a driver that runs an action on the next new modal window from inside
 * its event loop, and typing through a committed input-method event. Both timers fire only while
 * an event loop turns.
 */
#include "tests/support/widget_helpers.h"

#include "tests/support/test_failure.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QInputMethodEvent>
#include <QLineEdit>

namespace wf::test {

QApplication* ensure_application()
{
    // An application already made, such as QtTest's, is returned as it is.
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        return app;
    // These are static because QApplication keeps references to argc and argv for its whole life.
    static int argc = 1;
    static char name[] = "wf_test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return app;
}

namespace {

QString describe(QWidget* w)
{
    return QStringLiteral("%1 \"%2\" (%3)")
        .arg(QString::fromLatin1(w->metaObject()->className()), w->windowTitle(), w->objectName());
}

}  // namespace

ModalWatchdog::ModalWatchdog(int seconds)
{
    timer_.setSingleShot(true);
    QObject::connect(&timer_, &QTimer::timeout, [this] { check(); });
    timer_.start(seconds * 1000);
}

ModalWatchdog::~ModalWatchdog() { timer_.stop(); }

void ModalWatchdog::check()
{
    // A bounded loop: a window that refuses to close must not keep the watchdog spinning.
    for (int i = 0; i < 20; ++i) {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            break;
        ++closed_;
        report_failure(QStringLiteral("modal window left open: %1").arg(describe(modal)));
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else if (!modal->close())
            modal->hide();
    }
    // Re-armed at 100 ms, so after the first check it keeps closing new modal windows until it is
    // destroyed.
    timer_.start(100);
}

ModalDriver::ModalDriver(std::function<void(QWidget*)> action, int timeout_ms)
    : action_(std::move(action)), before_(QApplication::activeModalWidget()), timeout_ms_(timeout_ms)
{
    elapsed_.start();
    QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
    // A zero interval polls at the next event-loop turn; after that it polls every 10 ms until the
    // timeout.
    timer_.start(0);
}

ModalDriver::~ModalDriver()
{
    timer_.stop();
    if (!finished_)
        report_failure(QStringLiteral("ModalDriver: no modal window opened"));
}

void ModalDriver::cancel()
{
    timer_.stop();
    finished_ = true;
}

void ModalDriver::poll()
{
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && modal != before_.data()) {
        timer_.stop();
        // finished_ is set first, so the destructor reports nothing once the action has run.
        finished_ = true;
        done_ = true;
        action_(modal);
        return;
    }
    if (elapsed_.elapsed() > timeout_ms_) {
        timer_.stop();
        finished_ = true;
        report_failure(QStringLiteral("ModalDriver: no modal window opened within %1 ms").arg(timeout_ms_));
        return;
    }
    timer_.start(10);
}

void type_text(QWidget* widget, const QString& text)
{
    if (!widget)
        return;
    QWidget* target = widget;
    // An editable combo box's line edit takes priority over any focus proxy.
    if (auto* combo = qobject_cast<QComboBox*>(widget); combo && combo->lineEdit())
        target = combo->lineEdit();
    else if (widget->focusProxy())
        target = widget->focusProxy();
    QInputMethodEvent event;
    event.setCommitString(text);
    QCoreApplication::sendEvent(target, &event);
}

}  // namespace wf::test
