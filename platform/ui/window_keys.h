#pragma once
// Qt closes a dialog when Esc reaches it; the system's windows close only through their own
// buttons or the title bar, and a stray Esc must not throw away a half-typed order or customer.
class QDialog;

namespace wf {

// Esc keeps doing its job inside the window's controls (closing a drop-down list, cancelling a
// cell edit); only the window-level "Esc closes the dialog" is switched off.
void keep_open_on_escape(QDialog* window);

}  // namespace wf
