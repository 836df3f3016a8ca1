// Chinese capital-money words, written by the bank rules for bills. The amount is taken in
// whole fen after the same rounding as every other amount, so the words always match the
// figure printed beside them.
#include "platform/text/text.h"

#include <cmath>
#include <vector>

namespace wf {

namespace {

constexpr const char16_t* kDigits[] = {u"零", u"壹", u"贰", u"叁", u"肆",
                                       u"伍", u"陆", u"柒", u"捌", u"玖"};
constexpr const char16_t* kPlaces[] = {u"", u"拾", u"佰", u"仟"};

// Writes digits from the most significant on. One 零 stands for each run of zeros that lies
// between two written digits (also across 元 into the 角/分 places), except for zeros at the foot
// of a 万 or 亿 group: the unit closes them, so 107000.53 reads 壹拾万柒仟元零伍角叁分, the form
// the bank rules give, while 100500 keeps its 零 (壹拾万零伍佰元整) for the zero in the 千 place.
class Writer {
public:
    void digit(int d, const char16_t* unit)
    {
        if (d == 0) {
            if (started_) zero_pending_ = true;
            return;
        }
        if (zero_pending_) out_ += u"零";
        zero_pending_ = false;
        out_ += kDigits[d];
        out_ += unit;
        started_ = true;
    }
    void unit(const char16_t* text) { out_ += text; }
    void group_unit(const char16_t* text)
    {
        out_ += text;
        zero_pending_ = false;
    }
    QString text() const { return out_; }

private:
    QString out_;
    bool started_ = false;
    bool zero_pending_ = false;
};

}  // namespace

QString money_to_capital(double value)
{
    if (!std::isfinite(value)) return {};
    const double cents = std::floor(std::fabs(value) * 100.0 + 1e-12 + 0.5);
    // Beyond this a double holds no fen any more and the count would overflow.
    if (cents >= 9.0e18) return {};
    const auto fen_total = static_cast<unsigned long long>(cents);
    if (fen_total == 0) return QStringLiteral("零元整");

    unsigned long long yuan = fen_total / 100;
    const int jiao = int(fen_total / 10 % 10);
    const int fen = int(fen_total % 10);

    std::vector<int> digits;  // least significant first
    for (; yuan > 0; yuan /= 10) digits.push_back(int(yuan % 10));

    Writer w;
    const bool has_yuan = !digits.empty();
    for (int i = int(digits.size()) - 1; i >= 0; --i) {
        w.digit(digits[i], kPlaces[i % 4]);
        if (i > 0 && i % 4 == 0) {
            if (i % 8 == 0) {
                // 亿 closes everything above it (壹万亿, 壹亿亿).
                w.group_unit(u"亿");
            } else {
                // 万 only when its own four places hold a digit (壹亿零伍万, but 壹亿元).
                bool any = false;
                for (int k = i; k < i + 4 && k < int(digits.size()); ++k) any = any || digits[k] != 0;
                if (any) w.group_unit(u"万");
            }
        }
    }
    if (has_yuan) w.unit(u"元");
    w.digit(jiao, u"角");
    w.digit(fen, u"分");
    if (fen == 0) w.unit(u"整");
    return value < 0 ? QStringLiteral("负") + w.text() : w.text();
}

}  // namespace wf
