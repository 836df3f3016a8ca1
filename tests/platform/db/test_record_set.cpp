// The record set: field access with the NULL rules, writing, and what the schema's relations
// and totals do through it.
#include "tests/platform/db/db_test_util.h"

#include "platform/text/text.h"

#include <QDate>
#include <QRandomGenerator>
#include <QDateTime>
#include <QTime>

#include <cmath>
#include <functional>

using namespace wf;
using wf::test::add_customer;
using wf::test::add_line;
using wf::test::add_order;
using wf::test::FreshDatabase;
using wf::test::must_execute;
using wf::test::scalar;

namespace {

// Fixture giving each test a FreshDatabase and a Connection c opened on it; tests drive c through
// RecordSet and the shared helpers such as add_customer, must_execute and scalar.
class RecordSetTest : public ::testing::Test {
protected:
    // An ASSERT failing here stops the test before its body runs, so no test body runs against a
    // database that was not created or could not be connected; the connection's error text is
    // printed with the failure.
    void SetUp() override
    {
        ASSERT_TRUE(db.created);
        ASSERT_TRUE(connect_database(c, db.path)) << c.error_text().toStdString();
    }
    QString stored_text(const QString& sql, const QVariantList& params = {})
    {
        RecordSet rs(&c);
        if (!rs.open_sql(sql, params) || rs.eof()) return QStringLiteral("<none>");
        return rs.is_null(0) ? QStringLiteral("<null>") : rs.text(0);
    }

    // Declared before c, so c is destroyed first when the fixture is torn down.
    FreshDatabase db;
    Connection c;
};

// Builds the library's double date-time from a local Qt date and time, so expected values go
// through the same conversion as the record set's own reads; for example day(2024, 3, 5) is
// midnight at the start of 5 March 2024.
double day(int y, int m, int d, int hh = 0, int mm = 0, int ss = 0)
{
    return datetime_from_qt(QDateTime(QDate(y, m, d), QTime(hh, mm, ss)));
}

// ---- field access ---------------------------------------------------------------------------------

using Read = std::function<QVariant(const RecordSet&)>;

// One named reader with the result it must give on each of the two records of table t: the one
// holding only its id and the one written with values.
struct AccessCase {
    const char* what;
    Read read;
    QVariant on_null;    // the all-NULL record
    QVariant on_values;  // the record with values
};

// The lambda keeps the raw const char* and converts it on every call; this is only valid because
// every caller passes a string literal, which lives for the whole program.
Read as_text(const char* f) { return [f](const RecordSet& r) { return QVariant(r.text(QString::fromUtf8(f))); }; }
Read as_int(const char* f) { return [f](const RecordSet& r) { return QVariant(r.integer(QString::fromUtf8(f))); }; }
Read as_number(const char* f) { return [f](const RecordSet& r) { return QVariant(r.number(QString::fromUtf8(f))); }; }
Read as_date(const char* f) { return [f](const RecordSet& r) { return QVariant(r.datetime(QString::fromUtf8(f))); }; }
Read as_bool(const char* f) { return [f](const RecordSet& r) { return QVariant(r.logical(QString::fromUtf8(f))); }; }
Read as_bytes(const char* f) { return [f](const RecordSet& r) { return QVariant(r.bytes(QString::fromUtf8(f))); }; }

// The explicit length keeps the embedded zero bytes; constructed from the pointer alone the array
// would end at the first zero byte.
const QByteArray kPicture("\x89PNG\r\n\x1a\n\0\1", 10);

// Together the expected values state the read rules: a NULL read gives an empty string, 0, 0.0 or
// false; integer, number, datetime and bytes read on a field of another declared type give that
// same NULL result; text formats every type; logical counts a nonzero integer or double as true;
// names ignore case; a bad position or a qualified name of another table reads as missing.
std::vector<AccessCase> access_cases()
{
    const qint64 zero = 0;
    // In the by-position cases position 1 is s and position 2 is n, following the column order of
    // the CREATE TABLE below, where id is position 0.
    return {
        {"text of a text field", as_text("s"), QString(), QStringLiteral("京A'12_%")},
        {"text, name in other case", as_text("S"), QString(), QStringLiteral("京A'12_%")},
        {"text of an integer field", as_text("n"), QString(), QStringLiteral("-42")},
        {"text of a double field", as_text("d"), QString(), QStringLiteral("12.50000000")},
        {"text of a date-time field", as_text("dt"), QString(), QStringLiteral("2024-03-05 08:07:09")},
        {"text of a date-only field", as_text("dd"), QString(), QStringLiteral("2024-03-05 00:00:00")},
        {"text of a yes/no field", as_text("b"), QString(), QStringLiteral("TRUE")},
        {"text of a yes/no field that is no", as_text("b0"), QString(), QStringLiteral("FALSE")},
        {"integer", as_int("n"), zero, qint64(-42)},
        // A read of a field of another type gives the NULL result.
        {"integer of a yes/no field", as_int("b"), zero, zero},
        {"integer of a double field", as_int("d"), zero, zero},
        {"integer of a text field", as_int("s"), zero, zero},
        {"integer of a date-time field", as_int("dt"), zero, zero},
        {"number", as_number("d"), 0.0, 12.5},
        {"number of an integer field", as_number("n"), 0.0, 0.0},
        {"number of a yes/no field", as_number("b"), 0.0, 0.0},
        {"number of a text field", as_number("s"), 0.0, 0.0},
        {"number of a date-time field", as_number("dt"), 0.0, 0.0},
        {"date-time", as_date("dt"), 0.0, day(2024, 3, 5, 8, 7, 9)},
        {"date-time of a date-only field", as_date("dd"), 0.0, day(2024, 3, 5)},
        {"date-time of an integer field", as_date("n"), 0.0, 0.0},
        {"logical of a yes/no field", as_bool("b"), false, true},
        {"logical of a no", as_bool("b0"), false, false},
        {"logical of an integer field", as_bool("n"), false, true},
        {"logical of a double field", as_bool("d"), false, true},
        {"bytes", as_bytes("x"), QByteArray(), kPicture},
        {"bytes of a text field", as_bytes("s"), QByteArray(), QByteArray()},
        {"missing field as text", as_text("nosuch"), QString(), QString()},
        {"missing field as integer", as_int("nosuch"), zero, zero},
        {"missing field as number", as_number("nosuch"), 0.0, 0.0},
        {"missing field as date-time", as_date("nosuch"), 0.0, 0.0},
        {"missing field as logical", as_bool("nosuch"), false, false},
        {"missing field as bytes", as_bytes("nosuch"), QByteArray(), QByteArray()},
        {"text by position", [](const RecordSet& r) { return QVariant(r.text(1)); }, QString(),
         QStringLiteral("京A'12_%")},
        {"integer by position", [](const RecordSet& r) { return QVariant(r.integer(2)); }, zero,
         qint64(-42)},
        {"position past the last field", [](const RecordSet& r) { return QVariant(r.text(99)); },
         QString(), QString()},
        {"qualified name", as_text("t.s"), QString(), QStringLiteral("京A'12_%")},
        {"qualified name of another table", as_text("khb.s"), QString(), QString()},
    };
}

}  // namespace

// Record 1 is inserted with only its id, so every other field is NULL; record 2 is written through
// a RecordSet, so the reads check what the setters store as well as what the getters return.
TEST_F(RecordSetTest, FieldAccessTable)
{
    // The declared types matter: the readers decide by them, so dt and dd are both DATETIME and b
    // and b0 both BOOLEAN.
    must_execute(c, QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, s TEXT(50), n INTEGER, "
                                   "d DOUBLE, dt DATETIME, dd DATETIME, b BOOLEAN, b0 BOOLEAN, x BLOB)"));
    must_execute(c, QStringLiteral("INSERT INTO t (id) VALUES (1)"));
    // The values go in through the record set, as the windows write them.
    RecordSet w(&c);
    ASSERT_TRUE(w.open_table(QStringLiteral("t")));
    ASSERT_TRUE(w.add_new());
    EXPECT_TRUE(w.set_integer(QStringLiteral("id"), 2));
    EXPECT_TRUE(w.set_text(QStringLiteral("s"), QStringLiteral("京A'12_%")));
    EXPECT_TRUE(w.set_integer(QStringLiteral("n"), -42));
    EXPECT_TRUE(w.set_number(QStringLiteral("d"), 12.5));
    EXPECT_TRUE(w.set_datetime(QStringLiteral("dt"), day(2024, 3, 5, 8, 7, 9)));
    // date_only drops the time: 08:07:09 is stored as midnight, as the stored-form check at the
    // end of this test shows.
    EXPECT_TRUE(w.set_datetime(QStringLiteral("dd"), day(2024, 3, 5, 8, 7, 9), DateWrite::date_only));
    // Yes/no fields are written with set_integer; 1 and 0 read back as the texts TRUE and FALSE
    // and as logical true and false.
    EXPECT_TRUE(w.set_integer(QStringLiteral("b"), 1));
    EXPECT_TRUE(w.set_integer(QStringLiteral("b0"), 0));
    EXPECT_TRUE(w.set_bytes(QStringLiteral("x"), kPicture));
    // update writes the added record; on failure the connection's error text goes into the
    // message.
    ASSERT_TRUE(w.update()) << c.error_text().toStdString();

    RecordSet rs(&c);
    // ordered by id, so position 0 is the all-NULL record and position 1 the record with values.
    ASSERT_TRUE(rs.open_sql(QStringLiteral("select * from t order by id")));
    ASSERT_EQ(rs.record_count(), 2);
    // Every case is read on both records; move_to comes before each read, so one case failing does
    // not leave the next reading the wrong record.
    for (const AccessCase& k : access_cases()) {
        SCOPED_TRACE(k.what);
        ASSERT_TRUE(rs.move_to(0));
        EXPECT_EQ(k.read(rs), k.on_null);
        ASSERT_TRUE(rs.move_to(1));
        EXPECT_EQ(k.read(rs), k.on_values);
    }
    // Past the end every read gives the NULL result.
    rs.move_next();
    ASSERT_TRUE(rs.eof());
    EXPECT_EQ(rs.text(QStringLiteral("s")), QString());
    EXPECT_EQ(rs.integer(QStringLiteral("n")), 0);
    EXPECT_TRUE(rs.is_null(QStringLiteral("s")));
    // A computed column has no declared type and is read by its value.
    ASSERT_TRUE(rs.open_sql(QStringLiteral("select count(*) as n, sum(d) as total, max(dt) as last from t")));
    EXPECT_EQ(rs.integer(QStringLiteral("n")), 2);
    EXPECT_EQ(rs.number(QStringLiteral("n")), 2.0);
    EXPECT_EQ(rs.number(QStringLiteral("total")), 12.5);
    EXPECT_EQ(rs.text(QStringLiteral("total")), QStringLiteral("12.50000000"));
    EXPECT_EQ(rs.datetime(QStringLiteral("last")), day(2024, 3, 5, 8, 7, 9));
    // The stored forms: ISO texts for date-times, the date-only one at midnight.
    EXPECT_EQ(stored_text(QStringLiteral("select dt || '|' || dd from t where id = 2")),
              QStringLiteral("2024-03-05 08:07:09|2024-03-05 00:00:00"));
}

// The UTF-8 texts a list reads straight into its rows: the same as text() in every case, the
// stored bytes handed over where text() would give them back unchanged, and the stored form of
// a date-time as it is.
TEST_F(RecordSetTest, Utf8TextsAreTheTexts)
{
    // Rows 3 to 7 are written by raw SQL, not by the setters, so they hold values no setter would
    // store: invalid UTF-8, a byte order mark, empty texts, hand-written or numeric dates, and
    // numbers stored in fields of another declared type.
    must_execute(c, QStringLiteral("CREATE TABLE u (id INTEGER PRIMARY KEY, s TEXT(50), n INTEGER, d DOUBLE, "
                                   "dt DATETIME, b BOOLEAN, x BLOB)"));
    must_execute(c, QStringLiteral("INSERT INTO u (id) VALUES (1)"));
    // Row 2 binds the text and the bytes as parameters, so they are stored exactly as given.
    must_execute(c, QStringLiteral("INSERT INTO u VALUES (2, ?, -42, 12.5, '2024-03-05 08:07:09', 1, ?)"),
                 {QStringLiteral("京A'12_%"), kPicture});
    // Bytes that are no UTF-8, a byte order mark, an empty text, a date written by hand.
    must_execute(c, QStringLiteral("INSERT INTO u VALUES (3, CAST(x'FF41C3' AS TEXT), 7, 0.1, '2024-3-5', 0, NULL)"));
    // Row 4: a byte order mark before the text, and a date text that cannot be read as a date.
    must_execute(c, QStringLiteral("INSERT INTO u VALUES (4, CAST(x'EFBBBF41' AS TEXT), 0, -0.5, 'no date', 0, NULL)"));
    // Row 5: empty texts inserted directly, so they are stored as '' rather than NULL as set_text
    // would make them.
    must_execute(c, QStringLiteral("INSERT INTO u VALUES (5, '', NULL, NULL, '', NULL, NULL)"));
    // Past the first eight plain bytes: a byte that is no UTF-8, and a valid character.
    must_execute(c, QStringLiteral("INSERT INTO u VALUES (6, CAST(x'414243444546474849FF4B4C4D4E4F5051' AS TEXT), '12', '2.5', "
                                   "20240305, 'x', NULL)"));
    // Row 7: a multibyte character after ten single-byte ones, a fraction in the INTEGER field, a
    // whole number in the DOUBLE field, a plain number in dt and 2 in the yes/no field.
    must_execute(c, QStringLiteral("INSERT INTO u VALUES (7, 'ABCDEFGHIJ京KLMNOP', 1.5, 3, 45356.5, 2, NULL)"));

    RecordSet rs(&c);
    ASSERT_TRUE(rs.open_sql(QStringLiteral("select * from u order by id")));
    // One buffer is passed to every text_utf8 call here, and each result is turned into a
    // QByteArray before the next call.
    QByteArray scratch;
    // This local Read shadows the std::function alias Read from the anonymous namespace inside
    // this test body only.
    struct Read {
        QByteArray text;
        qint64 integer;
        double number;
        double datetime;
    };
    // reads[record][field] holds what the random-access record set returned; the one-pass read
    // below must return exactly the same values.
    std::vector<std::vector<Read>> reads;
    for (int r = 0; !rs.eof(); rs.move_next(), ++r) {
        reads.emplace_back();
        for (int f = 0; f < rs.field_count(); ++f) {
            SCOPED_TRACE(QStringLiteral("record %1 field %2").arg(r).arg(rs.field_name(f)).toStdString());
            // For every field of every record, including the invalid-byte rows, text_utf8 must
            // match text() encoded as UTF-8.
            EXPECT_EQ(rs.text_utf8(f, &scratch).toByteArray(), rs.text(f).toUtf8());
            reads.back().push_back({rs.text(f).toUtf8(), rs.integer(f), rs.number(f), rs.datetime(f)});
        }
    }
    // A one-pass read hands on the same values, read straight from the statement.
    RecordSet pass(&c);
    int records = 0;
    // The callback runs once per record; record.position() indexes reads, so the test relies on
    // positions counting from 0 in query order, the same order by id as above.
    ASSERT_TRUE(pass.read_sql(QStringLiteral("select * from u order by id"), {}, [&](const RecordSet::Fields& record) {
        ++records;
        for (int f = 0; f < int(reads[size_t(record.position())].size()); ++f) {
            SCOPED_TRACE(QStringLiteral("one pass, record %1 field %2").arg(record.position()).arg(f).toStdString());
            const Read& read = reads[size_t(record.position())][size_t(f)];
            // A fresh buffer per field, so nothing read earlier in the callback is reused.
            QByteArray own;
            EXPECT_EQ(record.text_utf8(f, &own).toByteArray(), read.text);
            EXPECT_EQ(record.integer(f), read.integer);
            EXPECT_EQ(record.number(f), read.number);
            EXPECT_EQ(record.datetime(f), read.datetime);
        }
    }));
    // Seven rows were inserted, so the callback must have run seven times.
    EXPECT_EQ(records, 7);
    ASSERT_TRUE(rs.move_to(1));
    // Looked up once by name and then used by position in the checks below.
    const int s = rs.field_index(QStringLiteral("s"));
    const int dt = rs.field_index(QStringLiteral("dt"));
    EXPECT_EQ(rs.text_utf8(s, &scratch).toByteArray(), QStringLiteral("京A'12_%").toUtf8());
    // stored_text gives dt's bytes as stored; for n, which holds an integer in row 2, it gives
    // nothing.
    EXPECT_EQ(rs.stored_text(dt).toByteArray(), QByteArray("2024-03-05 08:07:09"));
    EXPECT_TRUE(rs.stored_text(rs.field_index(QStringLiteral("n"))).isEmpty());
    ASSERT_TRUE(rs.move_to(2));
    // Record 2 is row 3, stored as '2024-3-5'; text() reads it as a date and gives the full form
    // at midnight.
    EXPECT_EQ(rs.stored_text(dt).toByteArray(), QByteArray("2024-3-5"));
    EXPECT_EQ(rs.text(dt), QStringLiteral("2024-03-05 00:00:00"));
    // Record 0 is all NULL, so both the stored form and the UTF-8 text are empty.
    ASSERT_TRUE(rs.move_to(0));
    EXPECT_TRUE(rs.stored_text(dt).isEmpty());
    EXPECT_TRUE(rs.text_utf8(s, &scratch).isEmpty());
}

// Reading a long result on in order writes each chunk over the buffers of the one before;
// texts and bytes a caller took from earlier records stay as they were, and every record reads
// its own values, whatever the lengths before it.
TEST_F(RecordSetTest, ReadingOnKeepsWhatWasTaken)
{
    must_execute(c, QStringLiteral("CREATE TABLE v (id INTEGER PRIMARY KEY, s TEXT, x BLOB)"));
    // 5000 rows with varying lengths. s is NULL when i % 9 == 0, otherwise i followed by the
    // alphabet from 1-based position 1 + i % 37; i = 38 gives "38bcdef…9", i = 36 gives just "36".
    // x is NULL when i % 4 == 0, otherwise i % 300 zero bytes, so its length runs from 0 to 299.
    must_execute(c, QStringLiteral(
        "WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < 5000) "
        "INSERT INTO v SELECT i, CASE WHEN i % 9 = 0 THEN NULL ELSE i || substr('abcdefghijklmnopqrstuvwxyz0123456789', 1 + i % 37) END, "
        "CASE WHEN i % 4 = 0 THEN NULL ELSE zeroblob(i % 300) END FROM k"));
    // Mirrors the SQL: mid(i % 37) is 0-based where substr(…, 1 + i % 37) is 1-based, so both drop
    // the same number of leading characters.
    auto expected_text = [](int i) {
        if (i % 9 == 0) return QString();
        return QString::number(i) + QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456789").mid(i % 37);
    };
    // By key (ordered by id) and the plain way (no order).
    for (const char* sql : {"select id, s, x from v order by id", "select id, s, x from v"}) {
        SCOPED_TRACE(sql);
        RecordSet rs(&c);
        ASSERT_TRUE(rs.open_sql(QString::fromLatin1(sql)));
        ASSERT_EQ(rs.record_count(), 5000);
        // Taken from record 0 before any move; checked after the loop to show that reading 5000
        // more records did not change them.
        const QString first_text = rs.text(1);
        // Row 1 has 1 % 300 = 1 zero byte, and 1 % 4 is not 0, so it is not NULL.
        const QByteArray first_bytes = rs.bytes(2);
        // Copied into a QByteArray at once, before the read moves on.
        const QByteArray first_raw = rs.stored_text(1).toByteArray();
        QByteArray scratch;
        int n = 0;
        for (; !rs.eof(); rs.move_next()) {
            const int i = int(rs.integer(0));
            ASSERT_EQ(i, n + 1);
            ASSERT_EQ(rs.text(1), expected_text(i));
            ASSERT_EQ(rs.text_utf8(1, &scratch).toByteArray(), expected_text(i).toUtf8());
            // NULL bytes read as an empty array, so the expected size is 0 for every fourth id and
            // i % 300 otherwise.
            ASSERT_EQ(rs.bytes(2).size(), i % 4 == 0 ? 0 : i % 300);
            ++n;
        }
        EXPECT_EQ(n, 5000);
        EXPECT_EQ(first_text, expected_text(1));
        EXPECT_EQ(first_bytes, QByteArray(1, '\0'));
        EXPECT_EQ(first_raw, expected_text(1).toUtf8());
        // Back at the start after the end: read again, the same values.
        ASSERT_TRUE(rs.move_first());
        EXPECT_EQ(rs.text(1), expected_text(1));
    }
}

// Works on the schema's khb table: a null QString and an empty string are both stored as NULL,
// while a single space is kept.
TEST_F(RecordSetTest, EmptyTextIsStoredAsNull)
{
    RecordSet rs(&c);
    ASSERT_TRUE(rs.open_table(QStringLiteral("khb")));
    ASSERT_TRUE(rs.add_new());
    rs.set_text(QStringLiteral("khmc"), QStringLiteral("京A12345"));
    rs.set_text(QStringLiteral("bz"), QString());
    rs.set_text(QStringLiteral("zsxm"), QStringLiteral(""));
    rs.set_text(QStringLiteral("lxdh"), QStringLiteral(" "));  // not empty: kept as typed
    ASSERT_TRUE(rs.update());
    // After update the record set holds the id the database assigned.
    const qint64 id = rs.integer(QStringLiteral("id"));
    EXPECT_EQ(scalar(c, QStringLiteral("select count(*) from khb where id = ? and bz is null and "
                                       "zsxm is null and lxdh = ' '"),
                     {id}),
              1);
    // The record set itself reads the cleared field back as an empty string.
    EXPECT_EQ(rs.text(QStringLiteral("bz")), QString());

    // Clearing a field later also stores NULL.
    ASSERT_TRUE(rs.open_table(QStringLiteral("khb"), QStringLiteral("id=?"), {id}));
    rs.set_text(QStringLiteral("khmc"), QString());
    ASSERT_TRUE(rs.update());
    // khb holds only this record, so a count of 1 means the cleared khmc was stored as NULL.
    EXPECT_EQ(scalar(c, QStringLiteral("select count(*) from khb where khmc is null")), 1);
}

// datetime values count in days, so 2.0 / 86400 is two seconds of slack on each side of the insert
// time.
TEST_F(RecordSetTest, NewRecordReadsBackItsIdAndDefaultsBeforeTheCommit)
{
    const double before = datetime_now();
    // Everything below runs inside one transaction, and update must not end it.
    ASSERT_TRUE(c.begin());
    const qint64 customer = add_customer(c, QStringLiteral("京A1"));
    RecordSet rs(&c);
    ASSERT_TRUE(rs.open_table(QStringLiteral("wxd")));
    ASSERT_TRUE(rs.add_new());
    rs.set_integer(QStringLiteral("kh_id"), customer);
    // date_only stores 15:30 on 5 March as midnight of that day, as checked below.
    rs.set_datetime(QStringLiteral("jdrq"), day(2024, 3, 5, 15, 30), DateWrite::date_only);
    rs.set_text(QStringLiteral("czy"), QStringLiteral("admin"));
    ASSERT_TRUE(rs.update()) << c.error_text().toStdString();
    const qint64 id = rs.integer(QStringLiteral("id"));
    EXPECT_GT(id, 0);
    // The id read from the record set agrees with the connection's last inserted id.
    EXPECT_EQ(id, c.last_insert_id());
    EXPECT_TRUE(c.in_transaction());
    // kdsj is the database's: the local time of the insert.
    const double opened = rs.datetime(QStringLiteral("kdsj"));
    EXPECT_GE(opened, before - 2.0 / 86400);
    EXPECT_LE(opened, datetime_now() + 2.0 / 86400);
    EXPECT_FALSE(rs.logical(QStringLiteral("zf")));
    // A NULL date-time reads as 0.0.
    EXPECT_EQ(rs.datetime(QStringLiteral("xgrq")), 0.0);  // never changed
    EXPECT_EQ(rs.datetime(QStringLiteral("jdrq")), day(2024, 3, 5));
    rs.close();
    EXPECT_TRUE(c.commit());
    EXPECT_TRUE(c.error_text().isEmpty());
    // After the commit the stored order still points at the customer added inside the transaction.
    EXPECT_EQ(scalar(c, QStringLiteral("select kh_id from wxd where id = ?"), {id}), customer);
}

// After a failed update inside a transaction, commit fails and the khb insert made earlier in the
// same transaction is gone too.
TEST_F(RecordSetTest, FailedUpdateInATransactionRollsEverythingBack)
{
    ASSERT_TRUE(c.begin());
    RecordSet rs(&c);
    ASSERT_TRUE(rs.open_table(QStringLiteral("khb")));
    ASSERT_TRUE(rs.add_new());
    rs.set_text(QStringLiteral("khmc"), QStringLiteral("京A1"));
    ASSERT_TRUE(rs.update());
    ASSERT_TRUE(rs.open_table(QStringLiteral("wxd")));
    ASSERT_TRUE(rs.add_new());
    // No customer has this id, so the schema refuses the insert.
    rs.set_integer(QStringLiteral("kh_id"), 999999);  // no such customer
    EXPECT_FALSE(rs.update());
    EXPECT_FALSE(c.error_text().isEmpty());
    rs.close();
    EXPECT_FALSE(c.commit());
    EXPECT_FALSE(c.error_text().isEmpty());
    // Zero rows shows the first, successful insert was undone as well.
    EXPECT_EQ(scalar(c, QStringLiteral("select count(*) from khb")), 0);
}

// wxd and khb both have id and bz: a qualified name picks one table's column, matched regardless
// of case; a name only khb has is found without qualification; a qualified name of a table with no
// such column, or of a table not in the query, reads as missing.
TEST_F(RecordSetTest, QualifiedNamesOverAJoin)
{
    const qint64 customer = add_customer(c, QStringLiteral("京A1"), QStringLiteral("customer remark"));
    const qint64 order = add_order(c, customer, QStringLiteral("order remark"));
    RecordSet rs(&c);
    ASSERT_TRUE(rs.open_sql(QStringLiteral("select * from wxd left join khb on khb.id = wxd.kh_id "
                                           "where wxd.id = ?"),
                            {order}));
    ASSERT_EQ(rs.record_count(), 1);
    EXPECT_EQ(rs.text(QStringLiteral("wxd.bz")), QStringLiteral("order remark"));
    EXPECT_EQ(rs.text(QStringLiteral("khb.bz")), QStringLiteral("customer remark"));
    EXPECT_EQ(rs.text(QStringLiteral("KHB.BZ")), QStringLiteral("customer remark"));
    EXPECT_EQ(rs.integer(QStringLiteral("khb.id")), customer);
    EXPECT_EQ(rs.integer(QStringLiteral("wxd.id")), order);
    EXPECT_EQ(rs.text(QStringLiteral("khmc")), QStringLiteral("京A1"));
    EXPECT_EQ(rs.text(QStringLiteral("wxd.khmc")), QString());
    EXPECT_EQ(rs.text(QStringLiteral("sfmx.bz")), QString());
    // select * puts khb's columns last, so its bz is third from the end, with two columns after
    // it.
    EXPECT_EQ(rs.field_index(QStringLiteral("khb.bz")), rs.field_count() - 3);  // lxrdz, ycrq follow
}

// A record set opened by open_sql refuses add_new, set_text and delete_current, and the khb row
// stays unchanged.
TEST_F(RecordSetTest, SqlRecordSetsAreReadOnly)
{
    add_customer(c, QStringLiteral("京A1"));
    RecordSet rs(&c);
    ASSERT_TRUE(rs.open_sql(QStringLiteral("select * from khb")));
    EXPECT_FALSE(rs.add_new());
    EXPECT_FALSE(c.error_text().isEmpty());
    EXPECT_FALSE(rs.set_text(QStringLiteral("khmc"), QStringLiteral("x")));
    EXPECT_FALSE(rs.delete_current());
    EXPECT_EQ(scalar(c, QStringLiteral("select count(*) from khb where khmc = '京A1'")), 1);
    // Only queries open: a statement that changes data is refused without running.
    EXPECT_FALSE(rs.open_sql(QStringLiteral("delete from khb")));
    EXPECT_FALSE(rs.open_sql(QStringLiteral("select 1; delete from khb")));
    EXPECT_FALSE(rs.open_sql(QString()));
    EXPECT_EQ(scalar(c, QStringLiteral("select count(*) from khb")), 1);
}

// Each refused write or open returns false, sets the connection's error text and leaves the data
// as it was.
TEST_F(RecordSetTest, WritingErrors)
{
    add_customer(c, QStringLiteral("京A1"));
    RecordSet rs(&c);
    // The filter matches no record, so there is no current record to write or delete.
    ASSERT_TRUE(rs.open_table(QStringLiteral("khb"), QStringLiteral("id=?"), {999}));
    EXPECT_EQ(rs.record_count(), 0);
    EXPECT_FALSE(rs.set_text(QStringLiteral("khmc"), QStringLiteral("x")));  // no current record
    EXPECT_FALSE(c.error_text().isEmpty());
    EXPECT_FALSE(rs.delete_current());
    ASSERT_TRUE(rs.open_table(QStringLiteral("khb")));
    EXPECT_FALSE(rs.set_text(QStringLiteral("nosuch"), QStringLiteral("x")));
    EXPECT_FALSE(c.error_text().isEmpty());
    // After a failed open the record set is not open.
    EXPECT_FALSE(rs.open_table(QStringLiteral("no_such_table")));
    EXPECT_FALSE(rs.open_table(QStringLiteral("khb"), QStringLiteral("nosuch = 1")));
    EXPECT_FALSE(rs.open_table(QStringLiteral("khb"), QStringLiteral("id = ?")));  // value missing
    EXPECT_FALSE(rs.is_open());
    EXPECT_EQ(scalar(c, QStringLiteral("select count(*) from khb")), 1);

    // A change the database refuses keeps the record current instead of being lost on a move.
    add_order(c, 1, QStringLiteral("first"));
    add_order(c, 1, QStringLiteral("second"));
    ASSERT_TRUE(rs.open_table(QStringLiteral("wxd")));
    // A pending change with a customer that does not exist; move_next tries to save it, fails, and
    // stays on position 0 with the change still pending.
    ASSERT_TRUE(rs.set_integer(QStringLiteral("kh_id"), 999999));
    EXPECT_FALSE(rs.move_next());
    EXPECT_FALSE(c.error_text().isEmpty());
    EXPECT_EQ(rs.position(), 0);
    // cancel_update drops the refused change, so the next move succeeds and no order has the bad
    // customer id.
    rs.cancel_update();
    EXPECT_TRUE(rs.move_next());
    EXPECT_EQ(rs.text(QStringLiteral("bz")), QStringLiteral("second"));
    EXPECT_EQ(scalar(c, QStringLiteral("select count(*) from wxd where kh_id = 1")), 2);
}

// Four customers A1 to A4 are expected back in that order; A2 is deleted and the moves after it
// are checked.
TEST_F(RecordSetTest, EditDeleteAndMove)
{
    for (const char* plate : {"A1", "A2", "A3", "A4"}) add_customer(c, QString::fromLatin1(plate));
    RecordSet rs(&c);
    ASSERT_TRUE(rs.open_table(QStringLiteral("khb")));
    ASSERT_EQ(rs.record_count(), 4);

    // A change is saved by update, and read back at once.
    ASSERT_TRUE(rs.move_to(0));
    rs.set_text(QStringLiteral("qcxh"), QStringLiteral("model"));
    // A pending change is read back before update saves it.
    EXPECT_EQ(rs.text(QStringLiteral("qcxh")), QStringLiteral("model"));
    ASSERT_TRUE(rs.update());
    EXPECT_EQ(scalar(c, QStringLiteral("select count(*) from khb where qcxh = 'model'")), 1);
    // Moving on saves a pending change too; cancel_update drops one.
    rs.set_text(QStringLiteral("qcxh"), QStringLiteral("moved"));
    ASSERT_TRUE(rs.move_next());
    rs.set_text(QStringLiteral("qcxh"), QStringLiteral("dropped"));
    // The change on A2 is dropped and the record set stays on A2.
    rs.cancel_update();
    EXPECT_EQ(rs.text(QStringLiteral("khmc")), QStringLiteral("A2"));
    EXPECT_EQ(scalar(c, QStringLiteral("select count(*) from khb where qcxh = 'moved'")), 1);
    EXPECT_EQ(scalar(c, QStringLiteral("select count(*) from khb where qcxh = 'dropped'")), 0);

    // Deleting: the next move goes to the record after the deleted one.
    ASSERT_TRUE(rs.delete_current());
    EXPECT_TRUE(rs.update());  // the pattern "delete, update" is harmless
    EXPECT_EQ(rs.record_count(), 3);
    ASSERT_TRUE(rs.move_next());
    EXPECT_EQ(rs.text(QStringLiteral("khmc")), QStringLiteral("A3"));
    ASSERT_TRUE(rs.move_next());
    EXPECT_EQ(rs.text(QStringLiteral("khmc")), QStringLiteral("A4"));
    // Past A4: move_next fails and eof is set; move_previous from there returns to A4.
    EXPECT_FALSE(rs.move_next());
    EXPECT_TRUE(rs.eof());
    EXPECT_TRUE(rs.move_previous());
    EXPECT_EQ(rs.text(QStringLiteral("khmc")), QStringLiteral("A4"));
    EXPECT_TRUE(rs.move_first());
    EXPECT_EQ(rs.text(QStringLiteral("khmc")), QStringLiteral("A1"));
    // Before A1: move_previous fails and bof is set.
    EXPECT_FALSE(rs.move_previous());
    EXPECT_TRUE(rs.bof());
    // Only three records remain, so position 3 is out of range and leaves the set at eof.
    EXPECT_FALSE(rs.move_to(3));
    EXPECT_TRUE(rs.eof());
    EXPECT_EQ(scalar(c, QStringLiteral("select count(*) from khb where khmc = 'A2'")), 0);
}

// sz holds one record with one field, read and written by position 0; its first value is 24.0, and
// 0.5 written in a transaction is read back after reopening.
TEST_F(RecordSetTest, SettingsAreReadAndWrittenByPosition)
{
    RecordSet rs(&c);
    ASSERT_TRUE(rs.open_table(QStringLiteral("sz")));
    ASSERT_EQ(rs.record_count(), 1);
    EXPECT_EQ(rs.number(0), 24.0);
    ASSERT_TRUE(c.begin());
    ASSERT_TRUE(rs.set_number(0, 0.5));
    ASSERT_TRUE(rs.update());
    ASSERT_TRUE(c.commit());
    ASSERT_TRUE(rs.open_table(QStringLiteral("sz")));
    EXPECT_EQ(rs.number(0), 0.5);
    EXPECT_EQ(rs.field_count(), 1);
}

// ---- what the schema does ----------------------------------------------------------------------

TEST_F(RecordSetTest, CustomerWithOrdersCannotBeDeleted)
{
    const qint64 with_orders = add_customer(c, QStringLiteral("京A1"));
    const qint64 without = add_customer(c, QStringLiteral("京A2"));
    add_order(c, with_orders);

    EXPECT_FALSE(c.execute(QStringLiteral("DELETE from khb where id= ?"), {with_orders}));
    EXPECT_FALSE(c.error_text().isEmpty());
    EXPECT_EQ(scalar(c, QStringLiteral("select count(*) from khb where id = ?"), {with_orders}), 1);

    RecordSet rs(&c);
    ASSERT_TRUE(rs.open_table(QStringLiteral("khb"), QStringLiteral("id=?"), {with_orders}));
    EXPECT_FALSE(rs.delete_current());
    EXPECT_FALSE(c.error_text().isEmpty());

    EXPECT_TRUE(c.execute(QStringLiteral("DELETE from khb where id= ?"), {without}));
    EXPECT_TRUE(c.error_text().isEmpty());
    EXPECT_EQ(scalar(c, QStringLiteral("select count(*) from khb")), 1);
}

// Deleting an order also deletes its lines and its sfmx_hj total row; the other order's line
// stays.
TEST_F(RecordSetTest, DeletingAnOrderDeletesItsLinesAndTotal)
{
    const qint64 customer = add_customer(c, QStringLiteral("京A1"));
    const qint64 gone = add_order(c, customer);
    const qint64 kept = add_order(c, customer);
    add_line(c, gone, 10);
    add_line(c, gone, 20);
    add_line(c, kept, 5);
    must_execute(c, QStringLiteral("delete from wxd where id = ?"), {gone});
    EXPECT_EQ(scalar(c, QStringLiteral("select count(*) from sfmx where wxd_id = ?"), {gone}), 0);
    EXPECT_EQ(scalar(c, QStringLiteral("select count(*) from sfmx_hj where wxd_id = ?"), {gone}), 0);
    EXPECT_EQ(scalar(c, QStringLiteral("select count(*) from sfmx")), 1);
}

// The list query joins each order with its total and its customer, newest order first; an order
// with no lines has no sfmx_hj row, so its hj comes back NULL.
TEST_F(RecordSetTest, OrderTotalsFollowTheirLines)
{
    const QString list = QStringLiteral(
        "select wxd.*,khb.khmc,khb.qcxh,sfmx_hj.* from (wxd left join sfmx_hj on "
        "sfmx_hj.wxd_id=wxd.id) left join khb on wxd.kh_id=khb.id ORDER BY wxd.id desc");
    const qint64 customer = add_customer(c, QStringLiteral("京A1"));
    const qint64 empty = add_order(c, customer, QStringLiteral("no lines"));
    const qint64 order = add_order(c, customer, QStringLiteral("two lines"));
    add_line(c, order, 10.5);
    const qint64 second = add_line(c, order, 0.25);

    // Scans the whole list for the order id and returns its hj, also reporting whether it was
    // NULL; -1.0 means the order was not in the list.
    auto total = [&](qint64 id, bool* is_null = nullptr) {
        RecordSet rs(&c);
        EXPECT_TRUE(rs.open_sql(list));
        for (rs.move_first(); !rs.eof(); rs.move_next()) {
            if (rs.integer(QStringLiteral("id")) != id) continue;
            if (is_null) *is_null = rs.is_null(QStringLiteral("hj"));
            return rs.number(QStringLiteral("hj"));
        }
        return -1.0;
    };
    bool is_null = false;
    // 10.5 + 0.25 = 10.75.
    EXPECT_EQ(total(order, &is_null), 10.75);
    EXPECT_FALSE(is_null);
    EXPECT_EQ(total(empty, &is_null), 0.0);
    EXPECT_TRUE(is_null);

    {
        // "id" and "bz" without a table name are the order's: the totals bring no such column.
        RecordSet rs(&c);
        ASSERT_TRUE(rs.open_sql(list));
        EXPECT_EQ(rs.integer(QStringLiteral("id")), order);
        EXPECT_EQ(rs.text(QStringLiteral("bz")), QStringLiteral("two lines"));
        EXPECT_EQ(rs.integer(QStringLiteral("wxd_id")), order);
        EXPECT_EQ(rs.text(QStringLiteral("wxd.bz")), QStringLiteral("two lines"));
        EXPECT_EQ(rs.text(QStringLiteral("sfmx_hj.hj")), QStringLiteral("10.75000000"));
        EXPECT_EQ(rs.datetime(QStringLiteral("jdrq")), day(2024, 3, 5));
        EXPECT_EQ(rs.text(QStringLiteral("khmc")), QStringLiteral("京A1"));
    }

    // Changing and deleting lines through a record set keeps the total right.
    RecordSet lines(&c);
    // The second line changes from 0.25 to 1.5, so the total becomes 10.5 + 1.5 = 12.0; deleting
    // it leaves 10.5; deleting every line makes hj NULL again.
    ASSERT_TRUE(lines.open_table(QStringLiteral("sfmx"), QStringLiteral("ID=?"), {second}));
    lines.set_number(QStringLiteral("je"), 1.5);
    ASSERT_TRUE(lines.update());
    EXPECT_EQ(total(order), 12.0);
    ASSERT_TRUE(lines.delete_current());
    EXPECT_EQ(total(order), 10.5);
    must_execute(c, QStringLiteral("delete from sfmx where wxd_id = ?"), {order});
    EXPECT_EQ(total(order, &is_null), 0.0);
    EXPECT_TRUE(is_null);
}

// The totals table must always equal the totals computed from the lines, whatever writes the
// lines: inserts, changed amounts, lines moved to another order, deletes, deleted orders, failed
// statements and rolled-back transactions.
TEST_F(RecordSetTest, OrderTotalsNeverDrift)
{
    // The first count finds orders whose line sum has no matching total or a different one; "is
    // not" treats two NULLs as equal, so an order whose lines all have NULL amounts and that has
    // no total row does not count. The second count finds total rows whose order has no lines.
    auto drift = [&] {
        // Rows of either side that the other side lacks or totals differently.
        return scalar(c, QStringLiteral(
                             "select count(*) from (select wxd_id, sum(je) as s from sfmx where wxd_id "
                             "is not null group by wxd_id) g left join sfmx_hj h on h.wxd_id = g.wxd_id "
                             "where h.hj is not g.s")) +
               scalar(c, QStringLiteral("select count(*) from sfmx_hj h where not exists (select 1 "
                                        "from sfmx where sfmx.wxd_id = h.wxd_id)"));
    };
    const qint64 customer = add_customer(c, QStringLiteral("京A1"));
    std::vector<qint64> orders;
    for (int k = 0; k < 6; ++k) orders.push_back(add_order(c, customer));
    // A fixed seed makes the 400 steps the same on every run.
    QRandomGenerator random(7);
    auto any_order = [&] { return orders[random.bounded(int(orders.size()))]; };
    // Picks a line at a random offset by ID; std::max keeps the bound for bounded above 0 when
    // sfmx is empty, and the query then finds no row.
    auto any_line = [&] {
        return scalar(c, QStringLiteral("select ID from sfmx order by ID limit 1 offset ?"),
                      {random.bounded(int(std::max<qint64>(1, scalar(c, QStringLiteral("select count(*) from sfmx"))))) });
    };
    // Each step picks one of ten kinds of write, and the totals are checked after every step.
    for (int step = 0; step < 400; ++step) {
        // Half the amounts are two-decimal values under 1000, half are 0.1 * k for k from 0 to 29,
        // fractions that are not exact in binary, and drift compares totals exactly.
        const double amount = random.bounded(2) ? round2(random.bounded(1000.0)) : 0.1 * random.bounded(30);
        switch (random.bounded(10)) {
        case 0:
        case 1:
            add_line(c, any_order(), amount);
            break;
        // One time in three je is left unset, so the line's amount is NULL.
        case 2: {  // through a record set, as the order windows save, sometimes without an amount
            RecordSet rs(&c);
            ASSERT_TRUE(rs.open_table(QStringLiteral("sfmx")));
            ASSERT_TRUE(rs.add_new());
            rs.set_integer(QStringLiteral("wxd_id"), any_order());
            if (random.bounded(3)) rs.set_number(QStringLiteral("je"), amount);
            ASSERT_TRUE(rs.update()) << c.error_text().toStdString();
            break;
        }
        case 3: {
            RecordSet rs(&c);
            ASSERT_TRUE(rs.open_table(QStringLiteral("sfmx"), QStringLiteral("ID=?"), {any_line()}));
            // No record when any_line found no line.
            if (rs.eof()) break;
            rs.set_number(QStringLiteral("je"), amount);
            ASSERT_TRUE(rs.update()) << c.error_text().toStdString();
            break;
        }
        // Each statement picks its own line and order.
        case 4:  // moved to another order, with or without a new amount
            must_execute(c, QStringLiteral("update sfmx set wxd_id = ? where ID = ?"), {any_order(), any_line()});
            must_execute(c, QStringLiteral("update sfmx set wxd_id = ?, je = ? where ID = ?"),
                         {any_order(), amount, any_line()});
            break;
        case 5: {
            RecordSet rs(&c);
            ASSERT_TRUE(rs.open_table(QStringLiteral("sfmx"), QStringLiteral("ID=?"), {any_line()}));
            if (!rs.eof()) ASSERT_TRUE(rs.delete_current());
            break;
        }
        // An order is deleted only when more than two exist, and one is always added, so orders
        // never empties and any_order always has an order to pick.
        case 6:  // an order deleted with its lines, and a new one
            if (orders.size() > 2) {
                const int k = random.bounded(int(orders.size()));
                must_execute(c, QStringLiteral("delete from wxd where id = ?"), {orders[k]});
                orders.erase(orders.begin() + k);
            }
            orders.push_back(add_order(c, customer));
            break;
        // Both statements refer to an order that does not exist; the database refuses them and the
        // totals must stay as they were.
        case 7:  // refused by the database: no such order
            EXPECT_FALSE(c.execute(QStringLiteral("insert into sfmx (wxd_id, je) values (?, 1)"), {999999}));
            EXPECT_FALSE(c.execute(QStringLiteral("update sfmx set wxd_id = ? where ID = ?"), {999999, any_line()}));
            break;
        // The add_line and the amount change succeed inside the transaction, the insert fails, and
        // commit fails, so all of it must be undone, totals included.
        case 8:  // a save that fails half-way
            ASSERT_TRUE(c.begin());
            add_line(c, any_order(), amount);
            must_execute(c, QStringLiteral("update sfmx set je = je + 1 where ID = ?"), {any_line()});
            EXPECT_FALSE(c.execute(QStringLiteral("insert into sfmx (wxd_id, je) values (?, 1)"), {999999}));
            EXPECT_FALSE(c.commit());
            break;
        // A line with a NULL order is skipped by drift's first count; the update then gives every
        // line without an order to one order.
        default:  // a line without an order, later given one
            must_execute(c, QStringLiteral("insert into sfmx (wxd_id, je) values (NULL, ?)"), {amount});
            must_execute(c, QStringLiteral("update sfmx set wxd_id = ? where wxd_id is null"), {any_order()});
            break;
        }
        ASSERT_EQ(drift(), 0) << "after step " << step;
    }
    // Some totals exist at the end, so the loop did not run with empty tables throughout.
    EXPECT_GT(scalar(c, QStringLiteral("select count(*) from sfmx_hj")), 0);
}

// Each typed text is escaped for LIKE, wrapped in % and bound as a parameter, so quotes and
// wildcards match only themselves: "%" finds only 京A%02, "京A" finds the four plates starting with
// it, and "' or '1'='1" finds nothing.
TEST_F(RecordSetTest, SearchTextsAreBoundAsText)
{
    for (const char* plate : {"京A'01", "京A%02", "京A_03", "京AX04", "京B05"})
        add_customer(c, QString::fromUtf8(plate));
    // The backslash is escaped first, so the backslashes added for % and _ are not doubled again.
    auto escape_like = [](QString t) {
        t.replace(QStringLiteral("\\"), QStringLiteral("\\\\"));
        t.replace(QStringLiteral("%"), QStringLiteral("\\%"));
        t.replace(QStringLiteral("_"), QStringLiteral("\\_"));
        return t;
    };
    // The query's escape character is a backslash, so \% and \_ match a literal % and _.
    const QString sql = QStringLiteral("SELECT * FROM khb where khmc like ? escape '\\' ORDER by [id] desc");
    struct Case {
        const char* typed;
        int found;
    };
    for (const Case k : {Case{"'", 1}, Case{"A'0", 1}, Case{"%", 1}, Case{"_", 1}, Case{"京A", 4},
                         Case{"' or '1'='1", 0}, Case{"\\", 0}}) {
        SCOPED_TRACE(k.typed);
        RecordSet rs(&c);
        ASSERT_TRUE(rs.open_sql(sql, {QStringLiteral("%") + escape_like(QString::fromUtf8(k.typed)) +
                                      QStringLiteral("%")}))
            << c.error_text().toStdString();
        EXPECT_EQ(rs.record_count(), k.found);
    }
    EXPECT_EQ(scalar(c, QStringLiteral("select count(*) from khb")), 5);
}

// Deleting a category is allowed while an item refers to it, and the item's flid still holds the
// deleted category's id.
TEST_F(RecordSetTest, DeletedCategoryLeavesItsItems)
{
    must_execute(c, QStringLiteral("INSERT INTO xmfl (flmc, px) VALUES ('机油', 1)"));
    const qint64 category = c.last_insert_id();
    must_execute(c, QStringLiteral("INSERT INTO sfxmlb (xmmc, flid) VALUES ('机油 5W-30', ?)"), {category});
    RecordSet rs(&c);
    ASSERT_TRUE(rs.open_table(QStringLiteral("xmfl"), QStringLiteral("ID=?"), {category}));
    EXPECT_TRUE(rs.delete_current()) << c.error_text().toStdString();
    EXPECT_EQ(scalar(c, QStringLiteral("select flid from sfxmlb")), category);
}
