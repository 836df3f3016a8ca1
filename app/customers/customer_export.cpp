/*
 * Exports every khb customer into a new .xlsx workbook. export_customers_xlsx first checks that
 * the user is an administrator. It then covers the main window with a mask and progress window and
 * asks for the file. Next it opens all customers and has write_customer_sheet lay out the title,
 * the header and one row per record while reporting progress. The workbook is saved only when the
 * read finished without failing; otherwise the chosen file is not written, and a message gives the
 * read's cause.
 */
#include "app/customers/customer_export.h"

#include "app/shell/app_state.h"
#include "app/widgets/export_cover.h"
#include "app/shell/navigation.h"
#include "app/widgets/progress_window.h"
#include "app/shell/session.h"
#include "platform/db/db.h"
#include "platform/ui/dialogs.h"
#include "platform/xlsx/xlsx.h"

#include <QCoreApplication>

namespace wf {

namespace {

const QString kFont = QStringLiteral("宋体");

}  // namespace

int write_customer_sheet(XlsxWorkbook& book, RecordSet& customers, const QString& company_name,
                         const std::function<void(int, int)>& progress)
{
    const int widths[] = {80, 180, 180, 150, 150, 150, 150, 150, 150};  // A .. I
    for (int c = 0; c < 9; ++c)
        book.set_column_width(c + 1, widths[c]);
    // The title cell spans row 1 from A to H, above the eight header columns.
    book.merge(1, 1, 1, 8);
    book.set_row_height(1, 40);

    const int title = book.add_style(kFont, 16, true);
    book.set_style_align(title, XlsxAlign::centre);
    book.write(1, 1, company_name + QStringLiteral("客户资料"), title);

    const int header = book.add_style(kFont, 12, true);
    const QString headers[] = {QStringLiteral("序号"),       QStringLiteral("车牌号码"),
                               QStringLiteral("汽车型号"),   QStringLiteral("车辆识别码"),
                               QStringLiteral("发动机号码"), QStringLiteral("客户姓名"),
                               QStringLiteral("联系方式"),   QStringLiteral("备注")};
    for (int c = 0; c < 8; ++c)
        book.write(2, c + 1, headers[c], header);

    const int number_style = book.add_style(kFont, 12, false);
    book.set_style_align(number_style, XlsxAlign::left);
    const int data_style = book.add_style(kFont, 12, false);
    book.set_style_align(data_style, XlsxAlign::left);

    const int count = customers.record_count();
    const QString fields[] = {QStringLiteral("khmc"), QStringLiteral("qcxh"), QStringLiteral("VIN"),
                              QStringLiteral("fdjhm"), QStringLiteral("zsxm"), QStringLiteral("lxdh"),
                              QStringLiteral("bz")};
    int written = 0;
    while (!customers.eof()) {
        // n comes from the record position, not from written, so the record at position k lands in
        // sheet row k + 3. For example, position 0 gives n 1, which is written in row 3 under the
        // title and header.
        const int n = customers.position() + 1;
        if (progress)
            progress(n, count);
        book.write(n + 2, 1, QString::number(n), number_style);
        // The seven fields go to columns B to H, and column A holds the running number n.
        for (int c = 0; c < 7; ++c)
            book.write(n + 2, c + 2, customers.text(fields[c]), data_style);
        ++written;
        customers.move_next();
    }
    return written;
}

void export_customers_xlsx(QWidget* main_window)
{
    if (end_if_not_administrator())
        return;
    AppState& st = app_state();

    ExportCover cover(main_window, ExportCover::Order::progress_first);
    ProgressWindow* progress = cover.progress();
    // Lets the mask and progress window paint before the file dialog opens.
    QCoreApplication::processEvents();
    progress->set_loading_text(QStringLiteral("准备导出客户数据"));

    const QString path = choose_xlsx_file(main_window, progress);
    // An empty path means no file was chosen, so the export ends with nothing written.
    if (path.isEmpty())
        return;

    XlsxWorkbook book(path);
    RecordSet customers(st.shared_connection);
    progress->set_loading_text(QStringLiteral("开始读取数据"));
    // Without the shared connection no query runs and opened is false, which later blocks the
    // save.
    const bool opened = st.shared_connection && customers.open_sql(QStringLiteral("select * from khb"));
    QCoreApplication::processEvents();
    if (opened) {
        write_customer_sheet(book, customers, st.print_settings.company_name, [progress](int n, int count) {
            progress->set_loading_text(QStringLiteral("正在读取数据 %1/%2").arg(n).arg(count));
        });
        customers.close();
    }

    progress->set_loading_text(QStringLiteral("开始保存到EXCEL文件"));
    book.set_properties({.title = QStringLiteral("Wrenfold"),
                         .subject = QStringLiteral("客户信息"),
                         .creator = st.current_user_name,
                         .company = st.print_settings.company_name,
                         .manager = QString(),
                         .last_modified_by = QString(),
                         .revision = 1,
                         .version = QStringLiteral("2")});
    // A register that could not be read whole is not saved as if it were all: the file the user
    // named is left as it was, and the box says why.
    const bool read = opened && !customers.failed();
    // book.save gives an empty text on success and a description otherwise. The fixed text only
    // marks a read failure for the check below.
    const QString error = read ? book.save() : QStringLiteral("the customers could not be read");
    if (error.isEmpty()) {
        progress->set_loading_text(QStringLiteral("导出数据完成！"));
    } else {
        progress->set_loading_text(QStringLiteral("保存数据失败！"));
        // A save that failed has no cause in the user's words; a read that failed has one.
        const QString cause =
            read ? QString() : with_cause(QStringLiteral("读取客户资料时出错"), customers.failure_cause());
        show_message(progress, with_cause(QStringLiteral("保存文件失败！"), cause), QStringLiteral("错误"),
                     Icon::information);
    }
}

void register_customer_export()
{
    // The owner widget from navigation is passed on as the main window that the mask covers.
    set_opener(Destination::CustomerExport, [](QWidget* owner) { export_customers_xlsx(owner); });
}

}  // namespace wf
