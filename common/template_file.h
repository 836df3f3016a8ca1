#pragma once
// The print template file (muban.db): the method-1 value (crypto_encrypt) of a grid snapshot
// under the template password, written raw, with no header and no Base64. stencora writes it
// under template_password(), Wrenfold reads it under credential_key(); the two are the same text.
#include "common/grid_snapshot.h"

#include <QByteArray>
#include <QString>

namespace wf {

enum class TemplateFileStatus {
    Ok,
    Missing,         // no file at the path (a folder, device or pipe counts as none), or it
                     // cannot be opened for reading
    Undecipherable,  // empty, or enciphered under another password, or not a method-1 value
    NotLoadable,     // deciphers, but is no valid grid snapshot; or far too large for one
};

struct TemplateFileResult {
    TemplateFileStatus status = TemplateFileStatus::Missing;
    GridSnapshot snapshot;  // the template when status is Ok, otherwise empty

    bool ok() const { return status == TemplateFileStatus::Ok; }
};

// The file's bytes, and their reverse. decode_template gives Undecipherable or NotLoadable on
// bad bytes, never a partial snapshot.
QByteArray encode_template(const GridSnapshot& snapshot, const QByteArray& password);
TemplateFileResult decode_template(const QByteArray& file_bytes, const QByteArray& password);

// Reads and deciphers the whole file at path (at most kTemplateFileLimit bytes).
TemplateFileResult read_template_file(const QString& path, const QByteArray& password);

// Replaces the file at path (written to a temporary file first, so a failed write leaves the
// old template in place; common/temp_files.h). Returns false when it cannot be written; error
// (optional) says why, in Chinese.
bool write_template_file(const QString& path, const GridSnapshot& snapshot,
                         const QByteArray& password, QString* error = nullptr);

// A short Chinese sentence for a failed read, naming the file, for the caller's message box.
QString template_file_error_text(TemplateFileStatus status, const QString& path);

}  // namespace wf
