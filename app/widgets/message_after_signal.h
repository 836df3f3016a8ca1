#pragma once
// A message that a widget's signal leads to, shown once that signal has returned. A box opened
// inside the signal runs its event loop there: it takes the focus, the grid ends the cell edit
// it took the focus from and deletes the editor, and the editor's signal then returns into a
// deleted object (the same for a list that the box's loop empties or hides). Queued, the box
// opens from the event loop, with nothing of the signal left on the stack.
#include "platform/ui/dialogs.h"

#include <QString>

class QWidget;

namespace wf {

// Shows the box (OK button) when control is back in the event loop. The owner is the queued
// call's context, so a window deleted meanwhile takes its message with it. A message already
// waiting for the same owner with the same text is not queued again (letters typed on while
// another computer holds the file fail the same way; the user is told once).
void show_message_after_signal(QWidget* owner, const QString& text, const QString& title,
                               Icon icon = Icon::information);

// show_query_failure ("查询出错" and the cause), after the signal.
void show_query_failure_after_signal(QWidget* owner, const QString& cause);

}  // namespace wf
