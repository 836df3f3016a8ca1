// For readers that take a path: one scratch folder per fuzzing process, removed at exit, and
// the input written to a file in it before each run.
#pragma once
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>
#include <QtGlobal>

#include <cstdlib>

namespace fuzz {

// Unless TMPDIR says otherwise, scratch files (the readers' own temporary files included) go to
// tmpfs: the readers replace files by rename and flush, and on a disk that, not the reader, would
// set the pace of a run.
inline QString scratch_root()
{
    if (qEnvironmentVariableIsEmpty("TMPDIR")) {
        const QFileInfo shm(QStringLiteral("/dev/shm"));
        if (shm.isDir() && shm.isWritable()) qputenv("TMPDIR", "/dev/shm");
    }
    return QDir::tempPath();
}

inline const QTemporaryDir& scratch_dir()
{
    static const QTemporaryDir dir(scratch_root() + QStringLiteral("/wf-fuzz-XXXXXX"));
    if (!dir.isValid()) std::abort();
    return dir;
}

inline QString scratch_path(const QString& name)
{
    return scratch_dir().filePath(name);
}

// Replaces the file at path with exactly bytes; a failed write would test nothing, so it aborts.
inline void put_file(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        std::abort();
}

}  // namespace fuzz
