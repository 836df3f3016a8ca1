// The stored secrets. Each is kept only sealed (method 2 under a plain key) and is
// opened at each use; nothing here keeps, logs or shows an opened secret.
#include "common/stored_secret.h"

#include "common/crypto.h"
#include "common/ini.h"
#include "common/run_directory.h"
#include "platform/text/text.h"

namespace wf {

namespace {

// Compiled-in defaults. database_password is the password of the installed database (db/);
// template_password shares credential_key's pair, since a template that one program writes the
// other must read.
constexpr char kDatabasePasswordSealed[] = "EX/BoWLDnAfBxK/a";
constexpr char kDatabasePasswordKey[] = "Hq4mZ8p";
constexpr char kCredentialKeySealed[] = "Yulvmykbmh4i4jq6";
constexpr char kCredentialKeyKey[] = "Pz6kRw2";

// An installation may replace a pair in <run directory>/secrets.ini, section [secrets], keys
// <name>_sealed and <name>_key; only both together replace the default.
StoredSecret secret_pair(const char* name, const char* default_sealed, const char* default_key)
{
    const QString file = run_path(QStringLiteral("secrets.ini"));
    const QString section = QStringLiteral("secrets");
    const QString base = QString::fromLatin1(name);
    const QString sealed = ini_read_string(file, section, base + QStringLiteral("_sealed"));
    const QString key = ini_read_string(file, section, base + QStringLiteral("_key"));
    if (!sealed.isEmpty() && !key.isEmpty()) return {to_gbk(sealed), to_gbk(key)};
    return {QByteArray(default_sealed), QByteArray(default_key)};
}

QByteArray open_pair(const StoredSecret& secret)
{
    return open_stored_secret(secret.sealed, secret.plain_key);
}

QByteArray up_to_zero(const QByteArray& bytes)
{
    const qsizetype end = bytes.indexOf('\0');
    return end < 0 ? bytes : bytes.left(end);
}

}  // namespace

QByteArray open_stored_secret(const QByteArray& sealed, const QByteArray& plain_key)
{
    return up_to_zero(crypto_decrypt(base64_decode(sealed), plain_key, 2));
}

StoredSecret seal_stored_secret(const QByteArray& secret, const QByteArray& plain_key)
{
    if (secret.contains('\0') || plain_key.isEmpty() || plain_key.contains('\0')) return {};
    QByteArray padded = secret;
    while (padded.size() % 3 != 0) padded.append('\0');
    return {base64_encode(crypto_encrypt(padded, plain_key, 2)), plain_key};
}

StoredSecret database_password_secret()
{
    return secret_pair("database_password", kDatabasePasswordSealed, kDatabasePasswordKey);
}

StoredSecret credential_key_secret()
{
    return secret_pair("credential_key", kCredentialKeySealed, kCredentialKeyKey);
}

StoredSecret template_password_secret()
{
    // The same text as credential_key by construction, override included.
    return credential_key_secret();
}

QByteArray database_password()
{
    return open_pair(database_password_secret());
}

QByteArray credential_key()
{
    return open_pair(credential_key_secret());
}

QByteArray template_password()
{
    return open_pair(template_password_secret());
}

QString seal_credential(const QString& text)
{
    const QByteArray bytes = to_gbk(text);
    if (bytes.isEmpty()) return QString();
    return QString::fromLatin1(base64_encode(crypto_encrypt(bytes, credential_key(), 1)));
}

QString open_credential(const QString& sealed)
{
    const QByteArray value = crypto_decrypt(base64_decode(to_gbk(sealed)), credential_key(), 1);
    return from_gbk(up_to_zero(value));
}

}  // namespace wf
