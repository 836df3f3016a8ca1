#pragma once
// RecordFile: the small file format of login.db, the list of users who logged in on this
// computer. All integers little-endian, texts GBK.
//
//   0   4    magic "WEDB" ("WCDB" marks a file with a password; not supported, refused)
//   4   4    format version 0x10000; a higher version is refused
//   8   8    creation time (double, days since 1899-12-30); not read
//   16  4    record count: record slots, deleted ones included
//   20  4    the serial the next added record receives (>= 1)
//   24  4    record size: 4 + the sum of the value sizes of all fields
//   28  84   password text (zero here)
//   112 4    field count n (> 0)
//   116 72n  field definitions: name (20 bytes, zero-terminated, at most 16 bytes, matched
//            without regard to case), type code, value offset in the record, text length
//            (text fields only), 40 zero bytes
//   then     the records: a 32-bit serial (> 0 live, negated when deleted), then each value
//
// Every operation reports failure by its result and never throws; a damaged file is refused
// when it is opened. Deleted records stay in the file until purge(); navigation passes over
// them only where noted.
#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>
#include <functional>

namespace wf {

enum class RecordFieldType : int32_t {
    byte = 1,        // 1 byte, unsigned
    short_int = 2,   // 2
    integer = 3,     // 4
    long_int = 4,    // 8
    single = 5,      // 4, float
    double_ = 6,     // 8
    logical = 7,     // 1
    date_time = 8,   // 8, a double (days since 1899-12-30)
    subroutine = 9,  // 4
    text = 10,       // its length
    byte_set = 11,   // 4, contents in a companion file (not supported: reads as nothing)
    long_text = 12,  // 4, likewise
};

struct RecordFileField {
    QString name;
    RecordFieldType type = RecordFieldType::text;
    int length = 0;  // text fields: length in bytes (> 0); others: 0
    int offset = 0;  // offset of the value within a record (filled in by the file)
};

constexpr int kRecordFileHeaderSize = 116;
constexpr int kRecordFileFieldSize = 72;
constexpr int32_t kRecordFileVersion = 0x10000;

// The size of a value of the given type; text fields give their length. 0 for a bad type.
int record_value_size(RecordFieldType type, int length);

class RecordFile {
public:
    RecordFile() = default;
    ~RecordFile();
    RecordFile(const RecordFile&) = delete;
    RecordFile& operator=(const RecordFile&) = delete;

    // Writes a new file with these fields and no records, replacing any file at path. Field
    // offsets are computed; names must be 1..16 bytes, text lengths > 0.
    static bool create(const QString& path, QList<RecordFileField> fields,
                       double creation_time);

    enum class Access { read_write, read_only };
    // Opens an existing file and makes its first record current. For reading and writing (read
    // only when it cannot be written), bytes after the last counted record are cut off and a file
    // too short for its record count gets the count of its complete records in its header.
    // Opened read only, the file is never changed: its complete counted records are read and
    // whatever follows them is passed over. False when the file is missing or not a valid record
    // file.
    bool open(const QString& path, Access access = Access::read_write);
    void close();
    bool is_open() const;

    int record_count() const;
    int next_serial() const;
    const QList<RecordFileField>& fields() const;
    int field_index(const QString& name) const;  // -1 when there is no such field

    // The current record: 0 .. record_count() - 1, or record_count() past the last one.
    int position() const;
    bool at_end() const;
    bool go_to(int index);  // false (and past the end) for an index outside the records
    bool skip();            // the next slot, deleted or not; false past the last one
    // From the current record on, makes the first live record for which condition is true
    // current; false (and past the end) when there is none.
    bool find(const std::function<bool(const RecordFile&)>& condition);

    int serial() const;       // of the current record; 0 past the end
    bool is_deleted() const;  // serial not above 0

    // Values of the current record by field name. Text -> QString (up to its first zero
    // byte), integer types -> qint64, single/double/date-time -> double, logical -> bool.
    // An invalid QVariant when there is no current record or no such field.
    QVariant read(const QString& field) const;
    QString read_text(const QString& field) const;
    // A text field's stored bytes up to its first zero byte; empty for any other field.
    QByteArray read_bytes(const QString& field) const;
    double read_number(const QString& field) const;
    // Stores a value in the current record; a text is cut to the field's length.
    bool write(const QString& field, const QVariant& value);

    bool add_record();      // a zero record with the next serial, made current
    bool delete_record();   // marks the current record deleted
    bool delete_all();      // marks every record deleted
    bool purge();           // removes the deleted records, keeping order and serials
    // Writes a new record file at target with the same fields and the live records ordered by
    // key_field (ascending or descending; records with equal keys keep their order).
    bool sort_to_file(const QString& target, const QString& key_field, bool ascending) const;

private:
    bool load_header(qint64 file_size);
    bool write_header_counts();
    bool read_slot(int index, QByteArray* out) const;
    bool load_current();
    QVariant value_of(const QByteArray& record, int field) const;

    mutable QFile file_;
    bool writable_ = false;
    QByteArray header_;  // header and field definitions as in the file
    QList<RecordFileField> fields_;
    int32_t count_ = 0;
    int32_t next_serial_ = 1;
    int32_t record_size_ = 0;
    int position_ = 0;
    QByteArray current_;  // the current record's bytes; empty past the end
};

// --- login.db: the users who logged in on this computer -----------------------------------------
// Fields: `a` (text, the user name as typed or chosen) and `b` (date-time of that user's last
// good login); one record per distinct name. Every failure is silent: a missing or damaged
// file gives an empty list and is never created or repaired by these operations.

// Length of field `a` in the installed file: the longest user name of the users table.
constexpr int kRecentUserNameLength = 20;

// Writes the installed, empty login.db.
bool create_recent_user_file(const QString& path);

// The remembered names, most recent login first (equal times keep file order). The file is
// opened read only and sorted into a temporary file, which is read; login.db stays as it was.
QStringList fill_recent_user_list(const QString& login_db);

// True when field `a` of the current record equals name, byte for byte.
bool match_login_user(const RecordFile& file, const QString& name);

// Records a good login of name at when: updates that name's record or adds one.
void remember_login_user(const QString& login_db, const QString& name, double when);

// Forgets every remembered name, leaving header and fields.
void clear_recent_users(const QString& login_db);

}  // namespace wf
