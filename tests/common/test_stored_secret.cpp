// Stored secrets: the compiled-in pairs, the secrets.ini override of an
// installation, and the sealing of user passwords and role values. Secrets are compared without
// being printed: a failure names the check, never the value.
#include "common/bounded_file.h"
#include "common/crypto.h"
#include "common/ini.h"
#include "common/run_directory.h"
#include "common/stored_secret.h"
#include "platform/text/text.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace {

// The values the compiled-in pairs open to. database_password is also the password of the
// installed database made in db/.
const QByteArray kDefaultDatabasePassword("Wf7#Lk2@qRs");
const QByteArray kDefaultCredentialKey("tG9$vN3!xWb");

class StoredSecretTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        wf::set_run_directory(dir_.path());
    }
    void TearDown() override { wf::set_run_directory(QString()); }

    QString secrets_file() const { return dir_.filePath("secrets.ini"); }

    void write_pair(const QString& name, const wf::StoredSecret& pair)
    {
        ASSERT_TRUE(wf::ini_write_string(secrets_file(), "secrets", name + "_sealed",
                                         QString::fromLatin1(pair.sealed)));
        ASSERT_TRUE(wf::ini_write_string(secrets_file(), "secrets", name + "_key",
                                         QString::fromLatin1(pair.plain_key)));
    }

    QTemporaryDir dir_;
};

bool is_plain_key(const QByteArray& key)
{
    if (key.size() < 6 || key.size() > 7) return false;
    for (char c : key)
        if (c < 0x21 || c > 0x7E) return false;
    return true;
}

TEST_F(StoredSecretTest, DefaultsOpenToTheChosenValues)
{
    EXPECT_TRUE(wf::database_password() == kDefaultDatabasePassword) << "database_password default";
    EXPECT_TRUE(wf::credential_key() == kDefaultCredentialKey) << "credential_key default";
    EXPECT_TRUE(wf::template_password() == wf::credential_key())
        << "template_password must equal credential_key";
}

TEST_F(StoredSecretTest, DefaultPairsHaveTheStoredForm)
{
    for (const wf::StoredSecret& s : {wf::database_password_secret(), wf::credential_key_secret(),
                                      wf::template_password_secret()}) {
        EXPECT_EQ(s.sealed.size(), 16);
        EXPECT_TRUE(is_plain_key(s.plain_key));
        EXPECT_TRUE(wf::base64_encode(wf::base64_decode(s.sealed)) == s.sealed);
    }
    // The compiled-in pairs are what the seal tool makes of the chosen values.
    const wf::StoredSecret db = wf::database_password_secret();
    EXPECT_TRUE(wf::seal_stored_secret(kDefaultDatabasePassword, db.plain_key).sealed == db.sealed);
    const wf::StoredSecret ck = wf::credential_key_secret();
    EXPECT_TRUE(wf::seal_stored_secret(kDefaultCredentialKey, ck.plain_key).sealed == ck.sealed);
}

TEST(OpenStoredSecret, TakesBytesUpToTheFirstZero)
{
    const QByteArray key("Abc123x");
    const QByteArray with_zero = wf::base64_encode(wf::rc4(QByteArray("top\0rest", 8), key));
    EXPECT_EQ(wf::open_stored_secret(with_zero, key), QByteArray("top"));
    const QByteArray without = wf::base64_encode(wf::rc4("topsecret", key));
    EXPECT_EQ(wf::open_stored_secret(without, key), QByteArray("topsecret"));
    EXPECT_TRUE(wf::open_stored_secret(QByteArray(), key).isEmpty());
}

TEST(SealStoredSecret, RoundTripsAndAvoidsFill)
{
    for (const QByteArray& secret : {QByteArray("a"), QByteArray("ab"), QByteArray("abc"),
                                     QByteArray("12345678901"), QByteArray("123456789012"),
                                     wf::to_gbk(QStringLiteral("数据库密码"))}) {
        const wf::StoredSecret pair = wf::seal_stored_secret(secret, "Key4567");
        EXPECT_FALSE(pair.sealed.contains('='));
        EXPECT_EQ(pair.plain_key, QByteArray("Key4567"));
        EXPECT_EQ(wf::open_stored_secret(pair.sealed, pair.plain_key), secret);
    }
    EXPECT_EQ(wf::seal_stored_secret("12345678901", "Key4567").sealed.size(), 16);
    EXPECT_EQ(wf::seal_stored_secret("123456789012", "Key4567").sealed.size(), 16);
    EXPECT_TRUE(wf::seal_stored_secret("abc", "").sealed.isEmpty());
    EXPECT_TRUE(wf::seal_stored_secret(QByteArray("a\0b", 3), "Key4567").sealed.isEmpty());
}

TEST_F(StoredSecretTest, SecretsIniOverridesAPairAndIsReadAtEachCall)
{
    const QByteArray replacement("N3w-db-pass");
    write_pair("database_password", wf::seal_stored_secret(replacement, "Zx81Qw"));
    EXPECT_TRUE(wf::database_password() == replacement) << "override not taken";
    EXPECT_TRUE(wf::database_password_secret().plain_key == QByteArray("Zx81Qw"));
    EXPECT_TRUE(wf::credential_key() == kDefaultCredentialKey) << "other secret changed";

    // Nothing is cached: removing the file restores the default at the next call.
    ASSERT_TRUE(QFile::remove(secrets_file()));
    EXPECT_TRUE(wf::database_password() == kDefaultDatabasePassword) << "default not restored";
}

TEST_F(StoredSecretTest, ASecretsIniThatIsNoFileGivesTheDefaultsAtOnce)
{
    // A pipe would hold the program before its first window, /dev/zero would fill its memory.
    ASSERT_EQ(mkfifo(QFile::encodeName(secrets_file()).constData(), 0600), 0);
    EXPECT_TRUE(wf::database_password() == kDefaultDatabasePassword) << "pipe: default not taken";
    EXPECT_TRUE(wf::credential_key() == kDefaultCredentialKey) << "pipe: default not taken";
    ASSERT_TRUE(QFile::remove(secrets_file()));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), secrets_file()));
    EXPECT_TRUE(wf::database_password() == kDefaultDatabasePassword) << "/dev/zero: default not taken";
    EXPECT_TRUE(wf::template_password() == kDefaultCredentialKey) << "/dev/zero: default not taken";
}

// secrets.ini of any size up to the limit of a settings file is read to its end; one byte more
// and the defaults hold.
TEST_F(StoredSecretTest, SecretsIniBetween64KiBAndTheLimitIsReadToItsEnd)
{
    const QByteArray replacement("N3w-db-pass");
    const wf::StoredSecret pair = wf::seal_stored_secret(replacement, "Zx81Qw");
    const QByteArray tail = "[secrets]\r\ndatabase_password_sealed=" + pair.sealed +
                            "\r\ndatabase_password_key=" + pair.plain_key + "\r\n";
    const struct {
        const char* what;
        qint64 size;
        bool read;
    } cases[] = {
        {"64 KiB", 64 * 1024, true},
        {"200 KiB", 200 * 1024, true},
        {"1 MiB - 1", wf::kIniFileLimit - 1, true},
        {"1 MiB + 1", wf::kIniFileLimit + 1, false},
    };
    for (const auto& c : cases) {
        // Comment lines first, the pair at the very end.
        QByteArray bytes;
        while (bytes.size() < c.size - tail.size())
            bytes += ";" + QByteArray(77, 'x') + "\r\n";
        bytes.truncate(c.size - tail.size() - 2);
        bytes += "\r\n" + tail;
        ASSERT_EQ(bytes.size(), c.size) << c.what;
        QFile f(secrets_file());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(bytes), bytes.size());
        f.close();
        EXPECT_TRUE(wf::database_password() == (c.read ? replacement : kDefaultDatabasePassword)) << c.what;
        EXPECT_TRUE(wf::credential_key() == kDefaultCredentialKey) << c.what;
    }
}

TEST_F(StoredSecretTest, OverrideNeedsBothKeys)
{
    const wf::StoredSecret pair = wf::seal_stored_secret("other", "Zx81Qw");
    ASSERT_TRUE(wf::ini_write_string(secrets_file(), "secrets", "database_password_sealed",
                                     QString::fromLatin1(pair.sealed)));
    EXPECT_TRUE(wf::database_password() == kDefaultDatabasePassword) << "half a pair was taken";
    ASSERT_TRUE(wf::ini_write_string(secrets_file(), "secrets", "database_password_key", ""));
    EXPECT_TRUE(wf::database_password() == kDefaultDatabasePassword) << "empty key was taken";
    // Section and key names match without regard to case, as in every INI file of the system.
    ASSERT_TRUE(wf::ini_write_string(secrets_file(), "SECRETS", "Database_Password_Key", "Zx81Qw"));
    EXPECT_TRUE(wf::database_password() == QByteArray("other")) << "override not taken";
}

TEST_F(StoredSecretTest, CredentialKeyOverrideCarriesTheTemplatePassword)
{
    const QByteArray replacement("k3y-for-all");
    write_pair("credential_key", wf::seal_stored_secret(replacement, "Mn7Yt5r"));
    EXPECT_TRUE(wf::credential_key() == replacement) << "override not taken";
    EXPECT_TRUE(wf::template_password() == replacement) << "template_password diverged";
    EXPECT_TRUE(wf::database_password() == kDefaultDatabasePassword) << "other secret changed";
}

TEST_F(StoredSecretTest, SealCredentialIsBase64OfMethod1UnderTheCredentialKey)
{
    // Byte-exact under the compiled-in key (computed independently): the installed database's
    // yhb values depend on it.
    EXPECT_EQ(wf::seal_credential("admin"), QStringLiteral("obiHaeRi6BIgDHUYNORUmw=="));
    EXPECT_EQ(wf::seal_credential(QStringLiteral("管理员")), QStringLiteral("/5cnoPlPX6XaxgCtBl+XBQ=="));
    EXPECT_EQ(wf::seal_credential(QString()), QString());
    EXPECT_EQ(wf::open_credential(QString()), QString());
}

TEST_F(StoredSecretTest, SealAndOpenRoundTripChineseText)
{
    const QString role = QStringLiteral("12024年3月5日8时7分9秒");
    const QString password = QStringLiteral("张三的密码abc123");
    for (const QString& text : {role, password, QStringLiteral("1"), QStringLiteral("四个字节")}) {
        const QString sealed = wf::seal_credential(text);
        EXPECT_FALSE(sealed.isEmpty());
        EXPECT_EQ(wf::open_credential(sealed), text);
        // The same text always seals alike: a password is tested by comparing sealed texts.
        EXPECT_EQ(wf::seal_credential(text), sealed);
    }
    EXPECT_TRUE(wf::open_credential(wf::seal_credential(role)).startsWith(u'1'));
}

TEST_F(StoredSecretTest, OpenCredentialOfInvalidValuesIsEmpty)
{
    EXPECT_EQ(wf::open_credential("not base64 at all"), QString());
    EXPECT_EQ(wf::open_credential("QUJD"), QString());  // 3 bytes: not a multiple of 8
    // Sealed under another key: the prefix does not fit.
    const QString foreign =
        QString::fromLatin1(wf::base64_encode(wf::crypto_encrypt("1admin", "another key")));
    EXPECT_EQ(wf::open_credential(foreign), QString());
    // After the credential key changes, old values no longer open.
    const QString sealed = wf::seal_credential("1");
    write_pair("credential_key", wf::seal_stored_secret("changed-key", "Mn7Yt5r"));
    EXPECT_EQ(wf::open_credential(sealed), QString());
}

}  // namespace
