// The enciphered-value routine against published vectors (FIPS 46-3 / NBS SP 500-20
// DES, RFC 6229 RC4, RFC 4648 Base64) and the format's own edge cases. The byte formats are binding:
// stored passwords, role values and template files depend on them bit for bit.
#include "common/crypto.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace {

QByteArray hex(const char* text)
{
    return QByteArray::fromHex(text);
}

// Upper-case hex so results compare directly with the vector strings.
QByteArray to_hex(const QByteArray& bytes)
{
    return bytes.toHex().toUpper();
}

// A standard DES key (FIPS bit order) as our folded key: each byte's bits reversed.
std::array<unsigned char, 8> folded_from_standard(const QByteArray& standard)
{
    // Reversing the bits maps standard bit 0 to folded bit 7 and so on; for example a standard
    // byte 0x01 becomes 0x80, and 0x13 (00010011) becomes 0xC8 (11001000).
    std::array<unsigned char, 8> key{};
    for (int i = 0; i < 8; ++i) {
        unsigned char b = static_cast<unsigned char>(standard[i]);
        unsigned char r = 0;
        for (int bit = 0; bit < 8; ++bit)
            if (b & (1u << bit)) r |= static_cast<unsigned char>(0x80u >> bit);
        key[i] = r;
    }
    return key;
}

// ---- DES -----------------------------------------------------------------------------------

struct DesVector {
    const char* key;  // standard FIPS key bytes
    const char* plain;
    const char* cipher;
};

// FIPS 46-3 worked example, and NBS SP 500-20 vectors: variable plaintext, variable key,
// permutation operation and the 19 substitution-table (S-box) tests.
constexpr DesVector kDesVectors[] = {
    {"133457799BBCDFF1", "0123456789ABCDEF", "85E813540F0AB405"},
    {"0101010101010101", "8000000000000000", "95F8A5E5DD31D900"},
    {"0101010101010101", "4000000000000000", "DD7F121CA5015619"},
    {"0101010101010101", "0000000000000001", "166B40B44ABA4BD6"},
    {"8001010101010101", "0000000000000000", "95A8D72813DAA94D"},
    {"4001010101010101", "0000000000000000", "0EEC1487DD8C26D5"},
    {"0101010101010102", "0000000000000000", "869EFD7F9F265A09"},
    {"1046913489980131", "0000000000000000", "88D55E54F54C97B4"},
    {"0E329232EA6D0D73", "8787878787878787", "0000000000000000"},
    {"7CA110454A1A6E57", "01A1D6D039776742", "690F5B0D9A26939B"},
    {"0131D9619DC1376E", "5CD54CA83DEF57DA", "7A389D10354BD271"},
    {"07A1133E4A0B2686", "0248D43806F67172", "868EBB51CAB4599A"},
    {"3849674C2602319E", "51454B582DDF440A", "7178876E01F19B2A"},
    {"04B915BA43FEB5B6", "42FD443059577FA2", "AF37FB421F8C4095"},
    {"0113B970FD34F2CE", "059B5E0851CF143A", "86A560F10EC6D85B"},
    {"0170F175468FB5E6", "0756D8E0774761D2", "0CD3DA020021DC09"},
    {"43297FAD38E373FE", "762514B829BF486A", "EA676B2CB7DB2B7A"},
    {"07A7137045DA2A16", "3BDD119049372802", "DFD64A815CAF1A0F"},
    {"04689104C2FD3B2F", "26955F6835AF609A", "5C513C9C4886C088"},
    {"37D06BB516CB7546", "164D5E404F275232", "0A2AEEAE3FF4AB77"},
    {"1F08260D1AC2465E", "6B056E18759F5CCA", "EF1BF03E5DFA575A"},
    {"584023641ABA6176", "004BD6EF09176062", "88BF0DB6D70DEE56"},
    {"025816164629B007", "480D39006EE762F2", "A1F9915541020B56"},
    {"49793EBC79B3258F", "437540C8698F3CFA", "6FBF1CAFCFFD0556"},
    {"4FB05E1515AB73A7", "072D43A077075292", "2F22E49BAB7CA1AC"},
    {"49E95D6D4CA229BF", "02FE55778117F12A", "5A6B612CC26CCE4A"},
    {"018310DC409B26D6", "1D9D5C5018F728C2", "5F4C038ED12B2E41"},
    {"1C587F1C13924FEF", "305532286D6F295A", "63FAC0D034D9F793"},
};

class DesPublished : public ::testing::TestWithParam<DesVector> {};

TEST_P(DesPublished, EnciphersAndDeciphersThroughReversedKeyBits)
{
    const DesVector& v = GetParam();
    // The vector keys are in standard bit order, so they are reversed into the folded form that
    // des_encrypt_block takes.
    const auto key = folded_from_standard(hex(v.key));
    QByteArray block = hex(v.plain);
    // Both calls work in place on the 8-byte block, so decrypting the ciphertext must restore the
    // plaintext.
    auto* p = reinterpret_cast<unsigned char*>(block.data());
    wf::des_encrypt_block(key.data(), p);
    EXPECT_EQ(to_hex(block), QByteArray(v.cipher));
    wf::des_decrypt_block(key.data(), p);
    EXPECT_EQ(to_hex(block), QByteArray(v.plain));
}

INSTANTIATE_TEST_SUITE_P(Fips46Nbs, DesPublished, ::testing::ValuesIn(kDesVectors));

TEST(Des, HighBitOfEachKeyByteHasNoEffect)
{
    // Bit 7 of each folded byte is a parity bit of DES (left out by PC-1).
    const unsigned char a[8] = {0x01, 0x23, 0x45, 0x67, 0x09, 0x2B, 0x4D, 0x6F};
    unsigned char b[8];
    // Folded bit 7 is standard bit 0, the parity bit, so flipping it in every byte must leave the
    // cipher block unchanged.
    for (int i = 0; i < 8; ++i) b[i] = a[i] ^ 0x80;
    unsigned char x[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    unsigned char y[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    wf::des_encrypt_block(a, x);
    wf::des_encrypt_block(b, y);
    EXPECT_EQ(QByteArray(reinterpret_cast<char*>(x), 8), QByteArray(reinterpret_cast<char*>(y), 8));
    // ...while the lowest bit does count (it is DES key bit 1, 9, ...).
    unsigned char c[8];
    // Only the lowest bit of the first byte is flipped, which is a real key bit.
    for (int i = 0; i < 8; ++i) c[i] = a[i] ^ (i == 0 ? 0x01 : 0x00);
    unsigned char z[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    wf::des_encrypt_block(c, z);
    EXPECT_NE(QByteArray(reinterpret_cast<char*>(x), 8), QByteArray(reinterpret_cast<char*>(z), 8));
}

// ---- key folding -----------------------------------------------------------------------------

TEST(KeyFolding, XorsEachByteIntoPositionModEight)
{
    // An empty password folds to eight zero bytes; a shorter one is padded with zeros.
    EXPECT_EQ(wf::fold_des_key(QByteArray()), QByteArray(8, '\0'));
    EXPECT_EQ(wf::fold_des_key("abc"), QByteArray("abc\0\0\0\0\0", 8));
    EXPECT_EQ(wf::fold_des_key("abcdefgh"), QByteArray("abcdefgh"));
    // 'a' ^ '1' = 0x50 'P', 'b' ^ '2' = 0x50, ...
    EXPECT_EQ(wf::fold_des_key("abcdefgh12345678"), QByteArray("PPPPPPPP"));
    EXPECT_EQ(wf::fold_des_key("abcdefghX"), QByteArray("9bcdefgh"));  // 'a' ^ 'X' = '9'
    // Password bytes are unsigned; the key material ends at a zero byte.
    EXPECT_EQ(wf::fold_des_key(hex("FF80")), hex("FF80000000000000"));
    EXPECT_EQ(wf::fold_des_key(QByteArray("ab\0cd", 5)), QByteArray("ab\0\0\0\0\0\0", 8));
}

// ---- method 1 --------------------------------------------------------------------------------

// Whole-path fixtures: frame, folded key and bit-reversed DES computed independently
// (OpenSSL des-ecb with the bit-reversed folded key).
struct Method1Fixture {
    QByteArray data;
    QByteArray password;
    const char* value;
};

// The fixtures pin the whole method 1 path, from framing through folding to DES, to fixed bytes,
// and each value must also decrypt back to its data.
TEST(Method1, MatchesIndependentlyComputedValues)
{
    const Method1Fixture fixtures[] = {
        {"abc", "credential-key-1", "3EC9BDE76F884FE1"},
        // "维修单 Wrenfold" in GBK (15 bytes): two blocks... three with the prefix.
        {hex("CE4C2E88E6210BB0975570D072A11F"), "credential-key-1",
         "0A8828A9A495E0295384948E6D98AD40E3A322A7C1CF8AB3"},
        {"1", "", "E37F9C48E87EA00E"},                       // empty password: all-zero key
        {"password", hex("D6D0CEC4"), "DFAEFAEB868950D0F3523DD6EC36BF49"},  // password "中文"
    };
    for (const auto& f : fixtures) {
        const QByteArray value = wf::crypto_encrypt(f.data, f.password);
        EXPECT_EQ(to_hex(value), QByteArray(f.value)) << f.data.toHex().constData();
        EXPECT_EQ(wf::crypto_decrypt(value, f.password), f.data);
        // Any method other than 2 is method 1.
        EXPECT_EQ(wf::crypto_encrypt(f.data, f.password, 1), value);
        EXPECT_EQ(wf::crypto_encrypt(f.data, f.password, 0), value);
        EXPECT_EQ(wf::crypto_encrypt(f.data, f.password, 7), value);
        EXPECT_EQ(wf::crypto_decrypt(value, f.password, -3), f.data);
    }
}

// The length is the 4-byte prefix plus the data, rounded up to a multiple of eight. For example, n
// = 5 gives 9, rounded to 16, and n = 1000 gives 1004, rounded to 1008.
TEST(Method1, FrameLengthIsPrefixPlusDataRoundedUpToEight)
{
    const struct {
        int n;
        int length;
    } cases[] = {{1, 8}, {4, 8}, {5, 16}, {12, 16}, {13, 24}, {20, 24}, {21, 32}, {1000, 1008}};
    for (const auto& c : cases) {
        QByteArray data(c.n, '\0');
        // Data bytes follow a varied pattern, so a block lost or swapped during the round trip
        // would show.
        for (int i = 0; i < c.n; ++i) data[i] = char(i * 7 + 1);
        const QByteArray value = wf::crypto_encrypt(data, "pw");
        EXPECT_EQ(value.size(), c.length) << c.n;
        EXPECT_EQ(wf::crypto_decrypt(value, "pw"), data) << c.n;
    }
}

TEST(Method1, DataWithZeroBytesRoundTrips)
{
    const QByteArray data("\0\0a\0", 4);
    EXPECT_EQ(wf::crypto_decrypt(wf::crypto_encrypt(data, "k"), "k"), data);
}

TEST(Method1, EmptyDataGivesEmptyValue)
{
    EXPECT_TRUE(wf::crypto_encrypt(QByteArray(), "pw").isEmpty());
    EXPECT_TRUE(wf::crypto_encrypt(QByteArray(), "pw", 2).isEmpty());
    EXPECT_TRUE(wf::crypto_decrypt(QByteArray(), "pw").isEmpty());
    EXPECT_TRUE(wf::crypto_decrypt(QByteArray(), "pw", 2).isEmpty());
}

TEST(Method1, LengthNotAMultipleOfEightIsInvalid)
{
    // Ten data bytes plus the four-byte prefix is 14, which rounds up to 16.
    const QByteArray good = wf::crypto_encrypt("0123456789", "pw");  // 16 bytes
    ASSERT_EQ(good.size(), 16);
    // Truncated and extended values of 7, 15 and 17 bytes, plus a non-cipher 7-byte input, are all
    // rejected with an empty result rather than partial data.
    EXPECT_TRUE(wf::crypto_decrypt(good.left(7), "pw").isEmpty());
    EXPECT_TRUE(wf::crypto_decrypt(good.left(15), "pw").isEmpty());
    EXPECT_TRUE(wf::crypto_decrypt(good + QByteArray(1, 'x'), "pw").isEmpty());
    EXPECT_TRUE(wf::crypto_decrypt(QByteArray(7, 'a'), "pw").isEmpty());
}

// Enciphers an arbitrary frame with the routine's key, so that any prefix can be tested.
QByteArray encipher_frame(const QByteArray& frame, const QByteArray& password)
{
    // Bypasses the routine's framing: the key is folded, then each 8-byte block is DES-encrypted
    // in place. The frame length must therefore be a multiple of eight.
    const QByteArray key = wf::fold_des_key(password);
    QByteArray out = frame;
    for (qsizetype at = 0; at < out.size(); at += 8)
        wf::des_encrypt_block(reinterpret_cast<const unsigned char*>(key.constData()),
                              reinterpret_cast<unsigned char*>(out.data()) + at);
    return out;
}

// Writes n little-endian into the first four bytes (n = 5 gives 05 00 00 00) and leaves the fill
// in the rest.
QByteArray frame_with_prefix(std::int32_t n, int length, char fill = 'x')
{
    QByteArray frame(length, fill);
    const auto u = static_cast<std::uint32_t>(n);
    for (int i = 0; i < 4; ++i) frame[i] = char((u >> (8 * i)) & 0xFF);
    return frame;
}

// A prefix n is accepted only when n is at least 1 and rounding n + 4 up to a multiple of eight
// gives exactly the length L, so n lies between L - 11 and L - 4. For (4, 16): 4 + 4 = 8 rounds to
// 8, not 16, so it is refused.
TEST(Method1, PrefixMustFitTheLength)
{
    const struct {
        std::int32_t n;
        int length;
        bool valid;
    } cases[] = {
        {0, 8, false},           {-1, 8, false},         {-8, 16, false},
        {INT32_MIN, 8, false},   {1, 8, true},           {4, 8, true},
        {5, 8, false},           // larger than L - 4
        {4, 16, false},          // at most L - 12: 16 < 4 + 12 fails
        {5, 16, true},           {12, 16, true},         {13, 16, false},
        {12, 24, false},         {13, 24, true},         {20, 24, true},
        {1, 16, false},          {INT32_MAX, 16, false},
    };
    for (const auto& c : cases) {
        const QByteArray value = encipher_frame(frame_with_prefix(c.n, c.length), "secret");
        const QByteArray opened = wf::crypto_decrypt(value, "secret");
        if (c.valid) {
            // A valid frame yields exactly n bytes taken from just after the prefix.
            EXPECT_EQ(opened, QByteArray(c.n, 'x')) << c.n << " in " << c.length;
        } else {
            EXPECT_TRUE(opened.isEmpty()) << c.n << " in " << c.length;
        }
    }
}

TEST(Method1, FillBytesMayHoldAnything)
{
    // Prefix 5, then "hello" in bytes 4 to 8; bytes 9 to 15 keep the 'y' fill, which decryption
    // must ignore.
    QByteArray frame = frame_with_prefix(5, 16, 'y');
    frame.replace(4, 5, "hello");
    EXPECT_EQ(wf::crypto_decrypt(encipher_frame(frame, "k"), "k"), QByteArray("hello"));
}

TEST(Method1, WrongPasswordGivesEmpty)
{
    // Each listed password, including the empty one and one differing in a single letter, must
    // give an empty result rather than other bytes.
    const QByteArray value = wf::crypto_encrypt("admin123", "right password");
    for (const char* wrong : {"wrong password", "right passwore", "", "RIGHT PASSWORD"})
        EXPECT_TRUE(wf::crypto_decrypt(value, wrong).isEmpty()) << wrong;
}

TEST(Method1, PasswordsWithEqualFoldedKeysEncipherAlike)
{
    const QByteArray data("work order template");
    // "abcdefgh12345678" folds to "PPPPPPPP", as the key folding test shows, so both passwords
    // produce the same key.
    const QByteArray a = wf::crypto_encrypt(data, "abcdefgh12345678");
    EXPECT_EQ(wf::crypto_encrypt(data, "PPPPPPPP"), a);
    // Folded bytes that differ only in their highest bits.
    EXPECT_EQ(wf::crypto_encrypt(data, QByteArray(8, char(0xD0))), a);
    EXPECT_EQ(wf::crypto_decrypt(a, "PPPPPPPP"), data);
    // Bytes after a zero byte are no key material.
    EXPECT_EQ(wf::crypto_encrypt(data, QByteArray("PPPPPPPP\0zz", 11)), a);
}

// ---- method 2 --------------------------------------------------------------------------------

struct Rc4Vector {
    const char* key;
    // offset is where the 16 compared keystream bytes start.
    int offset;
    const char* stream;
};

// RFC 6229, section 2 (keystream = RC4 of zero bytes).
constexpr Rc4Vector kRc4Vectors[] = {
    {"0102030405", 0, "B2396305F03DC027CCC3524A0A1118A8"},
    {"0102030405", 16, "6982944F18FC82D589C403A47A0D0919"},
    {"0102030405", 240, "28CB1132C96CE286421DCAADB8B69EAE"},
    {"0102030405", 256, "1CFCF62B03EDDB641D77DFCF7F8D8C93"},
    {"0102030405", 1520, "3294F744D8F9790507E70F62E5BBCEEA"},
    {"0102030405", 4096, "FF25B58995996707E51FBDF08B34D875"},
    {"01020304050607", 0, "293F02D47F37C9B633F2AF5285FEB46B"},
    {"0102030405060708", 0, "97AB8A1BF0AFB96132F2F67258DA15A8"},
    {"0102030405060708090A0B0C0D0E0F10", 0, "9AC7CC9A609D1EF7B2932899CDE41B97"},
    {"833222772A", 0, "80AD97BDC973DF8A2E879E92A497EFDA"},
};

TEST(Rc4, Rfc6229Keystreams)
{
    for (const auto& v : kRc4Vectors) {
        // RC4 of zero bytes is the keystream itself, so the bytes at offset through offset + 15
        // are compared directly.
        const QByteArray zeros(v.offset + 16, '\0');
        EXPECT_EQ(to_hex(wf::rc4(zeros, hex(v.key)).mid(v.offset)), QByteArray(v.stream))
            << v.key << " @" << v.offset;
        // Method 2 of the routine is the same operation under the password's bytes.
        EXPECT_EQ(to_hex(wf::crypto_encrypt(zeros, hex(v.key), 2).mid(v.offset)),
                  QByteArray(v.stream));
    }
}

TEST(Rc4, EmptyKeyLeavesTheIdentityPermutation)
{
    // With an empty key the key schedule never changes the permutation. This fixes what an empty
    // password yields under method 2.
    EXPECT_EQ(to_hex(wf::rc4(QByteArray(16, '\0'), QByteArray())),
              QByteArray("0205070D0D171F282838324856657586"));
}

TEST(Method2, AppliedTwiceRestoresAndKeepsLength)
{
    const QByteArray data = QByteArray::fromHex("00FF10") + "数据库 password";
    // Method 2 XORs a keystream, so the output keeps the input's length, and applying it twice
    // restores the data.
    const QByteArray value = wf::crypto_encrypt(data, "Hq4mZ8p", 2);
    EXPECT_EQ(value.size(), data.size());
    EXPECT_NE(value, data);
    EXPECT_EQ(wf::crypto_decrypt(value, "Hq4mZ8p", 2), data);
    EXPECT_EQ(wf::crypto_encrypt(value, "Hq4mZ8p", 2), data);
    // As in method 1, bytes after a zero byte in the password do not count as key.
    EXPECT_EQ(wf::crypto_encrypt(data, QByteArray("Hq4mZ8p\0x", 9), 2), value);
}

// ---- Base64 ----------------------------------------------------------------------------------

TEST(Base64, Rfc4648Vectors)
{
    const struct {
        const char* plain;
        const char* text;
    } cases[] = {{"", ""},          {"f", "Zg=="},         {"fo", "Zm8="},        {"foo", "Zm9v"},
                 {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}};
    for (const auto& c : cases) {
        EXPECT_EQ(wf::base64_encode(c.plain), QByteArray(c.text));
        EXPECT_EQ(wf::base64_decode(c.text), QByteArray(c.plain));
    }
}

TEST(Base64, AllByteValuesRoundTripWithoutLineBreaks)
{
    QByteArray all(256, '\0');
    for (int i = 0; i < 256; ++i) all[i] = char(i);
    const QByteArray text = wf::base64_encode(all);
    // 256 bytes make 86 groups of three (the last one partial), so 344 characters are expected.
    EXPECT_EQ(text.size(), 4 * ((256 + 2) / 3));
    EXPECT_FALSE(text.contains('\n'));
    EXPECT_EQ(text, all.toBase64());
    EXPECT_EQ(wf::base64_decode(text), all);
    // The bytes FB FF exercise the two non-alphanumeric characters '+' and '/' plus the '='
    // padding.
    EXPECT_EQ(wf::base64_encode(hex("FBFF")), QByteArray("+/8="));
}

TEST(Base64, EncodedLengths)
{
    EXPECT_EQ(wf::base64_encode("a").size(), 4);
    EXPECT_TRUE(wf::base64_encode("a").endsWith("=="));
    EXPECT_EQ(wf::base64_encode("ab").size(), 4);
    EXPECT_TRUE(wf::base64_encode("ab").endsWith("=") && !wf::base64_encode("ab").endsWith("=="));
    EXPECT_EQ(wf::base64_encode("abc").size(), 4);
    EXPECT_EQ(wf::base64_encode("abcd").size(), 8);
}

// Decoding works on groups of four characters and ignores one to three trailing ones. A third
// character '=' ends the group after one byte, and a character outside the alphabet counts as 0.
// For example, in "Z*9v" the values are Z = 25, * = 0, 9 = 61 and v = 47. They give 25 << 2 =
// 0x64, then (0 & 15) << 4 | 61 >> 2 = 0x0F, then (61 & 3) << 6 | 47 = 0x6F.
TEST(Base64, DecodeQuirks)
{
    const struct {
        QByteArray text;
        QByteArray bytes;
    } cases[] = {
        {"", ""},
        {"Z", ""},
        {"Zm9", ""},                    // shorter than one group
        {"Zg==Zm8=", "ffo"},            // decoding goes on after a group with "="
        {"Zm9vZ", "foo"},               // 1 to 3 characters after the last group are ignored
        {"Zm9vZg", "foo"},
        {"Zm9vZg=", "foo"},
        {"Zm=v", "f"},                  // third character "=": one byte, whatever the fourth
        {"Zg=A", "f"},
        {"Zm8=", "fo"},
        {"Zm9vYmFy===", "foobar"},
        {"====", hex("0B")},            // (255*4 + 255/16) mod 256
        {"=m9v", hex("FE6F6F")},        // "=" counts 255 in the first place too
        {"Z*9v", hex("640F6F")},        // outside the alphabet: 0 in its position
        {"Zm9v\nYmFy", hex("666F6F018985")},  // a line break is such a character, not skipped
    };
    for (const auto& c : cases)
        EXPECT_EQ(to_hex(wf::base64_decode(c.text)), to_hex(c.bytes)) << c.text.constData();
}

// ---- the routine end to end -------------------------------------------------------------------

TEST(EncipheredValue, Method1InBase64AsStoredInYhb)
{
    // Ties the first method 1 fixture to its Base64 text, the form in which such values are
    // stored.
    const QByteArray value = wf::crypto_encrypt("abc", "credential-key-1");
    const QByteArray text = wf::base64_encode(value);
    EXPECT_EQ(text, QByteArray("PuA5Z4GWFuQ="));
    EXPECT_EQ(wf::crypto_decrypt(wf::base64_decode(text), "credential-key-1"), QByteArray("abc"));
}

TEST(EncipheredValue, RandomRoundTrips)
{
    // A fixed-seed generator: every length from 1 to 200 and passwords of 0 to 20 bytes.
    std::uint32_t state = 12345;
    // A linear congruential step whose top byte is used, so every run sees the same data and
    // passwords.
    const auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return std::uint8_t(state >> 24);
    };
    for (int n = 1; n <= 200; ++n) {
        QByteArray data(n, '\0');
        for (auto& b : data) b = char(next());
        QByteArray password(n % 21, '\0');
        // Setting bit 0 keeps every byte non-zero, since a zero byte would end the key material
        // and the round trip would then test a shorter key. A length of n % 21 covers lengths 0 to
        // 20, including empty.
        for (auto& b : password) b = char(next() | 1);  // no zero byte
        const QByteArray v1 = wf::crypto_encrypt(data, password);
        // The expected length matches the framing rule; for example, n = 4 gives 8 and n = 5 gives
        // 16.
        EXPECT_EQ(v1.size(), (n + 4 + 7) / 8 * 8);
        EXPECT_EQ(wf::crypto_decrypt(v1, password), data) << n;
        EXPECT_EQ(wf::base64_decode(wf::base64_encode(v1)), v1);
        // Method 2 is checked over the same lengths and passwords; its output length equals n.
        EXPECT_EQ(wf::crypto_decrypt(wf::crypto_encrypt(data, password, 2), password, 2), data);
    }
}

}  // namespace
