/*
 * Reads and writes the record file laid out in record_file.h, then builds the login.db operations
 * on it. open() checks that a regular file was opened and passes its size to load_header, which
 * checks the header and every field definition and may recount or trim a writable file. After
 * that, each operation finds a record slot at data_start plus index times the record size. The
 * current record's bytes are kept in current_: go_to, skip and add_record reload them, and write
 * and delete_record change the file first and the copy after. purge and sort_to_file hold all
 * slots in memory, and the login functions combine sorting, finding, adding and purging.
 */
#include "common/record_file.h"

#include "common/bounded_file.h"
#include "platform/text/text.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>

#include <sys/stat.h>

namespace wf {

namespace {

constexpr char kMagic[4] = {'W', 'E', 'D', 'B'};
// Header offsets of the record count, the next serial and the record size; the three are adjacent
// 4-byte values, so count and next serial can be written as one 8-byte run at 16.
constexpr int kCountOffset = 16;
constexpr int kNextSerialOffset = 20;
constexpr int kRecordSizeOffset = 24;
constexpr int kFieldCountOffset = 112;
// A definition's name area is 20 bytes but a name may use at most 16, so at least four zero bytes
// always follow a valid name.
constexpr int kFieldNameSize = 20;
constexpr int kFieldNameMax = 16;
// Far above any real file; keeps size arithmetic of a damaged header in range.
constexpr qint64 kMaxRecordSize = 1 << 24;

// Copies sizeof(T) bytes instead of casting the pointer, so any offset works whatever its
// alignment; the caller must keep offset + sizeof(T) inside bytes.
template <typename T>
T get(const QByteArray& bytes, qint64 offset)
{
    T value;
    std::memcpy(&value, bytes.constData() + offset, sizeof(T));
    return qFromLittleEndian(value);
}

template <typename T>
void put(QByteArray& bytes, qint64 offset, T value)
{
    value = qToLittleEndian(value);
    std::memcpy(bytes.data() + offset, &value, sizeof(T));
}

// Where the records begin: two fields give 116 + 2 * 72 = 260.
qint64 data_start(int field_count)
{
    return kRecordFileHeaderSize + qint64(kRecordFileFieldSize) * field_count;
}

}  // namespace

// A text field's size is its declared length; a text length of 0 or below gives 0, which create
// and load_header treat as an invalid field.
int record_value_size(RecordFieldType type, int length)
{
    switch (type) {
    case RecordFieldType::byte: return 1;
    case RecordFieldType::short_int: return 2;
    case RecordFieldType::integer: return 4;
    case RecordFieldType::long_int: return 8;
    case RecordFieldType::single: return 4;
    case RecordFieldType::double_: return 8;
    case RecordFieldType::logical: return 1;
    case RecordFieldType::date_time: return 8;
    case RecordFieldType::subroutine: return 4;
    case RecordFieldType::text: return length > 0 ? length : 0;
    case RecordFieldType::byte_set: return 4;
    case RecordFieldType::long_text: return 4;
    }
    // Reached only for a value outside the listed enumerators, such as a type code cast from a
    // damaged file.
    return 0;
}

RecordFile::~RecordFile() { close(); }

// Each value is placed right after the previous one, starting after the 4-byte serial. For
// login.db: `a` (text 20) at 4, `b` (date-time) at 24, record size 32.
bool RecordFile::create(const QString& path, QList<RecordFileField> fields, double creation_time)
{
    if (fields.isEmpty())
        return false;
    qint64 offset = 4;
    for (RecordFileField& f : fields) {
        const QByteArray name = to_gbk(f.name);
        const int size = record_value_size(f.type, f.length);
        // Checks the GBK bytes, not the characters, because the name is stored as bytes in a
        // 20-byte area that must end in zero.
        if (name.isEmpty() || name.size() > kFieldNameMax || name.contains('\0') || size <= 0)
            return false;
        f.offset = int(offset);
        // Non-text fields store length 0, as load_header reads them back.
        if (f.type != RecordFieldType::text)
            f.length = 0;
        offset += size;
        // Checked after every field, so the sum can never overflow and the int32 casts below
        // always hold it.
        if (offset > kMaxRecordSize)
            return false;
    }

    // The buffer starts all zero, so the password area, the name padding and each definition's
    // trailing 40 bytes are zero.
    QByteArray bytes(data_start(fields.size()), '\0');
    std::memcpy(bytes.data(), kMagic, 4);
    put<int32_t>(bytes, 4, kRecordFileVersion);
    put<double>(bytes, 8, creation_time);
    put<int32_t>(bytes, kCountOffset, 0);
    put<int32_t>(bytes, kNextSerialOffset, 1);
    put<int32_t>(bytes, kRecordSizeOffset, int32_t(offset));
    put<int32_t>(bytes, kFieldCountOffset, int32_t(fields.size()));
    // In each 72-byte definition: name at 0, type at 20, offset at 24, length at 28.
    for (int i = 0; i < fields.size(); ++i) {
        const qint64 at = kRecordFileHeaderSize + qint64(kRecordFileFieldSize) * i;
        const QByteArray name = to_gbk(fields[i].name);
        std::memcpy(bytes.data() + at, name.constData(), name.size());
        put<int32_t>(bytes, at + 20, int32_t(fields[i].type));
        put<int32_t>(bytes, at + 24, fields[i].offset);
        put<int32_t>(bytes, at + 28, fields[i].length);
    }

    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // Success only when the whole buffer was written and flushed.
    return out.write(bytes) == bytes.size() && out.flush();
}

bool RecordFile::open(const QString& path, Access access)
{
    // Any earlier file and its state are dropped first, so a failed open leaves the object closed.
    close();
    // Opening for writing would create a missing file; a missing file is a failure here.
    if (!QFileInfo(path).isFile())
        return false;
    file_.setFileName(path);
    // Unbuffered: every change is in the file at once, as other openers of it expect.
    writable_ = access == Access::read_write && file_.open(QIODevice::ReadWrite | QIODevice::Unbuffered);
    if (!writable_ && !file_.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return false;
    // What was opened is checked too: the name may have been given to a pipe or device since.
    struct stat st {};
    if (::fstat(file_.handle(), &st) != 0 || !S_ISREG(st.st_mode) || !load_header(st.st_size)) {
        close();
        return false;
    }
    // open() always starts at the first slot, which may be a deleted one.
    position_ = 0;
    load_current();
    return true;
}

bool RecordFile::load_header(qint64 file_size)
{
    // A file shorter than the fixed header cannot be a record file.
    if (file_size < kRecordFileHeaderSize)
        return false;
    if (!file_.seek(0))
        return false;
    QByteArray head = file_.read(kRecordFileHeaderSize);
    if (head.size() != kRecordFileHeaderSize || std::memcmp(head.constData(), kMagic, 4) != 0)
        return false;
    // Versions are unsigned: a top bit set is a far newer version, not an old one.
    const uint32_t version = get<uint32_t>(head, 4);
    const int32_t count = get<int32_t>(head, kCountOffset);
    const int32_t next_serial = get<int32_t>(head, kNextSerialOffset);
    const int32_t record_size = get<int32_t>(head, kRecordSizeOffset);
    const int32_t field_count = get<int32_t>(head, kFieldCountOffset);
    // These checks run before any size is derived from the values, so the arithmetic below stays
    // in range.
    if (version > uint32_t(kRecordFileVersion) || count < 0 || next_serial < 1 || record_size <= 0 ||
        record_size > kMaxRecordSize || field_count <= 0)
        return false;
    // field_count can be up to 2^31 - 1 here; 72 times that still fits a qint64 and is then
    // refused by the size checks.
    const qint64 start = data_start(field_count);
    if (start > file_size || start > kRecordFileLimit)
        return false;

    QByteArray defs = file_.read(start - kRecordFileHeaderSize);
    if (defs.size() != start - kRecordFileHeaderSize)
        return false;
    QList<RecordFileField> fields;
    qint64 offset = 4;
    // Fields must be packed in definition order with no gaps: each value offset must equal 4 plus
    // the sizes of the fields before it, exactly as create computes it.
    for (int i = 0; i < field_count; ++i) {
        const qint64 at = qint64(kRecordFileFieldSize) * i;
        const char* name = defs.constData() + at;
        // Bounded by the 20-byte area, so a name with no zero byte gives 20 and is refused.
        const int name_length = int(qstrnlen(name, kFieldNameSize));
        if (name_length == 0 || name_length > kFieldNameMax)
            return false;
        const int32_t type = get<int32_t>(defs, at + 20);
        const int32_t value_offset = get<int32_t>(defs, at + 24);
        const int32_t length = get<int32_t>(defs, at + 28);
        if (type < int32_t(RecordFieldType::byte) || type > int32_t(RecordFieldType::long_text))
            return false;
        RecordFileField f;
        f.name = from_gbk(QByteArray(name, name_length));
        f.type = RecordFieldType(type);
        // The stored length matters only for text; record_value_size ignores it for other types.
        f.length = f.type == RecordFieldType::text ? length : 0;
        f.offset = value_offset;
        const int size = record_value_size(f.type, length);
        if (size <= 0 || value_offset != offset)
            return false;
        offset += size;
        if (offset > record_size)
            return false;
        fields.append(f);
    }
    // The fields must fill the record exactly; a record size larger than 4 plus their sizes is
    // refused.
    if (offset != record_size)
        return false;

    header_ = head + defs;
    fields_ = fields;
    record_size_ = record_size;
    next_serial_ = next_serial;
    // Only whole records count: with data starting at 260, records of 32 bytes and a file of 366
    // bytes, 3 records are complete. A header count of 5 becomes 3.
    const qint64 complete = (file_size - start) / record_size;
    count_ = int32_t(std::min<qint64>(count, complete));
    // Sorting and purging hold every record in memory: far more than any list of users is
    // refused as a damaged file would be.
    if (start + qint64(count_) * record_size > kRecordFileLimit)
        return false;
    // Only a writable file is repaired; read only, the recount lives in memory alone.
    if (writable_) {
        // The file ends after the last counted record; a short file keeps what it holds whole.
        const qint64 end = start + qint64(count_) * record_size_;
        if (count_ != count)
            write_header_counts();
        if (file_size != end)
            file_.resize(end);
    }
    return true;
}

// The cached header_ is updated even when nothing can be written, so sort_to_file copies the
// current counts.
bool RecordFile::write_header_counts()
{
    put<int32_t>(header_, kCountOffset, count_);
    put<int32_t>(header_, kNextSerialOffset, next_serial_);
    if (!writable_ || !file_.seek(kCountOffset))
        return false;
    return file_.write(header_.constData() + kCountOffset, 8) == 8;
}

void RecordFile::close()
{
    // Every field goes back to its initial value, so is_open() is false until the next successful
    // load_header.
    if (file_.isOpen())
        file_.close();
    writable_ = false;
    header_.clear();
    fields_.clear();
    count_ = 0;
    next_serial_ = 1;
    record_size_ = 0;
    position_ = 0;
    current_.clear();
}

// Both conditions are needed: fields_ is filled only after load_header succeeds.
bool RecordFile::is_open() const { return file_.isOpen() && !fields_.isEmpty(); }
int RecordFile::record_count() const { return is_open() ? count_ : 0; }
int RecordFile::next_serial() const { return next_serial_; }
const QList<RecordFileField>& RecordFile::fields() const { return fields_; }

int RecordFile::field_index(const QString& name) const
{
    for (int i = 0; i < fields_.size(); ++i)
        if (fields_[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// const, yet it moves the read position of the mutable file_.
bool RecordFile::read_slot(int index, QByteArray* out) const
{
    if (!is_open() || index < 0 || index >= count_)
        return false;
    const qint64 at = data_start(fields_.size()) + qint64(index) * record_size_;
    if (!file_.seek(at))
        return false;
    *out = file_.read(record_size_);
    // A short read, for instance of a file shortened meanwhile, is a failure.
    return out->size() == record_size_;
}

// An empty current_ is the past-the-end state that at_end() and serial() test.
bool RecordFile::load_current()
{
    current_.clear();
    if (position_ < 0 || position_ >= count_)
        return false;
    if (!read_slot(position_, &current_)) {
        current_.clear();
        return false;
    }
    return true;
}

int RecordFile::position() const { return position_; }
bool RecordFile::at_end() const { return current_.isEmpty(); }

bool RecordFile::go_to(int index)
{
    // An index outside 0..count_-1 becomes count_: go_to(-1) or go_to(count_ + 5) leaves the file
    // past the end.
    position_ = index >= 0 && index < count_ ? index : count_;
    return load_current();
}

bool RecordFile::skip() { return go_to(position_ + 1); }

// The search starts at the current record, not at the first one; on success the matching record
// stays current.
bool RecordFile::find(const std::function<bool(const RecordFile&)>& condition)
{
    for (; !at_end(); skip()) {
        if (!is_deleted() && condition(*this))
            return true;
    }
    return false;
}

// Gives 0 past the end, so is_deleted() is true there as well.
int RecordFile::serial() const { return current_.isEmpty() ? 0 : get<int32_t>(current_, 0); }
bool RecordFile::is_deleted() const { return serial() <= 0; }

// record must be a full record and field a valid index into fields_; nothing here checks either.
QVariant RecordFile::value_of(const QByteArray& record, int field) const
{
    const RecordFileField& f = fields_[field];
    const qint64 at = f.offset;
    switch (f.type) {
    // Read as unsigned: a stored 0xFF gives 255.
    case RecordFieldType::byte: return qint64(quint8(record[at]));
    case RecordFieldType::short_int: return qint64(get<int16_t>(record, at));
    case RecordFieldType::integer:
    case RecordFieldType::subroutine: return qint64(get<int32_t>(record, at));
    case RecordFieldType::long_int: return qint64(get<int64_t>(record, at));
    case RecordFieldType::single: return double(get<float>(record, at));
    case RecordFieldType::double_:
    case RecordFieldType::date_time: return get<double>(record, at);
    case RecordFieldType::logical: return record[at] != 0;
    case RecordFieldType::text:
        return from_gbk(QByteArray(record.constData() + at,
                                   int(qstrnlen(record.constData() + at, f.length))));
    case RecordFieldType::byte_set:
    case RecordFieldType::long_text: break;
    }
    return QVariant();
}

QVariant RecordFile::read(const QString& field) const
{
    const int i = field_index(field);
    if (i < 0 || current_.isEmpty())
        return QVariant();
    return value_of(current_, i);
}

QString RecordFile::read_text(const QString& field) const { return read(field).toString(); }

// Reads the raw GBK bytes, with the same end rule as value_of, so callers can compare them with no
// decoding.
QByteArray RecordFile::read_bytes(const QString& field) const
{
    const int i = field_index(field);
    if (i < 0 || current_.isEmpty() || fields_[i].type != RecordFieldType::text)
        return QByteArray();
    const char* at = current_.constData() + fields_[i].offset;
    return QByteArray(at, int(qstrnlen(at, fields_[i].length)));
}

double RecordFile::read_number(const QString& field) const { return read(field).toDouble(); }

// The value is encoded in the field's own size, written at the record's slot plus the field
// offset, and copied into current_ only after the file write succeeded, so the copy matches the
// file.
bool RecordFile::write(const QString& field, const QVariant& value)
{
    const int i = field_index(field);
    if (!writable_ || i < 0 || current_.isEmpty())
        return false;
    const RecordFileField& f = fields_[i];
    const int size = record_value_size(f.type, f.length);
    // Zero-filled, so a shorter text is padded with zero bytes up to the field's length.
    QByteArray bytes(size, '\0');
    switch (f.type) {
    case RecordFieldType::byte: bytes[0] = char(quint8(value.toLongLong())); break;
    case RecordFieldType::short_int: put<int16_t>(bytes, 0, int16_t(value.toLongLong())); break;
    case RecordFieldType::integer:
    case RecordFieldType::subroutine: put<int32_t>(bytes, 0, int32_t(value.toLongLong())); break;
    case RecordFieldType::long_int: put<int64_t>(bytes, 0, value.toLongLong()); break;
    case RecordFieldType::single: put<float>(bytes, 0, value.toFloat()); break;
    case RecordFieldType::double_:
    case RecordFieldType::date_time: put<double>(bytes, 0, value.toDouble()); break;
    case RecordFieldType::logical: bytes[0] = value.toBool() ? 1 : 0; break;
    case RecordFieldType::text: {
        // Cut to the field; a text that fills it has no terminating zero.
        const QByteArray gbk = to_gbk(value.toString()).left(size);
        std::memcpy(bytes.data(), gbk.constData(), gbk.size());
        break;
    }
    case RecordFieldType::byte_set:
    case RecordFieldType::long_text: return false;
    }
    // position_ is valid here, because current_ is not empty.
    const qint64 at = data_start(fields_.size()) + qint64(position_) * record_size_ + f.offset;
    if (!file_.seek(at) || file_.write(bytes) != size)
        return false;
    current_.replace(f.offset, size, bytes);
    return true;
}

// Both limits are checked before the increments below, so neither counter can pass the int32
// maximum.
bool RecordFile::add_record()
{
    if (!writable_ || !is_open() || next_serial_ == std::numeric_limits<int32_t>::max() ||
        count_ == std::numeric_limits<int32_t>::max())
        return false;
    QByteArray record(record_size_, '\0');
    put<int32_t>(record, 0, next_serial_);
    // The new record goes at slot count_, directly after the last counted record.
    const qint64 at = data_start(fields_.size()) + qint64(count_) * record_size_;
    if (!file_.seek(at) || file_.write(record) != record.size())
        return false;
    ++count_;
    ++next_serial_;
    // The header is updated after the record is written, so the count never includes a record
    // whose bytes are missing.
    if (!write_header_counts())
        return false;
    position_ = count_ - 1;
    current_ = record;
    return true;
}

// Negates the serial in place: serial 7 becomes -7, so the slot keeps its bytes until purge().
bool RecordFile::delete_record()
{
    // Read before the checks; past the end it is 0, but the empty current_ has already returned
    // false by then.
    const int32_t s = serial();
    if (!writable_ || current_.isEmpty())
        return false;
    if (s <= 0)
        return true;  // already deleted: negating again would bring it back
    QByteArray bytes(4, '\0');
    put<int32_t>(bytes, 0, -s);
    const qint64 at = data_start(fields_.size()) + qint64(position_) * record_size_;
    if (!file_.seek(at) || file_.write(bytes) != 4)
        return false;
    current_.replace(0, 4, bytes);
    return true;
}

// Keeps going after a failed slot and returns false if any slot failed; ends with the first slot
// current.
bool RecordFile::delete_all()
{
    if (!writable_ || !is_open())
        return false;
    bool ok = true;
    for (int i = 0; i < count_; ++i) {
        go_to(i);
        ok = delete_record() && ok;
    }
    go_to(0);
    return ok;
}

// Live records are copied in file order to the start of the data and the file is cut after them.
// Serials 1, -2, 3 leave 1 and 3, with a count of 2. next_serial_ is unchanged, so later records
// never reuse a purged serial.
bool RecordFile::purge()
{
    if (!writable_ || !is_open())
        return false;
    QByteArray kept;
    int32_t kept_count = 0;
    for (int i = 0; i < count_; ++i) {
        QByteArray record;
        if (!read_slot(i, &record))
            return false;
        if (get<int32_t>(record, 0) > 0) {
            kept += record;
            ++kept_count;
        }
    }
    const qint64 start = data_start(fields_.size());
    if (!file_.seek(start) || file_.write(kept) != kept.size())
        return false;
    count_ = kept_count;
    if (!write_header_counts() || !file_.resize(start + kept.size()))
        return false;
    go_to(0);
    return true;
}

// The target gets this file's header and definitions, with the count set to the live records; the
// next serial is copied unchanged.
bool RecordFile::sort_to_file(const QString& target, const QString& key_field,
                              bool ascending) const
{
    const int key = field_index(key_field);
    if (!is_open() || key < 0)
        return false;
    QList<QByteArray> records;
    for (int i = 0; i < count_; ++i) {
        QByteArray record;
        if (!read_slot(i, &record))
            return false;
        if (get<int32_t>(record, 0) > 0)
            records.append(record);
    }
    const RecordFileField& f = fields_[key];
    // -1, 0, 1 by the key's value: texts byte for byte, everything else as numbers.
    auto compare = [&](const QByteArray& a, const QByteArray& b) {
        // Text keys compare their stored bytes up to the first zero, as read_bytes cuts them.
        if (f.type == RecordFieldType::text) {
            const QByteArray x(a.constData() + f.offset, int(qstrnlen(a.constData() + f.offset, f.length)));
            const QByteArray y(b.constData() + f.offset, int(qstrnlen(b.constData() + f.offset, f.length)));
            return x < y ? -1 : (y < x ? 1 : 0);
        }
        const QVariant x = value_of(a, key), y = value_of(b, key);
        if (f.type == RecordFieldType::single || f.type == RecordFieldType::double_ ||
            f.type == RecordFieldType::date_time) {
            // A damaged value that is not a number sorts first, so the order stays well defined.
            auto number = [](double d) { return std::isnan(d) ? -HUGE_VAL : d; };
            const double dx = number(x.toDouble()), dy = number(y.toDouble());
            return dx < dy ? -1 : (dy < dx ? 1 : 0);
        }
        // The remaining types compare as integers: logical values give 0 or 1, and byte_set or
        // long_text give an invalid QVariant, so they compare as 0 and keep their order.
        const qint64 ix = x.toLongLong(), iy = y.toLongLong();
        return ix < iy ? -1 : (iy < ix ? 1 : 0);
    };
    // stable_sort, with the comparison reversed for descending order, keeps records with equal
    // keys in file order both ways.
    std::stable_sort(records.begin(), records.end(), [&](const QByteArray& a, const QByteArray& b) {
        const int c = compare(a, b);
        return ascending ? c < 0 : c > 0;
    });

    QByteArray bytes = header_;
    put<int32_t>(bytes, kCountOffset, int32_t(records.size()));
    for (const QByteArray& r : records)
        bytes += r;
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return out.write(bytes) == bytes.size() && out.flush();
}

// --- login.db -----------------------------------------------------------------------------------

namespace {

// The field names of login.db, as create_recent_user_file writes them.
const QString kNameField = QStringLiteral("a");
const QString kTimeField = QStringLiteral("b");

// Every login operation that touches `a` checks first that it exists and is text, so read_bytes
// and write act on a text field.
bool has_name_field(const RecordFile& file)
{
    const int i = file.field_index(kNameField);
    return i >= 0 && file.fields()[i].type == RecordFieldType::text;
}

// A fresh file in the system's temporary folder, named by a hexadecimal number + ".tmp" and
// created empty so that nobody else takes the name; removed again when this goes. The path is
// empty when no such file could be made.
struct TempFile {
    // Tries at most 64 random names. NewOnly fails when the name exists, which leads to another
    // try; failing when the name does not exist means the folder refuses files, so trying again is
    // pointless. The QFile closes at the end of each try, leaving the empty file to hold the name.
    TempFile()
    {
        const QString dir = QDir::tempPath() + QLatin1Char('/');
        for (int attempt = 0; attempt < 64 && path.isEmpty(); ++attempt) {
            const QString name = dir +
                                 QString::number(QRandomGenerator::global()->generate(), 16).toUpper() +
                                 QStringLiteral(".tmp");
            QFile file(name);
            if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
                path = name;
            else if (!QFileInfo::exists(name))
                break;  // the folder cannot take a file at all
        }
    }
    ~TempFile()
    {
        if (!path.isEmpty())
            QFile::remove(path);
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    QString path;
};

}  // namespace

// Gives records of 4 + 20 + 8 = 32 bytes and next serial 1.
bool create_recent_user_file(const QString& path)
{
    return RecordFile::create(path,
                              {{kNameField, RecordFieldType::text, kRecentUserNameLength, 0},
                               {kTimeField, RecordFieldType::date_time, 0, 0}},
                              datetime_now());
}

QStringList fill_recent_user_list(const QString& login_db)
{
    QStringList names;
    // Declared before db1 and db2, so it is destroyed after them and the temporary file is removed
    // only once both are closed.
    const TempFile temp;
    if (temp.path.isEmpty())
        return names;
    // Read only: showing the list must leave the file as it is (a writable open would trim it).
    RecordFile db1;
    if (!db1.open(login_db, RecordFile::Access::read_only) || !has_name_field(db1))
        return names;
    // Descending by time, so the most recent login comes first; sort_to_file truncates the empty
    // temporary file.
    if (!db1.sort_to_file(temp.path, kTimeField, false))
        return names;
    RecordFile db2;
    if (!db2.open(temp.path, RecordFile::Access::read_only))
        return names;
    // The sorted file holds only live records, so no slot here needs a deleted check.
    for (int i = 0; i < db2.record_count(); ++i) {
        db2.go_to(i);
        names.append(db2.read_text(kNameField));
    }
    db2.close();
    return names;
}

bool match_login_user(const RecordFile& file, const QString& name)
{
    // The stored bytes themselves: decoding them first would let a name cut inside a character,
    // or bytes that are no GBK, equal a different typed name.
    return has_name_field(file) && !file.at_end() && file.read_bytes(kNameField) == to_gbk(name);
}

// Opened for reading and writing, so a too-long or short file is repaired first. find starts at
// the first record, where open() left the file.
void remember_login_user(const QString& login_db, const QString& name, double when)
{
    RecordFile file;
    if (!file.open(login_db) || !has_name_field(file))
        return;
    if (!file.find([&](const RecordFile& f) { return match_login_user(f, name); })) {
        if (!file.add_record())
            return;
        // A new record is current after add_record, so the time below goes to it; a found record
        // gets only the new time.
        file.write(kNameField, name);
    }
    file.write(kTimeField, when);
}

// delete_all marks every slot and purge then removes them all, leaving a count of 0 and the next
// serial as it was.
void clear_recent_users(const QString& login_db)
{
    RecordFile file;
    if (!file.open(login_db))
        return;
    file.delete_all();
    file.purge();
}

}  // namespace wf
