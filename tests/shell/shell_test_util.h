#pragma once
// Small helpers shared by the shell's widget tests; the rows they add are the test shop's.
#include "app/shell/app_state.h"
#include "platform/db/db.h"
#include "app/shell/login_window.h"
#include "app/shell/main_window.h"
#include "tests/support/test_database.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

namespace shell_test {

// Adds a user to yhb as the user window stores one (tests/support/test_database.h). Returns its
// id, or 0.
inline int add_user(const QString& database, const QString& name, const QString& password, bool admin)
{
    wf::Connection conn;
    return wf::connect_database(conn, database) ? wf::test::add_user(conn, name, password, admin) : 0;
}

// The id of the user with that name, 0 when there is none.
inline int user_id(const QString& database, const QString& name)
{
    wf::Connection conn;
    return wf::connect_database(conn, database) ? wf::test::user_id(conn, name) : 0;
}

inline bool execute(const QString& database, const QString& sql, const QVariantList& params = {})
{
    wf::Connection conn;
    return wf::connect_database(conn, database) && conn.execute(sql, params);
}

template <typename W>
W* find_window()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* found = qobject_cast<W*>(w); found && !found->testAttribute(Qt::WA_WState_Hidden) &&
            w->isVisible())
            return found;
    }
    return nullptr;
}

inline int visible_windows()
{
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        n += w->isVisible() && w->isWindow() && !w->inherits("QMenu") ? 1 : 0;
    return n;
}

// Deletes every top-level window a test left behind.
inline void close_all_windows()
{
    // Collected first: deleting one window may delete other top-level widgets it owns.
    QList<QPointer<QWidget>> windows;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (qobject_cast<wf::LoginWindow*>(w) || qobject_cast<wf::MainWindow*>(w))
            windows.append(w);
    }
    for (const QPointer<QWidget>& w : windows)
        delete w.data();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace shell_test
