// The order view window over a real database: the order's fields, lines and totals, the
// maintenance area, the payment method and service item by their stored names, the status bar,
// an order that no longer exists, and printing again.
#include "app/orders/order_view_window.h"
#include "app/orders/print_work_order.h"
#include "app/shell/app_state.h"
#include "common/default_template.h"
#include "common/ini.h"
#include "common/run_directory.h"
#include "common/stored_secret.h"
#include "common/template_file.h"
#include "platform/grid/data_grid.h"
#include "platform/report/report_grid.h"
#include "platform/report/report_preview.h"
#include "platform/text/text.h"
#include "tests/orders/stored_orders.h"
#include "tests/orders/test_shop.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/support/widget_helpers.h"
#include "ui_OrderViewWindow.h"

#include <QDateEdit>
#include <QHeaderView>
#include <QPrintPreviewDialog>
#include <QtTest>

#include <memory>

using namespace wf;
using namespace orders_test;
using test::ScriptedDialogs;

// Each private slot runs as one test case, with init before it and cleanup after it, so every case
// starts with a freshly opened shop database and no window.
class OrderViewTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void shows_order_with_lines();
    void order_without_lines();
    void amounts_rounded_as_the_total();
    void maintenance_area_data();
    void maintenance_area();
    void payment_and_service_item_by_name_data();
    void payment_and_service_item_by_name();
    void order_that_no_longer_exists();
    void widths_read_from_entry_grid_never_written();
    void prints_the_order();

private:
    OrderViewWindow* open_window(int id);
    // Grid rows are counted with the heading row as row 0, so the stored lines start at row 1.
    // Columns start at 0, with column 0 holding the line's sequence number.
    QString cell(int row, int col) const { return window_->ui()->高级表格1->text(row, col); }

    // This is created first in init and reset after the window in cleanup, so it spans the whole
    // life of the window under test.
    std::unique_ptr<test::ModalWatchdog> watchdog_;
    TestShop shop_;
    std::unique_ptr<OrderViewWindow> window_;
    // This is set by init to the id of the one customer it adds. Every test stores its orders
    // against this id, so the plate, model and name shown come from that customer.
    qint64 customer_ = 0;
};

void OrderViewTest::init()
{
    watchdog_ = std::make_unique<test::ModalWatchdog>(10);
    QVERIFY2(shop_.open(), qPrintable(shop_.error()));
    log_in(shop_.conn(), true);
    // The service items are replaced by exactly two, in this order. The combo box indices the
    // tests expect (0 for 常规保养, 1 for 维修) and the maintenance area, which shows only for the item
    // stored with bybj 1, both depend on this seed.
    for (const char* sql : {"delete from fwxm", "insert into fwxm (xmmc, bybj) values ('常规保养', 1)",
                            "insert into fwxm (xmmc, bybj) values ('维修', 0)"})
        QVERIFY(shop_.conn().execute(QString::fromUtf8(sql)));
    customer_ = add_customer(shop_.conn(), QStringLiteral("沪A12345"), QStringLiteral("大众朗逸"), QStringLiteral("王建国"));
    QVERIFY(customer_ > 0);
}

void OrderViewTest::cleanup()
{
    // The print preview opened by prints_the_order is closed first. The window is then destroyed,
    // and the database is closed last, after nothing can still read it.
    if (QPrintPreviewDialog* d = print_preview().dialog())
        d->close();
    window_.reset();
    watchdog_.reset();
    shop_.close();
}

OrderViewWindow* OrderViewTest::open_window(int id)
{
    // The window takes the order to show from the shared app state, so the id has to be set before
    // the window is constructed.
    app_state().view_order_id = id;
    window_ = std::make_unique<OrderViewWindow>();
    window_->show();
    return window_.get();
}

void OrderViewTest::shows_order_with_lines()
{
    StoredOrder o;
    o.kh_id = int(customer_);
    o.bz = QStringLiteral("客户自带机油");
    o.kdsj = QStringLiteral("2024-03-05 08:07:09");
    o.jdrq = QStringLiteral("2024-03-05 00:00:00");
    // A row with id 41 is stored first, so the order added next gets id 42. The window shows that
    // id zero-padded as "0042".
    QVERIFY(shop_.conn().execute(QStringLiteral("insert into wxd (id, kh_id) values (41, ?)"), {customer_}));
    const qint64 id = add_order(shop_.conn(), o);
    QCOMPARE(id, qint64(42));
    add_line(shop_.conn(), id, QStringLiteral("机油"), 1.5, 12.35, QStringLiteral("原厂"));
    add_line(shop_.conn(), id, QStringLiteral("工时"), 2, 80);
    // The modifier and modification time are written straight into the order, so the status bar
    // has both to show.
    QVERIFY(shop_.conn().execute(QStringLiteral("update wxd set xgr = '李四', xgrq = '2024-03-06 10:15:00' where id = 42")));
    open_window(42);
    Ui::OrderViewWindow* ui = window_->ui();
    QCOMPARE(window_->windowTitle(), QStringLiteral("服务单信息"));
    QCOMPARE(ui->服务单号码编辑框->text(), QStringLiteral("0042"));
    QCOMPARE(ui->车牌号码编辑框->text(), QStringLiteral("沪A12345"));
    QCOMPARE(ui->汽车型号编辑框->text(), QStringLiteral("大众朗逸"));
    QCOMPARE(ui->客户姓名编辑框->text(), QStringLiteral("王建国"));
    QCOMPARE(ui->VIN编辑框->text(), QStringLiteral("LSV12345"));
    // A stored date with a midnight time comes out as the plain date 2024-03-05.
    QCOMPARE(ui->进店日期日期框->date(), QDate(2024, 3, 5));
    QCOMPARE(ui->备注编辑框->text(), QStringLiteral("客户自带机油"));  // the order's, not the customer's
    QCOMPARE(ui->服务项目组合框->currentText(), QStringLiteral("维修"));
    QVERIFY(ui->图片框1->isHidden());
    // The units the window definition disables.
    for (QWidget* w : std::initializer_list<QWidget*>{ui->进店日期日期框, ui->服务项目组合框, ui->保养建议组合框,
                                                      ui->支付方式组合框, ui->二区增加按钮, ui->二区删除按钮})
        QVERIFY(!w->isEnabled());
    QVERIFY(ui->列表框1->isHidden() && ui->按钮2->isHidden() && ui->编辑框1->isHidden());

    // Three rows are expected: the heading row plus the two stored lines.
    QCOMPARE(ui->高级表格1->col_count(), 8);
    QCOMPARE(ui->高级表格1->row_count(), 3);
    // For the first line, 1.5 × 12.35 = 18.525, which shows as 18.53. The second line is 2 × 80 =
    // 160.00. Together they give 178.53 in both the figure label and the uppercase-Chinese label.
    const QStringList first = {"1", "机油", "规格", "1.5", "件", "12.35", "18.53", "原厂"};
    for (int c = 0; c < 8; ++c)
        QCOMPARE(cell(1, c), first[c]);
    QCOMPARE(cell(2, 6), QStringLiteral("160.00"));
    QCOMPARE(ui->合计金额小写标签->text(), QStringLiteral("￥：178.53"));
    QCOMPARE(ui->合计金额大写标签->text(), QStringLiteral("人民币大写（壹佰柒拾捌元伍角叁分）"));
    QCOMPARE(ui->项目数标签->text(), QStringLiteral("（共 2 项）"));

    const QVector<QLabel*>& parts = window_->form().status_parts;
    QCOMPARE(parts.size(), 9);
    QStringList texts;
    for (QLabel* p : parts)
        texts.append(p->text());
    // Times show without zero padding, so 08:07:09 becomes "8:7:9" and 10:15:00 ends in ":0". The
    // creator reads "admin" and the ninth part is empty.
    QCOMPARE(texts, QStringList({"开单时间：", "2024/3/5 8:7:9", "开单：", "admin", "修改时间：", "2024/3/6 10:15:0",
                                 "修改：", "李四", ""}));

    // The highlight follows the current row.
    ui->高级表格1->set_current_cell(2, 1);
    // Making a cell current paints it in the highlight colour and records the grid row, here 2, as
    // the marked row in the app state.
    QCOMPARE(ui->高级表格1->background(2, 1), kGridHighlightColour);
    QCOMPARE(app_state().order_view_marked_row, 2);

    // A line may be typed over; the totals stay those of the stored lines.
    DataGrid* grid = ui->高级表格1;
    grid->set_current_cell(1, 6);
    // The model index is one row less than the grid row, so model row 0 is grid row 1, the first
    // stored line.
    static_cast<QAbstractItemView*>(grid)->edit(grid->model()->index(0, 6));
    auto* editor = grid->viewport()->findChild<QLineEdit*>();
    QVERIFY(editor);
    editor->setText(QStringLiteral("999"));
    QTest::keyClick(editor, Qt::Key_Return);
    // The item view ends an edit by Enter from its event loop.
    QTRY_COMPARE(cell(1, 6), QStringLiteral("999"));
    // The edited cell now reads 999, yet the figure total is still 178.53. The totals come from
    // the stored lines, not from the grid's text.
    QCOMPARE(ui->合计金额小写标签->text(), QStringLiteral("￥：178.53"));
}

void OrderViewTest::order_without_lines()
{
    StoredOrder o;
    o.kh_id = int(customer_);
    const qint64 id = add_order(shop_.conn(), o);
    open_window(int(id));
    Ui::OrderViewWindow* ui = window_->ui();
    // With no lines the grid keeps only its heading row, and both totals are zero.
    QCOMPARE(ui->高级表格1->row_count(), 1);
    QCOMPARE(ui->项目数标签->text(), QStringLiteral("（共 0 项）"));
    QCOMPARE(ui->合计金额小写标签->text(), QStringLiteral("￥：0.00"));
    QCOMPARE(ui->合计金额大写标签->text(), QStringLiteral("人民币大写（零元整）"));
    // Never modified: no modification time or user.
    QCOMPARE(window_->form().status_parts[5]->text(), QString());
    QCOMPARE(window_->form().status_parts[7]->text(), QString());
}

void OrderViewTest::amounts_rounded_as_the_total()
{
    // Stored amounts with a third decimal show as the total counts them: 0.125 is exact in
    // binary, 2.675 lies just below; both round half away from zero.
    StoredOrder o;
    o.kh_id = int(customer_);
    const qint64 id = add_order(shop_.conn(), o);
    for (double amount : {0.125, 2.675})
        QVERIFY(shop_.conn().execute(
            QStringLiteral("insert into sfmx (wxd_id, sfxm, sl, dj, je) values (?, '零件', 1, ?, ?)"),
            {id, amount, amount}));
    open_window(int(id));
    // Each stored amount rounds half away from zero: 0.125 becomes 0.13 and 2.675 becomes 2.68.
    // Those shown values add to 2.81, but the total is 2.80, which is 0.125 + 2.675 = 2.8 rounded
    // once.
    QCOMPARE(cell(1, 5), QStringLiteral("0.13"));
    QCOMPARE(cell(1, 6), QStringLiteral("0.13"));
    QCOMPARE(cell(2, 5), QStringLiteral("2.68"));
    QCOMPARE(cell(2, 6), QStringLiteral("2.68"));
    QCOMPARE(window_->ui()->合计金额小写标签->text(), QStringLiteral("￥：2.80"));
}

void OrderViewTest::maintenance_area_data()
{
    QTest::addColumn<int>("gls");
    QTest::addColumn<int>("xcby");
    QTest::addColumn<QString>("next");
    // The next service mileage is gls + xcby, so 52000 + 5000 gives 57000. A mileage of 1 leaves
    // the label empty. An interval of 7000, which is not among the combo box's items, still shows
    // as its text and gives 30000 + 7000 = 37000.
    QTest::newRow("52000 + 5000") << 52000 << 5000 << "57000";
    QTest::newRow("mileage 1 fills no next service") << 1 << 5000 << "";
    QTest::newRow("an interval not in the list") << 30000 << 7000 << "37000";
}

void OrderViewTest::maintenance_area()
{
    QFETCH(int, gls);
    QFETCH(int, xcby);
    QFETCH(QString, next);
    StoredOrder o;
    o.kh_id = int(customer_);
    o.fwxm = QStringLiteral("常规保养");
    o.gls = gls;
    o.xcby = xcby;
    open_window(int(add_order(shop_.conn(), o)));
    Ui::OrderViewWindow* ui = window_->ui();
    // The order's service item 常规保养 is index 0, the item seeded with bybj 1, and for it the
    // maintenance picture and fields are shown.
    QVERIFY(ui->图片框1->isVisible());
    QCOMPARE(ui->服务项目组合框->currentIndex(), 0);
    QCOMPARE(ui->公里数编辑框->text(), QString::number(gls));
    QCOMPARE(ui->保养建议组合框->currentText(), QString::number(xcby));
    QCOMPARE(ui->下次保养公里数标签->text(), next);
}

void OrderViewTest::payment_and_service_item_by_name_data()
{
    QTest::addColumn<QVariant>("zffs");
    QTest::addColumn<QString>("fwxm");
    QTest::addColumn<QString>("payment");
    QTest::addColumn<int>("service_index");
    QTest::addColumn<QString>("service_text");
    // A null payment and an unknown one ("支票") both show as 未支付. A service item that is not
    // listed, or an empty one, gives index -1 while its stored text still shows. "常规" selects
    // index 0 and shows the full name 常规保养.
    QTest::newRow("unpaid") << QVariant() << "维修" << "未支付" << 1 << "维修";
    QTest::newRow("wechat") << QVariant(QStringLiteral("微信")) << "维修" << "微信" << 1 << "维修";
    QTest::newRow("unknown payment") << QVariant(QStringLiteral("支票")) << "维修" << "未支付" << 1 << "维修";
    QTest::newRow("service item renamed since") << QVariant(QStringLiteral("现金")) << "钣金喷漆" << "现金" << -1
                                                << "钣金喷漆";
    QTest::newRow("no service item") << QVariant(QStringLiteral("现金")) << "" << "现金" << -1 << "";
    QTest::newRow("the beginning of a listed name") << QVariant(QStringLiteral("现金")) << "常规" << "现金" << 0
                                                    << "常规保养";
}

void OrderViewTest::payment_and_service_item_by_name()
{
    QFETCH(QVariant, zffs);
    QFETCH(QString, fwxm);
    QFETCH(QString, payment);
    QFETCH(int, service_index);
    QFETCH(QString, service_text);
    StoredOrder o;
    o.kh_id = int(customer_);
    o.zffs = zffs;
    o.fwxm = fwxm;
    open_window(int(add_order(shop_.conn(), o)));
    Ui::OrderViewWindow* ui = window_->ui();
    QCOMPARE(ui->支付方式组合框->currentText(), payment);
    QCOMPARE(ui->服务项目组合框->currentIndex(), service_index);
    QCOMPARE(ui->服务项目组合框->currentText(), service_text);
    // An unmatched service item also hides the maintenance picture.
    if (service_index < 0)
        QVERIFY(ui->图片框1->isHidden());
}

void OrderViewTest::order_that_no_longer_exists()
{
    ScriptedDialogs dialogs;  // no box
    // Order 77 was never stored. The window still opens without a message box and shows the id
    // padded to "0077", with the other fields empty.
    open_window(77);
    Ui::OrderViewWindow* ui = window_->ui();
    QCOMPARE(ui->服务单号码编辑框->text(), QStringLiteral("0077"));
    QVERIFY(ui->车牌号码编辑框->text().isEmpty());
    // With no stored date, the date box and the first status-bar time both show 1899-12-30, and
    // the grid has only its heading row.
    QCOMPARE(ui->进店日期日期框->date(), QDate(1899, 12, 30));
    QCOMPARE(window_->form().status_parts[1]->text(), QStringLiteral("1899/12/30 0:0:0"));
    QVERIFY(window_->form().status_parts[5]->text().isEmpty());
    QCOMPARE(ui->高级表格1->row_count(), 1);
    QCOMPARE(ui->合计金额小写标签->text(), QStringLiteral("￥：0.00"));
}

void OrderViewTest::widths_read_from_entry_grid_never_written()
{
    // In position.ini, under section grd1, key "2" sets the width of grid column 1, so keys are
    // one more than the column index. Column 2, with no key, keeps the width 150.
    const QString ini = run_path(QStringLiteral("position.ini"));
    ini_write_string(ini, QStringLiteral("grd1"), QStringLiteral("2"), QStringLiteral("180"));
    StoredOrder o;
    o.kh_id = int(customer_);
    open_window(int(add_order(shop_.conn(), o)));
    DataGrid* grid = window_->ui()->高级表格1;
    QCOMPARE(grid->col_width(1), 180);
    QCOMPARE(grid->col_width(2), 150);
    // After column 2 is resized, its key "3" is still absent and the default "none" comes back.
    // The window reads widths from this file but never writes them.
    grid->horizontalHeader()->resizeSection(2, 222);
    QCOMPARE(ini_read_string(ini, QStringLiteral("grd1"), QStringLiteral("3"), QStringLiteral("none")),
             QStringLiteral("none"));
}

void OrderViewTest::prints_the_order()
{
    AppState& st = app_state();
    // The default template is written, encrypted with the template password, into the shop's
    // folder. A printer name and A4 settings are then set, so a click on the print button can
    // reach the preview.
    const QString path = shop_.dir().file(QStringLiteral("muban.db"));
    QVERIFY(write_template_file(path, default_template(), template_password()));
    st.template_path = path;
    st.print_settings.printer_name = QStringLiteral("Wrenfold Test Printer");
    set_a4_print_settings(st);
    StoredOrder o;
    o.kh_id = int(customer_);
    const qint64 id = add_order(shop_.conn(), o);
    add_line(shop_.conn(), id, QStringLiteral("刹车片"), 1, 360);
    open_window(int(id));
    ScriptedDialogs dialogs;  // no box
    QTest::mouseClick(window_->ui()->打印超级按钮1, Qt::LeftButton);
    QVERIFY(print_preview().dialog());
    QVERIFY(window_->isVisible());  // the window stays open
    // The report grid's rows and columns start at 1, so both loops run up to and including the
    // counts.
    const ReportGrid& grid = print_grid();
    bool plate = false, line = false;
    for (int r = 1; r <= grid.row_count(); ++r)
        for (int c = 1; c <= grid.column_count(); ++c) {
            plate = plate || grid.text(r, c) == QStringLiteral("沪A12345");
            line = line || grid.text(r, c) == QStringLiteral("刹车片");
        }
    QVERIFY(plate);
    QVERIFY(line);

    // Without a printer: the print's own message, nothing else.
    st.print_settings.printer_name.clear();
    dialogs.expect(QStringLiteral("你还没有设置打印机，请先设置打印机！"));
    QTest::mouseClick(window_->ui()->打印超级按钮1, Qt::LeftButton);
    QCOMPARE(dialogs.boxes().size(), 1);
}

QTEST_MAIN(OrderViewTest)
#include "qtest_order_view.moc"
