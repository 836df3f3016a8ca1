// The settings window over a real database in a throwaway run directory: the values it shows,
// the basic settings with the hours check, manual backups and the purge of old copies, the QR
// picture, the print settings with their checks, the designer and the reload when it closes.
#include "app/shell/app_state.h"
#include "app/shell/backup.h"
#include "app/shell/clock.h"
#include "platform/db/db.h"
#include "app/shell/idle_watcher.h"
#include "common/ini.h"
#include "app/shell/main_window.h"
#include "app/shell/navigation.h"
#include "app/orders/print_settings.h"
#include "tests/orders/test_shop.h"
#include "common/run_directory.h"
#include "tests/support/backup_steps.h"
#include "tests/support/file_flags.h"
#include "tests/support/full_disk.h"
#include "tests/support/other_program.h"
#include "tests/support/scripted_dialogs.h"
#include "app/settings/settings_window.h"
#include "common/stored_secret.h"
#include "tests/support/test_run_dir.h"
#include "platform/text/text.h"
#include "ui_MainWindow.h"
#include "ui_SettingsWindow.h"
#include "tests/support/widget_helpers.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QEventLoop>
#include <QMouseEvent>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

#include <memory>

using namespace wf;

namespace {

// Encodes an 8 by 8 image of one colour as PNG bytes in memory. Tests later compare bytes stored
// by the window with a second call for the same colour, so equal colours must give equal bytes
// from Qt's PNG writer.
QByteArray png_bytes(Qt::GlobalColor colour)
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    // The buffer writes into `bytes` and is opened write-only before the save, so the PNG lands in
    // the array that is returned.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

}  // namespace

// QtTest runs each private slot as one test, with init before it and cleanup after it. A slot
// ending in _data supplies rows that its namesake reads with QFETCH, one run per row.
class SettingsWindowTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void units();
    void page_captions_and_lists();
    void shows_the_settings();
    void normal_user_ends_the_program();
    void opened_from_the_main_window();
    void hours_check_data();
    void hours_check();
    void basic_settings_into_empty_table();
    void welcome_picture_browse();
    void close_buttons_data();
    void close_buttons();
    void basic_settings_failure_rolls_back();
    void basic_settings_kept_whole_while_database_is_held_data();
    void basic_settings_kept_whole_while_database_is_held();
    void basic_settings_failed_commit_puts_back_only_its_key_data();
    void basic_settings_failed_commit_puts_back_only_its_key();
    void basic_settings_fail_when_cfg_file_is_not_written_data();
    void basic_settings_fail_when_cfg_file_is_not_written();
    void manual_backup_fails_when_not_recorded();
    void manual_backup();
    void manual_backup_failure();
    void manual_backup_keeps_the_window_answering();
    void manual_backup_while_others_keep_writing_data();
    void manual_backup_while_others_keep_writing();
    void manual_backup_delays_automatic_backup();
    void manual_backup_after_running_automatic_backup();
    void manual_backup_outlives_its_window();
    void purge_data();
    void purge();
    void purge_refusals();
    void purge_age_limit_data();
    void purge_age_limit();
    void qr_picture();
    void qr_label_follows_the_mouse();
    void print_settings_checks_data();
    void print_settings_checks();
    void print_settings_save();
    void print_settings_unticked_qr_keeps_stored_picture();
    void print_settings_failure();
    void print_test_button_checks_form_lines();
    void template_designer();
    void reloads_settings_when_closed();
    void main_window_shows_new_settings_after_close();

private:
    std::unique_ptr<SettingsWindow> open_window();
    // The main window over the shop's database, logged in as the administrator; its own
    // connection becomes the shared one. It makes no automatic copy unless a test asks.
    std::unique_ptr<MainWindow> open_main_window();
    // Names of copies in the shop's backup folder, as matched below.
    QStringList backup_copies();
    // Waits for the one message of "立即手动备份"; true when the window is then back as before
    // (button enabled, no busy cursor).
    bool backup_box_shown(const test::ScriptedDialogs& dialogs, SettingsWindow* w);
    // First column of the first row of `sql` on the shop's connection, as text; see the definition
    // for the NULL and empty cases.
    QVariant stored(const QString& sql);
    // Installs triggers so that writes to `table` are refused; see the definition.
    void make_table_refuse_writes(const QString& table);

    // The shop's database and run directory, opened in init and closed in cleanup. Its connection
    // is the one the window saves through, as the commit-hook test shows.
    orders_test::TestShop shop_;
    // Made in init and destroyed in cleanup before the shop closes, so its lifetime is exactly one
    // test.
    std::unique_ptr<test::ModalWatchdog> watchdog_;
};

// Every test starts logged in as the administrator. The sealed role text begins with 1;
// normal_user_ends_the_program seals one beginning with 0 and the window ends, so this value is
// what lets the window open.
void SettingsWindowTest::init()
{
    QVERIFY2(shop_.open(), qPrintable(shop_.error()));
    AppState& st = app_state();
    st.current_user_name = QStringLiteral("admin");
    st.current_user_role = seal_credential(QStringLiteral("12025年1月1日"));
    // The tests that expect nothing to be saved compare with 24, both here in memory and in sz's
    // xgsj, so a different value here would break them.
    st.order_edit_hours = 24;
    // Later checks rest on these values: paper type 2 after a refused save, 10 form lines, and 100
    // in 编辑框5.
    orders_test::set_a4_print_settings(st);
    watchdog_ = std::make_unique<test::ModalWatchdog>();
}

// Undoes what single tests install, in this order: the clock, the settings opener, the watchdog,
// then the shop.
void SettingsWindowTest::cleanup()
{
    // Several tests install clocks whose lambdas capture a local `now` by reference; left in
    // place, the clock would read a variable that no longer exists once the test returns.
    set_shell_clock(nullptr);
    // opened_from_the_main_window and main_window_shows_new_settings_after_close register the
    // opener; clearing it here keeps the next test from opening a settings window through it.
    set_opener(Destination::Settings, {});
    watchdog_.reset();
    shop_.close();
}

// The window is shown, so the isVisible checks after a save mean something: a successful save
// hides it, a refused or failed one leaves it shown.
std::unique_ptr<SettingsWindow> SettingsWindowTest::open_window()
{
    auto w = std::make_unique<SettingsWindow>();
    w->show();
    return w;
}

// The main window reads database_path and the user ids from the app state in its constructor, so
// they are set before it is made.
std::unique_ptr<MainWindow> SettingsWindowTest::open_main_window()
{
    AppState& st = app_state();
    st.database_path = shop_.dir().database_path();
    st.current_user_id = st.logged_in_user_id = 1;
    auto main = std::make_unique<MainWindow>();
    // A main window that ended while it was being built is of no use; callers check the result
    // with QVERIFY(main).
    if (main->ended()) return nullptr;
    // Its idle watcher gets a clock that always returns 0, so real time passing during a test does
    // not reach it.
    main->idle_watcher()->set_clock([] { return 0LL; });
    return main;
}

// Only regular files whose names end in _db.accdb count. A folder with that suffix (purge) and
// other files such as notes.txt do not. The default name sort of QDir puts date-named copies in
// time order, which manual_backup_after_running_automatic_backup compares as a list.
QStringList SettingsWindowTest::backup_copies()
{
    return QDir(shop_.dir().file(QStringLiteral("backup"))).entryList({QStringLiteral("*_db.accdb")}, QDir::Files);
}

// Three results: an invalid QVariant when the query fails or has no row, the text "<NULL>" for a
// NULL value, so it differs from an empty string, and otherwise the text of column 0. Callers
// convert it: "1" from count(*) gives toInt() 1; an invalid QVariant gives 0.
QVariant SettingsWindowTest::stored(const QString& sql)
{
    RecordSet rs(&shop_.conn());
    if (!rs.open_sql(sql) || rs.eof()) return QVariant();
    if (rs.is_null(0)) return QVariant(QStringLiteral("<NULL>"));
    return rs.text(0);
}

// For the table "sz", creates refuse_sz_INSERT and refuse_sz_UPDATE. RAISE(ABORT) fails the
// statement with SQLite's constraint error whatever its message says, which is why
// basic_settings_failure_rolls_back expects the window's message about database rules.
void SettingsWindowTest::make_table_refuse_writes(const QString& table)
{
    for (const char* op : {"INSERT", "UPDATE"})
        QVERIFY(shop_.conn().execute(QStringLiteral("CREATE TRIGGER refuse_%1_%2 BEFORE %2 ON %1 "
                                              "BEGIN SELECT RAISE(ABORT, 'disk is read-only'); END")
                                   .arg(table, QLatin1String(op))));
}

// The units as the window defines them, checked in one pass over one window.
void SettingsWindowTest::units()
{
    // One row per unit: its object name, the exact class name it must have, and the text it must
    // show.
    const struct {
        const char* name;
        const char* kind;
        const char* text;  // a group box's title, a label's or button's text; null: any
    } units[] = {
        {"分组框1", "QGroupBox", "基本设置"},
        {"标签12", "QLabel", "欢迎页图片："},
        {"编辑框9", "QLineEdit", nullptr},
        {"按钮6", "QPushButton", "浏览"},
        {"分组框2", "QGroupBox", "开单设置"},
        {"标签10", "QLabel", "工单修改时间："},
        {"修改时间编辑框", "QLineEdit", nullptr},
        {"标签11", "QLabel", "小时"},
        {"基本设置保存按钮", "QPushButton", "保存"},
        {"按钮7", "QPushButton", "关闭"},
        {"标签13", "QLabel", "数据库备份目录在安装目录下的backup下"},
        {"标签23", "QLabel", "软件运行时，会3天备份一次。"},
        {"按钮11", "QPushButton", "立即手动备份"},
        {"标签24", "QLabel", "手动删除"},
        {"清空备份时间组合框", "QComboBox", "90天前"},
        {"标签25", "QLabel", "的备份"},
        {"清空备份按钮", "QPushButton", "删除"},
        {"组合框1", "QComboBox", nullptr},
        {"组合框2", "QComboBox", nullptr},
        {"组合框3", "QComboBox", nullptr},
        {"表单行数编辑框", "QLineEdit", nullptr},
        {"编辑框5", "QLineEdit", nullptr},
        {"编辑框6", "QLineEdit", nullptr},
        {"编辑框7", "QLineEdit", nullptr},
        {"编辑框8", "QLineEdit", nullptr},
        {"选择框7", "QCheckBox", "打印二维码"},
        {"图片框1", "QLabel", nullptr},
        {"标签17", "QLabel", "点击图片更换"},
        {"编辑框1", "QLineEdit", nullptr},
        {"编辑框2", "QLineEdit", nullptr},
        {"编辑框3", "QLineEdit", nullptr},
        {"编辑框4", "QLineEdit", nullptr},
        {"按钮9", "QPushButton", "stencora"},
        {"按钮8", "QPushButton", "打印测试"},
        {"保存打印设置按钮", "QPushButton", "保存"},
        {"按钮3", "QPushButton", "关闭"},
    };
    // A single window serves every row, so a unit that is created twice or renamed shows up as a
    // missing or wrong object.
    auto w = open_window();
    for (const auto& u : units) {
        const QString name = QString::fromUtf8(u.name);
        // Looks up the unit by its object name among the window's descendants; the names are those
        // of the form as they stand.
        QWidget* unit = w->findChild<QWidget*>(name);
        QVERIFY2(unit, u.name);
        // Compares the exact class name, so a subclass of the expected class fails the row as
        // well.
        QVERIFY2(QString::fromLatin1(unit->metaObject()->className()) == QLatin1String(u.kind), u.name);
        // The QR picture is enabled only while printing it is on.
        QVERIFY2(unit->isEnabled() || name == QStringLiteral("图片框1"), u.name);
        // Rows with a null text check only existence, class and enabled state.
        if (!u.text) continue;
        QString shown;
        // Group boxes show their title and combo boxes their current item. Labels, buttons and the
        // check box are read through their "text" property.
        if (auto* group = qobject_cast<QGroupBox*>(unit))
            shown = group->title();
        else if (auto* combo = qobject_cast<QComboBox*>(unit))
            shown = combo->currentText();
        else
            shown = unit->property("text").toString();
        QVERIFY2(shown == QString::fromUtf8(u.text), qPrintable(name + QStringLiteral(": ") + shown));
    }
}

// Checks the page captions, the fixed lists of the three combo boxes and whether each can be
// edited, the captions on the print page, and the staff list's header.
void SettingsWindowTest::page_captions_and_lists()
{
    auto w = open_window();
    Ui::SettingsWindow* ui = w->ui();
    QStringList pages;
    // Reads the tabs in order, so a page that is moved fails as well as one that is renamed.
    for (int i = 0; i < ui->选择夹1->count(); ++i) pages << ui->选择夹1->tabText(i);
    QCOMPARE(pages, (QStringList{"基本设置", "数据库", "打印设置", "员工管理"}));

    // Returns the item texts of a combo box in order; the typed edit text is not included.
    auto items = [](QComboBox* combo) {
        QStringList texts;
        for (int i = 0; i < combo->count(); ++i) texts << combo->itemText(i);
        return texts;
    };
    QVERIFY(!ui->清空备份时间组合框->isEditable());
    QCOMPARE(items(ui->清空备份时间组合框), (QStringList{"90天前", "180天前"}));
    QVERIFY(!ui->组合框3->isEditable());
    QCOMPARE(items(ui->组合框3), (QStringList{"纵向", "横向"}));
    QVERIFY(ui->组合框2->isEditable());  // a paper number may be typed
    QCOMPARE(items(ui->组合框2),
             (QStringList{"0.默认纸", "1.A3纸(297x420毫米)", "2.A4纸(210x297毫米)", "3.A5纸(148x210毫米)",
                          "4.B4纸(250x354毫米)", "5.B5纸(182x257毫米)", "6.四开(215x275毫米)",
                          "7.十六开(146x215毫米)", "8.三十二开(97x151毫米)", "9.信纸(216x279毫米)",
                          "10.法律用纸(216x355毫米)", "11.行政用纸(184x266毫米)", "12.声明(140x216毫米)",
                          "13.小报(279x432毫米)", "14.笔记(216x279毫米)", "15.帐本(432x279毫米)",
                          "16.对开纸(216x330毫米)"}));

    // The captions beside the print page's fields.
    QStringList captions;
    // Collects every label under the print page, nested ones included. contains() is used, so the
    // order and any extra labels do not matter.
    for (QLabel* label : ui->打印设置页->findChildren<QLabel*>()) captions << label->text();
    for (const char* caption : {"选择打印机：", "纸张类型：", "纸张方向：", "表单行数：", "建议10行，0表示不限行数",
                                "上边距：", "下边距：", "左边距：", "右边距：", "打印表头：", "公司名称：",
                                "地址电话：", "业务范围："})
        QVERIFY2(captions.contains(QString::fromUtf8(caption)), caption);
    // Exactly four labels carry this caption; a fifth or a missing one fails the count.
    QCOMPARE(captions.count(QStringLiteral("* 0.1mm")), 4);

    // The staff list's columns.
    QTreeWidgetItem* header = ui->超级列表框1->headerItem();
    QCOMPARE(header->columnCount(), 3);
    QCOMPARE(header->text(0), QStringLiteral("姓名"));
    QCOMPARE(header->text(1), QStringLiteral("权限"));
    QCOMPARE(header->text(2), QStringLiteral("ID"));
    // Only the widths of the first two columns are fixed; the third, ID, column is not checked.
    QCOMPARE(ui->超级列表框1->columnWidth(0), 150);
    QCOMPARE(ui->超级列表框1->columnWidth(1), 100);
}

// Every shown field comes from the app state, not from the database, so values set just before
// opening the window appear in it.
void SettingsWindowTest::shows_the_settings()
{
    AppState& st = app_state();
    st.order_edit_hours = 0.5;
    st.print_settings.printer_name = QStringLiteral("hp laserjet");
    // 20 is beyond the item numbers 0 to 16, so the editable combo box shows it as typed text and
    // keeps its 17 items.
    st.print_settings.paper_type = 20;
    st.print_settings.paper_orientation = 1;
    // With printing of the QR picture off, the picture is still loaded (checked below), but its
    // box is disabled.
    st.print_settings.print_qr_image = false;
    st.print_settings.qr_image = png_bytes(Qt::black);
    st.print_settings.company_name = QStringLiteral("安福汽修");
    st.welcome_picture_path = QStringLiteral("/tmp/welcome.png");
    auto w = open_window();
    Ui::SettingsWindow* ui = w->ui();
    QCOMPARE(w->windowTitle(), QStringLiteral("设置"));
    QCOMPARE(w->size(), QSize(560, 407));
    QCOMPARE(ui->选择夹1->count(), 4);
    QCOMPARE(ui->选择夹1->tabText(3), QStringLiteral("员工管理"));
    QCOMPARE(ui->修改时间编辑框->text(), QStringLiteral("0.5"));
    QCOMPARE(ui->组合框2->currentText(), QStringLiteral("20"));  // a paper number, not an item
    QCOMPARE(ui->组合框2->count(), 17);
    QCOMPARE(ui->组合框3->currentText(), QStringLiteral("横向"));
    QCOMPARE(ui->表单行数编辑框->text(), QStringLiteral("10"));
    QCOMPARE(ui->编辑框5->text(), QStringLiteral("100"));
    QCOMPARE(ui->编辑框2->text(), QStringLiteral("安福汽修"));
    QCOMPARE(ui->编辑框9->text(), QStringLiteral("/tmp/welcome.png"));
    QVERIFY(!ui->选择框7->isChecked());
    QVERIFY(!ui->图片框1->isEnabled());
    QCOMPARE(w->qr_picture(), st.print_settings.qr_image);

    // Printer: the first item beginning with the saved name, letter case ignored; none when
    // no printer matches.
    ui->组合框1->clear();
    ui->组合框1->addItems({QStringLiteral("Canon"), QStringLiteral("HP LaserJet 1020"),
                          QStringLiteral("HP LaserJet Pro")});
    w->show_settings_values();
    QCOMPARE(ui->组合框1->currentIndex(), 1);
    // No item begins with "Epson", so the index is -1. Paper type 0 now falls on item 0 and shows
    // its caption rather than the number.
    st.print_settings.printer_name = QStringLiteral("Epson");
    st.print_settings.paper_type = 0;
    w->show_settings_values();
    QCOMPARE(ui->组合框1->currentIndex(), -1);
    QCOMPARE(ui->组合框2->currentText(), QStringLiteral("0.默认纸"));
}

// A role sealed from text beginning with 0 ends the window in its constructor with end code 0. The
// form lines field is already filled, so the values are shown before the role is checked.
void SettingsWindowTest::normal_user_ends_the_program()
{
    app_state().current_user_role = seal_credential(QStringLiteral("02025年1月1日"));
    test::ScriptedDialogs dialogs;
    SettingsWindow w;
    QVERIFY(w.ended());
    QCOMPARE(dialogs.end_codes(), QList<int>{0});
    QCOMPARE(w.ui()->表单行数编辑框->text(), QStringLiteral("10"));  // filled before it ended
}

// Registers the settings window as the opener for Destination::Settings and opens it with a null
// parent. The driver checks the modal's type and closes it, so that open_destination returns.
void SettingsWindowTest::opened_from_the_main_window()
{
    register_settings_window();
    QVERIFY(has_opener(Destination::Settings));
    bool seen = false;
    test::ModalDriver driver([&](QWidget* modal) {
        seen = qobject_cast<SettingsWindow*>(modal) != nullptr;
        modal->close();
    });
    QVERIFY(open_destination(Destination::Settings, nullptr));
    QVERIFY(seen);
    // Cleanup clears the opener too; clearing it here keeps the test whole on its own.
    set_opener(Destination::Settings, {});
}

// 5e-8 is above zero yet refused, so so small a value counts as zero. Empty text, text that is not
// a number and negative values are refused as well; 0.5 and 48 are saved.
void SettingsWindowTest::hours_check_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("saved");
    QTest::newRow("0") << QStringLiteral("0") << false;
    QTest::newRow("5e-8") << QStringLiteral("5e-8") << false;
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("no number") << QStringLiteral("abc") << false;
    QTest::newRow("negative") << QStringLiteral("-3") << false;
    QTest::newRow("0.5") << QStringLiteral("0.5") << true;
    QTest::newRow("48") << QStringLiteral("48") << true;
}

// A refused value leaves the window open and changes neither sz, nor memory, nor cfg.data. A saved
// one hides the window and writes the hours to sz and memory and the picture to cfg.data and
// memory.
void SettingsWindowTest::hours_check()
{
    QFETCH(QString, typed);
    QFETCH(bool, saved);
    auto w = open_window();
    w->ui()->修改时间编辑框->setText(typed);
    // A path is typed so that a saved row also writes HYTP; a refused row must leave cfg.data
    // without it.
    w->ui()->编辑框9->setText(QStringLiteral("/pictures/shop.png"));
    test::ScriptedDialogs dialogs;
    dialogs.expect(saved ? QStringLiteral("保存基本设置完成！") : QStringLiteral("维修单允许修改必须大于0"));
    QTest::mouseClick(w->ui()->基本设置保存按钮, Qt::LeftButton);
    // value(0) gives an empty Box when no message came, so a missing message fails the title
    // comparison instead of reading out of range.
    const test::ScriptedDialogs::Box box = dialogs.boxes().value(0);
    QCOMPARE(box.title, saved ? QStringLiteral("提示") : QStringLiteral("错误"));
    // Both the refusal and the success use the information icon; only the title tells them apart.
    QCOMPARE(box.icon, Icon::information);
    const QString hyt = ini_read_string(run_path(QStringLiteral("cfg.data")), QStringLiteral("SET"),
                                        QStringLiteral("HYTP"));
    if (!saved) {
        QVERIFY(w->isVisible());
        QCOMPARE(stored(QStringLiteral("select xgsj from sz")).toDouble(), 24.0);
        QCOMPARE(app_state().order_edit_hours, 24.0);
        QVERIFY(hyt.isEmpty());
        return;
    }
    QVERIFY(!w->isVisible());
    QCOMPARE(stored(QStringLiteral("select xgsj from sz")).toDouble(), typed.toDouble());
    // Still one row: the save updates the existing sz record and does not add another.
    QCOMPARE(stored(QStringLiteral("select count(*) from sz")).toInt(), 1);
    QCOMPARE(app_state().order_edit_hours, typed.toDouble());
    QCOMPARE(hyt, QStringLiteral("/pictures/shop.png"));
    QCOMPARE(app_state().welcome_picture_path, QStringLiteral("/pictures/shop.png"));
}

// With sz emptied, the save adds the one record instead of updating; there is still exactly one
// row afterwards.
void SettingsWindowTest::basic_settings_into_empty_table()
{
    QVERIFY(shop_.conn().execute(QStringLiteral("delete from sz")));
    auto w = open_window();
    w->ui()->修改时间编辑框->setText(QStringLiteral("12"));
    test::ScriptedDialogs dialogs;
    dialogs.expect(QStringLiteral("保存基本设置完成！"));
    // Calls the save slot directly rather than through the button; the result must be the same.
    w->save_basic_settings();
    QCOMPARE(stored(QStringLiteral("select count(*) from sz")).toInt(), 1);
    QCOMPARE(stored(QStringLiteral("select xgsj from sz")).toDouble(), 12.0);
}

// The browse button only fills 编辑框9. A cancelled dialog returns an empty path, and the text it had
// stays.
void SettingsWindowTest::welcome_picture_browse()
{
    auto w = open_window();
    w->ui()->编辑框9->setText(QStringLiteral("/pictures/old.png"));
    {
        test::ScriptedDialogs dialogs;
        dialogs.open_file(QString());  // cancelled: the path stays
        QTest::mouseClick(w->ui()->按钮6, Qt::LeftButton);
        QCOMPARE(dialogs.file_requests().size(), 1);
        QCOMPARE(w->ui()->编辑框9->text(), QStringLiteral("/pictures/old.png"));
    }
    test::ScriptedDialogs dialogs;
    dialogs.open_file(QStringLiteral("/pictures/门店.jpg"));
    QTest::mouseClick(w->ui()->按钮6, Qt::LeftButton);
    const QString filter = dialogs.file_requests().value(0).filter;
    // The file dialog's filter must offer at least PNG, JPG and GIF pictures.
    for (const char* pattern : {"*.png", "*.jpg", "*.gif"})
        QVERIFY2(filter.contains(QLatin1String(pattern)), qPrintable(filter));
    QCOMPARE(w->ui()->编辑框9->text(), QStringLiteral("/pictures/门店.jpg"));
    // Nothing is written until the basic settings are saved.
    QVERIFY(ini_read_string(run_path(QStringLiteral("cfg.data")), QStringLiteral("SET"), QStringLiteral("HYTP"))
                .isEmpty());
}

// The close button of the 基本设置 page and that of the 打印设置 page.
void SettingsWindowTest::close_buttons_data()
{
    QTest::addColumn<QString>("button");
    QTest::newRow("基本设置 page") << QStringLiteral("按钮7");
    QTest::newRow("打印设置 page") << QStringLiteral("按钮3");
}

// The typed 72 hours must not reach sz: closing saves nothing and asks nothing.
void SettingsWindowTest::close_buttons()
{
    QFETCH(QString, button);
    auto w = open_window();
    w->ui()->修改时间编辑框->setText(QStringLiteral("72"));
    auto* b = w->findChild<QPushButton*>(button);
    QVERIFY(b);
    test::ScriptedDialogs dialogs;  // closes without a question
    QTest::mouseClick(b, Qt::LeftButton);
    QVERIFY(!w->isVisible());
    QCOMPARE(stored(QStringLiteral("select xgsj from sz")).toDouble(), 24.0);  // nothing saved
}

// With sz refusing writes, the window must report the refusal, end its transaction, keep sz,
// memory and cfg.data as they were, and stay open with what was typed.
void SettingsWindowTest::basic_settings_failure_rolls_back()
{
    make_table_refuse_writes(QStringLiteral("sz"));
    auto w = open_window();
    w->ui()->修改时间编辑框->setText(QStringLiteral("6"));
    w->ui()->编辑框9->setText(QStringLiteral("/pictures/new.png"));
    test::ScriptedDialogs dialogs;
    dialogs.answer(Answer::ok);
    w->save_basic_settings();
    QCOMPARE(dialogs.boxes().size(), 1);
    const test::ScriptedDialogs::Box box = dialogs.box(0);
    QVERIFY2(box.text.startsWith(QStringLiteral("保存基本设置失败！")), qPrintable(box.text));
    QVERIFY2(box.text.endsWith(QStringLiteral("\r\n数据不符合数据库的规则，没有保存。")), qPrintable(box.text));
    QCOMPARE(box.title, QStringLiteral("提示"));
    QCOMPARE(box.icon, Icon::warning);
    QVERIFY(w->isVisible());
    // The failed statement's transaction is rolled back, not left open on the shared connection.
    QVERIFY(!shop_.conn().in_transaction());
    QCOMPARE(stored(QStringLiteral("select xgsj from sz")).toDouble(), 24.0);
    QCOMPARE(app_state().order_edit_hours, 24.0);
    // Neither half is saved: the picture's path stays as it was, in cfg.data and in memory.
    QCOMPARE(app_state().welcome_picture_path, QString());
    // No cfg.data appears at all, so the refused sz write comes before any write of cfg.data.
    QVERIFY(!QFileInfo::exists(run_path(QStringLiteral("cfg.data"))));
    QCOMPARE(w->ui()->编辑框9->text(), QStringLiteral("/pictures/new.png"));
    // The connection is usable afterwards.
    QVERIFY(shop_.conn().execute(QStringLiteral("insert into fwxm (xmmc) values ('x')")));
}

// The third row starts without cfg.data, so the check that nothing was written includes not
// creating the file.
void SettingsWindowTest::basic_settings_kept_whole_while_database_is_held_data()
{
    QTest::addColumn<QByteArray>("hold");  // what the other program runs before the save
    QTest::addColumn<bool>("cfg_exists");
    // Held for writing, or only read: either way the save cannot take the lock its commit needs,
    // and gives up before cfg.data is touched.
    QTest::newRow("written elsewhere, cfg.data there") << QByteArray("BEGIN EXCLUSIVE") << true;
    QTest::newRow("read elsewhere, cfg.data there") << QByteArray("BEGIN; SELECT count(*) FROM sz") << true;
    QTest::newRow("read elsewhere, no cfg.data") << QByteArray("BEGIN; SELECT count(*) FROM sz") << false;
}

// Another computer holds the database: neither the hours nor the picture's path are saved,
// and the window keeps what was typed. cfg.data is not even rewritten: the save waits for the
// file before it touches cfg.data, so a program ended during that wait leaves both halves old.
void SettingsWindowTest::basic_settings_kept_whole_while_database_is_held()
{
    QFETCH(QByteArray, hold);
    QFETCH(bool, cfg_exists);
    const QString cfg = run_path(QStringLiteral("cfg.data"));
    const QByteArray settings = "[SET]\r\nHYTP=/pictures/old.png\r\n[backup]\r\nfile=x\r\n";
    QFile::remove(cfg);
    // The inode from before the save; if it changes, the file was replaced (by a rename, for
    // instance) even if its bytes are the same.
    struct stat before {};
    if (cfg_exists) {
        QFile f(cfg);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(settings) == settings.size());
        QCOMPARE(::stat(QFile::encodeName(cfg).constData(), &before), 0);
    }
    app_state().welcome_picture_path = QStringLiteral("/pictures/old.png");

    auto w = open_window();
    w->ui()->修改时间编辑框->setText(QStringLiteral("6"));
    w->ui()->编辑框9->setText(QStringLiteral("/pictures/门店.png"));
    // The shared connection's busy timeout is set to 0 before the other program takes the file;
    // the save still ends with the message that the database is in use.
    shop_.conn().set_busy_timeout(0);
    // Opened with the shop connection's cipher page size so that it can read the same file.
    test::OtherProgram other(shop_.dir().database_path(), shop_.conn().cipher_page_size());
    QVERIFY(other.ok());
    test::wait_for_user();
    // BEGIN EXCLUSIVE holds the file for writing. BEGIN followed by a SELECT holds a read lock
    // that lasts until the COMMIT below.
    QCOMPARE(other.run(hold.constData()), SQLITE_OK);
    {
        test::ScriptedDialogs dialogs;
        dialogs.answer(Answer::ok);
        QTest::mouseClick(w->ui()->基本设置保存按钮, Qt::LeftButton);
        QCOMPARE(dialogs.boxes().size(), 1);
        // The message is compared in full: this cause, and not the database-rules text of a
        // refused statement.
        QCOMPARE(dialogs.box(0).text,
                 QStringLiteral("保存基本设置失败！\r\n另一台电脑或程序正在使用数据库，请稍后再试。"));
        QCOMPARE(dialogs.box(0).title, QStringLiteral("提示"));
        QCOMPARE(dialogs.box(0).icon, Icon::warning);
    }
    // The file is let go before the checks, so the second save below can take it.
    QCOMPARE(other.run("COMMIT"), SQLITE_OK);

    QVERIFY(w->isVisible());
    QCOMPARE(w->ui()->修改时间编辑框->text(), QStringLiteral("6"));
    QCOMPARE(w->ui()->编辑框9->text(), QStringLiteral("/pictures/门店.png"));
    QVERIFY(!shop_.conn().in_transaction());
    QCOMPARE(stored(QStringLiteral("select xgsj from sz")).toDouble(), 24.0);
    QCOMPARE(app_state().order_edit_hours, 24.0);
    QCOMPARE(app_state().welcome_picture_path, QStringLiteral("/pictures/old.png"));
    if (cfg_exists) {
        QFile f(cfg);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), settings);
        struct stat after {};
        QCOMPARE(::stat(QFile::encodeName(cfg).constData(), &after), 0);
        // Same inode and same bytes: cfg.data was neither rewritten in place nor replaced by
        // another file.
        QCOMPARE(after.st_ino, before.st_ino);  // never replaced
    } else {
        QVERIFY(!QFileInfo::exists(cfg));
    }
    // No temporary file of the save (names containing wftmp, hidden ones too) remains in the run
    // directory.
    QCOMPARE(QDir(shop_.dir().path()).entryList({QStringLiteral("*wftmp*")}, QDir::AllEntries | QDir::Hidden),
             QStringList());

    // Once the other computer has let go, the same typing saves both halves.
    test::wait_for_user();
    test::ScriptedDialogs dialogs;
    dialogs.expect(QStringLiteral("保存基本设置完成！"));
    QTest::mouseClick(w->ui()->基本设置保存按钮, Qt::LeftButton);
    QCOMPARE(stored(QStringLiteral("select xgsj from sz")).toDouble(), 6.0);
    QCOMPARE(ini_read_string(cfg, QStringLiteral("SET"), QStringLiteral("HYTP")), QStringLiteral("/pictures/门店.png"));
    QCOMPARE(app_state().welcome_picture_path, QStringLiteral("/pictures/门店.png"));
}

namespace {

// Another program's change to cfg.data while a save of the basic settings is about to commit,
// and a commit that fails after it: installed as the commit hook of the save's connection.
struct ChangeThenRefuse {
    // Path of cfg.data, which the hook changes.
    QString cfg;
    bool folder = false;  // cfg.data becomes a folder, instead of stencora writing its template
    // Counts calls; the test expects exactly one commit attempt.
    int calls = 0;
};

// Installed with sqlite3_commit_hook, so it runs when the save commits, after cfg.data was
// written. A nonzero return makes SQLite turn the commit into a rollback.
int change_then_refuse(void* context)
{
    auto* c = static_cast<ChangeThenRefuse*>(context);
    ++c->calls;
    if (c->folder) {
        // Removing the file and making a folder under the same name leaves the save nothing to
        // restore its key into.
        QFile::remove(c->cfg);
        QDir().mkdir(c->cfg);
    } else {
        ini_write_string(c->cfg, QStringLiteral("SET"), QStringLiteral("muban"), QStringLiteral("/模板/新.db"));
    }
    return 1;  // the commit fails
}

}  // namespace

// `after` is cfg.data as the failed save leaves it. With a picture there, HYTP goes back to the
// old path and the muban line stays after it, before [backup]. With no HYTP and LF line ends, the
// line ends stay LF and only muban is added. With no cfg.data, only the muban line is left; with
// the folder, there is no file to compare.
void SettingsWindowTest::basic_settings_failed_commit_puts_back_only_its_key_data()
{
    QTest::addColumn<QByteArray>("settings");  // cfg.data before the save; empty: no file
    QTest::addColumn<bool>("folder");
    QTest::addColumn<QByteArray>("after");     // cfg.data after the failed save
    QTest::newRow("picture there") << QByteArray("[SET]\r\nHYTP=/pictures/old.png\r\n[backup]\r\nfile=x\r\n")
                                   << false
                                   << QByteArray("[SET]\r\nHYTP=/pictures/old.png\r\nmuban=/模板/新.db\r\n"
                                                 "[backup]\r\nfile=x\r\n");
    QTest::newRow("no picture") << QByteArray("[SET]\nupdate_server=http://u.example\n")
                                << false << QByteArray("[SET]\nupdate_server=http://u.example\nmuban=/模板/新.db\n");
    QTest::newRow("no cfg.data") << QByteArray() << false << QByteArray("[SET]\r\nmuban=/模板/新.db\r\n");
    QTest::newRow("cannot put back") << QByteArray("[SET]\r\nHYTP=/pictures/old.png\r\n") << true << QByteArray();
}

// The commit fails after cfg.data was written, and meanwhile another program (stencora saving its
// template's path) wrote a key of its own: only the welcome picture's key is put back (removed
// when there was none), the other program's key stays.
void SettingsWindowTest::basic_settings_failed_commit_puts_back_only_its_key()
{
    QFETCH(QByteArray, settings);
    QFETCH(bool, folder);
    QFETCH(QByteArray, after);
    const QString cfg = run_path(QStringLiteral("cfg.data"));
    QFile::remove(cfg);
    if (!settings.isEmpty()) {
        QFile f(cfg);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(settings) == settings.size());
    }
    app_state().welcome_picture_path = QStringLiteral("/pictures/old.png");
    auto w = open_window();
    w->ui()->修改时间编辑框->setText(QStringLiteral("6"));
    w->ui()->编辑框9->setText(QStringLiteral("/pictures/门店.png"));

    // Aggregate initialisation: cfg and folder from the row, calls starting at 0.
    ChangeThenRefuse hook{cfg, folder};
    sqlite3_commit_hook(shop_.conn().handle(), change_then_refuse, &hook);
    test::ScriptedDialogs dialogs;
    dialogs.answer(Answer::ok);
    QTest::mouseClick(w->ui()->基本设置保存按钮, Qt::LeftButton);
    // The hook is removed right after the click, so later commits on the connection, such as the
    // test's own reads and cleanup, are not refused.
    sqlite3_commit_hook(shop_.conn().handle(), nullptr, nullptr);
    QCOMPARE(hook.calls, 1);
    QCOMPARE(dialogs.boxes().size(), 1);
    const QString failed = QStringLiteral("保存基本设置失败！\r\n数据不符合数据库的规则，没有保存。");
    // Without the folder, the message is the database-rules text only; with it, a second part adds
    // that the new picture stays in cfg.data and could not be put back.
    QCOMPARE(dialogs.box(0).text,
             folder ? failed + QStringLiteral("\r\ncfg.data已写入新的欢迎页图片，但无法恢复原来的设置：\r\n"
                                              "这个名字已被一个文件夹占用。")
                    : failed);
    QCOMPARE(dialogs.box(0).icon, Icon::warning);

    QVERIFY(w->isVisible());
    QCOMPARE(stored(QStringLiteral("select xgsj from sz")).toDouble(), 24.0);
    QCOMPARE(app_state().order_edit_hours, 24.0);
    QCOMPARE(app_state().welcome_picture_path, QStringLiteral("/pictures/old.png"));
    if (folder) {
        QVERIFY(QFileInfo(cfg).isDir());
        // The folder is removed here so that later tests find cfg.data free.
        QVERIFY(QDir().rmdir(cfg));
    } else {
        QFile f(cfg);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The expected text is written as UTF-8 in the source; the file's bytes are decoded from
        // GBK before the two are compared.
        QCOMPARE(from_gbk(f.readAll()), QString::fromUtf8(after));  // cfg.data is GBK
    }
    QCOMPARE(QDir(shop_.dir().path()).entryList({QStringLiteral("*wftmp*")}, QDir::AllEntries | QDir::Hidden),
             QStringList());
}

// Each row names an obstacle under the name cfg.data and the cause the message must give.
void SettingsWindowTest::basic_settings_fail_when_cfg_file_is_not_written_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("cause");
    QTest::newRow("a folder") << "folder" << "这个名字已被一个文件夹占用。";
    QTest::newRow("a pipe") << "pipe" << "这个名字下不是普通文件（文件夹、管道或设备）。";
    QTest::newRow("a device") << "device" << "这个名字下不是普通文件（文件夹、管道或设备）。";
    QTest::newRow("over 1 MB") << "large" << "文件超过1MB，不是有效的设置文件。";
    QTest::newRow("read-only") << "read-only" << "文件是只读的。";
    QTest::newRow("a full disk") << "full" << "磁盘空间不足。";
}

// cfg.data is the only place of the welcome picture's path: when it cannot be written, nothing
// is called saved, nothing is saved, and the window keeps what was typed.
void SettingsWindowTest::basic_settings_fail_when_cfg_file_is_not_written()
{
    QFETCH(QString, what);
    QFETCH(QString, cause);
    const QString cfg = run_path(QStringLiteral("cfg.data"));
    const QByteArray settings = "[SET]\r\nHYTP=/pictures/old.png\r\n";
    // Writes `bytes` over `path`, truncating it, and succeeds only when every byte was written.
    auto put = [](const QString& path, const QByteArray& bytes) {
        QFile f(path);
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
    };
    QFile::remove(cfg);
    std::unique_ptr<test::FullDisk> disk;
    bool immutable = false;
    if (what == QLatin1String("folder")) {
        QVERIFY(QDir().mkdir(cfg));
    } else if (what == QLatin1String("pipe")) {
        // A named pipe; opening it for reading would block until a writer came, so the save must
        // not read it.
        QCOMPARE(::mkfifo(QFile::encodeName(cfg).constData(), 0600), 0);
    } else if (what == QLatin1String("device")) {
        // A symbolic link to /dev/full, so cfg.data resolves to a device and not to a regular
        // file.
        QVERIFY(QFile::link(QStringLiteral("/dev/full"), cfg));
    } else if (what == QLatin1String("large")) {
        // settings, ';' and 1048576 - settings.size() x's give 1048577 bytes in all, one byte over
        // 1 MB.
        QVERIFY(put(cfg, settings + ';' + QByteArray(1024 * 1024 - settings.size(), 'x')));
    } else if (what == QLatin1String("read-only")) {
        QVERIFY(put(cfg, settings));
        // Permission bits do not stop root, so as root the file is made immutable instead;
        // elsewhere it becomes read-only for its owner.
        if (::geteuid() == 0) {
            if (!test::set_immutable(cfg, true)) QSKIP("this file system has no immutable files");
            immutable = true;
        } else {
            QVERIFY(QFile::setPermissions(cfg, QFile::ReadOwner | QFile::ReadUser));
        }
    } else {
        // The disk holds cfg.data's old bytes and is then filled, and cfg.data is a link to that
        // file, so a write fails for lack of space while reading still works.
        disk = std::make_unique<test::FullDisk>();
        if (!disk->mounted()) QSKIP("no right to mount a small file system here");
        QVERIFY(put(disk->file(QStringLiteral("cfg.data")), settings));
        QVERIFY(disk->fill());
        QVERIFY(QFile::link(disk->file(QStringLiteral("cfg.data")), cfg));
    }
    // Taken before the save. isFile follows links: the link to /dev/full is no file, while the
    // link into the full disk resolves to a regular file whose old bytes are read.
    const QFileInfo before(cfg);
    QByteArray old_bytes;
    if (before.isFile()) {
        QFile f(cfg);
        QVERIFY(f.open(QIODevice::ReadOnly));
        old_bytes = f.readAll();
    }
    app_state().welcome_picture_path = QStringLiteral("/pictures/old.png");

    auto w = open_window();
    w->ui()->修改时间编辑框->setText(QStringLiteral("6"));
    w->ui()->编辑框9->setText(QStringLiteral("/pictures/门店.png"));
    test::ScriptedDialogs dialogs;
    dialogs.answer(Answer::ok);
    QTest::mouseClick(w->ui()->基本设置保存按钮, Qt::LeftButton);
    // Cleared at once after the click, so that the file can be removed and later tests are not
    // blocked even when a check below fails.
    if (immutable) QVERIFY(test::set_immutable(cfg, false));
    QCOMPARE(dialogs.boxes().size(), 1);
    const test::ScriptedDialogs::Box box = dialogs.box(0);
    QCOMPARE(box.text, QStringLiteral("保存基本设置失败！\r\ncfg.data无法写入：\r\n") + cause);
    QCOMPARE(box.title, QStringLiteral("提示"));
    QCOMPARE(box.icon, Icon::warning);
    // The window stays open with what was typed; nothing is saved anywhere.
    QVERIFY(w->isVisible());
    QCOMPARE(w->ui()->编辑框9->text(), QStringLiteral("/pictures/门店.png"));
    QCOMPARE(w->ui()->修改时间编辑框->text(), QStringLiteral("6"));
    QCOMPARE(app_state().welcome_picture_path, QStringLiteral("/pictures/old.png"));
    QCOMPARE(app_state().order_edit_hours, 24.0);
    QCOMPARE(stored(QStringLiteral("select xgsj from sz")).toDouble(), 24.0);
    const QFileInfo after(cfg);
    // The name keeps its kind: a folder stays a folder and a link stays a link, so nothing was put
    // in their place.
    QCOMPARE(after.isDir(), before.isDir());
    QCOMPARE(after.isSymLink(), before.isSymLink());
    if (before.isFile()) {
        QFile f(cfg);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.readAll() == old_bytes);
    }
    QCOMPARE(QDir(shop_.dir().path()).entryList({QStringLiteral("*wftmp*")}, QDir::AllEntries | QDir::Hidden),
             QStringList());
    // lstat does not follow the name, so the pipe itself must still be there and still be a FIFO.
    if (what == QLatin1String("pipe")) {
        struct stat st {};
        QVERIFY(::lstat(QFile::encodeName(cfg).constData(), &st) == 0 && S_ISFIFO(st.st_mode));
    }
    // The window goes first, then the obstacle. remove handles a file or a link, rmdir a folder;
    // whichever does not apply does nothing.
    w.reset();
    QFile::remove(cfg);
    QDir().rmdir(cfg);
}

// The copy's message comes later through the event loop, so the loop is turned here: every 5 ms it
// looks for the message and gives up after 20 s. False for no message or more than one, and also
// when the window is still marked busy afterwards.
bool SettingsWindowTest::backup_box_shown(const test::ScriptedDialogs& dialogs, SettingsWindow* w)
{
    // The copy runs on a thread of its own; its message comes once it has ended. Meanwhile the
    // event loop waits as it waits for the user, so the window's reads let the file go.
    QEventLoop loop;
    QTimer look;
    connect(&look, &QTimer::timeout, &loop, [&] {
        if (dialogs.boxes().size() == 1)
            loop.quit();
    });
    look.start(5);
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    loop.exec();
    if (dialogs.boxes().size() != 1)
        return false;
    return !w->backing_up() && w->ui()->按钮11->isEnabled() && w->cursor().shape() != Qt::BusyCursor;
}

// cfg.data is a folder, so the copy cannot be recorded; the message names that cause, the last
// backup time stays 100, and no copy is left in the backup folder.
void SettingsWindowTest::manual_backup_fails_when_not_recorded()
{
    // The copy is made, but cfg.data, which names the last copy, cannot be written.
    QVERIFY(QDir().mkdir(run_path(QStringLiteral("cfg.data"))));
    app_state().last_backup_time = 100;
    auto w = open_window();
    test::ScriptedDialogs dialogs;
    dialogs.answer(Answer::ok);
    w->backup_now();
    QVERIFY(backup_box_shown(dialogs, w.get()));
    QCOMPARE(dialogs.box(0).text,
             QStringLiteral("备份失败！\r\ncfg.data无法写入：\r\n这个名字已被一个文件夹占用。"));
    QCOMPARE(dialogs.box(0).title, QStringLiteral("提示"));
    QCOMPARE(app_state().last_backup_time, 100.0);
    QCOMPARE(backup_copies(), QStringList());
    w.reset();
    // The folder is removed after the window, for the tests that follow.
    QDir().rmdir(run_path(QStringLiteral("cfg.data")));
}

// Times are in days, so 1.0 / 86400 is one second: the recorded time may be up to a second before
// `before`, allowing for rounding.
void SettingsWindowTest::manual_backup()
{
    auto w = open_window();
    const double before = datetime_now();
    test::ScriptedDialogs dialogs;
    dialogs.answer(Answer::ok);
    QTest::mouseClick(w->ui()->按钮11, Qt::LeftButton);
    QVERIFY(backup_box_shown(dialogs, w.get()));
    const QStringList copies = QDir(shop_.dir().file(QStringLiteral("backup")))
                                   .entryList({QStringLiteral("*_db.accdb")}, QDir::Files);
    QCOMPARE(copies.size(), 1);
    const QString path = shop_.dir().file(QStringLiteral("backup/") + copies[0]);
    QCOMPARE(dialogs.box(0).text, QStringLiteral("成功备份数据库\r\n") + QDir::toNativeSeparators(path));
    QCOMPARE(dialogs.box(0).title, QStringLiteral("提示"));
    // The message belongs to the settings window itself.
    QCOMPARE(dialogs.box(0).owner.data(), w.get());
    // cfg.data's [backup] file holds the copy's path as it is, while the message shows it with
    // native separators.
    QCOMPARE(ini_read_string(run_path(QStringLiteral("cfg.data")), QStringLiteral("backup"),
                             QStringLiteral("file")),
             path);
    QVERIFY(app_state().last_backup_time >= before - 1.0 / 86400);
    QVERIFY(backup_copy_is_sound(path));
}

// A regular file named backup blocks the folder, so the copy fails before anything is written and
// the last backup time stays 100.
void SettingsWindowTest::manual_backup_failure()
{
    // A file where the backup folder should be: the folder cannot be made.
    QVERIFY(QDir(shop_.dir().file(QStringLiteral("backup"))).removeRecursively());
    QFile blocker(shop_.dir().file(QStringLiteral("backup")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    app_state().last_backup_time = 100;
    auto w = open_window();
    test::ScriptedDialogs dialogs;
    dialogs.expect(QStringLiteral("备份失败！\r\n无法创建备份文件夹。"));
    w->backup_now();
    QVERIFY(backup_box_shown(dialogs, w.get()));
    QCOMPARE(app_state().last_backup_time, 100.0);
}

// StepGate holds every copy at its first step: `entered` is released when a copy arrives there,
// `go_on` lets it continue, and `steps` counts the arrivals.
void SettingsWindowTest::manual_backup_keeps_the_window_answering()
{
    // While the copy runs (held at its first step) the window's event loop turns: a timer ticks,
    // a click switches the page; the button waits under a busy cursor, and a second press starts
    // nothing. Let go, the copy ends with its message and the button is back.
    auto w = open_window();
    test::StepGate gate;
    gate.install();
    test::ScriptedDialogs dialogs;
    dialogs.answer(Answer::ok);
    // Page 1 is chosen first, so that the click on tab 0 below can be seen to change the page.
    w->ui()->选择夹1->setCurrentIndex(1);
    QTest::mouseClick(w->ui()->按钮11, Qt::LeftButton);
    QVERIFY(gate.entered.tryAcquire(1, 20000));
    QVERIFY(w->backing_up());
    QVERIFY(!w->ui()->按钮11->isEnabled());
    QCOMPARE(w->cursor().shape(), Qt::BusyCursor);
    // Three ticks of a 10 ms timer show the event loop turning while the copy is held.
    int ticks = 0;
    QTimer tick;
    connect(&tick, &QTimer::timeout, [&] { ++ticks; });
    tick.start(10);
    QTRY_VERIFY(ticks >= 3);
    QTabBar* pages = w->ui()->选择夹1->tabBar();
    QTest::mouseClick(pages, Qt::LeftButton, {}, pages->tabRect(0).center());
    QCOMPARE(w->ui()->选择夹1->currentIndex(), 0);
    // A second call while the copy runs starts nothing and shows no message; steps == 1 after the
    // release confirms that only one copy reached the gate.
    w->backup_now();
    QVERIFY(w->backing_up());
    QVERIFY(dialogs.boxes().isEmpty());

    gate.go_on.release();
    QVERIFY(backup_box_shown(dialogs, w.get()));
    QVERIFY(dialogs.box(0).text.startsWith(QStringLiteral("成功备份数据库\r\n")));
    QCOMPARE(gate.steps, 1);
    QCOMPARE(backup_copies().size(), 1);
}

// With the hold limit kBackupMaxHoldMs the single read finishes; with 0 the read is given up and
// the message gives the reason.
void SettingsWindowTest::manual_backup_while_others_keep_writing_data()
{
    QTest::addColumn<int>("hold_limit");
    QTest::addColumn<QString>("message");
    QTest::newRow("taken in one read") << kBackupMaxHoldMs << QString();
    QTest::newRow("one read too long") << 0
                                       << QStringLiteral("备份失败！\r\n其他电脑或程序一直在修改数据库，"
                                                         "备份没有完成，请稍后再试。");
}

// `other` is a separate connection, so its inserts are saves made by another program that the copy
// has to notice.
void SettingsWindowTest::manual_backup_while_others_keep_writing()
{
    // Another computer saves before every step of the copy after the first: the copy starts
    // over each time and is then taken in one read, which holds every one of those saves; a
    // read that would hold the file too long is given up, and the button says why.
    QFETCH(int, hold_limit);
    QFETCH(QString, message);
    const QString path = shop_.dir().database_path();
    QVERIFY(test::grow_database(path, 3));
    Connection other;
    QVERIFY(connect_database(other, path));
    test::HoldLimit limit(hold_limit);
    int saved = 0;
    test::StepWatch watch;
    // Before each step from the second onwards that is not part of the single read, one row is
    // added and counted.
    watch.before = [&](const BackupStep& at) {
        if (!at.one_read && at.number >= 2 && other.execute(QStringLiteral("insert into xmfl (flmc, px) values ('other', 9)")))
            ++saved;
    };
    app_state().last_backup_time = 100;
    auto w = open_window();
    test::ScriptedDialogs dialogs;
    dialogs.answer(Answer::ok);
    QTest::mouseClick(w->ui()->按钮11, Qt::LeftButton);
    QVERIFY(backup_box_shown(dialogs, w.get()));
    QCOMPARE(dialogs.box(0).title, QStringLiteral("提示"));
    // One insert for each attempt that got beyond its first step: the first attempt and each of
    // kBackupMaxRestarts restarts. After that only the single read is tried, and the watch leaves
    // it alone.
    QCOMPARE(saved, kBackupMaxRestarts + 1);
    QVERIFY(watch.one_read_parts > 0);
    // When the read is given up, the backup folder holds no file of any name, the time stays 100,
    // and no partial copy is left.
    if (!message.isEmpty()) {
        QCOMPARE(dialogs.box(0).text, message);
        QCOMPARE(app_state().last_backup_time, 100.0);
        QCOMPARE(QDir(shop_.dir().file(QStringLiteral("backup"))).entryList(QDir::Files), QStringList());
        return;
    }
    QCOMPARE(backup_copies().size(), 1);
    const QString copy = shop_.dir().file(QStringLiteral("backup/") + backup_copies()[0]);
    QCOMPARE(dialogs.box(0).text, QStringLiteral("成功备份数据库\r\n") + QDir::toNativeSeparators(copy));
    Connection copied;
    RecordSet rs(&copied);
    QVERIFY(connect_database(copied, copy));
    QVERIFY(rs.open_sql(QStringLiteral("select count(*) from xmfl where flmc = 'other'")));
    // The copy holds every row that was added, so the single read saw every save that interrupted
    // the earlier attempts.
    QCOMPARE(rs.integer(0), qint64(saved));
}

// The clock returns `now` by reference, so changing `now` moves the time the copies and their
// names use; the copy's name is formed from that time.
void SettingsWindowTest::manual_backup_delays_automatic_backup()
{
    const double start = 45700.5;  // 2025-02-12 12:00:00
    double now = start;
    set_shell_clock([&now] { return now; });
    auto main = open_main_window();
    QVERIFY(main);
    auto w = open_window();
    test::ScriptedDialogs dialogs;
    dialogs.answer(Answer::ok);
    QTest::mouseClick(w->ui()->按钮11, Qt::LeftButton);
    QVERIFY(backup_box_shown(dialogs, w.get()));
    QCOMPARE(backup_copies(), QStringList{QStringLiteral("2025-02-12 12-00-00_db.accdb")});
    QCOMPARE(app_state().last_backup_time, start);

    // The automatic backup counts its 3 days from the button's copy.
    now = start + 3 - 1.0 / 1440;
    main->auto_backup(60000);
    main->background_backup()->finish();
    QCOMPARE(backup_copies().size(), 1);
    now = start + 3;
    main->auto_backup(60000);
    main->background_backup()->finish();
    QCOMPARE(backup_copies().size(), 2);
}

// last_backup_time at kMinimumDate makes the automatic copy due at once; the gate holds it at its
// first step.
void SettingsWindowTest::manual_backup_after_running_automatic_backup()
{
    // The button is pressed while an automatic copy runs (held at its first step): the window
    // goes on answering while the button's copy waits; once the automatic copy is recorded, the
    // button's copy is made on the same thread, and it stays the last backup.
    const double start = 45700.5;  // 2025-02-12 12:00:00
    double now = start;
    set_shell_clock([&now] { return now; });
    auto main = open_main_window();
    QVERIFY(main);
    test::StepGate gate;
    gate.install();
    app_state().last_backup_time = kMinimumDate;
    main->auto_backup(60000);
    QVERIFY(main->background_backup()->running());
    QVERIFY(gate.entered.tryAcquire(1, 20000));
    auto w = open_window();
    // Five seconds later (5 / 86400 of a day), so the button's copy gets a name of its own that
    // sorts after the automatic one.
    now = start + 5.0 / 86400;
    test::ScriptedDialogs dialogs;
    dialogs.answer(Answer::ok);
    QTest::mouseClick(w->ui()->按钮11, Qt::LeftButton);
    QVERIFY(w->backing_up());
    bool turned = false;
    // A zero-delay timer that fires shows the window's event loop turning while the button's copy
    // waits.
    QTimer::singleShot(0, w.get(), [&] { turned = true; });
    QTRY_VERIFY(turned);
    QCOMPARE(gate.steps, 1);  // the button's copy has not begun

    gate.go_on.release();
    QVERIFY(backup_box_shown(dialogs, w.get()));
    const QString manual = shop_.dir().file(QStringLiteral("backup/2025-02-12 12-00-05_db.accdb"));
    QCOMPARE(backup_copies(), (QStringList{QStringLiteral("2025-02-12 12-00-00_db.accdb"),
                                           QStringLiteral("2025-02-12 12-00-05_db.accdb")}));
    QCOMPARE(dialogs.box(0).text, QStringLiteral("成功备份数据库\r\n") + QDir::toNativeSeparators(manual));
    QCOMPARE(ini_read_string(run_path(QStringLiteral("cfg.data")), QStringLiteral("backup"), QStringLiteral("file")),
             manual);
    // The button's copy is recorded last, so its time and path are the ones that remain, as
    // cfg.data shows above.
    QCOMPARE(app_state().last_backup_time, now);
    QVERIFY(!main->background_backup()->running());
}

// The window is destroyed while its copy is held at the gate. Once released, the copy still ends
// and is recorded on the main window's backup thread.
void SettingsWindowTest::manual_backup_outlives_its_window()
{
    // The settings window is closed while its copy runs on the main window's backup thread: the
    // copy is still made and recorded, and no message comes for a window that is gone.
    const double start = 45700.5;  // 2025-02-12 12:00:00
    set_shell_clock([start] { return start; });
    auto main = open_main_window();
    QVERIFY(main);
    test::StepGate gate;
    gate.install();
    auto w = open_window();
    test::ScriptedDialogs dialogs;
    QTest::mouseClick(w->ui()->按钮11, Qt::LeftButton);
    QVERIFY(gate.entered.tryAcquire(1, 20000));
    w.reset();
    gate.go_on.release();
    QTRY_VERIFY_WITH_TIMEOUT(!main->background_backup()->running(), 20000);
    // A zero wait lets queued events run, so a late message for the gone window would appear
    // before the check below.
    QTest::qWait(0);
    QCOMPARE(backup_copies(), QStringList{QStringLiteral("2025-02-12 12-00-00_db.accdb")});
    QCOMPARE(app_state().last_backup_time, start);
    QVERIFY(dialogs.boxes().isEmpty());
}

// Item 0 removes copies older than 90 days, which leaves only the one a minute short of 90 days;
// item 1 also keeps the 100-day copy.
void SettingsWindowTest::purge_data()
{
    QTest::addColumn<int>("item");
    QTest::addColumn<QStringList>("left");
    QTest::newRow("90天前") << 0 << QStringList{QStringLiteral("2025-01-03 00-00-00_db.accdb")};
    QTest::newRow("180天前") << 1
                             << QStringList{QStringLiteral("2025-01-02 00-00-00_db.accdb"),
                                            QStringLiteral("2025-01-03 00-00-00_db.accdb")};
}

// Ages are set through the files' modification times, relative to the real current time.
void SettingsWindowTest::purge()
{
    QFETCH(int, item);
    QFETCH(QStringList, left);
    const QDir backup(shop_.dir().file(QStringLiteral("backup")));
    const QDateTime now = QDateTime::currentDateTime();
    // Last-write times 200 and 100 days ago, and just under 90 days; files that are no copies
    // stay whatever their age.
    const QList<std::pair<QString, QDateTime>> files = {
        {QStringLiteral("2025-01-01 00-00-00_db.accdb"), now.addDays(-200)},
        {QStringLiteral("2025-01-02 00-00-00_db.accdb"), now.addDays(-100)},
        {QStringLiteral("2025-01-03 00-00-00_db.accdb"), now.addDays(-90).addSecs(60)},
        {QStringLiteral("notes.txt"), now.addDays(-300)},
    };
    for (const auto& [name, time] : files) {
        QFile f(backup.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("copy");
        QVERIFY(f.flush());  // written before the time is set, or closing would renew it
        QVERIFY(f.setFileTime(time, QFileDevice::FileModificationTime));
    }
    // A folder whose name has the copies' suffix must not be removed.
    QVERIFY(backup.mkdir(QStringLiteral("folder_db.accdb")));

    auto w = open_window();
    w->ui()->清空备份时间组合框->setCurrentIndex(item);
    test::ScriptedDialogs dialogs;
    // The question's text includes the item's own caption; it is answered yes, and the completion
    // message follows.
    dialogs.expect(QStringLiteral("确定要清空") + w->ui()->清空备份时间组合框->itemText(item) +
                       QStringLiteral("的数据备份吗？\r\n删除后不可恢复！"),
                   Answer::yes);
    dialogs.expect(QStringLiteral("清空备份完成！"));
    QTest::mouseClick(w->ui()->清空备份按钮, Qt::LeftButton);
    QCOMPARE(dialogs.box(0).icon, Icon::question);
    QCOMPARE(dialogs.box(0).buttons, Buttons::yes_no);
    // The remaining copies, in name order, are exactly those of the row.
    QCOMPARE(backup.entryList({QStringLiteral("*_db.accdb")}, QDir::Files), left);
    QVERIFY(backup.exists(QStringLiteral("notes.txt")));
    QVERIFY(backup.exists(QStringLiteral("folder_db.accdb")));
}

// Neither path deletes anything: answering no to the question, or choosing no item at all.
void SettingsWindowTest::purge_refusals()
{
    const QString old = shop_.dir().file(QStringLiteral("backup/2025-01-01 00-00-00_db.accdb"));
    QFile f(old);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QVERIFY(f.setFileTime(QDateTime::currentDateTime().addDays(-400), QFileDevice::FileModificationTime));
    f.close();
    auto w = open_window();
    {
        // No: nothing deleted, nothing more shown.
        test::ScriptedDialogs dialogs;
        // One box only: after no, the completion message is not shown.
        dialogs.answer(Answer::no);
        w->confirm_purge_backups();
        QCOMPARE(dialogs.boxes().size(), 1);
        QVERIFY(QFile::exists(old));
    }
    {
        // Index -1 leaves no item chosen, and the window refuses with an error title before asking
        // anything.
        w->ui()->清空备份时间组合框->setCurrentIndex(-1);
        test::ScriptedDialogs dialogs;
        dialogs.expect(QStringLiteral("时间选择不正确"));
        w->confirm_purge_backups();
        QCOMPARE(dialogs.box(0).title, QStringLiteral("错误"));
        QVERIFY(QFile::exists(old));
    }
}

// One second is 1 / 86400 ≈ 1.16e-5 days, far above 1e-7, so 90 days and 1 s is deleted while
// exactly 90 days stays.
void SettingsWindowTest::purge_age_limit_data()
{
    QTest::addColumn<int>("item");
    QTest::addColumn<int>("age_days");
    QTest::addColumn<int>("extra_seconds");
    QTest::addColumn<bool>("deleted");
    // The age must pass the limit by more than 1e-7 days (under 9 ms); one second more does.
    QTest::newRow("90天前, exactly 90 days") << 0 << 90 << 0 << false;
    QTest::newRow("90天前, 90 days and 1 s") << 0 << 90 << 1 << true;
    QTest::newRow("90天前, 89 days") << 0 << 89 << 0 << false;
    QTest::newRow("180天前, exactly 180 days") << 1 << 180 << 0 << false;
    QTest::newRow("180天前, 180 days and 1 s") << 1 << 180 << 1 << true;
    QTest::newRow("180天前, 100 days") << 1 << 100 << 0 << false;
}

// The shell clock and the file's time are derived from the same `now`, so the age is exactly the
// row's days and seconds.
void SettingsWindowTest::purge_age_limit()
{
    QFETCH(int, item);
    QFETCH(int, age_days);
    QFETCH(int, extra_seconds);
    QFETCH(bool, deleted);
    const QDateTime now(QDate(2025, 6, 1), QTime(12, 0, 0));
    set_shell_clock([now] { return datetime_from_qt(now); });
    const QString copy = shop_.dir().file(QStringLiteral("backup/2025-03-01 12-00-00_db.accdb"));
    QFile f(copy);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("copy");
    QVERIFY(f.flush());
    QVERIFY(f.setFileTime(now.addDays(-age_days).addSecs(-extra_seconds), QFileDevice::FileModificationTime));
    f.close();

    auto w = open_window();
    w->ui()->清空备份时间组合框->setCurrentIndex(item);
    test::ScriptedDialogs dialogs;
    dialogs.answer(Answer::yes);
    dialogs.expect(QStringLiteral("清空备份完成！"));
    w->confirm_purge_backups();
    QCOMPARE(QFile::exists(copy), !deleted);
}

// Printing of the QR picture is turned on first, because a disabled picture box would not react to
// the click.
void SettingsWindowTest::qr_picture()
{
    app_state().print_settings.print_qr_image = true;
    const QString picture = shop_.dir().file(QStringLiteral("qr.png"));
    const QByteArray bytes = png_bytes(Qt::red);
    {
        QFile f(picture);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        // A text file saved under a picture-like name, which later must not be accepted as a
        // picture.
        QFile t(shop_.dir().file(QStringLiteral("qr.txt")));
        QVERIFY(t.open(QIODevice::WriteOnly));
        t.write("no picture");
    }
    auto w = open_window();
    QVERIFY(w->ui()->图片框1->isEnabled());
    {
        test::ScriptedDialogs dialogs;
        dialogs.open_file(picture);
        // Clicking the enabled picture box asks for a file; the chosen file's bytes become the
        // picture and its pixmap is shown.
        QTest::mouseClick(w->ui()->图片框1, Qt::LeftButton);
        QCOMPARE(dialogs.file_requests()[0].title, QStringLiteral("选择二维码"));
        QVERIFY(dialogs.file_requests()[0].filter.contains(QStringLiteral("*.png")));
        QCOMPARE(w->qr_picture(), bytes);
        QVERIFY(!w->ui()->图片框1->pixmap().isNull());
    }
    {
        test::ScriptedDialogs dialogs;
        dialogs.open_file(QString());  // cancelled: the picture stays
        w->choose_qr_image();
        QCOMPARE(w->qr_picture(), bytes);
    }
    {
        test::ScriptedDialogs dialogs;
        // A file that is not a picture clears both the stored bytes and the shown pixmap.
        dialogs.open_file(shop_.dir().file(QStringLiteral("qr.txt")));
        w->choose_qr_image();
        QVERIFY(w->qr_picture().isEmpty());
        QVERIFY(w->ui()->图片框1->pixmap().isNull());
    }
    // A device or a pipe under a picture's name is no picture (and is not read without end).
    const QString pipe = shop_.dir().file(QStringLiteral("qr.pipe.png"));
    QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    // Each round first loads the good picture, so the empty result proves that the device or the
    // pipe cleared it, and the call returns at all.
    for (const QString& path : {QStringLiteral("/dev/zero"), pipe}) {
        test::ScriptedDialogs dialogs;
        dialogs.open_file(picture);
        w->choose_qr_image();
        dialogs.open_file(path);
        w->choose_qr_image();
        QVERIFY(w->qr_picture().isEmpty());
    }
    {
        // With the box unticked, choosing a picture only shows the message and asks for no file.
        w->ui()->选择框7->setChecked(false);
        test::ScriptedDialogs dialogs;
        dialogs.expect(QStringLiteral("请先选择 打印二维码 选项"));
        w->choose_qr_image();
        QCOMPARE(dialogs.file_requests().size(), 0);
    }
    // Nothing is stored until the print settings are saved.
    QCOMPARE(stored(QStringLiteral("select ewm from dyjsz")).toString(), QStringLiteral("<NULL>"));
}

// The events are sent synchronously at (5, 5) of each widget in turn. 标签17 shows only while the
// mouse is over the picture box.
void SettingsWindowTest::qr_label_follows_the_mouse()
{
    app_state().print_settings.print_qr_image = true;  // a disabled picture box gets no mouse
    auto w = open_window();
    w->ui()->选择夹1->setCurrentIndex(2);
    auto move = [](QWidget* target) {
        QMouseEvent e(QEvent::MouseMove, QPointF(5, 5), target->mapToGlobal(QPointF(5, 5)), Qt::NoButton,
                      Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &e);
    };
    move(w->ui()->打印设置页);
    QVERIFY(w->ui()->标签17->isHidden());
    move(w->ui()->图片框1);
    QVERIFY(!w->ui()->标签17->isHidden());
    move(w.get());
    QVERIFY(w->ui()->标签17->isHidden());
}

// A paper_item of -1 means no item is chosen and paper_text is typed. saved_paper is the paper
// number stored on success.
void SettingsWindowTest::print_settings_checks_data()
{
    QTest::addColumn<int>("paper_item");
    QTest::addColumn<QString>("paper_text");
    QTest::addColumn<int>("orientation");
    QTest::addColumn<QString>("form_lines");
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<int>("saved_paper");
    const QString paper = QStringLiteral("请先选择或输入纸张类型或者纸张类型输入不正确");
    const QString lines = QStringLiteral("表单行数输入错误");
    // Item 0 is saved as paper 0, while typing 0 is refused; "20.7" is saved as 20. Empty or
    // negative form lines are refused, while "abc" is saved.
    QTest::newRow("item 0 counts as chosen") << 0 << QString() << 0 << "10" << QString() << 0;
    QTest::newRow("typed 0") << -1 << "0" << 0 << "10" << paper << 0;
    QTest::newRow("typed nothing") << -1 << "" << 0 << "10" << paper << 0;
    QTest::newRow("typed text") << -1 << "A4" << 0 << "10" << paper << 0;
    QTest::newRow("typed 1020") << -1 << "1020" << 0 << "10" << QString() << 1020;
    QTest::newRow("typed 20.7") << -1 << "20.7" << 1 << "10" << QString() << 20;
    QTest::newRow("no orientation") << 2 << QString() << -1 << "10" << QStringLiteral("请先选择纸张方向") << 0;
    QTest::newRow("form lines empty") << 2 << QString() << 0 << "" << lines << 0;
    QTest::newRow("form lines negative") << 2 << QString() << 0 << "-1" << lines << 0;
    QTest::newRow("form lines 0") << 2 << QString() << 0 << "0" << QString() << 2;
    QTest::newRow("form lines no number") << 2 << QString() << 0 << "abc" << QString() << 2;
}

// A refused row leaves the window open and both the database and memory unchanged. A saved row
// hides the window and stores the paper, form lines and orientation.
void SettingsWindowTest::print_settings_checks()
{
    QFETCH(int, paper_item);
    QFETCH(QString, paper_text);
    QFETCH(int, orientation);
    QFETCH(QString, form_lines);
    QFETCH(QString, refusal);
    QFETCH(int, saved_paper);
    auto w = open_window();
    Ui::SettingsWindow* ui = w->ui();
    // With no item chosen, the typed text is the only paper value the save can read.
    if (paper_item >= 0) {
        ui->组合框2->setCurrentIndex(paper_item);
    } else {
        ui->组合框2->setCurrentIndex(-1);
        ui->组合框2->setEditText(paper_text);
    }
    ui->组合框3->setCurrentIndex(orientation);
    ui->表单行数编辑框->setText(form_lines);
    // zzlx and bdhs joined into one text, compared again after a refusal.
    const QString before = stored(QStringLiteral("select zzlx || ',' || bdhs from dyjsz")).toString();

    test::ScriptedDialogs dialogs;
    dialogs.expect(refusal.isEmpty() ? QStringLiteral("打印设置保存成功") : refusal);
    QTest::mouseClick(ui->保存打印设置按钮, Qt::LeftButton);
    QCOMPARE(dialogs.box(0).title, QStringLiteral("提示"));
    QCOMPARE(dialogs.box(0).icon, Icon::information);
    if (!refusal.isEmpty()) {
        QVERIFY(w->isVisible());
        QCOMPARE(stored(QStringLiteral("select zzlx || ',' || bdhs from dyjsz")).toString(), before);
        // Still paper 2 from init's A4 settings.
        QCOMPARE(app_state().print_settings.paper_type, 2);
        return;
    }
    QVERIFY(!w->isVisible());
    QCOMPARE(stored(QStringLiteral("select zzlx from dyjsz")).toInt(), saved_paper);
    QCOMPARE(app_state().print_settings.paper_type, saved_paper);
    // Compared with text_to_int of the same text, so the "abc" row expects whatever that
    // conversion gives.
    QCOMPARE(app_state().print_settings.form_line_count, text_to_int(form_lines));
    QCOMPARE(app_state().print_settings.paper_orientation, orientation);
}

// A single save fills every field of the new dyjsz record and the app state, including the QR
// picture chosen through the dialog.
void SettingsWindowTest::print_settings_save()
{
    QVERIFY(shop_.conn().execute(QStringLiteral("delete from dyjsz")));  // the first save adds the record
    app_state().print_settings.print_qr_image = true;
    auto w = open_window();
    Ui::SettingsWindow* ui = w->ui();
    ui->组合框1->addItem(QStringLiteral("Office Printer"));
    ui->组合框1->setCurrentIndex(ui->组合框1->count() - 1);
    ui->组合框2->setCurrentIndex(3);
    ui->组合框3->setCurrentIndex(1);
    ui->表单行数编辑框->setText(QStringLiteral("12"));
    ui->编辑框5->setText(QStringLiteral("50"));
    ui->编辑框6->setText(QStringLiteral("60"));
    ui->编辑框7->setText(QStringLiteral("70"));
    // "80x" is stored as 80, as the row and margin_right show.
    ui->编辑框8->setText(QStringLiteral("80x"));
    // An empty 编辑框1 gives NULL in bt and an empty print title in memory.
    ui->编辑框1->clear();
    // Typed key by key, unlike the fields that are set directly.
    test::type_text(ui->编辑框2, QStringLiteral("安福汽车维修"));
    ui->编辑框3->setText(QStringLiteral("张江路1号"));
    ui->编辑框4->setText(QStringLiteral("保养"));
    const QString picture = shop_.dir().file(QStringLiteral("qr.png"));
    {
        QFile f(picture);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(png_bytes(Qt::blue));
    }
    test::ScriptedDialogs dialogs;
    dialogs.open_file(picture);
    dialogs.expect(QStringLiteral("打印设置保存成功"));
    w->choose_qr_image();
    w->save_print_settings();

    QCOMPARE(stored(QStringLiteral("select count(*) from dyjsz")).toInt(), 1);
    // In SQLite, || with a NULL gives NULL, so one NULL column would turn the whole joined text
    // into "<NULL>". bt is checked on its own for that reason.
    QCOMPARE(stored(QStringLiteral("select dyj || '|' || zzlx || '|' || zzfx || '|' || bdhs || '|' || sbj || '|' "
                                   "|| xbj || '|' || zbj || '|' || ybj || '|' || sfdyewm || '|' || db1 "
                                   "|| '|' || db2 || '|' || db3 from dyjsz"))
                 .toString(),
             QStringLiteral("Office Printer|3|1|12|50|60|70|80|1|安福汽车维修|张江路1号|保养"));
    QCOMPARE(stored(QStringLiteral("select bt from dyjsz")).toString(), QStringLiteral("<NULL>"));
    RecordSet rs(&shop_.conn());
    QVERIFY(rs.open_table(QStringLiteral("dyjsz")));
    QCOMPARE(rs.bytes(QStringLiteral("ewm")), png_bytes(Qt::blue));

    const AppState& st = app_state();
    QCOMPARE(st.print_settings.printer_name, QStringLiteral("Office Printer"));
    QCOMPARE(st.print_settings.paper_type, 3);
    QCOMPARE(st.print_settings.paper_orientation, 1);
    QCOMPARE(st.print_settings.form_line_count, 12);
    QCOMPARE(st.print_settings.margin_top, 50);
    QCOMPARE(st.print_settings.margin_right, 80);
    QVERIFY(st.print_settings.print_title.isEmpty());
    QCOMPARE(st.print_settings.company_name, QStringLiteral("安福汽车维修"));
    QCOMPARE(st.print_settings.qr_image, png_bytes(Qt::blue));
    QVERIFY(!w->isVisible());
}

// Unticking the box stores sfdyewm 0 but keeps the picture in the database and in memory.
void SettingsWindowTest::print_settings_unticked_qr_keeps_stored_picture()
{
    QVERIFY(shop_.conn().execute(QStringLiteral("update dyjsz set ewm = ?, sfdyewm = 1"), {png_bytes(Qt::green)}));
    AppState& st = app_state();
    st.print_settings.print_qr_image = true;
    st.print_settings.qr_image = png_bytes(Qt::green);
    auto w = open_window();
    w->ui()->选择框7->setChecked(false);
    test::ScriptedDialogs dialogs;
    dialogs.expect(QStringLiteral("打印设置保存成功"));
    w->save_print_settings();
    QCOMPARE(stored(QStringLiteral("select sfdyewm from dyjsz")).toInt(), 0);
    RecordSet rs(&shop_.conn());
    QVERIFY(rs.open_table(QStringLiteral("dyjsz")));
    QCOMPARE(rs.bytes(QStringLiteral("ewm")), png_bytes(Qt::green));
    QVERIFY(!st.print_settings.print_qr_image);
    QCOMPARE(st.print_settings.qr_image, png_bytes(Qt::green));  // the picture box's content
}

// With dyjsz refusing writes, the message starts with the failure text, the transaction is closed,
// and both memory and the stored value keep 10 form lines.
void SettingsWindowTest::print_settings_failure()
{
    make_table_refuse_writes(QStringLiteral("dyjsz"));
    auto w = open_window();
    w->ui()->表单行数编辑框->setText(QStringLiteral("15"));
    test::ScriptedDialogs dialogs;
    dialogs.answer(Answer::ok);
    w->save_print_settings();
    QCOMPARE(dialogs.boxes().size(), 1);
    QVERIFY2(dialogs.box(0).text.startsWith(QStringLiteral("打印设置保存失败")),
             qPrintable(dialogs.box(0).text));
    QCOMPARE(dialogs.box(0).title, QStringLiteral("错误"));
    QCOMPARE(dialogs.box(0).icon, Icon::information);
    QVERIFY(w->isVisible());
    QVERIFY(!shop_.conn().in_transaction());
    QCOMPARE(app_state().print_settings.form_line_count, 10);
    QCOMPARE(stored(QStringLiteral("select bdhs from dyjsz")).toInt(), 10);
}

// The print test button checks the form lines as saving does, but here the message uses the error
// icon and the window as its owner.
void SettingsWindowTest::print_test_button_checks_form_lines()
{
    auto w = open_window();
    w->ui()->表单行数编辑框->setText(QStringLiteral("-2"));
    test::ScriptedDialogs dialogs;
    dialogs.expect(QStringLiteral("表单行数输入错误"));
    QTest::mouseClick(w->ui()->按钮8, Qt::LeftButton);
    QCOMPARE(dialogs.box(0).owner.data(), w.get());
    QCOMPARE(dialogs.box(0).icon, Icon::error);
}

// Without a program named stencora in the run directory, the button does nothing and shows no
// message.
void SettingsWindowTest::template_designer()
{
    auto w = open_window();
    {
        // Missing: nothing happens, nothing is shown.
        test::ScriptedDialogs dialogs;
        QTest::mouseClick(w->ui()->按钮9, Qt::LeftButton);
    }
    const QString program = run_path(QStringLiteral("stencora"));
    const QString marker = shop_.dir().file(QStringLiteral("started"));
    QFile script(program);
    QVERIFY(script.open(QIODevice::WriteOnly));
    // The script writes its working directory into "started" relative to that directory, so the
    // marker appears in the shop's folder only when it runs there.
    script.write("#!/bin/sh\npwd > started\n");
    script.close();
    QVERIFY(script.setPermissions(script.permissions() | QFileDevice::ExeOwner));
    QTest::mouseClick(w->ui()->按钮9, Qt::LeftButton);
    // The program runs on its own, so the check repeats until the marker exists and holds the
    // written path.
    QTRY_VERIFY(QFile::exists(marker) && QFileInfo(marker).size() > 0);
    QFile started(marker);
    QVERIFY(started.open(QIODevice::ReadOnly));
    // Canonical paths, so that a link in either path does not make the same directory compare
    // different.
    QCOMPARE(QFileInfo(QString::fromLocal8Bit(started.readAll().trimmed())).canonicalFilePath(),
             QFileInfo(run_directory()).canonicalFilePath());
}

// Closing the window reloads the settings: the hours from sz (24 rather than the 99 set here) and
// the picture from cfg.data.
void SettingsWindowTest::reloads_settings_when_closed()
{
    AppState& st = app_state();
    QVERIFY(ini_write_string(run_path(QStringLiteral("cfg.data")), QStringLiteral("SET"),
                             QStringLiteral("HYTP"), QStringLiteral("/pictures/from_file.png")));
    st.order_edit_hours = 99;
    st.welcome_picture_path.clear();
    {
        auto w = open_window();
        w->close();
    }
    QCOMPARE(st.order_edit_hours, 24.0);  // from sz
    QCOMPARE(st.welcome_picture_path, QStringLiteral("/pictures/from_file.png"));
}

// The settings window is opened twice through the main window's toolbar; after each close the main
// window shows what was saved.
void SettingsWindowTest::main_window_shows_new_settings_after_close()
{
    auto main = open_main_window();
    QVERIFY(main);
    main->show();
    QVERIFY(QTest::qWaitForWindowExposed(main.get()));
    register_settings_window();
    // Toolbar item 6 opens the settings window once register_settings_window has run.
    QWidget* settings_item = main->ui()->工具条1->widgetForAction(main->toolbar_item(6));
    QVERIFY(settings_item && settings_item->isEnabled());

    const QString picture = shop_.dir().file(QStringLiteral("欢迎.png"));
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QVERIFY(image.save(picture));
    test::ScriptedDialogs dialogs;
    // Both messages are set up before the first opening; the two boxes are counted at the end.
    dialogs.expect(QStringLiteral("保存基本设置完成！"));
    dialogs.expect(QStringLiteral("打印设置保存成功"));
    {
        test::ModalDriver driver([&](QWidget* modal) {
            auto* w = qobject_cast<SettingsWindow*>(modal);
            QVERIFY(w);
            w->ui()->编辑框9->setText(picture);
            QTest::mouseClick(w->ui()->基本设置保存按钮, Qt::LeftButton);
        });
        QTest::mouseClick(settings_item, Qt::LeftButton);
        QVERIFY(driver.done());
    }
    // The 40 by 30 picture saved as the welcome picture now shows in the main window.
    QCOMPARE(main->ui()->图片框1->pixmap().size(), QSize(40, 30));

    {
        test::ModalDriver driver([&](QWidget* modal) {
            auto* w = qobject_cast<SettingsWindow*>(modal);
            QVERIFY(w);
            w->ui()->组合框2->setCurrentIndex(2);
            w->ui()->组合框3->setCurrentIndex(0);
            w->ui()->表单行数编辑框->setText(QStringLiteral("10"));
            w->ui()->编辑框2->setText(QStringLiteral("福安汽车维修"));
            QTest::mouseClick(w->ui()->保存打印设置按钮, Qt::LeftButton);
        });
        QTest::mouseClick(settings_item, Qt::LeftButton);
        QVERIFY(driver.done());
    }
    // The company name saved with the print settings becomes the welcome text.
    QCOMPARE(main->ui()->欢迎语标签->text(), QStringLiteral("福安汽车维修"));
    // The second save, of the print settings only, leaves the welcome picture in place.
    QCOMPARE(main->ui()->图片框1->pixmap().size(), QSize(40, 30));
    QCOMPARE(dialogs.boxes().size(), 2);
}

// QTEST_MAIN creates the application object that widgets need and runs every test slot.
QTEST_MAIN(SettingsWindowTest)
#include "qtest_settings_window.moc"
