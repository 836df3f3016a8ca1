#pragma once
// The print settings of the settings window's page "打印设置": the checks of its entries, the
// save of the one dyjsz record in a transaction, the in-memory copy printing reads, and the
// test print's own check. Free of widgets; the window hands in what its controls show.
#include <QByteArray>
#include <QString>

#include <functional>

class QWidget;

namespace wf {

class RecordSet;
struct AppState;

// What the page's controls show.
struct PrintSettingsInput {
    QString printer;          // 组合框1's text
    int paper_item = -1;      // 组合框2's item whose text is shown, -1 when a number was typed
    QString paper_text;       // 组合框2's text
    int orientation = -1;     // 组合框3's index
    QString form_lines;       // 表单行数编辑框
    QString margin_top;       // 编辑框5
    QString margin_bottom;    // 编辑框6
    QString margin_left;      // 编辑框7
    QString margin_right;     // 编辑框8
    bool print_qr_image = false;  // 选择框7
    QByteArray qr_image;      // 图片框1's picture
    QString title;            // 编辑框1
    QString company_name;     // 编辑框2
    QString address_phone;    // 编辑框3
    QString business_scope;   // 编辑框4
};

// The settings as they are saved and kept in memory. The field names are those of AppState, so
// that copy_print_settings moves them between the two (and into a print's fill).
struct PrintSettingsValues {
    QString printer_name;
    int paper_type = 0;
    int paper_orientation = 0;
    int form_line_count = 0;
    int margin_top = 0;
    int margin_bottom = 0;
    int margin_left = 0;
    int margin_right = 0;
    bool print_qr_image = false;
    QByteArray qr_image;
    QString print_title;
    QString company_name;
    QString address_phone;
    QString business_scope;
};

// Copies the print settings between any two of AppState, PrintSettingsValues and the like.
template <class From, class To>
void copy_print_settings(const From& from, To& to)
{
    to.printer_name = from.printer_name;
    to.paper_type = from.paper_type;
    to.paper_orientation = from.paper_orientation;
    to.margin_top = from.margin_top;
    to.margin_bottom = from.margin_bottom;
    to.margin_left = from.margin_left;
    to.margin_right = from.margin_right;
    to.form_line_count = from.form_line_count;
    to.print_qr_image = from.print_qr_image;
    to.qr_image = from.qr_image;
    to.print_title = from.print_title;
    to.company_name = from.company_name;
    to.address_phone = from.address_phone;
    to.business_scope = from.business_scope;
}

// The page's checks, in order. Returns the refusal message (shown titled "提示"), or an empty
// text with the values in out. A typed paper number keeps its integer part.
QString check_print_settings(const PrintSettingsInput& input, PrintSettingsValues* out);

// Writes the one record of table through rs (added when the table is empty) in a transaction on
// rs's connection: write sets its fields. A failed save is rolled back and reported as such;
// error receives the connection's error text. The settings window's pages save this way.
bool write_single_record(RecordSet& rs, const QString& table,
                         const std::function<void(RecordSet&)>& write, QString* error = nullptr);

// Saves the values through rs (the window's record set on the shared connection) into the one
// dyjsz record, added when the table is empty, in a transaction; the QR picture only when
// print_qr_image is set. A failed save is rolled back; error receives the connection's error
// text.
bool write_print_settings(RecordSet& rs, const PrintSettingsValues& values, QString* error = nullptr);

// The in-memory copy that printing reads.
void apply_print_settings(AppState& state, const PrintSettingsValues& values);

// The button "打印测试": refuses a negative number in form_lines_text (text that is no number
// reads as 0), otherwise prints the test page with the saved settings.
void on_print_test(QWidget* owner, const QString& form_lines_text);

}  // namespace wf
