#pragma once
// GBK INI files with the behaviour of the Windows profile functions: a missing file, section or
// key gives the default; sections and keys match without regard to case; writing creates the
// file and the section; values up to 10240 bytes.
#include <QString>

namespace wf {

QString ini_read_string(const QString& file, const QString& section, const QString& key,
                        const QString& default_value = QString());
int ini_read_int(const QString& file, const QString& section, const QString& key, int default_value);
// Returns false when the file cannot be written.
bool ini_write_string(const QString& file, const QString& section, const QString& key,
                      const QString& value);

}  // namespace wf
