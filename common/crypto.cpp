// The enciphered-value routine. DES, RC4 and Base64 are written here from their
// published descriptions (FIPS 46-3, the RC4 algorithm, RFC 4648) because the stored values depend
// on two details no library offers: the key bits are read least significant first, and Base64
// decoding keeps the quirks of the original routine.
#include "common/crypto.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace wf {

namespace {

// ---- DES tables, FIPS 46-3 (bit numbers are 1-based, bit 1 is the most significant) ----------

constexpr std::uint8_t kIP[64] = {
    58, 50, 42, 34, 26, 18, 10, 2, 60, 52, 44, 36, 28, 20, 12, 4,
    62, 54, 46, 38, 30, 22, 14, 6, 64, 56, 48, 40, 32, 24, 16, 8,
    57, 49, 41, 33, 25, 17, 9,  1, 59, 51, 43, 35, 27, 19, 11, 3,
    61, 53, 45, 37, 29, 21, 13, 5, 63, 55, 47, 39, 31, 23, 15, 7};

constexpr std::uint8_t kFP[64] = {  // IP^-1
    40, 8, 48, 16, 56, 24, 64, 32, 39, 7, 47, 15, 55, 23, 63, 31,
    38, 6, 46, 14, 54, 22, 62, 30, 37, 5, 45, 13, 53, 21, 61, 29,
    36, 4, 44, 12, 52, 20, 60, 28, 35, 3, 43, 11, 51, 19, 59, 27,
    34, 2, 42, 10, 50, 18, 58, 26, 33, 1, 41, 9,  49, 17, 57, 25};

constexpr std::uint8_t kP[32] = {
    16, 7, 20, 21, 29, 12, 28, 17, 1,  15, 23, 26, 5,  18, 31, 10,
    2,  8, 24, 14, 32, 27, 3,  9,  19, 13, 30, 6,  22, 11, 4,  25};

constexpr std::uint8_t kPC1[56] = {
    57, 49, 41, 33, 25, 17, 9,  1,  58, 50, 42, 34, 26, 18,
    10, 2,  59, 51, 43, 35, 27, 19, 11, 3,  60, 52, 44, 36,
    63, 55, 47, 39, 31, 23, 15, 7,  62, 54, 46, 38, 30, 22,
    14, 6,  61, 53, 45, 37, 29, 21, 13, 5,  28, 20, 12, 4};

constexpr std::uint8_t kPC2[48] = {
    14, 17, 11, 24, 1,  5,  3,  28, 15, 6,  21, 10,
    23, 19, 12, 4,  26, 8,  16, 7,  27, 20, 13, 2,
    41, 52, 31, 37, 47, 55, 30, 40, 51, 45, 33, 48,
    44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32};

constexpr std::uint8_t kShifts[16] = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};

constexpr std::uint8_t kS[8][4][16] = {
    {{14, 4, 13, 1, 2, 15, 11, 8, 3, 10, 6, 12, 5, 9, 0, 7},
     {0, 15, 7, 4, 14, 2, 13, 1, 10, 6, 12, 11, 9, 5, 3, 8},
     {4, 1, 14, 8, 13, 6, 2, 11, 15, 12, 9, 7, 3, 10, 5, 0},
     {15, 12, 8, 2, 4, 9, 1, 7, 5, 11, 3, 14, 10, 0, 6, 13}},
    {{15, 1, 8, 14, 6, 11, 3, 4, 9, 7, 2, 13, 12, 0, 5, 10},
     {3, 13, 4, 7, 15, 2, 8, 14, 12, 0, 1, 10, 6, 9, 11, 5},
     {0, 14, 7, 11, 10, 4, 13, 1, 5, 8, 12, 6, 9, 3, 2, 15},
     {13, 8, 10, 1, 3, 15, 4, 2, 11, 6, 7, 12, 0, 5, 14, 9}},
    {{10, 0, 9, 14, 6, 3, 15, 5, 1, 13, 12, 7, 11, 4, 2, 8},
     {13, 7, 0, 9, 3, 4, 6, 10, 2, 8, 5, 14, 12, 11, 15, 1},
     {13, 6, 4, 9, 8, 15, 3, 0, 11, 1, 2, 12, 5, 10, 14, 7},
     {1, 10, 13, 0, 6, 9, 8, 7, 4, 15, 14, 3, 11, 5, 2, 12}},
    {{7, 13, 14, 3, 0, 6, 9, 10, 1, 2, 8, 5, 11, 12, 4, 15},
     {13, 8, 11, 5, 6, 15, 0, 3, 4, 7, 2, 12, 1, 10, 14, 9},
     {10, 6, 9, 0, 12, 11, 7, 13, 15, 1, 3, 14, 5, 2, 8, 4},
     {3, 15, 0, 6, 10, 1, 13, 8, 9, 4, 5, 11, 12, 7, 2, 14}},
    {{2, 12, 4, 1, 7, 10, 11, 6, 8, 5, 3, 15, 13, 0, 14, 9},
     {14, 11, 2, 12, 4, 7, 13, 1, 5, 0, 15, 10, 3, 9, 8, 6},
     {4, 2, 1, 11, 10, 13, 7, 8, 15, 9, 12, 5, 6, 3, 0, 14},
     {11, 8, 12, 7, 1, 14, 2, 13, 6, 15, 0, 9, 10, 4, 5, 3}},
    {{12, 1, 10, 15, 9, 2, 6, 8, 0, 13, 3, 4, 14, 7, 5, 11},
     {10, 15, 4, 2, 7, 12, 9, 5, 6, 1, 13, 14, 0, 11, 3, 8},
     {9, 14, 15, 5, 2, 8, 12, 3, 7, 0, 4, 10, 1, 13, 11, 6},
     {4, 3, 2, 12, 9, 5, 15, 10, 11, 14, 1, 7, 6, 0, 8, 13}},
    {{4, 11, 2, 14, 15, 0, 8, 13, 3, 12, 9, 7, 5, 10, 6, 1},
     {13, 0, 11, 7, 4, 9, 1, 10, 14, 3, 5, 12, 2, 15, 8, 6},
     {1, 4, 11, 13, 12, 3, 7, 14, 10, 15, 6, 8, 0, 5, 9, 2},
     {6, 11, 13, 8, 1, 4, 10, 7, 9, 5, 0, 15, 14, 2, 3, 12}},
    {{13, 2, 8, 4, 6, 15, 11, 1, 10, 9, 3, 14, 5, 0, 12, 7},
     {1, 15, 13, 8, 10, 3, 7, 4, 12, 5, 6, 11, 0, 14, 9, 2},
     {7, 11, 4, 1, 9, 12, 14, 2, 0, 6, 10, 13, 15, 3, 5, 8},
     {2, 1, 14, 7, 4, 10, 8, 13, 15, 12, 9, 0, 3, 5, 6, 11}}};

// A mistyped table would still give a cipher, just not DES; the published vectors in the tests
// catch that, and this catches the commonest slip (a repeated or missing entry) at compile time.
constexpr bool sboxes_are_permutations()
{
    for (const auto& box : kS) {
        for (const auto& row : box) {
            unsigned seen = 0;
            for (std::uint8_t v : row) seen |= 1u << v;
            if (seen != 0xFFFFu) return false;
        }
    }
    return true;
}
static_assert(sboxes_are_permutations(), "DES S-box table mistyped");

// Picks table[k]-numbered bits (1-based, bit 1 = most significant of in_bits) out of in.
constexpr std::uint64_t permute(std::uint64_t in, const std::uint8_t* table, int out_bits, int in_bits)
{
    std::uint64_t out = 0;
    for (int k = 0; k < out_bits; ++k) out = (out << 1) | ((in >> (in_bits - table[k])) & 1u);
    return out;
}

// S-box i and the permutation P in one look-up: entry v is P applied to S_i(v) standing in
// output bits 4i+1..4i+4, so a round ORs eight entries together.
struct SpTables {
    std::uint32_t t[8][64];
};

constexpr SpTables make_sp_tables()
{
    SpTables sp{};
    for (int i = 0; i < 8; ++i) {
        for (int v = 0; v < 64; ++v) {
            const int row = ((v >> 4) & 2) | (v & 1);  // outer bits of the 6-bit group
            const int col = (v >> 1) & 0xF;            // inner four bits
            const std::uint64_t pre = std::uint64_t(kS[i][row][col]) << (28 - 4 * i);
            sp.t[i][v] = std::uint32_t(permute(pre, kP, 32, 32));
        }
    }
    return sp;
}
constexpr SpTables kSP = make_sp_tables();

// Round keys as eight 6-bit groups each, in the order the S-boxes take them.
using RoundKeys = std::array<std::array<std::uint8_t, 8>, 16>;

constexpr std::uint8_t reverse_bits(std::uint8_t b)
{
    b = std::uint8_t((b & 0xF0) >> 4 | (b & 0x0F) << 4);
    b = std::uint8_t((b & 0xCC) >> 2 | (b & 0x33) << 2);
    b = std::uint8_t((b & 0xAA) >> 1 | (b & 0x55) << 1);
    return b;
}

RoundKeys make_round_keys(const unsigned char key[8])
{
    // Our key-bit order: DES key bit 8i+1+b is the bit of value 2^b of key byte i, so each
    // byte enters the standard big-endian key block with its bits reversed.
    std::uint64_t k = 0;
    for (int i = 0; i < 8; ++i) k = (k << 8) | reverse_bits(key[i]);
    const std::uint64_t cd = permute(k, kPC1, 56, 64);
    std::uint32_t c = std::uint32_t(cd >> 28) & 0x0FFFFFFFu;
    std::uint32_t d = std::uint32_t(cd) & 0x0FFFFFFFu;
    RoundKeys keys{};
    for (int r = 0; r < 16; ++r) {
        const int s = kShifts[r];
        c = ((c << s) | (c >> (28 - s))) & 0x0FFFFFFFu;
        d = ((d << s) | (d >> (28 - s))) & 0x0FFFFFFFu;
        const std::uint64_t sub = permute((std::uint64_t(c) << 28) | d, kPC2, 48, 56);
        for (int g = 0; g < 8; ++g) keys[r][g] = std::uint8_t((sub >> (42 - 6 * g)) & 0x3F);
    }
    return keys;
}

void des_block(const RoundKeys& keys, unsigned char block[8], bool decipher)
{
    std::uint64_t in = 0;
    for (int i = 0; i < 8; ++i) in = (in << 8) | block[i];
    const std::uint64_t ip = permute(in, kIP, 64, 64);
    std::uint32_t l = std::uint32_t(ip >> 32);
    std::uint32_t r = std::uint32_t(ip);
    for (int round = 0; round < 16; ++round) {
        const auto& k = keys[decipher ? 15 - round : round];
        std::uint32_t f = 0;
        for (int g = 0; g < 8; ++g) {
            // Expansion E: group g is input bits 4g .. 4g+5 of R, wrapping around (bit 0 = bit 32).
            const int shift = (27 - 4 * g) & 31;
            const std::uint32_t e = ((r >> shift) | (r << ((32 - shift) & 31))) & 0x3Fu;
            f |= kSP.t[g][e ^ k[g]];
        }
        const std::uint32_t t = l ^ f;
        l = r;
        r = t;
    }
    // The last round is not followed by a swap: the pre-output block is R16 L16.
    const std::uint64_t out = permute((std::uint64_t(r) << 32) | l, kFP, 64, 64);
    for (int i = 7; i >= 0; --i) block[7 - i] = std::uint8_t(out >> (8 * i));
}

// The password's key material: its bytes before the terminating zero.
QByteArray key_material(const QByteArray& password)
{
    const qsizetype end = password.indexOf('\0');
    return end < 0 ? password : password.left(end);
}

QByteArray method1_encrypt(const QByteArray& data, const QByteArray& password)
{
    const qsizetype n = data.size();
    if (n == 0 || n > 0x7FFFFFF0) return {};  // the prefix is a signed 32-bit count
    const qsizetype length = (n + 4 + 7) / 8 * 8;
    QByteArray frame(length, '\0');
    auto* p = reinterpret_cast<unsigned char*>(frame.data());
    const auto count = std::uint32_t(n);
    for (int i = 0; i < 4; ++i) p[i] = std::uint8_t(count >> (8 * i));
    std::memcpy(p + 4, data.constData(), size_t(n));

    const QByteArray key = fold_des_key(password);
    const RoundKeys keys = make_round_keys(reinterpret_cast<const unsigned char*>(key.constData()));
    for (qsizetype at = 0; at < length; at += 8) des_block(keys, p + at, false);
    return frame;
}

QByteArray method1_decrypt(const QByteArray& value, const QByteArray& password)
{
    const qsizetype length = value.size();
    if (length == 0 || length % 8 != 0) return {};
    QByteArray frame = value;
    auto* p = reinterpret_cast<unsigned char*>(frame.data());
    const QByteArray key = fold_des_key(password);
    const RoundKeys keys = make_round_keys(reinterpret_cast<const unsigned char*>(key.constData()));
    for (qsizetype at = 0; at < length; at += 8) des_block(keys, p + at, true);

    std::uint32_t raw = 0;
    for (int i = 3; i >= 0; --i) raw = (raw << 8) | p[i];
    const auto n = std::int64_t(std::int32_t(raw));
    // Valid exactly when length is n + 4 rounded up to a multiple of 8.
    if (!(n > 0 && n <= length - 4 && length < n + 12)) return {};
    return frame.mid(4, qsizetype(n));
}

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Value of a Base64 character for decoding: "=" is 255; a character outside the alphabet has no
// value of its own and counts as 0 in its position.
int base64_value(char ch)
{
    if (ch >= 'A' && ch <= 'Z') return ch - 'A';
    if (ch >= 'a' && ch <= 'z') return ch - 'a' + 26;
    if (ch >= '0' && ch <= '9') return ch - '0' + 52;
    if (ch == '+') return 62;
    if (ch == '/') return 63;
    if (ch == '=') return 255;
    return 0;
}

}  // namespace

QByteArray fold_des_key(const QByteArray& password)
{
    QByteArray key(8, '\0');
    const QByteArray material = key_material(password);
    for (qsizetype i = 0; i < material.size(); ++i) key[i % 8] = char(key[i % 8] ^ material[i]);
    return key;
}

void des_encrypt_block(const unsigned char key[8], unsigned char block[8])
{
    des_block(make_round_keys(key), block, false);
}

void des_decrypt_block(const unsigned char key[8], unsigned char block[8])
{
    des_block(make_round_keys(key), block, true);
}

QByteArray rc4(const QByteArray& data, const QByteArray& key)
{
    std::array<std::uint8_t, 256> s{};
    for (int x = 0; x < 256; ++x) s[x] = std::uint8_t(x);
    const qsizetype m = key.size();
    if (m > 0) {  // an empty key leaves the identity permutation
        unsigned j = 0;
        for (int x = 0; x < 256; ++x) {
            j = (j + s[x] + std::uint8_t(key[x % m])) & 0xFFu;
            std::swap(s[x], s[j]);
        }
    }
    QByteArray out = data;
    unsigned i = 0;
    unsigned j = 0;
    for (qsizetype at = 0; at < out.size(); ++at) {
        i = (i + 1) & 0xFFu;
        j = (j + s[i]) & 0xFFu;
        std::swap(s[i], s[j]);
        out[at] = char(std::uint8_t(out[at]) ^ s[(s[i] + s[j]) & 0xFFu]);
    }
    return out;
}

QByteArray crypto_encrypt(const QByteArray& data, const QByteArray& password, int method)
{
    if (data.isEmpty()) return {};
    if (method == 2) return rc4(data, key_material(password));
    return method1_encrypt(data, password);
}

QByteArray crypto_decrypt(const QByteArray& data, const QByteArray& password, int method)
{
    if (data.isEmpty()) return {};
    if (method == 2) return rc4(data, key_material(password));
    return method1_decrypt(data, password);
}

QByteArray base64_encode(const QByteArray& data)
{
    const auto* p = reinterpret_cast<const unsigned char*>(data.constData());
    const qsizetype n = data.size();
    QByteArray out;
    out.reserve((n + 2) / 3 * 4);
    qsizetype at = 0;
    for (; at + 3 <= n; at += 3) {
        const std::uint32_t v = std::uint32_t(p[at]) << 16 | std::uint32_t(p[at + 1]) << 8 | p[at + 2];
        out.append(kAlphabet[v >> 18]);
        out.append(kAlphabet[(v >> 12) & 0x3F]);
        out.append(kAlphabet[(v >> 6) & 0x3F]);
        out.append(kAlphabet[v & 0x3F]);
    }
    if (n - at == 1) {
        const std::uint32_t v = std::uint32_t(p[at]) << 16;
        out.append(kAlphabet[v >> 18]);
        out.append(kAlphabet[(v >> 12) & 0x3F]);
        out.append("==");
    } else if (n - at == 2) {
        const std::uint32_t v = std::uint32_t(p[at]) << 16 | std::uint32_t(p[at + 1]) << 8;
        out.append(kAlphabet[v >> 18]);
        out.append(kAlphabet[(v >> 12) & 0x3F]);
        out.append(kAlphabet[(v >> 6) & 0x3F]);
        out.append('=');
    }
    return out;
}

QByteArray base64_decode(const QByteArray& text)
{
    // floor(length / 4) groups; a short tail is ignored; a group with "=" does not end decoding.
    const qsizetype groups = text.size() / 4;
    QByteArray out;
    out.reserve(groups * 3);
    for (qsizetype g = 0; g < groups; ++g) {
        const int a = base64_value(text[4 * g]);
        const int b = base64_value(text[4 * g + 1]);
        const int c = base64_value(text[4 * g + 2]);
        const int d = base64_value(text[4 * g + 3]);
        out.append(char((a * 4 + b / 16) % 256));
        if (c != 255) out.append(char((b * 16 + c / 4) % 256));
        if (c != 255 && d != 255) out.append(char((c * 64 + d) % 256));
    }
    return out;
}

}  // namespace wf
