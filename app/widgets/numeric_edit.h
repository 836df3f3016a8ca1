#pragma once
// The numeric edit style shared by the order windows and the charge-line grids: no frame, a grey
// 1-pixel underline, no pasting by any route, and, unless the edit's direct parent is a group box,
// a filter that lets only a number with at most two decimals be typed. (An edit whose parent is
// a shape box, 外形框, would take pastes and any character; no styled edit lies in one, so shape
// boxes are not told apart from other parents.)
class QAction;
class QLineEdit;
class QString;
class QChar;
class QEvent;

namespace wf {

// Installs the style for the edit's lifetime. A second call on the same edit does nothing.
void apply_numeric_edit_style(QLineEdit* edit);
bool has_numeric_edit_style(const QLineEdit* edit);
// Whether an item of an edit's standard context menu is its paste item (disabled by the style).
bool is_paste_action(const QAction* action);

// The character rule of the filter, on the edit's text before the keystroke and its selection
// (positions counted from 0; start == end when nothing is selected, end being the caret).
// ch is the typed character; 8 (backspace), 9 (tab) and 13 (carriage return) stand for those keys.
bool numeric_char_accepted(const QString& text, int sel_start, int sel_end, QChar ch);

// The input part of the style on one event, before the edit handles it: true when the event is
// swallowed. Refuses every paste (keys, context menu, middle button, drops); with check_chars,
// also each typed or committed character that numeric_char_accepted refuses.
bool numeric_input_filter(QLineEdit* edit, QEvent* event, bool check_chars = true);

}  // namespace wf
