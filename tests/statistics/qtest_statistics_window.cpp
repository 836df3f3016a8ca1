// StatisticsWindow and its export over a real database: the grid, total row and label of a
// query, the period box, the plate filter (a quote included), the administrator guard, and the
// exported workbook read back by an independent reader.
#include "app/shell/app_state.h"
#include "app/shell/clock.h"
#include "app/shell/navigation.h"
#include "app/widgets/window_mask.h"
#include "app/statistics/statistics_query.h"
#include "app/statistics/statistics_window.h"
#include "common/ini.h"
#include "common/run_directory.h"
#include "platform/db/db.h"
#include "platform/grid/list_grid.h"
#include "platform/text/text.h"
#include "tests/customers/customer_test_util.h"
#include "tests/platform/xlsx/xlsx_read_back.h"
#include "tests/shell/export_watch.h"
#include "tests/support/other_program.h"
#include "tests/support/statistics_row.h"
#include "tests/support/test_run_dir.h"
#include "tests/widgets/list_reads.h"
#include "ui_StatisticsWindow.h"

#include <QHeaderView>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace wf;
using customers_test::Shop;

namespace {

// Builds the shell's date-time value for 09:15 on the given day. init sets the clock to at(2024,
// 3, 5), so every period that starts from today resolves against 2024-3-5 unless a test moves now_
// before open().
double at(int y, int m, int d) { return datetime_from_qt(QDateTime(QDate(y, m, d), QTime(9, 15))); }

// The background the grid gives the amount column (6) on every data row and on the total row;
// column 5 next to it has no colour, as three_orders_with_total_row checks row by row.
const QColor kGreen(0, 255, 0);
// The header row's background for columns 0 to 6; column 7 (备注) keeps an invalid QColor, the
// default, per opens_with_header_only.
const QColor kHeader(216, 226, 226);

}  // namespace

// QtTest runs init before and cleanup after each private slot, so every test gets its own Shop
// database, clock, output folder and window; no rows or settings carry from one test into the next
// except the ini file of the run directory.
class StatisticsWindowTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        // A fresh shop database per test; ok() is checked before any test writes to its
        // connection.
        shop_ = std::make_unique<Shop>();
        QVERIFY(shop_->ok());
        now_ = at(2024, 3, 5);
        // The callback captures this and reads now_ on each call rather than once, so a test that
        // assigns now_ before open(), as period_box does with 2024-2-10, changes what the window
        // takes as today.
        set_shell_clock([this] { return now_; });
        // This name becomes the export's title cell (顺达修理厂统计表) and the workbook's Company
        // property, both checked in export_writes_the_grid.
        app_state().print_settings.company_name = QStringLiteral("顺达修理厂");
        // Exported files go here; the refusal and cancel checks rely on it starting empty, since
        // files_in(out_->path()) must be empty after them.
        out_ = std::make_unique<QTemporaryDir>();
    }
    void cleanup()
    {
        // The window goes first: only once it is destroyed must the shell's mask list be empty
        // again, and it must be gone before the database it reads from is closed by shop_.reset().
        window_.reset();
        QVERIFY(app_state().window_mask_list.isEmpty());
        set_shell_clock(nullptr);
        shop_.reset();
    }

    void opens_with_header_only()
    {
        // Column keys in section grd9 count from 1: the stored 99 under key 2 is what gives grid
        // column 1 its width of 99 in the list below, and the drag on column 3 later is written
        // under key 4.
        ini_write_string(run_path(QStringLiteral("position.ini")), QStringLiteral("grd9"), QStringLiteral("2"),
                         QStringLiteral("99"));
        open();
        auto* ui = window_->ui();
        QCOMPARE(window_->windowTitle(), QStringLiteral("收支统计"));
        // No period is chosen at first (index -1) out of six entries; the frame 图片框1 only appears
        // once a period is picked, as period_box shows for index 3.
        QCOMPARE(ui->时间组合框->currentIndex(), -1);
        QCOMPARE(ui->时间组合框->count(), 6);
        QVERIFY(!ui->图片框1->isVisible());
        // Before any query the label uses its opening wording with four totals; every query
        // afterwards writes the shorter form 共 N 条数据，收入总计 X 元.
        QCOMPARE(ui->记录数标签->text(), QStringLiteral("共0条记录， 消费总计0元，支出总计0元，利润总计0元"));
        ListGrid* g = grid();
        // Grid row 0 is the header, so one row means no data; a query adds its rows after it and a
        // total row at the end.
        QCOMPARE(g->row_count(), 1);
        const QStringList titles = {"序号", "服务单号", "车牌号码", "汽车型号", "车辆识别代码", "进店日期", "消费金额", "备注"};
        const int widths[] = {50, 99, 200, 150, 150, 100, 100, 100};
        for (int c = 0; c < 8; ++c) {
            QCOMPARE(g->text(0, c), titles[c]);
            QCOMPARE(g->col_width(c), widths[c]);
            QCOMPARE(g->background(0, c), c < 7 ? kHeader : QColor());
            QVERIFY(g->cell_font(0, c).families().contains(QStringLiteral("微软雅黑")));
        }
        // A width the user drags is remembered under the column's number.
        g->horizontalHeader()->resizeSection(3, 180);
        QCOMPARE(ini_read_string(run_path(QStringLiteral("position.ini")), QStringLiteral("grd9"), QStringLiteral("4"),
                                 QString()),
                 QStringLiteral("180"));
    }

    // Three orders give header, three data rows and a total row: 5 rows. The total is 100 + 50.5 +
    // 0 = 150.50; the order with no lines still counts as a row, with amount 0.00.
    void three_orders_with_total_row()
    {
        const int a = add_customer(QStringLiteral("京A10001"), QStringLiteral("轿车"), QStringLiteral("LSV123"));
        // add_customer stores NULL for an empty model and VIN, so this customer's row has empty
        // cells there.
        const int b = add_customer(QStringLiteral("京B20002"), QString(), QString());
        add_order(a, QDate(2024, 3, 5), QStringLiteral("换油"), {60, 40});
        add_order(b, QDate(2024, 2, 1), QString(), {50.5});
        // An order with no sfmx lines: its amount reads 0.00 and it is still numbered, as row 3
        // below.
        add_order(a, QDate(2023, 12, 31), QString(), {});
        open();
        QTest::mouseClick(window_->ui()->筛选按钮, Qt::LeftButton);

        ListGrid* g = grid();
        QCOMPARE(g->row_count(), 5);
        // Row 1 is the first order inserted: sequence 1, its number padded to four digits (0001),
        // the date without leading zeros, and 60 + 40 shown with two decimals.
        const QStringList first = {"1", "0001", "京A10001", "轿车", "LSV123", "2024-3-5", "100.00", "换油"};
        for (int c = 0; c < 8; ++c)
            QCOMPARE(g->text(1, c), first[c]);
        QCOMPARE(g->text(2, 6), QStringLiteral("50.50"));
        QCOMPARE(g->text(3, 0), QStringLiteral("3"));
        QCOMPARE(g->text(3, 6), QStringLiteral("0.00"));
        QCOMPARE(g->text(4, 0), QStringLiteral("总计"));
        QCOMPARE(g->text(4, 6), QStringLiteral("150.50"));
        QCOMPARE(g->text(4, 7), QString());
        // Model rows are one less than grid text rows (the header is not a model row), so model
        // row 3 is grid row 4, the total row, whose label spans columns 1 to 5.
        QCOMPARE(g->columnSpan(3, 1), 5);  // grid row 4, columns 1 to 5
        for (int r = 1; r <= 4; ++r) {
            QCOMPARE(g->background(r, 6), kGreen);
            QVERIFY(!g->background(r, 5).isValid());
            // Amounts read right-aligned, the total's too; other columns keep the default.
            QCOMPARE(g->model()->index(r - 1, 6).data(Qt::TextAlignmentRole).toInt(),
                     int(Qt::AlignRight | Qt::AlignVCenter));
            QVERIFY(!g->model()->index(r - 1, 2).data(Qt::TextAlignmentRole).isValid());
        }
        // The label prints the total without trailing zeros (150.5) while the grid cell shows
        // 150.50.
        QCOMPARE(window_->ui()->记录数标签->text(), QStringLiteral("共 3 条数据，收入总计 150.5 元"));

        // A second query replaces the rows: the cell the user had picked is no longer current.
        g->set_current_cell(2, 3);
        QTest::mouseClick(window_->ui()->筛选按钮, Qt::LeftButton);
        // The same query again gives the same 5 rows and the total row's merge is set again on its
        // new rows.
        QCOMPARE(g->row_count(), 5);
        QCOMPARE(g->current_row(), -1);
        QCOMPARE(g->columnSpan(3, 1), 5);

        // No match: the header only, and no merge is left behind.
        window_->ui()->车牌号码编辑框->setText(QStringLiteral("沪"));
        QTest::mouseClick(window_->ui()->筛选按钮, Qt::LeftButton);
        QCOMPARE(g->row_count(), 1);
        QCOMPARE(g->columnSpan(3, 1), 1);
        QCOMPARE(window_->ui()->记录数标签->text(), QStringLiteral("共 0 条数据，收入总计 0 元"));
    }

    // A result of a few thousand orders is read in many chunks; every row the grid shows must be
    // what the record set gives for that order read field by field: order numbers on both sides
    // of 1000, runs of days, remarks and customer texts that are NULL, Chinese or long, orders
    // without lines, amounts that round, refunds.
    void long_result_reads_as_each_record()
    {
        auto& conn = shop_->conn();
        const int a = add_customer(QStringLiteral("京A10001"), QStringLiteral("大众朗逸"), QStringLiteral("LSVAA4180E2000001"));
        const int b = add_customer(QStringLiteral("粤B"), QString(), QString());
        // 2500 orders: i divisible by 3 goes to customer b (parameters are {b, a}), the rest to a;
        // dates advance one day per four orders from 2020-01-01; remarks are NULL when i % 5 is 0,
        // a Chinese substring when i % 7 is 0, otherwise remark plus up to 59 x's.
        QVERIFY(conn.execute(QStringLiteral(
            "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < 2500) "
            "INSERT INTO wxd (kh_id, jdrq, bz) SELECT CASE WHEN i % 3 = 0 THEN ? ELSE ? END, "
            "date('2020-01-01', '+' || (i / 4) || ' days') || ' 00:00:00', "
            "CASE WHEN i % 5 = 0 THEN NULL WHEN i % 7 = 0 THEN substr('换机油换机滤检查刹车片', 1 + i % 9) "
            "ELSE 'remark ' || substr('xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx', 1 + i % 60) END FROM c"),
            {b, a}));
        // Orders whose id is a multiple of 11 get no line (amount 0.00); the rest get ((id % 997)
        // - 250) * 1.005, negative for small remainders and with three decimals, e.g. id 300 gives
        // 50 * 1.005 = 50.25.
        QVERIFY(conn.execute(QStringLiteral(
            "INSERT INTO sfmx (wxd_id, je) SELECT id, ((id % 997) - 250) * 1.005 FROM wxd WHERE id % 11 <> 0")));
        open();
        QTest::mouseClick(window_->ui()->筛选按钮, Qt::LeftButton);
        ListGrid* g = grid();
        // Header, 2500 orders and the total row.
        QCOMPARE(g->row_count(), 2502);

        // Empty plate and both dates empty: the unfiltered query, read again here on the same
        // connection as the reference for each grid row.
        const StatisticsSql q = statistics_sql(QString(), QString(), QString());
        RecordSet rs(&conn);
        QVERIFY(rs.open_sql(q.sql, q.params));
        double total = 0;
        // r starts at 1 because grid row 0 is the header; the window's total is compared with the
        // sum of amounts each rounded to two decimals, as the grid shows them.
        for (int r = 1; !rs.eof(); rs.move_next(), ++r) {
            const QStringList expected = test::statistics_row(rs);
            for (int c = 0; c < 8; ++c)
                QCOMPARE(g->text(r, c), expected[c]);
            total += round2(StatisticsRowReader::amount(rs));
        }
        // Padding stops once a number has four digits: order 1 reads 0001, order 1000 reads 1000.
        QCOMPARE(g->text(1, 1), QStringLiteral("0001"));
        QCOMPARE(g->text(1000, 1), QStringLiteral("1000"));
        // Order 5 has i % 5 == 0, so its remark is NULL and its cell is empty.
        QCOMPARE(g->text(5, 7), QString());
        QCOMPARE(g->text(2501, 6), format_money(round2(total)));
        // The total row holds the grid's own column total of the rows above it.
        QCOMPARE(g->text(2501, 6), format_money(round2(g->column_total(6, 1, 2500))));
    }

    // Another computer deletes orders while the grid is filled, part way through its read: it
    // has to wait for this query, whose count and rows are of one state, with no empty row.
    // Once the window waits for the user, the delete goes through and the next query shows it.
    void another_computer_deletes_while_the_grid_fills()
    {
        auto& conn = shop_->conn();
        const int a = add_customer(QStringLiteral("京A10001"), QStringLiteral("轿车"), QStringLiteral("LSV1"));
        QVERIFY(conn.execute(QStringLiteral(
            "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < 3000) "
            "INSERT INTO wxd (kh_id, jdrq, bz) SELECT ?, '2024-01-02 00:00:00', 'r' || i FROM c"), {a}));
        QVERIFY(conn.execute(QStringLiteral("INSERT INTO sfmx (wxd_id, je) SELECT id, 1 FROM wxd")));
        open();
        // A second connection on the same database file, opened with the same cipher page size so
        // it can read the file.
        test::OtherProgram other(shop_->dir().database_path(), conn.cipher_page_size());
        QVERIFY(other.ok());
        test::OtherWrite between{&other, "DELETE FROM wxd WHERE id > 2000", 16};
        // SQLITE_TRACE_ROW calls while_reading for every row a statement of this connection
        // yields; between carries the other program's DELETE to try during the read and keeps its
        // result code.
        sqlite3_trace_v2(conn.handle(), SQLITE_TRACE_ROW, test::while_reading, &between);
        {
            test::ScriptedDialogs dialogs;  // no box
            QTest::mouseClick(window_->ui()->筛选按钮, Qt::LeftButton);
        }
        // The hook is removed straight after the query so that the later statements of this test
        // are not traced.
        sqlite3_trace_v2(conn.handle(), 0, nullptr, nullptr);
        // SQLITE_BUSY: the other program's delete was refused while the query's read was still
        // open, so all 3000 orders, each with amount 1, are shown.
        QCOMPARE(between.result, SQLITE_BUSY);
        ListGrid* g = grid();
        QCOMPARE(g->row_count(), 3002);
        for (int r = 1; r <= 3000; ++r) {
            QCOMPARE(g->text(r, 0), QString::number(r));
            QCOMPARE(g->text(r, 1), format_order_number(r));
            QCOMPARE(g->text(r, 6), QStringLiteral("1.00"));
        }
        QCOMPARE(window_->ui()->记录数标签->text(), QStringLiteral("共 3000 条数据，收入总计 3000 元"));

        test::wait_for_user();
        // Once the window is idle the same delete succeeds, and the next query shows the 2000
        // orders left.
        QCOMPARE(other.run("DELETE FROM wxd WHERE id > 2000"), SQLITE_OK);
        QTest::mouseClick(window_->ui()->筛选按钮, Qt::LeftButton);
        QCOMPARE(g->row_count(), 2002);
        QCOMPARE(window_->ui()->记录数标签->text(), QStringLiteral("共 2000 条数据，收入总计 2000 元"));
    }

    // Another program holds the file when the query runs: the window says so with the cause,
    // and shows no row, and neither the count nor the total of the query before. The export
    // then writes nothing and says why; once a query has succeeded again it writes that one.
    void query_on_a_held_file_is_reported()
    {
        const int a = add_customer(QStringLiteral("京A10001"), QString(), QString());
        add_order(a, QDate(2024, 3, 5), QString(), {10});
        add_order(a, QDate(2024, 3, 6), QString(), {20.5});
        open();
        QTest::mouseClick(window_->ui()->筛选按钮, Qt::LeftButton);
        QCOMPARE(window_->ui()->记录数标签->text(), QStringLiteral("共 2 条数据，收入总计 30.5 元"));
        // With a zero busy timeout the query fails at once on the exclusive lock instead of
        // waiting for it.
        shop_->conn().set_busy_timeout(0);
        test::OtherProgram other(shop_->dir().database_path(), shop_->conn().cipher_page_size());
        test::wait_for_user();
        // BEGIN EXCLUSIVE on the other connection keeps this one from reading until the COMMIT
        // below.
        QCOMPARE(other.run("BEGIN EXCLUSIVE"), SQLITE_OK);
        {
            test::ScriptedDialogs dialogs;
            dialogs.expect(QStringLiteral("查询出错\r\n另一台电脑或程序正在使用数据库，请稍后再试。"));
            QTest::mouseClick(window_->ui()->筛选按钮, Qt::LeftButton);
            QCOMPARE(dialogs.box(0).title, QStringLiteral("错误"));
        }
        QCOMPARE(grid()->row_count(), 1);
        // The label is emptied, not left at the 2 orders and 30.5 of the query before.
        QCOMPARE(window_->ui()->记录数标签->text(), QString());
        // A picture of the failed state is kept in the test output folder.
        QVERIFY(window_->grab().save(test::test_output_dir() + QStringLiteral("/statistics_failed_query.png")));
        QCOMPARE(other.run("COMMIT"), SQLITE_OK);
        check_export_refused();
        test::wait_for_user();
        QTest::mouseClick(window_->ui()->筛选按钮, Qt::LeftButton);
        // Header, the two orders and the total row again, after the lock is released.
        QCOMPARE(grid()->row_count(), 4);
        const QString path = out_->filePath(QStringLiteral("after.xlsx"));
        test::ExportDialogs dialogs;
        dialogs.save_file(path).answer(Answer::ok);
        // The export is started by calling the slot directly here, whereas other tests click 按钮3.
        window_->export_statistics_button();
        QCOMPARE(dialogs.box_texts(), QStringList{QStringLiteral("保存EXCEL文件完成！")});
        // Six sheet rows: title, period, column titles, the two orders and the total.
        QCOMPARE(test::read_back_xlsx(path)["max_row"].toInt(), 6);
    }

    // The query's read breaks off after the given row of its result (40 orders, read in one
    // pass): no part of it is shown, neither rows nor a count or a total, and the export writes
    // nothing. A break after the last row fails the read as well: a result is whole only once
    // the database has said that no row follows.
    void read_breaks_off_data()
    {
        QTest::addColumn<int>("after_rows");
        QTest::newRow("first row") << 1;
        QTest::newRow("middle row") << 20;
        QTest::newRow("next to last row") << 39;
        // Breaking after the 40th row of 40 still must fail the query, since the database has not
        // yet said that no row follows.
        QTest::newRow("last row") << 40;
    }
    void read_breaks_off()
    {
        QFETCH(int, after_rows);
        const int a = add_customer(QStringLiteral("京A10001"), QString(), QString());
        const int b = add_customer(QStringLiteral("沪B20002"), QString(), QString());
        for (int i = 1; i <= 40; ++i)
            add_order(i % 2 ? a : b, QDate(2024, 3, 5), QString(), {double(i)});
        open();
        // A result shown before: its figures must not stand for the broken one.
        window_->ui()->车牌号码编辑框->setText(QStringLiteral("沪B"));
        QTest::mouseClick(window_->ui()->筛选按钮, Qt::LeftButton);
        // Only even i match 沪B: 2 + 4 + ... + 40 = 420 over 20 orders.
        QCOMPARE(window_->ui()->记录数标签->text(), QStringLiteral("共 20 条数据，收入总计 420 元"));
        window_->ui()->车牌号码编辑框->clear();
        test::wait_for_user();
        {
            test::ScriptedDialogs dialogs;
            dialogs.answer(Answer::ok);
            // Breaks the connection's read once after_rows rows have been read; broke() confirms
            // it fired during the click.
            test::ListReadBreak read_break(shop_->conn().handle(), after_rows, "sfmx_hj");
            QTest::mouseClick(window_->ui()->筛选按钮, Qt::LeftButton);
            QVERIFY(read_break.broke());
            QCOMPARE(dialogs.boxes().size(), 1);
            // The text must start with 查询出错 and CRLF (six characters) and go on past them, so that
            // a cause follows.
            QVERIFY2(dialogs.box(0).text.startsWith(QStringLiteral("查询出错\r\n")) && dialogs.box(0).text.size() > 6,
                     qPrintable(dialogs.box(0).text));
        }
        QCOMPARE(grid()->row_count(), 1);
        QCOMPARE(window_->ui()->记录数标签->text(), QString());
        check_export_refused();
        test::wait_for_user();
        QTest::mouseClick(window_->ui()->筛选按钮, Qt::LeftButton);
        // All 40 orders after the break: 1 + 2 + ... + 40 = 820, with header and total 42 grid
        // rows.
        QCOMPARE(grid()->row_count(), 42);
        QCOMPARE(window_->ui()->记录数标签->text(), QStringLiteral("共 40 条数据，收入总计 820 元"));
    }

    // Order numbers past 9999 (five and six digits) in the grid, and the export's rows of them.
    void order_numbers_past_9999()
    {
        auto& conn = shop_->conn();
        const int a = add_customer(QStringLiteral("京A10001"), QStringLiteral("轿车"), QStringLiteral("LSV1"));
        const int ids[] = {999, 9999, 10000, 10001, 123456};
        for (int id : ids) {
            // Ids are given explicitly so that order numbers of four, five and six digits exist.
            QVERIFY(conn.execute(QStringLiteral("insert into wxd (id, kh_id, jdrq, bz) values (?, ?, ?, ?)"),
                                 {id, a, QDate(2024, 3, 5), QStringLiteral("单%1").arg(id)}));
            // Amounts are id % 1000 + 0.5: 999.5, 999.5, 0.5, 1.5 and 456.5, which add up to the
            // 2457.5 in the label.
            QVERIFY(conn.execute(QStringLiteral("insert into sfmx (wxd_id, je) values (?, ?)"), {id, id % 1000 + 0.5}));
        }
        open();
        QTest::mouseClick(window_->ui()->筛选按钮, Qt::LeftButton);
        ListGrid* g = grid();
        QCOMPARE(g->row_count(), 7);
        // Only 999 gains a zero; from four digits on the number is shown as stored.
        const QStringList numbers = {"0999", "9999", "10000", "10001", "123456"};
        for (int r = 1; r <= 5; ++r) {
            QCOMPARE(g->text(r, 0), QString::number(r));
            QCOMPARE(g->text(r, 1), numbers[r - 1]);
            QCOMPARE(g->text(r, 6), format_money(ids[r - 1] % 1000 + 0.5));
            QCOMPARE(g->text(r, 7), QStringLiteral("单%1").arg(ids[r - 1]));
        }
        QCOMPARE(window_->ui()->记录数标签->text(), QStringLiteral("共 5 条数据，收入总计 2457.5 元"));

        const QString path = out_->filePath(QStringLiteral("统计.xlsx"));
        test::ExportDialogs dialogs;
        dialogs.save_file(path).answer(Answer::ok);
        // 按钮3 is the export button; clicking it goes through the same save dialog the direct slot
        // call uses.
        QTest::mouseClick(window_->ui()->按钮3, Qt::LeftButton);
        QCOMPARE(dialogs.box_texts(), QStringList{QStringLiteral("保存EXCEL文件完成！")});
        const QJsonObject wb = test::read_back_xlsx(path);
        QVERIFY(!wb.isEmpty());
        // Nine sheet rows: three heading rows, five orders from row 4, and the total in row 9.
        QCOMPARE(wb["max_row"].toInt(), 9);
        const QJsonObject cells = wb["cells"].toObject();
        for (int k = 1; k <= 5; ++k) {
            // Sheet row k + 3 holds the k-th order; its sequence number is stored as a number and
            // column B holds the plate, since the sheet's columns differ from the grid's.
            const QString row = QString::number(k + 3);
            QCOMPARE(cells["A" + row].toObject()["value"].toVariant(), QVariant(k));
            QCOMPARE(cells["B" + row].toObject()["value"].toString(), QStringLiteral("京A10001"));
            QCOMPARE(cells["G" + row].toObject()["value"].toDouble(), ids[k - 1] % 1000 + 0.5);
        }
        QCOMPARE(cells["A9"].toObject()["value"].toString(), QStringLiteral("总计"));
        // The total is a formula; cached is the value stored next to it for readers that do not
        // recalculate.
        QCOMPARE(cells["G9"].toObject()["cached"].toDouble(), 2457.5);
    }

    void plate_text_is_taken_as_typed()
    {
        const int quoted = add_customer(QStringLiteral("京A'01"), QString(), QString());
        const int other = add_customer(QStringLiteral("京A001"), QString(), QString());
        add_order(quoted, QDate(2024, 3, 5), QString(), {10});
        add_order(other, QDate(2024, 3, 5), QString(), {20});
        open();
        // A plate filter matches anywhere in the plate and ignores letter case (a00 finds 京A001),
        // and a quote in it matches a quote, not breaking the query; each case finds exactly one
        // order, header and total making 3 rows.
        for (const auto& [typed, plate] : {std::pair{QStringLiteral("A'0"), QStringLiteral("京A'01")},
                                           std::pair{QStringLiteral("'"), QStringLiteral("京A'01")},
                                           std::pair{QStringLiteral("a00"), QStringLiteral("京A001")}}) {
            window_->ui()->车牌号码编辑框->setText(typed);
            QTest::mouseClick(window_->ui()->筛选按钮, Qt::LeftButton);
            QCOMPARE(grid()->row_count(), 3);
            QCOMPARE(grid()->text(1, 2), plate);
        }
    }

    void today_and_plate()
    {
        const int a1 = add_customer(QStringLiteral("京A1"), QString(), QString());
        const int a12 = add_customer(QStringLiteral("京A12"), QString(), QString());
        const int b2 = add_customer(QStringLiteral("京B2"), QString(), QString());
        add_order(a1, QDate(2024, 3, 5), QString(), {1});
        add_order(a1, QDate(2024, 3, 4), QString(), {2});
        add_order(b2, QDate(2024, 3, 5), QString(), {4});
        add_order(a12, QDate(2024, 3, 5), QString(), {8});
        open();
        // Index 1 sets both dates to today, 2024-3-5, and disables the date boxes.
        window_->ui()->时间组合框->setCurrentIndex(1);
        QCOMPARE(window_->ui()->日期框1->date(), QDate(2024, 3, 5));
        QCOMPARE(window_->ui()->日期框2->date(), QDate(2024, 3, 5));
        QVERIFY(!window_->ui()->日期框1->isEnabled());
        // A1 is contained in 京A1 and 京A12 but not 京B2; with the date limit the 2024-3-4 order of
        // 京A1 is left out, giving 1 + 8 = 9.
        window_->ui()->车牌号码编辑框->setText(QStringLiteral("A1"));
        QTest::mouseClick(window_->ui()->筛选按钮, Qt::LeftButton);
        QCOMPARE(grid()->row_count(), 4);
        QCOMPARE(grid()->text(1, 2), QStringLiteral("京A1"));
        QCOMPARE(grid()->text(2, 2), QStringLiteral("京A12"));
        QCOMPARE(window_->ui()->记录数标签->text(), QStringLiteral("共 2 条数据，收入总计 9 元"));
    }

    // Esc in a date box or the plate field closes the window no more than the order list's.
    void escape_keeps_the_window()
    {
        open();
        QVERIFY(QTest::qWaitForWindowActive(window_.get()));
        auto* ui = window_->ui();
        // Index 5 enables the date boxes, so 日期框2 can take focus.
        ui->时间组合框->setCurrentIndex(5);  // 自定义
        for (QWidget* field : {static_cast<QWidget*>(ui->日期框2), static_cast<QWidget*>(ui->车牌号码编辑框)}) {
            field->setFocus();
            QTRY_COMPARE(QApplication::focusWidget(), field);
            QTest::keyClick(field, Qt::Key_Escape);
            QVERIFY(window_->isVisible());
        }
        // Esc did not change the date the box held either.
        QCOMPARE(ui->日期框2->date(), QDate(2024, 3, 5));
    }

    void period_box()
    {
        // 2024-2-10 makes 本月 the whole of a leap February, ending on the 29th.
        now_ = at(2024, 2, 10);
        const int c = add_customer(QStringLiteral("京C1"), QString(), QString());
        add_order(c, QDate(2024, 1, 31), QString(), {1});
        add_order(c, QDate(2024, 2, 1), QString(), {2});
        add_order(c, QDate(2024, 2, 29), QString(), {4});
        add_order(c, QDate(2024, 3, 1), QString(), {8});
        open();
        auto* ui = window_->ui();
        ui->时间组合框->setCurrentIndex(3);  // -本月-
        QVERIFY(ui->图片框1->isVisible());
        QCOMPARE(ui->日期框1->date(), QDate(2024, 2, 1));
        QCOMPARE(ui->日期框2->date(), QDate(2024, 2, 29));
        QVERIFY(!ui->日期框1->isEnabled() && !ui->日期框2->isEnabled());
        QTest::mouseClick(ui->筛选按钮, Qt::LeftButton);
        // Both ends are included: the orders of 2-1 and 2-29 give 2 + 4 = 6, while 1-31 and 3-1
        // are outside.
        QCOMPARE(ui->记录数标签->text(), QStringLiteral("共 2 条数据，收入总计 6 元"));

        ui->时间组合框->setCurrentIndex(2);  // 昨天
        QCOMPARE(ui->日期框1->date(), QDate(2024, 2, 9));
        QCOMPARE(ui->日期框2->date(), QDate(2024, 2, 9));

        ui->时间组合框->setCurrentIndex(5);  // 自定义: the user's dates, which leave 2024-1-31 out
        QVERIFY(ui->日期框1->isEnabled() && ui->日期框2->isEnabled());
        ui->日期框1->setDate(QDate(2024, 2, 1));
        // Up to 3-1 inclusive: 2 + 4 + 8 = 14 over three orders.
        ui->日期框2->setDate(QDate(2024, 3, 1));
        QTest::mouseClick(ui->筛选按钮, Qt::LeftButton);
        QCOMPARE(ui->记录数标签->text(), QStringLiteral("共 3 条数据，收入总计 14 元"));

        // 不限时间: the dates, still in their hidden boxes, are not used: every order again.
        ui->时间组合框->setCurrentIndex(0);
        QVERIFY(!ui->图片框1->isVisible());
        QCOMPARE(ui->日期框1->date(), QDate(2024, 2, 1));
        QTest::mouseClick(ui->筛选按钮, Qt::LeftButton);
        // All four orders again, 1 + 2 + 4 + 8 = 15, the oldest first.
        QCOMPARE(ui->记录数标签->text(), QStringLiteral("共 4 条数据，收入总计 15 元"));
        QCOMPARE(grid()->text(1, 5), QStringLiteral("2024-1-31"));
    }

    void only_for_administrators()
    {
        // As a non-administrator, constructing the window already ends the program with code 0,
        // which ScriptedDialogs records instead of ending the process.
        Shop::set_administrator(false);
        test::ScriptedDialogs dialogs;
        StatisticsWindow window;
        QVERIFY(window.ended());
        QCOMPARE(dialogs.end_codes(), QList<int>{0});

        // From the main window's button: the program ends and the window is never shown.
        register_statistics_window();
        // The destination opens without failing, yet a second end with code 0 is recorded.
        QVERIFY(open_destination(Destination::Statistics, nullptr));
        QCOMPARE(dialogs.end_codes(), (QList<int>{0, 0}));
        // The opener registered above is removed again so later tests do not open through it.
        set_opener(Destination::Statistics, nullptr);
    }

    void export_writes_the_grid()
    {
        const int a = add_customer(QStringLiteral("京A10001"), QStringLiteral("轿车"), QStringLiteral("12345678901234567"));
        add_order(a, QDate(2024, 3, 5), QString(), {100});
        add_order(a, QDate(2024, 3, 4), QString(), {50.5});
        add_order(a, QDate(2024, 3, 3), QString(), {});
        open();
        QTest::mouseClick(window_->ui()->筛选按钮, Qt::LeftButton);

        const QString path = out_->filePath(QStringLiteral("统计.xlsx"));
        test::ExportDialogs dialogs;
        dialogs.save_file(path).answer(Answer::ok);
        QTest::mouseClick(window_->ui()->按钮3, Qt::LeftButton);

        // The window was masked while the save dialog was up.
        QVERIFY(dialogs.masked_at_dialog);
        QCOMPARE(dialogs.boxes().size(), 1);
        QCOMPARE(dialogs.box(0).text, QStringLiteral("保存EXCEL文件完成！"));
        QCOMPARE(dialogs.box(0).title, QStringLiteral("提示"));
        QCOMPARE(dialogs.box(0).icon, Icon::information);
        // The progress texts count read rows out of the query's total, 1/3 to 3/3 for three
        // orders.
        QCOMPARE(dialogs.texts,
                 (QStringList{"开始导出数据，请稍后……", "开始读取数据", "开始读取数据 1/3", "开始读取数据 2/3",
                              "开始读取数据 3/3", "开始保存EXCEL文件", "保存数据到EXCEL文件成功！"}));
        QVERIFY(!dialogs.progress);  // closed

        QString error;
        const QJsonObject wb = test::read_back_xlsx(path, &error);
        QVERIFY2(!wb.isEmpty(), qPrintable(error));
        QCOMPARE(wb["max_row"].toInt(), 7);
        QCOMPARE(wb["merges"].toArray(), (QJsonArray{QStringLiteral("A1:I1"), QStringLiteral("A2:I2")}));
        QCOMPARE(wb["heights"].toObject()["1"].toDouble(), 30.0);
        const QJsonObject widths = wb["widths"].toObject();
        // Column widths are compared in the units the file stores for widths 10 and 15, as
        // computed by stored_column_width.
        QCOMPARE(widths["A"].toDouble(), test::stored_column_width(10));
        for (char c = 'B'; c <= 'I'; ++c)
            QCOMPARE(widths[QString(QChar(c))].toDouble(), test::stored_column_width(15));

        const QJsonObject cells = wb["cells"].toObject();
        auto cell = [&](const QString& ref) { return cells[ref].toObject(); };
        QCOMPARE(cell("A1")["value"].toString(), QStringLiteral("顺达修理厂统计表"));
        QVERIFY(cell("A1")["bold"].toBool());
        QCOMPARE(cell("A1")["align"].toString(), QStringLiteral("center"));
        // With no period chosen (index -1) the period cell reads NULL after the colon;
        // export_before_a_query_and_with_a_period shows the form with dates.
        QCOMPARE(cell("A2")["value"].toString(), QStringLiteral("统计周期：NULL"));
        QVERIFY(!cell("A2")["bold"].toBool());
        QCOMPARE(cell("A2")["align"].toString(), QStringLiteral("left"));
        const QStringList headers = {"序号", "车牌号码", "车辆类型", "车辆识别码", "合作商", "进店日期", "消费金额", "支出金额", "利润"};
        for (int c = 0; c < 9; ++c) {
            QCOMPARE(cell(QString(QChar('A' + c)) + "3")["value"].toString(), headers[c]);
            QVERIFY(cell(QString(QChar('A' + c)) + "3")["bold"].toBool());
        }
        const struct {
            const char* ref;
            const char* type;
            QVariant value;
            const char* align;
        } expected[] = {
            {"A4", "n", 1, "left"},
            {"B4", "s", QStringLiteral("京A10001"), "left"},
            {"C4", "s", QStringLiteral("轿车"), "left"},
            {"D4", "s", QStringLiteral("12345678901234567"), "left"},
            {"F4", "s", QStringLiteral("2024-3-5"), "left"},
            {"G4", "n", 100, "right"},
            {"I4", "f", QStringLiteral("=G4-H4"), "right"},
            {"G5", "n", 50.5, "right"},
            {"A6", "n", 3, "left"},
            {"G6", "n", 0, "right"},
            {"I6", "f", QStringLiteral("=G6-H6"), "right"},
            {"A7", "s", QStringLiteral("总计"), "right"},
            {"G7", "f", QStringLiteral("=SUM(G4:G6)"), "right"},
            {"H7", "f", QStringLiteral("=SUM(H4:H6)"), "right"},
            {"I7", "f", QStringLiteral("=SUM(I4:I6)"), "right"},
        };
        for (const auto& e : expected) {
            const QJsonObject c = cell(QLatin1String(e.ref));
            QVERIFY2(c["type"].toString() == QLatin1String(e.type), e.ref);
            QVERIFY2(c["value"].toVariant() == e.value, e.ref);
            QVERIFY2(c["align"].toString() == QLatin1String(e.align), e.ref);
            QVERIFY2(c["font"].toString() == QStringLiteral("宋体") && c["size"].toDouble() == 12.0, e.ref);
        }
        // The 合作商 and 支出金额 cells of an order are left empty, so H counts as 0 in G4-H4.
        QVERIFY(cell("E4")["value"].isNull());
        QVERIFY(cell("H4")["value"].isNull());

        const QJsonObject core = wb["core"].toObject();
        // Document properties of the workbook's core part; lastModifiedBy is left empty.
        QCOMPARE(core["title"].toString(), QStringLiteral("Tolvane"));
        QCOMPARE(core["subject"].toString(), QStringLiteral("统计信息"));
        QCOMPARE(core["creator"].toString(), QStringLiteral("当前用户"));
        QVERIFY(core["lastModifiedBy"].toString().isEmpty());
        QCOMPARE(core["revision"].toString(), QStringLiteral("1"));
        QCOMPARE(core["version"].toString(), QStringLiteral("2"));
        QCOMPARE(wb["app"].toObject()["Company"].toString(), QStringLiteral("顺达修理厂"));
        // Readers that do not recalculate show the totals.
        QCOMPARE(cell("G7")["cached"].toDouble(), 150.5);
        QCOMPARE(cell("I7")["cached"].toDouble(), 150.5);
    }

    // A refund line makes an order's total negative: the window counts it in its total, and the
    // sheet stores it as a number, so that its SUM gives the window's total.
    void export_counts_refunds()
    {
        const int a = add_customer(QStringLiteral("京A10001"), QStringLiteral("轿车"), QString());
        add_order(a, QDate(2024, 3, 1), QString(), {100});
        add_order(a, QDate(2024, 3, 2), QStringLiteral("退款"), {-30});
        add_order(a, QDate(2024, 3, 3), QString(), {50.5});
        // Two lines of one order add up: 20 - 25.25 = -5.25.
        add_order(a, QDate(2024, 3, 4), QString(), {20, -25.25});
        add_order(a, QDate(2024, 3, 5), QString(), {});
        open();
        QTest::mouseClick(window_->ui()->筛选按钮, Qt::LeftButton);
        ListGrid* g = grid();
        const QStringList amounts = {"100.00", "-30.00", "50.50", "-5.25", "0.00"};
        QCOMPARE(g->row_count(), 7);
        for (int k = 1; k <= 5; ++k)
            QCOMPARE(g->text(k, 6), amounts[k - 1]);
        // 100 - 30 + 50.5 - 5.25 + 0 = 115.25.
        QCOMPARE(g->text(6, 6), QStringLiteral("115.25"));
        QCOMPARE(window_->ui()->记录数标签->text(), QStringLiteral("共 5 条数据，收入总计 115.25 元"));

        const QString path = out_->filePath(QStringLiteral("退款.xlsx"));
        test::ExportDialogs dialogs;
        dialogs.save_file(path).answer(Answer::ok);
        QTest::mouseClick(window_->ui()->按钮3, Qt::LeftButton);
        QCOMPARE(dialogs.box_texts(), QStringList{QStringLiteral("保存EXCEL文件完成！")});
        QString error;
        const QJsonObject cells = test::read_back_xlsx(path, &error)["cells"].toObject();
        QVERIFY2(!cells.isEmpty(), qPrintable(error));
        auto cell = [&](const QString& ref) { return cells[ref].toObject(); };
        // Summing the stored numbers shows what a recalculating program would get, independent of
        // the cached totals.
        double recalculated = 0;  // what a spreadsheet program that recalculates adds up
        for (int k = 1; k <= 5; ++k) {
            const QJsonObject amount = cell(QStringLiteral("G%1").arg(k + 3));
            QCOMPARE(amount["type"].toString(), QStringLiteral("n"));
            QCOMPARE(amount["value"].toDouble(), amounts[k - 1].toDouble());
            recalculated += amount["value"].toDouble();
        }
        const double window_total = text_to_double(g->text(6, 6));
        // Five orders occupy rows 4 to 8, so the total in row 9 sums G4:G8.
        QCOMPARE(cell("G9")["value"].toString(), QStringLiteral("=SUM(G4:G8)"));
        QCOMPARE(round2(cell("G9")["cached"].toDouble()), window_total);
        QCOMPARE(round2(recalculated), window_total);
        QCOMPARE(round2(cell("I9")["cached"].toDouble()), window_total);
        // Profit for the refund order is G5 - H5 with H empty: -30.
        QCOMPARE(cell("I5")["cached"].toDouble(), -30.0);
    }

    void export_before_a_query_and_with_a_period()
    {
        open();
        // The period is taken from the box even though no query was run, so the export writes the
        // heading rows and a total with no order rows.
        window_->ui()->时间组合框->setCurrentIndex(1);  // today, 2024-3-5; no query run
        const QString path = out_->filePath(QStringLiteral("empty.xlsx"));
        test::ExportDialogs dialogs;
        dialogs.save_file(path).answer(Answer::ok);
        window_->export_statistics_button();
        QCOMPARE(dialogs.box_texts(), QStringList{QStringLiteral("保存EXCEL文件完成！")});
        const QJsonObject wb = test::read_back_xlsx(path);
        QVERIFY(!wb.isEmpty());
        // Four rows: title, period, column titles and the total in row 4.
        QCOMPARE(wb["max_row"].toInt(), 4);
        const QJsonObject cells = wb["cells"].toObject();
        QCOMPARE(cells["A2"].toObject()["value"].toString(), QStringLiteral("统计周期：2024/3/5—2024/3/5"));
        QCOMPARE(cells["A4"].toObject()["value"].toString(), QStringLiteral("总计"));
        // With no order rows the sum names G4:G3, from the row after the column titles to the row
        // before the total.
        QCOMPARE(cells["G4"].toObject()["value"].toString(), QStringLiteral("=SUM(G4:G3)"));
    }

    void export_ends_without_writing()
    {
        open();
        {
            test::ExportDialogs dialogs;
            // An empty path is the save dialog being cancelled: no box and no file.
            dialogs.save_file(QString());
            window_->export_statistics_button();
            QVERIFY(dialogs.boxes().isEmpty());
            QVERIFY(test::files_in(out_->path()).isEmpty());
        }
        const QString path = out_->filePath(QStringLiteral("old.xlsx"));
        QVERIFY(test::write_file(path, "old"));
        {
            test::ExportDialogs dialogs;
            // Answering no to the overwrite question keeps the old file's bytes and writes nothing
            // beside it.
            dialogs.save_file(path).answer(Answer::no);
            window_->export_statistics_button();
            QCOMPARE(dialogs.box_texts(), QStringList{QStringLiteral("文件已经存在，点击 是 原文件会被覆盖！")});
            QCOMPARE(dialogs.box(0).title, QStringLiteral("文件已经存在"));
            QCOMPARE(dialogs.box(0).buttons, Buttons::yes_no);
            QVERIFY(dialogs.box(0).had_owner);
            QCOMPARE(test::read_file(path), QByteArray("old"));
            QCOMPARE(test::files_in(out_->path()), QStringList{QStringLiteral("old.xlsx")});
        }
        {
            // A file where the folder should be: no place to write, even for root.
            test::ExportDialogs dialogs;
            // The path runs through old.xlsx as if it were a folder, so the save cannot succeed
            // whatever the user's rights.
            dialogs.save_file(path + QStringLiteral("/统计.xlsx")).answer(Answer::ok);
            window_->export_statistics_button();
            QCOMPARE(dialogs.box_texts(), QStringList{QStringLiteral("保存EXCEL文件失败！")});
            QCOMPARE(dialogs.box(0).title, QStringLiteral("失败"));
            QCOMPARE(dialogs.box(0).icon, Icon::error);
        }
    }

    // With WF_SCREENSHOT_DIR set: the window after a query with a selected cell, as a PNG for a
    // person to look at (colours, the total row's merge, alignment, widths).
    void screenshot()
    {
        // Skipped unless the variable names an output folder, so ordinary runs save no picture.
        const QString dir = qEnvironmentVariable("WF_SCREENSHOT_DIR");
        if (dir.isEmpty())
            QSKIP("WF_SCREENSHOT_DIR not set");
        const int a = add_customer(QStringLiteral("京A10001"), QStringLiteral("大众朗逸"), QStringLiteral("LSVAA4180E2000001"));
        const int b = add_customer(QStringLiteral("粤B2X002"), QStringLiteral("丰田卡罗拉"), QString());
        add_order(a, QDate(2024, 3, 5), QStringLiteral("换机油"), {60, 40});
        add_order(b, QDate(2024, 2, 1), QString(), {50.5});
        add_order(a, QDate(2023, 12, 31), QString(), {});
        add_order(b, QDate(2023, 11, 8), QStringLiteral("补胎"), {1234.5});
        open();
        window_->resize(1000, 420);
        QTest::mouseClick(window_->ui()->筛选按钮, Qt::LeftButton);
        grid()->setFocus();
        QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {},
                          grid()->visualRect(grid()->model()->index(1, 3)).center());
        QVERIFY(window_->grab().save(dir + QStringLiteral("/statistics.png")));
    }

private:
    // 导出EXCEL after a query whose rows could not all be read: no save dialog, no file, and the
    // failure with its cause.
    void check_export_refused()
    {
        test::ExportDialogs dialogs;
        // The box must carry the failure and its cause, and be the only box.
        dialogs.expect(QStringLiteral("保存EXCEL文件失败！\r\n查询出错，请重新查找后再导出。"));
        QTest::mouseClick(window_->ui()->按钮3, Qt::LeftButton);
        QCOMPARE(dialogs.boxes().size(), 1);
        QCOMPARE(dialogs.box(0).title, QStringLiteral("失败"));
        QCOMPARE(dialogs.box(0).icon, Icon::error);
        QVERIFY(test::files_in(out_->path()).isEmpty());
    }
    // Used by every test that needs a working window: the administrator guard must not have ended
    // it, and it is shown before the test clicks. A QVERIFY failing here returns from this helper
    // only, though the test is marked failed.
    void open()
    {
        window_ = std::make_unique<StatisticsWindow>();
        QVERIFY(!window_->ended());
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    }
    // The window's result grid.
    ListGrid* grid() const { return window_->ui()->高级表格1; }
    // Returns the new customer's id, or 0 when the insert fails; empty model or VIN is stored as
    // NULL, and the plate goes into khmc as given.
    int add_customer(const QString& plate, const QString& model, const QString& vin)
    {
        auto text = [](const QString& s) { return s.isEmpty() ? QVariant() : QVariant(s); };
        if (!shop_->conn().execute(QStringLiteral("insert into khb (khmc, qcxh, VIN) values (?, ?, ?)"),
                                   {plate, text(model), text(vin)}))
            return 0;
        return int(shop_->conn().last_insert_id());
    }
    // Adds an order with its day and a NULL remark when none is given, then one sfmx line per
    // amount; an empty list leaves an order with no lines, which the grid shows as 0.00.
    void add_order(int customer, const QDate& day, const QString& remark, const QList<double>& lines)
    {
        auto& conn = shop_->conn();
        QVERIFY(conn.execute(QStringLiteral("insert into wxd (kh_id, jdrq, bz) values (?, ?, ?)"),
                             {customer, day, remark.isEmpty() ? QVariant() : QVariant(remark)}));
        const qint64 id = conn.last_insert_id();
        for (double je : lines)
            QVERIFY(conn.execute(QStringLiteral("insert into sfmx (wxd_id, je) values (?, ?)"), {id, je}));
    }

    // Rebuilt by init for each test and released by cleanup after the window.
    std::unique_ptr<Shop> shop_;
    // Empty until open(); cleanup destroys it before checking the mask list.
    std::unique_ptr<StatisticsWindow> window_;
    // Created in init; each test writes its exports into its own folder.
    std::unique_ptr<QTemporaryDir> out_;
    // Read by the shell clock callback; init sets it to 2024-3-5 at 09:15.
    double now_ = 0;
};

// Creates the application object and runs the private slots in order, each between init and
// cleanup.
QTEST_MAIN(StatisticsWindowTest)
#include "qtest_statistics_window.moc"
