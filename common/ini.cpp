// GBK INI files with the behaviour of the Windows profile functions (GetPrivateProfileString,
// GetPrivateProfileInt, WritePrivateProfileString) that cfg.data, position.ini and secrets.ini
// rely on. A write touches only the one line it changes; every other line keeps its bytes.
#include "common/ini.h"

#include "common/bounded_file.h"
#include "common/temp_files.h"
#include "platform/text/text.h"

#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QMutex>
#include <QMutexLocker>

#include <cerrno>
#include <limits>
#include <utility>

namespace wf {

namespace {

// The profile functions serialise access to a file; so do we, within the process.
QMutex g_ini_mutex;

constexpr qsizetype kMaxValueBytes = 10240;

bool is_profile_space(QChar ch)
{
    const char16_t c = ch.unicode();
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\f' || c == u'\v' ||
           c == 0x1A;
}

QString trim_profile(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && is_profile_space(text[begin])) ++begin;
    while (end > begin && is_profile_space(text[end - 1])) --end;
    return text.mid(begin, end - begin);
}

bool same_name(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// One physical line of the file: [begin, content_end) is its text, [content_end, end) its
// terminator ("\r\n", "\n" or nothing for a last line without one).
struct LineSpan {
    qsizetype begin;
    qsizetype content_end;
    qsizetype end;
};

QList<LineSpan> split_lines(const QByteArray& data)
{
    QList<LineSpan> lines;
    qsizetype at = 0;
    while (at < data.size()) {
        const qsizetype nl = data.indexOf('\n', at);
        if (nl < 0) {
            lines.append({at, data.size(), data.size()});
            break;
        }
        qsizetype content_end = nl;
        if (content_end > at && data[content_end - 1] == '\r') --content_end;
        lines.append({at, content_end, nl + 1});
        at = nl + 1;
    }
    return lines;
}

struct ParsedLine {
    enum Kind { Other, Section, Key } kind = Other;
    bool blank = false;
    QString name;
    QString value;
};

bool is_profile_space_byte(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v' || c == 0x1A;
}

// The line is decoded before it is parsed: a GBK trail byte may equal '[' or ']'. Blanks are
// dropped from the bytes first (no blank can be half of a GBK character): the decoder drops a
// lead byte without its trail at the end of its input but not before a blank, so a damaged last
// character would otherwise read differently with or without blanks (or a lone CR) after it.
ParsedLine parse_line(const QByteArray& data, const LineSpan& span)
{
    ParsedLine parsed;
    qsizetype begin = span.begin;
    qsizetype end = span.content_end;
    while (begin < end && is_profile_space_byte(data[begin])) ++begin;
    while (end > begin && is_profile_space_byte(data[end - 1])) --end;
    const QString text = trim_profile(from_gbk(data.mid(begin, end - begin)));
    parsed.blank = text.isEmpty();
    if (text.startsWith(u'[')) {
        const qsizetype close = text.indexOf(u']');
        if (close > 0) {
            parsed.kind = ParsedLine::Section;
            parsed.name = trim_profile(text.mid(1, close - 1));
            return parsed;
        }
    }
    const qsizetype eq = text.indexOf(u'=');
    if (eq < 0) return parsed;  // neither a section nor a key: kept, never matched
    parsed.kind = ParsedLine::Key;
    parsed.name = trim_profile(text.left(eq));
    parsed.value = trim_profile(text.mid(eq + 1));
    return parsed;
}

// Where a section and a key stand: the first section of that name, and its first key of that name.
struct Location {
    qsizetype section_line = -1;
    qsizetype key_line = -1;
    qsizetype last_content_line = -1;  // last non-blank line of the section (the header at least)
    QString key_name;                  // the key as the file spells it
    QString value;
};

Location locate(const QByteArray& data, const QList<LineSpan>& lines, const QString& section,
                const QString& key)
{
    Location loc;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const ParsedLine p = parse_line(data, lines[i]);
        if (p.kind == ParsedLine::Section) {
            if (loc.section_line >= 0) break;  // only the first section of that name counts
            if (same_name(p.name, section)) {
                loc.section_line = i;
                loc.last_content_line = i;
            }
            continue;
        }
        if (loc.section_line < 0) continue;
        if (!p.blank) loc.last_content_line = i;
        if (p.kind == ParsedLine::Key && same_name(p.name, key)) {
            loc.key_line = i;
            loc.key_name = p.name;
            loc.value = p.value;
            return loc;
        }
    }
    return loc;
}

// Quotes around the whole value are dropped on read, as the profile functions do.
QString strip_quotes(const QString& value)
{
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') &&
        value.back() == value.front())
        return value.mid(1, value.size() - 2);
    return value;
}

// At most kMaxValueBytes GBK bytes, never half a double-byte character.
QString limit_value(const QString& value)
{
    const QByteArray bytes = to_gbk(value);
    if (bytes.size() <= kMaxValueBytes) return value;
    qsizetype at = 0;
    while (at < kMaxValueBytes) {
        const bool lead = static_cast<unsigned char>(bytes[at]) >= 0x81 && at + 1 < bytes.size();
        const qsizetype step = lead ? 2 : 1;
        if (at + step > kMaxValueBytes) break;
        at += step;
    }
    return from_gbk(bytes.left(at));
}

// Only a regular file of a size an INI file can have: a pipe under the name would block the
// program before its first window, a link to a device would fill the memory. Anything else
// reads as no file.
bool read_file(const QString& path, QByteArray* data)
{
    BoundedRead file = read_bounded_file(path, kIniFileLimit);
    if (!file.ok()) return false;
    *data = std::move(file.bytes);
    return true;
}

}  // namespace

std::optional<QString> ini_find_string(const QString& file, const QString& section, const QString& key)
{
    const QString s = trim_profile(section);
    const QString k = trim_profile(key);
    if (s.isEmpty() || k.isEmpty()) return std::nullopt;

    QMutexLocker lock(&g_ini_mutex);
    QByteArray data;
    if (!read_file(file, &data)) return std::nullopt;
    const QList<LineSpan> lines = split_lines(data);
    const Location loc = locate(data, lines, s, k);
    if (loc.key_line < 0) return std::nullopt;
    return limit_value(strip_quotes(loc.value));
}

QString ini_read_string(const QString& file, const QString& section, const QString& key,
                        const QString& default_value)
{
    return ini_find_string(file, section, key).value_or(default_value);
}

int ini_read_int(const QString& file, const QString& section, const QString& key, int default_value)
{
    // An empty value counts as missing, as with GetPrivateProfileInt; otherwise the leading
    // decimal number (optional blanks and sign), 0 when there is none.
    const QString text = ini_read_string(file, section, key, QString());
    if (text.isEmpty()) return default_value;
    qsizetype at = 0;
    while (at < text.size() && is_profile_space(text[at])) ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == u'-' || text[at] == u'+')) negative = text[at++] == u'-';
    long long n = 0;
    while (at < text.size() && text[at] >= u'0' && text[at] <= u'9') {
        if (n <= std::numeric_limits<int>::max()) n = n * 10 + (text[at].unicode() - u'0');
        ++at;
    }
    if (negative) n = -n;
    if (n > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (n < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return int(n);
}

// Why an INI file could not be read for a write, for the user.
static QString ini_read_error_text(BoundedReadStatus status)
{
    switch (status) {
    case BoundedReadStatus::ok:
        return QString();
    case BoundedReadStatus::not_a_file:
        return QStringLiteral("这个名字下不是普通文件（文件夹、管道或设备）。");
    case BoundedReadStatus::too_large:
        return QStringLiteral("文件超过1MB，不是有效的设置文件。");
    case BoundedReadStatus::missing:
    case BoundedReadStatus::read_failed:
        break;
    }
    return QStringLiteral("文件无法读取。");
}

namespace {

// Sets the key to *value, or removes its line when value is null; see ini_write_string.
bool change_key(const QString& file, const QString& section, const QString& key, const QString* value,
                QString* error)
{
    auto fail = [error](const QString& why) {
        if (error) *error = why;
        return false;
    };
    const QString s = trim_profile(section);
    const QString k = trim_profile(key);
    if (file.isEmpty()) return fail(write_error_text(ENOENT));
    if (s.isEmpty() || k.isEmpty()) return fail(QStringLiteral("设置项的名字为空。"));
    // A line break would end the value early (and could start a new section); the profile
    // functions would read back only the first line too.
    QString v = value ? *value : QString();
    for (qsizetype i = 0; i < v.size(); ++i) {
        if (v[i] == u'\r' || v[i] == u'\n') {
            v.truncate(i);
            break;
        }
    }

    QMutexLocker lock(&g_ini_mutex);
    const QFileInfo info(file);
    QByteArray data;
    if (info.exists()) {
        // Only a regular file is rewritten; a read-only one is refused, as WritePrivateProfileString
        // refuses it.
        if (info.isDir()) return fail(write_error_text(EISDIR));
        if (!info.isFile()) return fail(ini_read_error_text(BoundedReadStatus::not_a_file));
        if (!info.isWritable() && value) return fail(QStringLiteral("文件是只读的。"));
        BoundedRead old = read_bounded_file(file, kIniFileLimit);
        if (!old.ok()) return fail(ini_read_error_text(old.status));
        data = std::move(old.bytes);
    } else if (!value) {
        return true;  // nothing to remove
    }
    const QByteArray eol = (data.contains('\n') && !data.contains("\r\n")) ? QByteArray("\n")
                                                                           : QByteArray("\r\n");
    const QList<LineSpan> lines = split_lines(data);
    const Location loc = locate(data, lines, s, k);

    QByteArray out;
    if (!value) {
        if (loc.key_line < 0) return true;  // nothing to remove
        if (!info.isWritable()) return fail(QStringLiteral("文件是只读的。"));
        const LineSpan& span = lines[loc.key_line];
        out = data.left(span.begin) + data.mid(span.end);
    } else if (loc.key_line >= 0) {
        // Replace the line's text in place, keeping the key as the file spells it.
        const LineSpan& span = lines[loc.key_line];
        out = data.left(span.begin) + to_gbk(loc.key_name + u'=' + v) + data.mid(span.content_end);
    } else if (loc.section_line >= 0) {
        // A new key goes after the last non-blank line of the section.
        // (Only the file's last line can lack a terminator; it then gets one.)
        const LineSpan& span = lines[loc.last_content_line];
        const bool terminated = span.end > span.content_end;
        out = data.left(span.end) + (terminated ? QByteArray() : eol) + to_gbk(k + u'=' + v) + eol +
              data.mid(span.end);
    } else {
        out = data;
        if (!out.isEmpty() && !out.endsWith('\n')) out += eol;
        out += to_gbk(u'[' + s + u']') + eol + to_gbk(k + u'=' + v) + eol;
    }

    // Temporary file and rename: a failed write (read-only folder, full disk) leaves the old file,
    // and a write killed half-way leaves a temporary that the next write here removes.
    if (!replace_file_contents(file, out)) return fail(write_error_text(errno));
    return true;
}

}  // namespace

bool ini_write_string(const QString& file, const QString& section, const QString& key,
                      const QString& value, QString* error)
{
    return change_key(file, section, key, &value, error);
}

bool ini_delete_key(const QString& file, const QString& section, const QString& key, QString* error)
{
    return change_key(file, section, key, nullptr, error);
}

}  // namespace wf
