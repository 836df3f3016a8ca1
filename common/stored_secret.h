#pragma once
// Stored secrets: short texts the programs keep only sealed (method 2 under a plain key) and
// open at each use. Nothing caches an opened secret; nothing logs or shows one.
#include <QByteArray>
#include <QString>

namespace wf {

struct StoredSecret {
    QByteArray sealed;     // Base64 text of the RC4 value
    QByteArray plain_key;  // the RC4 key
};

// Base64-decode sealed, RC4 under plain_key, bytes up to the first zero byte.
QByteArray open_stored_secret(const QByteArray& sealed, const QByteArray& plain_key);

// The three secrets. Each has a compiled-in default; an installation may override the pair in
// the run directory's secrets.ini (see README). credential_key and template_password are equal.
StoredSecret database_password_secret();
StoredSecret credential_key_secret();
StoredSecret template_password_secret();

QByteArray database_password();   // opened fresh at each call
QByteArray credential_key();
QByteArray template_password();

// Base64 of method 1 of the text's GBK bytes under credential_key; the empty text seals to "".
QString seal_credential(const QString& text);
// Reverse of seal_credential; "" when the value is not valid.
QString open_credential(const QString& sealed);

}  // namespace wf
