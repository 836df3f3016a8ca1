// The start-up notice beside the login window, on a laptop's 1366 × 768 screen (the offscreen
// platform given that screen and window frames): both wholly in view, neither covering the
// other; after the login it stands above the main window, where it stood. And where the notice
// goes on other screens: beside the window when there is room, else covering as little of it as
// any place on the screen could.
#include "app/shell/login_window.h"
#include "app/shell/main_window.h"
#include "app/update/update_check.h"
#include "app/update/update_notice_window.h"
#include "common/ini.h"
#include "common/run_directory.h"
#include "tests/support/test_run_dir.h"
#include "tests/support/test_shop.h"
#include "ui_LoginWindow.h"

#include <QApplication>
#include <QFile>
#include <QScreen>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QWindow>
#include <QtTest>

#include <QPointer>

#include <memory>

using namespace wf;

namespace {

const QSize kLaptop(1366, 768);

// Answers every request with a newer version.
class NewerVersionServer : public QObject {
public:
    NewerVersionServer()
    {
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                socket->setParent(this);
                connect(socket, &QTcpSocket::readyRead, this, [socket] {
                    if (!socket->readAll().contains("\r\n\r\n")) return;
                    const QByteArray body =
                        R"({"versions":"1.2.6.3","url":"http://example.invalid/setup.exe","description":"修正打印"})";
                    socket->write("HTTP/1.0 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) +
                                  "\r\n\r\n" + body);
                    socket->disconnectFromHost();
                });
            }
        });
    }
    bool listen() { return server_.listen(QHostAddress::LocalHost, 0); }
    QString address() const { return QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort()); }

private:
    QTcpServer server_;
};

// A newer version on offer at start: the notice's settings in a folder of the test's own, and the
// run directory's cfg.data pointing the check at a server that answers with that version.
struct NewerVersionAtStart {
    QTemporaryDir registry_dir;
    NewerVersionServer server;

    bool set_up()
    {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, registry_dir.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, registry_dir.path());
        return server.listen() && ini_write_string(run_path(QStringLiteral("cfg.data")), QStringLiteral("SET"),
                                                   QStringLiteral("update_server"), server.address());
    }
};

UpdateNoticeWindow* open_notice()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* n = qobject_cast<UpdateNoticeWindow*>(w); n && n->isVisible()) return n;
    return nullptr;
}

// The program's start: the login window on screen, the update check run, its notice on screen.
void start_with_notice(QPointer<LoginWindow>& login, QPointer<UpdateNoticeWindow>& notice)
{
    login = new LoginWindow();
    QVERIFY(!login->ended());
    login->show();
    QVERIFY(QTest::qWaitForWindowExposed(login));
    update_check_thread();
    QTRY_VERIFY((notice = open_notice()));
    QVERIFY(QTest::qWaitForWindowExposed(notice));
}

// The transient parent a widget's window had each time it was shown: what the window manager is
// told whom the window stands above (it reads that only when a window is shown).
class ShownAbove : public QObject {
public:
    explicit ShownAbove(QWidget* widget) : widget_(widget) { qApp->installEventFilter(this); }
    ~ShownAbove() override { qApp->removeEventFilter(this); }
    const QList<QWindow*>& parents() const { return parents_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && widget_ && watched == widget_->windowHandle())
            parents_ << widget_->windowHandle()->transientParent();
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<QWidget> widget_;
    QList<QWindow*> parents_;
};

qint64 covered(const QRect& a, const QRect& b)
{
    const QRect both = a.intersected(b);
    return both.isEmpty() ? 0 : qint64(both.width()) * both.height();
}

// The least any place of the notice inside the screen covers of the window, tried pixel by pixel.
qint64 least_possible(const QRect& window, const QSize& notice, const QRect& available)
{
    qint64 least = -1;
    for (int x = available.left(); x + notice.width() <= available.left() + available.width(); ++x)
        for (int y = available.top(); y + notice.height() <= available.top() + available.height(); ++y) {
            const qint64 c = covered(QRect(QPoint(x, y), notice), window);
            if (least < 0 || c < least) least = c;
        }
    return least;
}

}  // namespace

class NoticePlacementTest : public QObject {
    Q_OBJECT

private slots:
    void notice_position_data();
    void notice_position();
    void start_up_notice_beside_the_login_window();
    void notice_stays_above_the_main_window();
};

void NoticePlacementTest::notice_position_data()
{
    // Frames as a window manager draws them: the login window 380 × 240 and the notice
    // 465 × 287, each with a 4-pixel border and a 24-pixel title bar.
    const QSize login(388, 268);
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QRect>("window");
    QTest::addColumn<bool>("may_move");
    // Where the notice goes: beside the window where it stands ("right", "left", "below",
    // "above"), both moved ("side by side", "stacked"), or "least" where nothing has room.
    QTest::addColumn<QString>("side");
    const QRect laptop(QPoint(0, 0), kLaptop), above_task_bar(0, 0, 1366, 728);
    const QRect small(0, 0, 1024, 768), smaller(0, 0, 800, 600), tiny(0, 0, 640, 480);
    auto centred = [&](const QRect& screen) { return QRect(screen.center() - QPoint(194, 134), login); };
    QTest::newRow("1366 x 768, login centred") << laptop << centred(laptop) << true << "right";
    QTest::newRow("1366 x 728, login centred") << above_task_bar << centred(above_task_bar) << true << "right";
    QTest::newRow("login moved to the right edge") << laptop << QRect(QPoint(970, 200), login) << true << "left";
    QTest::newRow("login at the bottom") << small << QRect(QPoint(318, 490), login) << true << "above";
    QTest::newRow("login at the top") << small << QRect(QPoint(318, 10), login) << true << "below";
    QTest::newRow("second screen to the right")
        << QRect(1366, 0, 1920, 1050) << centred(QRect(1366, 0, 1920, 1050)) << true << "right";
    QTest::newRow("1024 x 768, login centred") << small << centred(small) << true << "side by side";
    QTest::newRow("800 x 600, login centred") << smaller << centred(smaller) << true << "stacked";
    QTest::newRow("640 x 480, too small for both") << tiny << centred(tiny) << true << "least";
    QTest::newRow("a window that may not move") << small << centred(small) << false << "least";
}

void NoticePlacementTest::notice_position()
{
    QFETCH(QRect, available);
    QFETCH(QRect, window);
    QFETCH(bool, may_move);
    QFETCH(QString, side);
    const QSize notice(473, 315);
    const NoticePlacement placed = place_notice(window, notice, available, may_move);
    const QRect n(placed.notice, notice), w(placed.window, window.size());
    const QString where = QStringLiteral("window %1,%2 notice %3,%4")
                              .arg(w.x()).arg(w.y()).arg(n.x()).arg(n.y());
    QVERIFY2(available.contains(n), qPrintable(where));
    QVERIFY2(available.contains(w), qPrintable(where));
    if (side == QLatin1String("least")) {
        QCOMPARE(w, window);
        QVERIFY(n.intersects(window));
        QCOMPARE(covered(n, window), least_possible(window, notice, available));
        return;
    }
    QVERIFY2(!n.intersects(w), qPrintable(where));
    const bool moved = side == QLatin1String("side by side") || side == QLatin1String("stacked");
    QCOMPARE(w != window, moved);
    if (side == QLatin1String("right") || side == QLatin1String("side by side"))
        QCOMPARE(n.left(), w.right() + 1 + 8);
    if (side == QLatin1String("left")) QCOMPARE(n.right(), w.left() - 1 - 8);
    if (side == QLatin1String("below") || side == QLatin1String("stacked")) QCOMPARE(n.top(), w.bottom() + 1 + 8);
    if (side == QLatin1String("above")) QCOMPARE(n.bottom(), w.top() - 1 - 8);
}

void NoticePlacementTest::start_up_notice_beside_the_login_window()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    QVERIFY(screen);
    QCOMPARE(screen->geometry().size(), kLaptop);
    const QRect available = screen->availableGeometry();

    test::TestShop shop;
    QVERIFY2(shop.open(), qPrintable(shop.error()));
    NewerVersionAtStart newer;
    QVERIFY(newer.set_up());

    QPointer<LoginWindow> login;
    QPointer<UpdateNoticeWindow> notice;
    start_with_notice(login, notice);
    if (QTest::currentTestFailed())
        return;

    const QRect login_frame = login->frameGeometry(), notice_frame = notice->frameGeometry();
    // The platform draws frames: what is compared is the whole window, title bar included.
    QVERIFY(login_frame != login->geometry());
    QVERIFY2(!login_frame.intersects(notice_frame),
             qPrintable(QStringLiteral("login %1,%2 %3x%4, notice %5,%6 %7x%8")
                            .arg(login_frame.x()).arg(login_frame.y()).arg(login_frame.width())
                            .arg(login_frame.height()).arg(notice_frame.x()).arg(notice_frame.y())
                            .arg(notice_frame.width()).arg(notice_frame.height())));
    QVERIFY(available.contains(login_frame));
    QVERIFY(available.contains(notice_frame));

    delete notice.data();
    delete login.data();
    shop.close();
}

// The notice at start stands above the login window; the login hands it to the main window: it
// becomes a child window of the main window, shown again above it (the window manager keeps a
// window above the one it was shown above, and the login window is gone), where it stood and
// still without taking the keyboard. It goes with the main window.
void NoticePlacementTest::notice_stays_above_the_main_window()
{
    test::TestShop shop;
    QVERIFY2(shop.open_run_dir(), qPrintable(shop.error()));
    NewerVersionAtStart newer;
    QVERIFY(newer.set_up());

    QPointer<LoginWindow> login;
    QPointer<UpdateNoticeWindow> notice;
    start_with_notice(login, notice);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(notice->parentWidget(), static_cast<QWidget*>(login.data()));
    QCOMPARE(notice->windowHandle()->transientParent(), login->windowHandle());
    const QRect placed = notice->frameGeometry();

    ShownAbove shown(notice);
    login->ui()->组合框1->setEditText(test::kTestAdminName);
    login->ui()->编辑框1->setText(test::kTestAdminPassword);
    QTest::mouseClick(login->ui()->登录按钮, Qt::LeftButton);
    QTRY_VERIFY(login.isNull());
    QPointer<MainWindow> main = MainWindow::instance();
    QVERIFY(main);
    QVERIFY(notice);
    QVERIFY(notice->isVisible());
    QCOMPARE(notice->parentWidget(), static_cast<QWidget*>(main.data()));
    QCOMPARE(notice->windowHandle()->transientParent(), main->windowHandle());
    QCOMPARE(shown.parents(), QList<QWindow*>{main->windowHandle()});
    QTRY_COMPARE(notice->frameGeometry(), placed);
    QVERIFY(notice->testAttribute(Qt::WA_ShowWithoutActivating));
    QVERIFY(!notice->testAttribute(Qt::WA_QuitOnClose));
    QVERIFY(!notice->isModal());

    delete main.data();
    QVERIFY(notice.isNull());
}

int main(int argc, char** argv)
{
    // A laptop's screen, with window frames, for the offscreen platform.
    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("screen.json"));
    QFile file(config);
    if (!dir.isValid() || !file.open(QIODevice::WriteOnly) ||
        file.write(R"({"windowFrameMargins": true, "screens": [{"name": "laptop", "x": 0, "y": 0,
                       "width": 1366, "height": 768, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})") < 0)
        return 1;
    file.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config));
    QApplication app(argc, argv);
    NoticePlacementTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "qtest_notice_placement.moc"
