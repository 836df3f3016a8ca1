/*
 * Tests read_bounded_file and read_template_file against real paths made inside a per-test
 * temporary folder. Each case creates a file, folder or pipe, reads it with a byte limit, and
 * checks the status together with the bytes returned. A regular file at or under the limit comes
 * back whole. One byte over gives too_large with no partial bytes, and an absent or empty path
 * gives missing. A folder, a character device or a named pipe gives not_a_file without being read.
 * The template reader reports non-files as Missing and an oversized file as NotLoadable.
 */
#include "common/bounded_file.h"

#include "common/template_file.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

using namespace wf;

namespace {

class BoundedFileTest : public ::testing::Test {
protected:
    // Every path the tests use lives in dir_, so a folder that could not be made stops the test
    // here rather than failing each case later.
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
    QString path(const QString& name) const { return dir_.filePath(name); }
    // EXPECT is used instead of ASSERT because ASSERT cannot appear in a function that returns a
    // value. f is destroyed, and so closed and flushed, before the caller gets the path and reads
    // it.
    QString write(const QString& name, const QByteArray& bytes) const
    {
        QFile f(path(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        EXPECT_EQ(f.write(bytes), bytes.size());
        return path(name);
    }
    // Makes a named pipe with owner read and write rights. Nothing ever opens it for writing, so a
    // blocking read of it would hang.
    QString fifo(const QString& name) const
    {
        EXPECT_EQ(::mkfifo(QFile::encodeName(path(name)).constData(), 0600), 0);
        return path(name);
    }

    QTemporaryDir dir_;
};

TEST_F(BoundedFileTest, ReadsOnlyRegularFilesUpToTheLimit)
{
    const QByteArray ten("0123456789");
    struct Case {
        const char* what;
        QString path;
        qint64 limit;
        BoundedReadStatus status;
        QByteArray bytes;
    };
    // The paths are created while the array is built, each under its own name, so no case
    // overwrites another's file.
    const Case cases[] = {
        {"a file", write("a", ten), 10, BoundedReadStatus::ok, ten},
        {"an empty file", write("e", QByteArray()), 10, BoundedReadStatus::ok, QByteArray()},
        {"one byte over", write("b", ten), 9, BoundedReadStatus::too_large, QByteArray()},
        {"no file", path("none"), 10, BoundedReadStatus::missing, QByteArray()},
        {"no path", QString(), 10, BoundedReadStatus::missing, QByteArray()},
        {"a folder", dir_.path(), 10, BoundedReadStatus::not_a_file, QByteArray()},
        // Endless bytes, and a pipe without a writer (whose reading would block): neither read.
        {"a device", QStringLiteral("/dev/zero"), kPictureFileLimit, BoundedReadStatus::not_a_file, QByteArray()},
        {"a pipe", fifo("p"), kPictureFileLimit, BoundedReadStatus::not_a_file, QByteArray()},
    };
    // The status enum is compared as int so that gtest can print both sides when a case fails.
    for (const Case& c : cases) {
        const BoundedRead r = read_bounded_file(c.path, c.limit);
        EXPECT_EQ(int(r.status), int(c.status)) << c.what;
        EXPECT_EQ(r.bytes, c.bytes) << c.what;
    }
}

// Settings files anywhere up to their limit are read whole, to their last byte; one byte more
// is refused.
TEST_F(BoundedFileTest, SettingsFilesAreReadWholeUpToTheirLimit)
{
    const struct {
        const char* what;
        qint64 size;
        BoundedReadStatus status;
    } cases[] = {
        {"64 KiB", 64 * 1024, BoundedReadStatus::ok},
        {"64 KiB + 1", 64 * 1024 + 1, BoundedReadStatus::ok},
        {"200 KiB", 200 * 1024, BoundedReadStatus::ok},
        {"1 MiB - 1", kIniFileLimit - 1, BoundedReadStatus::ok},
        {"1 MiB", kIniFileLimit, BoundedReadStatus::ok},
        {"1 MiB + 1", kIniFileLimit + 1, BoundedReadStatus::too_large},
    };
    for (const auto& c : cases) {
        // Each size reuses "cfg.data"; opening with WriteOnly truncates the old content first.
        QByteArray bytes(c.size, '\0');
        for (qint64 i = 0; i < c.size; ++i)
            bytes[i] = char('a' + i % 23);  // no run of equal bytes: a lost or doubled block shows
        const BoundedRead r = read_bounded_file(write("cfg.data", bytes), kIniFileLimit);
        EXPECT_EQ(int(r.status), int(c.status)) << c.what;
        // A refused file must yield no bytes at all, not a prefix cut at the limit.
        EXPECT_TRUE(r.bytes == (c.status == BoundedReadStatus::ok ? bytes : QByteArray())) << c.what;
    }
}

TEST_F(BoundedFileTest, TemplateThatIsNoFileOrFarTooLarge)
{
    const QByteArray password("key");
    EXPECT_EQ(int(read_template_file(QStringLiteral("/dev/zero"), password).status),
              int(TemplateFileStatus::Missing));
    EXPECT_EQ(int(read_template_file(fifo("t.db"), password).status), int(TemplateFileStatus::Missing));
    // Only the limit matters here, so the content stays unwritten.
    QFile big(path("big.db"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    ASSERT_TRUE(big.resize(kTemplateFileLimit + 1));  // sparse: no disk space taken
    big.close();
    // The two refusals map differently: a non-file reads as Missing, while an oversized file reads
    // as NotLoadable.
    EXPECT_EQ(int(read_template_file(path("big.db"), password).status),
              int(TemplateFileStatus::NotLoadable));
}

}  // namespace
