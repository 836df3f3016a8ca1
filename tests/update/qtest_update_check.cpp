// The update check against a small HTTP server on 127.0.0.1 that the test runs: versions newer,
// the same, older or short, an HTML fragment after the reply, no server, garbage, a reply far too
// long, a server that never answers. Then the notice's once-a-day rule and "不在提示" with the
// shell clock and a registry in a throwaway folder, the notice window and the about window.
#include "app/update/about_window.h"
#include "app/shell/app_state.h"
#include "app/shell/clock.h"
#include "app/shell/navigation.h"
#include "app/update/update_check.h"
#include "app/update/update_notice_window.h"
#include "common/ini.h"
#include "common/run_directory.h"
#include "platform/text/text.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/support/widget_helpers.h"
#include "ui_AboutWindow.h"
#include "ui_UpdateNoticeWindow.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QPointer>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace wf;

namespace {

const QByteArray kNewer =
    R"({"versions":"1.2.6.3","url":"http://example.invalid/setup.exe","description":"修正打印"})";

// Answers every GET with one HTTP/1.0 reply: the body, or nothing at all when silent.
class LocalHttpServer : public QObject {
public:
    LocalHttpServer()
    {
        QObject::connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                socket->setParent(this);
                QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
            }
        });
    }
    bool listen() { return server_.listen(QHostAddress::LocalHost, 0); }
    QString address() const { return QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort()); }
    void set_body(const QByteArray& body) { body_ = body; }
    void set_silent(bool silent) { silent_ = silent; }
    const QByteArray& last_request() const { return request_; }
    int requests() const { return requests_; }

private:
    void serve(QTcpSocket* socket)
    {
        QByteArray& buffer = pending_[socket];
        buffer += socket->readAll();
        if (!buffer.contains("\r\n\r\n")) return;
        request_ = buffer;
        ++requests_;
        buffer.clear();
        if (silent_) return;
        socket->write("HTTP/1.0 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
                      QByteArray::number(body_.size()) + "\r\n\r\n");
        socket->write(body_);
        socket->disconnectFromHost();
    }

    QTcpServer server_;
    QByteArray body_;
    bool silent_ = false;
    QByteArray request_;
    int requests_ = 0;
    QHash<QTcpSocket*, QByteArray> pending_;
};

QSettings registry() { return QSettings(QStringLiteral("plenko"), QStringLiteral("tip")); }

}  // namespace

class UpdateCheckTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void compare_versions_data();
    void compare_versions();
    void html_fragment_cut();
    void check_against_server_data();
    void check_against_server();
    void request_names_the_program_version();
    void unusable_server_address();
    void silent_server_times_out();
    void switched_off_sends_nothing();
    void one_day_rule_data();
    void one_day_rule();
    void tip_no_holds_the_start_up_notice_only();
    void start_up_check_opens_the_notice();
    void notice_window_stores_tip_data();
    void notice_window_stores_tip();
    void notice_closed_by_title_bar_stores_nothing();
    void about_text();
    void about_link_without_network();
    void about_link_after_the_daily_rule();
    void about_link_other_text();
    void about_opens_from_navigation();

private:
    void use_server(const QString& address);
    std::unique_ptr<QTemporaryDir> run_dir_;
    std::unique_ptr<QTemporaryDir> registry_dir_;
    std::unique_ptr<LocalHttpServer> server_;
    std::unique_ptr<test::ModalWatchdog> watchdog_;
    double now_ = 0;
};

void UpdateCheckTest::initTestCase()
{
    registry_dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(registry_dir_->isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, registry_dir_->path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, registry_dir_->path());
}

void UpdateCheckTest::init()
{
    reset_app_state();
    run_dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(run_dir_->isValid());
    set_run_directory(run_dir_->path());
    server_ = std::make_unique<LocalHttpServer>();
    QVERIFY(server_->listen());
    use_server(server_->address());
    registry().clear();
    now_ = datetime_from_qt(QDateTime(QDate(2026, 3, 5), QTime(10, 0, 0)));
    set_shell_clock([this] { return now_; });
    watchdog_ = std::make_unique<test::ModalWatchdog>();
}

void UpdateCheckTest::cleanup()
{
    watchdog_.reset();
    set_update_check_limits(0, 0);
    set_shell_clock(nullptr);
    set_opener(Destination::About, {});
    server_.reset();
    set_run_directory(QString());
    run_dir_.reset();
    registry().clear();
    reset_app_state();
}

void UpdateCheckTest::use_server(const QString& address)
{
    QVERIFY(ini_write_string(run_path(QStringLiteral("cfg.data")), QStringLiteral("SET"),
                             QStringLiteral("update_server"), address));
}

void UpdateCheckTest::compare_versions_data()
{
    QTest::addColumn<QString>("remote");
    QTest::addColumn<int>("result");
    QTest::newRow("last part newer") << "1.2.6.3" << 1;
    QTest::newRow("third part newer") << "1.2.7.0" << 1;
    QTest::newRow("parts as integers") << "1.2.10.0" << 1;
    QTest::newRow("second part newer") << "1.3.0.0" << 1;
    QTest::newRow("first part newer") << "2.0.0.0" << 1;
    QTest::newRow("same") << "1.2.6.2" << 0;
    QTest::newRow("older") << "1.2.5.9" << 0;
    QTest::newRow("older first part, newer later") << "0.9.9.9" << 0;
    QTest::newRow("three parts") << "1.2.7" << -1;
    QTest::newRow("empty") << "" << -1;
    QTest::newRow("trailing point") << "1.2.6.3." << 1;
    QTest::newRow("empty part in between") << "1..6.3" << 0;
    QTest::newRow("leading digits only") << "1.2.6.3beta" << 1;
    QTest::newRow("more parts, same start") << "1.2.6.2.1" << 1;
    QTest::newRow("more parts, zero") << "1.2.6.2.0" << 0;
}

void UpdateCheckTest::compare_versions()
{
    QFETCH(QString, remote);
    QFETCH(int, result);
    QCOMPARE(wf::compare_versions(remote, program_version()), result);
    QCOMPARE(wf::compare_versions(QStringLiteral("9.9.9.9"), QStringLiteral("1.2.6")), -1);
}

void UpdateCheckTest::html_fragment_cut()
{
    const QByteArray tail(250, 'x');
    QCOMPARE(cut_html_fragment("ab<html>" + tail + "cd"), "ab" + QByteArray(56, 'x') + "cd");
    QCOMPARE(cut_html_fragment("ab<html>xyz"), QByteArray("ab"));
    QCOMPARE(cut_html_fragment("no fragment"), QByteArray("no fragment"));
}

void UpdateCheckTest::check_against_server_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("result");
    QTest::newRow("newer") << kNewer << 1;
    QTest::newRow("newer in GBK")
        << QByteArray(R"({"versions":"1.2.6.3","url":"http://example.invalid/setup.exe","description":")") +
               to_gbk(QStringLiteral("修正打印")) + "\"}"
        << 1;
    QTest::newRow("newer as integers")
        << QByteArray(R"({"versions":"1.2.10.0","url":"u","description":"d"})") << 1;
    QTest::newRow("same") << QByteArray(R"({"versions":"1.2.6.2","url":"u","description":"d"})") << 0;
    QTest::newRow("older") << QByteArray(R"({"versions":"1.2.5.9","url":"u","description":"d"})") << 0;
    QTest::newRow("three parts") << QByteArray(R"({"versions":"1.2.7","url":"u","description":"d"})") << -1;
    QTest::newRow("html fragment after the reply")
        << kNewer + "<html><body>" + QByteArray(150, ' ') + "</body>" << 1;
    QTest::newRow("html fragment longer than cut") << kNewer + "<html>" + QByteArray(300, 'x') << -1;
    QTest::newRow("garbage") << QByteArray("\x89PNG\r\n\x1a\n\xff\xfe garbage {\"versions\":") << -1;
    QTest::newRow("script") << QByteArray("{versions: (function(){return '9.9.9.9'})()}") << -1;
    QTest::newRow("zero byte ends the reply") << kNewer + QByteArray(1, '\0') + "trailing" << 1;
    QTest::newRow("empty") << QByteArray() << -1;
    // Several megabytes: given up at the size limit, so nothing is read.
    QTest::newRow("several megabytes")
        << QByteArray(R"({"versions":"1.2.6.3","url":"u","description":")") + QByteArray(6 << 20, 'a') + "\"}"
        << -1;
}

void UpdateCheckTest::check_against_server()
{
    QFETCH(QByteArray, body);
    QFETCH(int, result);
    registry().setValue(QStringLiteral("tip"), QStringLiteral("no"));  // the notice stays shut
    server_->set_body(body);
    QCOMPARE(check_for_update(), result);
    QCOMPARE(server_->requests(), 1);
    if (result == 1) {
        QVERIFY(app_state().update_notice_text.startsWith(QStringLiteral("新版本号：1.2.")));
    } else {
        QVERIFY(app_state().update_notice_text.isEmpty());
    }
    if (QTest::currentDataTag() == QByteArrayLiteral("newer") ||
        QTest::currentDataTag() == QByteArrayLiteral("newer in GBK")) {
        QCOMPARE(app_state().update_notice_text,
                 QStringLiteral("新版本号：1.2.6.3\r\n下载地址：\r\nhttp://example.invalid/"
                                "setup.exe\r\n更新内容：\r\n修正打印"));
    }
}

void UpdateCheckTest::request_names_the_program_version()
{
    registry().setValue(QStringLiteral("tip"), QStringLiteral("no"));
    server_->set_body(kNewer);
    QCOMPARE(check_for_update(), 1);
    const QByteArray request = server_->last_request();
    QVERIFY2(request.startsWith("GET /plenko/versions.php?v=1.2.6.2 HTTP/"), request.constData());
    QVERIFY(request.contains("User-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)\r\n"));
    QVERIFY(request.contains("Accept: */*\r\n"));
}

void UpdateCheckTest::unusable_server_address()
{
    // No server listening, a scheme that is no HTTP, an address that is no address.
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
    const QString no_server = QStringLiteral("http://127.0.0.1:%1").arg(closed.serverPort());
    closed.close();
    for (const QString& address : {no_server, QStringLiteral("file:///etc"), QStringLiteral("::")}) {
        use_server(address);
        QCOMPARE(check_for_update(), -1);
    }
    QCOMPARE(server_->requests(), 0);
    use_server(QString());  // none set: the built-in default
    QCOMPARE(update_url().scheme(), QStringLiteral("http"));
    QCOMPARE(update_url().path(), QStringLiteral("/plenko/versions.php"));
}

void UpdateCheckTest::silent_server_times_out()
{
    server_->set_silent(true);
    set_update_check_limits(300, 0);
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(check_for_update(), -1);
    QVERIFY(clock.elapsed() < 5000);
    QCOMPARE(server_->requests(), 1);
}

void UpdateCheckTest::switched_off_sends_nothing()
{
    server_->set_body(kNewer);
    set_update_check_enabled(false);
    bool done = false;
    fetch_update_reply([&done](const QByteArray& body) { done = body.isEmpty(); });
    const bool done_at_once = done;
    update_check_thread();
    QTest::qWait(200);
    const int requests = server_->requests();
    set_update_check_enabled(true);
    QVERIFY(done_at_once);
    QCOMPARE(requests, 0);
    QVERIFY(app_state().update_notice_text.isEmpty());
    // Switched on again, the same address is asked.
    QByteArray reply;
    fetch_update_reply([&reply](const QByteArray& body) { reply = body; });
    QTRY_COMPARE(reply, kNewer);
    QCOMPARE(server_->requests(), 1);
}

void UpdateCheckTest::one_day_rule_data()
{
    QTest::addColumn<QString>("date");  // the registry's date; null: none stored
    QTest::addColumn<QString>("tip");
    QTest::addColumn<bool>("shown");
    QTest::newRow("never shown") << QString() << QString() << true;
    QTest::newRow("24 hours ago") << "2026年3月4日10时"
                                  << "yes" << true;
    QTest::newRow("a week ago") << "2026年2月26日9时30分" << QString() << true;
    QTest::newRow("23 hours 59 minutes ago") << "2026年3月4日10时1分"
                                             << "yes" << false;
    QTest::newRow("an hour ago") << "2026年3月5日9时" << QString() << false;
    QTest::newRow("unreadable date") << "gestern" << QString() << true;
    QTest::newRow("tip no") << QString() << "no" << false;
    QTest::newRow("tip No is not no") << QString() << "No" << true;
}

void UpdateCheckTest::one_day_rule()
{
    QFETCH(QString, date);
    QFETCH(QString, tip);
    QFETCH(bool, shown);
    if (!date.isNull()) registry().setValue(QStringLiteral("date"), date);
    if (!tip.isNull()) registry().setValue(QStringLiteral("tip"), tip);
    int notices = 0;
    test::ModalDriver driver(
        [&](QWidget* modal) {
            notices += qobject_cast<UpdateNoticeWindow*>(modal) != nullptr;
            modal->close();
        },
        1000);
    if (!shown) driver.cancel();
    QCOMPARE(evaluate_update_reply(kNewer), 1);
    QCOMPARE(notices, shown ? 1 : 0);
    // Showing it stores the time it was shown, which holds the next notice back for a day.
    QCOMPARE(registry().value(QStringLiteral("date")).toString(),
             shown ? QStringLiteral("2026年3月5日10时") : date);
}

void UpdateCheckTest::tip_no_holds_the_start_up_notice_only()
{
    registry().setValue(QStringLiteral("tip"), QStringLiteral("no"));
    server_->set_body(kNewer);
    update_check_thread();
    QTRY_VERIFY(!app_state().update_notice_text.isEmpty());
    QTest::qWait(50);
    QVERIFY(!QApplication::activeModalWidget());

    // The about window's link still opens it, once.
    AboutWindow about;
    about.show();
    int notices = 0;
    test::ModalDriver driver([&](QWidget* modal) {
        notices += qobject_cast<UpdateNoticeWindow*>(modal) != nullptr;
        modal->close();
    });
    about.on_about_link(QStringLiteral("检测升级"));
    QVERIFY(driver.done());
    QCOMPARE(notices, 1);
    QTest::qWait(50);
    QVERIFY(!QApplication::activeModalWidget());
    QCOMPARE(server_->requests(), 2);
}

void UpdateCheckTest::start_up_check_opens_the_notice()
{
    server_->set_body(kNewer);
    QString text;
    test::ModalDriver driver([&](QWidget* modal) {
        auto* notice = qobject_cast<UpdateNoticeWindow*>(modal);
        QVERIFY(notice);
        text = notice->ui()->超级编辑框1->toPlainText();
        QTest::mouseClick(notice->ui()->按钮1, Qt::LeftButton);
    });
    update_check_thread();  // returns before the reply has come
    QVERIFY(!driver.done());
    QTRY_VERIFY(driver.done());
    QCOMPARE(text,
             QStringLiteral(
                 "新版本号：1.2.6.3\n下载地址：\nhttp://example.invalid/setup.exe\n更新内容：\n修正打印"));
    QCOMPARE(registry().value(QStringLiteral("tip")).toString(), QStringLiteral("yes"));
}

void UpdateCheckTest::notice_window_stores_tip_data()
{
    QTest::addColumn<bool>("ticked");
    QTest::addColumn<QString>("tip");
    QTest::newRow("unticked") << false << "yes";
    QTest::newRow("ticked") << true << "no";
}

void UpdateCheckTest::notice_window_stores_tip()
{
    QFETCH(bool, ticked);
    QFETCH(QString, tip);
    format_update_notice(QStringLiteral("1.2.6.3"), QStringLiteral("u"), QStringLiteral("d"));
    UpdateNoticeWindow notice;
    QCOMPARE(notice.windowTitle(), QStringLiteral("新版本提示"));
    QCOMPARE(notice.size(), QSize(465, 287));
    QCOMPARE(notice.ui()->选择框1->text(), QStringLiteral("不在提示"));
    QCOMPARE(registry().value(QStringLiteral("date")).toString(), QStringLiteral("2026年3月5日10时"));
    notice.show();
    notice.ui()->选择框1->setChecked(ticked);
    QTest::mouseClick(notice.ui()->按钮1, Qt::LeftButton);
    QVERIFY(!notice.isVisible());
    QCOMPARE(registry().value(QStringLiteral("tip")).toString(), tip);
}

void UpdateCheckTest::notice_closed_by_title_bar_stores_nothing()
{
    UpdateNoticeWindow notice;
    notice.show();
    notice.ui()->选择框1->setChecked(true);
    notice.close();
    QVERIFY(!registry().contains(QStringLiteral("tip")));
}

void UpdateCheckTest::about_text()
{
    const QString text = build_about_text();
    QVERIFY(text.startsWith(QStringLiteral("</html><br><h4> ")));
    QVERIFY(text.contains(
        QStringLiteral("</h4><br><br> 软件版本：1.2.6.2          <a event=检测升级 >检测升级</a><br><br> ")));
    QVERIFY(text.contains(QStringLiteral("<br><br> 官方网站：<a href= http")));
    QVERIFY(text.endsWith(QStringLiteral("</font></html>")));
    // The five stored texts open: no empty piece between the fixed ones.
    QVERIFY(!text.contains(QStringLiteral("<h4> </h4>")));
    QVERIFY(!text.contains(QStringLiteral("<br><br> <br><br>")));
    QVERIFY(!text.contains(QStringLiteral("<font color=red></font>")));

    AboutWindow about;
    QCOMPARE(about.windowTitle(), QStringLiteral("关于本软件"));
    // The link is one that the label raises.
    QVERIFY(about.ui()->简单超文本框1->text().contains(QStringLiteral("<a href=\"event:检测升级\">")));
}

void UpdateCheckTest::about_link_without_network()
{
    server_.reset();  // nobody answers
    AboutWindow about;
    about.show();
    test::ScriptedDialogs dialogs;
    dialogs.expect(QStringLiteral("已经是最新版"));
    about.on_about_link(QStringLiteral("检测升级"));
    QCOMPARE(dialogs.boxes().size(), 1);
    QCOMPARE(dialogs.box(0).title, QStringLiteral("提示"));
    QCOMPARE(dialogs.box(0).icon, Icon::information);
    QCOMPARE(dialogs.box(0).owner.data(), &about);
}

void UpdateCheckTest::about_link_after_the_daily_rule()
{
    // The check shows the notice once by its own rule, and the link then opens it again.
    server_->set_body(kNewer);
    AboutWindow about;
    about.show();
    int notices = 0;
    std::unique_ptr<test::ModalDriver> second;
    auto close_notice = [&](QWidget* modal) {
        notices += qobject_cast<UpdateNoticeWindow*>(modal) != nullptr;
        modal->close();
    };
    test::ModalDriver first([&](QWidget* modal) {
        second = std::make_unique<test::ModalDriver>(close_notice);
        close_notice(modal);
    });
    about.on_about_link(QStringLiteral("检测升级"));
    QVERIFY(first.done());
    QVERIFY(second && second->done());
    QCOMPARE(notices, 2);
    QCOMPARE(server_->requests(), 1);
}

void UpdateCheckTest::about_link_other_text()
{
    server_->set_body(kNewer);
    AboutWindow about;
    test::ScriptedDialogs dialogs;
    about.on_about_link(QStringLiteral("官方网站"));
    QCOMPARE(server_->requests(), 0);
    QCOMPARE(dialogs.boxes().size(), 0);
}

void UpdateCheckTest::about_opens_from_navigation()
{
    register_about_window();
    bool seen = false;
    test::ModalDriver driver([&](QWidget* modal) {
        seen = qobject_cast<AboutWindow*>(modal) != nullptr;
        modal->close();
    });
    QVERIFY(open_destination(Destination::About, nullptr));
    QVERIFY(seen);
}

QTEST_MAIN(UpdateCheckTest)
#include "qtest_update_check.moc"
