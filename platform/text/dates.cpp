// Date-times as day counts since 1899-12-30, in local time. Before that day the count is
// negative but the fraction still runs forward from midnight of its date: -1.25 is
// 1899-12-29 06:00, as the old automation dates count.
#include "platform/text/text.h"

#include <cmath>
#include <optional>

namespace wf {

namespace {

// One day count unit is this many milliseconds, so the time of day is msecsSinceStartOfDay divided
// by it.
constexpr qint64 kMsPerDay = 86400000;
// Julian day of 1899-12-30. Subtracting it turns a QDate's Julian day into the whole part of a
// count, and adding it back turns a whole count into a date.
const qint64 kEpochJulianDay = QDate(1899, 12, 30).toJulianDay();
constexpr double kMaximumDate = 2958466.0;  // 10000-01-01, the first day out of range

// The 0100..9999 window every conversion accepts; an impossible date such as month 13 from
// text_to_datetime is invalid and fails here too.
bool in_range(const QDate& date)
{
    return date.isValid() && date.year() >= 100 && date.year() <= 9999;
}

// Whole days from the epoch, then the time as a fraction, moved away from zero so it always runs
// forward from the date's midnight: 1900-01-01 12:00 gives 2 + 0.5 = 2.5, and 1899-12-29 06:00
// gives -1 - 0.25 = -1.25.
double from_parts(const QDate& date, const QTime& time)
{
    const double days = double(date.toJulianDay() - kEpochJulianDay);
    const double fraction = double(time.msecsSinceStartOfDay()) / double(kMsPerDay);
    return days < 0 ? days - fraction : days + fraction;
}

// Local date and time of a day count, to the millisecond; nothing outside 0100..9999.
std::optional<std::pair<QDate, QTime>> to_parts(double days)
{
    // The lower bound sits one day below kMinimumDate because a negative count carries its time
    // below the date: -657434.5 is 0100-01-01 12:00. NaN and infinities are rejected here as well.
    if (!std::isfinite(days) || days <= kMinimumDate - 1.0 || days >= kMaximumDate) return {};
    // trunc keeps a negative count's date at its whole part (-1.25 gives -1, 1899-12-29) and fabs
    // takes 0.25 as the time after that midnight, which undoes from_parts.
    const double whole = std::trunc(days);
    qint64 ms = std::llround(std::fabs(days - whole) * double(kMsPerDay));
    QDate date = QDate::fromJulianDay(kEpochJulianDay + qint64(whole));
    if (ms >= kMsPerDay) {  // 23:59:59.9996 rounds into the next day
        date = date.addDays(1);
        ms = 0;
    }
    // Checked after the carry, so 9999-12-31 23:59:59.9996, which rounds into 10000-01-01, gives
    // nothing.
    if (!in_range(date)) return {};
    return std::pair{date, QTime::fromMSecsSinceStartOfDay(int(ms))};
}

QString pad(int value, int width)
{
    // Zero-padded to width; a value with more digits than width is written whole.
    return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0'));
}

// Reads an unsigned decimal number at pos (1 to 9 digits; leading zeros allowed).
std::optional<int> read_number(const QString& s, qsizetype& pos)
{
    const qsizetype start = pos;
    int value = 0;
    // At most nine digits are taken, so the value stays below 10^9 and fits an int.
    while (pos < s.size() && s[pos] >= u'0' && s[pos] <= u'9' && pos - start < 9) {
        value = value * 10 + (s[pos].unicode() - u'0');
        ++pos;
    }
    // With no digit at all, or a tenth digit right after nine, the read fails and pos stays where
    // it stopped; a caller that retries must reset it itself.
    if (pos == start || (pos < s.size() && s[pos] >= u'0' && s[pos] <= u'9')) return {};
    return value;
}

bool read_char(const QString& s, qsizetype& pos, char16_t c)
{
    if (pos < s.size() && s[pos] == c) {
        ++pos;
        return true;
    }
    return false;
}

// Reports whether at least one blank was skipped, which the dash form needs between date and time.
bool skip_spaces(const QString& s, qsizetype& pos)
{
    const qsizetype start = pos;
    while (pos < s.size() && s[pos].isSpace()) ++pos;
    return pos > start;
}

// "H:M:S" at pos.
bool read_colon_time(const QString& s, qsizetype& pos, int& h, int& m, int& sec)
{
    const auto a = read_number(s, pos);
    if (!a || !read_char(s, pos, u':')) return false;
    const auto b = read_number(s, pos);
    if (!b || !read_char(s, pos, u':')) return false;
    const auto c = read_number(s, pos);
    if (!c) return false;
    h = *a;
    m = *b;
    sec = *c;
    return true;
}

// "H时", "H时M分" or "H时M分S秒" at pos.
bool read_chinese_time(const QString& s, qsizetype& pos, int& h, int& m, int& sec)
{
    const auto a = read_number(s, pos);
    if (!a || !read_char(s, pos, u'时')) return false;
    h = *a;
    // Only the hour is required; a text ending after 时 or 分 leaves the later parts at the caller's
    // zeros.
    if (pos == s.size()) return true;
    const auto b = read_number(s, pos);
    if (!b || !read_char(s, pos, u'分')) return false;
    m = *b;
    if (pos == s.size()) return true;
    const auto c = read_number(s, pos);
    if (!c || !read_char(s, pos, u'秒')) return false;
    sec = *c;
    return true;
}

}  // namespace

double datetime_from_qt(const QDateTime& value)
{
    if (!value.isValid()) return kMinimumDate;
    // Converted to local time first, so a UTC value gives the local wall-clock count; an
    // out-of-range local date gives kMinimumDate, the same as an invalid value.
    const QDateTime local = value.toLocalTime();
    if (!in_range(local.date())) return kMinimumDate;
    return from_parts(local.date(), local.time());
}

QDateTime datetime_to_qt(double days)
{
    const auto parts = to_parts(days);
    if (!parts) return {};
    return QDateTime(parts->first, parts->second);
}

double datetime_now()
{
    return datetime_from_qt(QDateTime::currentDateTime());
}

QString format_date_short(double days)
{
    const auto parts = to_parts(days);
    if (!parts) return {};
    const QDate& d = parts->first;
    return QStringLiteral("%1-%2-%3").arg(d.year()).arg(d.month()).arg(d.day());
}

QString format_datetime_iso(double days)
{
    return format_timestamp(days, true);
}

QString format_timestamp(double days, bool time_colons)
{
    const auto parts = to_parts(days);
    if (!parts) return {};
    const QDate& d = parts->first;
    const QTime& t = parts->second;
    const QString s = time_colons ? QStringLiteral(":") : QStringLiteral("-");
    return pad(d.year(), 4) + u'-' + pad(d.month(), 2) + u'-' + pad(d.day(), 2) + u' ' +
           pad(t.hour(), 2) + s + pad(t.minute(), 2) + s + pad(t.second(), 2);
}

QString format_datetime_text(double days)
{
    const auto parts = to_parts(days);
    if (!parts) return {};
    const QDate& d = parts->first;
    const QTime& t = parts->second;
    QString text = QStringLiteral("%1年%2月%3日").arg(d.year()).arg(d.month()).arg(d.day());
    // The lowest nonzero part decides how much is written: 10:00:01 writes 10时0分1秒, 00:05:00
    // writes 0时5分, and midnight writes the date alone.
    if (t.second() != 0)
        text += QStringLiteral("%1时%2分%3秒").arg(t.hour()).arg(t.minute()).arg(t.second());
    else if (t.minute() != 0)
        text += QStringLiteral("%1时%2分").arg(t.hour()).arg(t.minute());
    else if (t.hour() != 0)
        text += QStringLiteral("%1时").arg(t.hour());
    return text;
}

double text_to_datetime(const QString& input)
{
    const QString s = input.trimmed();
    qsizetype pos = 0;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;

    // Both forms begin with the year; the character after it chooses the Chinese branch or the
    // dash branch.
    const auto y = read_number(s, pos);
    if (!y) return kMinimumDate;
    year = *y;
    bool ok = false;
    if (read_char(s, pos, u'年')) {
        // 2024年3月5日, then nothing, 10时 / 10时5分 / 10时5分3秒, or 10:05:03
        const auto m = read_number(s, pos);
        if (m && read_char(s, pos, u'月')) {
            const auto d = read_number(s, pos);
            if (d && read_char(s, pos, u'日')) {
                month = *m;
                day = *d;
                skip_spaces(s, pos);
                if (pos == s.size()) {
                    ok = true;
                } else {
                    // read_chinese_time has already consumed the hour digits when it fails at a
                    // colon, so pos goes back to the start of the time before the colon form is
                    // tried, as in 2024年3月5日 10:05:03.
                    const qsizetype time_at = pos;
                    ok = read_chinese_time(s, pos, hour, minute, second);
                    if (!ok) {
                        pos = time_at;
                        ok = read_colon_time(s, pos, hour, minute, second);
                    }
                }
            }
        }
    } else if (read_char(s, pos, u'-')) {
        // 2024-03-05 or 2024-3-5, optionally followed by a blank and 08:07:09
        const auto m = read_number(s, pos);
        if (m && read_char(s, pos, u'-')) {
            const auto d = read_number(s, pos);
            if (d) {
                month = *m;
                day = *d;
                // In the dash form a time must follow blanks: 2024-03-05T08:07:09 finds no blank
                // after the day and leaves ok false.
                if (pos == s.size())
                    ok = true;
                else if (skip_spaces(s, pos))
                    ok = read_colon_time(s, pos, hour, minute, second);
            }
        }
    }
    // Any characters left after the recognized form reject the whole text.
    if (!ok || pos != s.size()) return kMinimumDate;

    const QDate date(year, month, day);
    // read_number never yields a negative number, so only the upper bounds of the time parts need
    // checking; a bad month or day makes the QDate invalid, and in_range rejects it.
    if (!in_range(date) || hour > 23 || minute > 59 || second > 59) return kMinimumDate;
    return from_parts(date, QTime(hour, minute, second));
}

}  // namespace wf
