// The test support the window tests rely on: the modal watchdog and driver, Chinese typing and
// the throwaway run directory.
#include "platform/ui/dialogs.h"
#include "common/record_file.h"
#include "common/run_directory.h"
#include "platform/db/db.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/support/test_database.h"
#include "tests/support/test_failure.h"
#include "tests/support/test_run_dir.h"
#include "tests/support/widget_helpers.h"

#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

using namespace wf;
using namespace wf::test;

// Each private slot is one test function that QTEST_MAIN runs in turn. Each slot builds its own
// widgets, helpers and run directories.
class TestSupportTest : public QObject {
    Q_OBJECT

private slots:
    void watchdog_closes_a_forgotten_modal_and_fails();
    void watchdog_closes_a_modal_widget_that_is_no_dialog();
    void driver_acts_on_the_next_modal_window();
    void driver_reaches_a_modal_opened_from_a_modal();
    void driver_fails_when_no_modal_opens();
    void typing_chinese_text();
    void run_directory_is_set_up_and_restored();
    void run_directory_without_files();
    void run_directories_get_their_own_database();
    void box_that_was_not_shown_fails_the_test();
};

void TestSupportTest::watchdog_closes_a_forgotten_modal_and_fails()
{
    // Collects the failures the helpers report, so the test can count them and read their text
    // instead of having them fail this test.
    FailureCapture failures;
    // The watchdog has to exist before exec() starts, because exec() blocks in its own event loop.
    // Only a helper that is already waiting can close the dialog, and it reports one failure that
    // names the window's title.
    ModalWatchdog watchdog(1);
    QDialog dialog;
    dialog.setWindowTitle("忘记关闭");
    // A dialog closed without accept() ends as Rejected.
    QCOMPARE(dialog.exec(), int(QDialog::Rejected));  // returns instead of hanging
    QCOMPARE(watchdog.closed(), 1);
    QCOMPARE(failures.messages().size(), 1);
    QVERIFY(failures.messages()[0].contains("忘记关闭"));
}

void TestSupportTest::watchdog_closes_a_modal_widget_that_is_no_dialog()
{
    FailureCapture failures;
    ModalWatchdog watchdog(1);
    // A plain widget has no exec(), so show() returns at once. The test then polls for up to 5000
    // ms until the watchdog has hidden it.
    QWidget window;
    window.setWindowModality(Qt::ApplicationModal);
    window.show();
    QTRY_VERIFY_WITH_TIMEOUT(!window.isVisible(), 5000);
    QCOMPARE(failures.messages().size(), 1);
}

void TestSupportTest::driver_acts_on_the_next_modal_window()
{
    QString title;
    // The callback receives the modal widget. The cast to QDialog holds because every modal opened
    // in this test is a QDialog.
    ModalDriver driver([&](QWidget* modal) {
        title = modal->windowTitle();
        static_cast<QDialog*>(modal)->accept();
    });
    // Before any modal has opened, done() is false. Once the callback has run on the dialog,
    // done() turns true.
    QVERIFY(!driver.done());
    QDialog dialog;
    dialog.setWindowTitle("输入框");
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    QVERIFY(driver.done());
    QCOMPARE(title, QStringLiteral("输入框"));
}

void TestSupportTest::driver_reaches_a_modal_opened_from_a_modal()
{
    QStringList seen;
    QDialog outer, inner;
    outer.setWindowTitle("outer");
    inner.setWindowTitle("inner");
    ModalDriver outer_driver([&](QWidget* modal) {
        seen << modal->windowTitle();
        // The inner driver is made inside the outer callback while the outer dialog is modal, so
        // it acts on the next modal, the inner one. The titles are recorded outer first, then
        // inner.
        ModalDriver inner_driver([&](QWidget* nested) {
            seen << nested->windowTitle();
            static_cast<QDialog*>(nested)->accept();
        });
        inner.exec();
        static_cast<QDialog*>(modal)->accept();
    });
    outer.exec();
    QCOMPARE(seen, QStringList({"outer", "inner"}));
}

void TestSupportTest::driver_fails_when_no_modal_opens()
{
    FailureCapture failures;
    {
        // With 50 passed, the 150 ms wait is long enough for the driver to report one failure even
        // though no modal opened.
        ModalDriver driver([](QWidget*) {}, 50);
        QTest::qWait(150);
        QVERIFY(!driver.done());
        QCOMPARE(failures.messages().size(), 1);
    }
    QCOMPARE(failures.messages().size(), 1);  // reported once
    {
        ModalDriver driver([](QWidget*) {});
    }
    QCOMPARE(failures.messages().size(), 2);  // gone before anything opened
    {
        ModalDriver driver([](QWidget*) {});
        // After cancel(), destroying an unused driver adds no failure, so the count stays at 2.
        driver.cancel();
    }
    QCOMPARE(failures.messages().size(), 2);
}

void TestSupportTest::typing_chinese_text()
{
    QLineEdit edit;
    edit.setMaxLength(5);
    QSignalSpy edited(&edit, &QLineEdit::textEdited);
    // The maximum length is 5. "粤B" takes 2 characters, so only 3 of the 6 that follow fit, giving
    // "粤B车牌号". Each call emits textEdited once, so 2 in total.
    type_text(&edit, QStringLiteral("粤B"));
    type_text(&edit, QStringLiteral("车牌号码很长"));
    QCOMPARE(edit.text(), QStringLiteral("粤B车牌号"));
    QCOMPARE(edited.size(), 2);

    QComboBox combo;
    combo.setEditable(true);
    // type_text also reaches an editable combo box, whose currentText() is the typed text.
    type_text(&combo, QStringLiteral("张三"));
    QCOMPARE(combo.currentText(), QStringLiteral("张三"));
}

void TestSupportTest::run_directory_is_set_up_and_restored()
{
    // Kept so that after the run directory is destroyed the test can check that the default comes
    // back and the temporary path is removed.
    const QString default_dir = run_directory();
    QString path;
    {
        TestRunDir run;
        QVERIFY(run.ok());
        path = run.path();
        QCOMPARE(run_directory(), path);
        QCOMPARE(run_path("login.db"), run.file("login.db"));
        QVERIFY(QDir(run.file("db")).exists());
        QVERIFY(QDir(run.file("backup")).exists());
        RecordFile login;
        QVERIFY(login.open(run.file("login.db")));
        QCOMPARE(login.record_count(), 0);
        // Whether a database exists follows can_create_database(), so these checks hold on
        // machines that cannot create one.
        QCOMPARE(run.has_database(), TestRunDir::can_create_database());
        QCOMPARE(QFile::exists(run.database_path()), TestRunDir::can_create_database());
    }
    QCOMPARE(run_directory(), default_dir);
    QVERIFY(!QDir(path).exists());
}

void TestSupportTest::run_directory_without_files()
{
    // By default a run directory holds an empty login.db, as checked above. Turning both options
    // off leaves neither file.
    TestRunDir::Options options;
    options.database = false;
    options.login_db = false;
    TestRunDir run(options);
    QVERIFY(run.ok());
    QVERIFY(!run.has_database());
    QVERIFY(!QFile::exists(run.file("login.db")));
    QVERIFY(!QFile::exists(run.database_path()));
}

// QTEST_MAIN needs only the class declaration, so the member definitions below it still belong to
// this test.
QTEST_MAIN(TestSupportTest)
// The installed database is made once and copied: each run directory still gets a database of
// its own, with the first user it asks for.
void TestSupportTest::run_directories_get_their_own_database()
{
    // The customer added here must not show up in the later directories: each of them counts 0
    // rows in khb.
    TestRunDir first;
    QVERIFY(first.has_database());
    {
        Connection conn;
        QVERIFY(connect_database(conn, first.database_path()));
        QVERIFY(add_customer(conn, CustomerRow{QStringLiteral("京A1")}) > 0);
    }
    TestRunDir::Options other_user;
    other_user.admin_name = QStringLiteral("店长");
    other_user.admin_password = QStringLiteral("秘密口令");
    for (const TestRunDir::Options& options : {TestRunDir::Options{}, other_user}) {
        TestRunDir run(options);
        QVERIFY(run.has_database());
        Connection conn;
        QVERIFY(connect_database(conn, run.database_path()));
        QCOMPARE(scalar(conn, QStringLiteral("select count(*) from khb")), 0);
        // Only the user the options ask for exists, with id 1 and a single row in yhb, for the
        // default options as for 店长.
        QCOMPARE(user_id(conn, options.admin_name), 1);
        QCOMPARE(scalar(conn, QStringLiteral("select count(*) from yhb")), 1);
    }
}

void TestSupportTest::box_that_was_not_shown_fails_the_test()
{
    FailureCapture failures;
    // Records each box shown instead of opening a real one; expect() names the text that is
    // awaited.
    ScriptedDialogs dialogs;
    dialogs.expect(QStringLiteral("第一个"));
    show_message(nullptr, QStringLiteral("第一个"), QStringLiteral("提示"));
    QCOMPARE(dialogs.box(0).text, QStringLiteral("第一个"));
    QCOMPARE(dialogs.last_box().text, QStringLiteral("第一个"));
    QCOMPARE(failures.messages().size(), 0);
    // Asking for a box beyond those shown fails the test instead of crashing the program.
    QVERIFY(dialogs.box(1).text.isEmpty());
    QCOMPARE(failures.messages().size(), 1);
    QVERIFY2(failures.messages().at(0).contains(QStringLiteral("第一个")), qPrintable(failures.messages().at(0)));
    // With no box shown, last_box() fails once more and returns an empty box, bringing the count
    // to two.
    ScriptedDialogs none;
    QVERIFY(none.last_box().text.isEmpty());
    QCOMPARE(failures.messages().size(), 2);
}

#include "qtest_test_support.moc"
