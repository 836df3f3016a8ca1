#include "app/update/update_check.h"
#include "app/shell/startup.h"

#include "app/shell/app_state.h"
#include "app/shell/clock.h"
#include "app/update/json_object.h"
#include "app/update/update_notice_window.h"
#include "common/ini.h"
#include "common/run_directory.h"
#include "platform/text/text.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSettings>
#include <QStringDecoder>
#include <QStringList>
#include <QTimer>

namespace wf {

namespace {

const QString kProgramVersion = QStringLiteral("1.2.6.2");
// No server answers here until the shop names its own in cfg.data.
const QString kDefaultUpdateServer = QStringLiteral("http://update.wrenfold.example");

constexpr int kDefaultTimeoutMs = 15000;
// A version reply is a few hundred bytes; anything far beyond that is no version reply.
constexpr qint64 kDefaultMaxReplyBytes = 256 * 1024;

int g_timeout_ms = kDefaultTimeoutMs;
qint64 g_max_reply_bytes = kDefaultMaxReplyBytes;
bool g_enabled = true;

QStringList version_parts(const QString& version)
{
    QStringList parts = version.split(u'.');
    if (!parts.isEmpty() && parts.last().isEmpty()) parts.removeLast();
    return parts;
}

// One GET of the update URL. It deletes itself once done has run.
class UpdateFetch : public QObject {
public:
    // Owned by the application, so a request still pending at exit goes with it.
    UpdateFetch(const QUrl& url, std::function<void(const UpdateReply&)> done)
        : QObject(QCoreApplication::instance()), done_(std::move(done))
    {
        QNetworkRequest request(url);
        request.setRawHeader("Accept", "*/*");
        request.setHeader(QNetworkRequest::UserAgentHeader,
                          QStringLiteral("Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)"));
        request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
        // Only the configured server answers: a redirect elsewhere ends the request.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             QNetworkRequest::SameOriginRedirectPolicy);
        request.setMaximumRedirectsAllowed(3);
        reply_ = manager_.get(request);
        reply_->setReadBufferSize(g_max_reply_bytes + 1);  // memory stays bounded however much comes
        connect(reply_, &QIODevice::readyRead, this, &UpdateFetch::read_some);
        connect(reply_, &QNetworkReply::finished, this, &UpdateFetch::finish);
        deadline_.setSingleShot(true);
        connect(&deadline_, &QTimer::timeout, this, [this] { give_up(ServerAnswer::no_answer); });
        deadline_.start(g_timeout_ms);
    }

    ~UpdateFetch() override
    {
        // At exit the pending request goes without calling anybody back.
        finished_ = true;
        if (reply_) reply_->disconnect(this);
    }

private:
    void read_some()
    {
        if (finished_ || !reply_) return;
        body_ += reply_->read(g_max_reply_bytes + 1 - body_.size());
        if (body_.size() > g_max_reply_bytes) give_up(ServerAnswer::bad_reply);
    }

    void give_up(ServerAnswer why)
    {
        failed_ = true;
        answer_ = why;
        if (reply_) reply_->abort();  // finishes the reply
        finish();
    }

    void finish()
    {
        if (finished_) return;
        // What came with the end is read first; past the limit that gives up, which finishes.
        if (reply_ && !failed_) read_some();
        if (finished_) return;
        finished_ = true;
        deadline_.stop();
        if (reply_) {
            if (!failed_) judge_reply();
            reply_->disconnect(this);
            reply_->deleteLater();
            reply_ = nullptr;
        }
        UpdateReply result;
        result.answer = failed_ ? answer_ : ServerAnswer::answered;
        if (!failed_) result.body = body_;
        auto done = std::move(done_);
        deleteLater();
        if (done) done(result);
    }

    // A reply that came to its end: a status line means the server did answer, and anything
    // but success (an error status, a redirect to another address) is no version reply.
    void judge_reply()
    {
        const QVariant status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        const bool success = status.toInt() >= 200 && status.toInt() <= 299;
        if (reply_->error() == QNetworkReply::NoError && success) return;
        failed_ = true;
        answer_ = status.isValid() ? ServerAnswer::bad_reply : ServerAnswer::no_answer;
    }

    QNetworkAccessManager manager_;
    QNetworkReply* reply_ = nullptr;
    QTimer deadline_;
    QByteArray body_;
    std::function<void(const UpdateReply&)> done_;
    ServerAnswer answer_ = ServerAnswer::no_answer;
    bool failed_ = false;
    bool finished_ = false;
};

// JSON travels as UTF-8; a reply that is no UTF-8 is read as GBK, the shop's own code page.
QString reply_text(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    return utf8.hasError() ? from_gbk(bytes) : text;
}

// The busy cursor while the about window's check waits for its reply.
class BusyCursor {
public:
    BusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QGuiApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

}  // namespace

QString program_version() { return kProgramVersion; }

QString update_server_address()
{
    const QString address = ini_read_string(run_path(QStringLiteral("cfg.data")), QStringLiteral("SET"),
                                            QStringLiteral("update_server"));
    return address.isEmpty() ? kDefaultUpdateServer : address;
}

QUrl update_url()
{
    const QUrl url(update_server_address() + QStringLiteral("/plenko/versions.php?v=") + program_version());
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) ||
        url.host().isEmpty())
        return QUrl();
    return url;
}

void set_update_check_limits(int timeout_ms, qint64 max_reply_bytes)
{
    g_timeout_ms = timeout_ms > 0 ? timeout_ms : kDefaultTimeoutMs;
    g_max_reply_bytes = max_reply_bytes > 0 ? max_reply_bytes : kDefaultMaxReplyBytes;
}

void set_update_check_enabled(bool enabled) { g_enabled = enabled; }

QByteArray cut_html_fragment(const QByteArray& reply)
{
    const qsizetype at = reply.indexOf("<html>");
    if (at < 0) return reply;
    QByteArray text = reply;
    text.remove(at, 200);
    return text;
}

int compare_versions(const QString& remote, const QString& program)
{
    const QStringList theirs = version_parts(remote);
    const QStringList ours = version_parts(program);
    if (theirs.size() < 4 || ours.size() < 4) return -1;
    for (qsizetype i = 0; i < theirs.size(); ++i) {
        const int a = text_to_int(theirs[i]);
        const int b = i < ours.size() ? text_to_int(ours[i]) : 0;
        if (a > b) return 1;
        if (a < b) return 0;
    }
    return 0;
}

void format_update_notice(const QString& versions, const QString& url, const QString& description)
{
    app_state().update_notice_text = QStringLiteral("新版本号：") + versions +
                                     QStringLiteral("\r\n下载地址：\r\n") + url +
                                     QStringLiteral("\r\n更新内容：\r\n") + description;
}

void show_update_notice(NoticeMode mode)
{
    QSettings registry(QStringLiteral("plenko"), QStringLiteral("tip"));
    const QString date = registry.value(QStringLiteral("date")).toString();
    const QString tip = registry.value(QStringLiteral("tip")).toString();
    if (tip == QLatin1String("no")) return;
    if (shell_now() - text_to_datetime(date) < 1 - 0.0000001) return;
    open_update_notice(mode);
}

void open_update_notice(NoticeMode mode)
{
    static QPointer<UpdateNoticeWindow> open_notice;
    // One closed by 确定 may still wait for its deletion: that one is no longer open.
    if (open_notice && open_notice->isVisible()) {
        if (mode == NoticeMode::beside || open_notice->isModal()) return;
        // Left open beside the windows it would stand behind the modal window that asks now.
        delete open_notice.data();
    }
    if (mode == NoticeMode::beside) {
        auto* notice = new UpdateNoticeWindow;
        notice->setAttribute(Qt::WA_DeleteOnClose);
        // The reply may come while the user types in another window (the password at login):
        // the keys stay there instead of pressing the notice's default button unseen.
        notice->setAttribute(Qt::WA_ShowWithoutActivating);
        // Beside the login window, not over it: both stay wholly in view. Above the program's
        // window, also once the maximised main window has opened; closing the program window
        // ends the program, the notice with it.
        place_notice_beside_windows(notice);
        keep_above_program_window(notice);
        open_notice = notice;
        notice->show();
        return;
    }
    UpdateNoticeWindow notice;
    open_notice = &notice;
    notice.exec();
}

int evaluate_update_reply(const QByteArray& body, NoticeMode mode)
{
    JsonObject json;
    const QString program = program_version();
    QByteArray text = body;
    const qsizetype zero = text.indexOf('\0');
    if (zero >= 0) text.truncate(zero);
    json.load(reply_text(cut_html_fragment(text)));
    const QString versions = json.get_text(QStringLiteral("versions"));
    const QString url = json.get_text(QStringLiteral("url"));
    const QString description = json.get_text(QStringLiteral("description"));
    const int result = compare_versions(versions, program);
    if (result == 1) {
        format_update_notice(versions, url, description);
        show_update_notice(mode);
    }
    return result;
}

void fetch_update_reply(std::function<void(const UpdateReply& reply)> done)
{
    const QUrl url = g_enabled ? update_url() : QUrl();
    if (url.isEmpty()) {
        done(UpdateReply{});
        return;
    }
    new UpdateFetch(url, std::move(done));
}

int check_for_update(ServerAnswer* answer)
{
    UpdateReply reply;
    {
        BusyCursor busy;
        bool arrived = false;
        QEventLoop loop;
        fetch_update_reply([&](const UpdateReply& outcome) {
            reply = outcome;
            arrived = true;
            loop.quit();
        });
        // Only the network is served meanwhile, so no second click starts a second check.
        if (!arrived) loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    const int result = evaluate_update_reply(reply.body);
    if (answer) {
        // A reply that names no usable version answers nothing either.
        *answer = result == -1 && reply.answer == ServerAnswer::answered ? ServerAnswer::bad_reply
                                                                          : reply.answer;
    }
    return result;
}

void register_update_check() { set_startup_check(update_check_thread); }

void update_check_thread()
{
    fetch_update_reply([](const UpdateReply& reply) {
        // Outside the network's signal, which is still running on the reply.
        QTimer::singleShot(0, QCoreApplication::instance(),
                           [body = reply.body] { evaluate_update_reply(body, NoticeMode::beside); });
    });
}

}  // namespace wf
