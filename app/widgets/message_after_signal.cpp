#include "app/widgets/message_after_signal.h"

#include "app/widgets/query_failure.h"

#include <QCoreApplication>
#include <QList>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace wf {

namespace {

struct Waiting {
    QPointer<QWidget> owner;
    bool had_owner = false;
    QString text;
};

// The messages queued and not shown yet (main thread only).
QList<Waiting>& waiting()
{
    static QList<Waiting> list;
    return list;
}

// Forgets the messages of deleted owners: their queued calls went with them.
void forget_dropped()
{
    waiting().removeIf([](const Waiting& w) { return w.had_owner && !w.owner; });
}

bool is_waiting(const QWidget* owner, const QString& text)
{
    for (const Waiting& w : std::as_const(waiting())) {
        if (w.owner == owner && w.had_owner == (owner != nullptr) && w.text == text)
            return true;
    }
    return false;
}

void take_waiting(const QWidget* owner, const QString& text)
{
    waiting().removeIf([&](const Waiting& w) {
        return w.owner == owner && w.had_owner == (owner != nullptr) && w.text == text;
    });
}

}  // namespace

void show_message_after_signal(QWidget* owner, const QString& text, const QString& title, Icon icon)
{
    forget_dropped();
    if (is_waiting(owner, text))
        return;
    waiting().append({owner, owner != nullptr, text});
    QObject* context = owner ? static_cast<QObject*>(owner) : QCoreApplication::instance();
    QTimer::singleShot(0, context, [owner = QPointer<QWidget>(owner), text, title, icon] {
        // Taken off first: the same failure after this box has opened is told again.
        take_waiting(owner, text);
        show_message(owner, text, title, icon);
    });
}

void show_query_failure_after_signal(QWidget* owner, const QString& cause)
{
    show_message_after_signal(owner, query_failure_text(cause), QStringLiteral("错误"), Icon::information);
}

}  // namespace wf
