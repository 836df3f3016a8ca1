#include "backup.h"

#include "app_state.h"
#include "ini.h"
#include "run_directory.h"
#include "text.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace wf {

QString backup_folder() { return run_path(QStringLiteral("backup")); }

QString backup_file_path(double t)
{
    return backup_folder() + QLatin1Char('/') + format_timestamp(t, false) + QStringLiteral("_db.accdb");
}

namespace {
// Copies through a temporary file beside the target so that a failed copy (disk full, read-only
// folder) never destroys an older copy of the same name.
bool copy_keeping_time(const QString& source, const QString& target)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    const QDateTime modified = QFileInfo(source).lastModified();
    const QString temp = target + QStringLiteral(".part");
    QFile::remove(temp);
    {
        QFile out(temp);
        if (!out.open(QIODevice::WriteOnly))
            return false;
        bool ok = true;
        QByteArray block;
        while (ok && !(block = in.read(1 << 20)).isEmpty())
            ok = out.write(block) == block.size();
        ok = ok && in.error() == QFileDevice::NoError && out.flush();
        out.close();
        ok = ok && out.error() == QFileDevice::NoError;
        if (!ok) {
            QFile::remove(temp);
            return false;
        }
    }
    QFile::remove(target);
    if (!QFile::rename(temp, target)) {
        QFile::remove(temp);
        return false;
    }
    // The copy keeps the database's last-write time, as the old age rules of the backups expect.
    QFile copy(target);
    if (copy.open(QIODevice::ReadWrite))
        copy.setFileTime(modified, QFileDevice::FileModificationTime);
    return true;
}
}  // namespace

QString make_database_backup(double t)
{
    const QString folder = backup_folder();
    if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder))
        return QString();
    const QString target = backup_file_path(t);
    if (!copy_keeping_time(run_path(QStringLiteral("db/db.accdb")), target))
        return QString();
    ini_write_string(run_path(QStringLiteral("cfg.data")), QStringLiteral("backup"),
                     QStringLiteral("file"), target);
    app_state().last_backup_time = t;
    return target;
}

bool auto_backup_due(double now, double last_backup_time, long long idle_ms)
{
    const double days = now - last_backup_time;
    if (days - 3 < -0.0000001)
        return false;
    return idle_ms > 5000;
}

}  // namespace wf
