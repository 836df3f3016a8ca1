// The run directory: where the executables stand, unless a test or tool points it elsewhere.
#include "common/run_directory.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

namespace wf {

namespace {

QMutex g_mutex;
QString g_override;  // empty: the executable's folder

QString executable_directory()
{
    if (QCoreApplication::instance()) return QCoreApplication::applicationDirPath();
    // No application object (command-line tools, GoogleTest): ask the kernel where we run from.
    const QFileInfo exe(QStringLiteral("/proc/self/exe"));
    const QString target = exe.canonicalFilePath();
    if (!target.isEmpty()) return QFileInfo(target).absolutePath();
    return QDir::currentPath();
}

QString without_trailing_separator(QString dir)
{
    dir = QDir::fromNativeSeparators(dir);
    while (dir.size() > 1 && dir.endsWith(u'/')) dir.chop(1);
    return dir;
}

}  // namespace

QString run_directory()
{
    {
        QMutexLocker lock(&g_mutex);
        if (!g_override.isEmpty()) return g_override;
    }
    return without_trailing_separator(executable_directory());
}

void set_run_directory(const QString& dir)
{
    QMutexLocker lock(&g_mutex);
    g_override = dir.isEmpty() ? QString() : without_trailing_separator(QDir(dir).absolutePath());
}

QString run_path(const QString& relative)
{
    const QString dir = run_directory();
    return dir.endsWith(u'/') ? dir + relative : dir + u'/' + relative;
}

}  // namespace wf
