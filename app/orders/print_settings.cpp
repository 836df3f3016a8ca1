/*
 * Checks the entries of the print settings page, turns them into PrintSettings and writes them
 * into the single dyjsz record through write_single_record. It also checks the test print's
 * form-line entry before printing the test page. write_single_record is the shared save path: it
 * begins a transaction, writes the record, optionally runs before_commit, then commits. Any
 * failure returns the connection's or the hook's cause.
 */
#include "app/orders/print_settings.h"

#include "app/shell/app_state.h"
#include "platform/db/db.h"
#include "platform/ui/dialogs.h"
#include "app/orders/print_work_order.h"
#include "platform/text/text.h"

#include <algorithm>
#include <climits>

namespace wf {

QString check_print_settings(const PrintSettingsInput& input, PrintSettings* out)
{
    // Refused when no list item is chosen and the typed text gives 0 as an integer.
    if (input.paper_item < 0 && text_to_int(input.paper_text) == 0)
        return QStringLiteral("请先选择或输入纸张类型或者纸张类型输入不正确");
    if (input.orientation < 0) return QStringLiteral("请先选择纸张方向");
    // "0" passes; only an empty entry or a negative count is refused.
    if (input.form_lines.isEmpty() || text_to_int(input.form_lines) < 0)
        return QStringLiteral("表单行数输入错误");

    PrintSettings v;
    v.printer_name = input.printer;
    // A chosen item wins over the text; typed "9.7" keeps 9, clamped into int range before the
    // cast.
    v.paper_type = input.paper_item >= 0
                       ? input.paper_item
                       : int(std::clamp<long long>(truncate_to_int(text_to_double(input.paper_text)),
                                                   INT_MIN, INT_MAX));
    v.paper_orientation = input.orientation;
    v.form_line_count = text_to_int(input.form_lines);
    // Margins are not checked; each is whatever text_to_int makes of its entry.
    v.margin_top = text_to_int(input.margin_top);
    v.margin_bottom = text_to_int(input.margin_bottom);
    v.margin_left = text_to_int(input.margin_left);
    v.margin_right = text_to_int(input.margin_right);
    v.print_qr_image = input.print_qr_image;
    v.qr_image = input.qr_image;
    v.print_title = input.title;
    v.company_name = input.company_name;
    v.address_phone = input.address_phone;
    v.business_scope = input.business_scope;
    // out may be null to run the checks alone.
    if (out) *out = v;
    return QString();
}

SaveResult write_single_record(RecordSet& rs, const QString& table,
                               const std::function<void(RecordSet&)>& write,
                               const std::function<QString()>& before_commit)
{
    Connection* connection = rs.connection();
    if (!connection)
        return SaveResult::failed(not_open_cause());
    Transaction transaction(*connection, before_commit ? Connection::Lock::commit : Connection::Lock::write);
    if (!transaction.begun())
        return SaveResult::failed(connection->error_cause());
    bool written = false;
    {
        // The guard's scope closes before before_commit and the commit run.
        RecordSetGuard guard(rs);
        // An empty table gets a new record; otherwise the record set's current record is written
        // over.
        if (rs.open_table(table) && (rs.record_count() > 0 || rs.add_new())) {
            write(rs);
            written = rs.update();
        }
    }
    // The hook runs only after the record was updated; a failed write skips it and goes straight
    // to the commit.
    if (written && before_commit) {
        const QString cause = before_commit();
        if (!cause.isEmpty())
            return SaveResult::failed(cause);  // the transaction rolls back
    }
    // A step that failed above makes the commit fail and roll everything back.
    if (!transaction.commit())
        return SaveResult::failed(connection->error_cause());
    return SaveResult::saved();
}

SaveResult write_print_settings(RecordSet& rs, const PrintSettings& v)
{
    // Only the ewm picture is conditional; every other column is written on each save.
    return write_single_record(rs, QStringLiteral("dyjsz"), [&v](RecordSet& r) {
        r.set_text(QStringLiteral("dyj"), v.printer_name);
        r.set_integer(QStringLiteral("zzlx"), v.paper_type);
        r.set_integer(QStringLiteral("zzfx"), v.paper_orientation);
        r.set_integer(QStringLiteral("bdhs"), v.form_line_count);
        r.set_integer(QStringLiteral("sbj"), v.margin_top);
        r.set_integer(QStringLiteral("xbj"), v.margin_bottom);
        r.set_integer(QStringLiteral("zbj"), v.margin_left);
        r.set_integer(QStringLiteral("ybj"), v.margin_right);
        r.set_integer(QStringLiteral("sfdyewm"), v.print_qr_image ? 1 : 0);
        // An unticked box leaves the stored picture as it is.
        if (v.print_qr_image) r.set_bytes(QStringLiteral("ewm"), v.qr_image);
        r.set_text(QStringLiteral("bt"), v.print_title);
        r.set_text(QStringLiteral("db1"), v.company_name);
        r.set_text(QStringLiteral("db2"), v.address_phone);
        r.set_text(QStringLiteral("db3"), v.business_scope);
    });
}

void on_print_test(QWidget* owner, const QString& form_lines_text)
{
    // Only the sign is checked here; the test page uses the saved form_line_count, not this text.
    if (text_to_int(form_lines_text) < 0) {
        show_message(owner, QStringLiteral("表单行数输入错误"), QStringLiteral("错误"), Icon::error);
        return;
    }
    print_test_page();
}

}  // namespace wf
