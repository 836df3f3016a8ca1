/*
 * Checks the enciphered template file: write_template_file stores the enciphered bytes of
 * save_grid_snapshot, and read_template_file turns them back into an equal GridSnapshot. The first
 * test ties the file bytes to crypto_encrypt of the snapshot and fixes their length. The case
 * table maps each kind of broken file to the status the reader gives: Missing when no file exists,
 * Undecipherable when the bytes cannot be deciphered, and NotLoadable when they decipher but do
 * not load as a snapshot. The last test writes under template_password() and reads under
 * credential_key(), so the two keys must open the same files.
 */
#include "common/template_file.h"

#include "common/crypto.h"
#include "common/stored_secret.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <vector>

using namespace wf;

namespace {

// A two-row, three-column grid with one fixed row, so cells holds 2 × 3 = 6 entries. It has a
// non-ASCII font name and text, and a picture cell whose content has an embedded zero byte, so a
// round trip must keep all bytes.
GridSnapshot sample_template()
{
    GridSnapshot s;
    s.fixed_rows = 1;
    s.row_heights = {80, 60};
    s.column_widths = {200, 300, 100};
    s.cells.resize(6);
    s.cell(0, 1).content = "$\xb4\xf2\xd3\xa1\xb1\xed\xcd\xb7";  // $打印表头
    s.cell(0, 1).font_name = "\xcb\xce\xcc\xe5";
    // The picture kind is ORed with a low number, so the format packs a kind and a value in one
    // field.
    s.cell(1, 2).format = cell_format::kKindPictureBytes | 11;
    // The explicit length of 8 keeps the bytes after the zero, which a plain C string would cut
    // off.
    s.cell(1, 2).content = QByteArray("qr\0image", 8);
    s.page_setup.paper_size = 9;
    return s;
}

const QByteArray kPassword = "shop template key";

// The ASSERT inside a helper leaves only this helper, so a failed open writes nothing.
void write_bytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray read_bytes(const QString& path)
{
    QFile f(path);
    // An unreadable file gives an empty array, which the size checks then report.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

TEST(TemplateFile, IsTheRawMethodOneValueOfTheSnapshot)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("muban.db");
    ASSERT_TRUE(write_template_file(path, sample_template(), kPassword));

    const QByteArray file = read_bytes(path);
    const QByteArray snapshot = save_grid_snapshot(sample_template());
    // The encoding adds 4 bytes to the snapshot and pads to a multiple of 8. A 101-byte snapshot
    // gives 105, which rounds up to 112 bytes on disk.
    EXPECT_EQ(file.size(), 8 * ((snapshot.size() + 4 + 7) / 8));
    // Encoding the same bytes twice gives the same file, so the writer adds nothing else to the
    // snapshot.
    EXPECT_EQ(file, crypto_encrypt(snapshot, kPassword));
    EXPECT_EQ(crypto_decrypt(file, kPassword), snapshot);

    const TemplateFileResult back = read_template_file(path, kPassword);
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(back.snapshot, sample_template());
}

TEST(TemplateFile, WriteReplacesAnExistingFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("muban.db");
    write_bytes(path, QByteArray(5000, 'x'));
    ASSERT_TRUE(write_template_file(path, GridSnapshot{}, kPassword));
    const TemplateFileResult back = read_template_file(path, kPassword);
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(back.snapshot, GridSnapshot{});
    // The 5000 bytes written before must not survive: the new file is only the short
    // empty-snapshot encoding.
    EXPECT_EQ(read_bytes(path).size(), 64);  // 56 snapshot bytes + 4, rounded up to 8
}

TEST(TemplateFile, WriteFailureIsReported)
{
    QTemporaryDir dir;
    QString error;
    // The missing parent directories make the open fail, and the error text must be filled in.
    EXPECT_FALSE(write_template_file(dir.filePath("no/such/dir/muban.db"), sample_template(),
                                     kPassword, &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(TemplateFile, BrokenFilesGiveAClearStatus)
{
    QTemporaryDir dir;
    // The well-formed file that the cut and wrong-key cases start from.
    const QByteArray good = encode_template(sample_template(), kPassword);
    // A well-enciphered value whose content is no snapshot.
    const QByteArray not_a_grid = crypto_encrypt("SDTX and more bytes", kPassword);
    // A snapshot cut short, then enciphered properly.
    const QByteArray cut = crypto_encrypt(save_grid_snapshot(sample_template()).left(40), kPassword);

    struct Case {
        const char* name;
        // A null name means the path is built but no file is written, giving the Missing case.
        const char* file;  // nullptr: no file at all
        QByteArray bytes;
        QByteArray password;
        TemplateFileStatus status;
    };
    // Dropping a whole 8-byte block keeps the length a multiple of 8, yet the reader still refuses
    // it, so it checks more than the length.
    const std::vector<Case> cases = {
        {"missing file", nullptr, {}, kPassword, TemplateFileStatus::Missing},
        {"empty file", "empty.db", {}, kPassword, TemplateFileStatus::Undecipherable},
        {"other password", "other.db", good, "another key", TemplateFileStatus::Undecipherable},
        {"last block missing", "short.db", good.left(good.size() - 8), kPassword,
         TemplateFileStatus::Undecipherable},
        {"length not a multiple of 8", "odd.db", good.left(good.size() - 3), kPassword,
         TemplateFileStatus::Undecipherable},
        {"plain snapshot, not enciphered", "plain.db", save_grid_snapshot(GridSnapshot{}), kPassword,
         TemplateFileStatus::Undecipherable},
        {"deciphers to no snapshot", "notgrid.db", not_a_grid, kPassword,
         TemplateFileStatus::NotLoadable},
        {"deciphers to a truncated snapshot", "cut.db", cut, kPassword,
         TemplateFileStatus::NotLoadable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(c.file ? c.file : "absent.db");
        if (c.file) write_bytes(path, c.bytes);
        const TemplateFileResult r = read_template_file(path, c.password);
        // The statuses are compared as ints so that a failure prints a readable number.
        EXPECT_EQ(int(r.status), int(c.status));
        EXPECT_FALSE(r.ok());
        // On any failure the snapshot comes back empty, never half loaded.
        EXPECT_EQ(r.snapshot, GridSnapshot{});
        // Each error text names the file in the platform's native separators.
        EXPECT_TRUE(template_file_error_text(r.status, path).contains(QDir::toNativeSeparators(path)));
    }
    // An empty path counts as a missing file.
    EXPECT_EQ(int(read_template_file(QString(), kPassword).status), int(TemplateFileStatus::Missing));
}

TEST(TemplateFile, DesignerFileOpensUnderTheMainProgramsKey)
{
    // stencora writes under template_password, Wrenfold reads under credential_key.
    QTemporaryDir dir;
    const QString path = dir.filePath("muban.db");
    ASSERT_TRUE(write_template_file(path, sample_template(), template_password()));
    const TemplateFileResult back = read_template_file(path, credential_key());
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(back.snapshot, sample_template());
}
