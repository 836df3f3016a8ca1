/*
 * Keeps the monotonic time of the last user input, taken by an event filter on the whole
 * application, and on every timer round hands the time since then to the idle handler. Two other
 * things also restart the idle time: a timer round that comes late, because the event loop was
 * busy, and a change of clock. The filter only looks at events and passes every one on. The
 * handler gets no other state than the idle milliseconds.
 */
#include "app/shell/idle_watcher.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>

namespace wf {

IdleWatcher::IdleWatcher(IdleHandler on_idle, QObject* parent, int interval_ms)
    : QObject(parent), on_idle_(std::move(on_idle))
{
    // Idle time is counted from construction, so a new watcher first reports about 0 and not the
    // time since the clock's zero.
    last_input_ = now();
    // Without an application object no input is ever seen, so the idle time just grows from
    // construction.
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(this);
    timer_.setInterval(interval_ms);
    connect(&timer_, &QTimer::timeout, this, &IdleWatcher::on_timer);
    timer_.start();
    // Started together with the timer so that the first on_timer measures from here.
    since_timer_.start();
}

IdleWatcher::~IdleWatcher()
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

void IdleWatcher::set_clock(MonotonicClock clock)
{
    clock_ = std::move(clock);
    // The new clock's values cannot be compared with the old last_input_, so the idle start is
    // taken again from the new clock.
    last_input_ = now();
}

long long IdleWatcher::now() const
{
    if (clock_)
        return clock_();
    return QDeadlineTimer::current().deadline();
}

long long IdleWatcher::idle_ms() const { return now() - last_input_; }

void IdleWatcher::tick()
{
    if (on_idle_)
        on_idle_(idle_ms());
}

// Example: with a 1000 ms interval, a round measured at 2500 ms is more than 2000, so last_input_
// moves to now and tick reports about 0.
void IdleWatcher::on_timer()
{
    // The timer came round more than a second late: the event loop was held up meanwhile, so
    // the program was busy, not idle, and the idle time starts now.
    if (since_timer_.restart() > timer_.interval() + 1000)
        last_input_ = now();
    tick();
}

bool IdleWatcher::is_user_input(QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::InputMethod:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseMove:
        return true;
    default:
        return false;
    }
}

bool IdleWatcher::eventFilter(QObject* watched, QEvent* event)
{
    if (is_user_input(event->type()))
        last_input_ = now();
    // Returning false lets every event, input or not, go on to its target.
    return false;
}

}  // namespace wf
