#pragma once
// Reading a whole file whose path a user or a settings file names: only a regular file, and only
// up to a size that fits what it should hold. A device, a pipe or a folder under that name, or a
// file far too large, would otherwise exhaust memory or block the program.
#include <QByteArray>
#include <QString>

namespace wf {

enum class BoundedReadStatus {
    ok,
    missing,      // no file at the path, or it cannot be opened for reading
    not_a_file,   // a folder, device, pipe or socket
    too_large,    // larger than the limit
    read_failed,  // an error while reading
};

struct BoundedRead {
    BoundedReadStatus status = BoundedReadStatus::missing;
    QByteArray bytes;  // the whole file when status is ok, otherwise empty

    bool ok() const { return status == BoundedReadStatus::ok; }
};

// Pictures (the welcome picture, the QR picture) and print templates.
inline constexpr qint64 kPictureFileLimit = 32 * 1024 * 1024;
inline constexpr qint64 kTemplateFileLimit = 32 * 1024 * 1024;
// INI files (cfg.data, position.ini, secrets.ini): a handful of keys with values of at most
// 10240 bytes each.
inline constexpr qint64 kIniFileLimit = 1024 * 1024;
// login.db: the header, the field definitions and the counted records that are read.
inline constexpr qint64 kRecordFileLimit = 16 * 1024 * 1024;

// Reads the whole file at path when it is a regular file of at most max_bytes bytes. Never
// blocks on a pipe and never reads more than max_bytes + 1 bytes, even from a file that grows.
BoundedRead read_bounded_file(const QString& path, qint64 max_bytes);

}  // namespace wf
