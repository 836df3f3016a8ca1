// The customer export: the workbook read back by an independent reader (cells, types, merge,
// widths, row height, styles, properties), the progress texts and the mask while it runs, and
// the ways it ends without writing: cancel, overwrite refused, a place that cannot be written,
// a package that cannot be finished, a user who is not an administrator.
#include "app/customers/customer_export.h"
#include "app/shell/app_state.h"
#include "app/shell/navigation.h"
#include "app/widgets/window_mask.h"
#include "platform/xlsx/xlsx.h"
#include "tests/customers/customer_test_util.h"
#include "tests/platform/xlsx/xlsx_read_back.h"
#include "tests/shell/export_watch.h"

#include "platform/db/db.h"
#include "tests/support/break_in_read.h"
#include "tests/support/other_program.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace wf;
using customers_test::Shop;

// Each test gets a fresh Shop, a shown main window and an empty output folder from init(). Each
// test calls the export synchronously, with test::ExportDialogs answering its file request and
// boxes and recording the progress texts. cleanup() then checks that the export left no mask and
// no progress window behind.
class CustomerExportTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        // A new Shop for each test, so the customer count and the administrator flag start the
        // same every time. ok() must hold before anything reads from it.
        shop_ = std::make_unique<Shop>();
        QVERIFY(shop_->ok());
        // The company name comes back in the title cell A1 and in the Company property, and the
        // user name comes back as the creator. writes_every_customer checks all of these.
        app_state().print_settings.company_name = QStringLiteral("顺达修理厂");
        app_state().current_user_name = QStringLiteral("张三");
        // The export masks this window while it runs. It must be shown and exposed before then, or
        // masked_at_dialog and the cleanup mask checks would have nothing real to look at.
        main_ = std::make_unique<QMainWindow>();
        main_->resize(800, 600);
        main_->show();
        QVERIFY(QTest::qWaitForWindowExposed(main_.get()));
        // A fresh, empty folder for each test, so files_in() can demand the exact list of files
        // and catch a leftover temporary file.
        out_ = std::make_unique<QTemporaryDir>();
        QVERIFY(out_->isValid());
    }
    void cleanup()
    {
        // Nothing of the export outlives it.
        QVERIFY(app_state().window_mask_list.isEmpty());
        QVERIFY(main_->findChildren<WindowMask*>().isEmpty());
        for (QWidget* w : QApplication::topLevelWidgets())
            QVERIFY(!qobject_cast<ProgressWindow*>(w));
        // The window is destroyed before the Shop. out_ is not reset here; the next init()
        // replaces it.
        main_.reset();
        shop_.reset();
    }

    // Three rows cover full values, NULLs, a quote in a plate and texts that look like numbers.
    // The read-back checks cell types and styles, column widths, the merge and the document
    // properties.
    void writes_every_customer()
    {
        auto& conn = shop_->conn();
        // An empty QVariant binds no value. The C4 and H4 checks below show that such columns come
        // back as cells without a value.
        const QString insert = QStringLiteral(
            "insert into khb (khmc, qcxh, VIN, fdjhm, zsxm, lxdh, bz) values (?, ?, ?, ?, ?, ?, ?)");
        QVERIFY(conn.execute(insert, {QStringLiteral("京A12345"), QStringLiteral("轿车"),
                                      QStringLiteral("LSVAU2180N2183456"), QStringLiteral("123456"),
                                      QStringLiteral("王五"), QStringLiteral("13800000001"), QStringLiteral("常客")}));
        QVERIFY(conn.execute(insert, {QStringLiteral("粤B00001"), QVariant(), QStringLiteral("12345678901234567"),
                                      QVariant(), QStringLiteral("李四"), QStringLiteral("07551234567"), QVariant()}));
        QVERIFY(conn.execute(insert, {QStringLiteral("沪C'9"), QStringLiteral("SUV"), QVariant(), QVariant(),
                                      QStringLiteral("赵六"), QStringLiteral("010-8888"), QStringLiteral("1.5")}));
        const QString path = out_->filePath(QStringLiteral("客户.xlsx"));
        test::ExportDialogs dialogs;
        // save_file() sets the path the file dialog will return; the export then runs to its end
        // inside export_customers_xlsx().
        dialogs.save_file(path);
        export_customers_xlsx(main_.get());

        // No box appears, because the file does not exist yet, so no overwrite question is asked.
        QVERIFY(dialogs.boxes().isEmpty());
        QVERIFY(dialogs.masked_at_dialog);
        QCOMPARE(dialogs.file_requests().size(), 1);
        QCOMPARE(dialogs.file_requests()[0].filter, QStringLiteral("EXCEL文件 (*.xlsx)"));
        // One "正在读取数据 n/3" text appears per row read, between the start-of-read text and the save
        // text. With three rows that gives seven texts in all.
        QCOMPARE(dialogs.texts,
                 (QStringList{QStringLiteral("准备导出客户数据"), QStringLiteral("开始读取数据"),
                              QStringLiteral("正在读取数据 1/3"), QStringLiteral("正在读取数据 2/3"),
                              QStringLiteral("正在读取数据 3/3"), QStringLiteral("开始保存到EXCEL文件"),
                              QStringLiteral("导出数据完成！")}));
        // Only the workbook is in the folder, so nothing temporary is left beside it.
        QCOMPARE(test::files_in(out_->path()), QStringList{QStringLiteral("客户.xlsx")});

        QString error;
        const QJsonObject wb = test::read_back_xlsx(path, &error);
        QVERIFY2(!wb.isEmpty(), qPrintable(error));
        QCOMPARE(wb["sheets"].toArray(), QJsonArray{QStringLiteral("Sheet1")});
        // Five rows: the title in row 1, the headers in row 2, then one row for each of the three
        // customers.
        QCOMPARE(wb["max_row"].toInt(), 5);
        // The title is merged across the eight data columns A to H.
        QCOMPARE(wb["merges"].toArray(), QJsonArray{QStringLiteral("A1:H1")});
        QCOMPARE(wb["heights"].toObject()["1"].toDouble(), 30.0);
        const QJsonObject widths = wb["widths"].toObject();
        const double chars[] = {10, 22.5, 22.5, 18.75, 18.75, 18.75, 18.75, 18.75, 18.75};
        for (int c = 0; c < 9; ++c)
            QCOMPARE(widths[QString(QChar('A' + c))].toDouble(), test::stored_column_width(chars[c]));

        const QJsonObject cells = wb["cells"].toObject();
        auto cell = [&](const QString& ref) { return cells[ref].toObject(); };
        QCOMPARE(cell("A1")["value"].toString(), QStringLiteral("顺达修理厂客户资料"));
        QCOMPARE(cell("A1")["size"].toDouble(), 16.0);
        QVERIFY(cell("A1")["bold"].toBool());
        QCOMPARE(cell("A1")["align"].toString(), QStringLiteral("center"));
        // Header cells are bold 12-point 宋体 with no alignment set, unlike the data cells, which
        // are left-aligned.
        const QStringList headers = {"序号", "车牌号码", "汽车型号", "车辆识别码", "发动机号码", "客户姓名", "联系方式", "备注"};
        for (int c = 0; c < 8; ++c) {
            const QJsonObject h = cell(QString(QChar('A' + c)) + "2");
            QCOMPARE(h["value"].toString(), headers[c]);
            QCOMPARE(h["font"].toString(), QStringLiteral("宋体"));
            QCOMPARE(h["size"].toDouble(), 12.0);
            QVERIFY(h["bold"].toBool());
            QVERIFY(h["align"].isNull());
        }
        // Column by column: value and whether it is a number (n) or a string (s).
        const struct {
            const char* ref;
            const char* type;
            QVariant value;
        } expected[] = {
            {"A3", "n", 1},
            {"B3", "s", QStringLiteral("京A12345")},
            {"C3", "s", QStringLiteral("轿车")},
            {"D3", "s", QStringLiteral("LSVAU2180N2183456")},
            {"E3", "n", 123456},
            {"F3", "s", QStringLiteral("王五")},
            {"G3", "n", 13800000001.0},
            {"H3", "s", QStringLiteral("常客")},
            {"A4", "n", 2},
            {"D4", "s", QStringLiteral("12345678901234567")},
            {"G4", "s", QStringLiteral("07551234567")},
            {"A5", "n", 3},
            {"B5", "s", QStringLiteral("沪C'9")},
            {"G5", "s", QStringLiteral("010-8888")},
            {"H5", "n", 1.5},
        };
        for (const auto& e : expected) {
            const QJsonObject c = cell(QLatin1String(e.ref));
            QVERIFY2(c["type"].toString() == QLatin1String(e.type), e.ref);
            QVERIFY2(c["value"].toVariant() == e.value, e.ref);
            // Every listed data cell, numeric or not, is plain 12-point and left-aligned.
            QVERIFY2(!c["bold"].toBool() && c["size"].toDouble() == 12.0 && c["align"].toString() == "left", e.ref);
        }
        // Columns bound as NULL give a cell with no value, not an empty string.
        QVERIFY(cell("C4")["value"].isNull());
        QVERIFY(cell("H4")["value"].isNull());

        const QJsonObject core = wb["core"].toObject();
        QCOMPARE(core["title"].toString(), QStringLiteral("Wrenfold"));
        QCOMPARE(core["subject"].toString(), QStringLiteral("客户信息"));
        QCOMPARE(core["creator"].toString(), QStringLiteral("张三"));
        // lastModifiedBy is written empty, while the creator is the current user.
        QVERIFY(core["lastModifiedBy"].toString().isEmpty());
        QCOMPARE(core["revision"].toString(), QStringLiteral("1"));
        QCOMPARE(core["version"].toString(), QStringLiteral("2"));
        QCOMPARE(wb["app"].toObject()["Company"].toString(), QStringLiteral("顺达修理厂"));
        // No Manager property is written, only Company.
        QVERIFY(!wb["app"].toObject().contains(QStringLiteral("Manager")));
    }

    // With no customers, the workbook still has its title and header rows, so max_row is 2.
    void empty_register_gives_title_and_headers()
    {
        const QString path = out_->filePath(QStringLiteral("book"));  // the extension is added
        test::ExportDialogs dialogs;
        dialogs.save_file(path);
        export_customers_xlsx(main_.get());
        QVERIFY(dialogs.boxes().isEmpty());
        // The path read back is the chosen name plus ".xlsx", since the export adds the extension.
        const QJsonObject wb = test::read_back_xlsx(path + QStringLiteral(".xlsx"));
        QVERIFY(!wb.isEmpty());
        QCOMPARE(wb["max_row"].toInt(), 2);
        QCOMPARE(wb["cells"].toObject()["H2"].toObject()["value"].toString(), QStringLiteral("备注"));
    }

    void cancel_and_refused_overwrite_write_nothing()
    {
        // Two customers, so a workbook that replaces the old file has 1 + 1 + 2 = 4 rows.
        shop_->add_customers(2);
        {
            // From the main window's button "客户资料导出".
            register_customer_export();
            test::ExportDialogs dialogs;
            // An empty path stands for the user cancelling the file dialog.
            dialogs.save_file(QString());
            QVERIFY(open_destination(Destination::CustomerExport, main_.get()));
            // The opener is cleared right after use, so Destination::CustomerExport has no opener
            // for the rest of the test.
            set_opener(Destination::CustomerExport, nullptr);
            // The mask was already up when the file dialog opened, even though the user then
            // cancelled.
            QVERIFY(dialogs.masked_at_dialog);
            QVERIFY(dialogs.boxes().isEmpty());
            QVERIFY(test::files_in(out_->path()).isEmpty());
        }
        const QString path = out_->filePath(QStringLiteral("old.xlsx"));
        QVERIFY(test::write_file(path, "old workbook"));
        {
            test::ExportDialogs dialogs;
            // The dialog returns an existing file, and the overwrite question is answered no.
            dialogs.save_file(path).answer(Answer::no);
            export_customers_xlsx(main_.get());
            QCOMPARE(dialogs.boxes().size(), 1);
            const auto box = dialogs.box(0);
            QCOMPARE(box.text, QStringLiteral("文件已经存在，点击 是 原文件会被覆盖！"));
            QCOMPARE(box.title, QStringLiteral("文件已经存在"));
            QCOMPARE(box.icon, Icon::information);
            QCOMPARE(box.buttons, Buttons::yes_no);
            QVERIFY(box.had_owner);
            QCOMPARE(dialogs.box_progress[0], QStringLiteral("准备导出客户数据"));  // owned by the progress window
            // Refusing the overwrite leaves the old bytes untouched and adds no other file.
            QCOMPARE(test::read_file(path), QByteArray("old workbook"));
            QCOMPARE(test::files_in(out_->path()), QStringList{QStringLiteral("old.xlsx")});
        }
        {
            test::ExportDialogs dialogs;
            // The same file with the answer yes is replaced by a real workbook of four rows.
            dialogs.save_file(path).answer(Answer::yes);
            export_customers_xlsx(main_.get());
            QCOMPARE(dialogs.boxes().size(), 1);
            QCOMPARE(test::read_back_xlsx(path)["max_row"].toInt(), 4);
        }
    }

    void unwritable_place_shows_failure_data()
    {
        QTest::addColumn<QString>("path");
        // Places that cannot be written even by root.
        QTest::newRow("a file in place of the folder") << QStringLiteral("file/客户.xlsx");
        QTest::newRow("/proc") << QStringLiteral("/proc/客户.xlsx");
    }
    void unwritable_place_shows_failure()
    {
        QFETCH(QString, path);
        shop_->add_customers(3);
        // The plain file named "file" is created for every row, but only the relative row uses it.
        QVERIFY(test::write_file(out_->filePath(QStringLiteral("file")), QByteArray()));
        // Rows with an absolute path, such as /proc, are used as they stand.
        if (!path.startsWith(QLatin1Char('/')))
            path = out_->filePath(path);
        test::ExportDialogs dialogs;
        // ok answers the failure box. No overwrite question comes, because nothing exists at the
        // path.
        dialogs.save_file(path).answer(Answer::ok);
        export_customers_xlsx(main_.get());
        QCOMPARE(dialogs.boxes().size(), 1);
        QCOMPARE(dialogs.box(0).text, QStringLiteral("保存文件失败！"));
        QCOMPARE(dialogs.box(0).title, QStringLiteral("错误"));
        QCOMPARE(dialogs.box(0).icon, Icon::information);
        // When the box appears, the progress window already shows the failed-save text.
        QCOMPARE(dialogs.box_progress[0], QStringLiteral("保存数据失败！"));
        // The export creates nothing at the unwritable path.
        QVERIFY(!QFileInfo::exists(path));
    }

    void failed_finish_of_the_package_keeps_the_old_file()
    {
        shop_->add_customers(2);
        const QString path = out_->filePath(QStringLiteral("客户.xlsx"));
        QVERIFY(test::write_file(path, "old workbook"));
        // The written package is damaged before its properties go in.
        XlsxWorkbook::set_package_hook([](const QString& package) { QFile(package).resize(10); });
        test::ExportDialogs dialogs;
        // yes answers the overwrite question, and ok answers the failure box that follows.
        dialogs.save_file(path).answer(Answer::yes).answer(Answer::ok);
        export_customers_xlsx(main_.get());
        XlsxWorkbook::set_package_hook({});
        QCOMPARE(dialogs.box_texts(),
                 (QStringList{QStringLiteral("文件已经存在，点击 是 原文件会被覆盖！"), QStringLiteral("保存文件失败！")}));
        QCOMPARE(dialogs.box(1).title, QStringLiteral("错误"));
        QCOMPARE(dialogs.box_progress[1], QStringLiteral("保存数据失败！"));
        // The damaged package never replaces the old file, and no copy of it is left in the
        // folder.
        QCOMPARE(test::read_file(path), QByteArray("old workbook"));
        QCOMPARE(test::files_in(out_->path()), QStringList{QStringLiteral("客户.xlsx")});
    }

    void held_file_writes_nothing()
    {
        // Another program holds the database when the export reads it: the user's file stays as
        // it was, and the box says why.
        shop_->add_customers(2);
        const QString path = out_->filePath(QStringLiteral("客户.xlsx"));
        QVERIFY(test::write_file(path, "old workbook"));
        // With a busy timeout of 0, the locked database fails the read at once instead of waiting.
        shop_->conn().set_busy_timeout(0);
        // A second connection to the same database file, opened with the connection's cipher page
        // size.
        test::OtherProgram other(shop_->dir().database_path(), shop_->conn().cipher_page_size());
        test::wait_for_user();
        // The exclusive transaction is held through the whole export and committed only after it.
        QCOMPARE(other.run("BEGIN EXCLUSIVE"), SQLITE_OK);
        test::ExportDialogs dialogs;
        dialogs.save_file(path).answer(Answer::yes).answer(Answer::ok);
        export_customers_xlsx(main_.get());
        QCOMPARE(other.run("COMMIT"), SQLITE_OK);
        // The failure box joins three lines with "\r\n": the save failure, the read that failed,
        // and the cause.
        QCOMPARE(dialogs.box_texts(),
                 (QStringList{QStringLiteral("文件已经存在，点击 是 原文件会被覆盖！"),
                              QStringLiteral("保存文件失败！\r\n读取客户资料时出错\r\n另一台电脑或程序正在使用数据库，请稍后再试。")}));
        QCOMPARE(dialogs.box_progress[1], QStringLiteral("保存数据失败！"));
        QCOMPARE(test::read_file(path), QByteArray("old workbook"));
        QCOMPARE(test::files_in(out_->path()), QStringList{QStringLiteral("客户.xlsx")});
    }

    void read_broken_off_writes_nothing_data()
    {
        // With 40 customers, 1 breaks off at the second row, 20 in the middle, and 39 at the last
        // row.
        QTest::addColumn<int>("break_after");  // rows read whole before the one that fails
        QTest::newRow("at the second row") << 1;
        QTest::newRow("at a middle row") << 20;
        QTest::newRow("at the last row") << 39;
    }

    void read_broken_off_writes_nothing()
    {
        // The register breaks off part way: no half register replaces the user's workbook, the
        // box says why, and the progress never counts the rows that were not read.
        QFETCH(int, break_after);
        shop_->add_customers(40);
        const QString path = out_->filePath(QStringLiteral("客户资料.xlsx"));
        QVERIFY(test::write_file(path, "old workbook"));
        test::wait_for_user();
        test::ExportDialogs dialogs;
        dialogs.save_file(path).answer(Answer::yes).answer(Answer::ok);
        {
            // The break applies to statements containing "from khb" on the shop's connection. Its
            // scope ends before the second export, so that export reads without a break.
            test::BreakInRead broken(shop_->conn().handle(), "from khb", break_after);
            export_customers_xlsx(main_.get());
            // broke() shows the break was actually reached, so the checks below are about a broken
            // read.
            QVERIFY(broken.broke());
        }
        QCOMPARE(dialogs.box_texts(),
                 (QStringList{QStringLiteral("文件已经存在，点击 是 原文件会被覆盖！"),
                              QStringLiteral("保存文件失败！\r\n读取客户资料时出错\r\n") + error_cause(SQLITE_INTERRUPT)}));
        QCOMPARE(dialogs.box(1).title, QStringLiteral("错误"));
        QCOMPARE(dialogs.box_progress[1], QStringLiteral("保存数据失败！"));
        // Rows come a chunk at a time: none from the chunk that broke off on.
        QVERIFY(!dialogs.texts.contains(QStringLiteral("正在读取数据 %1/40").arg(break_after + 1)));
        // "40/40" never appears, so no run counts the whole register when any row is missing.
        QVERIFY(!dialogs.texts.contains(QStringLiteral("正在读取数据 40/40")));
        QVERIFY(!dialogs.texts.contains(QStringLiteral("导出数据完成！")));
        QCOMPARE(test::read_file(path), QByteArray("old workbook"));
        QCOMPARE(test::files_in(out_->path()), QStringList{QStringLiteral("客户资料.xlsx")});

        // Read whole, the same export replaces it.
        test::wait_for_user();
        test::ExportDialogs again;
        again.save_file(path).answer(Answer::yes);
        export_customers_xlsx(main_.get());
        // Only the overwrite question appears, with no failure box.
        QCOMPARE(again.box_texts(), QStringList{QStringLiteral("文件已经存在，点击 是 原文件会被覆盖！")});
        QVERIFY(again.texts.contains(QStringLiteral("正在读取数据 40/40")));
        // The file no longer holds the old bytes, so the full read did replace it.
        QVERIFY(test::read_file(path) != QByteArray("old workbook"));
    }

    void only_for_administrators()
    {
        // A user who is not an administrator, with no file answer set up.
        Shop::set_administrator(false);
        test::ExportDialogs dialogs;
        export_customers_xlsx(main_.get());
        // The only recorded effect is an end of the program with code 0. No file is ever asked
        // for.
        QCOMPARE(dialogs.end_codes(), QList<int>{0});
        QVERIFY(dialogs.file_requests().isEmpty());
    }

private:
    // The customer database for the current test, rebuilt by each init().
    std::unique_ptr<Shop> shop_;
    // Owner of the mask the export puts up, and parent for its dialogs.
    std::unique_ptr<QMainWindow> main_;
    // Output folder for the current test, so the test can check which files are in it.
    std::unique_ptr<QTemporaryDir> out_;
};

QTEST_MAIN(CustomerExportTest)
#include "qtest_customer_export.moc"
