#include "app/shell/backup.h"

#include "app/shell/app_state.h"
#include "common/ini.h"
#include "common/run_directory.h"
#include "platform/text/text.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace wf {

QString backup_folder() { return run_path(QStringLiteral("backup")); }

QString backup_file_path(double t)
{
    return backup_folder() + QLatin1Char('/') + format_timestamp(t, false) + QStringLiteral("_db.accdb");
}

namespace {
// Written to a temporary file beside the target and renamed over it only when complete, so a
// failed copy (disk full, read-only folder) changes nothing, an older copy of the same name
// included.
bool copy_keeping_time(const QString& source, const QString& target)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    const QDateTime modified = QFileInfo(source).lastModified();
    QSaveFile out(target);
    // Unbuffered, so that a short write on a full disk is seen here and not lost in a late flush.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    QByteArray block;
    while (!(block = in.read(1 << 20)).isEmpty()) {
        if (out.write(block) != block.size())
            return false;  // the destructor discards the temporary file
    }
    if (in.error() != QFileDevice::NoError || !out.commit())
        return false;
    // The copy keeps the database's last-write time, as a file copy does; the time of the last
    // backup is read from it at the next start.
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
