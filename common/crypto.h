#pragma once
// The enciphered-value routine shared by the three programs: method 1 (DES/ECB over a
// length-prefixed, zero-filled frame), method 2 (RC4), and Base64. The byte formats are
// binding: the database password, the values of table yhb and every template file rely on them.
#include <QByteArray>

namespace wf {

// Any method other than 2 selects method 1.
QByteArray crypto_encrypt(const QByteArray& data, const QByteArray& password, int method = 1);
QByteArray crypto_decrypt(const QByteArray& data, const QByteArray& password, int method = 1);

QByteArray base64_encode(const QByteArray& data);
QByteArray base64_decode(const QByteArray& text);

// Building blocks, exposed for the published test vectors.
QByteArray fold_des_key(const QByteArray& password);                 // 8 bytes
void des_encrypt_block(const unsigned char key[8], unsigned char block[8]);  // key as folded (LSB-first bits)
void des_decrypt_block(const unsigned char key[8], unsigned char block[8]);
QByteArray rc4(const QByteArray& data, const QByteArray& key);

}  // namespace wf
