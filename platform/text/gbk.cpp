/*
 * Converts between QString and GBK bytes with Qt's string converters, and measures, trims and
 * orders texts by the length and bytes of their GBK form. Limits and sort order therefore follow
 * the bytes a GBK file would hold, not the UTF-16 units.
 */
#include "platform/text/text.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>

namespace wf {

QByteArray to_gbk(const QString& text)
{
    QStringEncoder encoder("GBK");
    QByteArray out = encoder.encode(text);
    return out;
}

QString from_gbk(const QByteArray& bytes)
{
    // Bytes from the first zero byte on are ignored, so a zero-filled fixed-size field decodes to
    // its text alone.
    const qsizetype end = bytes.indexOf('\0');
    QStringDecoder decoder("GBK", QStringDecoder::Flag::Stateless);
    return decoder.decode(end < 0 ? bytes : bytes.left(end));
}

int gbk_length(const QString& text)
{
    return int(to_gbk(text).size());
}

int gbk_units_to_drop(const QString& text, int end, int bytes)
{
    end = std::clamp(end, 0, int(text.size()));
    QStringEncoder encoder("GBK", QStringConverter::Flag::Stateless);
    int i = end;
    int dropped = 0;
    // Whole characters come off the end until the count reaches bytes, so it may go one byte over:
    // with "ab中", end 3 and bytes 1, 中 is dropped, counting 2, and 1 is returned.
    while (i > 0 && dropped < bytes) {
        int n = 1;
        if (i >= 2 && text.at(i - 1).isLowSurrogate() && text.at(i - 2).isHighSurrogate())
            n = 2;
        const char16_t u = text.at(i - 1).unicode();
        // Latin text and the common Chinese characters, which GBK holds whole, skip the encoder.
        if (n == 1 && u < 0x80)
            dropped += 1;
        else if (n == 1 && u >= 0x4E00 && u <= 0x9FA5)
            dropped += 2;
        else
            dropped += int(QByteArray(encoder.encode(QStringView(text).mid(i - n, n))).size());
        i -= n;
    }
    return end - i;
}

int compare_text(const QString& a, const QString& b)
{
    const QByteArray x = to_gbk(a);
    const QByteArray y = to_gbk(b);
    const qsizetype n = std::min(x.size(), y.size());
    for (qsizetype i = 0; i < n; ++i) {
        const auto cx = static_cast<unsigned char>(x[i]);
        const auto cy = static_cast<unsigned char>(y[i]);
        // Bytes compare unsigned, so GBK's high-byte characters order after ASCII; when one text
        // is a prefix of the other, the shorter one comes first.
        if (cx != cy) return cx < cy ? -1 : 1;
    }
    if (x.size() == y.size()) return 0;
    return x.size() < y.size() ? -1 : 1;
}

QString without_spaces(const QString& text)
{
    QString out = text;
    out.remove(QChar(u' '));
    out.remove(QChar(u'\u3000'));
    return out;
}

}  // namespace wf
