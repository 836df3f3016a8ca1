#include "platform/text/text.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace wf {

QByteArray to_gbk(const QString& text)
{
    QStringEncoder encoder("GBK");
    QByteArray out = encoder.encode(text);
    return out;
}

QString from_gbk(const QByteArray& bytes)
{
    const qsizetype end = bytes.indexOf('\0');
    QStringDecoder decoder("GBK", QStringDecoder::Flag::Stateless);
    return decoder.decode(end < 0 ? bytes : bytes.left(end));
}

int gbk_length(const QString& text)
{
    return int(to_gbk(text).size());
}

int compare_text(const QString& a, const QString& b)
{
    const QByteArray x = to_gbk(a);
    const QByteArray y = to_gbk(b);
    const qsizetype n = std::min(x.size(), y.size());
    for (qsizetype i = 0; i < n; ++i) {
        const auto cx = static_cast<unsigned char>(x[i]);
        const auto cy = static_cast<unsigned char>(y[i]);
        if (cx != cy) return cx < cy ? -1 : 1;
    }
    if (x.size() == y.size()) return 0;
    return x.size() < y.size() ? -1 : 1;
}

}  // namespace wf
