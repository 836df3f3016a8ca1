#pragma once
// The keys of every window of the three programs, as the shop's staff expect them:
// - Enter (Return or the keypad's Enter) on a focused button of any kind (push, tool, check box,
//   radio button) presses it, as Space does. Qt gives Enter only to a dialog's default button
//   and to the push buttons that may become it; those keep Qt's handling, and Enter in an edit
//   field still presses a dialog's default button.
// - Esc never closes one of the system's own windows (a dialog that carries the system-window
//   mark, below): they close only through their own buttons or the title bar, so a stray Esc
//   cannot throw away a half-typed order or customer. Esc keeps doing its job inside the
//   controls (closing a drop-down list or a calendar, cancelling a cell edit and its quick-pick
//   list); only the dialog's own "Esc rejects" is off. Qt's standard dialogs (message boxes,
//   file, print and preview dialogs and the ones they open) carry no mark and still cancel on
//   Esc, as the desktop's dialogs do.

class QObject;
class QWidget;

namespace wf {

// The mark: a dynamic property, true on each of the system's own windows. Every window's form
// (forms/*.ui) sets it, so a window carries it from the moment its form is loaded.
inline constexpr char kSystemWindowProperty[] = "wf_system_window";

// Marks a window made without a form as one of the system's own.
void mark_system_window(QWidget* window);
bool is_system_window(const QObject* object);

// Installs both for the whole program, once at start, after the application object exists; a
// second call changes nothing.
void install_window_keys();

}  // namespace wf
