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

// Seals a secret as a pair that open_stored_secret opens back: RC4 under plain_key of the secret
// followed by zero bytes up to a multiple of 3, in Base64 (so no "=" fill; 12 bytes give the
// 16 characters of the compiled-in pairs). A secret cannot hold a zero byte; such a secret, or an
// empty plain key, gives an empty pair.
StoredSecret seal_stored_secret(const QByteArray& secret, const QByteArray& plain_key);

// The three secrets. Each has a compiled-in default; an installation may override the pair in
// the run directory's secrets.ini, section [secrets], keys <name>_sealed and <name>_key (both
// needed; see README). They are read anew at each call. template_password is credential_key's
// pair by construction (default or override), since templates pass between the two programs.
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
