#pragma once
// Text, number and date conversions shared by every window.
#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace wf {

// GBK (code page 936) at the file and byte boundaries; a character outside GBK becomes '?'.
QByteArray to_gbk(const QString& text);
QString from_gbk(const QByteArray& bytes);  // stops at the first zero byte
int gbk_length(const QString& text);        // length in GBK bytes (a Chinese character counts 2)
// How many UTF-16 units to take off the end of text[0, end) so that at least `bytes` GBK bytes
// go: whole characters (a surrogate pair stays together), in time linear in what is taken;
// at most end.
int gbk_units_to_drop(const QString& text, int end, int bytes);
// Byte-wise unsigned comparison of the GBK forms; 0 = equal.
int compare_text(const QString& a, const QString& b);
// The text with every ASCII and full-width space removed (the "is it empty" test of the forms).
QString without_spaces(const QString& text);

// Texts as numbers: the leading number of a text; empty or non-numeric gives 0.
int text_to_int(const QString& text);        // atoi rules, saturating at the int range
double text_to_double(const QString& text);  // atof rules (decimal only: no hex, inf or nan)
// A double in shortest form with up to 13 significant digits (1.5, 35, 12.5).
QString number_to_text(double value);
// Truncation toward zero through a 64-bit integer (2.7 -> 2, -2.7 -> -2).
long long truncate_to_int(double value);

// Money: half away from zero to two decimals (|x| * 100 + 1e-12, half up; a zero result is never
// negative). format_money is the one way money is shown, printed or exported: "%.2f" of the
// value after round2 (0.125 -> 0.13, -0.004 -> 0.00).
double round2(double value);
QString format_money(double value);
// The same as ASCII bytes into buffer, for a caller that keeps bytes; the number written.
inline constexpr int kMoneyChars = 400;
int format_money(double value, char (&buffer)[kMoneyChars]);
// Chinese capital-money words for an amount (负 for negatives), e.g. 1234.5 -> 壹仟贰佰叁拾肆元伍角整,
// 100.07 -> 壹佰元零柒分, 0 -> 零元整; rounded like round2; empty for NaN, infinity and beyond 9e16.
QString money_to_capital(double value);

// Date-time as a day count since 1899-12-30 (fraction = time of day), in local time. Before
// 1899-12-30 the fraction still counts forward from the date's midnight (-1.25 = 1899-12-29 06:00).
// Dates from 0100-01-01 to 9999-12-31; outside that, datetime_to_qt gives an invalid QDateTime and
// the formats give empty texts; an invalid QDateTime converts to kMinimumDate.
constexpr double kMinimumDate = -657434.0;  // 0100-01-01
double datetime_from_qt(const QDateTime& value);
QDateTime datetime_to_qt(double days);
double datetime_now();
// "%y-%m-%d": full year, month and day without leading zeros (2024-3-5).
QString format_date_short(double days);
// "%Y-%m-%d %H:%M:%S", the year padded to four digits (0100-01-01 00:00:00).
QString format_datetime_iso(double days);
// The date-time text "%d年%d月%d日" followed by "%d时%d分%d秒", "%d时%d分" or "%d时" with the
// trailing zero parts left out (2024年3月5日10时, 2024年3月5日10时0分1秒); text_to_datetime reads it back.
QString format_datetime_text(double days);
// Reads "%d年%d月%d日" with an optional time ("%d年%d月%d日 %H:%M:%S" / "%d年%d月%d日%d时%d分%d秒")
// and "%Y-%m-%d %H:%M:%S" / "%Y-%m-%d"; anything else gives kMinimumDate.
double text_to_datetime(const QString& text);

// Order number (0007, 1000), time stamp ("2024-03-05 08:07:09" or, for file names,
// "2024-03-05 08-07-09") and customer number (0007, 12345).
QString format_order_number(int n);
QString format_timestamp(double days, bool time_colons);
QString format_customer_number(int n);
// The order and customer numbers as ASCII bytes into buffer, for a caller that keeps bytes; the
// number written.
inline constexpr int kNumberChars = 16;
int format_order_number(int n, char (&buffer)[kNumberChars]);
int format_customer_number(int n, char (&buffer)[kNumberChars]);

// The pinyin initial of a GB2312 character under a reading number (1 = first reading):
// "zh", "ch", "sh", a single consonant, or the vowel part for syllables without one ("e", "ao");
// empty for any other character and for a reading number the character does not have.
QString pinyin_initial(QChar ch, int reading = 1);

}  // namespace wf
