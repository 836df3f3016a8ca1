#pragma once
// Every text Qt writes for the programs is Chinese (China), whatever language the computer is set
// to: the calendars of the date boxes (month and day names), the file, print and preview dialogs,
// the buttons of standard boxes, the context menus of edit fields. Each program calls
// install_chinese_translations once, right after creating its application object and before it
// makes any window.
//
// What the programs store, print or export never goes through the locale: they write numbers
// and dates with their own formats (platform/text), which stay the same under any locale.
class QFileDialog;

namespace wf {

// Makes Chinese (China) the default locale of every widget made from now on, and installs Qt's
// Chinese catalogue (qtbase_zh_CN, from Qt's translations folder; Debian:
// qt6-translations-l10n), chosen by name, not by the system's language, together with the few
// texts that catalogue lacks. False when the catalogue is not installed; Qt's own texts then
// stay English, the locale is Chinese all the same. A second call changes nothing.
bool install_chinese_translations();

// Qt's own file dialog, never the desktop's (which speaks the desktop's language), with the
// modification dates and file sizes written in Chinese as well: the file list takes those from
// the system's locale, not from the default one.
void speak_chinese(QFileDialog* dialog);

}  // namespace wf
