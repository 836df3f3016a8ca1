// The program ends when its window is closed, whatever else is open (the new-version notice),
// and SIGTERM or SIGHUP (a logout, a shutdown) end it as closing its window does: a backup copy
// that is running (the automatic one or 立即手动备份's) is cancelled and its unfinished file
// removed. Each case runs the whole program (program_entry) in a child process of this test
// executable, with the user's steps posted into its event loop; this process sends the signals
// and looks at what the program left behind.
#include "app/settings/settings_window.h"
#include "app/shell/backup.h"
#include "app/shell/login_window.h"
#include "app/shell/main_window.h"
#include "app/shell/navigation.h"
#include "app/shell/startup.h"
#include "app/update/update_check.h"
#include "app/update/update_notice_window.h"
#include "common/ini.h"
#include "common/record_file.h"
#include "common/run_directory.h"
#include "tests/shell/shell_test_util.h"
#include "tests/support/test_run_dir.h"
#include "platform/ui/window_keys.h"
#include "ui_LoginWindow.h"
#include "ui_MainWindow.h"
#include "ui_SettingsWindow.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QPointer>
#include <QProcess>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QWindow>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>

using namespace wf;
using namespace shell_test;

namespace {

// Makes the test executable run the whole program instead of its tests (see main below).
constexpr char kRunProgramFlag[] = "--run-program";
constexpr char kEnded[] = "program_entry returned 0";

QString backup_leftovers(const QString& run_dir)
{
    return QDir(run_dir + QStringLiteral("/backup")).entryList(QDir::Files | QDir::Hidden).join(u' ');
}

// The program in a child process, its printed lines read as they come.
class ProgramRun {
public:
    ProgramRun(const QString& run_dir, const QString& script)
    {
        process_.start(QCoreApplication::applicationFilePath(),
                       {QString::fromLatin1(kRunProgramFlag), run_dir, script});
    }
    ~ProgramRun()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(10000);
        }
    }

    // Waits (the machine may be busy: up to a minute) until the program has printed line.
    bool wait_for(const QString& line)
    {
        QDeadlineTimer deadline(60000);
        while (!lines_.contains(line)) {
            read();
            if (lines_.contains(line) || deadline.hasExpired() || process_.state() == QProcess::NotRunning)
                break;
            process_.waitForReadyRead(100);
        }
        read();
        return lines_.contains(line);
    }

    void send(int signal) { ::kill(pid_t(process_.processId()), signal); }

    // Waits for the program to end; true when it ended by itself with exit code 0.
    bool ended()
    {
        if (!process_.waitForFinished(60000))
            return false;
        read();
        return process_.exitStatus() == QProcess::NormalExit && process_.exitCode() == 0;
    }

    const QStringList& lines() const { return lines_; }
    QString output() const { return lines_.join(u'\n') + u'\n' + QString::fromLocal8Bit(errors_); }

private:
    void read()
    {
        out_ += process_.readAllStandardOutput();
        errors_ += process_.readAllStandardError();
        qsizetype end;
        while ((end = out_.indexOf('\n')) >= 0) {
            lines_.append(QString::fromUtf8(out_.left(end)));
            out_.remove(0, end + 1);
        }
    }

    QProcess process_;
    QByteArray out_, errors_;
    QStringList lines_;
};

}  // namespace

class ProgramEndTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void closing_ends_the_program_with_the_notice_open_data();
    void closing_ends_the_program_with_the_notice_open();
    void end_signal_at_login_closes_the_login_window_data();
    void end_signal_at_login_closes_the_login_window();
    void end_signal_during_a_backup_leaves_no_unfinished_copy_data();
    void end_signal_during_a_backup_leaves_no_unfinished_copy();

private:
    std::unique_ptr<test::TestRunDir> run_;
};

void ProgramEndTest::init()
{
    run_ = std::make_unique<test::TestRunDir>();
    QVERIFY2(run_->ok(), qPrintable(run_->error()));
    // A user who logged in before: the login window starts in the password box.
    remember_login_user(run_->file(QStringLiteral("login.db")), test::kTestAdminName, 45000);
    QCOMPARE(fill_recent_user_list(run_->file(QStringLiteral("login.db"))), QStringList{test::kTestAdminName});
}

void ProgramEndTest::cleanup() { run_.reset(); }

void ProgramEndTest::closing_ends_the_program_with_the_notice_open_data()
{
    QTest::addColumn<QString>("script");
    QTest::newRow("关闭 on the login window") << "notice, close login";
    QTest::newRow("logged in, main window closed") << "notice, log in, close main";
}

// The notice opens beside the login window, the password box still taking what is typed;
// after the login it stands above the (maximised) main window, not modal. Closing the login
// window, or the main window, ends the program at once, the notice still open.
void ProgramEndTest::closing_ends_the_program_with_the_notice_open()
{
    QFETCH(QString, script);
    ProgramRun program(run_->path(), script);
    QVERIFY2(program.wait_for(QStringLiteral("notice open")), qPrintable(program.output()));
    QVERIFY2(program.ended(), qPrintable(program.output()));
    const QStringList& lines = program.lines();
    QVERIFY2(lines.contains(QStringLiteral("keyboard: typing reaches the password box")),
             qPrintable(program.output()));
    QVERIFY(lines.contains(QStringLiteral("notice: not modal")));
    if (script.contains(QLatin1String("log in"))) {
        QVERIFY2(lines.contains(QStringLiteral("after login: notice visible, above the main window")),
                 qPrintable(program.output()));
    }
    QVERIFY2(lines.contains(QStringLiteral("closed with the notice open")), qPrintable(program.output()));
    QCOMPARE(lines.last(), QString::fromLatin1(kEnded));
}

void ProgramEndTest::end_signal_at_login_closes_the_login_window_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGHUP") << int(SIGHUP);
}

// Before the login a signal ends the program as 关闭 does: login.db stays as it was.
void ProgramEndTest::end_signal_at_login_closes_the_login_window()
{
    QFETCH(int, signal);
    const QString login_db = run_->file(QStringLiteral("login.db"));
    const QStringList before = fill_recent_user_list(login_db);
    ProgramRun program(run_->path(), QStringLiteral("login window"));
    QVERIFY2(program.wait_for(QStringLiteral("login window shown")), qPrintable(program.output()));
    program.send(signal);
    QVERIFY2(program.ended(), qPrintable(program.output()));
    QCOMPARE(program.lines().last(), QString::fromLatin1(kEnded));
    QCOMPARE(fill_recent_user_list(login_db), before);
}

void ProgramEndTest::end_signal_during_a_backup_leaves_no_unfinished_copy_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<QString>("script");
    QTest::newRow("SIGTERM") << int(SIGTERM) << "backup";
    QTest::newRow("SIGHUP") << int(SIGHUP) << "backup";
    QTest::newRow("SIGTERM, a window open modal over the main window") << int(SIGTERM) << "backup, modal window";
    QTest::newRow("SIGTERM during 立即手动备份") << int(SIGTERM) << "backup, settings: backup now";
}

// The automatic backup, or the copy of the settings window's "立即手动备份", is held at a step
// of its copy; the signal closes the main window, which cancels the copy: the unfinished file is
// gone, nothing is recorded, and the program has ended. A window open modal over the main window
// (开单, the settings window) is closed first.
void ProgramEndTest::end_signal_during_a_backup_leaves_no_unfinished_copy()
{
    QFETCH(int, signal);
    QFETCH(QString, script);
    ProgramRun program(run_->path(), script);
    QVERIFY2(program.wait_for(QStringLiteral("copying")), qPrintable(program.output()));
    if (script.contains(QLatin1String("modal")))
        QVERIFY2(program.wait_for(QStringLiteral("modal window open")), qPrintable(program.output()));
    if (script.contains(QLatin1String("backup now")))
        QVERIFY2(program.wait_for(QStringLiteral("settings window answers")), qPrintable(program.output()));
    QVERIFY2(backup_leftovers(run_->path()).contains(QLatin1String(".part")),
             qPrintable(backup_leftovers(run_->path())));
    program.send(signal);
    QVERIFY2(program.ended(), qPrintable(program.output()));
    QCOMPARE(program.lines().last(), QString::fromLatin1(kEnded));
    QCOMPARE(backup_leftovers(run_->path()), QString());
    QCOMPARE(ini_read_string(run_->file(QStringLiteral("cfg.data")), QStringLiteral("backup"), QStringLiteral("file")),
             QString());
}

namespace {

void say(const QString& line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

// Answers every request with a newer version (in the program's own process, served by its
// event loop).
void serve_a_newer_version()
{
    auto* server = new QTcpServer(qApp);
    QObject::connect(server, &QTcpServer::newConnection, server, [server] {
        while (QTcpSocket* socket = server->nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                if (!socket->readAll().contains("\r\n\r\n")) return;
                const QByteArray body =
                    R"({"versions":"1.2.6.3","url":"http://example.invalid/setup.exe","description":"修正打印"})";
                socket->write("HTTP/1.0 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" +
                              body);
                socket->disconnectFromHost();
            });
        }
    });
    if (!server->listen(QHostAddress::LocalHost, 0)) {
        say(QStringLiteral("cannot listen"));
        return;
    }
    ini_write_string(run_path(QStringLiteral("cfg.data")), QStringLiteral("SET"), QStringLiteral("update_server"),
                     QStringLiteral("http://127.0.0.1:%1").arg(server->serverPort()));
    set_startup_check(update_check_thread);
}

UpdateNoticeWindow* open_notice()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* notice = qobject_cast<UpdateNoticeWindow*>(w); notice && notice->isVisible())
            return notice;
    }
    return nullptr;
}

// Runs step once test() holds, looking every 20 ms.
void when(std::function<bool()> test, std::function<void()> step)
{
    auto* poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, test = std::move(test), step = std::move(step)] {
        if (!test())
            return;
        poll->deleteLater();
        step();
    });
    poll->start(20);
}

void log_in(LoginWindow* login)
{
    login->ui()->组合框1->setEditText(test::kTestAdminName);
    login->ui()->编辑框1->setText(test::kTestAdminPassword);
    login->ui()->登录按钮->click();
}

// The child: the program over the given run directory, with one script of user steps.
int run_program(char* argv0, const char* run_dir, const QString& script)
{
    set_run_directory(QString::fromLocal8Bit(run_dir));
    // The notice's registry values of this run only.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, run_directory() + QStringLiteral("/registry"));
    char* args[] = {argv0, nullptr};
    const int result = program_entry(1, args, [&] {
        register_settings_window();
        if (script.startsWith(QLatin1String("notice")))
            serve_a_newer_version();
        QTimer::singleShot(0, [&] {
            LoginWindow* login = find_window<LoginWindow>();
            if (!login) {
                say(QStringLiteral("no login window"));
                return;
            }
            say(QStringLiteral("login window shown"));
            if (script.startsWith(QLatin1String("backup"))) {
                set_backup_step_hook([](void*, const BackupStep& step) {
                    static std::atomic<bool> first{true};
                    if (!first.exchange(false))
                        return;
                    say(QStringLiteral("copying"));
                    while (!step.cancel)
                        std::this_thread::sleep_for(std::chrono::milliseconds(5));
                });
                log_in(login);
                MainWindow* main = find_window<MainWindow>();
                if (!main)
                    return;
                if (script.contains(QLatin1String("backup now"))) {
                    // 设置 opens its window modal; its "立即手动备份" starts the copy, and the
                    // window's event loop goes on meanwhile.
                    when([] { return qobject_cast<SettingsWindow*>(QApplication::activeModalWidget()) != nullptr; },
                         [] {
                             auto* settings = qobject_cast<SettingsWindow*>(QApplication::activeModalWidget());
                             settings->ui()->按钮11->click();
                             when([settings] { return settings->backing_up(); },
                                  [] { say(QStringLiteral("settings window answers")); });
                         });
                    QTimer::singleShot(0, main, [main] { main->toolbar_item(6)->trigger(); });
                    return;
                }
                main->auto_backup(6000);
                if (script.contains(QLatin1String("modal"))) {
                    // 开单 opens its window modal, as the order entry window opens.
                    set_opener(Destination::OrderEntry, [](QWidget*) {
                        QDialog window;
                        mark_system_window(&window);
                        QTimer::singleShot(0, [] {
                            if (QApplication::activeModalWidget())
                                say(QStringLiteral("modal window open"));
                        });
                        window.exec();
                    });
                    main->ui()->开单按钮->click();
                }
                return;
            }
            if (!script.startsWith(QLatin1String("notice")))
                return;  // the parent sends a signal
            when([] { return open_notice() != nullptr; }, [&script] {
                UpdateNoticeWindow* notice = open_notice();
                LoginWindow* login = find_window<LoginWindow>();
                say(QStringLiteral("notice open"));
                // What is typed at the login window still goes into its password box. (The
                // offscreen platform activates every window it shows, so that the notice does
                // not take the keyboard on showing is not seen here.)
                QTest::keyClick(login->windowHandle(), Qt::Key_X);
                if (login->ui()->编辑框1->text() == QLatin1String("x"))
                    say(QStringLiteral("keyboard: typing reaches the password box"));
                if (!notice->isModal() && !QApplication::activeModalWidget())
                    say(QStringLiteral("notice: not modal"));
                if (script == QLatin1String("notice, close login")) {
                    say(QStringLiteral("closed with the notice open"));
                    login->ui()->按钮2->click();
                    return;
                }
                log_in(login);
                when([] { return find_window<LoginWindow>() == nullptr; }, [] {
                    MainWindow* main = find_window<MainWindow>();
                    UpdateNoticeWindow* notice = open_notice();
                    if (main && notice && notice->windowHandle() &&
                        notice->windowHandle()->transientParent() == main->windowHandle())
                        say(QStringLiteral("after login: notice visible, above the main window"));
                    if (main) {
                        say(QStringLiteral("closed with the notice open"));
                        main->close();
                    }
                });
            });
        });
    });
    say(QStringLiteral("program_entry returned %1").arg(result));
    return result;
}

}  // namespace

int main(int argc, char* argv[])
{
    if (argc == 4 && qstrcmp(argv[1], kRunProgramFlag) == 0)
        return run_program(argv[0], argv[2], QString::fromLatin1(argv[3]));
    QApplication app(argc, argv);
    ProgramEndTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "qtest_program_end.moc"
