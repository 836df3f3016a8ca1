// Texts as numbers and numbers as texts. Everything here is locale-independent on purpose:
// Qt sets the C locale from the environment, and a shop machine must not read "1,5" one day
// and "1.5" the next.
#include "platform/text/text.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>

namespace wf {

namespace {

// isspace() of the C locale; the full-width space is not a blank to atoi/atof.
bool is_blank(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r';
}

bool is_digit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

}  // namespace

int text_to_int(const QString& text)
{
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n && is_blank(text[i].unicode())) ++i;
    bool negative = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    // Saturate instead of wrapping, as strtol does: a ten-digit paste must not turn negative.
    long long value = 0;
    for (; i < n && is_digit(text[i].unicode()); ++i) {
        value = value * 10 + (text[i].unicode() - u'0');
        if (value > static_cast<long long>(INT_MAX) + 1) value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative) value = -value;
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

double text_to_double(const QString& text)
{
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n && is_blank(text[i].unicode())) ++i;
    bool negative = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    // Collect the longest decimal number at the start: digits, one point, digits, and an
    // exponent only when at least one digit follows it. No hex, no "inf", no "nan".
    std::string number;
    int mantissa_digits = 0;
    int first_nonzero = -1;  // index among the mantissa digits
    int point_at = -1;       // number of mantissa digits before the point
    for (; i < n; ++i) {
        const char16_t c = text[i].unicode();
        if (is_digit(c)) {
            if (first_nonzero < 0 && c != u'0') first_nonzero = mantissa_digits;
            ++mantissa_digits;
            number += char(c);
        } else if (c == u'.' && point_at < 0) {
            point_at = mantissa_digits;
            number += '.';
        } else {
            break;
        }
    }
    if (mantissa_digits == 0) return 0.0;
    long long exponent = 0;
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        qsizetype j = i + 1;
        bool exponent_negative = false;
        if (j < n && (text[j] == u'+' || text[j] == u'-')) {
            exponent_negative = text[j] == u'-';
            ++j;
        }
        if (j < n && is_digit(text[j].unicode())) {
            for (; j < n && is_digit(text[j].unicode()); ++j) {
                if (exponent < 100000) exponent = exponent * 10 + (text[j].unicode() - u'0');
            }
            if (exponent_negative) exponent = -exponent;
            number += 'e' + std::to_string(exponent);
        }
    }
    if (first_nonzero < 0) return negative ? -0.0 : 0.0;

    double value = 0.0;
    const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
    (void)end;
    if (ec == std::errc::result_out_of_range) {
        // Like atof: too large gives HUGE_VAL, too small gives 0. The decimal exponent of the
        // leading digit tells which one it was.
        const long long before_point = point_at < 0 ? mantissa_digits : point_at;
        const long long magnitude = exponent + before_point - first_nonzero;
        value = magnitude > 0 ? HUGE_VAL : 0.0;
    } else if (ec != std::errc()) {
        value = 0.0;
    }
    return negative ? -value : value;
}

QString number_to_text(double value)
{
    if (value == 0.0) return QStringLiteral("0");  // also -0: no "-0" in a quantity cell
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 13);
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

long long truncate_to_int(double value)
{
    if (std::isnan(value)) return 0;
    if (value >= 9223372036854775807.0) return LLONG_MAX;
    if (value <= -9223372036854775808.0) return LLONG_MIN;
    return static_cast<long long>(value);
}

double round2(double value)
{
    if (!std::isfinite(value)) return value;
    // The tiny nudge makes amounts such as 18.525, stored as 18.52499999..., round up as a
    // person would round them.
    const double cents = std::floor(std::fabs(value) * 100.0 + 1e-12 + 0.5);
    if (cents == 0.0) return 0.0;  // never a negative zero
    const double rounded = cents / 100.0;
    return value < 0 ? -rounded : rounded;
}

int format_money(double value, char (&buffer)[kMoneyChars])
{
    // Rounded first, so that 0.125 shows as 0.13 wherever it is shown, as the amount that it
    // gives is computed.
    if (std::isfinite(value) && std::fabs(value) < 1e9) {
        // The cents of round2, written as digits: below 1e9 the double nearest to cents / 100 is
        // far closer to it than half a cent, so "%.2f" of round2's result gives these digits.
        const auto cents = qint64(std::floor(std::fabs(value) * 100.0 + 1e-12 + 0.5));
        char* out = buffer;
        if (value < 0 && cents != 0) *out++ = '-';
        out = std::to_chars(out, buffer + kMoneyChars, cents / 100).ptr;
        *out++ = '.';
        *out++ = char('0' + cents % 100 / 10);
        *out++ = char('0' + cents % 10);
        return int(out - buffer);
    }
    value = round2(value);
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 2);
    const int size = int(result.ptr - buffer);
    // A small negative amount that rounds to zero shows as 0.00, never as -0.00.
    if (result.ec != std::errc() || (size == 5 && std::memcmp(buffer, "-0.00", 5) == 0)) {
        std::memcpy(buffer, "0.00", 4);
        return 4;
    }
    return size;
}

QString format_money(double value)
{
    char buffer[kMoneyChars];
    const int size = format_money(value, buffer);
    return QString::fromLatin1(buffer, size);
}

namespace {

// The number; below 1000 the last four characters of "000" followed by the number (0007, 00-5).
int four_digit_number(int n, char (&buffer)[kNumberChars])
{
    char digits[kNumberChars];
    const int size = int(std::to_chars(digits, digits + sizeof digits, n).ptr - digits);
    if (n >= 1000) {
        std::memcpy(buffer, digits, size_t(size));
        return size;
    }
    if (size >= 4) {
        std::memcpy(buffer, digits + size - 4, 4);
        return 4;
    }
    std::memset(buffer, '0', 4);
    std::memcpy(buffer + 4 - size, digits, size_t(size));
    return 4;
}

}  // namespace

int format_order_number(int n, char (&buffer)[kNumberChars]) { return four_digit_number(n, buffer); }

int format_customer_number(int n, char (&buffer)[kNumberChars]) { return four_digit_number(n, buffer); }

QString format_order_number(int n)
{
    char buffer[kNumberChars];
    return QString::fromLatin1(buffer, format_order_number(n, buffer));
}

QString format_customer_number(int n)
{
    char buffer[kNumberChars];
    return QString::fromLatin1(buffer, format_customer_number(n, buffer));
}

}  // namespace wf
