#pragma once
// A folder on a file system that is full, for tests of writes that run out of disk: a tiny tmpfs,
// mounted in a mount namespace of this process's own (nothing outside the test sees it), then
// filled up. It needs the right to mount (root in most containers); mounted() is false
// otherwise, and the test skips.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cerrno>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace wf::test {

class FullDisk {
public:
    FullDisk()
    {
        if (!dir_.isValid())
            return;
        const QByteArray path = QFile::encodeName(dir_.path());
        // A namespace of its own, whose mounts do not reach the rest of the system.
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return;
        if (::mount("tmpfs", path.constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k,mode=0755") != 0)
            return;
        mounted_ = true;
    }
    // Fills the file system to its last block; files put there before stay as they are.
    bool fill()
    {
        if (!mounted_)
            return false;
        const QByteArray filler = QFile::encodeName(file(QStringLiteral(".filler")));
        const int fd = ::open(filler.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        char block[4096] = {};
        while (fd >= 0 && ::write(fd, block, sizeof block) > 0) {
        }
        full_ = fd >= 0 && errno == ENOSPC;
        if (fd >= 0)
            ::close(fd);
        return full_;
    }
    ~FullDisk()
    {
        if (mounted_)
            ::umount2(QFile::encodeName(dir_.path()).constData(), MNT_DETACH);
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

    bool mounted() const { return mounted_; }
    QString path() const { return dir_.path(); }
    QString file(const QString& name) const { return dir_.path() + QLatin1Char('/') + name; }

private:
    QTemporaryDir dir_;
    bool mounted_ = false;
    bool full_ = false;
};

}  // namespace wf::test
