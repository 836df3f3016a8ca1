// The order edit window over a real database: the loaded order in the edit grid, removing stored
// and added lines, saving everything in one transaction (and again), a save that fails half-way,
// the stored header fields, and deleting the order. A second connection on the same file stands
// in for another computer that changes, deletes or holds the order meanwhile.
#include "app/orders/charge_line_grid.h"
#include "app/orders/order_edit_window.h"
#include "app/orders/work_order_edit.h"
#include "app/shell/app_state.h"
#include "common/ini.h"
#include "common/run_directory.h"
#include "platform/grid/data_grid.h"
#include "platform/text/text.h"
#include "tests/orders/stored_orders.h"
#include "tests/orders/test_shop.h"
#include "tests/support/break_in_read.h"
#include "tests/support/other_program.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/support/widget_helpers.h"
#include "ui_OrderEditWindow.h"

#include <QAction>
#include <QDateEdit>
#include <QMenu>
#include <QtTest>

#include <memory>

using namespace wf;
using namespace orders_test;
using test::ScriptedDialogs;

namespace {

// A fixed clock for the window, so the modification time a save writes is known in advance and can
// be compared as text in the database and in the status bar.
const QDateTime kSaveTime(QDate(2025, 3, 10), QTime(10, 15, 0));

// One row of sfmx as read back by stored_lines. The operator== lets QCOMPARE compare whole lists.
// The doubles are compared exactly, which holds for the sums used here, such as 136.5 and 360.
struct StoredLine {
    QString sfxm;
    double sl = 0;
    double je = 0;
    bool operator==(const StoredLine& o) const { return sfxm == o.sfxm && sl == o.sl && je == o.je; }
};

}  // namespace

// Each slot runs against a fresh shop set up by init and torn down by cleanup. The slots ending in
// _data fill rows that Qt feeds, one at a time, to the slot of the same name without the suffix.
class OrderEditTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void opens_with_the_order();
    void remove_lines_save_and_reopen();
    void failed_save_changes_nothing_data();
    void failed_save_changes_nothing();
    void header_fields_stored_data();
    void header_fields_stored();
    void delete_order();
    void delete_order_failure_is_reported();
    void changed_elsewhere_is_refused_data();
    void changed_elsewhere_is_refused();
    void both_add_a_line_from_one_copy();
    void busy_database_keeps_the_typed_values();
    void order_not_read_is_not_saved_over();
    void lines_broken_off_are_not_saved_over_data();
    void lines_broken_off_are_not_saved_over();
    void the_load_holds_the_file_while_it_reads();
    void delete_order_deleted_elsewhere();

private:
    // Each call replaces window_, destroying any window already open.
    OrderEditWindow* open_window();
    QList<StoredLine> stored_lines();
    // The remove button acts on the current row, so tests make a row current here first. Column 2
    // is an ordinary cell of the line. Row 0 is not a line: the order's lines start at row 1.
    void highlight(int row) { grid()->set_current_cell(row, 2); }
    void click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton); }
    // 增行 and fills the new line.
    void add_line_in_grid(const QString& content, const QString& qty, const QString& price);
    // Clicks 保存 and expects the one box of the outcome.
    void save(const QString& expected_start);
    DataGrid* grid() const { return window_->ui()->高级表格1; }
    QString cell(int row, int col) const { return grid()->text(row, col); }

    // The other computer: a second connection on the test database.
    Connection& other();

    // Created first in init and reset after the window and the second connection in cleanup, so it
    // is in place for as long as a window can show a modal box.
    std::unique_ptr<test::ModalWatchdog> watchdog_;
    TestShop shop_;
    // Opened lazily by other(), so tests that never use a second connection open none.
    std::unique_ptr<Connection> other_;
    std::unique_ptr<OrderEditWindow> window_;
    // Id of the order init creates. lines_ holds the ids of its lines in ID order, which is also
    // their grid order from row 1. lines_broken_off_are_not_saved_over appends three more.
    qint64 order_ = 0;
    QList<qint64> lines_;
};

// Runs before every test: opens the shop database, logs in, and stores one order with three lines
// that every test starts from.
void OrderEditTest::init()
{
    watchdog_ = std::make_unique<test::ModalWatchdog>(10);
    QVERIFY2(shop_.open(), qPrintable(shop_.error()));
    log_in(shop_.conn(), true);
    // This name is what a save writes into the order's xgr, as remove_lines_save_and_reopen
    // checks; czy keeps 'admin'.
    app_state().current_user_name = QStringLiteral("店长");
    // The service-item list is replaced by exactly two rows, so the combo's index 0 is 常规保养 and
    // index 1 is 维修. header_fields_stored relies on that order.
    for (const char* sql : {"delete from fwxm", "insert into fwxm (xmmc, bybj) values ('常规保养', 1)",
                            "insert into fwxm (xmmc, bybj) values ('维修', 0)"})
        QVERIFY(shop_.conn().execute(QString::fromUtf8(sql)));
    StoredOrder o;
    o.kh_id = int(add_customer(shop_.conn(), QStringLiteral("沪A12345")));
    o.bz = QStringLiteral("原备注");
    o.zffs = QStringLiteral("微信");
    order_ = add_order(shop_.conn(), o);
    QVERIFY(order_ > 0);
    // The grid totals follow from these: 2 × 45.5 = 91 on row 1, and 91 + 30 + 80 = 201 for the
    // order.
    lines_ = {add_line(shop_.conn(), order_, QStringLiteral("机油"), 2, 45.5),
              add_line(shop_.conn(), order_, QStringLiteral("机滤"), 1, 30),
              add_line(shop_.conn(), order_, QStringLiteral("工时"), 1, 80)};
}

// The window goes first, then the second connection, and only then is the shop's file closed, so
// no connection outlives the database it uses.
void OrderEditTest::cleanup()
{
    window_.reset();
    other_.reset();
    watchdog_.reset();
    shop_.close();
}

OrderEditWindow* OrderEditTest::open_window()
{
    // The id goes into app_state before the window is built, so the order the window loads is this
    // one.
    app_state().edit_order_id = int(order_);
    window_ = std::make_unique<OrderEditWindow>();
    window_->set_clock([] { return datetime_from_qt(kSaveTime); });
    window_->show();
    return window_.get();
}

// Opens, on first use, a second connection on the same database file. A failed connect only warns;
// the test's next statement on it then fails and reports the error text.
Connection& OrderEditTest::other()
{
    if (!other_) {
        other_ = std::make_unique<Connection>();
        if (!connect_database(*other_, shop_.dir().database_path()))
            qWarning("other connection: %s", qPrintable(other_->error_text()));
    }
    return *other_;
}

// Reads the order's lines in ID order, so lines added by a save come after the stored ones. If the
// query fails it returns an empty list, which makes any comparison with real lines fail.
QList<StoredLine> OrderEditTest::stored_lines()
{
    QList<StoredLine> lines;
    RecordSet rs(&shop_.conn());
    if (!rs.open_sql(QStringLiteral("select sfxm, sl, je from sfmx where wxd_id = ? order by ID"), {order_}))
        return lines;
    for (; !rs.eof(); rs.move_next())
        lines.append({rs.text(0), rs.number(1), rs.number(2)});
    return lines;
}

// The add button appends a row and makes it current, which is checked before the cells are filled.
// refresh_totals recomputes the row and the order total, as typing would.
void OrderEditTest::add_line_in_grid(const QString& content, const QString& qty, const QString& price)
{
    click(window_->ui()->二区增加按钮);
    const int row = grid()->row_count() - 1;
    QCOMPARE(grid()->current_row(), row);
    grid()->set_text(row, 1, content);
    grid()->set_text(row, 3, qty);
    grid()->set_text(row, 5, price);
    window_->charge_grid()->refresh_totals(row, true);
}

// Answers ok to whatever box appears and requires exactly one, whose text must start with
// expected_start.
void OrderEditTest::save(const QString& expected_start)
{
    ScriptedDialogs dialogs;
    dialogs.answer(Answer::ok);
    click(window_->ui()->保存超级按钮1);
    QCOMPARE(dialogs.boxes().size(), 1);
    QVERIFY2(dialogs.box(0).text.startsWith(expected_start), qPrintable(dialogs.box(0).text));
}

void OrderEditTest::opens_with_the_order()
{
    // Stores a width of 190 under key "2" of grd6 before the window opens. The window shows it as
    // the width of grid column index 1.
    ini_write_string(run_path(QStringLiteral("position.ini")), QStringLiteral("grd6"), QStringLiteral("2"),
                     QStringLiteral("190"));
    open_window();
    Ui::OrderEditWindow* ui = window_->ui();
    QCOMPARE(window_->windowTitle(), QStringLiteral("服务单修改"));
    QCOMPARE(ui->汽车型号标签->text(), QStringLiteral("汽车型号："));
    QCOMPARE(ui->备注编辑框->text(), QStringLiteral("原备注"));
    QCOMPARE(ui->支付方式组合框->currentText(), QStringLiteral("微信"));
    for (QWidget* w : std::initializer_list<QWidget*>{ui->进店日期日期框, ui->服务项目组合框, ui->保养建议组合框,
                                                      ui->支付方式组合框, ui->二区增加按钮, ui->二区删除按钮})
        QVERIFY(w->isEnabled());
    QVERIFY(ui->项目数标签->isHidden());
    // Nine columns, the last with width 0: it holds each line's id, as the loop below compares.
    QCOMPARE(grid()->col_count(), 9);
    QCOMPARE(grid()->col_width(1), 190);
    QCOMPARE(grid()->col_width(8), 0);
    // One row before the lines plus the three stored lines.
    QCOMPARE(grid()->row_count(), 4);
    for (int r = 1; r <= 3; ++r)
        QCOMPARE(cell(r, 8), QString::number(lines_[r - 1]));
    QCOMPARE(cell(1, 6), QStringLiteral("91.00"));
    QCOMPARE(ui->合计金额小写标签->text(), QStringLiteral("￥：201.00"));
    // The line number and the line id are never edited.
    QAbstractItemView* view = grid();
    // Asks the view to edit column 0 and column 8 of model row 0; neither request opens an editor.
    view->edit(view->model()->index(0, 0));
    view->edit(view->model()->index(0, 8));
    QVERIFY(!window_->charge_grid()->current_editor());
    // 高级 holds one item.
    QCOMPARE(window_->删除菜单()->actions().size(), 1);
    QCOMPARE(window_->删除菜单()->actions().at(0)->text(), QStringLiteral("删除服务单"));
}

void OrderEditTest::remove_lines_save_and_reopen()
{
    open_window();
    Ui::OrderEditWindow* ui = window_->ui();
    // Without a highlighted row nothing is removed.
    click(ui->二区删除按钮);
    QCOMPARE(grid()->row_count(), 4);

    // Row 2 is 机滤, lines_[1]. 工时 moves up and is renumbered 2. The stored line's id is queued for
    // deletion, and the total drops from 201 to 171.
    highlight(2);
    click(ui->二区删除按钮);
    QCOMPARE(grid()->row_count(), 3);
    QCOMPARE(cell(2, 1), QStringLiteral("工时"));
    QCOMPARE(cell(2, 0), QStringLiteral("2"));
    QCOMPARE(app_state().deleted_line_ids, QList<int>{int(lines_[1])});
    QCOMPARE(ui->合计金额小写标签->text(), QStringLiteral("￥：171.00"));
    // A second click right after does nothing until a row is highlighted again.
    click(ui->二区删除按钮);
    QCOMPARE(grid()->row_count(), 3);

    // The two added lines become rows 3 and 4. Row 4 is removed again; having no id, it adds
    // nothing to deleted_line_ids.
    add_line_in_grid(QStringLiteral("刹车片"), QStringLiteral("1"), QStringLiteral("360.00"));
    add_line_in_grid(QStringLiteral("雨刮"), QStringLiteral("2"), QStringLiteral("25.00"));
    highlight(4);
    click(ui->二区删除按钮);  // an added line: nothing to delete in the database
    QCOMPARE(grid()->row_count(), 4);
    QCOMPARE(app_state().deleted_line_ids, QList<int>{int(lines_[1])});
    // Quantity 3 on 机油 makes its amount 3 × 45.5 = 136.5.
    grid()->set_text(1, 3, QStringLiteral("3"));
    window_->charge_grid()->refresh_totals(1, true);
    ui->备注编辑框->setText(QStringLiteral("新备注"));
    ui->支付方式组合框->setCurrentIndex(0);  // 未支付

    save(QStringLiteral("修改维修单成功！"));
    // Listed in ID order: the two kept stored lines, then the new line. 雨刮 was removed before the
    // save, so it is not stored.
    const QList<StoredLine> expected = {{QStringLiteral("机油"), 3, 136.5},
                                        {QStringLiteral("工时"), 1, 80},
                                        {QStringLiteral("刹车片"), 1, 360}};
    QCOMPARE(stored_lines(), expected);
    QCOMPARE(count_rows(shop_.conn(), QStringLiteral("select count(*) from sfmx where ID = ?"), {lines_[1]}), 0);
    QCOMPARE(count_rows(shop_.conn(), QStringLiteral("select count(*) from wxd where id = ? and zffs is null "
                                                     "and bz = '新备注' and xgr = '店长' "
                                                     "and xgrq = '2025-03-10 10:15:00' and czy = 'admin'"),
                        {order_}),
             1);
    // count_rows returns the first column of the query, here the stored total times 100: (136.5 +
    // 80 + 360) × 100 = 57650.
    QCOMPARE(count_rows(shop_.conn(), QStringLiteral("select hj * 100 from sfmx_hj where wxd_id = ?"), {order_}),
             57650);
    // The window knows the new line's id; a second save stores nothing twice.
    QVERIFY(text_to_int(cell(3, 8)) > 0);
    QVERIFY(app_state().deleted_line_ids.isEmpty());
    save(QStringLiteral("修改维修单成功！"));
    QCOMPARE(stored_lines(), expected);

    // Opened again: the stored lines and who modified the order when.
    window_.reset();
    open_window();
    QCOMPARE(grid()->row_count(), 4);
    QCOMPARE(cell(3, 1), QStringLiteral("刹车片"));
    QCOMPARE(window_->ui()->备注编辑框->text(), QStringLiteral("新备注"));
    QCOMPARE(window_->ui()->支付方式组合框->currentText(), QStringLiteral("未支付"));
    // status_parts[5] shows the modification time from the fixed clock, and status_parts[7] shows
    // the modifier.
    QCOMPARE(window_->form().status_parts[5]->text(), QStringLiteral("2025/3/10 10:15:0"));
    QCOMPARE(window_->form().status_parts[7]->text(), QStringLiteral("店长"));
}

void OrderEditTest::failed_save_changes_nothing_data()
{
    // Each row aborts a different statement of the save: the order's update, the insert of an
    // added line, the update of a stored line, or the delete of a removed line.
    QTest::addColumn<QString>("trigger");
    QTest::newRow("the order") << "before update on wxd";
    QTest::newRow("an added line") << "before insert on sfmx";
    QTest::newRow("a stored line") << "before update on sfmx";
    QTest::newRow("a removed line") << "before delete on sfmx";
}

void OrderEditTest::failed_save_changes_nothing()
{
    QFETCH(QString, trigger);
    open_window();
    Ui::OrderEditWindow* ui = window_->ui();
    // Created after the window has loaded, so only the save meets it. The test below makes every
    // kind of write happen, so each trigger is reached.
    QVERIFY(shop_.conn().execute(QStringLiteral("create trigger fail_save ") + trigger +
                                 QStringLiteral(" begin select raise(abort, 'forced save failure'); end")));
    const QList<StoredLine> before = stored_lines();
    // Row 1 is 机油, lines_[0]. Removing it makes 机滤 row 1, whose quantity then becomes 4.
    highlight(1);
    click(ui->二区删除按钮);
    add_line_in_grid(QStringLiteral("刹车片"), QStringLiteral("1"), QStringLiteral("360.00"));
    grid()->set_text(1, 3, QStringLiteral("4"));
    window_->charge_grid()->refresh_totals(1, true);
    ui->备注编辑框->setText(QStringLiteral("新备注"));
    {
        ScriptedDialogs dialogs;
        dialogs.answer(Answer::ok);
        click(ui->保存超级按钮1);
        QCOMPARE(dialogs.boxes().size(), 1);
        const ScriptedDialogs::Box& box = dialogs.box(0);
        // All four rows expect the same text: whichever statement fails, the save reports one
        // failure, and nothing is stored.
        QCOMPARE(box.text, QStringLiteral("修改维修单失败！下面是错误信息！\r\n数据不符合数据库的规则，没有保存。"));
        QCOMPARE(box.title, QStringLiteral("错误"));
        QCOMPARE(box.icon, Icon::stop);
    }
    // Nothing stored.
    QCOMPARE(stored_lines(), before);
    // The header is unchanged too: the original remark, and no modifier.
    QCOMPARE(count_rows(shop_.conn(), QStringLiteral("select count(*) from wxd where bz = '原备注' and xgr is null")),
             1);
    // Nothing lost in the window.
    QCOMPARE(ui->备注编辑框->text(), QStringLiteral("新备注"));
    QCOMPARE(grid()->row_count(), 4);
    QCOMPARE(cell(3, 1), QStringLiteral("刹车片"));
    // The added line got no id and the removed line is still queued, so the retry repeats both.
    QVERIFY(cell(3, 8).isEmpty());
    QCOMPARE(app_state().deleted_line_ids, QList<int>{int(lines_[0])});

    // Once the cause is gone the same save goes through, exactly once.
    QVERIFY(shop_.conn().execute(QStringLiteral("drop trigger fail_save")));
    save(QStringLiteral("修改维修单成功！"));
    // 机滤 at 4 × 30 = 120, 工时 untouched, and 刹车片 stored once despite the earlier failed attempt.
    const QList<StoredLine> expected = {{QStringLiteral("机滤"), 4, 120},
                                        {QStringLiteral("工时"), 1, 80},
                                        {QStringLiteral("刹车片"), 1, 360}};
    QCOMPARE(stored_lines(), expected);
}

void OrderEditTest::header_fields_stored_data()
{
    // In the item and interval columns, -2 leaves that combo as the window loaded it. Mileage is
    // typed only when item is 0. Each row starts from a stored gls of 41000 and xcby of 3000.
    QTest::addColumn<QString>("stored_item");
    QTest::addColumn<int>("item");
    QTest::addColumn<QString>("mileage");
    QTest::addColumn<int>("interval");
    QTest::addColumn<QString>("expected");  // fwxm|gls|xcby
    QTest::newRow("maintenance with mileage") << "维修" << 0 << "52000" << 1 << "常规保养|52000|10000";
    QTest::newRow("maintenance, mileage 0 keeps the interval") << "维修" << 0 << "" << 1 << "常规保养|0|3000";
    QTest::newRow("no maintenance keeps both") << "常规保养" << 1 << "60000" << 0 << "维修|41000|3000";
    QTest::newRow("a stored beginning saves the full name") << "常规" << -2 << "41000" << -2 << "常规保养|41000|3000";
    QTest::newRow("a service item no longer listed is lost") << "钣金" << -2 << "" << -2 << "|41000|3000";
}

void OrderEditTest::header_fields_stored()
{
    QFETCH(QString, stored_item);
    QFETCH(int, item);
    QFETCH(QString, mileage);
    QFETCH(int, interval);
    QFETCH(QString, expected);
    // The update has no where clause; the shop holds only the one order made in init.
    QVERIFY(shop_.conn().execute(QStringLiteral("update wxd set fwxm = ?, gls = 41000, xcby = 3000"), {stored_item}));
    open_window();
    Ui::OrderEditWindow* ui = window_->ui();
    if (item >= -1)
        ui->服务项目组合框->setCurrentIndex(item);
    if (item == 0)
        ui->公里数编辑框->setText(mileage);
    if (interval >= -1)
        ui->保养建议组合框->setCurrentIndex(interval);
    // Only a date is set, so jdrq is stored with a midnight time, as the last comparison checks.
    ui->进店日期日期框->setDate(QDate(2025, 3, 8));
    save(QStringLiteral("修改维修单成功！"));
    RecordSet rs(&shop_.conn());
    QVERIFY(rs.open_sql(QStringLiteral("select fwxm, gls, xcby, jdrq from wxd where id = ?"), {order_}));
    // A service item that was not listed is saved as empty text, so the first field of expected is
    // empty.
    QCOMPARE(QStringLiteral("%1|%2|%3").arg(rs.text(0)).arg(rs.integer(1)).arg(rs.integer(2)), expected);
    QCOMPARE(rs.text(3), QStringLiteral("2025-03-08 00:00:00"));
}

void OrderEditTest::delete_order()
{
    open_window();
    {
        // First the confirmation is cancelled: the window stays and the order remains.
        ScriptedDialogs dialogs;
        dialogs.expect(QStringLiteral("确实要删除此工单吗？删除后不可恢复！"), Answer::cancel);
        window_->删除菜单()->actions().at(0)->trigger();
        QCOMPARE(dialogs.boxes().size(), 1);
        QCOMPARE(dialogs.box(0).buttons, Buttons::ok_cancel_default_cancel);
        // The box's default button is cancel, so pressing Enter does not delete.
        QCOMPARE(default_answer(Buttons::ok_cancel_default_cancel), Answer::cancel);
        QCOMPARE(dialogs.box(0).icon, Icon::question);
        QCOMPARE(dialogs.box(0).title, QStringLiteral("提示"));
    }
    QVERIFY(window_->isVisible());
    QCOMPARE(count_rows(shop_.conn(), QStringLiteral("select count(*) from wxd")), 1);
    {
        ScriptedDialogs dialogs;
        dialogs.expect(QStringLiteral("确实要删除此工单吗？删除后不可恢复！"), Answer::ok);
        window_->删除菜单()->actions().at(0)->trigger();
    }
    // Confirmed: the window hides, and the order, its lines and its sfmx_hj row are all gone.
    QVERIFY(!window_->isVisible());
    QCOMPARE(count_rows(shop_.conn(), QStringLiteral("select count(*) from wxd")), 0);
    QCOMPARE(count_rows(shop_.conn(), QStringLiteral("select count(*) from sfmx")), 0);
    QCOMPARE(count_rows(shop_.conn(), QStringLiteral("select count(*) from sfmx_hj")), 0);
}

void OrderEditTest::delete_order_failure_is_reported()
{
    open_window();
    // The trigger blocks deleting the order itself. Two boxes follow: the confirmation, then the
    // error that answer(ok) closes.
    QVERIFY(shop_.conn().execute(QStringLiteral(
        "create trigger keep_order before delete on wxd begin select raise(abort, 'order is kept'); end")));
    ScriptedDialogs dialogs;
    dialogs.expect(QStringLiteral("确实要删除此工单吗？删除后不可恢复！"), Answer::ok);
    dialogs.answer(Answer::ok);
    window_->删除菜单()->actions().at(0)->trigger();
    QCOMPARE(dialogs.boxes().size(), 2);
    QCOMPARE(dialogs.box(1).text,
             QStringLiteral("删除服务单失败！下面是错误信息！\r\n数据不符合数据库的规则，没有保存。"));
    QVERIFY(window_->isVisible());
    // The three lines are still stored, so the failed delete removed none of them.
    QCOMPARE(count_rows(shop_.conn(), QStringLiteral("select count(*) from sfmx")), 3);
}

namespace {

// Every refused save starts with this text, followed by one cause.
const QString kSaveFailed = QStringLiteral("修改维修单失败！下面是错误信息！\r\n");
const QString kChangedElsewhere = QStringLiteral("其他用户在此期间修改了这张服务单，本次修改没有保存。"
                                                 "请记下您的修改，关闭窗口后重新打开这张服务单再修改。");
const QString kDeletedElsewhere = QStringLiteral("这张服务单已被其他用户删除，本次修改没有保存。");

}  // namespace

void OrderEditTest::changed_elsewhere_is_refused_data()
{
    // target picks whose id replaces '?': the order or one of lines_[0..2]. The before statement
    // runs on the test connection before the window loads, so the loaded copy already contains it.
    QTest::addColumn<QString>("before");  // stored before the window opens; '?' as below
    QTest::addColumn<QString>("sql");     // what the other computer saves; '?' is the target's id
    QTest::addColumn<int>("target");      // 0 the order, 1..3 its lines
    QTest::addColumn<QString>("cause");
    QTest::newRow("the line this user did not touch") << "" << "update sfmx set bz = '乙改' where ID = ?" << 2
                                                      << kChangedElsewhere;
    QTest::newRow("the same line") << "" << "update sfmx set sl = 7, je = 315 where ID = ?" << 1 << kChangedElsewhere;
    QTest::newRow("a line added") << "" << "insert into sfmx (wxd_id, sfxm, sl, dj, je) values (?, '乙加', 1, 5, 5)"
                                  << 0 << kChangedElsewhere;
    QTest::newRow("a line removed") << "" << "delete from sfmx where ID = ?" << 3 << kChangedElsewhere;
    QTest::newRow("the order's payment") << "" << "update wxd set zffs = null where id = ?" << 0 << kChangedElsewhere;
    // An empty text and NULL both show as an empty field, yet one replaced by the other is a
    // change saved elsewhere.
    QTest::newRow("a line's remark, NULL to empty text") << "" << "update sfmx set bz = '' where ID = ?" << 2
                                                         << kChangedElsewhere;
    QTest::newRow("a line's remark, empty text to NULL") << "update sfmx set bz = '' where ID = ?"
                                                         << "update sfmx set bz = NULL where ID = ?" << 2
                                                         << kChangedElsewhere;
    QTest::newRow("the order's modifier, NULL to empty text") << "" << "update wxd set xgr = '' where id = ?" << 0
                                                              << kChangedElsewhere;
    QTest::newRow("the order's service item, empty text to NULL") << "update wxd set fwxm = '' where id = ?"
                                                                  << "update wxd set fwxm = NULL where id = ?" << 0
                                                                  << kChangedElsewhere;
    QTest::newRow("the order deleted") << "" << "delete from wxd where id = ?" << 0 << kDeletedElsewhere;
}

void OrderEditTest::changed_elsewhere_is_refused()
{
    QFETCH(QString, before);
    QFETCH(QString, sql);
    QFETCH(int, target);
    QFETCH(QString, cause);
    const qint64 target_id = target == 0 ? order_ : lines_[target - 1];
    // Runs before open_window, so it is part of the copy the window loads.
    if (!before.isEmpty())
        QVERIFY(shop_.conn().execute(before, {target_id}));
    open_window();
    Ui::OrderEditWindow* ui = window_->ui();
    // This user changes line 1 and the remark, and removes line 3 ...
    grid()->set_text(1, 3, QStringLiteral("5"));
    window_->charge_grid()->refresh_totals(1, true);
    ui->备注编辑框->setText(QStringLiteral("甲备注"));
    highlight(3);
    click(ui->二区删除按钮);
    // ... while the other computer, which loaded the order before, saves its change.
    QVERIFY2(other().execute(sql, {target_id}), qPrintable(other().error_text()));
    // These snapshots are what the other computer left; the refused saves must keep them.
    const QList<StoredLine> theirs = stored_lines();
    const int theirs_remarks =
        count_rows(shop_.conn(), QStringLiteral("select count(*) from wxd where bz = '原备注' and xgr is null"));

    // The refusal repeats, because the window still compares against the copy it loaded.
    for (int attempt = 0; attempt < 2; ++attempt) {  // saving again does not get through either
        ScriptedDialogs dialogs;
        dialogs.answer(Answer::ok);
        click(ui->保存超级按钮1);
        QCOMPARE(dialogs.boxes().size(), 1);
        QCOMPARE(dialogs.box(0).text, kSaveFailed + cause);
        QCOMPARE(dialogs.box(0).title, QStringLiteral("错误"));
        QCOMPARE(dialogs.box(0).icon, Icon::stop);
    }
    // Nothing of this user's is stored, and what the other computer saved is still there.
    QCOMPARE(stored_lines(), theirs);
    QCOMPARE(count_rows(shop_.conn(), QStringLiteral("select count(*) from wxd where bz = '原备注' and xgr is null")),
             theirs_remarks);
    // The window keeps what was typed, so the user can note it.
    QCOMPARE(cell(1, 3), QStringLiteral("5"));
    QCOMPARE(ui->备注编辑框->text(), QStringLiteral("甲备注"));
    QCOMPARE(grid()->row_count(), 3);
    QCOMPARE(app_state().deleted_line_ids, QList<int>{int(lines_[2])});
    // A deleted order cannot be reopened, so the rest applies only to changes.
    if (cause == kDeletedElsewhere)
        return;

    // Opened again, the window shows the other computer's change and this user's save goes through.
    window_.reset();
    open_window();
    QCOMPARE(stored_lines().size(), grid()->row_count() - 1);
    // Column 7 of row 1 is stored as the bz of lines_[0], the line checked below.
    grid()->set_text(1, 7, QStringLiteral("甲改"));
    save(QStringLiteral("修改维修单成功！"));
    QCOMPARE(count_rows(shop_.conn(), QStringLiteral("select count(*) from sfmx where ID = ? and bz = '甲改'"),
                        {lines_[0]}),
             1);
    QCOMPARE(stored_lines().size(), theirs.size());
}

void OrderEditTest::both_add_a_line_from_one_copy()
{
    open_window();
    // The other computer loaded the same copy and adds a line first, through the same save.
    WorkOrderVersion their_copy;
    QVERIFY(read_work_order_version(other(), int(order_), &their_copy));
    WorkOrderChanges changes;
    changes.id = int(order_);
    changes.jdrq = QDate(2025, 3, 10);
    changes.bz = QStringLiteral("原备注");
    changes.fwxm = QStringLiteral("维修");
    changes.zffs = QStringLiteral("微信");
    changes.xgr = QStringLiteral("乙");
    changes.xgrq = datetime_from_qt(kSaveTime);
    QVector<EditedChargeLine> lines;
    // Their line list repeats the window's current lines with their ids and adds one line with id
    // 0, so only the new line differs.
    for (int r = 1; r < grid()->row_count(); ++r)
        lines.append({int(lines_[r - 1]), charge_line_from_cells(window_->charge_grid()->line_texts()[r - 1])});
    lines.append({0, NewChargeLine{QStringLiteral("乙加"), {}, 1, {}, 20, 20, {}}});
    // Goes through the same write function as the window's save, on the second connection.
    const WorkOrderEditWrite theirs = write_work_order_changes(other(), changes, lines, {}, their_copy);
    QVERIFY2(theirs.ok(), qPrintable(theirs.error));
    QCOMPARE(stored_lines().size(), 4);

    // This user adds a line to the same copy and is refused: no fifth line, no lost one.
    add_line_in_grid(QStringLiteral("甲加"), QStringLiteral("1"), QStringLiteral("10.00"));
    {
        ScriptedDialogs dialogs;
        dialogs.expect(kSaveFailed + kChangedElsewhere);
        click(window_->ui()->保存超级按钮1);
    }
    QCOMPARE(stored_lines().size(), 4);
    QCOMPARE(count_rows(shop_.conn(), QStringLiteral("select count(*) from sfmx where sfxm = '甲加'")), 0);
    QCOMPARE(cell(4, 1), QStringLiteral("甲加"));
}

void OrderEditTest::busy_database_keeps_the_typed_values()
{
    open_window();
    // A short busy timeout makes the save give up quickly instead of waiting for the lock.
    shop_.conn().set_busy_timeout(50);
    window_->ui()->备注编辑框->setText(QStringLiteral("甲备注"));
    // The second connection takes the write lock and changes the customer table, not the order.
    QVERIFY(other().execute(QStringLiteral("BEGIN IMMEDIATE")));
    QVERIFY(other().execute(QStringLiteral("update khb set bz = '乙' where id > 0")));
    {
        ScriptedDialogs dialogs;
        dialogs.expect(kSaveFailed + QStringLiteral("另一台电脑或程序正在使用数据库，请稍后再试。"));
        click(window_->ui()->保存超级按钮1);
    }
    // The busy failure leaves the typed remark in place.
    QCOMPARE(window_->ui()->备注编辑框->text(), QStringLiteral("甲备注"));
    QVERIFY(other().execute(QStringLiteral("COMMIT")));
    // The other computer changed no order: once it is done, the same save goes through.
    save(QStringLiteral("修改维修单成功！"));
    QCOMPARE(count_rows(shop_.conn(), QStringLiteral("select count(*) from wxd where bz = '甲备注'")), 1);
}

namespace {

const QString kBusyCause = QStringLiteral("另一台电脑或程序正在使用数据库，请稍后再试。");
const QString kNotReadWhole = QStringLiteral("这张服务单打开时没有完整读出，本次修改没有保存。"
                                             "请关闭窗口后重新打开这张服务单再修改。");

}  // namespace

void OrderEditTest::order_not_read_is_not_saved_over()
{
    // Another program holds the file while this window reads the order: the window gives up at
    // its first read (its later reads fail at once), says once that it could not read the
    // order, shows nothing of it, and once the file is free refuses to save the blanks over the
    // stored order.
    shop_.conn().set_busy_timeout(50);
    // A separate program on the same file, opened with the shop connection's cipher page size. It
    // takes the exclusive lock before the window opens.
    test::OtherProgram other_program(shop_.dir().database_path(), shop_.conn().cipher_page_size());
    QVERIFY(other_program.ok());
    test::wait_for_user();
    QCOMPARE(other_program.run("BEGIN EXCLUSIVE"), SQLITE_OK);
    {
        ScriptedDialogs dialogs;
        dialogs.answer(Answer::ok);
        open_window();
        // The lock is released only after open_window has returned, so the window's whole load ran
        // while the file was held. The single box shows the busy cause.
        QCOMPARE(other_program.run("COMMIT"), SQLITE_OK);
        test::wait_for_user();
        QCOMPARE(dialogs.boxes().size(), 1);
        QCOMPARE(dialogs.box(0).text, QStringLiteral("读取服务单失败！下面是错误信息！\r\n") + kBusyCause);
        QCOMPARE(dialogs.box(0).title, QStringLiteral("错误"));
        QCOMPARE(dialogs.box(0).icon, Icon::stop);
    }
    // Nothing of the order is shown: no remark and no lines.
    QVERIFY(window_->ui()->备注编辑框->text().isEmpty());
    QCOMPARE(grid()->row_count(), 1);  // no line
    const QList<StoredLine> before = stored_lines();
    // With the file now free, both saves are still refused, because the window never read the
    // order whole.
    for (int attempt = 0; attempt < 2; ++attempt) {
        ScriptedDialogs dialogs;
        dialogs.expect(kSaveFailed + kNotReadWhole);
        click(window_->ui()->保存超级按钮1);
    }
    QCOMPARE(stored_lines(), before);
    QCOMPARE(count_rows(shop_.conn(), QStringLiteral("select count(*) from wxd where bz = '原备注' and xgr is null")),
             1);
}

void OrderEditTest::lines_broken_off_are_not_saved_over_data()
{
    // read is a piece of the SQL that picks out which statement breaks. shown matches the query
    // that fills the grid; compared matches the one kept for the save's check. With six lines,
    // break_after 1, 3 and 5 break at the second, a middle and the last row.
    QTest::addColumn<QByteArray>("read");  // the statement that breaks off
    QTest::addColumn<int>("break_after");  // its rows read whole before the one that fails
    const QByteArray shown = "from \"sfmx\" where wxd_id=?";
    const QByteArray compared = "from sfmx where wxd_id = ?";
    QTest::newRow("lines shown, at the second") << shown << 1;
    QTest::newRow("lines shown, at a middle one") << shown << 3;
    QTest::newRow("lines shown, at the last") << shown << 5;
    QTest::newRow("lines kept for the save's check, at a middle one") << compared << 3;
}

// A read of the order's lines breaks off part way: the window says so, and 保存 refuses to store
// the partial order (the lines it did not show would otherwise be left as they are while the
// header is changed, or a later save would count them as removed).
void OrderEditTest::lines_broken_off_are_not_saved_over()
{
    QFETCH(QByteArray, read);
    QFETCH(int, break_after);
    // Brings the order to six lines, so a break after 1, 3 or 5 rows happens part way through.
    for (const char* name : {"雨刮", "刹车油", "空调滤芯"})
        lines_.append(add_line(shop_.conn(), order_, QString::fromUtf8(name), 1, 10));
    test::wait_for_user();
    {
        // Breaks the matching statement on the shop connection after break_after rows. The box
        // then shows the cause for SQLITE_INTERRUPT.
        test::BreakInRead broken(shop_.conn().handle(), read, break_after);
        ScriptedDialogs dialogs;
        dialogs.answer(Answer::ok);
        open_window();
        QVERIFY(broken.broke());
        QCOMPARE(dialogs.boxes().size(), 1);
        QCOMPARE(dialogs.box(0).text,
                 QStringLiteral("读取服务单失败！下面是错误信息！\r\n") + error_cause(SQLITE_INTERRUPT));
        QCOMPARE(dialogs.box(0).icon, Icon::stop);
    }
    // The six lines come in one chunk, which broke off: none of them is shown as the order's.
    if (read.startsWith("from \""))
        QCOMPARE(grid()->row_count(), 1);
    test::wait_for_user();
    const QList<StoredLine> before = stored_lines();
    // These edits give the save something to store, so the refusal below is what keeps the order
    // as it was.
    window_->ui()->备注编辑框->setText(QStringLiteral("新备注"));
    highlight(1);
    click(window_->ui()->二区删除按钮);
    for (int attempt = 0; attempt < 2; ++attempt) {
        ScriptedDialogs dialogs;
        dialogs.expect(kSaveFailed + kNotReadWhole);
        click(window_->ui()->保存超级按钮1);
    }
    QVERIFY(window_->isVisible());
    QCOMPARE(window_->ui()->备注编辑框->text(), QStringLiteral("新备注"));
    QCOMPARE(stored_lines(), before);
    // All six lines are still stored, and the header has no new remark or modifier.
    QCOMPARE(before.size(), 6);
    QCOMPARE(count_rows(shop_.conn(), QStringLiteral("select count(*) from wxd where bz = '原备注' and xgr is null")),
             1);
}

void OrderEditTest::the_load_holds_the_file_while_it_reads()
{
    // Another program tries to take the file while the window reads the order's header: the
    // window's read holds it from its first read on, so the order comes whole and saves.
    test::OtherProgram other_program(shop_.dir().database_path(), shop_.conn().cipher_page_size());
    QVERIFY(other_program.ok());
    // result stays -1 until the one attempt to lock the file, then holds that attempt's return
    // code.
    struct Attempt {
        test::OtherProgram* other;
        int result = -1;
    } attempt{&other_program};
    // Called by SQLite as each statement on the shop connection starts. When the header query,
    // recognised by its join on khb, starts, the other program tries once to take the file
    // exclusively. The return value 0 is what SQLITE_TRACE_STMT callbacks return.
    auto at_header = [](unsigned, void* context, void* statement, void*) {
        auto* a = static_cast<Attempt*>(context);
        const QByteArray sql = sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
        if (a->result < 0 && sql.contains("left join khb on khb.id = wxd.kh_id"))
            a->result = a->other->run("BEGIN EXCLUSIVE");
        return 0;
    };
    test::wait_for_user();
    // The trace is installed only for the window's load and removed right after it.
    sqlite3_trace_v2(shop_.conn().handle(), SQLITE_TRACE_STMT, at_header, &attempt);
    {
        ScriptedDialogs dialogs;  // no box
        open_window();
    }
    sqlite3_trace_v2(shop_.conn().handle(), 0, nullptr, nullptr);
    // SQLITE_BUSY shows the load already held the file before its header query, so it read the
    // order whole.
    QCOMPARE(attempt.result, SQLITE_BUSY);
    QCOMPARE(window_->ui()->备注编辑框->text(), QStringLiteral("原备注"));
    QCOMPARE(grid()->row_count(), 4);
    test::wait_for_user();
    // The other program never got the lock, so this save goes through with the one success box.
    window_->ui()->备注编辑框->setText(QStringLiteral("新备注"));
    {
        ScriptedDialogs dialogs;
        dialogs.expect(QStringLiteral("修改维修单成功！"));
        click(window_->ui()->保存超级按钮1);
    }
    QCOMPARE(count_rows(shop_.conn(), QStringLiteral("select count(*) from wxd where bz = '新备注'")), 1);
}

void OrderEditTest::delete_order_deleted_elsewhere()
{
    open_window();
    // The second connection deletes the order after the window has loaded it.
    QVERIFY(other().execute(QStringLiteral("delete from wxd where id = ?"), {order_}));
    ScriptedDialogs dialogs;
    dialogs.expect(QStringLiteral("确实要删除此工单吗？删除后不可恢复！"), Answer::ok);
    // After confirmation, the delete reports that the order no longer exists, and the second box
    // carries the stop icon.
    dialogs.expect(QStringLiteral("删除服务单失败！下面是错误信息！\r\n这张服务单已不存在，可能已被其他用户删除。"));
    window_->删除菜单()->actions().at(0)->trigger();
    QCOMPARE(dialogs.boxes().size(), 2);
    QCOMPARE(dialogs.box(1).icon, Icon::stop);
}

QTEST_MAIN(OrderEditTest)
#include "qtest_order_edit.moc"
