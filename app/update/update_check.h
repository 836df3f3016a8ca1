#pragma once
// The update check: asks the update server for the newest version, compares it with the
// program's own, and when the server names a newer one writes the notice text and shows the
// new-version notice (at most once a day, never after "不在提示").
//
// The request goes through Qt Network without blocking: at start-up the reply is handled when
// it arrives, on the GUI thread, where every window lives, and the notice then opens beside the
// other windows without holding them up. The reply is data only: it is cut to a size limit, read
// as JSON and never run, and a request that takes too long is given up. Only the configured
// server answers: a redirect to another address is not followed.
#include <QByteArray>
#include <QString>
#include <QUrl>

#include <functional>

namespace wf {

// The product version of the main program.
QString program_version();

// The update server's address: cfg.data, section SET, key update_server; the built-in default
// when the key is missing or empty.
QString update_server_address();
// The address followed by "/plenko/versions.php?v=" and the program version; an empty URL when
// the address is no http or https address.
QUrl update_url();

// The longest reply that is read (bytes) and how long a request may take (ms); tests shorten
// them. Zero or less restores the default.
void set_update_check_limits(int timeout_ms, qint64 max_reply_bytes);

// Whether the check may send its request (on unless switched off). Switched off, the check
// sends nothing and ends as if no server had answered: the tests that run the start-up.
void set_update_check_enabled(bool enabled);

// When the reply contains "<html>", the 200 bytes from its first occurrence (or all of the rest
// when fewer follow) are removed; the text before and after stays.
QByteArray cut_html_fragment(const QByteArray& reply);

// 1 when remote is newer than program, 0 when it is the same or older, -1 when either has
// fewer than four parts. Parts are split at "." (an empty part at the end does not count) and
// compared as integers from their leading digits; a part that the program version lacks counts
// as 0.
int compare_versions(const QString& remote, const QString& program);

// Sets the notice text: "新版本号：" + versions + "\r\n下载地址：\r\n" + url + "\r\n更新内容：\r\n"
// + description.
void format_update_notice(const QString& versions, const QString& url, const QString& description);

// How the notice opens: modal, the calling code waiting until it is closed (the about window's
// link), or beside the other windows, which stay usable, without taking the keyboard from the
// window in use (the start-up check, whose reply may come at any moment); that one stays above
// the program's window (the login window, then the main window) and ends with the program.
enum class NoticeMode { modal, beside };

// Opens the new-version notice without an owner, unless the registry says "no" or it was shown
// less than a day ago (by the shell clock), or it is open already.
void show_update_notice(NoticeMode mode = NoticeMode::modal);
// Opens the notice unless it is open already (no rules). A modal request while the notice stands
// open beside the windows closes that one and opens it modal, so that it is not left behind the
// window that asked.
void open_update_notice(NoticeMode mode = NoticeMode::modal);

// Steps after the request: the reply body (up to its first zero byte, the HTML fragment cut)
// read as JSON, versions compared and, when newer, the notice text written and the notice
// shown. Returns the comparison's result.
int evaluate_update_reply(const QByteArray& body, NoticeMode mode = NoticeMode::modal);

// How the update server took a request.
enum class ServerAnswer {
    answered,   // a reply came; its reader judges what it says
    no_answer,  // no connection, no whole reply in time, no usable address, or the check is off
    bad_reply,  // the server replied, but not with a reply to read: an HTTP error status, a
                // redirect to another address, or a reply longer than the limit
};
struct UpdateReply {
    ServerAnswer answer = ServerAnswer::no_answer;
    QByteArray body;  // only with answered
};

// GETs the update URL without blocking; done receives the outcome, at once when there is no URL
// or the check is switched off. done runs on the calling thread, from its event loop.
void fetch_update_reply(std::function<void(const UpdateReply& reply)> done);

// The whole check, waiting for the reply under a busy cursor (user input is held back
// meanwhile): the about window's link. With -1, *answer (when given) tells why: no_answer, or
// bad_reply for a reply that could not be used, also one that is no version reply; with 0 and 1
// it is answered.
int check_for_update(ServerAnswer* answer = nullptr);
// The check at start-up: starts the request and returns at once; the reply is evaluated when
// it arrives and a newer version opens the notice beside the other windows. A failed check
// shows nothing.
void update_check_thread();

// Has run_startup start update_check_thread once the login window is up.
void register_update_check();

}  // namespace wf
