/*
 * SIGTERM and SIGHUP handlers write the signal number as one byte into a non-blocking pipe. A
 * QSocketNotifier owned by the application watches the read end, drains it on the main thread and
 * then calls on_signal. The handlers are set up once per process, and the notifier once per
 * application, found again by its object name.
 */
#include "platform/ui/end_signals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace wf {

namespace {

int g_pipe[2] = {-1, -1};

extern "C" void note_end_signal(int signal)
{
    const int saved = errno;
    const char note = char(signal);
    // Non-blocking: when the pipe is full a note is already waiting.
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &note, 1);
    errno = saved;
}

bool install_handlers()
{
    // The static initialiser runs once, so a failure is remembered and later calls return false
    // without retrying.
    static const bool installed = [] {
        if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
            return false;
        struct sigaction action = {};
        action.sa_handler = note_end_signal;
        sigemptyset(&action.sa_mask);
        // SA_RESTART resumes system calls the signal interrupted instead of failing them with
        // EINTR.
        action.sa_flags = SA_RESTART;
        return ::sigaction(SIGTERM, &action, nullptr) == 0 && ::sigaction(SIGHUP, &action, nullptr) == 0;
    }();
    return installed;
}

}  // namespace

bool close_on_end_signals(std::function<void()> on_signal)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || !install_handlers())
        return false;
    const QString name = QStringLiteral("wf_end_signals");
    // This application already has a reader, so the on_signal passed now is dropped.
    if (app->findChild<QSocketNotifier*>(name, Qt::FindDirectChildrenOnly))
        return true;
    auto* reader = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, app);
    reader->setObjectName(name);
    QObject::connect(reader, &QSocketNotifier::activated, app, [on_signal = std::move(on_signal)] {
        char notes[64];
        // Draining every waiting note makes signals that arrive together call on_signal once. The
        // read stops when the pipe is empty, because it does not block.
        while (::read(g_pipe[0], notes, sizeof notes) > 0) {
        }
        if (on_signal)
            on_signal();
    });
    return true;
}

}  // namespace wf
