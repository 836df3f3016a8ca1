#include "common/temp_files.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QRandomGenerator>
#include <QSet>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace wf {

namespace {

QMutex g_mutex;
std::function<qint64()> g_clock;
QSet<QString> g_cleaned;  // files whose folder has been cleaned of their temporaries

qint64 now_seconds()
{
    QMutexLocker lock(&g_mutex);
    return g_clock ? g_clock() : QDateTime::currentSecsSinceEpoch();
}

QByteArray native(const QString& path) { return QFile::encodeName(path); }

// The last write or change of the file: a writer that sets the file's time back (a backup
// copy takes the database's) still changes it.
qint64 last_touched(const struct stat& st) { return std::max<qint64>(st.st_mtime, st.st_ctime); }

// Whether another process holds a lock on the file: a POSIX lock (SQLite's) or a whole-file
// lock (replace_file_contents holds one while it writes). Opening and closing the file would
// drop this process's own POSIX locks on it; no writer of this process has its temporaries
// open while it cleans.
bool locked_by_another(const QString& path)
{
    const int fd = ::open(native(path).constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return errno != ENOENT;  // cannot tell: leave it
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    bool locked = ::fcntl(fd, F_GETLK, &lock) != 0 || lock.l_type != F_UNLCK;
    if (!locked) {
        locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
        if (!locked) ::flock(fd, LOCK_UN);
    }
    ::close(fd);
    return locked;
}

// A regular file of this account, untouched for the whole stale time and not locked. A file of
// another account is never one of this program's leftovers, whatever its name.
bool stale(const QString& path, qint64 now)
{
    struct stat st {};
    if (::lstat(native(path).constData(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
        return false;
    const qint64 age = now - last_touched(st);
    return age > kStaleAfterSeconds && !locked_by_another(path);
}

QString random_suffix()
{
    static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString s;
    for (int i = 0; i < 6; ++i)
        s += QLatin1Char(kChars[QRandomGenerator::global()->bounded(int(sizeof kChars - 1))]);
    return s;
}

bool write_all(int fd, const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0) errno = ENOSPC;
            return false;
        }
        done += n;
    }
    return true;
}

}  // namespace

int remove_stale_files(const QString& folder, const QRegularExpression& pattern)
{
    const qint64 now = now_seconds();
    const QStringList names =
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    int removed = 0;
    for (const QString& name : names) {
        if (!pattern.match(name).hasMatch())
            continue;
        const QString path = folder + QLatin1Char('/') + name;
        if (!stale(path, now))
            continue;
        static const QLatin1String kJournal("-journal");
        if (name.endsWith(kJournal)) {
            const QString base = path.chopped(kJournal.size());
            struct stat st {};
            if (::lstat(native(base).constData(), &st) == 0 && !stale(base, now))
                continue;
        }
        if (::unlink(native(path).constData()) == 0)
            ++removed;
    }
    return removed;
}

QRegularExpression replacement_pattern(const QString& file_name)
{
    return QRegularExpression(QStringLiteral("\\A") + QRegularExpression::escape(file_name) +
                              QRegularExpression::escape(QLatin1String(kTemporaryMark)) +
                              QStringLiteral("[A-Za-z0-9]{6}\\z"));
}

bool replace_file_contents(const QString& path, const QByteArray& bytes)
{
    if (path.isEmpty()) {
        errno = ENOENT;
        return false;
    }
    const QFileInfo given(path);
    QString target = given.absoluteFilePath();
    if (given.isSymLink())
        target = given.exists() ? given.canonicalFilePath() : given.symLinkTarget();
    const QFileInfo info(target);
    const QString folder = info.absolutePath();
    const QString name = info.fileName();

    bool clean = false;
    {
        QMutexLocker lock(&g_mutex);
        if (!g_cleaned.contains(target)) {
            g_cleaned.insert(target);
            clean = true;
        }
    }
    if (clean)
        remove_stale_files(folder, replacement_pattern(name));

    struct stat old {};
    const bool existed = ::stat(native(target).constData(), &old) == 0;
    if (existed && !S_ISREG(old.st_mode)) {
        errno = S_ISDIR(old.st_mode) ? EISDIR : EINVAL;
        return false;
    }

    // Made readable for its owner only until it has the old file's permissions; a new file
    // gets the usual ones (the process's umask applies).
    QString temp;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        temp = folder + QLatin1Char('/') + name + QLatin1String(kTemporaryMark) + random_suffix();
        fd = ::open(native(temp).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, existed ? 0600 : 0666);
        if (fd < 0 && errno != EEXIST)
            return false;
    }
    if (fd < 0)
        return false;
    // Held while writing: another process cleaning this folder leaves the file alone.
    ::flock(fd, LOCK_EX | LOCK_NB);
    bool ok = write_all(fd, bytes) && (!existed || ::fchmod(fd, old.st_mode & 07777) == 0) && ::fsync(fd) == 0;
    int error = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok && ::rename(native(temp).constData(), native(target).constData()) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        ::unlink(native(temp).constData());
        errno = error;
    }
    return ok;
}

QString write_error_text(int error_number)
{
    switch (error_number) {
    case ENOENT:
    case ENOTDIR:
        return QStringLiteral("文件夹不存在。");
    case EACCES:
    case EPERM:
        return QStringLiteral("没有写入这个位置的权限。");
    case EROFS:
        return QStringLiteral("磁盘是只读的。");
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return QStringLiteral("磁盘空间不足。");
    case EISDIR:
        return QStringLiteral("这个名字已被一个文件夹占用。");
    default:
        return QStringLiteral("文件无法写入。");
    }
}

void set_stale_file_clock(std::function<qint64()> now_seconds)
{
    QMutexLocker lock(&g_mutex);
    g_clock = std::move(now_seconds);
}

}  // namespace wf
