#pragma once
// The keys of every window of the three programs, as the shop's staff expect them:
// - Enter (Return or the keypad's Enter) on a focused push button presses it, as Space does. Qt
//   gives Enter only to a dialog's default button and to the buttons that may become it; those
//   keep Qt's handling, and Enter in an edit field still presses a dialog's default button.
// - Esc never closes one of the system's own windows (a QDialog class of namespace wf): they
//   close only through their own buttons or the title bar, so a stray Esc cannot throw away a
//   half-typed order or customer. Esc keeps doing its job inside the controls (closing a
//   drop-down list or a calendar, cancelling a cell edit and its quick-pick list); only the
//   dialog's own "Esc rejects" is off. Qt's standard dialogs (message boxes, file, print and
//   preview dialogs and the ones they open) still cancel on Esc, as the desktop's dialogs do.

namespace wf {

// Installs both for the whole program, once at start, after the application object exists; a
// second call changes nothing.
void install_window_keys();

}  // namespace wf
