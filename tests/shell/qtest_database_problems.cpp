// A database that cannot serve the program at start: read-only, locked by another program or
// damaged. The login and the main window name the cause instead of a generic failure.
#include "app/shell/app_state.h"
#include "app/shell/login_window.h"
#include "app/shell/main_window.h"
#include "app/shell/startup.h"
#include "platform/db/db.h"
#include "tests/shell/shell_test_util.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/support/test_shop.h"

#include <QFile>
#include <QtTest>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

using namespace wf;

namespace {

const QString kReadOnly =
    QStringLiteral("数据库文件 db/db.accdb（或它所在的 db 文件夹）是只读的，任何数据都无法保存。"
                   "请取消只读属性，或让当前用户可以写入它，然后重新运行本程序。");
const QString kBusy = QStringLiteral("数据库文件正被其他程序使用（已锁定）。请关闭正在使用它的程序，"
                                     "或等它完成后重新运行本程序。");
const QString kDamaged =
    QStringLiteral("数据库文件 db/db.accdb 已损坏或无法识别。请先另存这个文件，再把 backup "
                   "文件夹中最近的备份复制为 db/db.accdb，然后重新运行本程序。");

// Sets or clears the immutable flag; for root, who may write any file whatever its mode, it is
// the way to a file that cannot be written.
bool set_immutable(const QString& path, bool on)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd < 0)
        return false;
    int flags = 0;
    bool ok = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return ok;
}

}  // namespace

class DatabaseProblemsTest : public QObject {
    Q_OBJECT

private slots:
    void init() { QVERIFY2(shop_.open_run_dir(), qPrintable(shop_.error())); }
    void cleanup()
    {
        if (immutable_)
            set_immutable(shop_.dir().database_path(), false);
        immutable_ = false;
        QFile::setPermissions(shop_.dir().database_path(), QFile::ReadOwner | QFile::WriteOwner);
        shop_.close();
    }

    void login_names_the_cause_data();
    void login_names_the_cause();
    void main_window_names_the_cause();

private:
    // Makes the database file one this process cannot write; false when this machine does not
    // allow it (the test is then skipped).
    bool make_database_read_only();

    test::TestShop shop_;
    bool immutable_ = false;
};

bool DatabaseProblemsTest::make_database_read_only()
{
    const QString db = shop_.dir().database_path();
    if (geteuid() != 0)
        return QFile::setPermissions(db, QFile::ReadOwner);
    immutable_ = set_immutable(db, true);
    return immutable_;
}

void DatabaseProblemsTest::login_names_the_cause_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("cause");
    QTest::newRow("read-only file") << "read-only" << kReadOnly;
    QTest::newRow("locked by another program") << "locked" << kBusy;
    QTest::newRow("damaged first page") << "damaged" << kDamaged;
}

void DatabaseProblemsTest::login_names_the_cause()
{
    QFETCH(QString, fault);
    QFETCH(QString, cause);
    Connection other;  // the other program
    if (fault == QLatin1String("read-only")) {
        if (!make_database_read_only())
            QSKIP("no way to make a file read-only here");
    } else if (fault == QLatin1String("locked")) {
        QVERIFY(connect_database(other, shop_.dir().database_path()));
        QVERIFY(other.execute(QStringLiteral("BEGIN EXCLUSIVE")));
    } else {
        QFile db(shop_.dir().database_path());
        QVERIFY(db.open(QIODevice::ReadWrite));
        QVERIFY(db.seek(16));
        QCOMPARE(db.write(QByteArray(500, '\x5a')), qint64(500));
    }

    test::ScriptedDialogs dialogs;
    dialogs.expect(QStringLiteral("无法连接数据库：") + cause);
    QVERIFY(!run_startup());
    QCOMPARE(dialogs.boxes().size(), 1);
    QCOMPARE(dialogs.box(0).title, QStringLiteral("错误"));
    QCOMPARE(dialogs.end_codes(), QList<int>{0});
}

void DatabaseProblemsTest::main_window_names_the_cause()
{
    // Read-only after the login had opened it.
    if (!make_database_read_only())
        QSKIP("no way to make a file read-only here");
    app_state().logged_in_user_id = 1;
    test::ScriptedDialogs dialogs;
    dialogs.expect(QStringLiteral("连接数据库失败！\r\n") + kReadOnly);
    {
        MainWindow main;
        QVERIFY(main.ended());
    }
    QCOMPARE(dialogs.boxes().size(), 1);
    QCOMPARE(dialogs.box(0).icon, Icon::question);
    QCOMPARE(dialogs.end_codes(), QList<int>{0});
    QCOMPARE(app_state().shared_connection, nullptr);
}

QTEST_MAIN(DatabaseProblemsTest)
#include "qtest_database_problems.moc"
