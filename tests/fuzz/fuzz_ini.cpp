// Feeds arbitrary bytes to the INI reader as the contents of a file, reads the keys the programs
// use, then writes one of them. Reading never fails loudly; a value never exceeds the GBK byte
// limit; a written key reads back as written and leaves every other key's value alone.
#include "tests/fuzz/fuzz_temp_file.h"
#include "common/ini.h"
#include "platform/text/text.h"

#include <array>
#include <cstdint>
#include <cstdlib>

namespace {

void check(bool condition)
{
    if (!condition) std::abort();
}

struct Probe {
    const char16_t* section;
    const char16_t* key;
};

// cfg.data, position.ini and secrets.ini keys, a Chinese name among them, and names whose case
// differs from what the seeds spell.
constexpr std::array<Probe, 8> kProbes = {{
    {u"SET", u"HYTP"},
    {u"SET", u"是否显示以下为空"},
    {u"set", u"MUBAN"},
    {u"backup", u"file"},
    {u"secrets", u"credential_key_sealed"},
    {u"secrets", u"credential_key_key"},
    {u"客户", u"1"},
    {u"客户", u"2"},
}};

const QString kMissing = QStringLiteral("\x01missing");

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString path = fuzz::scratch_path(QStringLiteral("cfg.data"));
    fuzz::put_file(path, bytes);

    std::array<QString, kProbes.size()> before;
    for (size_t i = 0; i < kProbes.size(); ++i) {
        const QString section = QString::fromUtf16(kProbes[i].section);
        const QString key = QString::fromUtf16(kProbes[i].key);
        before[i] = wf::ini_read_string(path, section, key, kMissing);
        check(before[i] == kMissing || wf::to_gbk(before[i]).size() <= 10240);
        const int n = wf::ini_read_int(path, section, key, -7);
        if (before[i] == kMissing || before[i].isEmpty()) check(n == -7);
    }

    // One key, chosen by the input, gets a value with a blank and a Chinese character inside.
    const size_t target = size == 0 ? 0 : size_t(data[size - 1]) % kProbes.size();
    const QString section = QString::fromUtf16(kProbes[target].section);
    const QString key = QString::fromUtf16(kProbes[target].key);
    const QString value = QStringLiteral("新值 42");
    check(wf::ini_write_string(path, section, key, value));
    check(wf::ini_read_string(path, section, key, kMissing) == value);
    check(wf::ini_read_int(path, section, key, -7) == 0);
    for (size_t i = 0; i < kProbes.size(); ++i) {
        const QString s = QString::fromUtf16(kProbes[i].section);
        const QString k = QString::fromUtf16(kProbes[i].key);
        if (s.compare(section, Qt::CaseInsensitive) == 0 && k.compare(key, Qt::CaseInsensitive) == 0)
            continue;
        check(wf::ini_read_string(path, s, k, kMissing) == before[i]);
    }
    return 0;
}
