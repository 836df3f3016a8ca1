#pragma once
// The plate-prefix suggestions: the 34 one-character province abbreviations that begin a
// Chinese number plate, each with its pinyin key, and a list box under a plate box that offers
// them while the user types. The customer add window and the order entry window use the same
// component on their own plate box and list.
#include <QObject>
#include <QString>
#include <QVector>

class QLineEdit;
class QListWidget;
class QWidget;

namespace wf {

struct ProvinceEntry {
    QString abbreviation;  // one character
    QString key;           // pinyin initial, lower-case ASCII ("j", "zh", "ao")
};

// The table in plate order, keys from the first reading of each character except 藏 (zang).
QVector<ProvinceEntry> build_province_table();

// Fills the list with every abbreviation (filter_switch 0) or with those whose key begins with
// filter (byte-wise, case-sensitive). The list's previous items are removed.
void fill_province_list(const QString& filter, int filter_switch, QListWidget* list);

// Attaches the suggestion rules to a plate box and its list box:
// - one typed letter lists the provinces whose key begins with it and selects the first;
//   a longer text hides the list; an empty text or a single non-letter changes nothing;
// - a space never reaches the box: with a visible list and a selected item it replaces the
//   text with that item;
// - backspace on a one-byte text lists all 34 before it deletes;
// - Up and Down move the selection while the list is visible;
// - a double click on the box lists all 34 (unless set_list_on_double_click(false));
// - the list hides when the box loses the focus to anything but the list;
// - the user's choice in the list becomes the box text, hides the list and returns the focus;
// - a left press on `surface` itself (the window) takes the focus, so the list hides.
// The object is a child of the box and lives as long as it.
class ProvincePicker : public QObject {
    Q_OBJECT
public:
    ProvincePicker(QLineEdit* box, QListWidget* list, QWidget* surface = nullptr);

    QLineEdit* box() const { return box_; }
    QListWidget* list() const { return list_; }
    // The add window lists all provinces on a double click; the order window's box does not.
    void set_list_on_double_click(bool on) { list_on_double_click_ = on; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void on_text_changed(const QString& text);
    void show_list(const QString& filter, int filter_switch);
    void select_row(int row);
    void take_item(int row);

    QLineEdit* box_;
    QListWidget* list_;
    QWidget* surface_;
    bool list_on_double_click_ = true;
    bool selecting_ = false;  // a selection made by the program is not the user's choice
};

}  // namespace wf
