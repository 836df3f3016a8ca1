// wf_seal_secret: prints the secrets.ini lines that replace one stored secret of an installation.
//   wf_seal_secret NAME PLAIN_KEY [SECRET]
// NAME is database_password or credential_key (template_password follows credential_key).
// Without SECRET, or with "-", the secret is read from the first line of standard input, so that
// it need not stand in the shell history or the process list. The secret itself is never printed.
#include "common/stored_secret.h"
#include "platform/text/text.h"

#include <QString>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

namespace {

int usage()
{
    std::fputs("usage: wf_seal_secret NAME PLAIN_KEY [SECRET|-]\n"
               "  NAME: database_password or credential_key\n"
               "  PLAIN_KEY: the RC4 key that secrets.ini keeps beside the sealed text\n"
               "             (6 or 7 printable ASCII characters, like the built-in pairs)\n"
               "  SECRET: the text to seal; read from standard input when absent or \"-\"\n",
               stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3 || argc > 4) return usage();
    const std::string name = argv[1];
    if (name != "database_password" && name != "credential_key") {
        std::fprintf(stderr, "wf_seal_secret: unknown secret name \"%s\"\n", name.c_str());
        return usage();
    }
    const QByteArray plain_key = wf::to_gbk(QString::fromLocal8Bit(argv[2]));
    std::string secret_text;
    if (argc == 4 && std::strcmp(argv[3], "-") != 0) {
        secret_text = argv[3];
    } else if (!std::getline(std::cin, secret_text)) {
        std::fputs("wf_seal_secret: no secret on standard input\n", stderr);
        return 2;
    }
    if (!secret_text.empty() && secret_text.back() == '\r') secret_text.pop_back();
    // Secrets, like every password text of the system, are GBK bytes.
    const QByteArray secret = wf::to_gbk(QString::fromLocal8Bit(secret_text.c_str()));
    if (secret.isEmpty() || plain_key.isEmpty()) {
        std::fputs("wf_seal_secret: the secret and the plain key must not be empty\n", stderr);
        return 2;
    }
    const wf::StoredSecret pair = wf::seal_stored_secret(secret, plain_key);
    if (pair.sealed.isEmpty() || wf::open_stored_secret(pair.sealed, pair.plain_key) != secret) {
        std::fputs("wf_seal_secret: the secret cannot be sealed\n", stderr);
        return 1;
    }
    std::printf("[secrets]\n%s_sealed=%s\n%s_key=%s\n", name.c_str(), pair.sealed.constData(),
                name.c_str(), pair.plain_key.constData());
    return 0;
}
