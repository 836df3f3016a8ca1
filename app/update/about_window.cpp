/*
 * Assembles the about dialog's rich text from sealed texts opened at run time, the program version
 * and two links, and routes clicks on those links. The hypertext box's own markup uses an event
 * attribute, so as_qt_rich_text rewrites it into href targets with an "event:" prefix before the
 * label is given the text. open_link then splits clicks: prefixed targets go to on_about_link,
 * which runs the update check and reports its outcome, and any other target goes to the desktop's
 * URL handler. register_about_window hooks the dialog into navigation, shown modal.
 */
#include "app/update/about_window.h"

#include "ui_AboutWindow.h"

#include "app/shell/navigation.h"
#include "app/update/update_check.h"
#include "common/stored_secret.h"
#include "platform/text/text.h"
#include "platform/ui/dialogs.h"

#include <QDesktopServices>
#include <QRegularExpression>
#include <QUrl>

namespace wf {

namespace {

// The about texts are kept sealed (method 2), each beside its key.
const StoredSecret kHeading{"hhlMOVYbkjhvMLYKHOy4KxaLBNCIJft8Dh/UEC1e", "hd7Kq2x"};
const StoredSecret kLine1{"+laPGsUk7YcNREZOmlD0rJyaKCB4lx7tymazFIPO7Ub1EMTKuW6lyR7NIt7hWJPwmAFJ8wp3ATCBkAcW",
                          "L1mpQ8r"};
const StoredSecret kLine2{"NDQ3Hk5IHDyi/orMHVso9OjRBq6wkyb0LSYWpMSfbyKHnM0RDLsx/8lXW7Ajo6MtFOoAQfdZB09J28Jr",
                          "L2vz4Tn"};
const StoredSecret kLine3{"EqmV6zQ8rDvJNa+hyfZuWTiffOQt9NaKMQevVPO+YAnwgYw947+mw43U33AOKKUB4PEwSF4sEQC0",
                          "L3kw9Ys"};
const StoredSecret kClosing{"FZQSun+c8iWT8H95YUfIFwz4", "cLz5Wd3"};

const QString kWebAddress = QStringLiteral("http://www.wrenfold.example");
const QString kEventPrefix = QStringLiteral("event:");

// Each text is unsealed with the key stored beside it, and the resulting bytes are read as GBK.
QString opened(const StoredSecret& text) { return from_gbk(open_stored_secret(text.sealed, text.plain_key)); }

// The hypertext box names its event links <a event=NAME >; Qt's labels know only href.
QString as_qt_rich_text(QString text)
{
    // Event links go first, e.g. "<a event=检测升级 >" becomes "<a href=\"event:检测升级\">". The
    // rewritten href starts with a quote, which the plain-link pattern's capture excludes, so the
    // second replace leaves it alone.
    static const QRegularExpression event_link(QStringLiteral("<a\\s+event=([^\\s>]+)\\s*>"));
    text.replace(event_link, QStringLiteral("<a href=\"") + kEventPrefix + QStringLiteral("\\1\">"));
    // Unquoted href values are quoted: "<a href= X >" becomes "<a href=\"X\">", with the spaces
    // around X dropped.
    static const QRegularExpression plain_link(QStringLiteral("<a\\s+href=\\s*([^\\s\">]+)\\s*>"));
    text.replace(plain_link, QStringLiteral("<a href=\"\\1\">"));
    return text;
}

}  // namespace

void register_about_window()
{
    set_opener(Destination::About, [](QWidget* owner) {
        AboutWindow window(owner);
        window.exec();
    });
}

QString build_about_text()
{
    // The event link's name here must equal the text that on_about_link tests, or clicking it does
    // nothing. The web address is both the link target and its visible text.
    return QStringLiteral("</html><br><h4> ") + opened(kHeading) +
           QStringLiteral("</h4><br><br> 软件版本：") + program_version() +
           QStringLiteral("          <a event=检测升级 >检测升级</a><br><br> ") + opened(kLine1) +
           QStringLiteral("<br><br> ") + opened(kLine2) + QStringLiteral("<br><br> ") + opened(kLine3) +
           QStringLiteral("<br><br> 官方网站：<a href= ") + kWebAddress + QStringLiteral(" >") + kWebAddress +
           QStringLiteral(" </a><br><br> <font color=red>") + opened(kClosing) +
           QStringLiteral("</font></html>");
}

AboutWindow::AboutWindow(QWidget* owner) : QDialog(owner), ui_(std::make_unique<Ui::AboutWindow>())
{
    ui_->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // With this off, every click reaches linkActivated and so open_link. Otherwise the label would
    // hand hrefs to the system itself, "event:" ones included.
    ui_->简单超文本框1->setOpenExternalLinks(false);
    ui_->简单超文本框1->setText(as_qt_rich_text(build_about_text()));
    connect(ui_->简单超文本框1, &QLabel::linkActivated, this, &AboutWindow::open_link);
}

AboutWindow::~AboutWindow() = default;

void AboutWindow::open_link(const QString& target)
{
    // "event:检测升级" becomes "检测升级" after the prefix is cut off.
    if (target.startsWith(kEventPrefix)) {
        on_about_link(target.mid(kEventPrefix.size()));
        return;
    }
    QDesktopServices::openUrl(QUrl(target));
}

void AboutWindow::on_about_link(const QString& link)
{
    if (link != QStringLiteral("检测升级")) return;
    // The check only ever changes this to no_answer, which tells the two failure messages apart. 1
    // means a newer version exists and 0 means none; any other result is a failure.
    ServerAnswer answer = ServerAnswer::answered;
    const int result = check_for_update(&answer);
    if (result == 1) {
        open_update_notice();
        return;
    }
    if (result == 0) {
        show_message(this, QStringLiteral("已经是最新版"), QStringLiteral("提示"), Icon::information);
        return;
    }
    // A check that could not ask is no news that the version is the newest.
    show_message(this,
                 answer == ServerAnswer::no_answer
                     ? QStringLiteral("检测升级失败：没有收到升级服务器的应答，请检查网络后再试。")
                     : QStringLiteral("检测升级失败：升级服务器的应答不是有效的版本信息。"),
                 QStringLiteral("错误"), Icon::error);
}

}  // namespace wf
