// Feeds arbitrary bytes to the template file reader, twice: as the file itself (almost always
// undecipherable, which must be said cleanly) and as the plain text inside a well-formed
// method-1 value, which reaches the snapshot reader. A template that reads must write back to a
// file that reads to the same snapshot; a failed read never hands out a partial snapshot.
#include "common/crypto.h"
#include "tests/fuzz/fuzz_temp_file.h"
#include "common/grid_snapshot.h"
#include "common/run_directory.h"
#include "common/stored_secret.h"
#include "common/template_file.h"

#include <cstdint>
#include <cstdlib>

namespace {

void check(bool condition)
{
    if (!condition) std::abort();
}

// The password Wrenfold reads templates with, from the compiled-in pair: the run directory is
// pointed at an empty folder so no secrets.ini of the build tree takes part.
const QByteArray& password()
{
    static const QByteArray key = [] {
        wf::set_run_directory(fuzz::scratch_dir().path());
        const QByteArray k = wf::template_password();
        check(!k.isEmpty());
        return k;
    }();
    return key;
}

void check_result(const wf::TemplateFileResult& result)
{
    if (!result.ok()) {
        check(result.snapshot == wf::GridSnapshot{});
        return;
    }
    const QByteArray file = wf::encode_template(result.snapshot, password());
    const wf::TemplateFileResult again = wf::decode_template(file, password());
    check(again.ok() && again.snapshot == result.snapshot);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));

    // The bytes as the file.
    const wf::TemplateFileResult direct = wf::decode_template(bytes, password());
    check(direct.status != wf::TemplateFileStatus::Missing);
    check((direct.status == wf::TemplateFileStatus::Undecipherable) ==
          wf::crypto_decrypt(bytes, password()).isEmpty());
    check_result(direct);

    // Read from disk, the same answer.
    const QString path = fuzz::scratch_path(QStringLiteral("muban.db"));
    fuzz::put_file(path, bytes);
    const wf::TemplateFileResult from_file = wf::read_template_file(path, password());
    check(from_file.status == direct.status && from_file.snapshot == direct.snapshot);

    // The bytes as the deciphered text of a file: never undecipherable, and loadable exactly
    // when the snapshot reader takes the bytes.
    if (bytes.isEmpty()) return 0;
    const wf::TemplateFileResult inner =
        wf::decode_template(wf::crypto_encrypt(bytes, password()), password());
    wf::GridSnapshot snapshot;
    const bool loads = wf::load_grid_snapshot(snapshot, bytes);
    check(inner.status ==
          (loads ? wf::TemplateFileStatus::Ok : wf::TemplateFileStatus::NotLoadable));
    if (loads) check(inner.snapshot == snapshot);
    check_result(inner);
    return 0;
}
