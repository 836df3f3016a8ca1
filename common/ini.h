#pragma once
// GBK INI files with the behaviour of the Windows profile functions: a missing file, section or
// key gives the default; sections and keys match without regard to case; writing creates the
// file and the section; values up to 10240 bytes.
#include <QString>

#include <optional>

namespace wf {

// A file that is no regular file (a folder, pipe or device) or larger than kIniFileLimit
// (common/bounded_file.h) reads as a missing one and is never written.
// Reading: the first section of the name, then its first key of the name; blanks around names and
// values are dropped, and quotes (" or ') around the whole value; a longer value is cut to 10240
// GBK bytes (never inside a character). A key present with an empty value reads as "".
QString ini_read_string(const QString& file, const QString& section, const QString& key,
                        const QString& default_value = QString());
// The same value, or none when the key is missing (or the file cannot be read): for a writer
// that must later put back exactly what was there, an absent key included.
std::optional<QString> ini_find_string(const QString& file, const QString& section, const QString& key);
// The leading decimal number of the value (blanks and a sign allowed), 0 when there is none;
// the default when the key is missing or its value empty.
int ini_read_int(const QString& file, const QString& section, const QString& key, int default_value);
// Writing replaces the key's line in place (keeping the file's spelling of the key) or adds the
// key after the last line of its section, or the section at the end; every other line keeps its
// bytes and the file keeps its line ends (CRLF for a new file). A line break ends the value.
// The new file replaces the old one only when it was written whole (a temporary file beside it,
// renamed; see replace_file_contents in common/temp_files.h, which also removes the temporaries
// that a killed write left).
// Returns false when the file cannot be written (read-only file or folder, missing folder, full
// disk, a file that is no regular file or over kIniFileLimit); the old file is then unchanged,
// and error, when given, gets a short Chinese cause for the user.
bool ini_write_string(const QString& file, const QString& section, const QString& key,
                      const QString& value, QString* error = nullptr);
// Removes the key's line, as WritePrivateProfileString does without a value; its section stays.
// A missing file or key is no failure and writes nothing. Otherwise as ini_write_string.
bool ini_delete_key(const QString& file, const QString& section, const QString& key, QString* error = nullptr);

}  // namespace wf
