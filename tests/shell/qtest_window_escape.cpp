// Esc closes none of the windows of the three programs: each one, opened over a test shop, gets
// a real Esc at its focused control and stays open. Inside a control Esc still does its job
// (a drop-down list or a calendar closes, and nothing more), and Qt's own dialogs still answer
// it: a message box with its escape answer, a file dialog by cancelling.
#include "app/charges/charge_category_window.h"
#include "app/charges/charge_item_edit_window.h"
#include "app/charges/charge_item_list_window.h"
#include "app/charges/charge_item_tree_window.h"
#include "app/charges/service_item_list_window.h"
#include "app/customers/customer_add_window.h"
#include "app/customers/customer_edit_window.h"
#include "app/customers/customer_list_window.h"
#include "app/customers/customer_view_window.h"
#include "app/orders/customer_pick_window.h"
#include "app/orders/order_edit_window.h"
#include "app/orders/order_entry_window.h"
#include "app/orders/order_list_window.h"
#include "app/orders/order_view_window.h"
#include "app/settings/settings_window.h"
#include "app/settings/user_edit_window.h"
#include "app/shell/app_state.h"
#include "app/shell/login_window.h"
#include "app/shell/main_window.h"
#include "app/shell/session.h"
#include "app/statistics/statistics_window.h"
#include "app/update/about_window.h"
#include "app/update/update_notice_window.h"
#include "app/widgets/input_box_window.h"
#include "app/widgets/progress_window.h"
#include "common/default_template.h"
#include "common/stored_secret.h"
#include "common/template_file.h"
#include "designer/column_width_dialog.h"
#include "designer/template_designer_window.h"
#include "drivercheck/driver_check_window.h"
#include "platform/db/db.h"
#include "platform/report/report_grid.h"
#include "platform/ui/dialogs.h"
#include "tests/support/test_shop.h"
#include "tests/support/widget_helpers.h"
#include "ui_OrderEntryWindow.h"
#include "ui_StatisticsWindow.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QtTest>

#include <functional>
#include <memory>

using namespace wf;

namespace {

// Windows are made by name, so that a test row names its window.
using MakeWindow = std::function<QWidget*()>;

// Shows the real Qt dialogs instead of failing the test on them.
class RealDialogs {
public:
    // Swaps in a null handler and keeps the one it replaces, so the real Qt dialogs show for as
    // long as this object lives; the destructor puts the previous handler back, even when a
    // QVERIFY returns early. Copying is deleted so that the handler is restored once only.
    RealDialogs() : previous_(set_dialog_handler(nullptr)) {}
    ~RealDialogs() { set_dialog_handler(previous_); }
    RealDialogs(const RealDialogs&) = delete;
    RealDialogs& operator=(const RealDialogs&) = delete;

private:
    // The handler that set_dialog_handler returned when this object was made, restored on
    // destruction.
    DialogHandler* previous_;
};

}  // namespace

// Each test opens a window from the name table in open(), sends it a real Esc, and checks that it
// stays open. The shop, the watchdog and the app state are built anew in init for every row and
// torn down in cleanup.
class WindowEscapeTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void escape_keeps_the_window_open_data();
    void escape_keeps_the_window_open();
    void escape_closes_only_the_popup_data();
    void escape_closes_only_the_popup();
    void escape_answers_a_message_box_over_a_window_data();
    void escape_answers_a_message_box_over_a_window();
    void escape_cancels_a_file_dialog_over_a_window();
    void escape_closes_qts_print_dialogs_data();
    void escape_closes_qts_print_dialogs();

private:
    // The window of a row, shown and active, with everything it needs in the shop.
    QWidget* open(const QString& name);
    // Records a window for deletion in cleanup and hands it back unchanged, so a maker can wrap
    // its own new in it.
    QWidget* keep(QWidget* window);

    test::TestShop shop_;
    std::unique_ptr<test::ModalWatchdog> watchdog_;
    QList<QPointer<QWidget>> windows_;  // deleted in cleanup, owners after what they own
    // The grid that the 列宽 dialog is given; init sizes it to 2 by 3 so the dialog has columns to
    // show.
    ReportGrid grid_;
};

// Builds a shop where the test administrator is logged in and owns one customer with one order of
// one line. Their ids go into app_state, because the view and edit windows open whatever record
// those ids name.
void WindowEscapeTest::init()
{
    watchdog_ = std::make_unique<test::ModalWatchdog>(10);
    QVERIFY2(shop_.open(), qPrintable(shop_.error()));
    AppState& st = app_state();
    st.current_user_id = test::user_id(shop_.conn(), test::kTestAdminName);
    st.logged_in_user_id = st.current_user_id;
    // Loads the user from the ids set just above; the check that follows needs that load to make
    // the user an administrator.
    load_logged_in_user(nullptr);
    QVERIFY(is_administrator());
    QVERIFY(shop_.add_price_list());
    const int customer = shop_.add_customer(QStringLiteral("京A12345"), QStringLiteral("张三"));
    const int order = shop_.add_order(customer);
    QVERIFY(customer > 0 && order > 0);
    QVERIFY(test::add_line(shop_.conn(), order, 80) > 0);
    // Both the view and the edit windows read these ids, so they all open the same existing
    // customer and order.
    st.view_customer_id = st.edit_customer_id = customer;
    st.view_order_id = st.edit_order_id = order;
    st.item_edit_mode = 1;
    st.item_edit_id = 1;
    st.item_edit_caption = QStringLiteral("修改收费项目");
    st.customer_search_text = QStringLiteral("京A1");
    grid_.set_size(2, 3);
}

void WindowEscapeTest::cleanup()
{
    // Walks backwards, so a window made after the one it was given is deleted first. A QPointer
    // whose window already went with its owner reads null, and deleting null does nothing.
    for (int i = int(windows_.size()) - 1; i >= 0; --i)
        delete windows_[i].data();
    windows_.clear();
    // The watchdog is dropped only after the windows are gone, so it is still there while they are
    // being deleted.
    watchdog_.reset();
    shop_.close();
}

QWidget* WindowEscapeTest::keep(QWidget* window)
{
    windows_.append(window);
    return window;
}

QWidget* WindowEscapeTest::open(const QString& name)
{
    // Built once and searched by name. Each maker gets the test so it can keep extra windows or
    // use shop_ and grid_. A name missing from this table makes open() return nullptr.
    static const QList<std::pair<QString, std::function<QWidget*(WindowEscapeTest&)>>> kWindows = {
        // Wrenfold
        {"登录", [](WindowEscapeTest&) -> QWidget* { return new LoginWindow; }},
        {"主窗口", [](WindowEscapeTest&) -> QWidget* { return new MainWindow; }},
        {"开单", [](WindowEscapeTest&) -> QWidget* { return new OrderEntryWindow; }},
        {"选择客户",
         [](WindowEscapeTest& t) -> QWidget* {
             // The order entry window is kept on its own, so cleanup deletes it as well; the pick
             // window is made for it.
             auto* order = static_cast<OrderEntryWindow*>(t.keep(new OrderEntryWindow));
             return new CustomerPickWindow(order);
         }},
        {"服务单管理", [](WindowEscapeTest&) -> QWidget* { return new OrderListWindow; }},
        {"服务单信息", [](WindowEscapeTest&) -> QWidget* { return new OrderViewWindow; }},
        {"修改服务单", [](WindowEscapeTest&) -> QWidget* { return new OrderEditWindow; }},
        {"添加客户", [](WindowEscapeTest&) -> QWidget* { return new CustomerAddWindow; }},
        {"客户管理", [](WindowEscapeTest&) -> QWidget* { return new CustomerListWindow; }},
        {"客户信息", [](WindowEscapeTest&) -> QWidget* { return new CustomerViewWindow; }},
        {"修改客户", [](WindowEscapeTest&) -> QWidget* { return new CustomerEditWindow; }},
        {"收费项目管理", [](WindowEscapeTest&) -> QWidget* { return new ChargeItemListWindow; }},
        {"选择收费项目", [](WindowEscapeTest&) -> QWidget* { return new ChargeItemTreeWindow; }},
        {"修改收费项目", [](WindowEscapeTest&) -> QWidget* { return new ChargeItemEditWindow; }},
        {"项目分类", [](WindowEscapeTest&) -> QWidget* { return new ChargeCategoryWindow; }},
        {"服务项目", [](WindowEscapeTest&) -> QWidget* { return new ServiceItemListWindow; }},
        {"统计分析", [](WindowEscapeTest&) -> QWidget* { return new StatisticsWindow; }},
        {"系统设置", [](WindowEscapeTest&) -> QWidget* { return new SettingsWindow; }},
        {"添加用户", [](WindowEscapeTest&) -> QWidget* { return new UserEditWindow(nullptr, nullptr); }},
        {"关于", [](WindowEscapeTest&) -> QWidget* { return new AboutWindow; }},
        {"升级提示", [](WindowEscapeTest&) -> QWidget* { return new UpdateNoticeWindow; }},
        {"输入框", [](WindowEscapeTest&) -> QWidget* { return new InputBoxWindow(nullptr); }},
        {"进度窗口", [](WindowEscapeTest&) -> QWidget* { return new ProgressWindow(nullptr); }},
        // stencora
        {"模板设计",
         [](WindowEscapeTest& t) -> QWidget* {
             // The form the designer opens: the shop's template file in the run directory.
             if (!write_template_file(t.shop_.dir().file(QStringLiteral("muban.db")), default_template(),
                                      template_password()))
                 qWarning("template file not written");
             // The window is made even when the template file could not be written; the failure is
             // only a warning.
             return new TemplateDesignerWindow;
         }},
        {"列宽", [](WindowEscapeTest& t) -> QWidget* { return new ColumnWidthDialog(&t.grid_); }},
        // probenix
        {"驱动检测", [](WindowEscapeTest&) -> QWidget* { return new DriverCheckWindow; }},
    };
    // The first entry whose name matches is used. Its window is kept before it is shown, so
    // cleanup deletes it even if a later step fails.
    for (const auto& [window_name, make] : kWindows) {
        if (window_name != name)
            continue;
        QWidget* window = keep(make(*this));
        window->show();
        // A window that never becomes active only gives a warning; the test still goes on with it.
        if (!QTest::qWaitForWindowActive(window))
            qWarning("%s: not active", qPrintable(name));
        return window;
    }
    qWarning("no window %s", qPrintable(name));
    return nullptr;
}

void WindowEscapeTest::escape_keeps_the_window_open_data()
{
    QTest::addColumn<QString>("window");
    // Each name here must match a key in open()'s table; one that does not would open nothing, and
    // the test's QVERIFY(w) would fail.
    for (const char* name : {"登录", "主窗口", "开单", "选择客户", "服务单管理", "服务单信息", "修改服务单", "添加客户",
                             "客户管理", "客户信息", "修改客户", "收费项目管理", "选择收费项目", "修改收费项目", "项目分类",
                             "服务项目", "统计分析", "系统设置", "添加用户", "关于", "升级提示", "输入框", "进度窗口",
                             "模板设计", "列宽", "驱动检测"})
        QTest::newRow(name) << QString::fromUtf8(name);
}

// Esc at the control that has the focus (the window itself when none has) leaves the window
// open; a dialog is neither rejected nor hidden.
void WindowEscapeTest::escape_keeps_the_window_open()
{
    QFETCH(QString, window);
    QPointer<QWidget> w = open(window);
    QVERIFY(w);
    QWidget* focused = QApplication::focusWidget();
    // The focus widget is used only when it belongs to w, so the key can never go to another
    // window that holds the focus.
    QWidget* target = focused && focused->window() == w ? focused : w.data();
    // For a window that is not a dialog the cast gives null and the spy watches nothing; its count
    // is only read for dialogs.
    QSignalSpy rejected(qobject_cast<QDialog*>(w.data()), &QDialog::rejected);
    QTest::keyClick(target, Qt::Key_Escape);
    // Lets a close or delete that the key posted take place before the checks, so a window deleted
    // that way shows up as a null w.
    QCoreApplication::processEvents();
    QVERIFY(w);
    QVERIFY(w->isVisible());
    if (auto* dialog = qobject_cast<QDialog*>(w.data())) {
        QCOMPARE(rejected.count(), 0);
        // A result of 0 only says nothing accepted the dialog; the spy's count of 0 is what shows
        // it was not rejected.
        QCOMPARE(dialog->result(), 0);
    }
}

void WindowEscapeTest::escape_closes_only_the_popup_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("control");  // a combo box (its list) or a date box (its calendar)
    QTest::newRow("开单, payment list") << "开单" << "支付方式组合框";
    QTest::newRow("开单, date calendar") << "开单" << "进店日期日期框";
    QTest::newRow("统计分析, period list") << "统计分析" << "时间组合框";
}

void WindowEscapeTest::escape_closes_only_the_popup()
{
    QFETCH(QString, window);
    QFETCH(QString, control);
    QPointer<QWidget> w = open(window);
    QVERIFY(w);
    QWidget* popup = nullptr;
    // The control name is tried as a combo box first and as a date box when no combo box has it.
    if (auto* combo = w->findChild<QComboBox*>(control)) {
        const int index = combo->currentIndex();
        combo->showPopup();
        // The list's container window is the one that shows and hides, so that is the one watched.
        popup = combo->view()->window();
        QTRY_VERIFY(popup->isVisible());
        // Esc goes to the open list, where the keyboard is while the popup is up; the current
        // index must stay the same afterwards, since Esc picks nothing.
        QTest::keyClick(combo->view(), Qt::Key_Escape);
        QTRY_VERIFY(!popup->isVisible());
        QCOMPARE(combo->currentIndex(), index);
    } else {
        auto* box = w->findChild<QDateEdit*>(control);
        QVERIFY(box);
        const QDate date = box->date();
        box->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(box));
        // A click on the box's arrow opens its calendar.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() - 6, box->height() / 2));
        popup = box->calendarWidget()->window();
        QTRY_VERIFY(popup->isVisible());
        // The key goes to whatever holds the focus once the calendar is open, as a real key press
        // would.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(!popup->isVisible());
        QCOMPARE(box->date(), date);
    }
    QVERIFY(w);
    QVERIFY(w->isVisible());
    // The cast takes both windows in this test's rows to be dialogs; a result of 0 means neither
    // was ended by the Esc.
    QCOMPARE(static_cast<QDialog*>(w.data())->result(), 0);
}

void WindowEscapeTest::escape_answers_a_message_box_over_a_window_data()
{
    QTest::addColumn<int>("buttons");
    QTest::addColumn<int>("answer");  // what a box closed without a button answers
    // The Esc answer for each set of buttons: ok gives ok, yes/no gives no, ok/cancel gives
    // cancel.
    QTest::newRow("确定") << int(Buttons::ok) << int(Answer::ok);
    QTest::newRow("是/否") << int(Buttons::yes_no) << int(Answer::no);
    QTest::newRow("确定/取消") << int(Buttons::ok_cancel) << int(Answer::cancel);
}

// Esc in a box over one of the system's windows closes the box with its escape answer, and the
// window stays.
void WindowEscapeTest::escape_answers_a_message_box_over_a_window()
{
    QFETCH(int, buttons);
    QFETCH(int, answer);
    QPointer<QWidget> w = open(QStringLiteral("客户管理"));
    QVERIFY(w);
    // Only from here on do real message boxes show; the window above was opened with the usual
    // handler.
    RealDialogs real;
    bool was_box = false;
    // Gets the modal widget that comes up, notes whether it is a message box, and answers it with
    // Esc.
    test::ModalDriver driver([&](QWidget* modal) {
        was_box = qobject_cast<QMessageBox*>(modal) != nullptr;
        QTest::keyClick(modal, Qt::Key_Escape);
    });
    // show_message returns the box's answer, which is compared as an int with the answer of this
    // row.
    QCOMPARE(int(show_message(w, QStringLiteral("确定删除吗？"), QStringLiteral("提示"), Icon::question,
                              Buttons(buttons))),
             answer);
    QVERIFY(was_box);
    QVERIFY(w && w->isVisible());
}

// Esc in a file dialog over one of the system's windows cancels it.
void WindowEscapeTest::escape_cancels_a_file_dialog_over_a_window()
{
    QPointer<QWidget> w = open(QStringLiteral("统计分析"));
    QVERIFY(w);
    RealDialogs real;
    bool was_file_dialog = false;
    test::ModalDriver driver([&](QWidget* modal) {
        was_file_dialog = qobject_cast<QFileDialog*>(modal) != nullptr;
        QWidget* focused = QApplication::focusWidget();
        // Esc goes to the file dialog's focused child, such as its name field, or else to the
        // dialog itself.
        QTest::keyClick(focused && focused->window() == modal ? focused : modal, Qt::Key_Escape);
    });
    // A cancelled save dialog gives an empty path.
    QCOMPARE(choose_save_file(w, QStringLiteral("导出"), shop_.dir().file(QStringLiteral("统计.xlsx"))), QString());
    QVERIFY(was_file_dialog);
    QVERIFY(w && w->isVisible());
}

void WindowEscapeTest::escape_closes_qts_print_dialogs_data()
{
    QTest::addColumn<bool>("preview");
    QTest::newRow("print preview") << true;
    QTest::newRow("print dialog") << false;
}

// The print preview and the print dialog that the order windows open are Qt's: Esc closes them.
void WindowEscapeTest::escape_closes_qts_print_dialogs()
{
    QFETCH(bool, preview);
    QPointer<QWidget> w = open(QStringLiteral("服务单信息"));
    QVERIFY(w);
    // Declared before the dialog, so the printer outlives the dialog that uses it.
    QPrinter printer;
    // The cast gives both branches a common type. unique_ptr deletes the dialog when the test
    // returns, before cleanup deletes w, so its parent never deletes it a second time.
    std::unique_ptr<QDialog> dialog(preview ? static_cast<QDialog*>(new QPrintPreviewDialog(&printer, w))
                                            : new QPrintDialog(&printer, w));
    dialog->show();
    QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
    QWidget* focused = QApplication::focusWidget();
    QTest::keyClick(focused && focused->window() == dialog.get() ? focused : dialog.get(), Qt::Key_Escape);
    QTRY_VERIFY(!dialog->isVisible());
    // Esc must reject the dialog, not just hide it.
    QCOMPARE(dialog->result(), int(QDialog::Rejected));
    QVERIFY(w && w->isVisible());
}

// QTEST_MAIN makes the application and runs every slot above in order for each data row.
QTEST_MAIN(WindowEscapeTest)
#include "qtest_window_escape.moc"
