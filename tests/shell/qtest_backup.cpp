// Backup copies: always one committed state of the database, checked before they are recorded;
// a copy that cannot be recorded is a failed backup. A copy holds the file for one short step at
// a time; when other computers keep writing it is taken in one read, during which their saves
// wait, unless that read would hold the file too long. It stops when cancelled, between steps,
// during the one read and while it waits for a lock.
#include "app/shell/app_state.h"
#include "app/shell/backup.h"
#include "common/ini.h"
#include "common/stored_secret.h"
#include "common/temp_files.h"
#include "db/create_database.h"
#include "platform/db/db.h"
#include "platform/text/text.h"
#include "tests/support/backup_steps.h"
#include "tests/support/other_program.h"
#include "tests/support/test_shop.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QSemaphore>
#include <QSignalSpy>
#include <QDir>
#include <QFile>
#include <QtTest>

#include <sqlite3.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

using namespace wf;

namespace {
const double kNow = 45700.5;  // 2025-02-12 12:00:00

// The count of one table in the database at path; -1 when it cannot be read.
qint64 count_rows(const QString& path, const QString& table)
{
    Connection conn;
    RecordSet rs(&conn);
    if (!connect_database(conn, path) || !rs.open_sql(QStringLiteral("select count(*) from ") + table))
        return -1;
    return rs.integer(0);
}
}  // namespace

class BackupTest : public QObject {
    Q_OBJECT

private slots:
    void init() { QVERIFY2(shop_.open_run_dir(), qPrintable(shop_.error())); }
    void cleanup()
    {
        set_stale_file_clock(nullptr);
        shop_.close();
    }

    void copies_while_another_connection_writes();
    void damaged_database_gives_no_backup();
    void copy_that_fails_its_check_is_not_recorded();
    void interrupted_copies_are_removed();
    void failed_record_is_a_failed_backup();
    void earlier_page_size_is_copied_as_it_is();
    void steps_stay_short_while_another_computer_saves();
    void copy_outcomes_while_others_keep_writing_data();
    void copy_outcomes_while_others_keep_writing();
    void disk_full_during_the_one_read();
    void cancel_removes_the_unfinished_copy_data();
    void cancel_removes_the_unfinished_copy();
    void cancel_is_seen_while_waiting_for_a_lock();

private:
    QString cfg_backup_file() const
    {
        return ini_read_string(shop_.dir().file(QStringLiteral("cfg.data")), QStringLiteral("backup"),
                               QStringLiteral("file"));
    }
    QStringList copies() const
    {
        return QDir(shop_.dir().file(QStringLiteral("backup"))).entryList(QDir::Files);
    }

    test::TestShop shop_;
};

void BackupTest::copies_while_another_connection_writes()
{
    // Each of the writer's transactions adds one service item and one category, so every
    // committed state holds as many of each.
    const qint64 items = count_rows(shop_.dir().database_path(), QStringLiteral("fwxm"));
    const qint64 categories = count_rows(shop_.dir().database_path(), QStringLiteral("xmfl"));
    QVERIFY(items >= 0 && categories >= 0);

    std::atomic<bool> stop{false};
    std::atomic<int> commits{0};
    std::thread writer([&] {
        Connection conn;
        if (!connect_database(conn, shop_.dir().database_path()))
            return;
        for (int i = 0; !stop; ++i) {
            Transaction t(conn);
            const QString name = QStringLiteral("项目%1").arg(i) + QString(200, QLatin1Char('x'));
            if (t.begun() && conn.execute(QStringLiteral("insert into fwxm (xmmc) values (?)"), {name}) &&
                conn.execute(QStringLiteral("insert into xmfl (flmc, px) values (?, ?)"), {name, i}) &&
                t.commit())
                ++commits;
            // Another program's pace: busy, yet with moments in which a reader gets in.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    QStringList made;
    for (int n = 0; n < 5; ++n) {
        const QString copy = make_database_backup(kNow + n / 86400.0);  // one name per second
        made << copy;
        if (copy.isEmpty())
            break;
    }
    stop = true;
    writer.join();

    QVERIFY(commits > 0);
    for (const QString& copy : made) {
        QVERIFY(!copy.isEmpty());
        QVERIFY(backup_copy_is_sound(copy));
        const qint64 copied = count_rows(copy, QStringLiteral("fwxm")) - items;
        QCOMPARE(count_rows(copy, QStringLiteral("xmfl")) - categories, copied);
    }
    QCOMPARE(cfg_backup_file(), made.last());
    QCOMPARE(app_state().last_backup_time, kNow + 4 / 86400.0);
    QCOMPARE(copies().size(), 5);  // nothing left over from the copying
}

void BackupTest::damaged_database_gives_no_backup()
{
    {
        // Garbage over a page in the middle of the file: the database still opens, its copy
        // cannot be checked sound.
        QFile db(shop_.dir().database_path());
        QVERIFY(db.size() > 8192);
        QVERIFY(db.open(QIODevice::ReadWrite));
        QVERIFY(db.seek(db.size() / 2));
        QVERIFY(db.write(QByteArray(700, '\x5a')) == 700);
    }
    app_state().last_backup_time = 100;
    QCOMPARE(make_database_backup(kNow), QString());
    QCOMPARE(app_state().last_backup_time, 100.0);
    QCOMPARE(cfg_backup_file(), QString());
    QCOMPARE(copies(), QStringList());
}

void BackupTest::copy_that_fails_its_check_is_not_recorded()
{
    // Two tables on one b-tree page: every page reads and deciphers, so the database opens and
    // the copy is made, but the quick check of the copy finds the fault.
    const QString path = shop_.dir().database_path();
    {
        Connection conn;
        QVERIFY(connect_database(conn, path));
        QVERIFY(conn.execute(QStringLiteral("PRAGMA writable_schema = ON")));
        QVERIFY(conn.execute(QStringLiteral("UPDATE sqlite_master SET rootpage = (SELECT rootpage FROM "
                                            "sqlite_master WHERE name = 'khb') WHERE name = 'xmfl'")));
        QVERIFY(conn.execute(QStringLiteral("PRAGMA writable_schema = OFF")));
    }
    {
        Connection conn;
        QVERIFY(connect_database(conn, path));
        QVERIFY(count_rows(path, QStringLiteral("xmfl")) >= 0);
    }
    QVERIFY(!backup_copy_is_sound(path));

    app_state().last_backup_time = 100;
    QCOMPARE(make_database_backup(kNow), QString());
    QCOMPARE(app_state().last_backup_time, 100.0);
    QCOMPARE(cfg_backup_file(), QString());
    QCOMPARE(copies(), QStringList());
}

void BackupTest::interrupted_copies_are_removed()
{
    const QString folder = shop_.dir().file(QStringLiteral("backup"));
    QStringList kept = {
        QStringLiteral("2025-01-01 09-30-05_db.accdb"),       // a copy
        QStringLiteral("2025-01-03 08-00-00_db.accdb.part"),  // another computer's, being written
        QStringLiteral("mine_db.accdb.part"),                 // the shop's own files
        QStringLiteral("notes.part"),
    };
    const QStringList left = {
        QStringLiteral("2025-01-02 10-00-00_db.accdb.part"),
        QStringLiteral("2025-01-02 10-00-00_db.accdb.part-journal"),
    };
    for (const QString& name : kept + left) {
        QFile f(folder + QLatin1Char('/') + name);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("half a copy");
    }
    // Another account's, under the name of an unfinished copy: never this program's to remove.
    if (::geteuid() == 0) {
        const QString foreign = QStringLiteral("2025-01-02 11-00-00_db.accdb.part");
        QFile f(folder + QLatin1Char('/') + foreign);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        QCOMPARE(::chown(QFile::encodeName(f.fileName()).constData(), 4242, 4242), 0);
        kept << foreign;
    }
    const qint64 later = QDateTime::currentSecsSinceEpoch() + kStaleAfterSeconds + 60;
    {
        QFile busy(folder + QLatin1Char('/') + kept[1]);
        QVERIFY(busy.open(QIODevice::ReadWrite));
        QVERIFY(busy.setFileTime(QDateTime::fromSecsSinceEpoch(later), QFileDevice::FileModificationTime));
    }
    set_stale_file_clock([later] { return later; });

    const QString copy = make_database_backup(kNow);
    QVERIFY(!copy.isEmpty());
    QStringList expected = kept;
    expected << QFileInfo(copy).fileName();
    expected.sort();
    QCOMPARE(copies(), expected);
}

void BackupTest::failed_record_is_a_failed_backup()
{
    // cfg.data cannot be written (a folder stands in its place).
    QVERIFY(QDir().mkpath(shop_.dir().file(QStringLiteral("cfg.data"))));
    app_state().last_backup_time = 100;
    QCOMPARE(make_database_backup(kNow), QString());
    QCOMPARE(app_state().last_backup_time, 100.0);
    // No copy is left behind either, or every retry would leave one more.
    QCOMPARE(copies(), QStringList());
}

void BackupTest::earlier_page_size_is_copied_as_it_is()
{
    // A database installed by an earlier build has SQLCipher's default 1024-byte pages; the online
    // backup copies pages as they are, so its copy must be written with the same page size.
    const QString path = shop_.dir().database_path();
    QVERIFY(QFile::remove(path));
    sqlite3* db = nullptr;
    QCOMPARE(sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                             nullptr),
             SQLITE_OK);
    const QByteArray password = database_password();
    const QByteArray script = schema_sql().toUtf8() + "INSERT INTO xmfl (flmc, px) VALUES ('保养', 1);";
    const bool made = sqlite3_key(db, password.constData(), int(password.size())) == SQLITE_OK &&
                      sqlite3_exec(db, script.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    QVERIFY(made);
    {
        Connection conn;
        QVERIFY(connect_database(conn, path));
        QCOMPARE(conn.cipher_page_size(), 1024);
    }

    const QString copy = make_database_backup(kNow);
    QVERIFY(!copy.isEmpty());
    QVERIFY(backup_copy_is_sound(copy));
    QCOMPARE(count_rows(copy, QStringLiteral("xmfl")), count_rows(path, QStringLiteral("xmfl")));
}

void BackupTest::steps_stay_short_while_another_computer_saves()
{
    // About 12 MiB: a dozen steps. Another computer saves every 3 ms throughout, waiting for the
    // file as the program's saves do, and each step waits for one more of its saves, so the
    // copy starts over at every step until it is taken in one read; during that read a save is
    // under way (and waits). The backup is made and recorded, no step copies more than its pages,
    // and every save gets through.
    const QString path = shop_.dir().database_path();
    QVERIFY(test::grow_database(path, 12));
    test::SteadyWriter writer(path, 3);
    std::atomic<bool> saved_between_steps{true}, saved_during_read{false};
    int seen = 0;
    test::StepWatch watch;
    watch.before = [&](const BackupStep& at) {
        QDeadlineTimer deadline(20000);
        if (!at.one_read) {
            while (writer.saves() == seen && !deadline.hasExpired())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            saved_between_steps = saved_between_steps && writer.saves() > seen;
            seen = writer.saves();
        } else if (!saved_during_read) {
            // A save under way now cannot commit before the read ends.
            while (!writer.saving() && !deadline.hasExpired())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            saved_during_read = writer.saving();
        }
    };
    writer.start();
    QVERIFY(!writer.broken());
    app_state().last_backup_time = 100;
    QString error;
    const QString copy = make_database_backup(kNow, &error);
    writer.stop();

    qInfo("steps %d, restarts %d, parts of the one read %d, saves %d, longest save %.1f ms", watch.steps.load(),
          watch.restarts.load(), watch.one_read_parts.load(), writer.saves(), writer.longest_ms());
    QVERIFY2(!copy.isEmpty(), qPrintable(error));
    QVERIFY(saved_between_steps);
    QVERIFY(saved_during_read);
    QCOMPARE(watch.restarts, kBackupMaxRestarts + 1);
    QVERIFY(watch.one_read_parts > 1);
    QVERIFY(watch.longest_stride <= kBackupStepPages);
    QVERIFY2(writer.failures() == 0, qPrintable(writer.first_failure()));
    QVERIFY(backup_copy_is_sound(copy));
    QCOMPARE(cfg_backup_file(), copy);
    QCOMPARE(app_state().last_backup_time, kNow);
    QCOMPARE(copies(), QStringList{QFileInfo(copy).fileName()});
}

void BackupTest::copy_outcomes_while_others_keep_writing_data()
{
    QTest::addColumn<int>("writes");
    QTest::addColumn<bool>("write_ahead_log");
    QTest::addColumn<int>("hold_limit");
    QTest::addColumn<QString>("outcome");
    const int limit = kBackupMaxHoldMs;
    QTest::newRow("as many restarts as allowed: made in steps") << kBackupMaxRestarts << false << limit << "steps";
    QTest::newRow("one restart more: taken in one read") << kBackupMaxRestarts + 1 << false << limit << "one read";
    QTest::newRow("write-ahead log: taken in one read") << 1000 << true << limit << "one read";
    QTest::newRow("one read too long: given up") << 1000 << false << 0 << "given up";
}

void BackupTest::copy_outcomes_while_others_keep_writing()
{
    // Another computer saves before each step from the second on, `writes` times: each save
    // makes the copy start over. Up to the bound the copy still gets through in steps; once more
    // and the rest is taken in one read, which holds every save made before it (with a
    // write-ahead log, where a save during the read does not wait, not the one made meanwhile).
    // A read that would hold the file too long is given up, with its cause, and leaves nothing.
    QFETCH(int, writes);
    QFETCH(bool, write_ahead_log);
    QFETCH(int, hold_limit);
    QFETCH(QString, outcome);
    const QString path = shop_.dir().database_path();
    QVERIFY(test::grow_database(path, 3));
    const qint64 categories = count_rows(path, QStringLiteral("xmfl"));
    Connection other;
    QVERIFY(connect_database(other, path));
    if (write_ahead_log)
        QVERIFY(other.execute(QStringLiteral("PRAGMA journal_mode = WAL")));
    test::HoldLimit limit(hold_limit);
    int saved = 0;
    bool saved_during_read = false;
    test::StepWatch watch;
    watch.before = [&](const BackupStep& at) {
        const QString save = QStringLiteral("insert into xmfl (flmc, px) values ('other', 9)");
        if (!at.one_read && at.number >= 2 && saved < writes && other.execute(save))
            ++saved;
        // Only a write-ahead log lets a save through while the copy holds its read.
        if (at.one_read && write_ahead_log && !saved_during_read)
            saved_during_read = other.execute(save);
    };
    app_state().last_backup_time = 100;
    QString error;
    const QString copy = make_database_backup(kNow, &error);

    QVERIFY(watch.longest_stride <= kBackupStepPages);
    if (outcome == QLatin1String("given up")) {
        QCOMPARE(copy, QString());
        QCOMPARE(error, QStringLiteral("其他电脑或程序一直在修改数据库，备份没有完成，请稍后再试。"));
        QCOMPARE(saved, kBackupMaxRestarts + 1);
        QCOMPARE(watch.one_read_parts, 1);  // stopped after its first part
        QCOMPARE(app_state().last_backup_time, 100.0);
        QCOMPARE(cfg_backup_file(), QString());
        QCOMPARE(copies(), QStringList());  // no .part, no journal
        return;
    }
    QVERIFY2(!copy.isEmpty(), qPrintable(error));
    QCOMPARE(error, QString());
    QCOMPARE(saved, std::min(writes, kBackupMaxRestarts + 1));
    QCOMPARE(watch.restarts, saved);
    if (outcome == QLatin1String("steps"))
        QCOMPARE(watch.one_read_parts, 0);
    else
        QVERIFY(watch.one_read_parts > 0);
    QCOMPARE(saved_during_read, write_ahead_log);
    QVERIFY(backup_copy_is_sound(copy));
    QCOMPARE(count_rows(copy, QStringLiteral("xmfl")), categories + saved);
    QCOMPARE(count_rows(path, QStringLiteral("xmfl")), categories + saved + (saved_during_read ? 1 : 0));
    QCOMPARE(app_state().last_backup_time, kNow);
    QCOMPARE(copies(), QStringList{QFileInfo(copy).fileName()});
}

void BackupTest::disk_full_during_the_one_read()
{
    // The copy keeps starting over and is taken in one read; the copy's file cannot grow past
    // 1.5 MiB from then on (a full disk): the copy fails with that cause, leaves nothing behind
    // and lets the file go.
    const QString path = shop_.dir().database_path();
    QVERIFY(test::grow_database(path, 3));
    Connection other;
    QVERIFY(connect_database(other, path));
    struct FileSizeLimit {
        rlimit before{};
        bool set = false;
        void limit(rlim_t bytes)
        {
            ::signal(SIGXFSZ, SIG_IGN);  // the write fails with EFBIG instead of ending the process
            ::getrlimit(RLIMIT_FSIZE, &before);
            const rlimit now{bytes, before.rlim_max};
            set = ::setrlimit(RLIMIT_FSIZE, &now) == 0;
        }
        ~FileSizeLimit()
        {
            if (set)
                ::setrlimit(RLIMIT_FSIZE, &before);
            ::signal(SIGXFSZ, SIG_DFL);
        }
    } size_limit;
    test::StepWatch watch;
    watch.before = [&](const BackupStep& at) {
        if (!at.one_read && at.number >= 2)
            other.execute(QStringLiteral("insert into xmfl (flmc, px) values ('other', 9)"));
        if (at.one_read && !size_limit.set)
            size_limit.limit(3 * 512 * 1024);
    };
    app_state().last_backup_time = 100;
    QString error;
    const QString copy = make_database_backup(kNow, &error);
    QVERIFY(size_limit.set);

    QCOMPARE(copy, QString());
    QCOMPARE(error, error_cause(SQLITE_FULL));
    QCOMPARE(watch.one_read_parts, 2);
    QCOMPARE(app_state().last_backup_time, 100.0);
    QCOMPARE(copies(), QStringList());
    other.set_busy_timeout(0);
    QVERIFY2(other.execute(QStringLiteral("insert into xmfl (flmc, px) values ('after', 9)")),
             qPrintable(other.error_text()));
}

void BackupTest::cancel_removes_the_unfinished_copy_data()
{
    QTest::addColumn<bool>("in_one_read");
    QTest::newRow("between two steps") << false;
    QTest::newRow("during the one read") << true;
}

void BackupTest::cancel_removes_the_unfinished_copy()
{
    // The automatic backup is cancelled (its window closes) while the copy stands between its
    // third and fourth step, or half-way through the one read that takes a copy which keeps
    // starting over: the copy stops there, its unfinished file and journal go, and the file is
    // free for another computer's save at once.
    const QString path = shop_.dir().database_path();
    QVERIFY(test::grow_database(path, 3));
    const QString folder = shop_.dir().file(QStringLiteral("backup"));
    Connection other;
    QVERIFY(connect_database(other, path));
    QFETCH(bool, in_one_read);
    QSemaphore reached;
    QStringList during;
    test::StepWatch watch;
    watch.before = [&](const BackupStep& at) {
        if (in_one_read && !at.one_read && at.number >= 2)
            other.execute(QStringLiteral("insert into xmfl (flmc, px) values ('other', 9)"));
        const bool there = in_one_read ? at.one_read && watch.one_read_parts == 2 : at.number == 3;
        if (!there)
            return;
        during = QDir(folder).entryList(QDir::Files);
        reached.release();
        QDeadlineTimer deadline(20000);
        while (!at.cancel && !deadline.hasExpired())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    app_state().last_backup_time = 100;
    auto backup = std::make_unique<BackgroundBackup>();
    QSignalSpy finished(backup.get(), &BackgroundBackup::finished);
    QVERIFY(backup->start(kNow));
    QVERIFY(reached.tryAcquire(1, 20000));
    const int steps = watch.steps;
    backup.reset();

    QVERIFY(during.contains(QStringLiteral("2025-02-12 12-00-00_db.accdb.part")));
    QCOMPARE(watch.steps, steps);  // no step after the cancel
    QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList());
    QCOMPARE(app_state().last_backup_time, 100.0);
    QCOMPARE(cfg_backup_file(), QString());
    QTest::qWait(0);
    QCOMPARE(finished.count(), 0);
    other.set_busy_timeout(0);
    QVERIFY2(other.execute(QStringLiteral("insert into xmfl (flmc, px) values ('after', 9)")),
             qPrintable(other.error_text()));
}

void BackupTest::cancel_is_seen_while_waiting_for_a_lock()
{
    // Another program holds the file before the second step, longer than a step waits for it;
    // the copy is cancelled once it waits, and ends at once instead of at the end of its wait.
    const QString path = shop_.dir().database_path();
    QVERIFY(test::grow_database(path, 3));
    int page_size = 0;
    {
        Connection conn;
        QVERIFY(connect_database(conn, path));
        page_size = conn.cipher_page_size();
    }
    test::OtherProgram other(path, page_size);
    QVERIFY(other.ok());
    QSemaphore waiting;
    int hold = -1;
    test::StepWatch watch;
    watch.before = [&](const BackupStep& at) {
        if (at.number == 2)
            hold = other.run("BEGIN EXCLUSIVE");
    };
    watch.on_lock_wait = [&](const BackupStep&) { waiting.release(); };
    test::CopyOnThread copying(backup_file_path(kNow));
    QVERIFY(waiting.tryAcquire(1, 20000));
    QElapsedTimer t;
    t.start();
    copying.cancel();
    const qint64 ms = t.elapsed();
    other.run("COMMIT");

    QCOMPARE(hold, SQLITE_OK);
    qInfo("cancel seen after %lld ms", ms);
    QVERIFY(ms < 1500);  // the wait for the lock would have gone on for almost 3 s more
    QCOMPARE(copying.result(), QString());
    QCOMPARE(copying.error(), QString());
    QCOMPARE(watch.steps, 2);
    QCOMPARE(watch.lock_waits, 1);
    QCOMPARE(copies(), QStringList());
}

QTEST_MAIN(BackupTest)
#include "qtest_backup.moc"
