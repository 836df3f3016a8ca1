// The main window: work area, status bar and rights, toolbar, layout, navigation, the settings
// load and the automatic backup, over a real database in a throwaway run directory.
#include "app/shell/app_state.h"
#include "app/shell/backup.h"
#include "app/shell/clock.h"
#include "platform/db/db.h"
#include "app/shell/idle_watcher.h"
#include "common/ini.h"
#include "app/shell/main_layout.h"
#include "app/shell/main_window.h"
#include "app/shell/navigation.h"
#include "common/run_directory.h"
#include "tests/support/backup_steps.h"
#include "tests/support/other_program.h"
#include "tests/support/scripted_dialogs.h"
#include "app/shell/session.h"
#include "tests/shell/shell_test_util.h"
#include "common/stored_secret.h"
#include "tests/support/test_run_dir.h"
#include "platform/text/text.h"
#include "ui_MainWindow.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QScreen>
#include <QDeadlineTimer>
#include <QMouseEvent>
#include <QSemaphore>
#include <QStatusBar>
#include <QToolBar>
#include <QtTest>

#include <atomic>

#include <sys/stat.h>

#include <memory>

using namespace wf;
using namespace shell_test;

namespace {
const double kNow = 45700.5;  // 2025-02-12 12:00:00

using test::StepGate;
}  // namespace

// Each private slot is a test that QTEST_MAIN runs in declaration order, with init before and
// cleanup after every one, including every row of a slot's _data table, so each row gets its own
// run directory, database and clock.
class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    // Runs before every test and data row, so no user, connection, setting or clock from an
    // earlier test reaches the next one.
    void init();
    // Runs after every test and data row; many tests leave their main window open and rely on this
    // to close it.
    void cleanup();

    void fills_work_area_and_shares_connection();
    void window_rect_from_work_area_data();
    void window_rect_from_work_area();
    void inner_size_within_the_frame_data();
    void inner_size_within_the_frame();
    void framed_window_covers_the_work_area();
    void window_framed_late_still_fits();
    void toolbar_items_and_pages();
    void toolbar_checks_data();
    void toolbar_checks();
    void buttons_open_registered_windows();
    void layout_positions();
    void rights_data();
    void rights();
    void print_settings_loaded();
    void order_edit_hours_data();
    void order_edit_hours();
    void order_edit_hours_kept_when_unreadable();
    void blank_line_note_data();
    void blank_line_note();
    void settings_defaults_without_cfg();
    void welcome_picture_and_text();
    void last_backup_time_from_copy();
    void auto_backup_data();
    void auto_backup();
    void auto_backup_from_idle_watcher();
    void auto_backup_failure_is_retried();
    void window_answers_while_backup_runs();
    void closing_during_backup_records_nothing();
    void copies_in_the_same_second();

private:
    // Logs the user in as check_login leaves it and opens the main window.
    MainWindow* open_main(int id = -1);
    // Lists only finished copies, those matching *_db.accdb, so any other file in the backup
    // folder is not counted.
    QStringList backups() const
    {
        return QDir(run_->file(QStringLiteral("backup"))).entryList({QStringLiteral("*_db.accdb")}, QDir::Files);
    }

    // Owns the throwaway run directory with its database and cfg.data; made in init and removed in
    // cleanup.
    std::unique_ptr<test::TestRunDir> run_;
    // The value the shell clock reports, in days; tests move it forward to let time pass, so 1.0 /
    // 1440 is a minute and 10.0 / 86400 ten seconds.
    double now_ = kNow;
};

void MainWindowTest::init()
{
    // Cleared before anything else so the window opened by this test starts from empty shared
    // state.
    reset_app_state();
    now_ = kNow;
    // The lambda reads now_ on each call, so a later assignment to now_ moves the clock without
    // installing it again.
    set_shell_clock([this] { return now_; });
    run_ = std::make_unique<test::TestRunDir>();
    // A failed QVERIFY2 returns from init, and the test is then reported as failed instead of
    // running against a missing directory.
    QVERIFY2(run_->ok(), qPrintable(run_->error()));
    QVERIFY(run_->has_database());
    // Set before any window opens, because the main window opens its connection from this path
    // when it is built.
    app_state().database_path = run_->database_path();
}

void MainWindowTest::cleanup()
{
    // Windows close while the run directory and its database still exist; run_ is only reset
    // further down.
    close_all_windows();
    // Every opener is cleared because tests register lambdas that capture their own locals by
    // reference, such as a counter or a list, and these must not be called after the test returns.
    for (Destination d : {Destination::OrderEntry, Destination::OrderList, Destination::CustomerAdd,
                          Destination::CustomerList, Destination::CustomerExport, Destination::ChargeItemList,
                          Destination::Statistics, Destination::Settings, Destination::About})
        set_opener(d, nullptr);
    run_.reset();
    // Drops the clock lambda, which captures this.
    set_shell_clock(nullptr);
}

// Returns a shown window that the caller owns, or nullptr when the window ended itself while being
// built; the QVERIFY(main) that follows in each test turns that into a failure.
MainWindow* MainWindowTest::open_main(int id)
{
    // With the default of -1 the test administrator's id is read from the database; a caller can
    // pass another id instead.
    if (id < 0)
        id = user_id(run_->database_path(), test::kTestAdminName);
    app_state().current_user_id = id;
    app_state().logged_in_user_id = id;
    auto* main = new MainWindow();
    // A window that has already ended is deleted here, so no half-built window stays behind for
    // cleanup.
    if (main->ended()) {
        delete main;
        return nullptr;
    }
    main->show();
    // Only a warning: the tests that need the real frame wait for it with QTRY macros.
    if (!QTest::qWaitForWindowExposed(main))
        qWarning("main window not exposed");
    return main;
}

void MainWindowTest::fills_work_area_and_shares_connection()
{
    MainWindow* main = open_main();
    QVERIFY(main);
    // The work area is the screen less its task bars, as availableGeometry reports it.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // The whole window, frame included, once the frame is known (the test platform draws one).
    QTRY_COMPARE(main->frameGeometry(), QRect(0, 0, area.x() + area.width(), area.y() + area.height()));
    // Shows that a frame exists, so the comparison above is really about the frame and not about
    // the inner geometry.
    QVERIFY(main->frameGeometry() != main->geometry());
    // The window publishes its own connection as the shared one that other windows use.
    QCOMPARE(app_state().shared_connection, &main->connection());
    QVERIFY(main->connection().is_open());
    QCOMPARE(MainWindow::instance(), main);
    // Deleting the window clears both the shared connection and the instance pointer, which the
    // next two checks confirm.
    delete main;
    QCOMPARE(app_state().shared_connection, nullptr);
    QCOMPARE(MainWindow::instance(), nullptr);
}

// Every row starts the window at 0,0, whatever space the task bar takes at the top or left.
void MainWindowTest::window_rect_from_work_area_data()
{
    QTest::addColumn<QRect>("work_area");
    QTest::addColumn<QRect>("window");
    QTest::newRow("task bar at the bottom") << QRect(0, 0, 1920, 1040) << QRect(0, 0, 1920, 1040);
    // The window reaches to the work area's right and bottom edges from 0,0.
    QTest::newRow("task bar at the top") << QRect(0, 40, 1920, 1040) << QRect(0, 0, 1920, 1080);
    // The work area begins at 60 and is 1860 wide, so its right edge is 60 + 1860 = 1920, and the
    // window is the whole 1920 x 1080.
    QTest::newRow("task bar at the left") << QRect(60, 0, 1860, 1080) << QRect(0, 0, 1920, 1080);
}

void MainWindowTest::window_rect_from_work_area()
{
    QFETCH(QRect, work_area);
    QFETCH(QRect, window);
    QCOMPARE(main_window_rect(work_area), window);
}

// The inner size is the window size less the frame margins on each side.
void MainWindowTest::inner_size_within_the_frame_data()
{
    QTest::addColumn<QRect>("window");
    QTest::addColumn<QMargins>("frame");
    QTest::addColumn<QSize>("inner");
    QTest::newRow("no frame") << QRect(0, 0, 1920, 1040) << QMargins() << QSize(1920, 1040);
    // A title bar of 20, borders of 1 and a grip of 5 at the bottom, as a desktop draws them.
    QTest::newRow("1366 x 768, framed") << QRect(0, 0, 1366, 768) << QMargins(1, 20, 1, 5) << QSize(1364, 743);
    // 1920 - 1 - 1 = 1918 wide and 1080 - 20 - 5 = 1055 high.
    QTest::newRow("1920 x 1080, framed") << QRect(0, 0, 1920, 1080) << QMargins(1, 20, 1, 5) << QSize(1918, 1055);
    // 20 - 10 - 10 = 0 wide and 20 - 30 - 10 = -20 high; both are raised to 1, so the size never
    // drops to zero or below.
    QTest::newRow("a frame larger than the screen") << QRect(0, 0, 20, 20) << QMargins(10, 30, 10, 10) << QSize(1, 1);
}

void MainWindowTest::inner_size_within_the_frame()
{
    QFETCH(QRect, window);
    QFETCH(QMargins, frame);
    QFETCH(QSize, inner);
    QCOMPARE(main_window_inner_size(window, frame), inner);
}

void MainWindowTest::framed_window_covers_the_work_area()
{
    MainWindow* main = open_main();
    QVERIFY(main);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // The test platform frames its windows, some time after they are shown, as a window manager
    // does; once framed, the inside is the work area less the frame, so that the status bar
    // with the user and role is on the screen.
    QTRY_VERIFY(!main->windowHandle()->frameMargins().isNull());
    // The expected size uses the margins the platform actually drew rather than fixed numbers.
    const QMargins frame = main->windowHandle()->frameMargins();
    QTRY_COMPARE(main->size(), main_window_inner_size(main_window_rect(area), frame));
    QStatusBar* status = main->statusBar();
    QVERIFY(status->isVisible());
    // The status bar's rectangle in screen coordinates; if it is not inside the work area, the
    // failure message prints that rectangle.
    const QRect shown(status->mapToGlobal(QPoint(0, 0)), status->size());
    QVERIFY2(area.contains(shown), qPrintable(QStringLiteral("%1,%2 %3x%4").arg(shown.x()).arg(shown.y()).arg(shown.width()).arg(shown.height())));
    // Section 1 of the status bar holds the logged-in user's name.
    QCOMPARE(main->status_text(1), test::kTestAdminName);
    // The layout follows the new size.
    QTRY_COMPARE(main->ui()->分组框1->width(), main->width() - 4);
    delete main;
}

void MainWindowTest::window_framed_late_still_fits()
{
    // Both ids are set here instead of calling open_main, because the frame source has to be
    // installed before show and open_main shows the window at once.
    app_state().current_user_id = app_state().logged_in_user_id =
        user_id(run_->database_path(), test::kTestAdminName);
    auto* main = new MainWindow();
    QVERIFY(!main->ended());
    // A window manager that frames the window a third of a second after it is shown, and then
    // makes the title bar taller when it activates the window.
    QElapsedTimer shown;
    // The lambda captures the timer by reference: no margins until 300 ms after show, then a 20
    // high title bar, and from 600 ms a 24 high one.
    main->set_frame_source([&shown] {
        if (!shown.isValid() || shown.elapsed() < 300)
            return QMargins();
        return shown.elapsed() < 600 ? QMargins(1, 20, 1, 5) : QMargins(1, 24, 1, 5);
    });
    main->show();
    // Started after show, so a frame query made during show sees an invalid timer and gets no
    // margins.
    shown.start();
    const QRect window = main_window_rect(QGuiApplication::primaryScreen()->availableGeometry());
    // With the first frame the window loses 1 + 1 = 2 in width and 20 + 5 = 25 in height.
    QTRY_COMPARE(main->size(), QSize(window.width() - 2, window.height() - 25));
    // When the title bar grows to 24 the height loss becomes 24 + 5 = 29, so the window has to
    // shrink again after it was already framed.
    QTRY_COMPARE(main->size(), QSize(window.width() - 2, window.height() - 29));
    // The position stays at the top-left of the work-area rectangle through both frame changes.
    QCOMPARE(main->pos(), window.topLeft());
    delete main;
}

void MainWindowTest::toolbar_items_and_pages()
{
    MainWindow* main = open_main();
    QVERIFY(main);
    // Eight toolbar actions; the one at index 5 is a separator with empty text.
    const QStringList items{"首页", "服务单", "客户管理", "价格维护", "统计分析", "", "设置", "关于"};
    QCOMPARE(main->ui()->工具条1->actions().size(), items.size());
    for (int i = 0; i < items.size(); ++i) {
        QAction* item = main->toolbar_item(i);
        QCOMPARE(item->isSeparator(), i == 5);
        QCOMPARE(item->text(), items[i]);
    }
    // Five tab pages; toolbar items 0 to 4 switch to these pages in the same order, as
    // toolbar_checks shows.
    const QStringList pages{"首页", "服务单", "客户", "价格", "统计"};
    QCOMPARE(main->ui()->选择夹1->count(), pages.size());
    for (int i = 0; i < pages.size(); ++i)
        QCOMPARE(main->ui()->选择夹1->tabText(i), pages[i]);
    // Each of the seven page buttons with its text; every one must be 96 x 80 and carry an icon.
    const struct {
        QToolButton* button;
        const char* text;
    } buttons[] = {{main->ui()->开单按钮, "开单"},         {main->ui()->服务单管理按钮, "服务单管理"},
                   {main->ui()->添加客户按钮, "添加客户"}, {main->ui()->客户管理按钮, "客户管理"},
                   {main->ui()->资料导出按钮, "客户资料导出"}, {main->ui()->价格管理按钮, "收费项目管理"},
                   {main->ui()->统计分析按钮, "统计分析"}};
    for (const auto& b : buttons) {
        QCOMPARE(b.button->text(), QString::fromUtf8(b.text));
        QCOMPARE(b.button->size(), QSize(96, 80));
        QVERIFY(!b.button->icon().isNull());
    }
    // The window opens on the home page with item 0 checked.
    QCOMPARE(main->ui()->选择夹1->currentIndex(), 0);
    QVERIFY(main->toolbar_item(0)->isChecked());
}

// Clicks are toolbar indexes, made in order. Items 6 and 7 open windows and change neither the
// checked item nor the page, and clicking an item that is already checked leaves it checked.
void MainWindowTest::toolbar_checks_data()
{
    QTest::addColumn<QList<int>>("clicks");
    QTest::addColumn<int>("checked");  // the only checked item afterwards
    QTest::addColumn<int>("page");
    QTest::newRow("服务单") << QList<int>{1} << 1 << 1;
    QTest::newRow("客户管理") << QList<int>{2} << 2 << 2;
    QTest::newRow("价格维护") << QList<int>{3} << 3 << 3;
    QTest::newRow("统计分析") << QList<int>{4} << 4 << 4;
    QTest::newRow("back to 首页") << QList<int>{4, 0} << 0 << 0;
    QTest::newRow("checked item clicked again") << QList<int>{2, 2} << 2 << 2;
    QTest::newRow("设置 keeps the checks") << QList<int>{3, 6} << 3 << 3;
    QTest::newRow("关于 keeps the checks") << QList<int>{1, 7} << 1 << 1;
}

void MainWindowTest::toolbar_checks()
{
    QFETCH(QList<int>, clicks);
    QFETCH(int, checked);
    QFETCH(int, page);
    MainWindow* main = open_main();
    QVERIFY(main);
    int settings_opened = 0;
    // Counts opens of the settings window and checks its owner is the main window; item 7 has no
    // opener here, so clicking it does nothing.
    set_opener(Destination::Settings, [&](QWidget* owner) {
        QCOMPARE(owner, static_cast<QWidget*>(main));
        ++settings_opened;
    });
    for (int i : clicks) {
        // The click goes to the toolbar's own button for the action, so it takes the same path as
        // a user's click.
        QWidget* button = main->ui()->工具条1->widgetForAction(main->toolbar_item(i));
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // Exactly one of the eight items is checked, the separator at 5 included.
    for (int i = 0; i <= 7; ++i)
        QCOMPARE(main->toolbar_item(i)->isChecked(), i == checked);
    QCOMPARE(main->ui()->选择夹1->currentIndex(), page);
    // Only clicks on item 6 open the settings window, once per click.
    QCOMPARE(settings_opened, int(clicks.count(6)));
}

void MainWindowTest::buttons_open_registered_windows()
{
    MainWindow* main = open_main();
    QVERIFY(main);
    // The number of top-level widgets before any click, to show that clicks with no opener add no
    // window.
    const int windows_before = QApplication::topLevelWidgets().size();
    // Nothing registered: clicking opens nothing.
    QTest::mouseClick(main->ui()->开单按钮, Qt::LeftButton);
    QTest::mouseClick(main->ui()->工具条1->widgetForAction(main->toolbar_item(7)), Qt::LeftButton);
    QCOMPARE(QApplication::topLevelWidgets().size(), windows_before);

    QList<QPair<Destination, QWidget*>> opened;
    const QList<Destination> all{Destination::OrderEntry, Destination::OrderList, Destination::CustomerAdd,
                                 Destination::CustomerList, Destination::CustomerExport,
                                 Destination::ChargeItemList, Destination::Statistics};
    for (Destination d : all)
        set_opener(d, [&opened, d](QWidget* owner) { opened.append({d, owner}); });
    QTest::mouseClick(main->ui()->开单按钮, Qt::LeftButton);
    QTest::mouseClick(main->ui()->服务单管理按钮, Qt::LeftButton);
    QTest::mouseClick(main->ui()->添加客户按钮, Qt::LeftButton);
    QTest::mouseClick(main->ui()->客户管理按钮, Qt::LeftButton);
    QTest::mouseClick(main->ui()->资料导出按钮, Qt::LeftButton);
    QTest::mouseClick(main->ui()->价格管理按钮, Qt::LeftButton);
    QTest::mouseClick(main->ui()->统计分析按钮, Qt::LeftButton);
    // One call per button, in the order the buttons were clicked.
    QCOMPARE(opened.size(), all.size());
    for (int i = 0; i < all.size(); ++i) {
        QCOMPARE(opened[i].first, all[i]);
        // Modal without an owner; the export shows its boxes over the main window.
        QCOMPARE(opened[i].second, all[i] == Destination::CustomerExport ? static_cast<QWidget*>(main) : nullptr);
    }
}

void MainWindowTest::layout_positions()
{
    MainWindow* main = open_main();
    QVERIFY(main);
    QWidget* central = main->ui()->centralwidget;
    // Make the group box 700 wide: the central widget is 704.
    main->resize(main->width() - central->width() + 704, 600);
    // Waits until the new size reaches the layout.
    QTRY_COMPARE(central->width(), 704);
    QGroupBox* group = main->ui()->分组框1;
    // 704 less a margin of 2 on each side gives 700, starting at x = 2.
    QCOMPARE(group->width(), 700);
    QCOMPARE(group->x(), 2);
    const int toolbar_height = main->ui()->工具条1->height();
    // The central widget starts right under the toolbar: the group box stands at its top.
    QCOMPARE(main->ui()->工具条1->y() + toolbar_height, central->y());
    QCOMPARE(group->y(), 0);
    // The group box stops 2 above the bottom of the central widget.
    QCOMPARE(group->height(), central->height() - 2);
    // The tab widget sits at 1,8 inside the group box, 697 wide and 10 shorter than the group box.
    QCOMPARE(main->ui()->选择夹1->geometry(), QRect(1, 8, 697, group->height() - 10));

    // The 80 high buttons are centred in the group box's height less the toolbar's height: with a
    // group box 500 high and a toolbar 40 high, y = (500 - 80 - 40) / 2 = 190.
    const int y = (group->height() - 80 - toolbar_height) / 2;
    // Buttons are placed 116 apart, starting again at 116 on each page.
    QCOMPARE(main->ui()->开单按钮->pos(), QPoint(116, y));
    QCOMPARE(main->ui()->服务单管理按钮->pos(), QPoint(232, y));
    QCOMPARE(main->ui()->添加客户按钮->pos(), QPoint(116, y));
    QCOMPARE(main->ui()->客户管理按钮->pos(), QPoint(232, y));
    QCOMPARE(main->ui()->资料导出按钮->pos(), QPoint(348, y));
    QCOMPARE(main->ui()->价格管理按钮->pos(), QPoint(116, y));
    QCOMPARE(main->ui()->统计分析按钮->pos(), QPoint(116, y));

    // The welcome text spans the home page; the picture starts 20 below it.
    QWidget* page = main->ui()->首页页面;
    QTRY_COMPARE(main->ui()->欢迎语标签->width(), page->width());
    QCOMPARE(main->ui()->欢迎语标签->y(), 20);
    QCOMPARE(main->ui()->图片框1->y(), 20 + main->ui()->欢迎语标签->height() + 20);
}

void MainWindowTest::rights_data()
{
    // A role counts as administrator when its opened text starts with 1, with or without the save
    // time after it; empty text, a 0, or a value stored without sealing do not.
    QTest::addColumn<QString>("role");  // opened role text; "<raw>" prefix: stored as is
    QTest::addColumn<bool>("admin");
    QTest::newRow("1 and the save time") << "12025-01-01 08:00:00" << true;
    QTest::newRow("just 1") << "1" << true;
    QTest::newRow("0 and the save time") << "02025-01-01 08:00:00" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("not sealed") << "<raw>1" << false;
    QTest::newRow("damaged Base64") << "<raw>@@@@" << false;
}

void MainWindowTest::rights()
{
    QFETCH(QString, role);
    QFETCH(bool, admin);
    // Rows without the marker are sealed first, so the stored value has the form a saved login
    // would leave.
    app_state().current_user_role =
        role.startsWith(QLatin1String("<raw>")) ? role.mid(5) : seal_credential(role);
    QCOMPARE(is_administrator(), admin);
    // Records the dialogs raised while it lives: a non-administrator is ended with code 0, and no
    // message box is shown either way.
    test::ScriptedDialogs dialogs;
    QCOMPARE(end_if_not_administrator(), !admin);
    QCOMPARE(dialogs.end_codes(), admin ? QList<int>{} : QList<int>{0});
    QCOMPARE(dialogs.boxes().size(), 0);
}

void MainWindowTest::print_settings_loaded()
{
    const QString db = run_->database_path();
    // The table is emptied so that the inserted row is the only one the window can load.
    QVERIFY(execute(db, QStringLiteral("delete from dyjsz")));
    // The fourteen values are bound by position to the listed columns; the image bytes are
    // arbitrary and given with an explicit length of 8, and are compared byte for byte.
    QVERIFY(execute(db,
                    QStringLiteral("insert into dyjsz (dyj, zzlx, zzfx, sfdyewm, bdhs, sbj, xbj, zbj, ybj, bt, ewm, db1, "
                                   "db2, db3) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                    {QStringLiteral("Office 打印机"), 9, 1, 1, 12, 100, 110, 120, 130, QStringLiteral("维修结算单"),
                     QByteArray("\x89PNG-ish", 8), QStringLiteral("华强汽修"), QStringLiteral("长江路8号 555-0101"),
                     QStringLiteral("保养 维修")}));
    MainWindow* main = open_main();
    QVERIFY(main);
    const AppState& st = app_state();
    QCOMPARE(st.print_settings.printer_name, QStringLiteral("Office 打印机"));
    QCOMPARE(st.print_settings.paper_type, 9);
    QCOMPARE(st.print_settings.paper_orientation, 1);
    // The stored 1 in sfdyewm is loaded as true.
    QCOMPARE(st.print_settings.print_qr_image, true);
    QCOMPARE(st.print_settings.form_line_count, 12);
    QCOMPARE(st.print_settings.margin_top, 100);
    QCOMPARE(st.print_settings.margin_bottom, 110);
    QCOMPARE(st.print_settings.margin_left, 120);
    QCOMPARE(st.print_settings.margin_right, 130);
    QCOMPARE(st.print_settings.print_title, QStringLiteral("维修结算单"));
    QCOMPARE(st.print_settings.qr_image, QByteArray("\x89PNG-ish", 8));
    QCOMPARE(st.print_settings.company_name, QStringLiteral("华强汽修"));
    QCOMPARE(st.print_settings.address_phone, QStringLiteral("长江路8号 555-0101"));
    QCOMPARE(st.print_settings.business_scope, QStringLiteral("保养 维修"));
    // The company name is the welcome text.
    QCOMPARE(main->ui()->欢迎语标签->text(), QStringLiteral("华强汽修"));
}

// A stored zero, anything within 1e-7 of zero, or no row at all gives the default of 0.5 hours;
// any other value, even a negative one, is kept as stored.
void MainWindowTest::order_edit_hours_data()
{
    QTest::addColumn<bool>("has_record");
    QTest::addColumn<double>("stored");
    QTest::addColumn<double>("expected");
    QTest::newRow("zero") << true << 0.0 << 0.5;
    QTest::newRow("within 1e-7 of zero") << true << 5e-8 << 0.5;
    QTest::newRow("negative stays") << true << -2.0 << -2.0;
    QTest::newRow("24 hours") << true << 24.0 << 24.0;
    QTest::newRow("no record") << false << 0.0 << 0.5;
}

void MainWindowTest::order_edit_hours()
{
    QFETCH(bool, has_record);
    QFETCH(double, stored);
    QFETCH(double, expected);
    const QString db = run_->database_path();
    // The table is read by position: the first field.
    Connection conn;
    QVERIFY(connect_database(conn, db));
    RecordSet sz(&conn);
    QVERIFY(sz.open_table(QStringLiteral("sz")));
    // The column name is read from the table itself so the insert below can target the first
    // field, whatever it is named.
    const QString first = sz.field_name(0);
    sz.close();
    QVERIFY(conn.execute(QStringLiteral("delete from sz")));
    if (has_record)
        QVERIFY(conn.execute(QStringLiteral("insert into sz (%1) values (?)").arg(first), {stored}));
    // Only the window's own connection stays open when it loads the settings.
    conn.close();
    QVERIFY(open_main());
    QCOMPARE(app_state().order_edit_hours, expected);
}

void MainWindowTest::order_edit_hours_kept_when_unreadable()
{
    // Loaded again (as when the settings window closes) while another computer holds the file:
    // the hours already known stay; the default is only for a table that holds none.
    Connection conn;
    QVERIFY(connect_database(conn, run_->database_path()));
    RecordSet sz(&conn);
    QVERIFY(sz.open_table(QStringLiteral("sz")));
    const QString first = sz.field_name(0);
    sz.close();
    QVERIFY(conn.execute(QStringLiteral("delete from sz")));
    QVERIFY(conn.execute(QStringLiteral("insert into sz (%1) values (?)").arg(first), {24.0}));
    conn.close();
    MainWindow* main = open_main();
    QVERIFY(main);
    QCOMPARE(app_state().order_edit_hours, 24.0);

    // With no busy timeout the window's read fails at once while the file is locked, instead of
    // waiting for the lock to clear.
    app_state().shared_connection->set_busy_timeout(0);
    // A second connection to the same file, opened with the same cipher page size, standing in for
    // another computer.
    test::OtherProgram other(run_->database_path(), app_state().shared_connection->cipher_page_size());
    test::wait_for_user();
    // The exclusive transaction keeps the window from reading sz during the reload that follows.
    QCOMPARE(other.run("BEGIN EXCLUSIVE"), SQLITE_OK);
    load_settings(main);
    // The lock is released after the reload, and the value loaded before it must still be 24.
    QCOMPARE(other.run("COMMIT"), SQLITE_OK);
    QCOMPARE(app_state().order_edit_hours, 24.0);
}

// Only a missing key or the exact text 0 turns the note off; 00 and other text turn it on, so the
// value is compared as text to 0 and not read as a number.
void MainWindowTest::blank_line_note_data()
{
    QTest::addColumn<QString>("value");  // "<none>": key missing
    QTest::addColumn<bool>("note");
    QTest::newRow("missing") << "<none>" << false;
    QTest::newRow("0") << "0" << false;
    QTest::newRow("1") << "1" << true;
    QTest::newRow("00") << "00" << true;
    QTest::newRow("text") << "是" << true;
}

void MainWindowTest::blank_line_note()
{
    QFETCH(QString, value);
    QFETCH(bool, note);
    if (value != QLatin1String("<none>"))
        QVERIFY(ini_write_string(run_->file(QStringLiteral("cfg.data")), QStringLiteral("SET"),
                                 QStringLiteral("是否显示以下为空"), value));
    QVERIFY(open_main());
    QCOMPARE(app_state().show_blank_line_note, note);
}

void MainWindowTest::settings_defaults_without_cfg()
{
    // Without cfg.data every setting takes its default.
    QFile::remove(run_->file(QStringLiteral("cfg.data")));
    QVERIFY(open_main());
    const AppState& st = app_state();
    // The default template is muban.db in the run directory.
    QCOMPARE(st.template_path, run_->file(QStringLiteral("muban.db")));
    QCOMPARE(st.welcome_picture_path, QString());
    QCOMPARE(st.show_blank_line_note, false);
    QCOMPARE(st.last_backup_time, kMinimumDate);  // a backup is due at once
}

void MainWindowTest::welcome_picture_and_text()
{
    const QString picture = run_->file(QStringLiteral("欢迎.png"));
    // A 40 x 30 picture saved under a non-ASCII file name, so loading has to handle such a path.
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QVERIFY(image.save(picture));
    const QString cfg = run_->file(QStringLiteral("cfg.data"));
    QVERIFY(ini_write_string(cfg, QStringLiteral("SET"), QStringLiteral("HYTP"), picture));
    // The template path is stored as written; nothing requires that file to exist.
    QVERIFY(ini_write_string(cfg, QStringLiteral("SET"), QStringLiteral("muban"), QStringLiteral("/srv/模板.db")));
    MainWindow* main = open_main();
    QVERIFY(main);
    QCOMPARE(app_state().welcome_picture_path, picture);
    QCOMPARE(app_state().template_path, QStringLiteral("/srv/模板.db"));
    // The label shows the picture at its own size.
    QCOMPARE(main->ui()->图片框1->pixmap().size(), QSize(40, 30));

    // Loaded again (as when the settings window closes): a removed picture disappears.
    QVERIFY(QFile::remove(picture));
    load_settings(main);
    QVERIFY(main->ui()->图片框1->pixmap().isNull());

    // A device or a pipe named as the picture: no picture, and the window neither hangs nor
    // runs out of memory.
    const QString pipe = run_->file(QStringLiteral("pipe.png"));
    // mkfifo makes a named pipe with mode 0600; with no writer, reading it would block, and
    // /dev/zero never ends.
    QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    for (const QString& path : {QStringLiteral("/dev/zero"), pipe}) {
        QVERIFY(ini_write_string(cfg, QStringLiteral("SET"), QStringLiteral("HYTP"), path));
        load_settings(main);
        QVERIFY(main->ui()->图片框1->pixmap().isNull());
    }
}

void MainWindowTest::last_backup_time_from_copy()
{
    // The copy's file name holds one time and its modification time another, so the test shows
    // which of the two is used.
    const QString copy = run_->file(QStringLiteral("backup/2025-02-10 09-00-00_db.accdb"));
    QFile f(copy);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("copy");
    // Flushed before the time is set, so no buffered write can change the modification time
    // afterwards.
    QVERIFY(f.flush());
    const QDateTime written(QDate(2025, 2, 9), QTime(18, 30, 0));
    QVERIFY(f.setFileTime(written, QFileDevice::FileModificationTime));
    f.close();
    // The backup/file key points at the copy, and the window reads the copy's modification time
    // when it loads.
    QVERIFY(ini_write_string(run_->file(QStringLiteral("cfg.data")), QStringLiteral("backup"),
                             QStringLiteral("file"), copy));
    QVERIFY(open_main());
    QCOMPARE(app_state().last_backup_time, datetime_from_qt(written));
}

// A copy is made only when at least 3 days have passed since the last one and the user has been
// idle for more than 5000 ms.
void MainWindowTest::auto_backup_data()
{
    QTest::addColumn<double>("days_since");
    QTest::addColumn<long long>("idle_ms");
    QTest::addColumn<bool>("copied");
    QTest::newRow("3 days, idle more than 5 s") << 3.0 << 5001LL << true;
    QTest::newRow("4 days") << 4.0 << 60000LL << true;
    // 3 - 1 / 1440 days is one minute short of 3 days.
    QTest::newRow("2 days 23:59") << 3.0 - 1.0 / 1440 << 60000LL << false;
    // 5000 ms is not more than 5000, so no copy is made.
    QTest::newRow("3 days, idle exactly 5 s") << 3.0 << 5000LL << false;
}

void MainWindowTest::auto_backup()
{
    QFETCH(double, days_since);
    QFETCH(long long, idle_ms);
    QFETCH(bool, copied);
    QVERIFY(QDir(run_->file(QStringLiteral("backup"))).removeRecursively());  // made when needed
    MainWindow* main = open_main();
    QVERIFY(main);
    const double last = kNow - days_since;
    app_state().last_backup_time = last;
    // Starts the copy on its own thread; finish waits for it, so the checks below see the finished
    // result.
    main->auto_backup(idle_ms);
    main->background_backup()->finish();

    // The expected file name comes from the clock value kNow.
    const QString expected = run_->file(QStringLiteral("backup/2025-02-12 12-00-00_db.accdb"));
    const QString cfg_value =
        ini_read_string(run_->file(QStringLiteral("cfg.data")), QStringLiteral("backup"), QStringLiteral("file"));
    if (!copied) {
        QVERIFY(!QFile::exists(expected));
        QCOMPARE(cfg_value, QString());
        QCOMPARE(app_state().last_backup_time, last);
        return;
    }
    QVERIFY(QFile::exists(expected));
    QCOMPARE(backups().size(), 1);
    QCOMPARE(cfg_value, expected);
    QCOMPARE(app_state().last_backup_time, kNow);
    // A sound copy under the database password that keeps the database's last-write time.
    QVERIFY(backup_copy_is_sound(expected));
    // The copy keeps the database's modification time.
    QCOMPARE(QFileInfo(expected).lastModified(), QFileInfo(run_->database_path()).lastModified());

    // The next idle report within 3 days copies nothing more.
    now_ = kNow + 1;
    // One day after the copy: the clock moves to kNow + 1 and the user is idle for a minute.
    main->auto_backup(60000);
    main->background_backup()->finish();
    QCOMPARE(backups().size(), 1);
}

void MainWindowTest::auto_backup_from_idle_watcher()
{
    MainWindow* main = open_main();
    QVERIFY(main);
    QVERIFY(main->idle_watcher());
    long long ms = 0;
    // The idle watcher now reads ms, so the test decides how much time has passed.
    main->idle_watcher()->set_clock([&] { return ms; });
    QCOMPARE(app_state().last_backup_time, kMinimumDate);  // no backup yet: due at once

    ms = 4000;
    // 4000 ms of idle time is not enough, so no copy starts.
    main->idle_watcher()->tick();
    main->background_backup()->finish();
    QVERIFY(backups().isEmpty());
    QTest::mouseMove(main->ui()->开单按钮);  // user input restarts the idle time
    ms = 9000;  // 5000 ms since the move: not yet
    main->idle_watcher()->tick();
    main->background_backup()->finish();
    QVERIFY(backups().isEmpty());
    // 9001 - 4000 = 5001 ms since the move, more than 5000, so the copy is made.
    ms = 9001;
    main->idle_watcher()->tick();
    main->background_backup()->finish();
    QCOMPARE(backups(), QStringList{QStringLiteral("2025-02-12 12-00-00_db.accdb")});
}

void MainWindowTest::auto_backup_failure_is_retried()
{
    MainWindow* main = open_main();
    QVERIFY(main);
    // A file where the backup folder should be: the folder cannot be made, the copy fails.
    const QString folder = run_->file(QStringLiteral("backup"));
    QVERIFY(QDir(folder).removeRecursively());
    {
        // An empty file named backup; it is closed when the block ends.
        QFile blocker(folder);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    }
    // Makes a copy due at once.
    app_state().last_backup_time = kMinimumDate;
    main->auto_backup(6000);
    main->background_backup()->finish();
    // A failed copy records nothing: neither the time nor the cfg.data entry.
    QCOMPARE(app_state().last_backup_time, kMinimumDate);
    QCOMPARE(ini_read_string(run_->file(QStringLiteral("cfg.data")), QStringLiteral("backup"), QStringLiteral("file")),
             QString());
    QVERIFY(QFileInfo(folder).isFile());

    // Once the obstacle is gone, the next idle report a minute after the failure makes the
    // copy; none is tried before.
    QVERIFY(QFile::remove(folder));
    // 59 seconds after the failure, which is less than a minute, so no copy is tried.
    now_ = kNow + 59.0 / 86400;
    main->auto_backup(6000);
    main->background_backup()->finish();
    // The folder was not made, which shows that no copy was tried.
    QVERIFY(!QFileInfo(folder).exists());
    QCOMPARE(app_state().last_backup_time, kMinimumDate);
    // 0.001 day is 86.4 seconds, past the minute, so this report makes the copy.
    now_ = kNow + 0.001;
    main->auto_backup(6000);
    main->background_backup()->finish();
    QCOMPARE(app_state().last_backup_time, kNow + 0.001);
    QCOMPARE(backups().size(), 1);
}

void MainWindowTest::window_answers_while_backup_runs()
{
    // A copy of the whole database runs on a thread of its own: while it is held at its first
    // step, the window thread takes posted clicks and runs timers, and no second copy starts.
    MainWindow* main = open_main();
    QVERIFY(main);
    main->idle_watcher()->set_clock([] { return 0LL; });  // only the calls below start a copy
    // Once installed, the gate holds the copy at its first step, and entered is released when the
    // copy gets there.
    StepGate gate;
    gate.install();
    app_state().last_backup_time = kMinimumDate;
    main->auto_backup(6000);
    QVERIFY(main->background_backup()->running());
    // Waits up to 20 s for the copying thread to reach the gate.
    QVERIFY(gate.entered.tryAcquire(1, 20000));

    QToolBar* toolbar = main->ui()->工具条1;
    QWidget* item = toolbar->widgetForAction(main->toolbar_item(1));
    QVERIFY(item);
    const QPoint centre = item->rect().center();
    const QPoint global = item->mapToGlobal(centre);
    // The events are posted and not sent, so only a window thread that is still taking events
    // delivers them.
    QCoreApplication::postEvent(item, new QMouseEvent(QEvent::MouseButtonPress, centre, global, Qt::LeftButton,
                                                      Qt::LeftButton, Qt::NoModifier));
    QCoreApplication::postEvent(item, new QMouseEvent(QEvent::MouseButtonRelease, centre, global, Qt::LeftButton,
                                                      Qt::NoButton, Qt::NoModifier));
    bool timer_ran = false;
    // A zero timer runs only if the window thread's event loop is turning.
    QTimer::singleShot(0, main, [&] { timer_ran = true; });
    // Item 1 switches to page 1, so the posted click has been handled.
    QTRY_COMPARE(main->ui()->选择夹1->currentIndex(), 1);
    QTRY_VERIFY(timer_ran);
    QVERIFY(main->background_backup()->running());

    // Ten seconds later, still idle: the running copy is the only one.
    now_ = kNow + 10.0 / 86400;
    main->auto_backup(60000);
    // Still one step through the gate, so no second copy has started.
    QVERIFY(gate.steps == 1);

    // Lets the held copy go on to its end.
    gate.go_on.release();
    QTRY_VERIFY_WITH_TIMEOUT(!main->background_backup()->running(), 20000);
    QVERIFY(!gate.gave_up);
    const QString expected = run_->file(QStringLiteral("backup/2025-02-12 12-00-00_db.accdb"));
    QCOMPARE(backups(), QStringList{QFileInfo(expected).fileName()});
    QCOMPARE(ini_read_string(run_->file(QStringLiteral("cfg.data")), QStringLiteral("backup"), QStringLiteral("file")),
             expected);
    QCOMPARE(app_state().last_backup_time, kNow);
    QVERIFY(backup_copy_is_sound(expected));
    QCOMPARE(QDir(run_->file(QStringLiteral("backup"))).entryList(QDir::Files), backups());  // no .part left
}

void MainWindowTest::closing_during_backup_records_nothing()
{
    MainWindow* main = open_main();
    QVERIFY(main);
    main->idle_watcher()->set_clock([] { return 0LL; });
    StepGate gate;
    gate.install();
    app_state().last_backup_time = kMinimumDate;
    main->auto_backup(6000);
    QVERIFY(gate.entered.tryAcquire(1, 20000));

    // Closing the window cancels the copy and waits for its thread: no copy, no unfinished
    // copy, nothing recorded.
    delete main;
    QVERIFY(!gate.gave_up);
    QCOMPARE(QDir(run_->file(QStringLiteral("backup"))).entryList(QDir::Files), QStringList());
    QCOMPARE(ini_read_string(run_->file(QStringLiteral("cfg.data")), QStringLiteral("backup"), QStringLiteral("file")),
             QString());
    QCOMPARE(app_state().last_backup_time, kMinimumDate);
    QTest::qWait(0);  // a report of the copying thread that was still queued goes nowhere
    QCOMPARE(app_state().last_backup_time, kMinimumDate);
}

void MainWindowTest::copies_in_the_same_second()
{
    MainWindow* main = open_main();
    QVERIFY(main);
    main->idle_watcher()->set_clock([] { return 0LL; });  // no automatic copy in between
    // Counts the rows named 洗车 in fwxm in the given copy, or returns -1 if the copy cannot be
    // opened or the query fails.
    auto washes = [](const QString& path) {
        Connection copy;
        RecordSet rs(&copy);
        if (!connect_database(copy, path) ||
            !rs.open_sql(QStringLiteral("select count(*) from fwxm where xmmc = ?"), {QStringLiteral("洗车")}))
            return -1LL;
        return rs.integer(0);
    };
    // Makes a copy at time kNow and returns its path, or an empty string on failure.
    const QString first = make_database_backup(kNow);
    QVERIFY(!first.isEmpty());
    // A row added to the live database after the first copy was made.
    QVERIFY(main->connection().execute(QStringLiteral("insert into fwxm (xmmc) values (?)"), {QStringLiteral("洗车")}));
    QCOMPARE(washes(first), 0LL);

    // 0.4 s later: the same name, and the second copy replaces the first.
    const QString second = make_database_backup(kNow + 0.4 / 86400);
    QCOMPARE(second, first);
    QCOMPARE(backups().size(), 1);
    QCOMPARE(washes(second), 1LL);
}

// Builds the application object and runs every private slot of MainWindowTest.
QTEST_MAIN(MainWindowTest)
#include "qtest_main_window.moc"
