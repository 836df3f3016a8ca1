// GBK INI files (cfg.data, position.ini, secrets.ini) with the behaviour of the Windows profile
// functions: defaults for what is missing, names matched without regard to case, writes that
// create the file and the section and change only their own line, values up to 10240 bytes, and
// failed writes that leave the old file as it was.
#include "common/bounded_file.h"
#include "common/ini.h"
#include "common/temp_files.h"
#include "platform/text/text.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class IniTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

    QString path(const QString& name = QStringLiteral("cfg.data")) const { return dir_.filePath(name); }

    static void put(const QString& file, const QByteArray& bytes)
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }

    static QByteArray get(const QString& file)
    {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly)) return QByteArray("<missing>");
        return f.readAll();
    }

    QTemporaryDir dir_;
};

// GBK bytes spelled out, so the fixtures do not rest on the encoder under test.
const QByteArray kGbkShiFouXianShi = QByteArray::fromHex("cac7b7f1cfd4cabed2d4cfc2ceaabfd5");  // 是否显示以下为空
const QByteArray kGbkTuPianLuJing = QByteArray::fromHex("cdbcc6acc2b7beb6");                  // 图片路径

TEST_F(IniTest, MissingFileSectionOrKeyGivesTheDefault)
{
    EXPECT_EQ(wf::ini_read_string(path("nothing.ini"), "SET", "HYTP", "dflt"), QStringLiteral("dflt"));
    EXPECT_EQ(wf::ini_read_string(path("nothing.ini"), "SET", "HYTP"), QString());
    EXPECT_EQ(wf::ini_read_int(path("nothing.ini"), "grd5", "1", 75), 75);
    put(path(), "[SET]\r\nHYTP=c:\\a.png\r\n");
    EXPECT_EQ(wf::ini_read_string(path(), "backup", "file", "x"), QStringLiteral("x"));
    EXPECT_EQ(wf::ini_read_string(path(), "SET", "muban", "y"), QStringLiteral("y"));
    EXPECT_EQ(wf::ini_read_string(path(), "SET", "HYTP", "z"), QStringLiteral("c:\\a.png"));
    // A folder is no INI file.
    EXPECT_EQ(wf::ini_read_string(dir_.path(), "SET", "HYTP", "d"), QStringLiteral("d"));
}

TEST_F(IniTest, ReadsGbkFilesAsWindowsWritesThem)
{
    put(path(), QByteArray("[SET]\r\n") + kGbkShiFouXianShi + "=1\r\nHYTP=" + kGbkTuPianLuJing +
                    "\\a.png\r\n\r\n[backup]\r\nfile=D:\\" + kGbkTuPianLuJing + "\\x_db.accdb\r\n");
    EXPECT_EQ(wf::ini_read_string(path(), "SET", QStringLiteral("是否显示以下为空"), "0"), QStringLiteral("1"));
    EXPECT_EQ(wf::ini_read_string(path(), "SET", "HYTP"), QStringLiteral("图片路径\\a.png"));
    EXPECT_EQ(wf::ini_read_string(path(), "backup", "file"), QStringLiteral("D:\\图片路径\\x_db.accdb"));
}

TEST_F(IniTest, SectionsAndKeysMatchWithoutRegardToCase)
{
    put(path(), "[Set]\r\nHyTp=pic\r\n[GRD5]\r\n1=120\r\n");
    EXPECT_EQ(wf::ini_read_string(path(), "SET", "HYTP"), QStringLiteral("pic"));
    EXPECT_EQ(wf::ini_read_string(path(), "set", "hytp"), QStringLiteral("pic"));
    EXPECT_EQ(wf::ini_read_int(path(), "grd5", "1", 0), 120);
    // A write finds the same line and keeps the file's spelling of the key.
    ASSERT_TRUE(wf::ini_write_string(path(), "sEt", "hytp", "new"));
    EXPECT_EQ(get(path()), QByteArray("[Set]\r\nHyTp=new\r\n[GRD5]\r\n1=120\r\n"));
}

TEST_F(IniTest, ValuesAreTrimmedAndWholeValueQuotesDropped)
{
    put(path(), "  [ SET ]  \r\n"
                "  a  =   spaced value \t \r\n"
                "b=\"  quoted  \"\r\n"
                "c='single'\r\n"
                "d=\"half\r\n"
                "e=\"mixed'\r\n"
                "f=\r\n"
                "g=   \r\n"
                "h=\"\"\r\n"
                "i=x=y\r\n");
    EXPECT_EQ(wf::ini_read_string(path(), "SET", "a"), QStringLiteral("spaced value"));
    EXPECT_EQ(wf::ini_read_string(path(), "SET", "b"), QStringLiteral("  quoted  "));
    EXPECT_EQ(wf::ini_read_string(path(), "SET", "c"), QStringLiteral("single"));
    EXPECT_EQ(wf::ini_read_string(path(), "SET", "d"), QStringLiteral("\"half"));
    EXPECT_EQ(wf::ini_read_string(path(), "SET", "e"), QStringLiteral("\"mixed'"));
    // A key with an empty value is there: its value is empty, not the default.
    EXPECT_EQ(wf::ini_read_string(path(), "SET", "f", "dflt"), QString());
    EXPECT_EQ(wf::ini_read_string(path(), "SET", "g", "dflt"), QString());
    EXPECT_EQ(wf::ini_read_string(path(), "SET", "h", "dflt"), QString());
    EXPECT_EQ(wf::ini_read_string(path(), "SET", "i"), QStringLiteral("x=y"));
    // Names given with blanks around them are trimmed as the profile functions trim them.
    EXPECT_EQ(wf::ini_read_string(path(), " SET ", " a "), QStringLiteral("spaced value"));
}

TEST_F(IniTest, FirstSectionAndFirstKeyOfANameCount)
{
    put(path(), "[grd5]\n1=10\n1=11\n[other]\n1=99\n[GRD5]\n1=12\n2=20\n");
    EXPECT_EQ(wf::ini_read_string(path(), "grd5", "1"), QStringLiteral("10"));
    EXPECT_EQ(wf::ini_read_string(path(), "other", "1"), QStringLiteral("99"));
    // Keys of a later section of the same name are not seen.
    EXPECT_EQ(wf::ini_read_string(path(), "grd5", "2", "none"), QStringLiteral("none"));
}

TEST_F(IniTest, GbkTrailBytesThatLookLikeBracketsAreNoBrackets)
{
    // 塢 is 0x89 0x5D in GBK: its trail byte is ']'. 乕 is 0x81 0x5B: '['.
    const QString section = QStringLiteral("塢乕节");
    ASSERT_TRUE(wf::ini_write_string(path(), section, QStringLiteral("乕"), QStringLiteral("塢")));
    EXPECT_EQ(get(path()), QByteArray::fromHex("5b895d815bbdda5d0d0a815b3d895d0d0a"));
    EXPECT_EQ(wf::ini_read_string(path(), section, QStringLiteral("乕")), QStringLiteral("塢"));
    EXPECT_EQ(wf::ini_read_string(path(), QStringLiteral("塢"), QStringLiteral("乕"), "no"), QStringLiteral("no"));
}

// A value whose last character is damaged (a GBK lead byte without its trail) must read the
// same whatever follows it on its line, and a write elsewhere must not change it: a write that
// ends an open last line turns its lone CR into part of a CRLF.
struct DamagedValueCase {
    const char* name;
    QByteArray file;
    QString section;
    QString key;
    QByteArray reference;  // the value's bytes, read as "key=<bytes>\r\n" in a CRLF file
};

TEST_F(IniTest, ADamagedLastCharacterReadsTheSameWhateverFollowsIt)
{
    const DamagedValueCase cases[] = {
        {"crlf", "[s]\r\nk=ab\xa7\r\n", "s", "k", "ab\xa7"},
        {"blanks before crlf", "[s]\r\nk=ab\xa7 \t\r\n", "s", "k", "ab\xa7"},
        {"lf", "[s]\nk=ab\xa7\n", "s", "k", "ab\xa7"},
        {"open last line", "[s]\nk=ab\xa7", "s", "k", "ab\xa7"},
        {"lone cr ends the file", "[s]\nk=ab\xa7\r", "s", "k", "ab\xa7"},
        {"blank and cr end the file", "[s]\nk=ab\xa7 \r", "s", "k", "ab\xa7"},
        // Found by fuzz_ini: writing [secrets] changed the value of [客户] 1.
        {"fuzz_ini", QByteArray::fromBase64("W2tlkYysuqui8vVIWVRQbwr2Clu/zbunXQoxPW0xPVtTRVRdMKcN"),
         QStringLiteral("客户"), "1", "m1=[SET]0\xa7"},
    };
    const QString reference_file = path("reference.ini");
    for (const DamagedValueCase& c : cases) {
        SCOPED_TRACE(c.name);
        put(reference_file,
            "[" + wf::to_gbk(c.section) + "]\r\n" + wf::to_gbk(c.key) + "=" + c.reference + "\r\n");
        const QString expected = wf::ini_read_string(reference_file, c.section, c.key, "none");
        ASSERT_NE(expected, QStringLiteral("none"));
        put(path(), c.file);
        EXPECT_EQ(wf::ini_read_string(path(), c.section, c.key, "none"), expected);
        ASSERT_TRUE(wf::ini_write_string(path(), "secrets", "credential_key_key", "x"));
        EXPECT_EQ(wf::ini_read_string(path(), c.section, c.key, "none"), expected);
    }
}

TEST_F(IniTest, WriteCreatesTheFileAndSectionInGbk)
{
    ASSERT_TRUE(wf::ini_write_string(path(), "SET", QStringLiteral("是否显示以下为空"), QStringLiteral("图片路径")));
    EXPECT_EQ(get(path()), QByteArray("[SET]\r\n") + kGbkShiFouXianShi + "=" + kGbkTuPianLuJing + "\r\n");
    ASSERT_TRUE(wf::ini_write_string(path(), "backup", "file", "b.accdb"));
    EXPECT_EQ(get(path()), QByteArray("[SET]\r\n") + kGbkShiFouXianShi + "=" + kGbkTuPianLuJing +
                               "\r\n[backup]\r\nfile=b.accdb\r\n");
    EXPECT_EQ(wf::ini_read_string(path(), "set", QStringLiteral("是否显示以下为空")), QStringLiteral("图片路径"));
}

TEST_F(IniTest, WriteReplacesAKeyInPlaceAndKeepsEveryOtherByte)
{
    // A comment, blank lines, an unknown line, a line with bytes that are no GBK, LF and CRLF mixed.
    const QByteArray before = "; written by hand\r\n"
                              "[SET]\r\n"
                              "HYTP = old value \r\n"
                              "odd line without equals\r\n"
                              "raw=\xff\xfe\x80\r\n"
                              "\r\n"
                              "[backup]\n"
                              "file=x\n";
    put(path(), before);
    ASSERT_TRUE(wf::ini_write_string(path(), "SET", "HYTP", QStringLiteral("新值")));
    QByteArray expected = before;
    expected.replace("HYTP = old value ", QByteArray("HYTP=") + QByteArray::fromHex("d0c2d6b5"));
    EXPECT_EQ(get(path()), expected);
}

TEST_F(IniTest, NewKeyGoesAfterTheLastLineOfItsSection)
{
    put(path(), "[grd5]\r\n1=10\r\n2=20\r\n\r\n[grd4]\r\n1=5\r\n");
    ASSERT_TRUE(wf::ini_write_string(path(), "GRD5", "3", "30"));
    EXPECT_EQ(get(path()), QByteArray("[grd5]\r\n1=10\r\n2=20\r\n3=30\r\n\r\n[grd4]\r\n1=5\r\n"));
    ASSERT_TRUE(wf::ini_write_string(path(), "grd4", "2", "6"));
    EXPECT_EQ(get(path()), QByteArray("[grd5]\r\n1=10\r\n2=20\r\n3=30\r\n\r\n[grd4]\r\n1=5\r\n2=6\r\n"));
}

TEST_F(IniTest, WriteKeepsTheFilesLineEndingsAndEndsAnOpenLastLine)
{
    put(path(), "[a]\nx=1");
    ASSERT_TRUE(wf::ini_write_string(path(), "a", "y", "2"));
    EXPECT_EQ(get(path()), QByteArray("[a]\nx=1\ny=2\n"));
    put(path(), "[a]\nx=1");
    ASSERT_TRUE(wf::ini_write_string(path(), "b", "y", "2"));
    EXPECT_EQ(get(path()), QByteArray("[a]\nx=1\n[b]\ny=2\n"));
    put(path(), "[a]\r\nx=1");
    ASSERT_TRUE(wf::ini_write_string(path(), "a", "x", "3"));
    EXPECT_EQ(get(path()), QByteArray("[a]\r\nx=3"));
}

// What a writer reads to put a key back later: the value, or that there was none.
TEST_F(IniTest, FindTellsAMissingKeyFromAnEmptyOne)
{
    EXPECT_EQ(wf::ini_find_string(path(), "SET", "HYTP"), std::nullopt);  // no file
    put(path(), "[SET]\r\nHYTP=\r\nmuban= \"a.db\" \r\n");
    EXPECT_EQ(wf::ini_find_string(path(), "set", "hytp"), std::optional<QString>(QString()));
    EXPECT_EQ(wf::ini_find_string(path(), "SET", "muban"), std::optional<QString>(QStringLiteral("a.db")));
    EXPECT_EQ(wf::ini_find_string(path(), "SET", "update_server"), std::nullopt);
    EXPECT_EQ(wf::ini_find_string(path(), "backup", "HYTP"), std::nullopt);
}

// Removing a key takes its whole line and nothing else; nothing to remove writes nothing.
TEST_F(IniTest, DeleteRemovesOnlyTheKeysLine)
{
    const struct {
        const char* before;
        const char* section;
        const char* key;
        const char* after;
    } cases[] = {
        {"[SET]\r\nHYTP=a.png\r\nmuban=m\r\n[backup]\r\nfile=x\r\n", "set", "hytp",
         "[SET]\r\nmuban=m\r\n[backup]\r\nfile=x\r\n"},
        {"[SET]\nmuban=m\nHYTP=a.png", "SET", "HYTP", "[SET]\nmuban=m\n"},  // a last line without its end
        {"[SET]\r\nHYTP=a.png\r\n", "SET", "HYTP", "[SET]\r\n"},           // the section stays
        {"[backup]\r\nHYTP=b\r\n[SET]\r\nHYTP=a\r\nHYTP=c\r\n", "SET", "HYTP",
         "[backup]\r\nHYTP=b\r\n[SET]\r\nHYTP=c\r\n"},                      // the first of its name there
        {"[SET]\r\nmuban=m\r\n", "SET", "HYTP", "[SET]\r\nmuban=m\r\n"},
        {"[backup]\r\nfile=x\r\n", "SET", "HYTP", "[backup]\r\nfile=x\r\n"},
    };
    for (const auto& c : cases) {
        put(path(), c.before);
        struct stat written {}, now {};
        ASSERT_EQ(::stat(QFile::encodeName(path()).constData(), &written), 0);
        ASSERT_TRUE(wf::ini_delete_key(path(), c.section, c.key)) << c.before;
        EXPECT_EQ(get(path()), QByteArray(c.after)) << c.before;
        ASSERT_EQ(::stat(QFile::encodeName(path()).constData(), &now), 0);
        if (QByteArray(c.before) == c.after) {
            EXPECT_EQ(now.st_ino, written.st_ino) << c.before;  // not rewritten
        }
    }
    EXPECT_TRUE(wf::ini_delete_key(path("none.ini"), "SET", "HYTP"));
    EXPECT_FALSE(QFileInfo::exists(path("none.ini")));
    QString error;
    EXPECT_FALSE(wf::ini_delete_key(dir_.path(), "SET", "HYTP", &error));  // a folder
    EXPECT_EQ(error, QStringLiteral("这个名字已被一个文件夹占用。"));
}

TEST_F(IniTest, ColumnWidthsOfPositionIniRoundTrip)
{
    const QString file = path("position.ini");
    for (int c = 1; c <= 8; ++c)
        ASSERT_TRUE(wf::ini_write_string(file, "grd5", QString::number(c), QString::number(40 + c * 10)));
    ASSERT_TRUE(wf::ini_write_string(file, "grd5", "3", "333"));
    for (int c = 1; c <= 8; ++c)
        EXPECT_EQ(wf::ini_read_int(file, "grd5", QString::number(c), -1), c == 3 ? 333 : 40 + c * 10);
    EXPECT_EQ(wf::ini_read_int(file, "grd5", "9", 77), 77);
    EXPECT_EQ(get(file).count("[grd5]"), 1);
}

TEST_F(IniTest, ReadIntTakesTheLeadingNumber)
{
    put(path(), "[n]\na=120\nb= -5\nc=12px\nd=abc\ne=\nf=+7\ng=99999999999\n");
    EXPECT_EQ(wf::ini_read_int(path(), "n", "a", 1), 120);
    EXPECT_EQ(wf::ini_read_int(path(), "n", "b", 1), -5);
    EXPECT_EQ(wf::ini_read_int(path(), "n", "c", 1), 12);
    EXPECT_EQ(wf::ini_read_int(path(), "n", "d", 1), 0);   // no number: 0
    EXPECT_EQ(wf::ini_read_int(path(), "n", "e", 1), 1);   // empty: the default
    EXPECT_EQ(wf::ini_read_int(path(), "n", "f", 1), 7);
    EXPECT_EQ(wf::ini_read_int(path(), "n", "g", 1), 2147483647);
    EXPECT_EQ(wf::ini_read_int(path(), "n", "zz", 1), 1);
}

TEST_F(IniTest, ValuesOf10240BytesRoundTrip)
{
    QString ascii;
    for (int i = 0; i < 10240; ++i) ascii += QChar(u'a' + i % 26);
    ASSERT_TRUE(wf::ini_write_string(path(), "SET", "HYTP", ascii));
    EXPECT_EQ(wf::ini_read_string(path(), "SET", "HYTP"), ascii);

    const QString chinese = QString(5120, QChar(u'路'));  // 5120 characters, 10240 GBK bytes
    ASSERT_EQ(wf::gbk_length(chinese), 10240);
    ASSERT_TRUE(wf::ini_write_string(path(), "SET", "muban", chinese));
    EXPECT_EQ(wf::ini_read_string(path(), "SET", "muban"), chinese);
    EXPECT_EQ(wf::ini_read_string(path(), "SET", "HYTP"), ascii);

    // Longer values are cut to 10240 bytes on read, never inside a character.
    ASSERT_TRUE(wf::ini_write_string(path(), "SET", "HYTP", ascii + "tail"));
    EXPECT_EQ(wf::ini_read_string(path(), "SET", "HYTP"), ascii);
    ASSERT_TRUE(wf::ini_write_string(path(), "SET", "muban", QStringLiteral("x") + chinese));
    EXPECT_EQ(wf::ini_read_string(path(), "SET", "muban"), QStringLiteral("x") + chinese.left(5119));
}

TEST_F(IniTest, LineBreakEndsAWrittenValue)
{
    ASSERT_TRUE(wf::ini_write_string(path(), "SET", "HYTP", "first\r\n[evil]\r\nx=1"));
    EXPECT_EQ(get(path()), QByteArray("[SET]\r\nHYTP=first\r\n"));
}

TEST_F(IniTest, EmptyNamesAreRefused)
{
    EXPECT_FALSE(wf::ini_write_string(path(), "", "k", "v"));
    EXPECT_FALSE(wf::ini_write_string(path(), "s", "  ", "v"));
    EXPECT_FALSE(QFile::exists(path()));
    EXPECT_EQ(wf::ini_read_string(path(), "", "k", "d"), QStringLiteral("d"));
}

// What stands under the file's name when it is no INI file: a pipe (reading it whole would wait
// for a writer forever), a link to an endless device, or a file far larger than any INI file.
// Each reads as a missing file, is never written, and stays what it was.
TEST_F(IniTest, WhatIsNoIniFileReadsAsMissingAndIsLeftAlone)
{
    QByteArray oversize = "[SET]\r\nHYTP=big\r\n";
    oversize += QByteArray(wf::kIniFileLimit + 1 - oversize.size(), ';');
    struct Case {
        const char* name;
        std::function<bool(const QString&)> make;
        std::function<bool(const QString&)> still_there;
    };
    const Case cases[] = {
        {"pipe", [](const QString& p) { return mkfifo(QFile::encodeName(p).constData(), 0600) == 0; },
         [](const QString& p) {
             struct stat st {};
             return lstat(QFile::encodeName(p).constData(), &st) == 0 && S_ISFIFO(st.st_mode);
         }},
        {"link to /dev/zero", [](const QString& p) { return QFile::link(QStringLiteral("/dev/zero"), p); },
         [](const QString& p) { return QFileInfo(p).symLinkTarget() == QLatin1String("/dev/zero"); }},
        {"file larger than the limit",
         [&](const QString& p) {
             QFile f(p);
             return f.open(QIODevice::WriteOnly) && f.write(oversize) == oversize.size();
         },
         [&](const QString& p) { return get(p) == oversize; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path(QString::fromLatin1(c.name).replace(QLatin1Char('/'), QLatin1Char('_')));
        ASSERT_TRUE(c.make(file));
        EXPECT_EQ(wf::ini_read_string(file, "SET", "HYTP", "default"), QStringLiteral("default"));
        EXPECT_EQ(wf::ini_read_int(file, "SET", "HYTP", 7), 7);
        EXPECT_FALSE(wf::ini_write_string(file, "SET", "HYTP", "new"));
        EXPECT_TRUE(c.still_there(file));
    }

    // A file of exactly the limit is still read.
    QByteArray largest = "[SET]\r\nHYTP=big\r\n";
    largest += QByteArray(wf::kIniFileLimit - largest.size(), ';');
    put(path(), largest);
    EXPECT_EQ(wf::ini_read_string(path(), "SET", "HYTP"), QStringLiteral("big"));
}

// A settings file of `size` bytes that ends in `tail`, after comment lines of 80 bytes.
QByteArray settings_file_of_size(qint64 size, const QByteArray& tail)
{
    QByteArray bytes;
    while (bytes.size() + tail.size() < size) {
        const qint64 room = size - tail.size() - bytes.size();
        const qint64 line = room >= 83 ? 80 : room;  // never a last line too short for ";\r\n"
        bytes += ';' + QByteArray(std::max<qint64>(line - 3, 0), 'x') + "\r\n";
    }
    bytes.truncate(size - tail.size());
    return bytes + tail;
}

// cfg.data and position.ini of any size up to the limit are read to their last key; above it
// they read as missing and are never written.
TEST_F(IniTest, SettingsFilesBetween64KiBAndTheLimitAreReadToTheirEnd)
{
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
        SCOPED_TRACE(c.what);
        // The last line without a line end, as an editor may leave it.
        const QByteArray cfg_tail = wf::to_gbk(QStringLiteral("[SET]\r\nHYTP=/pictures/门店.png\r\nmuban=/m.db"));
        const QByteArray cfg_bytes = settings_file_of_size(c.size, cfg_tail);
        ASSERT_EQ(cfg_bytes.size(), c.size);
        put(path(), cfg_bytes);
        EXPECT_EQ(wf::ini_read_string(path(), "SET", "HYTP", "none"),
                  c.read ? QStringLiteral("/pictures/门店.png") : QStringLiteral("none"));
        EXPECT_EQ(wf::ini_read_string(path(), "SET", "muban", "none"),
                  c.read ? QStringLiteral("/m.db") : QStringLiteral("none"));

        const QByteArray position = settings_file_of_size(c.size, "[grd3]\r\n1=66\r\n9=180\r\n");
        ASSERT_EQ(position.size(), c.size);
        put(path("position.ini"), position);
        EXPECT_EQ(wf::ini_read_int(path("position.ini"), "grd3", "9", 100), c.read ? 180 : 100);
        EXPECT_EQ(wf::ini_read_int(path("position.ini"), "grd3", "1", 100), c.read ? 66 : 100);

        // A write of a key in place keeps every other byte; above the limit nothing is written.
        QString error;
        EXPECT_EQ(wf::ini_write_string(path("position.ini"), "grd3", "9", "181", &error), c.read);
        EXPECT_EQ(get(path("position.ini")),
                  c.read ? QByteArray(position).replace("9=180", "9=181") : position);
        EXPECT_EQ(error, c.read ? QString() : QStringLiteral("文件超过1MB，不是有效的设置文件。"));
    }
}

// A write killed half-way (a template save that ended with the program) leaves its temporary
// beside the file; the next write removes it once it is stale, and nothing else.
TEST_F(IniTest, AWriteRemovesTheTemporaryAKilledWriteLeft)
{
    put(path(), "[SET]\r\nmuban=a\r\n");
    for (const char* name : {"cfg.data.wftmp-Killed", "cfg.data.backup", "cfg.data.wftmp-Writng"})
        put(path(name), "[SET]\r\nmuban=half");
    const qint64 later = QDateTime::currentSecsSinceEpoch() + wf::kStaleAfterSeconds + 60;
    // The one another process is writing at this moment.
    struct timespec now[2] = {{later, 0}, {later, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path("cfg.data.wftmp-Writng")).constData(), now, 0), 0);
    wf::set_stale_file_clock([later] { return later; });
    EXPECT_TRUE(wf::ini_write_string(path(), "SET", "muban", "b"));
    wf::set_stale_file_clock(nullptr);
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              (QStringList{"cfg.data", "cfg.data.backup", "cfg.data.wftmp-Writng"}));
    EXPECT_EQ(get(path()), QByteArray("[SET]\r\nmuban=b\r\n"));
}

TEST_F(IniTest, UnwritableTargetsReturnFalse)
{
    EXPECT_FALSE(wf::ini_write_string(dir_.filePath("no/such/folder/cfg.data"), "SET", "HYTP", "x"));
    EXPECT_FALSE(wf::ini_write_string(dir_.path(), "SET", "HYTP", "x"));  // a folder
}

// Runs fn in a child process, after prepare; the child's verdict: 1 = fn returned true,
// 0 = false, 2 = prepare failed. Failed writes are provoked in a child so that the tests work
// as root too (root ignores file modes) and no limit leaks into this process.
int in_child(const std::function<bool()>& prepare, const std::function<bool()>& fn)
{
    const pid_t pid = fork();
    if (pid == 0) {
        if (!prepare()) _exit(2);
        _exit(fn() ? 1 : 0);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

bool drop_privileges()
{
    if (geteuid() != 0) return true;
    return setgroups(0, nullptr) == 0 && setgid(65534) == 0 && setuid(65534) == 0;
}

TEST_F(IniTest, ReadOnlyFolderReturnsFalseAndKeepsTheOldFile)
{
    const QByteArray old = "[SET]\r\nHYTP=old\r\n";
    put(path(), old);
    ASSERT_TRUE(QFile::setPermissions(path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther |
                                                  QFile::WriteOther | QFile::ReadGroup | QFile::WriteGroup));
    ASSERT_TRUE(QFile::setPermissions(dir_.path(), QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther |
                                                       QFile::ExeOther | QFile::ReadGroup | QFile::ExeGroup));
    const QString file = path();
    const int verdict = in_child(drop_privileges, [&] { return wf::ini_write_string(file, "SET", "HYTP", "new"); });
    QFile::setPermissions(dir_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(verdict, 0);
    EXPECT_EQ(get(path()), old);
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST_F(IniTest, ReadOnlyFileReturnsFalseAndStaysAsItWas)
{
    const QByteArray old = "[SET]\r\nHYTP=old\r\n";
    put(path(), old);
    ASSERT_TRUE(QFile::setPermissions(path(), QFile::ReadOwner | QFile::ReadOther | QFile::ReadGroup));
    ASSERT_TRUE(QFile::setPermissions(dir_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                       QFile::ReadOther | QFile::WriteOther | QFile::ExeOther));
    const QString file = path();
    const int verdict = in_child(drop_privileges, [&] { return wf::ini_write_string(file, "SET", "HYTP", "new"); });
    QFile::setPermissions(dir_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(verdict, 0);
    EXPECT_EQ(get(path()), old);
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST_F(IniTest, FullDiskReturnsFalseAndKeepsTheOldFile)
{
    const QByteArray old = "[SET]\r\nHYTP=old\r\n[backup]\r\nfile=x\r\n";
    put(path(), old);
    const QString file = path();
    // A file-size limit makes every write past 4096 bytes fail as a full disk does.
    const auto limit_size = [] {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit lim{4096, 4096};
        return setrlimit(RLIMIT_FSIZE, &lim) == 0;
    };
    const QString big(9000, QChar(u'x'));
    EXPECT_EQ(in_child(limit_size, [&] { return wf::ini_write_string(file, "SET", "HYTP", big); }), 0);
    EXPECT_EQ(get(path()), old);
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
    // Under the same limit a small write still succeeds.
    EXPECT_EQ(in_child(limit_size, [&] { return wf::ini_write_string(file, "SET", "HYTP", "new"); }), 1);
    EXPECT_EQ(wf::ini_read_string(path(), "SET", "HYTP"), QStringLiteral("new"));
}

}  // namespace
