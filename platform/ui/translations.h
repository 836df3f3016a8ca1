#pragma once
// Qt's own texts (the file and print dialogs, the print preview's tool tips, the buttons of
// standard boxes) in Chinese, as every other text of the programs is. Each program calls this
// once, right after creating its application object.
namespace wf {

// Loads Qt's Chinese translations from Qt's translations folder (Debian: qt6-translations-l10n)
// and installs them on the application. False when they are not installed; Qt then keeps its
// English texts.
bool install_chinese_translations();

}  // namespace wf
