#pragma once
// Stands in for the forms toolkit's idle event: watches the application for user input and, on a
// timer, reports how long the program has been idle (milliseconds since the last user input, or
// since the event loop was last held up by work of its own, such as a long query: the program
// idles only once that is done).
#include <QElapsedTimer>
#include <QEvent>
#include <QObject>
#include <QTimer>

#include <functional>

namespace wf {

class IdleWatcher : public QObject {
public:
    using IdleHandler = std::function<void(long long idle_ms)>;
    using MonotonicClock = std::function<long long()>;  // milliseconds, never going back

    // Watches the whole application while it lives; calls on_idle every interval_ms.
    IdleWatcher(IdleHandler on_idle, QObject* parent, int interval_ms = 1000);
    ~IdleWatcher() override;

    // Tests replace the clock so that no test has to wait; resets the idle start.
    void set_clock(MonotonicClock clock);
    long long idle_ms() const;
    // One idle report now (the timer calls it too).
    void tick();

    static bool is_user_input(QEvent::Type type);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    long long now() const;
    void on_timer();

    IdleHandler on_idle_;
    MonotonicClock clock_;
    long long last_input_ = 0;
    QTimer timer_;
    QElapsedTimer since_timer_;  // real time since the timer last came round
};

}  // namespace wf
