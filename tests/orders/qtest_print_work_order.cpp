// Printing a work order seeded in a real database, and the test page, through the default
// template: the filled grid, the preview, the PDF the renderer makes of it, and every message.
#include "app/shell/app_state.h"
#include "common/crypto.h"
#include "platform/db/db.h"
#include "common/default_template.h"
#include "app/orders/print_settings.h"
#include "tests/orders/test_shop.h"
#include "app/orders/print_work_order.h"
#include "platform/report/report_grid.h"
#include "platform/report/report_preview.h"
#include "platform/report/report_render.h"
#include "tests/support/break_in_read.h"
#include "tests/support/other_program.h"
#include "tests/support/scripted_dialogs.h"
#include "common/stored_secret.h"
#include "common/template_file.h"
#include "tests/support/test_run_dir.h"
#include "platform/text/text.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QtTest>

#include <sys/stat.h>

#include <memory>

using namespace wf;

namespace {

namespace rows = default_template_rows;

// Holds one charge line. Its fields are in the order seed_order binds them to the sfmx columns
// sfxm, xh, sl, dw, dj, je and bz.
struct Line {
    QString sfxm, xh;
    double sl;
    QString dw;
    double dj, je;
    QString bz;
};

// The amounts add to 352 + 45 + 180 = 577, which is the total the tests expect as "￥：577.00" and
// "伍佰柒拾柒元整".
const QList<Line> kLines = {
    {QStringLiteral("更换机油"), QStringLiteral("嘉实多极护 5W-30"), 4, QStringLiteral("升"), 88, 352,
     QStringLiteral("原厂")},
    {QStringLiteral("机油滤芯"), QStringLiteral("博世 0986AF0"), 1, QStringLiteral("个"), 45, 45, QString()},
    {QStringLiteral("工时费"), QString(), 1.5, QStringLiteral("小时"), 120, 180, QString()},
};

}  // namespace

class PrintWorkOrderTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void prints_seeded_order_to_pdf();
    void long_order_repeats_the_headings_on_every_page();
    void footer_order_number_data();
    void footer_order_number();
    void order_without_lines();
    void refusals_data();
    void refusals();
    void failed_print_keeps_the_last_one();
    void read_broken_off_prints_nothing_data();
    void read_broken_off_prints_nothing();
    void test_page();
    void test_page_refusals();
    void print_test_form_lines_check_data();
    void print_test_form_lines_check();

private:
    // The default gls of 30000 and xcby of 5000 print as a next service mileage of "35000公里".
    void seed_order(int id, const QList<Line>& lines, int gls = 30000, int xcby = 5000);
    QString template_path() const { return shop_.dir().file(QStringLiteral("muban.db")); }
    static void close_preview();
    static QString pdf_text(const QString& pdf, int page = 0);

    // Each test case opens this shop in init and closes it in cleanup.
    orders_test::TestShop shop_;
};

void PrintWorkOrderTest::init()
{
    QVERIFY2(shop_.open(), qPrintable(shop_.error()));
    AppState& st = app_state();
    QVERIFY(write_template_file(template_path(), default_template(), template_password()));
    st.template_path = template_path();
    st.print_settings.printer_name = QStringLiteral("Wrenfold Test Printer");
    orders_test::set_a4_print_settings(st);
    // This turns on the "以下为空,手写无效" row, which is printed in the first row after the order's
    // lines.
    st.show_blank_line_note = true;
    st.print_settings.company_name = QStringLiteral("安福汽车维修服务有限公司");
    st.print_settings.address_phone = QStringLiteral("上海市浦东新区张江路123号  电话：021-58881234");
    st.print_settings.business_scope = QStringLiteral("汽车维修、保养、美容、轮胎、钣金喷漆");
    // The test page prints this user as "开单：管理员". A seeded order prints its own czy, "张三",
    // instead.
    st.current_user_name = QStringLiteral("管理员");
}

void PrintWorkOrderTest::cleanup()
{
    close_preview();
    shop_.close();
}

void PrintWorkOrderTest::close_preview()
{
    if (QPrintPreviewDialog* d = print_preview().dialog()) {
        d->close();
        // Closing the preview only schedules its deletion, so posted deferred deletes are
        // delivered here. Otherwise the check below would still find the dialog.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QVERIFY(!print_preview().dialog());
}

// The text of one page (1-based), or of every page for 0; empty when pdftotext is missing.
QString PrintWorkOrderTest::pdf_text(const QString& pdf, int page)
{
    // -layout keeps the page's columns side by side in the text. -f and -l limit the output to the
    // one page, and "-" sends it to standard output.
    QStringList args{QStringLiteral("-layout")};
    if (page > 0)
        args << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l") << QString::number(page);
    args << pdf << QStringLiteral("-");
    QProcess pdftotext;
    pdftotext.start(QStringLiteral("pdftotext"), args);
    // A program that fails to start, or does not finish within QProcess's default wait, yields an
    // empty string. Callers skip their text checks in that case.
    if (!pdftotext.waitForStarted() || !pdftotext.waitForFinished()) return QString();
    return QString::fromUtf8(pdftotext.readAllStandardOutput());
}

void PrintWorkOrderTest::seed_order(int id, const QList<Line>& lines, int gls, int xcby)
{
    // Each call adds a new customer with the same plate and uses its last insert id as the order's
    // kh_id.
    QVERIFY(shop_.conn().execute(
        QStringLiteral("insert into khb (khmc, qcxh, VIN, fdjhm, zsxm, lxdh, bz) "
                       "values (?, ?, ?, ?, ?, ?, ?)"),
        {QStringLiteral("沪A12345"), QStringLiteral("大众朗逸 1.6L 自动"),
         QStringLiteral("LSVAM4187C2123456"), QStringLiteral("CSR123456"), QStringLiteral("王建国"),
         QStringLiteral("13812345678"), QStringLiteral("老客户")}));
    const qint64 customer = shop_.conn().last_insert_id();
    // The order id is given explicitly, so the printed footer number is the caller's id.
    QVERIFY(shop_.conn().execute(
        QStringLiteral("insert into wxd (id, kh_id, jdrq, bz, fwxm, czy, gls, xcby) "
                       "values (?, ?, ?, ?, ?, ?, ?, ?)"),
        {id, customer, QStringLiteral("2024-03-05 00:00:00"), QStringLiteral("客户自带机油滤芯"),
         QStringLiteral("小保养套餐"), QStringLiteral("张三"), gls, xcby}));
    for (const Line& l : lines)
        QVERIFY(shop_.conn().execute(
            QStringLiteral("insert into sfmx (wxd_id, sfxm, xh, sl, dw, dj, je, bz) "
                           "values (?, ?, ?, ?, ?, ?, ?, ?)"),
            {id, l.sfxm, l.xh, l.sl, l.dw, l.dj, l.je, l.bz}));
}

void PrintWorkOrderTest::prints_seeded_order_to_pdf()
{
    seed_order(7, kLines);
    const QString default_printer = QPrinterInfo::defaultPrinterName();
    print_work_order(7);
    // The job goes to the configured printer; the system's default stays what it was.
    QCOMPARE(QPrinterInfo::defaultPrinterName(), default_printer);

    // The preview is open, modeless, and nothing else was shown.
    QPrintPreviewDialog* preview = print_preview().dialog();
    QVERIFY(preview);
    QCOMPARE(preview->windowTitle(), QStringLiteral("打印预览"));
    QVERIFY(preview->isVisible());
    QVERIFY(!preview->isModal());

    const ReportGrid& grid = print_grid();
    const int b = rows::kChargeLine;
    // The grid grows by one row for each line row beyond the template's first. Here 3 lines plus 7
    // blank rows make 10 rows, so it grows by 9; in the long-order test 40 lines grow it by 39.
    QCOMPARE(grid.row_count(), rows::kRowCount + 9);  // 3 lines and 7 blank rows
    QCOMPARE(grid.text(b + 2, 2), QStringLiteral("工时费"));
    QCOMPARE(grid.text(b + 2, 7), QStringLiteral("1.5"));
    QCOMPARE(grid.text(b + 3, 2), QStringLiteral("以下为空,手写无效"));
    // The totals row moves down by the same 9 rows: 352.00 + 45.00 + 180.00 = 577.00.
    QCOMPARE(grid.text(rows::kTotals + 9, 10), QStringLiteral("￥：577.00"));
    // 30000 + 5000 prints as "35000公里", and the date prints without zero padding as "2024-3-5".
    QCOMPARE(grid.text(3 + 1, 6), QStringLiteral("35000公里"));
    QCOMPARE(grid.text(3 + 1, 3), QStringLiteral("2024-3-5"));
    QCOMPARE(grid.text(5, 3), QStringLiteral("客户自带机油滤芯"));  // the order's bz, not the customer's
    // The last row begins with the order's czy, not the logged-in user set in init.
    QCOMPARE(grid.text(grid.row_count(), 1), QStringLiteral("开单：张三"));
    QCOMPARE(grid.page_setup().paper_size, 9);
    QCOMPARE(print_preview().printer()->pageLayout().pageSize().id(), QPageSize::A4);  // paper index 2

    // The same renderer to PDF, kept in the build folder for a person to look at.
    const QString pdf = test::test_output_dir() + QStringLiteral("/print_work_order.pdf");
    int pages = 0;
    QVERIFY(render_report_to_pdf(grid, pdf, &pages));
    QCOMPARE(pages, 1);
    const QString text = pdf_text(pdf);
    if (text.isEmpty()) QSKIP("pdftotext is not installed");
    for (const QString& expected :
         {QStringLiteral("车辆维修结算单"), QStringLiteral("沪A12345"), QStringLiteral("LSVAM4187C2123456"),
          QStringLiteral("王建国"), QStringLiteral("更换机油"), QStringLiteral("机油滤芯"),
          QStringLiteral("工时费"), QStringLiteral("352.00"), QStringLiteral("120.00"),
          QStringLiteral("￥：577.00"), QStringLiteral("伍佰柒拾柒元整"), QStringLiteral("以下为空,手写无效"),
          QStringLiteral("安福汽车维修服务有限公司"), QStringLiteral("服务单号：0007")})
        QVERIFY2(text.contains(expected), qPrintable(expected + QStringLiteral(" not in:\n") + text));
}

void PrintWorkOrderTest::long_order_repeats_the_headings_on_every_page()
{
    QList<Line> lines;
    // 40 lines at 88 each give a total of 3520.00. That is enough to spill onto a second page.
    for (int i = 1; i <= 40; ++i)
        lines.append({QStringLiteral("收费项目%1").arg(i), QStringLiteral("型号%1").arg(i), 1,
                      QStringLiteral("件"), 88, 88, QString()});
    seed_order(12, lines);
    print_work_order(12);
    const ReportGrid& grid = print_grid();
    QCOMPARE(grid.row_count(), rows::kRowCount + 39);

    const QString pdf = test::test_output_dir() + QStringLiteral("/print_work_order_40_lines.pdf");
    int pages = 0;
    QVERIFY(render_report_to_pdf(grid, pdf, &pages));
    QCOMPARE(pages, 2);
    const QString first = pdf_text(pdf, 1);
    if (first.isEmpty()) QSKIP("pdftotext is not installed");
    const QString second = pdf_text(pdf, 2);
    // Page 2 starts with the title, the customer and the headings of the lines, goes on with
    // the lines where page 1 stopped and ends with the totals; both pages are numbered.
    for (const QString& expected :
         {QStringLiteral("车辆维修结算单"), QStringLiteral("沪A12345"), QStringLiteral("序号"),
          QStringLiteral("规格型号"), QStringLiteral("单价")}) {
        QVERIFY2(first.contains(expected), qPrintable(expected));
        QVERIFY2(second.contains(expected), qPrintable(expected));
    }
    // The trailing space keeps "收费项目1" from matching the lines numbered 10 to 19, so it finds only
    // the first line.
    QVERIFY(first.contains(QStringLiteral("收费项目1 ")));
    QVERIFY(!second.contains(QStringLiteral("收费项目1 ")));
    QVERIFY(second.contains(QStringLiteral("收费项目40")));
    QVERIFY(second.contains(QStringLiteral("￥：3520.00")));
    // pdftotext may drop the blanks of "第 1 页".
    QVERIFY(first.contains(QRegularExpression(QStringLiteral("第\\s*1\\s*页"))));
    QVERIFY(second.contains(QRegularExpression(QStringLiteral("第\\s*2\\s*页"))));
}

void PrintWorkOrderTest::footer_order_number_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("footer");
    QTest::newRow("7") << 7 << QStringLiteral("服务单号：0007");
    // Zero padding fills only up to four digits, so 12345 prints as it is.
    QTest::newRow("12345") << 12345 << QStringLiteral("服务单号：12345");
}

void PrintWorkOrderTest::footer_order_number()
{
    QFETCH(int, id);
    QFETCH(QString, footer);
    // Only the first line is seeded. With gls 0, no next service mileage is printed.
    seed_order(id, kLines.mid(0, 1), 0, 5000);
    print_work_order(id);
    const ReportGrid& grid = print_grid();
    QCOMPARE(grid.text(grid.row_count(), 6), footer);
    QCOMPARE(grid.text(4, 6), QString());  // gls 0: no next service mileage
}

void PrintWorkOrderTest::order_without_lines()
{
    seed_order(9, {});
    print_work_order(9);
    QVERIFY(print_preview().dialog());
    const ReportGrid& grid = print_grid();
    QCOMPARE(grid.row_count(), rows::kRowCount);
    // With no lines, the template's single charge row holds the blank note and no amount, and the
    // grid keeps its template row count.
    QCOMPARE(grid.text(rows::kChargeLine, 2), QStringLiteral("以下为空,手写无效"));
    QCOMPARE(grid.text(rows::kChargeLine, 10), QString());
    QCOMPARE(grid.text(rows::kTotals, 10), QStringLiteral("￥：0.00"));
}

void PrintWorkOrderTest::refusals_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("title");
    // An empty expected text means refusals works out the message itself, from the path it sets
    // up.
    const QString missing = QStringLiteral("/no/such/folder/muban.db");
    // Only the missing printer is shown under the title 提示. Every other refusal is titled 打印失败.
    QTest::newRow("no printer") << "no printer" << 7
                                << QStringLiteral("你还没有设置打印机，请先设置打印机！") << QStringLiteral("提示");
    QTest::newRow("no such order") << "" << 999 << QStringLiteral("维修单数据未能成功获取！")
                                   << QStringLiteral("打印失败");
    QTest::newRow("lines cannot be read")
        << "drop sfmx" << 7 << QStringLiteral("收费明细未能成功获取！\r\n数据库操作失败（错误代码 1）。")
        << QStringLiteral("打印失败");
    // Another program holds the file: the order is not printed as one without values.
    QTest::newRow("order held elsewhere")
        << "held" << 7
        << QStringLiteral("维修单数据未能成功获取！\r\n另一台电脑或程序正在使用数据库，请稍后再试。")
        << QStringLiteral("打印失败");
    QTest::newRow("template missing")
        << "template missing" << 7 << template_file_error_text(TemplateFileStatus::Missing, missing)
        << QStringLiteral("打印失败");
    QTest::newRow("template under another password") << "other password" << 7 << QString()
                                                      << QStringLiteral("打印失败");
    QTest::newRow("template damaged") << "damaged" << 7 << QString() << QStringLiteral("打印失败");
    // Not read at all: no end to the bytes, or no writer on the pipe.
    QTest::newRow("template is a device")
        << "device" << 7 << template_file_error_text(TemplateFileStatus::Missing, QStringLiteral("/dev/zero"))
        << QStringLiteral("打印失败");
    QTest::newRow("template is a pipe") << "pipe" << 7 << QString() << QStringLiteral("打印失败");
}

void PrintWorkOrderTest::refusals()
{
    QFETCH(QString, setup);
    QFETCH(int, id);
    QFETCH(QString, text);
    QFETCH(QString, title);
    seed_order(7, kLines);
    AppState& st = app_state();
    // This overwrites the template file with raw bytes, so the print finds a file that exists but
    // will not load.
    auto write_raw = [&](const QByteArray& bytes) {
        QFile f(template_path());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    if (setup == QLatin1String("no printer")) st.print_settings.printer_name.clear();
    if (setup == QLatin1String("drop sfmx")) QVERIFY(shop_.conn().execute(QStringLiteral("drop table sfmx")));
    std::unique_ptr<test::OtherProgram> other;
    if (setup == QLatin1String("held")) {
        // With a busy timeout of 0, the print fails at once on the lock instead of waiting for it.
        // The other program opens the same database with the same cipher page size and holds an
        // exclusive transaction.
        shop_.conn().set_busy_timeout(0);
        other = std::make_unique<test::OtherProgram>(shop_.dir().database_path(), shop_.conn().cipher_page_size());
        QVERIFY(other->ok());
        test::wait_for_user();
        QCOMPARE(other->run("BEGIN EXCLUSIVE"), SQLITE_OK);
    }
    if (setup == QLatin1String("template missing")) st.template_path = QStringLiteral("/no/such/folder/muban.db");
    if (setup == QLatin1String("other password")) {
        // A template encoded under another password is reported as Undecipherable for the
        // configured path.
        write_raw(encode_template(default_template(), QByteArray("another password")));
        text = template_file_error_text(TemplateFileStatus::Undecipherable, template_path());
    }
    if (setup == QLatin1String("device")) st.template_path = QStringLiteral("/dev/zero");
    if (setup == QLatin1String("pipe")) {
        st.template_path = shop_.dir().file(QStringLiteral("pipe.db"));
        // This creates a named pipe with mode 0600 in place of the template. The expected message
        // treats it the same as a missing file.
        QCOMPARE(::mkfifo(QFile::encodeName(st.template_path).constData(), 0600), 0);
        text = template_file_error_text(TemplateFileStatus::Missing, st.template_path);
    }
    if (setup == QLatin1String("damaged")) {
        // These bytes are encrypted with the credential key rather than the template password. The
        // expected status is NotLoadable.
        write_raw(crypto_encrypt(QByteArray("SDTW\x05\x00\x00\x00", 8), credential_key()));
        text = template_file_error_text(TemplateFileStatus::NotLoadable, template_path());
    }

    {
        test::ScriptedDialogs dialogs;
        dialogs.expect(text);
        print_work_order(id);
        QCOMPARE(dialogs.boxes().size(), 1);
        QCOMPARE(dialogs.box(0).title, title);
        QCOMPARE(dialogs.box(0).icon, Icon::information);
    }
    QVERIFY(!print_preview().dialog());
    // The commit ends the other program's exclusive transaction, so cleanup can close the
    // database.
    if (other) QCOMPARE(other->run("COMMIT"), SQLITE_OK);

    // Order 0 does nothing at all.
    test::ScriptedDialogs none;
    // With no expectation set, order 0 may show no box at all, and no preview opens.
    print_work_order(0);
    QVERIFY(!print_preview().dialog());
}

void PrintWorkOrderTest::read_broken_off_prints_nothing_data()
{
    QTest::addColumn<int>("break_after");  // lines read whole before the one that fails; -1: the order's record
    QTest::addColumn<QString>("text");
    const QString lines = QStringLiteral("收费明细未能成功获取！");
    QTest::newRow("order counted, record not read") << -1 << QStringLiteral("维修单数据未能成功获取！");
    QTest::newRow("lines break at the second") << 1 << lines;
    QTest::newRow("lines break at a middle one") << 3 << lines;
    QTest::newRow("lines break at the last") << 5 << lines;
}

// A read of the order that breaks off after it began prints no bill: none without its lines,
// none with empty fields. The box names the cause.
void PrintWorkOrderTest::read_broken_off_prints_nothing()
{
    QFETCH(int, break_after);
    QFETCH(QString, text);
    // Doubling kLines gives six lines, two of them named 机油滤芯, which the final read counts.
    seed_order(7, kLines + kLines);
    // The extra customers give khb 21 rows. The held read can then stop after its first row and
    // stay open with more rows to come.
    for (int i = 0; i < 20; ++i)
        QVERIFY(test::add_customer(shop_.conn(), {QStringLiteral("京B%1").arg(i), {}, {}, {}, {}}) > 0);
    test::wait_for_user();
    // The order's record is counted and then not read: the break holds from the count on while
    // another read of this connection stands in the middle of its rows.
    RecordSet held(&shop_.conn());
    std::unique_ptr<test::BreakInRead> broken;
    test::BreakAtRow at{shop_.conn().handle(), 1};
    if (break_after < 0) {
        QVERIFY(held.open_sql(QStringLiteral("select * from khb")));
        QVERIFY(!held.eof());
        // The row trace calls break_at_row for every result row on this connection. It is removed
        // with a zero mask right after the print, so later reads run normally.
        sqlite3_trace_v2(shop_.conn().handle(), SQLITE_TRACE_ROW, test::break_at_row, &at);
    } else {
        // Only statements containing from "sfmx" are broken, after break_after whole lines have
        // been read.
        broken = std::make_unique<test::BreakInRead>(shop_.conn().handle(), "from \"sfmx\"", break_after);
    }
    {
        test::ScriptedDialogs dialogs;
        dialogs.answer(Answer::ok);
        print_work_order(7);
        if (break_after < 0)
            sqlite3_trace_v2(shop_.conn().handle(), 0, nullptr, nullptr);
        QVERIFY(broken ? broken->broke() : at.broke);
        QCOMPARE(dialogs.boxes().size(), 1);
        // The box joins the failing step's text and the interrupt's cause with "\r\n".
        QCOMPARE(dialogs.box(0).text, text + QStringLiteral("\r\n") + error_cause(SQLITE_INTERRUPT));
        QCOMPARE(dialogs.box(0).title, QStringLiteral("打印失败"));
        QCOMPARE(dialogs.box(0).icon, Icon::information);
    }
    QVERIFY(!print_preview().dialog());
    // The held read and the break are both released before the same order is printed again.
    held.close();
    broken.reset();

    // Read whole, the same order prints with all six lines.
    test::wait_for_user();
    print_work_order(7);
    QVERIFY(print_preview().dialog());
    const ReportGrid& grid = print_grid();
    int printed = 0;
    for (int r = 1; r <= grid.row_count(); ++r)
        for (int c = 1; c <= grid.column_count(); ++c)
            printed += grid.text(r, c) == QStringLiteral("机油滤芯") ? 1 : 0;
    QCOMPARE(printed, 2);
}

void PrintWorkOrderTest::failed_print_keeps_the_last_one()
{
    seed_order(7, kLines);
    print_work_order(7);
    QVERIFY(print_preview().dialog());
    // Order 8 was never stored, so its failed print must leave this snapshot of the last good grid
    // as it is.
    const GridSnapshot printed = print_grid().snapshot();
    {
        test::ScriptedDialogs dialogs;
        dialogs.expect(QStringLiteral("维修单数据未能成功获取！"));
        print_work_order(8);
    }
    QVERIFY(print_grid().snapshot() == printed);
    // Printing again while the preview is open brings the same preview to the front.
    QPointer<QPrintPreviewDialog> first = print_preview().dialog();
    print_work_order(7);
    QCOMPARE(print_preview().dialog(), first.data());
}

void PrintWorkOrderTest::test_page()
{
    // With 3 form lines, the test page grid is 2 rows longer than the template. It fills fixed
    // sample values, such as plate 沪A88888 and number 0001, that come from neither the database
    // nor the seeded order.
    app_state().print_settings.form_line_count = 3;
    print_test_page();
    QVERIFY(print_preview().dialog());
    const ReportGrid& grid = print_grid();
    const int b = rows::kChargeLine;
    QCOMPARE(grid.row_count(), rows::kRowCount + 2);
    QCOMPARE(grid.text(b, 2), QStringLiteral("收费项目1"));
    QCOMPARE(grid.text(b + 2, 10), QStringLiteral("264.00"));
    QCOMPARE(grid.text(2, 3), QStringLiteral("沪A88888"));
    QCOMPARE(grid.text(rows::kTotals + 2, 10), QStringLiteral("￥：528.00"));
    QCOMPARE(grid.text(grid.row_count(), 1), QStringLiteral("开单：管理员"));
    QCOMPARE(grid.text(grid.row_count(), 6), QStringLiteral("服务单号：0001"));
}

void PrintWorkOrderTest::test_page_refusals()
{
    AppState& st = app_state();
    // Both print attempts below run with no printer. The first still fails on the missing
    // template, which shows the template is read first.
    st.print_settings.printer_name.clear();
    {
        // The template is read before the printer is looked at.
        st.template_path = shop_.dir().file(QStringLiteral("missing.db"));
        test::ScriptedDialogs dialogs;
        dialogs.expect(template_file_error_text(TemplateFileStatus::Missing, st.template_path));
        print_test_page();
    }
    st.template_path = template_path();
    test::ScriptedDialogs dialogs;
    // The test page's message says 选择, where a work order's says 设置.
    dialogs.expect(QStringLiteral("你还没有选择打印机，请先选择打印机！"));
    print_test_page();
    QCOMPARE(dialogs.box(0).title, QStringLiteral("提示"));
    QVERIFY(!print_preview().dialog());
}

void PrintWorkOrderTest::print_test_form_lines_check_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<bool>("prints");
    // Only a negative number is refused. Text that is not a number counts as 0, and 20 is more
    // than the saved 2.
    QTest::newRow("negative") << QStringLiteral("-1") << false;
    QTest::newRow("zero") << QStringLiteral("0") << true;
    QTest::newRow("no number reads as 0") << QStringLiteral("abc") << true;
    QTest::newRow("more than saved") << QStringLiteral("20") << true;
}

void PrintWorkOrderTest::print_test_form_lines_check()
{
    QFETCH(QString, box);
    QFETCH(bool, prints);
    app_state().print_settings.form_line_count = 2;
    test::ScriptedDialogs dialogs;
    if (!prints) dialogs.expect(QStringLiteral("表单行数输入错误"));
    // The box text only decides whether the page prints. The row count still follows the saved 2
    // lines, giving kRowCount + 1.
    on_print_test(nullptr, box);
    if (!prints) {
        QCOMPARE(dialogs.box(0).title, QStringLiteral("错误"));
        QCOMPARE(dialogs.box(0).icon, Icon::error);
        QVERIFY(!print_preview().dialog());
        return;
    }
    QVERIFY(print_preview().dialog());
    // The saved number of form lines, not the box.
    QCOMPARE(print_grid().row_count(), rows::kRowCount + 1);
}

QTEST_MAIN(PrintWorkOrderTest)
#include "qtest_print_work_order.moc"
