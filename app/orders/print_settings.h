#pragma once
// The print settings of the settings window's page "打印设置": the checks of its entries, the
// save of the one dyjsz record in a transaction, and the test print's own check. Free of widgets;
// the window hands in what its controls show. The settings themselves are AppState's
// PrintSettings, which the page replaces whole after a good save.
#include "app/shell/app_state.h"
#include "platform/db/db.h"

#include <QByteArray>
#include <QString>

#include <functional>

class QWidget;

namespace wf {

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

// The page's checks, in order. Returns the refusal message (shown titled "提示"), or an empty
// text with the values in out. A typed paper number keeps its integer part.
QString check_print_settings(const PrintSettingsInput& input, PrintSettings* out);

// Writes the one record of table through rs (added when the table is empty) in a transaction on
// rs's connection: write sets its fields. A failed save is rolled back and its result holds the
// connection's error text. The settings window's pages save this way.
// A save that also changes a file passes before_commit, which writes it and returns the cause
// when it could not (the record is then rolled back). The transaction then begins with the
// commit's own lock, so that waiting for other programs' reads comes before the file is touched;
// before_commit runs only once the record is written. When the result is a failure after
// before_commit succeeded, the caller puts back what it changed.
SaveResult write_single_record(RecordSet& rs, const QString& table,
                               const std::function<void(RecordSet&)>& write,
                               const std::function<QString()>& before_commit = {});

// Saves the values through rs (the window's record set on the shared connection) into the one
// dyjsz record, added when the table is empty, in a transaction; the QR picture only when
// print_qr_image is set. A failed save is rolled back; its result holds the connection's error
// text.
SaveResult write_print_settings(RecordSet& rs, const PrintSettings& values);

// The button "打印测试": refuses a negative number in form_lines_text (text that is no number
// reads as 0), otherwise prints the test page with the saved settings.
void on_print_test(QWidget* owner, const QString& form_lines_text);

}  // namespace wf
