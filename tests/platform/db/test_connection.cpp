// Opening the database and the connection's transactions and error text, against real files.
#include "tests/platform/db/db_test_util.h"

#include "common/ini.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

using namespace wf;
using wf::test::FreshDatabase;
using wf::test::must_execute;
using wf::test::scalar;

namespace {

// Returns the whole file, or an empty array when it cannot be opened (a missing file or a folder),
// so a before-and-after comparison shows whether an open touched the file.
QByteArray file_bytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// True only when the file opened and every byte was written; WriteOnly truncates what was there,
// so the file ends up holding exactly these bytes.
bool write_file(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// The error text's form: one or more blocks, each a Description line and then a State, Native and
// Source line, every line ending in CRLF and nothing else around them; Native may be negative. A
// text without its final CRLF does not match.
const QRegularExpression kErrorLine(QStringLiteral(
    "^(Description: [^\\r\\n]+\\r\\nState: \\w+, Native: -?\\d+, Source: [^\\r\\n]+\\r\\n)+$"));

}  // namespace

TEST(ConnectionOpen, CreatedDatabaseIsEncipheredAndNeedsThePassword)
{
    FreshDatabase db;
    ASSERT_TRUE(db.created);
    const QByteArray bytes = file_bytes(db.path);
    // At least 1024 bytes, so the checks below cannot pass just because the file is nearly empty.
    ASSERT_GE(bytes.size(), 1024);
    // The 16-byte literal keeps its trailing NUL, giving the full header that a plain SQLite file
    // starts with.
    EXPECT_FALSE(bytes.startsWith(QByteArray("SQLite format 3\0", 16)));
    // Neither the schema nor the seeded texts stand in the file as plain text.
    EXPECT_FALSE(bytes.contains("CREATE TABLE"));
    EXPECT_FALSE(bytes.contains("khmc"));
    EXPECT_FALSE(bytes.contains(QStringLiteral("车辆维修结算单").toUtf8()));

    Connection c;
    // open() takes the raw key: an empty key fails, and so does the administrator password passed
    // to create_database, so the database key is not that login password.
    EXPECT_FALSE(c.open(db.path, QByteArray()));
    EXPECT_FALSE(c.is_open());
    EXPECT_FALSE(c.open(db.path, QByteArrayLiteral("admin123")));
    EXPECT_TRUE(kErrorLine.match(c.error_text()).hasMatch()) << c.error_text().toStdString();
    // A failed open changes nothing in the file.
    EXPECT_EQ(file_bytes(db.path), bytes);

    // connect_database supplies the key itself, and on success the error text is empty.
    EXPECT_TRUE(connect_database(c, db.path)) << c.error_text().toStdString();
    EXPECT_TRUE(c.is_open());
    EXPECT_TRUE(c.error_text().isEmpty());
    // The created database is seeded with exactly one row in yhb.
    EXPECT_EQ(scalar(c, QStringLiteral("select count(*) from yhb")), 1);
}

// Each kind of bad file gives false and an error text, and is left as it was.
TEST(ConnectionOpen, BadFilesGiveFalse)
{
    FreshDatabase db;
    ASSERT_TRUE(db.created);
    const QString dir = db.dir.path();
    const QByteArray good = file_bytes(db.path);

    QByteArray damaged = good;
    // XOR with 0x5a changes every one of the 300 bytes from 100 to 399.
    for (int k = 100; k < 400; ++k) damaged[k] = char(damaged[k] ^ 0x5a);  // inside page 1

    struct Case {
        const char* name;
        QString path;
        QByteArray content;  // written first unless null
    };
    // The missing and folder cases write nothing; the plain header case is the 16-byte header plus
    // 4080 zero bytes, 4096 in all.
    const Case cases[] = {
        {"missing file", dir + QStringLiteral("/none.accdb"), QByteArray()},
        {"folder", dir + QStringLiteral("/db"), QByteArray()},
        {"empty file", dir + QStringLiteral("/empty.accdb"), QByteArray("")},
        {"text file", dir + QStringLiteral("/text.accdb"),
         QByteArray("Provider=Microsoft.ACE.OLEDB.12.0;\r\nnot a database\r\n").repeated(40)},
        {"damaged first page", dir + QStringLiteral("/damaged.accdb"), damaged},
        {"plain database header", dir + QStringLiteral("/plain.accdb"),
         QByteArray("SQLite format 3\0", 16) + QByteArray(4080, '\0')},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // QByteArray("") is empty but not null, so the empty-file case still writes a zero-byte
        // file; only a default-constructed array skips the write.
        if (!k.content.isNull()) {
            ASSERT_TRUE(write_file(k.path, k.content));
        }
        Connection c;
        EXPECT_FALSE(c.open(k.path, database_password()));
        // Both the raw open with the stored key and connect_database must refuse, and neither may
        // leave the connection open.
        EXPECT_FALSE(connect_database(c, k.path));
        EXPECT_FALSE(c.is_open());
        EXPECT_TRUE(kErrorLine.match(c.error_text()).hasMatch()) << c.error_text().toStdString();
        // Unchanged bytes show that a refused open neither initialises nor rewrites the file.
        if (!k.content.isNull()) {
            EXPECT_EQ(file_bytes(k.path), k.content);
        }
    }
    EXPECT_FALSE(QFile::exists(dir + QStringLiteral("/none.accdb")));  // never created
}

// The database password is opened anew at every connection: a changed secret takes effect at
// the next connect, with no restart and no copy kept anywhere.
TEST(ConnectionOpen, ConnectDatabaseOpensThePasswordAtEachCall)
{
    FreshDatabase db;
    ASSERT_TRUE(db.created);
    Connection c;
    ASSERT_TRUE(connect_database(c, db.path));
    const QString secrets = db.dir.filePath(QStringLiteral("secrets.ini"));
    // The sealed text and its key go as Latin-1 into the secrets section of secrets.ini in the run
    // directory, which FreshDatabase set to the temporary folder.
    const StoredSecret other = seal_stored_secret("another-pass", "Zx81Qw");
    ASSERT_TRUE(ini_write_string(secrets, QStringLiteral("secrets"), QStringLiteral("database_password_sealed"),
                                 QString::fromLatin1(other.sealed)));
    ASSERT_TRUE(ini_write_string(secrets, QStringLiteral("secrets"), QStringLiteral("database_password_key"),
                                 QString::fromLatin1(other.plain_key)));
    // c was connected, yet after this failed call it is closed, so connect_database drops the old
    // connection before trying the new key.
    EXPECT_FALSE(connect_database(c, db.path));  // the open connection is closed first
    EXPECT_FALSE(c.is_open());
    EXPECT_TRUE(kErrorLine.match(c.error_text()).hasMatch()) << c.error_text().toStdString();
    // With the file gone the default password applies again, and the same connection reconnects
    // without a restart.
    ASSERT_TRUE(QFile::remove(secrets));
    EXPECT_TRUE(connect_database(c, db.path)) << c.error_text().toStdString();
    EXPECT_TRUE(c.error_text().isEmpty());
}

TEST(ConnectionOpen, LockedFileGivesFalseInsteadOfWaiting)
{
    FreshDatabase db;
    ASSERT_TRUE(db.created);
    Connection holder;
    ASSERT_TRUE(connect_database(holder, db.path));
    // An exclusive transaction keeps every other connection from even reading.
    must_execute(holder, QStringLiteral("BEGIN EXCLUSIVE"));
    must_execute(holder, QStringLiteral("INSERT INTO khb (khmc) VALUES ('A1')"));

    Connection other;
    // 200 ms bounds the wait, so the second connect fails within that time with an error text
    // instead of blocking.
    other.set_busy_timeout(200);
    EXPECT_FALSE(connect_database(other, db.path));
    EXPECT_FALSE(other.error_text().isEmpty());

    must_execute(holder, QStringLiteral("COMMIT"));
    // Once the holder commits, the same Connection object connects and sees the committed row.
    EXPECT_TRUE(connect_database(other, db.path)) << other.error_text().toStdString();
    EXPECT_EQ(scalar(other, QStringLiteral("select count(*) from khb")), 1);

    // While another program writes, this one still reads, but its saves fail with an error text.
    must_execute(holder, QStringLiteral("BEGIN IMMEDIATE"));
    must_execute(holder, QStringLiteral("INSERT INTO khb (khmc) VALUES ('A2')"));
    EXPECT_EQ(scalar(other, QStringLiteral("select count(*) from khb")), 1);
    // begin() fails while another connection holds the write lock, so it asks for that lock at
    // once rather than at the first write, and it leaves no transaction open.
    EXPECT_FALSE(other.begin());
    EXPECT_FALSE(other.error_text().isEmpty());
    EXPECT_FALSE(other.in_transaction());
    EXPECT_FALSE(other.execute(QStringLiteral("INSERT INTO khb (khmc) VALUES ('B1')")));
    EXPECT_FALSE(other.error_text().isEmpty());
    must_execute(holder, QStringLiteral("COMMIT"));
    ASSERT_TRUE(other.begin());
    must_execute(other, QStringLiteral("INSERT INTO khb (khmc) VALUES ('B1')"));
    EXPECT_TRUE(other.commit());
    // A1, A2 and B1.
    EXPECT_EQ(scalar(holder, QStringLiteral("select count(*) from khb")), 3);
}

TEST(ConnectionOpen, DamageBeyondTheFirstPageGivesErrorsNotCrashes)
{
    FreshDatabase db;
    ASSERT_TRUE(db.created);
    {
        Connection c;
        ASSERT_TRUE(connect_database(c, db.path));
        ASSERT_TRUE(c.begin());
        for (int k = 0; k < 300; ++k)
            must_execute(c, QStringLiteral("INSERT INTO khb (khmc, bz) VALUES (?, ?)"),
                         {QStringLiteral("plate %1").arg(k), QString(200, u'x')});
        ASSERT_TRUE(c.commit());
    }
    QByteArray bytes = file_bytes(db.path);
    ASSERT_GT(bytes.size(), 40000);
    // 300 rows with 200-character remarks make the file larger than 40000 bytes; keeping only the
    // first half leaves pages missing.
    ASSERT_TRUE(write_file(db.path, bytes.left(bytes.size() / 2)));  // cut in the middle

    Connection c;
    // The cut may already be found when connecting, which is also acceptable.
    if (!connect_database(c, db.path)) {
        EXPECT_FALSE(c.error_text().isEmpty());
        return;
    }
    RecordSet rs(&c);
    bool ok = rs.open_sql(QStringLiteral("select * from khb order by id"));
    while (ok && !rs.eof()) {
        (void)rs.text(QStringLiteral("bz"));
        // A false move_next at the true end is not a failure; the loop stops at the first error
        // text.
        ok = rs.move_next() || rs.eof();
        if (!c.error_text().isEmpty()) break;
    }
    EXPECT_FALSE(c.error_text().isEmpty());
}

// A full disk, made by a file-size limit in a child process: the saves that do not fit fail with
// an error text, and everything committed before stays as it was.
TEST(ConnectionFullDisk, FailedWritesLoseNothingCommitted)
{
    FreshDatabase db;
    ASSERT_TRUE(db.created);
    {
        Connection c;
        ASSERT_TRUE(connect_database(c, db.path));
        ASSERT_TRUE(c.begin());
        for (int k = 0; k < 50; ++k)
            must_execute(c, QStringLiteral("INSERT INTO khb (khmc, bz) VALUES (?, ?)"),
                         {QStringLiteral("kept %1").arg(k), QString(100, u'k')});
        ASSERT_TRUE(c.commit());
    }
    const qint64 size = QFileInfo(db.path).size();

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Writing past the limit fails with EFBIG instead of raising SIGXFSZ.
        std::signal(SIGXFSZ, SIG_IGN);
        // Soft and hard limits at the current size plus 8192 bytes: a 40960-byte file may grow to
        // 49152 and no further.
        const rlimit limit{rlim_t(size + 8192), rlim_t(size + 8192)};
        // Each exit code from 10 to 15 names the step that went wrong; the parent expects 0.
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(10);
        Connection c;
        if (!connect_database(c, db.path)) _exit(11);
        int failures = 0;
        // A save in a transaction, as the windows save.
        if (!c.begin()) _exit(12);
        RecordSet rs(&c);
        if (!rs.open_table(QStringLiteral("khb"))) _exit(13);
        // Up to 400 rows of 200 characters cannot fit in 8192 bytes, so an update or the commit
        // must fail; the loop stops at the first failed update.
        for (int k = 0; k < 400; ++k) {
            rs.add_new();
            rs.set_text(QStringLiteral("khmc"), QStringLiteral("lost %1").arg(k));
            rs.set_text(QStringLiteral("bz"), QString(200, u'x'));
            if (!rs.update()) break;
        }
        rs.close();
        // A failure counts only when the commit is refused and the error text says why.
        if (!c.commit() && !c.error_text().isEmpty()) ++failures;
        // A statement without a transaction.
        if (!c.execute(QStringLiteral("INSERT INTO khb (khmc, bz) VALUES ('lost', ?)"), {QString(20000, u'y')}) &&
            !c.error_text().isEmpty())
            ++failures;
        // The connection still reads what was committed.
        RecordSet check(&c);
        if (!check.open_sql(QStringLiteral("select count(*) from khb")) || check.integer(0) != 50) _exit(14);
        // Exit 0 only when both the transaction and the single statement failed with error texts.
        _exit(failures == 2 ? 0 : 15);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // WIFEXITED makes sure the child ended through _exit and was not killed by a signal such as
    // SIGXFSZ.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);

    Connection c;
    ASSERT_TRUE(connect_database(c, db.path)) << c.error_text().toStdString();
    sqlite3_stmt* st = nullptr;
    // integrity_check answers a single row "ok" when the file is undamaged.
    ASSERT_EQ(sqlite3_prepare_v2(c.handle(), "PRAGMA integrity_check", -1, &st, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "ok");
    sqlite3_finalize(st);
    EXPECT_EQ(scalar(c, QStringLiteral("select count(*) from khb where khmc like 'kept %'")), 50);
    // All 50 rows are the kept ones, and no lost row got in.
    EXPECT_EQ(scalar(c, QStringLiteral("select count(*) from khb")), 50);
}

// When the disk fills half-way through a save, the database ends the transaction by itself.
// Whatever the save writes after that must not be stored on its own once space is free again.
TEST(ConnectionFullDisk, NothingIsWrittenAfterTheDatabaseEndedTheTransaction)
{
    FreshDatabase db;
    ASSERT_TRUE(db.created);
    const qint64 size = QFileInfo(db.path).size();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        // Only the soft limit is set and the hard one stays unlimited, so the child can raise it
        // again later without privileges.
        rlimit limit{rlim_t(size + 8192), RLIM_INFINITY};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(10);
        Connection c;
        if (!connect_database(c, db.path)) _exit(11);
        // A small page cache makes the save write to the file before its commit.
        if (!c.execute(QStringLiteral("PRAGMA cache_size = 10"))) _exit(12);
        if (!c.begin()) _exit(13);
        bool failed = false;
        // Up to 2000 rows of 300 characters, stopping at the first refused insert; exit 14 if none
        // was refused.
        for (int k = 0; k < 2000 && !failed; ++k)
            failed = !c.execute(QStringLiteral("INSERT INTO khb (khmc, bz) VALUES (?, ?)"),
                                {QStringLiteral("lost %1").arg(k), QString(300, u'x')});
        if (!failed) _exit(14);
        // Space is free again; the save goes on with its next steps.
        limit.rlim_cur = RLIM_INFINITY;
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(15);
        const bool wrote_after = c.execute(QStringLiteral("INSERT INTO khb (khmc) VALUES ('after')"));
        RecordSet rs(&c);
        bool updated = false;
        if (rs.open_table(QStringLiteral("khb"))) {
            rs.add_new();
            rs.set_text(QStringLiteral("khmc"), QStringLiteral("after, record set"));
            updated = rs.update();
        }
        rs.close();
        const bool committed = c.commit();
        // Exit 16 if the commit went through, 17 if a statement or the record set stored something
        // after the transaction ended, and 0 only when everything after the failure was refused.
        _exit(committed ? 16 : (wrote_after || updated) ? 17 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);

    Connection c;
    ASSERT_TRUE(connect_database(c, db.path)) << c.error_text().toStdString();
    // Nothing the child wrote is in the file.
    EXPECT_EQ(scalar(c, QStringLiteral("select count(*) from khb")), 0);
}

// Each test gets its own fresh database and an open connection; customers() counts the rows of
// khb.
class ConnectionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(db.created);
        ASSERT_TRUE(connect_database(c, db.path)) << c.error_text().toStdString();
    }
    qint64 customers() { return scalar(c, QStringLiteral("select count(*) from khb")); }

    FreshDatabase db;
    Connection c;
};

TEST_F(ConnectionTest, ErrorTextHasTheSystemFormAndClearsOnSuccess)
{
    EXPECT_FALSE(c.execute(QStringLiteral("select * from no_such_table")));
    const QString text = c.error_text();
    EXPECT_TRUE(kErrorLine.match(text).hasMatch()) << text.toStdString();
    // The error text carries the database's message, which names the missing table.
    EXPECT_TRUE(text.contains(QStringLiteral("no_such_table")));
    EXPECT_TRUE(c.execute(QStringLiteral("select 1")));
    EXPECT_TRUE(c.error_text().isEmpty());
}

TEST_F(ConnectionTest, ExecuteBindsParametersAndRunsOneStatementOnly)
{
    // The quote, semicolon and comment marker are bound as a value and stored verbatim, so khb is
    // still there and one row matches.
    const QString plate = QStringLiteral("京A'1; DROP TABLE khb; --");
    must_execute(c, QStringLiteral("INSERT INTO khb (khmc) VALUES (?)"), {plate});
    EXPECT_EQ(c.changes(), 1);
    EXPECT_EQ(scalar(c, QStringLiteral("select count(*) from khb where khmc = ?"), {plate}), 1);

    // Each is refused with an error text and deletes nothing: execute rejects a second statement
    // and checks the number of values both ways instead of binding missing ones.
    const struct {
        const char* what;
        QString sql;
        QVariantList params;
    } refused[] = {
        {"two statements", QStringLiteral("DELETE FROM khb; DELETE FROM wxd"), {}},
        {"value missing", QStringLiteral("DELETE FROM khb WHERE id = ?"), {}},
        {"value too many", QStringLiteral("DELETE FROM khb WHERE id = ?"), {1, 2}},
    };
    for (const auto& k : refused) {
        SCOPED_TRACE(k.what);
        EXPECT_FALSE(c.execute(k.sql, k.params));
        EXPECT_FALSE(c.error_text().isEmpty());
        EXPECT_EQ(customers(), 1);
    }
}

TEST_F(ConnectionTest, ForeignKeysAreOn)
{
    // No customer has id 4711, so the refusal shows that foreign keys are enforced on a connected
    // database.
    EXPECT_FALSE(c.execute(QStringLiteral("INSERT INTO wxd (kh_id) VALUES (4711)")));
    EXPECT_FALSE(c.error_text().isEmpty());
    EXPECT_EQ(scalar(c, QStringLiteral("select count(*) from wxd")), 0);
}

// A scoped transaction: whatever way the scope is left without commit(), nothing stays, and
// the error text of the failed step is still there for the caller to report.
TEST_F(ConnectionTest, ScopedTransactionRollsBackUnlessCommitted)
{
    {
        // The Transaction begins in its constructor; leaving the scope without commit() rolls A1
        // back, yet the foreign-key error text survives that rollback.
        Transaction t(c);
        ASSERT_TRUE(t.begun());
        must_execute(c, QStringLiteral("INSERT INTO khb (khmc) VALUES ('A1')"));
        EXPECT_FALSE(c.execute(QStringLiteral("INSERT INTO wxd (kh_id) VALUES (4711)")));
    }
    EXPECT_FALSE(c.in_transaction());
    EXPECT_TRUE(c.error_text().contains(QStringLiteral("FOREIGN KEY"))) << c.error_text().toStdString();
    EXPECT_EQ(customers(), 0);
    {
        Transaction t(c);
        must_execute(c, QStringLiteral("INSERT INTO khb (khmc) VALUES ('A2')"));
        EXPECT_TRUE(t.commit());
        EXPECT_FALSE(t.commit());  // once only
    }
    EXPECT_EQ(customers(), 1);
    {
        // A second one on the same connection cannot begin while the first is open.
        Transaction first(c);
        // The second Transaction does not begin and sets an error text; the first one's destructor
        // then rolls back.
        Transaction second(c);
        EXPECT_TRUE(first.begun());
        EXPECT_FALSE(second.begun());
        EXPECT_FALSE(c.error_text().isEmpty());
    }
    EXPECT_FALSE(c.in_transaction());
    // A failure made from an empty text still carries an error text, so a failed save never
    // reports a blank message.
    EXPECT_FALSE(SaveResult::failed(QString()).ok());
    EXPECT_FALSE(SaveResult::failed(QString()).error.isEmpty());
    EXPECT_TRUE(SaveResult::saved(7).ok());
}

TEST_F(ConnectionTest, CommittedTransactionKeepsItsWork)
{
    ASSERT_TRUE(c.begin());
    EXPECT_TRUE(c.in_transaction());
    must_execute(c, QStringLiteral("INSERT INTO khb (khmc) VALUES ('A1')"));
    EXPECT_TRUE(c.commit());
    EXPECT_TRUE(c.error_text().isEmpty());
    EXPECT_FALSE(c.in_transaction());
    Connection other;
    // A second connection sees the row, so the commit reached the file.
    ASSERT_TRUE(connect_database(other, db.path));
    EXPECT_EQ(scalar(other, QStringLiteral("select count(*) from khb")), 1);
}

// A step that failed inside a transaction makes the commit roll everything back and report it,
// whether the caller tests the commit's result or reads the error text after it.
TEST_F(ConnectionTest, FailedStepRollsTheTransactionBack)
{
    const QString failing[] = {
        QStringLiteral("INSERT INTO wxd (kh_id) VALUES (4711)"),  // refused by the database
        QStringLiteral("INSERT INTO no_such_table VALUES (1)"),   // refused SQL
    };
    for (const QString& bad : failing) {
        SCOPED_TRACE(bad.toStdString());
        ASSERT_TRUE(c.begin());
        must_execute(c, QStringLiteral("INSERT INTO khb (khmc) VALUES ('A1')"));
        // The failed step does not stop A2 from running; the loop repeats on the same connection,
        // so each pass also checks that the previous rollback left it usable.
        EXPECT_FALSE(c.execute(bad));
        must_execute(c, QStringLiteral("INSERT INTO khb (khmc) VALUES ('A2')"));
        // The commit sees the earlier failure, rolls back A1 and A2 and reports it, leaving no
        // transaction open.
        EXPECT_FALSE(c.commit());
        EXPECT_FALSE(c.error_text().isEmpty());
        EXPECT_FALSE(c.in_transaction());
        EXPECT_EQ(customers(), 0);
    }
    // The next transaction starts clean.
    ASSERT_TRUE(c.begin());
    must_execute(c, QStringLiteral("INSERT INTO khb (khmc) VALUES ('A3')"));
    EXPECT_TRUE(c.commit());
    EXPECT_EQ(customers(), 1);
}

TEST_F(ConnectionTest, RollbackAndMisuse)
{
    ASSERT_TRUE(c.begin());
    must_execute(c, QStringLiteral("INSERT INTO khb (khmc) VALUES ('A1')"));
    // The nested begin is refused, but the outer transaction stays open.
    EXPECT_FALSE(c.begin());  // no nesting
    EXPECT_TRUE(c.in_transaction());
    EXPECT_TRUE(c.rollback());
    EXPECT_TRUE(c.error_text().isEmpty());
    EXPECT_EQ(customers(), 0);
    // With no transaction open, commit and rollback both fail and set an error text.
    EXPECT_FALSE(c.commit());
    EXPECT_FALSE(c.rollback());
    EXPECT_FALSE(c.error_text().isEmpty());
}

TEST_F(ConnectionTest, ClosingTheConnectionClosesItsRecordSets)
{
    must_execute(c, QStringLiteral("INSERT INTO khb (khmc) VALUES ('A1')"));
    RecordSet rs(&c);
    ASSERT_TRUE(rs.open_table(QStringLiteral("khb")));
    ASSERT_EQ(rs.record_count(), 1);
    // Closing the connection closes its record sets: they read as ended, give empty texts and
    // cannot reopen until it connects again.
    c.close();
    EXPECT_FALSE(rs.is_open());
    EXPECT_TRUE(rs.eof());
    EXPECT_EQ(rs.text(QStringLiteral("khmc")), QString());
    EXPECT_FALSE(rs.open_table(QStringLiteral("khb")));
    EXPECT_FALSE(c.execute(QStringLiteral("select 1")));

    ASSERT_TRUE(connect_database(c, db.path));
    // The same RecordSet object opens again once the connection is back.
    ASSERT_TRUE(rs.open_table(QStringLiteral("khb")));
    EXPECT_EQ(rs.text(QStringLiteral("khmc")), QStringLiteral("A1"));
}

TEST(ConnectionLifetime, RecordSetOutlivingItsConnectionIsHarmless)
{
    FreshDatabase db;
    ASSERT_TRUE(db.created);
    RecordSet rs;
    {
        Connection c;
        ASSERT_TRUE(connect_database(c, db.path));
        // attach() binds a default-constructed record set; the connection's destructor at the end
        // of the scope detaches it.
        rs.attach(c);
        ASSERT_TRUE(rs.open_table(QStringLiteral("yhb")));
    }
    EXPECT_EQ(rs.connection(), nullptr);
    EXPECT_FALSE(rs.is_open());
    EXPECT_FALSE(rs.open_table(QStringLiteral("yhb")));
    // A detached record set gives 0 for a field instead of touching the destroyed connection.
    EXPECT_EQ(rs.integer(QStringLiteral("id")), 0);
}
