// The update check against a small HTTP server on 127.0.0.1 that the test runs: versions newer,
// the same, older or short, an HTML fragment after the reply, no server, garbage, a reply far too
// long, a server that never answers, error statuses and redirects, a reply whose last bytes come
// with its end. Then the notice's once-a-day rule and "不在提示" with the shell clock and a
// registry in a throwaway folder, the notice window beside the other windows at start, and the
// about window: its busy cursor and what it says when the check fails.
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
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QPointer>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <optional>

using namespace wf;

namespace {

const QByteArray kNewer =
    R"({"versions":"1.2.6.3","url":"http://example.invalid/setup.exe","description":"修正打印"})";

// Answers every GET with one HTTP/1.0 reply: the body, or nothing at all when silent. A whole
// reply (status line, headers and body) can be given instead, for a path or for every path, and
// its last bytes can be held back to come a moment later together with the end of the reply.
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
    // An empty path: every path without a reply of its own.
    void set_reply(const QByteArray& path, const QByteArray& reply) { replies_[path] = reply; }
    void set_held_back(int bytes) { held_back_ = bytes; }
    const QByteArray& last_request() const { return request_; }
    int requests() const { return requests_; }
    // The cursor the program showed when the request came.
    std::optional<Qt::CursorShape> cursor_at_request() const { return cursor_; }

private:
    void serve(QTcpSocket* socket)
    {
        QByteArray& buffer = pending_[socket];
        buffer += socket->readAll();
        if (!buffer.contains("\r\n\r\n")) return;
        request_ = buffer;
        ++requests_;
        buffer.clear();
        const QCursor* cursor = QGuiApplication::overrideCursor();
        cursor_ = cursor ? std::optional(cursor->shape()) : std::nullopt;
        if (silent_) return;
        const QByteArray path = request_.split(' ').value(1);
        QByteArray reply = replies_.value(path, replies_.value(QByteArray()));
        if (reply.isEmpty())
            reply = "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
                    QByteArray::number(body_.size()) + "\r\n\r\n" + body_;
        if (held_back_ <= 0) {
            socket->write(reply);
            // A reply with its length is left for the program to close, as a server that lingers
            // does. Closed at once, the close can reach Qt's HTTP client before it has taken in the
            // reply, and it then sends the request again on a new connection: a second request
            // that depends only on timing. A reply without a length ends with the connection.
            if (!has_length(reply)) socket->disconnectFromHost();
            return;
        }
        socket->write(reply.chopped(held_back_));
        socket->flush();
        QTimer::singleShot(100, socket, [socket, tail = reply.right(held_back_)] {
            socket->write(tail);
            socket->disconnectFromHost();
        });
    }

    static bool has_length(const QByteArray& reply)
    {
        const QByteArray head = reply.left(reply.indexOf("\r\n\r\n") + 2).toLower();
        return head.contains("\r\ncontent-length:");
    }

    QTcpServer server_;
    QByteArray body_;
    bool silent_ = false;
    QByteArray request_;
    int requests_ = 0;
    QHash<QTcpSocket*, QByteArray> pending_;
    QHash<QByteArray, QByteArray> replies_;
    int held_back_ = 0;
    std::optional<Qt::CursorShape> cursor_;
};

QSettings registry() { return QSettings(QStringLiteral("plenko"), QStringLiteral("tip")); }

const QByteArray kVersionPath = "/plenko/versions.php?v=1.2.6.2";

QByteArray http_reply(const QByteArray& status_and_headers, const QByteArray& body)
{
    return "HTTP/1.0 " + status_and_headers + "\r\n\r\n" + body;
}

// The body as "Content-Encoding: deflate" sends it (zlib's format: qCompress without its length).
QByteArray deflated(const QByteArray& data) { return qCompress(data).mid(4); }

// One chunk of a reply in chunks; the empty one ends the reply.
QByteArray chunk(const QByteArray& data)
{
    return QByteArray::number(data.size(), 16) + "\r\n" + data + "\r\n";
}

QList<UpdateNoticeWindow*> notices_open()
{
    QList<UpdateNoticeWindow*> open;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* notice = qobject_cast<UpdateNoticeWindow*>(w); notice && notice->isVisible())
            open.append(notice);
    return open;
}

// A window the user works in while the start-up check runs (the login window): a name box and
// a button that counts its clicks.
struct WorkWindow : QWidget {
    WorkWindow()
    {
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(&name);
        layout->addWidget(&button);
        QObject::connect(&button, &QPushButton::clicked, [this] { ++clicks; });
        resize(300, 120);
    }
    QLineEdit name;
    QPushButton button{QStringLiteral("登录")};
    int clicks = 0;
};

}  // namespace

// How a ServerAnswer shows in failure messages.
namespace QTest {
template <>
char* toString(const ServerAnswer& answer)
{
    switch (answer) {
    case ServerAnswer::answered: return qstrdup("answered");
    case ServerAnswer::no_answer: return qstrdup("no_answer");
    case ServerAnswer::bad_reply: return qstrdup("bad_reply");
    }
    return qstrdup("?");
}
}  // namespace QTest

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
    void server_replies_data();
    void server_replies();
    void last_bytes_with_the_end_data();
    void last_bytes_with_the_end();
    void request_names_the_program_version();
    void unusable_server_address();
    void silent_server_times_out();
    void switched_off_sends_nothing();
    void one_day_rule_data();
    void one_day_rule();
    void tip_no_holds_the_start_up_notice_only();
    void start_up_notice_leaves_the_other_windows_usable();
    void notice_window_stores_tip_data();
    void notice_window_stores_tip();
    void notice_closed_by_title_bar_stores_nothing();
    void about_text();
    void about_link_answers_data();
    void about_link_answers();
    void about_link_after_the_daily_rule();
    void about_link_while_the_start_up_notice_is_open();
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
    // A notice left open beside the windows goes with its test.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<UpdateNoticeWindow*>(w)) delete w;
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
    // Every reply here is a 200; a result of -1 means a reply that names no usable version.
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
    ServerAnswer answer = ServerAnswer::no_answer;
    QCOMPARE(check_for_update(&answer), result);
    QCOMPARE(answer, result == -1 ? ServerAnswer::bad_reply : ServerAnswer::answered);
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

void UpdateCheckTest::server_replies_data()
{
    // OTHER stands for a second server, which holds a newer version.
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("result");
    QTest::addColumn<ServerAnswer>("answer");
    QTest::addColumn<int>("requests");  // to this server: at least one, at most this many
    QTest::newRow("not found, with a version in its body")
        << http_reply("404 Not Found\r\nContent-Length: " + QByteArray::number(kNewer.size()), kNewer) << -1
        << ServerAnswer::bad_reply << 1;
    // Each with its length, so that the server never closes first and Qt's client never sends a
    // request again (see LocalHttpServer::serve): the counts are exact.
    QTest::newRow("server error") << http_reply("500 Internal Server Error\r\nContent-Length: 4", "oops") << -1
                                  << ServerAnswer::bad_reply << 1;
    QTest::newRow("redirect to another server")
        << http_reply("302 Found\r\nLocation: OTHER" + kVersionPath + "\r\nContent-Length: 0", {}) << -1
        << ServerAnswer::bad_reply << 1;
    QTest::newRow("redirect to another scheme")
        << http_reply("301 Moved Permanently\r\nLocation: https://127.0.0.1/x\r\nContent-Length: 0", {})
        << -1 << ServerAnswer::bad_reply << 1;
    QTest::newRow("redirect on the same server")
        << http_reply("302 Found\r\nLocation: /plenko/new.php\r\nContent-Length: 0", {}) << 1
        << ServerAnswer::answered << 2;
    QTest::newRow("redirect to itself, endlessly")
        << http_reply("302 Found\r\nLocation: " + kVersionPath + "\r\nContent-Length: 0", {}) << -1
        << ServerAnswer::bad_reply << 5;
}

void UpdateCheckTest::server_replies()
{
    QFETCH(QByteArray, reply);
    QFETCH(int, result);
    QFETCH(ServerAnswer, answer);
    QFETCH(int, requests);
    registry().setValue(QStringLiteral("tip"), QStringLiteral("no"));
    LocalHttpServer other;
    QVERIFY(other.listen());
    other.set_body(kNewer);
    server_->set_reply(kVersionPath, reply.replace("OTHER", other.address().toLatin1()));
    server_->set_body(kNewer);  // every other path
    ServerAnswer got = ServerAnswer::answered;
    QCOMPARE(check_for_update(&got), result);
    QCOMPARE(got, answer);
    QVERIFY2(server_->requests() >= 1 && server_->requests() <= requests,
             qPrintable(QString::number(server_->requests())));
    QCOMPARE(other.requests(), 0);
    // What the start-up check is handed: no body from a reply that is no answer, so a version
    // in an error page opens no notice.
    UpdateReply fetched;
    bool done = false;
    fetch_update_reply([&](const UpdateReply& r) {
        fetched = r;
        done = true;
    });
    QTRY_VERIFY(done);
    QCOMPARE(fetched.answer, answer);
    if (answer != ServerAnswer::answered) QVERIFY(fetched.body.isEmpty());
    QCOMPARE(other.requests(), 0);
}

void UpdateCheckTest::last_bytes_with_the_end_data()
{
    // The reply comes in two writes: all but its last bytes, and 100 ms later those bytes
    // together with the end of the connection (and with it of a reply without a length).
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("held_back");
    const QByteArray zipped = deflated(kNewer);
    const QByteArray length = "Content-Length: ";
    QTest::newRow("with its length")
        << http_reply("200 OK\r\n" + length + QByteArray::number(kNewer.size()), kNewer) << 8;
    QTest::newRow("to the end of the connection") << http_reply("200 OK", kNewer) << 8;
    QTest::newRow("one byte") << http_reply("200 OK", kNewer) << 1;
    // HTTP/1.1 in chunks: the last chunk comes with the empty chunk that ends the reply.
    const qsizetype third = kNewer.size() / 3;
    const QByteArray last_chunks = chunk(kNewer.mid(2 * third)) + chunk({});
    QTest::newRow("in chunks") << "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" +
                                      chunk(kNewer.left(third)) + chunk(kNewer.mid(third, third)) + last_chunks
                               << int(last_chunks.size());
    QTest::newRow("compressed, with its length")
        << http_reply("200 OK\r\nContent-Encoding: deflate\r\n" + length + QByteArray::number(zipped.size()),
                      zipped)
        << 12;
    QTest::newRow("compressed, to the end of the connection")
        << http_reply("200 OK\r\nContent-Encoding: deflate", zipped) << 12;
}

void UpdateCheckTest::last_bytes_with_the_end()
{
    QFETCH(QByteArray, reply);
    QFETCH(int, held_back);
    registry().setValue(QStringLiteral("tip"), QStringLiteral("no"));
    server_->set_reply({}, reply);
    server_->set_held_back(held_back);
    UpdateReply fetched;
    bool done = false;
    fetch_update_reply([&](const UpdateReply& r) {
        fetched = r;
        done = true;
    });
    QTRY_VERIFY(done);
    QCOMPARE(fetched.answer, ServerAnswer::answered);
    QCOMPARE(fetched.body, kNewer);
    // And the whole check reads it.
    QCOMPARE(check_for_update(), 1);
    QCOMPARE(app_state().update_notice_text,
             QStringLiteral("新版本号：1.2.6.3\r\n下载地址：\r\nhttp://example.invalid/setup.exe\r\n更新内容：\r\n修正打印"));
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
        ServerAnswer answer = ServerAnswer::answered;
        QCOMPARE(check_for_update(&answer), -1);
        QCOMPARE(answer, ServerAnswer::no_answer);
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
    ServerAnswer answer = ServerAnswer::answered;
    QCOMPARE(check_for_update(&answer), -1);
    QCOMPARE(answer, ServerAnswer::no_answer);
    QVERIFY(clock.elapsed() < 5000);
    QCOMPARE(server_->requests(), 1);
}

void UpdateCheckTest::switched_off_sends_nothing()
{
    server_->set_body(kNewer);
    set_update_check_enabled(false);
    bool done = false;
    fetch_update_reply([&done](const UpdateReply& reply) {
        done = reply.answer == ServerAnswer::no_answer && reply.body.isEmpty();
    });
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
    fetch_update_reply([&reply](const UpdateReply& r) { reply = r.body; });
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
    QVERIFY(notices_open().isEmpty());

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

void UpdateCheckTest::start_up_notice_leaves_the_other_windows_usable()
{
    WorkWindow work;
    work.show();
    QVERIFY(QTest::qWaitForWindowActive(&work));
    work.name.setFocus();
    server_->set_body(kNewer);
    update_check_thread();  // returns before the reply has come
    QVERIFY(notices_open().isEmpty());
    QTRY_COMPARE(notices_open().size(), 1);
    QPointer<UpdateNoticeWindow> notice = notices_open().first();
    QCOMPARE(notice->ui()->超级编辑框1->toPlainText(),
             QStringLiteral(
                 "新版本号：1.2.6.3\n下载地址：\nhttp://example.invalid/setup.exe\n更新内容：\n修正打印"));
    // Beside the other windows: nothing modal, and what the user types and clicks in the window
    // in use still reaches it (through the window system, where a modal window would hold it
    // back). The offscreen platform activates every window it shows, so that the notice does
    // not take the keyboard on showing is not seen here.
    QVERIFY(!notice->isModal());
    QVERIFY(!QApplication::activeModalWidget());
    QTest::keyClick(work.windowHandle(), Qt::Key_A);
    QTest::keyClick(work.windowHandle(), Qt::Key_Return);
    QCOMPARE(work.name.text(), QStringLiteral("a"));
    QTest::mouseClick(work.windowHandle(), Qt::LeftButton, {}, work.button.geometry().center());
    QCOMPARE(work.clicks, 1);
    QVERIFY(notice->isVisible());
    QVERIFY(!registry().contains(QStringLiteral("tip")));

    // 确定 stores the check box and the notice goes.
    QTest::mouseClick(notice->ui()->按钮1, Qt::LeftButton);
    QCOMPARE(registry().value(QStringLiteral("tip")).toString(), QStringLiteral("yes"));
    QTRY_VERIFY(!notice);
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

void UpdateCheckTest::about_link_answers_data()
{
    QTest::addColumn<QString>("server");  // none, silent, or the reply's body
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("title");
    QTest::addColumn<Icon>("icon");
    const QString no_answer = QStringLiteral("检测升级失败：没有收到升级服务器的应答，请检查网络后再试。");
    const QString bad_reply = QStringLiteral("检测升级失败：升级服务器的应答不是有效的版本信息。");
    const QString error = QStringLiteral("错误");
    QTest::newRow("same version") << R"({"versions":"1.2.6.2","url":"u","description":"d"})"
                                  << QStringLiteral("已经是最新版") << QStringLiteral("提示") << Icon::information;
    QTest::newRow("older version") << R"({"versions":"1.2.5.9","url":"u","description":"d"})"
                                   << QStringLiteral("已经是最新版") << QStringLiteral("提示") << Icon::information;
    QTest::newRow("no server") << "none" << no_answer << error << Icon::error;
    QTest::newRow("server that never answers") << "silent" << no_answer << error << Icon::error;
    QTest::newRow("no JSON") << "<html><body>Bad Gateway</body></html>" << bad_reply << error << Icon::error;
    QTest::newRow("three-part version") << R"({"versions":"1.2.7","url":"u","description":"d"})" << bad_reply
                                        << error << Icon::error;
    // An error status is no answer, whatever its body says: no notice opens.
    QTest::newRow("not found, a newer version in its body")
        << QString::fromLatin1(http_reply("404 Not Found\r\nContent-Length: " + QByteArray::number(kNewer.size()),
                                          kNewer))
        << bad_reply << error << Icon::error;
    QTest::newRow("server error, a newer version in its body")
        << QString::fromLatin1(http_reply("500 Internal Server Error\r\nContent-Type: application/json", kNewer))
        << bad_reply << error << Icon::error;
}

void UpdateCheckTest::about_link_answers()
{
    QFETCH(QString, server);
    QFETCH(QString, text);
    QFETCH(QString, title);
    QFETCH(Icon, icon);
    if (server == QLatin1String("none")) {
        server_.reset();  // nobody answers
    } else if (server == QLatin1String("silent")) {
        server_->set_silent(true);
        set_update_check_limits(300, 0);
    } else if (server.startsWith(QLatin1String("HTTP/"))) {
        server_->set_reply({}, server.toLatin1());  // a whole reply, status line and all
    } else {
        server_->set_body(server.toUtf8());
    }
    AboutWindow about;
    about.show();
    test::ScriptedDialogs dialogs;
    dialogs.expect(text);
    about.on_about_link(QStringLiteral("检测升级"));
    QCOMPARE(dialogs.boxes().size(), 1);
    QCOMPARE(dialogs.box(0).title, title);
    QCOMPARE(dialogs.box(0).icon, icon);
    QCOMPARE(dialogs.box(0).owner.data(), &about);
    // A busy cursor while the check waited, and none once it has answered.
    if (server_) QCOMPARE(server_->cursor_at_request(), std::optional(Qt::WaitCursor));
    QVERIFY(!QGuiApplication::overrideCursor());
    QVERIFY(notices_open().isEmpty());
    QVERIFY(app_state().update_notice_text.isEmpty());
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
        QVERIFY(!QGuiApplication::overrideCursor());  // the busy cursor went with the wait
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

void UpdateCheckTest::about_link_while_the_start_up_notice_is_open()
{
    // The start-up notice still stands beside the windows when the user asks again: the notice
    // comes up modal, not left behind the about window, and once closed none is left.
    server_->set_body(kNewer);
    update_check_thread();
    QTRY_COMPARE(notices_open().size(), 1);
    QPointer<UpdateNoticeWindow> beside = notices_open().first();
    AboutWindow about;
    about.show();
    bool modal_notice = false;
    test::ModalDriver driver([&](QWidget* modal) {
        modal_notice = qobject_cast<UpdateNoticeWindow*>(modal) != nullptr;
        modal->close();
    });
    about.on_about_link(QStringLiteral("检测升级"));
    QVERIFY(driver.done());
    QVERIFY(modal_notice);
    QVERIFY(!beside);
    QVERIFY(notices_open().isEmpty());
    QCOMPARE(server_->requests(), 2);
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
