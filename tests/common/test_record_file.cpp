// RecordFile (the format of login.db) and the three login.db operations.
#include "common/record_file.h"
#include "platform/text/text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>

using namespace wf;

namespace {

QByteArray hex(const char* text) { return QByteArray::fromHex(QByteArray(text).replace(' ', "")); }
QByteArray zeros(int n) { return QByteArray(n, '\0'); }

// Every integer in the file is little-endian, whatever the host's byte order.
QByteArray le32(int32_t v)
{
    QByteArray b(4, '\0');
    qToLittleEndian(v, b.data());
    return b;
}

QByteArray le_double(double v)
{
    QByteArray b(8, '\0');
    qToLittleEndian(v, b.data());
    return b;
}

// A field definition as it stands in the file.
QByteArray field_def(const char* name, int type, int offset, int length)
{
    // The name is zero-padded at the start of the block; type, offset and length are the three
    // 4-byte values at 20, 24 and 28, which is why exactly 12 bytes are replaced there.
    QByteArray b = zeros(72);
    std::memcpy(b.data(), name, std::strlen(name));
    return b.replace(20, 12, le32(type) + le32(offset) + le32(length));
}

// The header of a login.db-shaped file: a (text 20), b (date-time); record size 32.
QByteArray login_header(int count, int next_serial, double created = 45000.5)
{
    // Layout: magic at 0, version at 4, creation time at 8, record count at 16, next serial at 20,
    // record size at 24, zeros up to the field count at 112, and definitions from 116. Two
    // definitions give 116 + 2 × 72 = 260 bytes. Field a starts at 4, right after the serial.
    // Field b starts at 24 = 4 + 20 with length 0, and its 8 date-time bytes end the 32-byte
    // record.
    return hex("57454442 00000100") + le_double(created) + le32(count) + le32(next_serial) +
           le32(32) + zeros(84) + le32(2) + field_def("a", 10, 4, 20) + field_def("b", 8, 24, 0);
}

QByteArray login_record(int serial, const QByteArray& name_gbk, double time)
{
    // Serial, then the name zero-padded to the 20 bytes of a, then the time. Callers pass at most
    // 20 name bytes.
    return le32(serial) + name_gbk + zeros(20 - name_gbk.size()) + le_double(time);
}

// The same two fields that login_header describes. Only the text field is given a length.
const QList<RecordFileField> kLoginFields = {{"a", RecordFieldType::text, 20, 0},
                                             {"b", RecordFieldType::date_time, 0, 0}};

// A new fixture, and so a new empty temporary folder, is made for every test.
class RecordFileTest : public ::testing::Test {
protected:
    QString path(const QString& name = QStringLiteral("login.db")) const { return dir_.filePath(name); }

    // A file that cannot be opened reads as empty, so a missing file compares equal to an empty
    // expectation.
    QByteArray bytes(const QString& p) const
    {
        QFile f(p);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QByteArray bytes() const { return bytes(path()); }

    // A failed ASSERT here returns only from this helper, not from the calling test.
    void write(const QByteArray& content, const QString& p) const
    {
        QFile f(p);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(content), content.size());
    }
    void write(const QByteArray& content) const { write(content, path()); }

    QTemporaryDir dir_;
};

// --- the format, byte for byte ------------------------------------------------------------------

TEST_F(RecordFileTest, CreateWritesHeaderAndFieldDefinitions)
{
    // With no records, the next serial in a newly created file is 1.
    ASSERT_TRUE(RecordFile::create(path(), kLoginFields, 45000.5));
    const QByteArray expected = login_header(0, 1);
    ASSERT_EQ(expected.size(), 260);
    EXPECT_EQ(bytes().toHex(), expected.toHex());
}

TEST_F(RecordFileTest, InstalledLoginDbHasFieldsAAndBAndNoRecords)
{
    ASSERT_TRUE(create_recent_user_file(path()));
    QByteArray file = bytes();
    ASSERT_EQ(file.size(), 260);
    // The creation time is the double at offset 8. It is checked against the clock and then
    // overwritten with the fixed value, so the rest of the file can be compared byte for byte.
    const double created = qFromLittleEndian<double>(file.constData() + 8);
    EXPECT_NEAR(created, datetime_now(), 1.0 / 24);  // the creation time is now
    file.replace(8, 8, le_double(45000.5));
    EXPECT_EQ(file.toHex(), login_header(0, 1).toHex());
    EXPECT_EQ(kRecentUserNameLength, 20);
}

TEST_F(RecordFileTest, AddedRecordsAreWrittenInPlace)
{
    ASSERT_TRUE(RecordFile::create(path(), kLoginFields, 45000.5));
    RecordFile f;
    ASSERT_TRUE(f.open(path()));
    ASSERT_TRUE(f.add_record());
    // The first record takes the header's next serial, 1. After two adds the header reads count 2
    // and next serial 3.
    EXPECT_EQ(f.serial(), 1);
    ASSERT_TRUE(f.write("a", QStringLiteral("张三")));
    ASSERT_TRUE(f.write("B", 45001.25));  // field names match without regard to case
    ASSERT_TRUE(f.add_record());
    ASSERT_TRUE(f.write("a", QStringLiteral("lisi")));
    f.close();
    // Field b of the second record was never written, so it stays 0. 张三 is stored as the four
    // bytes d5c5c8fd.
    const QByteArray expected = login_header(2, 3) + login_record(1, hex("d5c5c8fd"), 45001.25) +
                                login_record(2, "lisi", 0);
    EXPECT_EQ(bytes().toHex(), expected.toHex());
}

TEST_F(RecordFileTest, TextsAreCutToTheFieldAndReadUpToTheFirstZero)
{
    // Record 2 fills all 20 bytes, so reading must stop at the field's end rather than run on into
    // b. Record 3 must stop at its embedded zero.
    write(login_header(3, 4) + login_record(1, "abc", 0) +
          login_record(2, QByteArray(20, 'x'), 0) +         // fills the field: no terminating zero
          login_record(3, QByteArray("ab\0cd", 5), 0));
    RecordFile f;
    ASSERT_TRUE(f.open(path()));
    EXPECT_EQ(f.read_text("a"), "abc");
    f.skip();
    EXPECT_EQ(f.read_text("a"), QString(20, 'x'));
    f.skip();
    EXPECT_EQ(f.read_text("a"), "ab");
    // Writing a longer text cuts it to 20 bytes; a Chinese character counts 2.
    ASSERT_TRUE(f.go_to(0));
    // The 12 two-byte characters would need 24 bytes. Only the first 10 characters, 20 bytes, are
    // kept, so a character is never split here.
    ASSERT_TRUE(f.write("a", QStringLiteral("一二三四五六七八九十十一")));
    EXPECT_EQ(f.read_text("a"), QStringLiteral("一二三四五六七八九十"));
    ASSERT_TRUE(f.write("a", QStringLiteral("x")));  // the rest of the field becomes zero again
    f.close();
    // Bytes 260 to 291 are the first record, right after the 260-byte header.
    EXPECT_EQ(bytes().mid(260, 32).toHex(), login_record(1, "x", 0).toHex());
}

TEST_F(RecordFileTest, EveryFieldTypeHasItsSizeAndValue)
{
    struct Case {
        const char* name;
        RecordFieldType type;
        int length;
        QVariant value;
        QByteArray stored;
        QVariant read_back;
    };
    // Stored sizes: byte 1, short_int 2, integer 4, long_int 8, single 4, double_ 8, logical 1,
    // date_time 8, subroutine 4, and text its declared length. Whole numbers of every width read
    // back as qint64.
    const QList<Case> cases = {
        {"f1", RecordFieldType::byte, 0, 200, hex("c8"), qint64(200)},
        {"f2", RecordFieldType::short_int, 0, -2, hex("feff"), qint64(-2)},
        {"f3", RecordFieldType::integer, 0, 0x12345678, hex("78563412"), qint64(0x12345678)},
        {"f4", RecordFieldType::long_int, 0, qint64(-1), hex("ffffffffffffffff"), qint64(-1)},
        {"f5", RecordFieldType::single, 0, 1.5, hex("0000c03f"), 1.5},
        {"f6", RecordFieldType::double_, 0, 2.5, le_double(2.5), 2.5},
        {"f7", RecordFieldType::logical, 0, true, hex("01"), true},
        {"f8", RecordFieldType::date_time, 0, 45000.5, le_double(45000.5), 45000.5},
        {"f9", RecordFieldType::subroutine, 0, 7, hex("07000000"), qint64(7)},
        {"f10", RecordFieldType::text, 3, QStringLiteral("ab"), hex("616200"), QStringLiteral("ab")},
    };
    QList<RecordFileField> fields;
    for (const Case& c : cases)
        fields.append({c.name, c.type, c.length, 0});
    ASSERT_TRUE(RecordFile::create(path(), fields, 0));

    RecordFile f;
    ASSERT_TRUE(f.open(path()));
    ASSERT_TRUE(f.add_record());
    QByteArray record = le32(1);
    for (int i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        // Fields are packed with no padding, so each offset is the number of record bytes before
        // it, starting at 4 after the serial.
        EXPECT_EQ(f.fields()[i].offset, record.size());
        ASSERT_TRUE(f.write(cases[i].name, cases[i].value));
        EXPECT_EQ(f.read(cases[i].name), cases[i].read_back);
        record += cases[i].stored;
    }
    // 47 bytes in all. create writes this sum into the header as the record size.
    EXPECT_EQ(record.size(), 4 + 1 + 2 + 4 + 8 + 4 + 8 + 1 + 8 + 4 + 3);
    f.close();
    const QByteArray file = bytes();
    // The record size is the int32 at header offset 24.
    EXPECT_EQ(qFromLittleEndian<int32_t>(file.constData() + 24), record.size());
    // The single record is the last thing in the file.
    EXPECT_EQ(file.right(record.size()).toHex(), record.toHex());
}

TEST_F(RecordFileTest, CreateRefusesBadFieldDefinitions)
{
    // Refused: no fields at all, an empty name, a 17-byte name, a text field of length 0, and a
    // type code past the known ones.
    const QList<QList<RecordFileField>> bad = {
        {},
        {{"", RecordFieldType::integer, 0, 0}},
        {{"seventeen_bytes__", RecordFieldType::integer, 0, 0}},
        {{"t", RecordFieldType::text, 0, 0}},
        {{"x", RecordFieldType(13), 0, 0}},
    };
    for (const auto& fields : bad)
        EXPECT_FALSE(RecordFile::create(path(), fields, 0));
}

// --- deleting, purging, sorting --------------------------------------------------------------

TEST_F(RecordFileTest, DeleteNegatesTheSerialAndPurgeRemovesDeletedRecords)
{
    // Three records with times 1, 2 and 3. Record index 1 is the one deleted below.
    const QByteArray r1 = login_record(1, "one", 1), r2 = login_record(2, "two", 2),
                     r3 = login_record(3, "three", 3);
    write(login_header(3, 4) + r1 + r2 + r3);
    RecordFile f;
    ASSERT_TRUE(f.open(path()));
    ASSERT_TRUE(f.go_to(1));
    ASSERT_TRUE(f.delete_record());
    EXPECT_TRUE(f.is_deleted());
    // Deleting negates only a positive serial, so a second delete leaves -2 rather than flipping
    // it back. The change is already on disk before close.
    ASSERT_TRUE(f.delete_record());  // twice does not bring it back
    EXPECT_EQ(f.serial(), -2);
    EXPECT_EQ(bytes().mid(260 + 32, 4).toHex(), le32(-2).toHex());

    // purge drops every record with a negative serial. The next serial stays 4, so serial 2 is
    // never handed out again.
    ASSERT_TRUE(f.purge());
    EXPECT_EQ(f.record_count(), 2);
    EXPECT_EQ(f.next_serial(), 4);
    f.close();
    EXPECT_EQ(bytes().toHex(), (login_header(2, 4) + r1 + r3).toHex());
}

TEST_F(RecordFileTest, DeleteAllAndPurgeLeaveHeaderAndFields)
{
    write(login_header(2, 3) + login_record(1, "one", 1) + login_record(2, "two", 2));
    RecordFile f;
    ASSERT_TRUE(f.open(path()));
    // After everything is deleted and purged, the file is back to header and definitions. The next
    // serial is still 3.
    ASSERT_TRUE(f.delete_all());
    ASSERT_TRUE(f.purge());
    EXPECT_EQ(f.record_count(), 0);
    EXPECT_TRUE(f.at_end());
    f.close();
    EXPECT_EQ(bytes().toHex(), login_header(0, 3).toHex());
}

TEST_F(RecordFileTest, FindAndSkipWalkTheRecords)
{
    // Record index 1 is already deleted: its serial is stored as -2.
    write(login_header(3, 4) + login_record(1, "one", 1) + login_record(-2, "two", 2) +
          login_record(3, "two", 3));
    RecordFile f;
    ASSERT_TRUE(f.open(path()));
    EXPECT_EQ(f.position(), 0);
    // The deleted "two" is passed over.
    ASSERT_TRUE(f.find([](const RecordFile& r) { return r.read_text("a") == "two"; }));
    EXPECT_EQ(f.position(), 2);
    EXPECT_EQ(f.serial(), 3);
    // skip past the last record fails and leaves the file at its end. There, reads are invalid,
    // writes and find fail, and a go_to past the count also fails and stays at the end.
    EXPECT_FALSE(f.skip());
    EXPECT_TRUE(f.at_end());
    EXPECT_FALSE(f.read("a").isValid());
    EXPECT_FALSE(f.write("a", "x"));
    EXPECT_FALSE(f.find([](const RecordFile&) { return true; }));
    EXPECT_FALSE(f.go_to(5));
    EXPECT_TRUE(f.at_end());
}

TEST_F(RecordFileTest, SortWritesLiveRecordsOrderedByTheKey)
{
    // Record d has serial -4, so it is deleted and must be left out of every sorted copy. Each
    // copy therefore has count 4 and keeps next serial 6.
    const QByteArray a = login_record(1, "a", 3), b = login_record(2, "b", 1),
                     c = login_record(3, "c", 3), d = login_record(-4, "d", 9),
                     e = login_record(5, hex("b0a1"), 2);  // 啊: sorts after ASCII byte for byte
    write(login_header(5, 6) + a + b + c + d + e);
    RecordFile f;
    ASSERT_TRUE(f.open(path()));

    struct Case {
        const char* key;
        bool ascending;
        QByteArray records;
    };
    // By time descending: a(3), c(3), e(2), b(1). By time ascending: b, e, a, c. By name: a, b, c,
    // then e, whose first byte is above every ASCII byte. The key "A" matches field a regardless
    // of case.
    const QList<Case> cases = {
        {"b", false, a + c + e + b},  // equal times keep their order
        {"b", true, b + e + a + c},
        {"A", true, a + b + c + e},
        {"a", false, e + c + b + a},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(t.key).arg(t.ascending).toStdString());
        // The same target is overwritten on each pass while the source stays open.
        ASSERT_TRUE(f.sort_to_file(path("sorted.tmp"), t.key, t.ascending));
        EXPECT_EQ(bytes(path("sorted.tmp")).toHex(), (login_header(4, 6) + t.records).toHex());
    }
    // An unknown key, or a target folder that does not exist, makes sort_to_file fail.
    EXPECT_FALSE(f.sort_to_file(path("sorted.tmp"), "nope", true));
    EXPECT_FALSE(f.sort_to_file(dir_.filePath("missing/folder/x.tmp"), "a", true));
}

// --- opening: repairs and refusals ---------------------------------------------------------

TEST_F(RecordFileTest, OpeningCutsBytesAfterTheLastRecord)
{
    // Opening for writing cuts the file to the header plus count × record size.
    const QByteArray good = login_header(1, 2) + login_record(1, "one", 1);
    write(good + "trailing junk");
    RecordFile f;
    ASSERT_TRUE(f.open(path()));
    EXPECT_EQ(f.record_count(), 1);
    f.close();
    EXPECT_EQ(bytes().toHex(), good.toHex());
}

TEST_F(RecordFileTest, OpeningAShortFileLowersItsCountToTheCompleteRecords)
{
    const QByteArray r1 = login_record(1, "one", 1);
    // The header counts 3 records, but only 1 is complete and 10 bytes of the next follow. Open
    // lowers the count to 1, writes it back and cuts the partial bytes. The next serial 4 is kept.
    write(login_header(3, 4) + r1 + login_record(2, "two", 2).left(10));
    RecordFile f;
    ASSERT_TRUE(f.open(path()));
    EXPECT_EQ(f.record_count(), 1);
    EXPECT_EQ(f.read_text("a"), "one");
    f.close();
    EXPECT_EQ(bytes().toHex(), (login_header(1, 4) + r1).toHex());
}

TEST_F(RecordFileTest, OpenedReadOnlyAFileIsReadAsItsCompleteCountedRecordsAndNeverChanged)
{
    const QByteArray r1 = login_record(1, "one", 1), r2 = login_record(2, "two", 2);
    // Read-only opening uses the smaller of the header's count and the number of complete records,
    // and does no repair.
    const struct {
        const char* what;
        QByteArray content;
        int count;
    } cases[] = {
        {"2 MiB after the records", login_header(2, 3) + r1 + r2 + QByteArray(2 * 1024 * 1024, 'x'), 2},
        {"a record cut short", login_header(3, 4) + r1 + r2 + r1.left(10), 2},
        {"a count above the records", login_header(9, 10) + r1, 1},
        {"as it should be", login_header(2, 3) + r1 + r2, 2},
    };
    for (const auto& c : cases) {
        write(c.content);
        RecordFile f;
        ASSERT_TRUE(f.open(path(), RecordFile::Access::read_only)) << c.what;
        EXPECT_EQ(f.record_count(), c.count) << c.what;
        EXPECT_EQ(f.read_text("a"), "one") << c.what;
        // Nothing that writes works.
        EXPECT_FALSE(f.write("a", QStringLiteral("x"))) << c.what;
        EXPECT_FALSE(f.add_record()) << c.what;
        EXPECT_FALSE(f.delete_all()) << c.what;
        EXPECT_FALSE(f.purge()) << c.what;
        // sort_to_file still works when opened read-only, because it writes to another file.
        ASSERT_TRUE(f.sort_to_file(path("sorted.db"), "b", false)) << c.what;
        f.close();
        // The source is unchanged byte for byte, including any trailing bytes or an overstated
        // count.
        EXPECT_TRUE(bytes() == c.content) << c.what;
        RecordFile sorted;
        ASSERT_TRUE(sorted.open(path("sorted.db"), RecordFile::Access::read_only)) << c.what;
        EXPECT_EQ(sorted.record_count(), c.count) << c.what;
        // Sorted by b descending, r2 (time 2) comes first wherever both records are present.
        EXPECT_EQ(sorted.read_text("a"), c.count == 2 ? "two" : "one") << c.what;
    }
}

TEST_F(RecordFileTest, AnOlderVersionIsRead)
{
    // The version becomes 0xffff, which is lower than the one create writes. It still opens, while
    // the higher 0x10001 is refused in BrokenFilesAreRefused.
    QByteArray file = login_header(0, 1);
    file.replace(4, 4, le32(0xffff));
    write(file);
    RecordFile f;
    EXPECT_TRUE(f.open(path()));
}

TEST_F(RecordFileTest, BrokenFilesAreRefused)
{
    const QByteArray good = login_header(1, 2) + login_record(1, "one", 1);
    // The replacement is the same length as the bytes it covers, so the file size never changes.
    auto patched = [&](int offset, const QByteArray& with) {
        QByteArray b = good;
        return b.replace(offset, with.size(), with);
    };
    // Start of field a's definition, and of field b's 72 bytes later.
    const int a_def = 116, b_def = 116 + 72;
    struct Case {
        const char* what;
        QByteArray content;
    };
    // 115 bytes is one short of the fixed header. 198 bytes stops partway through field b's
    // definition. Field a's offset must be 4, right after the serial, and b at 20 would overlap
    // a's bytes 4 to 23.
    const QList<Case> cases = {
        {"empty file", QByteArray()},
        {"header cut short", good.left(115)},
        {"field definitions cut short", good.left(116 + 72 + 10)},
        {"bad magic", patched(0, "WXDB")},
        {"password file", patched(0, "WCDB")},
        {"higher version", patched(4, le32(0x10001))},
        {"version with the top bit set", patched(4, le32(-1))},
        {"negative record count", patched(16, le32(-1))},
        {"next serial 0", patched(20, le32(0))},
        {"record size 0", patched(24, le32(0))},
        {"record size negative", patched(24, le32(-32))},
        {"record size not the sum of the fields", patched(24, le32(33))},
        {"record size huge", patched(24, le32(0x7fffffff))},
        {"field count 0", patched(112, le32(0))},
        {"field count negative", patched(112, le32(-1))},
        {"field count beyond the file", patched(112, le32(1000))},
        {"field count huge", patched(112, le32(0x7fffffff))},
        {"empty field name", patched(a_def, QByteArray(1, '\0'))},
        {"field name without terminating zero", patched(a_def, QByteArray(20, 'n'))},
        {"field name of 17 bytes", patched(a_def, QByteArray(17, 'n'))},
        {"type code 0", patched(a_def + 20, le32(0))},
        {"type code 13", patched(b_def + 20, le32(13))},
        {"text length 0", patched(a_def + 28, le32(0))},
        {"text length negative", patched(a_def + 28, le32(-5))},
        {"text length beyond the record", patched(a_def + 28, le32(0x7ffffff0))},
        {"first offset not 4", patched(a_def + 24, le32(0))},
        {"second offset overlapping", patched(b_def + 24, le32(20))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write(c.content);
        RecordFile f;
        // After a refused open the object behaves as closed, with count 0, and every operation
        // fails.
        EXPECT_FALSE(f.open(path()));
        EXPECT_FALSE(f.is_open());
        EXPECT_EQ(f.record_count(), 0);
        EXPECT_FALSE(f.add_record());
        EXPECT_FALSE(f.read("a").isValid());
        // Silent failure of every login.db operation; the file is left as it was.
        EXPECT_TRUE(fill_recent_user_list(path()).isEmpty());
        remember_login_user(path(), "one", 45000);
        clear_recent_users(path());
        EXPECT_EQ(bytes().toHex(), c.content.toHex());
    }
}

TEST_F(RecordFileTest, MissingFilesAndFoldersAreRefused)
{
    RecordFile f;
    // open never creates a missing file, and a folder is refused.
    EXPECT_FALSE(f.open(path("nothing.db")));
    EXPECT_FALSE(QFile::exists(path("nothing.db")));
    EXPECT_FALSE(f.open(dir_.path()));
}

// A pipe or a device under the name, or a file whose header would have far more than any list
// of users read into memory, is refused at once and left as it is.
TEST_F(RecordFileTest, WhatIsNoRecordFileOrFarTooLargeIsRefused)
{
    const QString pipe = path("pipe.db");
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString zero = path("zero.db");
    // The link leads to a device that never ends, and it must stay a link.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zero));
    // A billion records of 32 bytes, the file as large as that (sparse: it takes no disk).
    const QString many = path("many.db");
    // 260 header bytes plus 2^30 records of 32 bytes, which is 32 GiB. The count matches the file
    // size, so only the size itself can be the reason for refusing it.
    const qint64 many_size = 116 + 2 * 72 + (qint64(1) << 30) * 32;
    write(login_header(1 << 30, 1) + login_record(1, "one", 1), many);
    ASSERT_TRUE(QFile::resize(many, many_size));
    // Field definitions that alone would fill the memory.
    const QString fields = path("fields.db");
    QByteArray header = login_header(0, 1);
    // 100 million definitions of 72 bytes, 7.2 GB, with the file made just long enough to hold
    // them.
    header.replace(112, 4, le32(100000000));
    write(header, fields);
    ASSERT_TRUE(QFile::resize(fields, qint64(116) + qint64(72) * 100000000));

    for (const QString& p : {pipe, zero, many, fields}) {
        SCOPED_TRACE(p.toStdString());
        RecordFile f;
        EXPECT_FALSE(f.open(p));
        EXPECT_TRUE(fill_recent_user_list(p).isEmpty());
        remember_login_user(p, QStringLiteral("张三"), 3);
        clear_recent_users(p);
    }
    // None of the helpers has replaced, removed or resized any of the four files.
    struct stat st {};
    EXPECT_TRUE(lstat(QFile::encodeName(pipe).constData(), &st) == 0 && S_ISFIFO(st.st_mode));
    EXPECT_EQ(QFileInfo(zero).symLinkTarget(), QStringLiteral("/dev/zero"));
    EXPECT_EQ(QFileInfo(many).size(), many_size);

    // Garbage after the counted records is no reason to refuse: the list passes over it, and the
    // next good login cuts it off.
    write(login_header(1, 2) + login_record(1, "one", 1), path());
    // One good record followed by zeros, 64 MiB in all.
    ASSERT_TRUE(QFile::resize(path(), qint64(64) << 20));
    EXPECT_EQ(fill_recent_user_list(path()), QStringList{QStringLiteral("one")});
    EXPECT_EQ(QFileInfo(path()).size(), qint64(64) << 20);
    // The name matches, so this opens for writing, which cuts the tail and leaves 260 + 32 = 292
    // bytes.
    remember_login_user(path(), QStringLiteral("one"), 2);
    EXPECT_EQ(QFileInfo(path()).size(), 116 + 2 * 72 + 32);
}

// Any single damaged byte gives either a refusal or a file that can be walked and read.
TEST_F(RecordFileTest, EveryDamagedByteIsSurvived)
{
    // 324 bytes, each set in turn to 0x00, 0x80 and 0xff. The test passes if nothing crashes or
    // hangs, and if every opened file lets each record be reached and each field read.
    const QByteArray good = login_header(2, 3) + login_record(1, "one", 1) +
                            login_record(2, hex("d5c5c8fd"), 2);
    for (int at = 0; at < good.size(); ++at) {
        for (char value : {char(0x00), char(0x80), char(0xff)}) {
            QByteArray damaged = good;
            damaged[at] = value;
            write(damaged);
            RecordFile f;
            if (f.open(path())) {
                for (int i = 0; i < f.record_count(); ++i) {
                    ASSERT_TRUE(f.go_to(i));
                    for (const RecordFileField& field : f.fields())
                        f.read(field.name);
                }
                f.close();
            }
            fill_recent_user_list(path());
            remember_login_user(path(), QStringLiteral("张三"), 3);
            fill_recent_user_list(path());
            clear_recent_users(path());
        }
    }
}

// --- login.db -----------------------------------------------------------------------------

class RecentUsersTest : public RecordFileTest {
protected:
    // TMPDIR is saved before being redirected and is put back in TearDown, so later tests are
    // unaffected. temp_ is separate from dir_, so temp_files counts only the temporary copies.
    void SetUp() override
    {
        ASSERT_TRUE(temp_.isValid());
        old_tmpdir_ = qgetenv("TMPDIR");
        qputenv("TMPDIR", temp_.path().toLocal8Bit());
        ASSERT_TRUE(create_recent_user_file(path()));
    }
    void TearDown() override { qputenv("TMPDIR", old_tmpdir_); }

    int temp_files() const { return QDir(temp_.path()).entryList(QDir::Files).size(); }

    QTemporaryDir temp_;
    QByteArray old_tmpdir_;
};

TEST_F(RecentUsersTest, NamesAreListedNewestFirst)
{
    // The calls are not in time order. The list is ordered by field b, newest first.
    remember_login_user(path(), QStringLiteral("张三"), 45000.25);
    remember_login_user(path(), QStringLiteral("lisi"), 45002.5);
    remember_login_user(path(), QStringLiteral("王五"), 45001.0);
    EXPECT_EQ(fill_recent_user_list(path()),
              QStringList({QStringLiteral("lisi"), QStringLiteral("王五"), QStringLiteral("张三")}));
    EXPECT_EQ(temp_files(), 0);  // the sorted copy is removed
}

TEST_F(RecentUsersTest, LoggingInAgainUpdatesOnlyThatUsersTime)
{
    remember_login_user(path(), QStringLiteral("张三"), 45000.25);
    remember_login_user(path(), QStringLiteral("lisi"), 45002.5);
    const QByteArray before = bytes();
    // The existing record's time is rewritten in place, with no new record and no change in size.
    // The creation time is taken from the file, since create_recent_user_file stamped it with the
    // clock.
    remember_login_user(path(), QStringLiteral("张三"), 45003.0);
    const QByteArray after = bytes();
    EXPECT_EQ(after.size(), before.size());
    EXPECT_EQ(after.toHex(), (login_header(2, 3, qFromLittleEndian<double>(before.constData() + 8)) +
                              login_record(1, hex("d5c5c8fd"), 45003.0) +
                              login_record(2, "lisi", 45002.5))
                                 .toHex());
    EXPECT_EQ(fill_recent_user_list(path()).first(), QStringLiteral("张三"));
}

TEST_F(RecentUsersTest, NamesMatchByteForByte)
{
    // Names differing only in case or a trailing space are separate users, each with a record of
    // its own.
    remember_login_user(path(), QStringLiteral("Admin"), 1);
    remember_login_user(path(), QStringLiteral("admin"), 2);
    remember_login_user(path(), QStringLiteral("admin "), 3);
    EXPECT_EQ(fill_recent_user_list(path()),
              QStringList({QStringLiteral("admin "), QStringLiteral("admin"), QStringLiteral("Admin")}));
}

// A login is matched to a record by the bytes stored in `a`, exactly; a match updates only
// the time of the first matching record, anything else appends a record.
TEST_F(RecentUsersTest, LoginsMatchTheStoredBytes)
{
    const QString longest = QStringLiteral("一二三四五六七八九十");  // 20 bytes: fills `a`
    struct Case {
        const char* what;
        QByteArray stored;
        QString typed;
        bool matches;
    };
    // A 20-byte name with no terminating zero still matches. So does an empty name against an
    // empty stored field. Stored bytes that cut a character or are not GBK never match typed text,
    // even if they might decode to it.
    const QList<Case> cases = {
        {"same name", hex("d5c5c8fd"), QStringLiteral("张三"), true},
        {"longest name, no terminating zero", to_gbk(longest), longest, true},
        {"other case", "Admin", QStringLiteral("admin"), false},
        {"trailing space", "admin ", QStringLiteral("admin"), false},
        {"cut inside a character", QByteArray("ab\xd5", 3), QStringLiteral("ab"), false},
        {"bytes that are no GBK", hex("81 20"), QStringLiteral("? "), false},
        {"empty name", QByteArray(), QString(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray other = login_record(1, "other", 1);
        const QByteArray head = login_header(2, 3);
        write(head + other + login_record(2, c.stored, 2));
        remember_login_user(path(), c.typed, 45003.0);
        // A miss appends serial 3 and raises the count and next serial. A hit changes only the 8
        // time bytes of record 2.
        const QByteArray expected =
            c.matches ? head + other + login_record(2, c.stored, 45003.0)
                      : login_header(3, 4) + other + login_record(2, c.stored, 2) +
                            login_record(3, to_gbk(c.typed), 45003.0);
        EXPECT_EQ(bytes().toHex(), expected.toHex());
    }
}

TEST_F(RecentUsersTest, OnlyTheFirstOfTwoEqualNamesIsUpdated)
{
    // Only the first "x", at index 0, gets time 9. The later duplicate keeps time 3.
    const QByteArray head = login_header(3, 4);
    write(head + login_record(1, "x", 1) + login_record(2, "y", 2) + login_record(3, "x", 3));
    remember_login_user(path(), QStringLiteral("x"), 9);
    EXPECT_EQ(bytes().toHex(), (head + login_record(1, "x", 9) + login_record(2, "y", 2) +
                                login_record(3, "x", 3))
                                   .toHex());
}

TEST_F(RecentUsersTest, DeletedRecordsAreNeitherListedNorMatched)
{
    // The deleted "two" is neither listed nor matched. A new "two" is appended with serial 3, and
    // the deleted record stays, since nothing here purges.
    write(login_header(2, 3) + login_record(1, "one", 1) + login_record(-2, "two", 5));
    EXPECT_EQ(fill_recent_user_list(path()), QStringList({QStringLiteral("one")}));
    remember_login_user(path(), QStringLiteral("two"), 7);
    EXPECT_EQ(bytes().toHex(), (login_header(3, 4) + login_record(1, "one", 1) +
                                login_record(-2, "two", 5) + login_record(3, "two", 7))
                                   .toHex());
    EXPECT_EQ(fill_recent_user_list(path()), QStringList({QStringLiteral("two"), QStringLiteral("one")}));
}

TEST_F(RecentUsersTest, ClearingLeavesHeaderAndFieldsWithoutRecords)
{
    remember_login_user(path(), QStringLiteral("张三"), 1);
    remember_login_user(path(), QStringLiteral("lisi"), 2);
    // Clearing keeps the next serial of 3 and the creation time. Only the records go.
    clear_recent_users(path());
    const QByteArray file = bytes();
    EXPECT_EQ(file.toHex(), login_header(0, 3, qFromLittleEndian<double>(file.constData() + 8)).toHex());
    EXPECT_TRUE(fill_recent_user_list(path()).isEmpty());
    remember_login_user(path(), QStringLiteral("new"), 3);
    EXPECT_EQ(fill_recent_user_list(path()), QStringList({QStringLiteral("new")}));
}

TEST_F(RecentUsersTest, AMissingFileStaysMissing)
{
    // No helper creates a file that is not there.
    const QString missing = path("gone.db");
    EXPECT_TRUE(fill_recent_user_list(missing).isEmpty());
    remember_login_user(missing, QStringLiteral("张三"), 1);
    clear_recent_users(missing);
    EXPECT_FALSE(QFile::exists(missing));
}

TEST_F(RecentUsersTest, AnUnwritableTemporaryFolderGivesAnEmptyList)
{
    remember_login_user(path(), QStringLiteral("张三"), 1);
    // A "folder" that is a file: no temporary file can be made in it.
    qputenv("TMPDIR", path().toLocal8Bit());
    EXPECT_TRUE(fill_recent_user_list(path()).isEmpty());
}

TEST_F(RecentUsersTest, AReadOnlyFileIsListedButNotChanged)
{
    remember_login_user(path(), QStringLiteral("张三"), 1);
    // If the file can still be opened for writing, permissions are not enforced and the test has
    // nothing to check.
    QFile::setPermissions(path(), QFile::ReadOwner | QFile::ReadUser);
    QFile probe(path());
    if (probe.open(QIODevice::ReadWrite))
        GTEST_SKIP() << "running with rights that ignore file permissions";
    const QByteArray before = bytes();
    EXPECT_EQ(fill_recent_user_list(path()), QStringList({QStringLiteral("张三")}));
    remember_login_user(path(), QStringLiteral("lisi"), 2);
    clear_recent_users(path());
    EXPECT_EQ(bytes().toHex(), before.toHex());
}

TEST_F(RecentUsersTest, AFileWhoseNameFieldIsNoTextIsIgnored)
{
    // Field a is an integer here, so the helpers have no name text to list or match.
    ASSERT_TRUE(RecordFile::create(path(), {{"a", RecordFieldType::integer, 0, 0},
                                            {"b", RecordFieldType::date_time, 0, 0}},
                                   0));
    {
        // f is destroyed at the end of the block, before the file is read back.
        RecordFile f;
        ASSERT_TRUE(f.open(path()));
        ASSERT_TRUE(f.add_record());
        ASSERT_TRUE(f.write("a", 5));
    }
    const QByteArray before = bytes();
    EXPECT_TRUE(fill_recent_user_list(path()).isEmpty());
    remember_login_user(path(), QStringLiteral("5"), 2);
    // remember_login_user neither appends nor writes anything to a file of this shape.
    EXPECT_EQ(bytes().toHex(), before.toHex());
}

}  // namespace
