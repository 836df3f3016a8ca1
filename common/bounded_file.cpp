#include "common/bounded_file.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace wf {

BoundedRead read_bounded_file(const QString& path, qint64 max_bytes)
{
    BoundedRead result;
    if (path.isEmpty())
        return result;
    // Opened without waiting (a pipe without a writer would block the open) and checked on the
    // open descriptor, so that what is read is what was checked.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return result;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return result;
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        result.status = BoundedReadStatus::not_a_file;
        return result;
    }
    if (st.st_size > max_bytes) {
        ::close(fd);
        result.status = BoundedReadStatus::too_large;
        return result;
    }
    QByteArray bytes;
    bytes.resize(qsizetype(st.st_size) + 1);  // one byte more shows a file that has grown
    qint64 got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + got, size_t(bytes.size() - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ::close(fd);
            result.status = BoundedReadStatus::read_failed;
            return result;
        }
        if (n == 0)
            break;
        got += n;
        if (got == bytes.size() && got <= max_bytes)
            bytes.resize(qsizetype(std::min<qint64>(max_bytes + 1, got * 2)));
    }
    ::close(fd);
    if (got > max_bytes) {
        result.status = BoundedReadStatus::too_large;
        return result;
    }
    bytes.resize(qsizetype(got));
    result.status = BoundedReadStatus::ok;
    result.bytes = bytes;
    return result;
}

}  // namespace wf
