// Pinyin initials of GB2312 Chinese characters, from the generated table in data/.
#include "platform/text/text.h"

#include <QStringEncoder>

#include <cstring>
#include <string_view>

namespace wf {

namespace {

constexpr int kFirstRow = 0xB0;
constexpr int kLastRow = 0xF7;
constexpr int kCellsPerRow = 94;  // second byte 0xA1..0xFE

// Readings per GB2312 position, first reading first, e.g. "chang2 zhang3".
constexpr const char* kReadings[] = {
#include "data/pinyin_gb2312.inc"
};
static_assert(std::size(kReadings) == (kLastRow - kFirstRow + 1) * kCellsPerRow);

// The reading-th (1-based) space-separated syllable of an entry, without its tone digit.
std::string_view nth_reading(const char* entry, int reading)
{
    std::string_view rest(entry);
    for (int i = 1;; ++i) {
        const size_t end = rest.find(' ');
        std::string_view syllable = rest.substr(0, end);
        if (i == reading) {
            while (!syllable.empty() && syllable.back() >= '0' && syllable.back() <= '9')
                syllable.remove_suffix(1);
            return syllable;
        }
        if (end == std::string_view::npos) return {};
        rest.remove_prefix(end + 1);
    }
}

// The initial consonant ("zh", "ch", "sh" whole); for a syllable without one, its leading
// vowels (e -> "e", ao -> "ao", an -> "a", er -> "e"). The syllabic nasals (m, n, ng, hm, hng)
// start with a consonant and give that.
QString initial_of(std::string_view syllable)
{
    if (syllable.size() >= 2 && syllable[1] == 'h' &&
        (syllable[0] == 'z' || syllable[0] == 'c' || syllable[0] == 's'))
        return QString::fromLatin1(syllable.data(), 2);
    if (!syllable.empty() && std::strchr("bpmfdtnlgkhjqxrzcsyw", syllable[0]) != nullptr)
        return QString::fromLatin1(syllable.data(), 1);
    size_t n = 0;
    while (n < syllable.size() && std::strchr("aeiouv", syllable[n]) != nullptr) ++n;
    return QString::fromLatin1(syllable.data(), qsizetype(n));
}

}  // namespace

QString pinyin_initial(QChar ch, int reading)
{
    if (reading < 1) return {};
    QStringEncoder encoder("GBK");
    const QByteArray bytes = encoder.encode(QStringView(&ch, 1));
    if (encoder.hasError() || bytes.size() != 2) return {};
    const int b1 = static_cast<unsigned char>(bytes[0]);
    const int b2 = static_cast<unsigned char>(bytes[1]);
    if (b1 < kFirstRow || b1 > kLastRow || b2 < 0xA1 || b2 > 0xFE) return {};
    const char* entry = kReadings[(b1 - kFirstRow) * kCellsPerRow + (b2 - 0xA1)];
    return initial_of(nth_reading(entry, reading));
}

}  // namespace wf
