#pragma once
// Qt closes a dialog when Esc reaches it; the system's windows close only through their own
// buttons or the title bar, and a stray Esc must not throw away a half-typed order or customer.
class QDialog;

namespace wf {

// Esc keeps doing its job inside the window's controls (closing a drop-down list, cancelling a
// cell edit); only the window-level "Esc closes the dialog" is switched off.
void keep_open_on_escape(QDialog* window);

// From now on Enter (Return or the keypad's Enter) on a focused push button presses that button,
// as Space does, in every window of the program. Qt gives Enter only to a dialog's default
// button and to the buttons that may become it; those keep Qt's handling, and Enter in an edit
// field still presses a dialog's default button as before. Called once at start, after the
// application object exists; a second call changes nothing.
void press_focused_buttons_on_enter();

}  // namespace wf
