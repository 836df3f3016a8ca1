// The installed database as create_database makes it: tables and fields, the one-record tables,
// the first user, and what it refuses to do.
#include "tests/platform/db/db_test_util.h"

#include "platform/text/text.h"

#include <QFile>

using namespace wf;
using wf::test::FreshDatabase;
using wf::test::scalar;

namespace {

// Returns the column names in table order. A table that cannot be opened gives the single entry
// "<cannot open>", so the failure message shows the missing table instead of an empty list.
QStringList field_names(Connection& c, const QString& table)
{
    RecordSet rs(&c);
    if (!rs.open_table(table)) return {QStringLiteral("<cannot open>")};
    QStringList names;
    for (int k = 0; k < rs.field_count(); ++k) names << rs.field_name(k);
    return names;
}

}  // namespace

// The names are compared as one space-joined string, so order and case both count: sfmx has "ID"
// where other tables have "id", and khb has "VIN".
TEST(InstalledDatabase, HasEveryTableAndField)
{
    FreshDatabase db;
    ASSERT_TRUE(db.created);
    Connection c;
    ASSERT_TRUE(connect_database(c, db.path));
    const struct {
        const char* table;
        const char* fields;
    } tables[] = {
        {"khb", "id khmc qcxh VIN fdjhm zsxm lxdh bz lxrdz ycrq"},
        {"wxd", "id kh_id jdrq bz fwxm zffs czy gls xcby kdsj zf xgr xgrq"},
        {"sfmx", "ID wxd_id sfxm xh sl dw dj je bz"},
        {"sfxmlb", "id xmmc flid ggxh dw dj bz kssr"},
        {"xmfl", "id flmc px"},
        {"fwxm", "id xmmc bybj"},
        {"yhb", "id yh mm qx"},
        {"dyjsz", "dyj zzlx zzfx sfdyewm bdhs sbj xbj zbj ybj bt ewm db1 db2 db3"},
        {"sfmx_hj", "wxd_id hj"},
    };
    for (const auto& t : tables) {
        SCOPED_TRACE(t.table);
        EXPECT_EQ(field_names(c, QString::fromLatin1(t.table)).join(u' '), QString::fromLatin1(t.fields));
    }
    // sz: one field, a number, read by position.
    EXPECT_EQ(field_names(c, QStringLiteral("sz")).size(), 1);
}

TEST(InstalledDatabase, HoldsTheOneRecordTablesAndTheFirstUser)
{
    // The time is read before the database exists, so it gives a lower bound for the creation time
    // stored in the role below.
    const double before = datetime_now();
    FreshDatabase db;
    ASSERT_TRUE(db.created);
    Connection c;
    ASSERT_TRUE(connect_database(c, db.path));

    RecordSet rs(&c);
    ASSERT_TRUE(rs.open_table(QStringLiteral("sz")));
    // ASSERT_EQ makes sure the reads below come from the only record.
    ASSERT_EQ(rs.record_count(), 1);
    EXPECT_EQ(rs.number(0), 24.0);

    ASSERT_TRUE(rs.open_table(QStringLiteral("dyjsz")));
    ASSERT_EQ(rs.record_count(), 1);
    EXPECT_EQ(rs.text(QStringLiteral("dyj")), QString());
    EXPECT_EQ(rs.integer(QStringLiteral("zzlx")), 2);  // A4
    EXPECT_EQ(rs.integer(QStringLiteral("zzfx")), 0);  // portrait
    EXPECT_FALSE(rs.logical(QStringLiteral("sfdyewm")));
    EXPECT_EQ(rs.integer(QStringLiteral("bdhs")), 10);
    // All four margin fields must hold the same value, 100.
    for (const char* margin : {"sbj", "xbj", "zbj", "ybj"})
        EXPECT_EQ(rs.integer(QString::fromLatin1(margin)), 100) << margin;
    EXPECT_EQ(rs.text(QStringLiteral("bt")), QStringLiteral("车辆维修结算单"));
    EXPECT_TRUE(rs.bytes(QStringLiteral("ewm")).isEmpty());

    ASSERT_TRUE(rs.open_table(QStringLiteral("yhb")));
    ASSERT_EQ(rs.record_count(), 1);
    EXPECT_EQ(rs.integer(QStringLiteral("id")), 1);
    EXPECT_EQ(rs.text(QStringLiteral("yh")), QStringLiteral("admin"));
    // The password is sealed as a login seals the typed one.
    EXPECT_EQ(rs.text(QStringLiteral("mm")), seal_credential(QStringLiteral("admin123")));
    EXPECT_NE(rs.text(QStringLiteral("mm")), QStringLiteral("admin123"));
    // The role: administrator, then the time of the creation as user management writes it.
    const QString role = open_credential(rs.text(QStringLiteral("qx")));
    ASSERT_TRUE(role.startsWith(u'1')) << role.toStdString();
    EXPECT_TRUE(role.contains(QStringLiteral("年")));
    // mid(1) drops the role digit and leaves the date and time.
    const double when = text_to_datetime(role.mid(1));
    // 2.0 / 86400 is two seconds on a scale of days, so the creation time must fall between before
    // and now, give or take two seconds.
    EXPECT_GE(when, before - 2.0 / 86400);
    EXPECT_LE(when, datetime_now() + 2.0 / 86400);

    // Every other table starts with no records.
    for (const char* empty : {"khb", "wxd", "sfmx", "sfxmlb", "xmfl", "fwxm", "sfmx_hj"})
        EXPECT_EQ(scalar(c, QStringLiteral("select count(*) from %1").arg(QLatin1String(empty))), 0) << empty;
}

TEST(InstalledDatabase, NameAndPasswordOfTheFirstUserAreArguments)
{
    QTemporaryDir dir;
    set_run_directory(dir.path());
    // Neither "new" nor "folder" exists yet, so this succeeds only if create_database makes the
    // missing folders.
    const QString path = dir.filePath(QStringLiteral("new/folder/db.accdb"));
    QString error;
    ASSERT_TRUE(create_database(path, QStringLiteral("店长"), QStringLiteral("秘密口令"), &error))
        << error.toStdString();
    Connection c;
    ASSERT_TRUE(connect_database(c, path));
    RecordSet rs(&c);
    // The first user is the record with id 1.
    ASSERT_TRUE(rs.open_table(QStringLiteral("yhb"), QStringLiteral("id=?"), {1}));
    EXPECT_EQ(rs.text(QStringLiteral("yh")), QStringLiteral("店长"));
    EXPECT_EQ(rs.text(QStringLiteral("mm")), seal_credential(QStringLiteral("秘密口令")));
    set_run_directory(QString());
}

// Each refused call must return false and fill error. Afterwards the existing file is unchanged,
// and it is the only file in the folder, so none of a, b or c.accdb was left behind.
TEST(InstalledDatabase, CreationRefusesAndLeavesNothingBehind)
{
    QTemporaryDir dir;
    set_run_directory(dir.path());
    const QString existing = dir.filePath(QStringLiteral("db.accdb"));
    {
        QFile f(existing);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // These bytes show whether the file was overwritten.
        f.write("a developer's data");
    }
    // Each name is valid except in the one way its case is about: a 1-byte name, eleven copies of
    // one CJK character (over 20 bytes at two or three bytes each), or a 4-byte password, where
    // the default password has eight.
    const struct {
        const char* what;
        QString path;
        QString name;
        QString password;
    } cases[] = {
        {"existing file", existing, QStringLiteral("admin"), QStringLiteral("admin123")},
        {"empty path", QString(), QStringLiteral("admin"), QStringLiteral("admin123")},
        {"name of 1 byte", dir.filePath(QStringLiteral("a.accdb")), QStringLiteral("a"), QStringLiteral("admin123")},
        {"name over 20 bytes", dir.filePath(QStringLiteral("b.accdb")), QString(11, QChar(0x5F20)),
         QStringLiteral("admin123")},
        {"password of 4 bytes", dir.filePath(QStringLiteral("c.accdb")), QStringLiteral("admin"),
         QStringLiteral("1234")},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        QString error;
        EXPECT_FALSE(create_database(k.path, k.name, k.password, &error));
        EXPECT_FALSE(error.isEmpty());
    }
    QFile f(existing);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("a developer's data"));
    // Only files are listed, so subfolders are not checked.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("db.accdb")});
    set_run_directory(QString());
}
