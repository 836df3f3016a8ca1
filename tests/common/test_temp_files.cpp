// Writing a whole file through a temporary beside it, and removing the temporaries that killed
// writers left: only names of the writer's own pattern, only regular files, only when untouched
// for the stale time and locked by no other process.
#include "common/temp_files.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace wf;

namespace {

QByteArray native(const QString& path) { return QFile::encodeName(path); }

QByteArray contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

bool put(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// Sets the file's last-write time (its change time is now, whatever is set).
bool set_mtime(const QString& path, qint64 seconds)
{
    struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    return ::utimensat(AT_FDCWD, native(path).constData(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

// Another process holding a lock on a file until this goes: a whole-file lock, or a POSIX
// lock as SQLite takes them.
class LockHolder {
public:
    LockHolder(const QString& path, bool posix)
    {
        int ready[2], release[2];
        if (::pipe(ready) != 0 || ::pipe(release) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            ::close(release[1]);  // else the read below never sees the parent let go
            const int fd = ::open(native(path).constData(), O_RDWR);
            struct flock lock {};
            lock.l_type = F_WRLCK;
            lock.l_whence = SEEK_SET;
            lock.l_start = 0x40000000;  // SQLite's lock bytes
            lock.l_len = 510;
            const bool ok = fd >= 0 && (posix ? ::fcntl(fd, F_SETLK, &lock) == 0 : ::flock(fd, LOCK_EX) == 0);
            char c = ok ? 'y' : 'n';
            (void)!::write(ready[1], &c, 1);
            (void)!::read(release[0], &c, 1);
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(release[0]);
        release_ = release[1];
        char c = 'n';
        locked_ = pid_ > 0 && ::read(ready[0], &c, 1) == 1 && c == 'y';
        ::close(ready[0]);
    }
    ~LockHolder()
    {
        if (release_ >= 0) ::close(release_);
        if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
    }
    bool locked() const { return locked_; }

private:
    pid_t pid_ = -1;
    int release_ = -1;
    bool locked_ = false;
};

class TempFilesTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
    void TearDown() override { set_stale_file_clock(nullptr); }

    // Staleness measured this long after the real now.
    static void clock_ahead(qint64 seconds)
    {
        const qint64 now = QDateTime::currentSecsSinceEpoch() + seconds;
        set_stale_file_clock([now] { return now; });
    }
    static qint64 clock_now(qint64 ahead) { return QDateTime::currentSecsSinceEpoch() + ahead; }

    QString path(const QString& name) const { return dir_.filePath(name); }
    QStringList names() const
    {
        QStringList list = QDir(dir_.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                                       QDir::NoDotAndDotDot);
        list.sort();
        return list;
    }

    QTemporaryDir dir_;
};

}  // namespace

TEST_F(TempFilesTest, ReplaceWritesTheWholeFileAndLeavesNoTemporary)
{
    ASSERT_TRUE(replace_file_contents(path("cfg.data"), "first"));
    EXPECT_EQ(contents(path("cfg.data")), QByteArray("first"));

    // An existing file keeps its permissions.
    ASSERT_TRUE(QFile::setPermissions(path("cfg.data"), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    ASSERT_TRUE(replace_file_contents(path("cfg.data"), "second"));
    EXPECT_EQ(contents(path("cfg.data")), QByteArray("second"));
    struct stat st {};
    ASSERT_EQ(::stat(native(path("cfg.data")).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    // A link is followed: the file it names is replaced, the link stays.
    ASSERT_TRUE(QDir(dir_.path()).mkdir("real"));
    ASSERT_TRUE(put(path("real/position.ini"), "old"));
    ASSERT_TRUE(QFile::link(path("real/position.ini"), path("position.ini")));
    ASSERT_TRUE(replace_file_contents(path("position.ini"), "new"));
    EXPECT_TRUE(QFileInfo(path("position.ini")).isSymLink());
    EXPECT_EQ(contents(path("real/position.ini")), QByteArray("new"));

    EXPECT_EQ(names(), (QStringList{"cfg.data", "position.ini", "real"}));
    EXPECT_EQ(QDir(path("real")).entryList(QDir::Files | QDir::Hidden), QStringList{"position.ini"});
}

TEST_F(TempFilesTest, AFailedReplaceLeavesNoTemporary)
{
    errno = 0;
    EXPECT_FALSE(replace_file_contents(path("missing/cfg.data"), "x"));
    EXPECT_EQ(errno, ENOENT);
    ASSERT_TRUE(QDir(dir_.path()).mkdir("cfg.data"));
    EXPECT_FALSE(replace_file_contents(path("cfg.data"), "x"));
    EXPECT_TRUE(QFileInfo(path("cfg.data")).isDir());
    EXPECT_EQ(names(), QStringList{"cfg.data"});
}

TEST_F(TempFilesTest, OnlyStaleUnlockedFilesOfTheWritersOwnPatternAreRemoved)
{
    const qint64 ahead = kStaleAfterSeconds + 60;
    // A stale temporary, and everything that must survive beside it.
    for (const char* name : {"cfg.data", "cfg.data.wftmp-AbC123", "cfg.data.wftmp-Fresh1", "cfg.data.backup",
                             "cfg.data.wftmp-AbC12", "cfg.data.wftmp-AbC123.bak", "other.ini.wftmp-AbC123",
                             "cfg.data.wftmp-Flock1", "cfg.data.wftmp-Posix1", "target"})
        ASSERT_TRUE(put(path(name), "x"));
    // Written a moment ago by the clock's reckoning: another process is writing it.
    ASSERT_TRUE(set_mtime(path("cfg.data.wftmp-Fresh1"), clock_now(ahead)));
    ASSERT_TRUE(QFile::link(path("target"), path("cfg.data.wftmp-Link01")));
    ASSERT_TRUE(QDir(dir_.path()).mkdir("cfg.data.wftmp-Dir001"));
    ASSERT_EQ(::mkfifo(native(path("cfg.data.wftmp-Fifo01")).constData(), 0600), 0);
    const QStringList before = names();

    // Nothing is stale yet.
    EXPECT_EQ(remove_stale_files(dir_.path(), replacement_pattern("cfg.data")), 0);
    EXPECT_EQ(names(), before);

    clock_ahead(ahead);
    {
        LockHolder flocked(path("cfg.data.wftmp-Flock1"), false);
        LockHolder posix(path("cfg.data.wftmp-Posix1"), true);
        ASSERT_TRUE(flocked.locked());
        ASSERT_TRUE(posix.locked());
        EXPECT_EQ(remove_stale_files(dir_.path(), replacement_pattern("cfg.data")), 1);
        QStringList expected = before;
        expected.removeOne("cfg.data.wftmp-AbC123");
        EXPECT_EQ(names(), expected);
    }
    // Once their writers are gone, the locked ones are leftovers too.
    EXPECT_EQ(remove_stale_files(dir_.path(), replacement_pattern("cfg.data")), 2);
    EXPECT_FALSE(QFile::exists(path("cfg.data.wftmp-Flock1")));
    EXPECT_FALSE(QFile::exists(path("cfg.data.wftmp-Posix1")));
    EXPECT_TRUE(QFile::exists(path("target")));
    EXPECT_TRUE(QFileInfo(path("cfg.data.wftmp-Link01")).isSymLink());
    EXPECT_TRUE(QFileInfo(path("cfg.data.wftmp-Dir001")).isDir());
    EXPECT_TRUE(QFileInfo::exists(path("cfg.data.wftmp-Fifo01")));
    EXPECT_TRUE(QFile::exists(path("cfg.data.wftmp-Fresh1")));
}

TEST_F(TempFilesTest, AJournalGoesOnlyWithItsDatabase)
{
    const qint64 ahead = kStaleAfterSeconds + 60;
    const QRegularExpression part(QStringLiteral("\\A.*\\.part(-journal)?\\z"));
    for (const char* name : {"busy.part", "busy.part-journal", "dead.part", "dead.part-journal", "orphan.part-journal"})
        ASSERT_TRUE(put(path(name), "x"));
    // A copy still being written: its last write is recent, its journal's is not.
    ASSERT_TRUE(set_mtime(path("busy.part"), clock_now(ahead)));
    clock_ahead(ahead);
    EXPECT_EQ(remove_stale_files(dir_.path(), part), 3);
    EXPECT_EQ(names(), (QStringList{"busy.part", "busy.part-journal"}));
}

TEST_F(TempFilesTest, ReplaceRemovesTheLeftoversOfItsFileOnly)
{
    for (const char* name : {"cfg.data", "cfg.data.wftmp-Killed", "cfg.data.backup", "position.ini.wftmp-Killed"})
        ASSERT_TRUE(put(path(name), "x"));
    clock_ahead(kStaleAfterSeconds + 60);
    ASSERT_TRUE(replace_file_contents(path("cfg.data"), "new"));
    EXPECT_EQ(names(), (QStringList{"cfg.data", "cfg.data.backup", "position.ini.wftmp-Killed"}));
}

// The one rule of every writer's clean-up, for each file a writer keeps beside it: its own stale
// temporaries go; look-alikes, another account's temporaries and anything not a regular file stay.
TEST_F(TempFilesTest, EveryWritersCleanUpRemovesOnlyItsOwnLeftovers)
{
    const bool root = ::geteuid() == 0;
    enum Kind { file, foreign, folder, fifo };
    const struct {
        const char* name;
        Kind kind;
        bool removed;
    } cases[] = {
        {"cfg.data.wftmp-AbC123", file, true},
        {"position.ini.wftmp-9zY8xW", file, true},
        {"secrets.ini.wftmp-Killed", file, true},
        {"muban.db.wftmp-000000", file, true},
        {"cfg.data.wftmp-Other1", foreign, false},  // another account's: never this program's
        {"muban.db.wftmp-Other2", foreign, false},
        {"position.ini.wftmp-Dir001", folder, false},
        {"secrets.ini.wftmp-Fifo01", fifo, false},
        // The shop's own files beside them.
        {"cfg.data.backup", file, false},
        {"cfg.data.bak", file, false},
        {"cfg.data.AbC123", file, false},
        {".cfg.data.wftmp-AbC123", file, false},
        {"cfg.data.wftmp-AbC12", file, false},
        {"cfg.data.wftmp-AbC1234", file, false},
        {"cfg.data.wftmp-AbC12-", file, false},
        {"cfg.data.wftmp-AbC123.bak", file, false},
        {"cfg.data.wftmpAbC123", file, false},
        {"cfg.data.WFTMP-AbC123", file, false},
        {"cfgxdata.wftmp-AbC123", file, false},
        {"muban.db.old", file, false},
        {"muban.db", file, false},
        {"position.ini", file, false},
    };
    QStringList kept;
    for (const auto& c : cases) {
        const QString p = path(c.name);
        switch (c.kind) {
        case file:
        case foreign:
            ASSERT_TRUE(put(p, "x"));
            break;
        case folder:
            ASSERT_TRUE(QDir(dir_.path()).mkdir(c.name));
            break;
        case fifo:
            ASSERT_EQ(::mkfifo(native(p).constData(), 0600), 0);
            break;
        }
        if (c.kind == foreign) {
            if (!root) {  // only root can give a file to another account
                QFile::remove(p);
                continue;
            }
            ASSERT_EQ(::chown(native(p).constData(), 4242, 4242), 0);
        }
        if (!c.removed)
            kept << c.name;
    }
    kept.sort();
    clock_ahead(kStaleAfterSeconds + 60);
    int removed = 0;
    for (const char* file : {"cfg.data", "position.ini", "secrets.ini", "muban.db"})
        removed += remove_stale_files(dir_.path(), replacement_pattern(file));
    EXPECT_EQ(removed, 4);
    EXPECT_EQ(names(), kept);

    // Writing a file clears the same leftovers of it, and nothing more.
    ASSERT_TRUE(put(path("cfg.data.wftmp-Again1"), "x"));
    clock_ahead(2 * kStaleAfterSeconds);
    ASSERT_TRUE(replace_file_contents(path("cfg.data"), "[SET]\r\n"));
    kept << "cfg.data";
    kept.sort();
    EXPECT_EQ(names(), kept);
}
