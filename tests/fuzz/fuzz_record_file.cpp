// Feeds arbitrary bytes to the record file reader as login.db: lists the remembered users,
// remembers one, lists again, forgets them all. A damaged file must give an empty list and be
// left alone; a file that opens must take the new name and must be empty after clearing.
#include "tests/fuzz/fuzz_temp_file.h"
#include "common/record_file.h"
#include "platform/text/text.h"

#include <QFile>
#include <QFileInfo>

#include <cstdint>
#include <cstdlib>
#include <limits>

namespace {

void check(bool condition)
{
    if (!condition) std::abort();
}

QByteArray file_bytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) std::abort();
    return file.readAll();
}

struct Opened {
    bool opens = false;
    bool listed = false;      // field `a` is text and `b` exists: the list holds every live record
    bool takes_name = false;  // and remembering a new name must show it in the next list
    int live_records = 0;
    int name_records = 0;     // live records whose name equals the one remembered
};

// Opens the file as the reader does and walks every record. Opening a writable file leaves it
// exactly as long as its header, field definitions and counted records.
Opened inspect(const QString& path, const QString& name)
{
    Opened o;
    wf::RecordFile file;
    if (!file.open(path)) return o;
    o.opens = true;
    qint64 record_size = 4;
    for (const wf::RecordFileField& f : file.fields()) record_size += wf::record_value_size(f.type, f.length);
    check(QFileInfo(path).size() == wf::kRecordFileHeaderSize +
                                        qint64(wf::kRecordFileFieldSize) * file.fields().size() +
                                        qint64(file.record_count()) * record_size);
    for (int i = 0; i < file.record_count(); ++i) {
        file.go_to(i);
        check(!file.at_end() && file.position() == i);
        if (!file.is_deleted()) {
            ++o.live_records;
            if (wf::match_login_user(file, name)) ++o.name_records;
        }
        // Every value of every record reads without going outside the record.
        for (const wf::RecordFileField& f : file.fields()) (void)file.read(f.name);
    }
    check(!file.skip() && file.at_end() && file.serial() == 0);
    const int a = file.field_index(QStringLiteral("a"));
    const int b = file.field_index(QStringLiteral("b"));
    o.listed = a >= 0 && b >= 0 && file.fields()[a].type == wf::RecordFieldType::text;
    o.takes_name = o.listed && file.fields()[a].length >= wf::to_gbk(name).size() &&
                   file.next_serial() < std::numeric_limits<int32_t>::max() &&
                   file.record_count() < std::numeric_limits<int32_t>::max();
    return o;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString path = fuzz::scratch_path(QStringLiteral("login.db"));
    fuzz::put_file(path, bytes);
    const QString name = QStringLiteral("fuzz");

    // Listing the names never changes the file, whatever it holds.
    (void)wf::fill_recent_user_list(path);
    check(file_bytes(path) == bytes);

    const Opened before = inspect(path, name);
    const QStringList first = wf::fill_recent_user_list(path);
    check(before.listed ? first.size() == before.live_records : first.isEmpty());
    // A file the reader refuses is never touched.
    if (!before.opens) check(file_bytes(path) == bytes);

    wf::remember_login_user(path, name, 45000.5);
    const Opened after = inspect(path, name);
    const QStringList second = wf::fill_recent_user_list(path);
    check(after.opens == before.opens);
    if (!before.opens) check(file_bytes(path) == bytes && second.isEmpty());
    if (before.takes_name) {
        check(second.contains(name));
        check(after.live_records == before.live_records + (before.name_records == 0 ? 1 : 0));
    }

    wf::clear_recent_users(path);
    check(wf::fill_recent_user_list(path).isEmpty());
    if (!before.opens) check(file_bytes(path) == bytes);
    return 0;
}
