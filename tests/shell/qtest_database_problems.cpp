// A database that cannot serve the program at start: read-only, locked by another program or
// damaged, or of an earlier schema that cannot be brought up to date now. The login and the
// main window name the cause instead of a generic failure.
#include "app/shell/app_state.h"
#include "app/shell/login_window.h"
#include "app/shell/main_window.h"
#include "app/shell/startup.h"
#include "db/create_database.h"
#include "platform/db/db.h"
#include "tests/support/earlier_database.h"
#include "tests/support/file_flags.h"
#include "tests/shell/shell_test_util.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/support/test_shop.h"

#include <QFile>
#include <QtTest>

#include <sqlite3.h>
#include <unistd.h>

using namespace wf;
using wf::test::set_immutable;

namespace {

// The three cause texts shared by the login cases, the main window case and the upgrade failure
// table; the expected dialog texts are built by joining a prefix to one of them.
const QString kReadOnly =
    QStringLiteral("数据库文件 db/db.accdb（或它所在的 db 文件夹）是只读的，任何数据都无法保存。"
                   "请取消只读属性，或让当前用户可以写入它，然后重新运行本程序。");
const QString kBusy = QStringLiteral("数据库文件正被其他程序使用（已锁定）。请关闭正在使用它的程序，"
                                     "或等它完成后重新运行本程序。");
const QString kDamaged =
    QStringLiteral("数据库文件 db/db.accdb 已损坏或无法识别。请先另存这个文件，再把 backup "
                   "文件夹中最近的备份复制为 db/db.accdb，然后重新运行本程序。");

}  // namespace

class DatabaseProblemsTest : public QObject {
    Q_OBJECT

private slots:
    // Each case starts in a fresh run directory from the test shop, and if that fails the case
    // stops with the shop's own error text.
    void init() { QVERIFY2(shop_.open_run_dir(), qPrintable(shop_.error())); }
    void cleanup()
    {
        // The immutable flag is cleared only when this case set it, since only a root process sets
        // it in make_database_read_only.
        if (immutable_)
            set_immutable(shop_.dir().database_path(), false);
        immutable_ = false;
        // Owner read and write are restored in every case, so a read-only case that fails midway
        // still leaves a writable file for the next case.
        QFile::setPermissions(shop_.dir().database_path(), QFile::ReadOwner | QFile::WriteOwner);
        shop_.close();
    }

    void login_names_the_cause_data();
    void login_names_the_cause();
    void main_window_names_the_cause();
    void older_schema_at_login_data();
    void older_schema_at_login();
    void upgrade_failure_texts_data();
    void upgrade_failure_texts();

private:
    // Makes the database file one this process cannot write; false when this machine does not
    // allow it (the test is then skipped).
    bool make_database_read_only();

    test::TestShop shop_;
    // True only while this case holds the immutable flag on the database file; cleanup reads it
    // and then resets it.
    bool immutable_ = false;
};

// A process with effective uid 0 is not held back by permission bits, so for root the immutable
// flag is used instead; anyone else gets owner-read only. The result tells whether the chosen step
// succeeded.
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
    // fault picks how the file is made unusable in the case below; cause is the text expected
    // after the connect prefix.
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
    // Declared outside the branches so that, in the locked case, its exclusive transaction stays
    // open while run_startup runs.
    Connection other;  // the other program
    if (fault == QLatin1String("read-only")) {
        if (!make_database_read_only())
            QSKIP("no way to make a file read-only here");
    } else if (fault == QLatin1String("locked")) {
        QVERIFY(connect_database(other, shop_.dir().database_path()));
        // In SQLite, BEGIN EXCLUSIVE takes the exclusive lock at once, so the start-up connection
        // finds the file locked.
        QVERIFY(other.execute(QStringLiteral("BEGIN EXCLUSIVE")));
    } else {
        // The first 16 bytes, the SQLite header string, are kept, and 500 bytes of 0x5a are
        // written from offset 16 on, across the rest of the header and the first page.
        QFile db(shop_.dir().database_path());
        QVERIFY(db.open(QIODevice::ReadWrite));
        QVERIFY(db.seek(16));
        QCOMPARE(db.write(QByteArray(500, '\x5a')), qint64(500));
    }

    test::ScriptedDialogs dialogs;
    // The login's text is the connect-failure prefix, a CRLF, then the cause.
    dialogs.expect(QStringLiteral("无法连接数据库：\r\n") + cause);
    // run_startup gives no login window when start-up ends; exactly one box with the error title
    // follows, and a single end with code 0 is recorded.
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
    // A user id is set as the login would set it, so the main window opens the database itself and
    // meets the read-only file.
    app_state().logged_in_user_id = 1;
    test::ScriptedDialogs dialogs;
    dialogs.expect(QStringLiteral("连接数据库失败！\r\n") + kReadOnly);
    {
        MainWindow main;
        QVERIFY(main.ended());
    }
    QCOMPARE(dialogs.boxes().size(), 1);
    // The main window shows its cause with a question icon, unlike the login, whose box is checked
    // by its error title.
    QCOMPARE(dialogs.box(0).icon, Icon::question);
    QCOMPARE(dialogs.end_codes(), QList<int>{0});
    // The failed opening leaves no shared connection behind in the app state.
    QCOMPARE(app_state().shared_connection, nullptr);
}

void DatabaseProblemsTest::older_schema_at_login_data()
{
    // must prefixes a required upgrade that did not happen, so start-up ends; may prefixes an
    // upgrade that can wait, so the login still opens.
    const QString must = QStringLiteral("数据库需要升级才能使用，但升级没有完成，数据库没有改动：\r\n");
    const QString may = QStringLiteral("数据库升级没有完成，本程序仍可照常使用，下次启动时会再试一次：\r\n");
    QTest::addColumn<int>("shape");
    QTest::addColumn<bool>("locked");
    QTest::addColumn<QString>("message");  // empty: none
    QTest::addColumn<bool>("ends");
    // The first three rows use no lock: each earlier shape is brought up to date without any
    // dialog.
    QTest::newRow("no totals table, upgraded")
        << int(test::EarlierSchema::version0_without_totals) << false << QString() << false;
    QTest::newRow("stamped without totals table, mended")
        << int(test::EarlierSchema::stamped_without_totals) << false << QString() << false;
    QTest::newRow("stamped with older totals triggers, mended")
        << int(test::EarlierSchema::stamped_with_older_triggers) << false << QString() << false;
    // A version 0 database cannot be used without its totals table, so the lock ends start-up; a
    // version 1 database only lacks indexes, so the same lock gives just a notice.
    QTest::newRow("no totals table, locked") << int(test::EarlierSchema::version0_without_totals) << true
                                             << must + kBusy << true;
    QTest::newRow("only indexes behind, locked")
        << int(test::EarlierSchema::version1) << true << may + kBusy << false;
    // A missing field that no upgrade adds ends start-up without any lock.
    QTest::newRow("a field no upgrade can add")
        << int(test::EarlierSchema::other_tool_without_kdsj) << false
        << must + QStringLiteral("数据库的结构与本程序不符，无法自动补齐（wxd.kdsj）。请把 db 文件夹中的"
                                 "数据库文件交给软件维护人员处理。")
        << true;
}

void DatabaseProblemsTest::older_schema_at_login()
{
    QFETCH(int, shape);
    QFETCH(bool, locked);
    QFETCH(QString, message);
    QFETCH(bool, ends);
    const QString db = shop_.dir().database_path();
    // The run directory's database is replaced by one of the earlier shape.
    QVERIFY(QFile::remove(db));
    QVERIFY(test::make_earlier_database(db, test::EarlierSchema(shape)));
    // begin() opens a write transaction that stands for another computer saving; it is rolled back
    // after start-up so the checks below can read the file.
    Connection other;  // another computer, saving
    if (locked) {
        QVERIFY(connect_database(other, db));
        QVERIFY(other.begin());
    }

    test::ScriptedDialogs dialogs;
    if (!message.isEmpty())
        dialogs.expect(message);
    LoginWindow* login = run_startup();
    QCOMPARE(login == nullptr, ends);
    // Only whether a login window was made matters here, so it is deleted at once.
    delete login;
    if (!message.isEmpty()) {
        QCOMPARE(dialogs.boxes().size(), 1);
        QCOMPARE(dialogs.box(0).title, ends ? QStringLiteral("错误") : QStringLiteral("提示"));
    }
    // An end is recorded only for the rows whose start-up ends.
    QCOMPARE(dialogs.end_codes(), ends ? QList<int>{0} : QList<int>{});
    if (locked)
        QVERIFY(other.rollback());

    // Upgraded completely, or not at all.
    Connection c;
    QVERIFY(connect_database(c, db));
    RecordSet rs(&c);
    QVERIFY(rs.open_sql(QStringLiteral("SELECT type FROM sqlite_master WHERE name = 'sfmx_hj'")));
    // Empty when no object named sfmx_hj exists.
    const QString totals = rs.eof() ? QString() : rs.text(0);
    rs.close();
    if (message.isEmpty()) {
        QCOMPARE(totals, QStringLiteral("table"));
        // Upgraded: the totals table holds two rows, one per order of the earlier database.
        QCOMPARE(test::scalar(c, QStringLiteral("SELECT count(*) FROM sfmx_hj")), 2);
        // The order list's query works again.
        QVERIFY(c.execute(QStringLiteral("INSERT INTO sfmx (wxd_id, je) VALUES (4, 5)")));
        // The trigger adds the new line's 5 to order 4's total, so 20 becomes 25.
        QCOMPARE(test::scalar(c, QStringLiteral("SELECT CAST(hj AS INTEGER) FROM sfmx_hj WHERE wxd_id = 4")), 25);
        // A line moved to another order, as the order edit window saves it: both totals follow.
        QVERIFY(c.execute(QStringLiteral("UPDATE sfmx SET wxd_id = 3 WHERE wxd_id = 4 AND je = 5")));
        // Moving that line takes 5 off order 4 (25 back to 20) and adds it to order 3 (100 to
        // 105).
        QCOMPARE(test::scalar(c, QStringLiteral("SELECT CAST(hj AS INTEGER) FROM sfmx_hj WHERE wxd_id = 4")), 20);
        QCOMPARE(test::scalar(c, QStringLiteral("SELECT CAST(hj AS INTEGER) FROM sfmx_hj WHERE wxd_id = 3")), 105);
    } else {
        // As it was: not stamped, no totals table made.
        sqlite3_stmt* st = nullptr;
        int version = -1;
        if (sqlite3_prepare_v2(c.handle(), "PRAGMA user_version", -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            version = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
        // The version 1 shape keeps version 1 and already had its totals table; every other shape
        // stays at version 0 without it.
        const bool v1 = shape == int(test::EarlierSchema::version1);
        QCOMPARE(version, v1 ? 1 : 0);
        QCOMPARE(totals == QStringLiteral("table"), v1);
    }
}

QTEST_MAIN(DatabaseProblemsTest)
// A failure of the upgrade is named as start-up names the same failure of the file.
void DatabaseProblemsTest::upgrade_failure_texts_data()
{
    // The disk-check text, used for an I/O error and also when no code was recorded.
    const QString io = QStringLiteral("读写数据库文件时出错。请检查磁盘后重新运行本程序。");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    // Busy and locked share the busy text, read-only and cannot-open the read-only text, and
    // corrupt and not-a-database the damaged text.
    QTest::newRow("busy") << int(SQLITE_BUSY) << kBusy;
    QTest::newRow("locked") << int(SQLITE_LOCKED) << kBusy;
    QTest::newRow("read-only") << int(SQLITE_READONLY) << kReadOnly;
    QTest::newRow("cannot open") << int(SQLITE_CANTOPEN) << kReadOnly;
    QTest::newRow("damaged") << int(SQLITE_CORRUPT) << kDamaged;
    QTest::newRow("not a database") << int(SQLITE_NOTADB) << kDamaged;
    QTest::newRow("disk full") << int(SQLITE_FULL) << QStringLiteral("磁盘空间不足。请腾出空间后重新运行本程序。");
    QTest::newRow("io") << int(SQLITE_IOERR) << io;
    QTest::newRow("no code") << 0 << io;
}

void DatabaseProblemsTest::upgrade_failure_texts()
{
    QFETCH(int, code);
    QFETCH(QString, text);
    // Only error_code is set, so the chosen text depends on the code alone.
    SchemaUpgrade upgrade;
    upgrade.error_code = code;
    QCOMPARE(schema_upgrade_problem(upgrade), text);
}

#include "qtest_database_problems.moc"
