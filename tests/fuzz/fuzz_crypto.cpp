// Feeds arbitrary bytes to Base64 and the two cipher methods. The input is split into a password
// (its first byte gives the length) and the data, so passwords with zero bytes and odd lengths
// get their share. Every method must undo itself, and no decoding may grow its input.
#include "common/crypto.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {

void check(bool condition)
{
    if (!condition) std::abort();
}

QByteArray up_to_zero(const QByteArray& bytes)
{
    const qsizetype end = bytes.indexOf('\0');
    return end < 0 ? bytes : bytes.left(end);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    const QByteArray all(reinterpret_cast<const char*>(data), qsizetype(size));
    const qsizetype password_size = std::min<qsizetype>(uint8_t(all[0]) % 32, all.size() - 1);
    const QByteArray password = all.mid(1, password_size);
    const QByteArray input = all.mid(1 + password_size);

    // Base64: decoding keeps at most three bytes per four characters and ignores a short tail;
    // encoding and decoding give the bytes back.
    const QByteArray decoded = wf::base64_decode(input);
    check(decoded.size() <= input.size() / 4 * 3);
    check(wf::base64_decode(wf::base64_encode(input)) == input);
    check(wf::base64_encode(input).size() == (input.size() + 2) / 3 * 4);

    // Method 1 on arbitrary bytes: a result is never longer than its input, only whole 8-byte
    // blocks decipher, and whatever deciphers enciphers back to a value of the same length that
    // deciphers to the same bytes.
    const QByteArray plain1 = wf::crypto_decrypt(input, password, 1);
    check(plain1.size() <= input.size());
    if (!plain1.isEmpty()) {
        check(input.size() % 8 == 0);
        const QByteArray again = wf::crypto_encrypt(plain1, password, 1);
        check(again.size() == input.size());
        check(wf::crypto_decrypt(again, password, 1) == plain1);
    }

    // Method 1 of the input as data: a length-prefixed frame rounded up to 8 bytes that gives the
    // data back; only the password's bytes before a zero count; any method but 2 is method 1.
    const QByteArray value1 = wf::crypto_encrypt(input, password, 1);
    if (input.isEmpty()) {
        check(value1.isEmpty());
    } else {
        check(value1.size() == (input.size() + 4 + 7) / 8 * 8);
        check(wf::crypto_decrypt(value1, password, 1) == input);
        check(wf::crypto_encrypt(input, up_to_zero(password), 1) == value1);
        check(wf::crypto_encrypt(input, password, 0) == value1);
        check(wf::crypto_decrypt(value1, password, 7) == input);
    }

    // Method 2 (RC4): the same length both ways, its own inverse.
    const QByteArray plain2 = wf::crypto_decrypt(input, password, 2);
    check(plain2.size() == input.size());
    check(wf::crypto_encrypt(plain2, password, 2) == input);
    check(wf::crypto_encrypt(input, password, 2) == plain2);
    check(wf::crypto_decrypt(input, up_to_zero(password), 2) == plain2);

    // Base64 over method 2, as the stored secrets are opened.
    const QByteArray opened = wf::crypto_decrypt(decoded, password, 2);
    check(opened.size() == decoded.size());
    return 0;
}
