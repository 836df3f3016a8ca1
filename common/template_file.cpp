/*
 * Reads and writes the print template: a grid snapshot saved to bytes, enciphered under the
 * password, and stored as the whole file. Reading caps the file size first, then deciphers and
 * loads, mapping each failure to a TemplateFileStatus. Writing goes through replace_file_contents,
 * so a failed write leaves the old file whole. template_file_error_text turns a status into the
 * user's message.
 */
#include "common/template_file.h"

#include "common/bounded_file.h"
#include "common/crypto.h"
#include "common/temp_files.h"

#include <QDir>
#include <QFile>

#include <cerrno>

namespace wf {

QByteArray encode_template(const GridSnapshot& snapshot, const QByteArray& password)
{
    return crypto_encrypt(save_grid_snapshot(snapshot), password);
}

TemplateFileResult decode_template(const QByteArray& file_bytes, const QByteArray& password)
{
    TemplateFileResult result;
    const QByteArray plain = crypto_decrypt(file_bytes, password);
    // An empty result from crypto_decrypt is taken as a wrong password or foreign bytes, before
    // any snapshot parse is tried.
    if (plain.isEmpty()) {
        result.status = TemplateFileStatus::Undecipherable;
        return result;
    }
    result.status = load_grid_snapshot(result.snapshot, plain) ? TemplateFileStatus::Ok
                                                               : TemplateFileStatus::NotLoadable;
    return result;
}

TemplateFileResult read_template_file(const QString& path, const QByteArray& password)
{
    const BoundedRead file = read_bounded_file(path, kTemplateFileLimit);
    switch (file.status) {
    case BoundedReadStatus::ok:
        return decode_template(file.bytes, password);
    case BoundedReadStatus::too_large: {
        // No template comes near the limit: the file is something else.
        TemplateFileResult result;
        result.status = TemplateFileStatus::NotLoadable;
        return result;
    }
    default:
        // A default TemplateFileResult has status Missing, which covers every other read status.
        return {};  // Missing: no file to read there (a folder, device or pipe is none either)
    }
}

bool write_template_file(const QString& path, const GridSnapshot& snapshot,
                         const QByteArray& password, QString* error)
{
    // A save killed half-way leaves its temporary beside the template; the next save there
    // removes it.
    const bool ok = replace_file_contents(path, encode_template(snapshot, password));
    // errno is read straight after the write, before another call can change it, so the text names
    // the step of replace_file_contents that failed.
    if (!ok && error) *error = write_error_text(errno);
    return ok;
}

QString template_file_error_text(TemplateFileStatus status, const QString& path)
{
    const QString name = QDir::toNativeSeparators(path);
    switch (status) {
    case TemplateFileStatus::Ok:
        return QString();
    case TemplateFileStatus::Missing:
        return QStringLiteral("找不到打印模板文件：%1").arg(name);
    case TemplateFileStatus::Undecipherable:
        return QStringLiteral("打印模板文件无法解密：%1").arg(name);
    case TemplateFileStatus::NotLoadable:
        return QStringLiteral("打印模板文件已损坏：%1").arg(name);
    }
    return QString();
}

}  // namespace wf
