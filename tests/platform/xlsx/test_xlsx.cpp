// The .xlsx writer: the number rule, a workbook read back by an independent reader (cached formula
// results and document properties included), saves that fail without touching the file they were
// to replace, and the clean-up of what killed saves leave.
#include "platform/xlsx/xlsx.h"
#include "common/temp_files.h"
#include "tests/platform/xlsx/xlsx_read_back.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using wf::XlsxAlign;
using wf::XlsxWorkbook;

// Each text is also written into a workbook and read back: a number cell holds the text's value,
// a string cell the text as it was.
TEST(XlsxNumberRule, TextsThatReadBackAsThemselvesAreNumbers)
{
    // As these cases show, a text counts as a number only with an optional leading '-', digits
    // with at most one '.', at least one digit, no leading zero before another digit and no value
    // that is zero once negated; 123456789012345 passes but one digit more fails, and blanks, '+',
    // letters and inner '-' keep a text a string.
    const struct {
        const char* text;
        bool number;
    } cases[] = {
        {"1", true},
        {"0", true},
        {"12.5", true},
        {"100.00", true},  // an amount as the grid shows it
        {"0.5", true},
        {"13800000001", true},  // a mobile number
        {"123456789012345", true},  // 15 digits
        {"0.000000000000001", true},
        {"12.", true},
        {".5", true},
        {"0755123456", false},  // a leading zero would be lost
        {"010", false},
        {"00", false},
        {"00.5", false},
        {"1234567890123456", false},  // 16 digits would come back rounded
        {"12345678901234567", false},  // an all-digit VIN
        {"1.2345678901234567", false},
        {"", false},
        {".", false},
        {"1.2.3", false},
        {"12a", false},
        {" 12", false},
        {"京A12345", false},
        // A minus in front of what the rule takes: a refund's amount.
        {"-5", true},
        {"-12.5", true},
        {"-30.00", true},
        {"-0.5", true},
        {"-.5", true},  // as ".5" is: -0.5, what the window reads from it
        {"-12.", true},
        {"-123456789012345", true},
        {"-1234567890123456", false},  // 16 digits
        {"-0755", false},  // the leading zero again
        {"-00.5", false},
        {"-", false},
        {"-.", false},
        {"--1", false},
        {"-0", false},  // a negative zero would show as 0
        {"-0.00", false},
        {"-.0", false},
        {"1-2", false},  // a "-" inside: phone numbers, plates
        {"139-1234-5678", false},
        {"5-", false},
        {"-5-", false},
        {"- 5", false},
        {" -5", false},
        {"+5", false},  // "+86..." stays as typed
        {"\u22125", false},  // the minus sign of typesetting
        {"-1.2.3", false},
        {"-京A1", false},
    };
    // One workbook holds every case, the i-th in row i of column A, so the read-back below walks
    // the table in the same order.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("rule.xlsx"));
    {
        XlsxWorkbook book(path);
        int row = 0;
        for (const auto& c : cases) {
            const QString text = QString::fromUtf8(c.text);
            // The rule is checked on its own here and again through write(), whose cells the
            // read-back shows follow it.
            EXPECT_EQ(wf::xlsx_text_is_number(text), c.number) << c.text;
            book.write(++row, 1, text);
        }
        // save() returns an error text, empty on success.
        ASSERT_EQ(book.save(), QString());
    }
    QString error;
    // read_back_xlsx gives an empty object and fills error when the file cannot be read; its cells
    // are keyed by references such as A1.
    const QJsonObject cells = wf::test::read_back_xlsx(path, &error)["cells"].toObject();
    ASSERT_FALSE(cells.isEmpty()) << error.toStdString();
    int row = 0;
    for (const auto& c : cases) {
        const QJsonObject cell = cells[QStringLiteral("A%1").arg(++row)].toObject();
        const QString text = QString::fromUtf8(c.text);
        // The empty text is the one case with neither type: no cell is written for it.
        if (text.isEmpty()) {
            EXPECT_TRUE(cell.isEmpty()) << "an empty text leaves the cell out";
        } else if (c.number) {
            EXPECT_EQ(cell["type"].toString(), QStringLiteral("n")) << c.text;
            // The number read back is the text's own value: "-.5" gives -0.5, "100.00" gives 100
            // and "12." gives 12.
            EXPECT_EQ(cell["value"].toDouble(), text.toDouble()) << c.text;
        } else {
            EXPECT_EQ(cell["type"].toString(), QStringLiteral("s")) << c.text;
            EXPECT_EQ(cell["value"].toString(), text) << c.text;
        }
    }
}

QStringList files_in(const QString& dir)
{
    // Regular files only, hidden ones included so that dot-named temporaries show up; folders are
    // left out.
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

// How far the clean-up's clock runs ahead of the real one once a test has aged a file: a file's
// change time, which the clean-up also looks at, cannot be set back, so time is moved on instead.
constexpr qint64 kClockAhead = 2 * 3600;

// Makes a file (or a link itself) look `seconds` old to the clean-up of stale temporaries: its
// clock runs kClockAhead ahead from now on, and the file's last write lies `seconds` before it.
void age(const QString& path, int seconds)
{
    // With seconds = 3600 the write time lands at real now + 3600, an hour behind the clean-up's
    // clock, while the change time that utimensat itself sets to real now lies 7200 seconds behind
    // it.
    const qint64 now = QDateTime::currentSecsSinceEpoch() + kClockAhead;
    // Each call replaces the clean-up's clock for the whole process; the fixture below puts the
    // real one back.
    wf::set_stale_file_clock([now] { return now; });
    struct timespec times[2] = {};
    times[0].tv_sec = time_t(now - seconds);
    times[1] = times[0];
    // AT_SYMLINK_NOFOLLOW dates a link itself, not the file it points at; access and write times
    // are set alike.
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW), 0);
}

void write_file(const QString& path, const QByteArray& bytes)
{
    // Creates or truncates the file; an empty array leaves an empty file.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray read_file(const QString& path)
{
    QFile f(path);
    // A marker in place of an empty array keeps a missing file from passing for an empty one.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

TEST(XlsxWorkbook, ReadsBackWithLayoutStylesValuesAndProperties)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("book.xlsx"));
    {
        XlsxWorkbook book(path);
        // The widths given are eight times the character widths checked below: 80, 180 and 150
        // become 10, 22.5 and 18.75.
        book.set_column_width(1, 80);
        book.set_column_width(2, 180);
        book.set_column_width(3, 150);
        // Rows and columns count from 1: row 1, columns 1 to 3 reads back as A1:C1.
        book.merge(1, 1, 1, 3);
        // A height of 40 reads back as 30, three quarters of it.
        book.set_row_height(1, 40);
        // add_style returns the index that write() takes; alignment is set on the style
        // afterwards, and centre reads back as "center".
        const int title = book.add_style(QStringLiteral("宋体"), 16, true);
        book.set_style_align(title, XlsxAlign::centre);
        book.write(1, 1, QStringLiteral("修理厂客户资料"), title);
        const int left = book.add_style(QStringLiteral("宋体"), 12, false);
        book.set_style_align(left, XlsxAlign::left);
        const int right = book.add_style(QStringLiteral("宋体"), 12, false);
        book.set_style_align(right, XlsxAlign::right);
        // The style has no say in the type: the left-aligned "1" still becomes a number and
        // "0755123456" a string.
        book.write(2, 1, QStringLiteral("1"), left);
        book.write(2, 2, QStringLiteral("0755123456"), left);
        book.write(2, 3, QStringLiteral("12.50"), right);
        book.write(3, 1, QStringLiteral("2"), left);
        book.write(3, 2, QStringLiteral("13800000001"), left);
        book.write(3, 3, QString(), right);
        // The cached result is the caller's, stored as given; a formula with or without its
        // leading '=' reads back with one.
        book.write_formula(4, 3, QStringLiteral("SUM(C2:C3)"), 12.5, right);
        book.write_formula(4, 4, QStringLiteral("=C4-0.25"), 12.25, right);
        // Company goes to the app properties, the rest to the core ones; the empty last modifier
        // reads back as empty.
        book.set_properties({.title = QStringLiteral("Wrenfold"),
                             .subject = QStringLiteral("客户信息"),
                             .creator = QStringLiteral("张三"),
                             .company = QStringLiteral("修理厂"),
                             .manager = QString(),
                             .last_modified_by = QString(),
                             .revision = 1,
                             .version = QStringLiteral("2")});
        ASSERT_EQ(book.save(), QString());
    }
    // A successful save leaves no temporary beside the workbook.
    EXPECT_EQ(files_in(dir.path()), QStringList{QStringLiteral("book.xlsx")});

    QString error;
    const QJsonObject wb = wf::test::read_back_xlsx(path, &error);
    ASSERT_FALSE(wb.isEmpty()) << error.toStdString();
    EXPECT_EQ(wb["sheets"].toArray(), QJsonArray{QStringLiteral("Sheet1")});
    EXPECT_EQ(wb["merges"].toArray(), QJsonArray{QStringLiteral("A1:C1")});
    const QJsonObject widths = wb["widths"].toObject();
    EXPECT_DOUBLE_EQ(widths["A"].toDouble(), wf::test::stored_column_width(10));
    EXPECT_DOUBLE_EQ(widths["B"].toDouble(), wf::test::stored_column_width(22.5));
    EXPECT_DOUBLE_EQ(widths["C"].toDouble(), wf::test::stored_column_width(18.75));
    EXPECT_DOUBLE_EQ(wb["heights"].toObject()["1"].toDouble(), 30.0);

    const QJsonObject cells = wb["cells"].toObject();
    auto cell = [&](const char* ref) { return cells[QLatin1String(ref)].toObject(); };
    EXPECT_EQ(cell("A1")["value"].toString(), QStringLiteral("修理厂客户资料"));
    EXPECT_EQ(cell("A1")["font"].toString(), QStringLiteral("宋体"));
    EXPECT_EQ(cell("A1")["size"].toDouble(), 16);
    EXPECT_TRUE(cell("A1")["bold"].toBool());
    EXPECT_EQ(cell("A1")["align"].toString(), QStringLiteral("center"));
    EXPECT_EQ(cell("A2")["type"].toString(), QStringLiteral("n"));
    EXPECT_EQ(cell("A2")["value"].toDouble(), 1);
    EXPECT_EQ(cell("A2")["align"].toString(), QStringLiteral("left"));
    EXPECT_FALSE(cell("A2")["bold"].toBool());
    EXPECT_EQ(cell("B2")["type"].toString(), QStringLiteral("s"));
    EXPECT_EQ(cell("B2")["value"].toString(), QStringLiteral("0755123456"));
    EXPECT_EQ(cell("C2")["type"].toString(), QStringLiteral("n"));
    EXPECT_EQ(cell("C2")["value"].toDouble(), 12.5);
    EXPECT_EQ(cell("C2")["align"].toString(), QStringLiteral("right"));
    EXPECT_EQ(cell("B3")["type"].toString(), QStringLiteral("n"));
    EXPECT_EQ(cell("B3")["value"].toDouble(), 13800000001.0);
    // The empty text at C3 gives a cell with no value at all, not an empty string.
    EXPECT_TRUE(cell("C3")["value"].isNull());
    EXPECT_EQ(cell("C4")["type"].toString(), QStringLiteral("f"));
    EXPECT_EQ(cell("C4")["value"].toString(), QStringLiteral("=SUM(C2:C3)"));
    EXPECT_EQ(cell("C4")["cached"].toDouble(), 12.5);  // what a reader that does not recalculate shows
    EXPECT_EQ(cell("D4")["value"].toString(), QStringLiteral("=C4-0.25"));
    EXPECT_EQ(cell("D4")["cached"].toDouble(), 12.25);
    // For a cell without a formula the cached value is the value itself.
    EXPECT_EQ(cell("C2")["cached"].toDouble(), 12.5);  // plain cells read the same either way

    const QJsonObject core = wb["core"].toObject();
    EXPECT_EQ(core["title"].toString(), QStringLiteral("Wrenfold"));
    EXPECT_EQ(core["subject"].toString(), QStringLiteral("客户信息"));
    EXPECT_EQ(core["creator"].toString(), QStringLiteral("张三"));
    EXPECT_TRUE(core["lastModifiedBy"].toString().isEmpty());
    EXPECT_EQ(core["revision"].toString(), QStringLiteral("1"));
    EXPECT_EQ(core["version"].toString(), QStringLiteral("2"));
    const QJsonObject app = wb["app"].toObject();
    EXPECT_EQ(app["Company"].toString(), QStringLiteral("修理厂"));
}

TEST(XlsxWorkbook, CorePropertiesAreWrittenAsGivenAndTheRestKept)
{
    // Each case gives what set_properties is handed, or set false for no call, and the three core
    // fields expected back.
    const struct {
        const char* name;
        bool set;
        wf::XlsxProperties given;
        const char* last_modified_by;  // nullptr: not in the package
        const char* revision;
        const char* version;
    } cases[] = {
        // libxlsxwriter alone would name the creator as the last modifier.
        {"the exports' values", true,
         {.title = QStringLiteral("Wrenfold"), .subject = QStringLiteral("客户信息"), .creator = QStringLiteral("张三"),
          .company = QString(), .manager = QString(), .last_modified_by = QString(), .revision = 1,
          .version = QStringLiteral("2")},
         nullptr, "1", "2"},
        {"all three given", true,
         {.title = QString(), .subject = QString(), .creator = QStringLiteral("张三"), .company = QString(),
          .manager = QString(), .last_modified_by = QStringLiteral("李四 & <王五>"), .revision = 12,
          .version = QStringLiteral("3.1")},
         "李四 & <王五>", "12", "3.1"},
        {"no properties set", false, {}, nullptr, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        // Each case gets its own folder and workbook.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("book.xlsx"));
        XlsxWorkbook book(path);
        book.write(1, 1, QStringLiteral("x"));
        // Without set_properties the package keeps the writer's own core properties, and the three
        // fields checked below are absent.
        if (c.set)
            book.set_properties(c.given);
        ASSERT_EQ(book.save(), QString()) << c.name;
        QString error;
        const QJsonObject wb = wf::test::read_back_xlsx(path, &error);
        ASSERT_FALSE(wb.isEmpty()) << c.name << ": " << error.toStdString();
        const QJsonObject core = wb["core"].toObject();
        // A null expected value means the key is missing from the read-back.
        auto expect = [&](const char* key, const char* value) {
            if (value)
                EXPECT_EQ(core[QLatin1String(key)].toString(), QString::fromUtf8(value)) << c.name << " " << key;
            else
                EXPECT_TRUE(core[QLatin1String(key)].isNull()) << c.name << " " << key;
        };
        expect("lastModifiedBy", c.last_modified_by);
        expect("revision", c.revision);
        expect("version", c.version);
        // What the rewrite does not touch stays as the writer made it.
        EXPECT_EQ(core["creator"].toString(), c.given.creator) << c.name;
        // Creation and modification times are present in all three cases, properties set or not.
        EXPECT_FALSE(core["created"].toString().isEmpty()) << c.name;
        EXPECT_FALSE(core["modified"].toString().isEmpty()) << c.name;
        // The cell written survives the rewrite of the core properties.
        EXPECT_EQ(wb["cells"].toObject()["A1"].toObject()["value"].toString(), QStringLiteral("x")) << c.name;
    }
}

TEST(XlsxWorkbook, CorePropertiesKeepTheWritersForm)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("book.xlsx"));
    XlsxWorkbook book(path);
    book.set_properties({.title = QStringLiteral("Wrenfold"), .subject = QStringLiteral("客户信息"),
                         .creator = QStringLiteral("张三"), .company = QStringLiteral("修理厂"), .manager = QString(),
                         .last_modified_by = QString(), .revision = 1, .version = QStringLiteral("2")});
    ASSERT_EQ(book.save(), QString());
    QString core = wf::test::read_back_xlsx(path)["core_xml"].toString();
    // Every timestamp of the form yyyy-mm-ddThh:mm:ssZ is masked so the rest can be compared
    // character for character.
    const QRegularExpression date(QStringLiteral("\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ"));
    core.replace(date, QStringLiteral("DATE"));
    // The empty last modifier leaves no element at all, and revision and version come after the
    // two dates.
    EXPECT_EQ(core.toStdString(),
              "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
              "<cp:coreProperties "
              "xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
              "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:dcterms=\"http://purl.org/dc/terms/\" "
              "xmlns:dcmitype=\"http://purl.org/dc/dcmitype/\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">"
              "<dc:title>Wrenfold</dc:title><dc:subject>客户信息</dc:subject><dc:creator>张三</dc:creator>"
              "<dcterms:created xsi:type=\"dcterms:W3CDTF\">DATE</dcterms:created>"
              "<dcterms:modified xsi:type=\"dcterms:W3CDTF\">DATE</dcterms:modified>"
              "<cp:revision>1</cp:revision><cp:version>2</cp:version></cp:coreProperties>");
}

TEST(XlsxWorkbook, FailedSaveLeavesTheOldFileAndNoTemporaryFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("good.xlsx"));
    write_file(path, "the good file");

    // A cell the format cannot hold makes the whole save fail.
    XlsxWorkbook book(path);
    // 40000 characters is beyond the 32,767 a cell may hold in the format.
    book.write(1, 1, QStringLiteral("x").repeated(40000));
    // A failed save returns a non-empty error text.
    EXPECT_NE(book.save(), QString());
    EXPECT_EQ(read_file(path), QByteArray("the good file"));
    EXPECT_EQ(files_in(dir.path()), QStringList{QStringLiteral("good.xlsx")});
}

// Sets the package hook for one scope.
class PackageHook {
public:
    // The hook is set through a static member, so it holds for every workbook until cleared; it
    // gets the path of the written package before that package takes the target's place, and the
    // destructor clears it with an empty function so later tests run without it.
    explicit PackageHook(std::function<void(const QString&)> hook) { XlsxWorkbook::set_package_hook(std::move(hook)); }
    ~PackageHook() { XlsxWorkbook::set_package_hook({}); }
};

// Replaces docProps/core.xml of a package by `core`, or removes it (nullptr).
void edit_core_xml(const QString& package, const char* core)
{
    int code = 0;
    // libzip opens the existing package in place; changes are written only when zip_close runs.
    zip_t* zip = zip_open(QFile::encodeName(package).constData(), 0, &code);
    ASSERT_TRUE(zip);
    const zip_int64_t index = zip_name_locate(zip, "docProps/core.xml", 0);
    ASSERT_GE(index, 0);
    if (core) {
        // With freep 0 libzip does not take the buffer, which must live until zip_close; the
        // callers pass string literals.
        zip_source_t* source = zip_source_buffer(zip, core, std::strlen(core), 0);
        ASSERT_GE(zip_file_replace(zip, zip_uint64_t(index), source, 0), 0);
    } else {
        ASSERT_EQ(zip_delete(zip, zip_uint64_t(index)), 0);
    }
    ASSERT_EQ(zip_close(zip), 0);
}

TEST(XlsxWorkbook, PackageThePropertiesCannotGoIntoFailsTheSave)
{
    // Each case spoils the package from the hook; since the properties go into it after that,
    // every case must fail the save.
    const struct {
        const char* name;
        std::function<void(const QString&)> damage;
    } cases[] = {
        {"not a package", [](const QString& p) { write_file(p, "PK\3\4 and no more"); }},
        {"cut short", [](const QString& p) { QFile(p).resize(QFileInfo(p).size() / 2); }},
        {"no core properties", [](const QString& p) { edit_core_xml(p, nullptr); }},
        {"core properties that do not read", [](const QString& p) { edit_core_xml(p, "<cp:coreProperties"); }},
        {"something else in their place", [](const QString& p) { edit_core_xml(p, "<?xml version=\"1.0\"?><x/>"); }},
    };
    for (const auto& c : cases) {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("good.xlsx"));
        write_file(path, "the good file");
        QString package;
        // The hook records which path it was handed so the check below can show it was the
        // temporary.
        const PackageHook hook([&](const QString& p) {
            package = p;
            c.damage(p);
        });
        XlsxWorkbook book(path);
        book.write(1, 1, QStringLiteral("1"));
        book.set_properties({.title = QStringLiteral("t"), .subject = QString(), .creator = QString(),
                             .company = QString(), .manager = QString(), .last_modified_by = QString(),
                             .revision = 1, .version = QStringLiteral("2")});
        EXPECT_NE(book.save(), QString()) << c.name;
        // It was the temporary beside the file that was damaged, and nothing of it remains.
        EXPECT_EQ(QFileInfo(package).fileName().left(17), QStringLiteral(".good.xlsx.wftmp-")) << c.name;
        EXPECT_EQ(read_file(path), QByteArray("the good file")) << c.name;
        EXPECT_EQ(files_in(dir.path()), QStringList{QStringLiteral("good.xlsx")}) << c.name;
    }
}

TEST(XlsxWorkbook, SaveWhereNoFileCanBeWrittenReportsAnError)
{
    QTemporaryDir dir;
    // A file where the folder should be: not writable even for root.
    const QString not_a_folder = dir.filePath(QStringLiteral("folder"));
    write_file(not_a_folder, "x");
    // A folder already bearing the target's name cannot be replaced by a file.
    const QString folder_taken = dir.filePath(QStringLiteral("taken.xlsx"));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("taken.xlsx")));
    // Both targets fail, and neither the file standing in for a folder nor the folder is touched.
    for (const QString& path : {not_a_folder + QStringLiteral("/book.xlsx"), folder_taken}) {
        XlsxWorkbook book(path);
        book.write(1, 1, QStringLiteral("1"));
        EXPECT_NE(book.save(), QString()) << path.toStdString();
    }
    EXPECT_EQ(read_file(not_a_folder), QByteArray("x"));
    EXPECT_TRUE(QFileInfo(folder_taken).isDir());
    // files_in leaves out folders, so only the plain file is listed: no temporary was left for
    // either target.
    EXPECT_EQ(files_in(dir.path()), QStringList{QStringLiteral("folder")});
}

// A workbook reserves its temporary as soon as it exists, as the last test shows; dropped without
// save, it takes that temporary with it.
TEST(XlsxWorkbook, UnsavedWorkbookLeavesNothingBehind)
{
    QTemporaryDir dir;
    {
        XlsxWorkbook book(dir.filePath(QStringLiteral("book.xlsx")));
        book.write(1, 1, QStringLiteral("text"));
    }
    EXPECT_TRUE(files_in(dir.path()).isEmpty());
}

// The clean-up's clock goes back to the real one after each test.
class XlsxStaleTemporaries : public ::testing::Test {
protected:
    void TearDown() override { wf::set_stale_file_clock(nullptr); }
};

TEST_F(XlsxStaleTemporaries, OnlyOldUnusedLeftoversOfTheSameFileGo)
{
    enum Kind { empty, package, text, folder, link, locked, foreign };
    const int hour = 3600;
    // A leftover goes only if all hold: its name is a dot, the target's exact name, ".wftmp-" and
    // six letters or digits, or that name with the zip library's dot-and-six suffix; it is a
    // regular file of this account, not a folder or link; it is an hour old, not a minute; and no
    // one holds its lock. Content plays no part.
    const struct {
        const char* name;
        Kind kind;
        int age;
        bool removed;
    } cases[] = {
        {".客户资料.xlsx.wftmp-AbCdEf", empty, hour, true},         // killed before the workbook was written
        {".客户资料.xlsx.wftmp-GhIjKl", package, hour, true},       // killed while it was written
        {".客户资料.xlsx.wftmp-MnOpQr.3ruu1w", package, hour, true},  // the zip library's temporary of one
        {".客户资料.xlsx.wftmp-Text01", text, hour, true},          // whatever a killed write left in it
        {".客户资料.xlsx.wftmp-StUvWx", empty, 60, false},          // a running export may still write it
        {".客户资料.xlsx.wftmp-YzAbCd", locked, hour, false},       // a running export holds it
        {".客户资料.xlsx.wftmp-EfGhIj", folder, hour, false},
        {".客户资料.xlsx.wftmp-KlMnOp", link, hour, false},
        {".客户资料.xlsx.wftmp-QrStUv", foreign, hour, false},      // another account's
        // The user's own files, whatever their content: an old copy is a package like any workbook.
        {".客户资料.xlsx.backup", package, hour, false},
        {".客户资料.xlsx.old123", package, hour, false},
        {".客户资料.xlsx.AbCdEf", package, hour, false},             // also what earlier builds left
        {".客户资料.xlsx.AbCdEf.3ruu1w", package, hour, false},
        {"客户资料.xlsx.wftmp-AbCdEf", package, hour, false},        // not hidden: a settings writer's name
        {".客户资料.xlsx.wftmp-AbCdE", empty, hour, false},
        {".客户资料.xlsx.wftmp-AbCdEfG", empty, hour, false},
        {".客户资料.xlsx.wftmp-AbCd-f", empty, hour, false},
        {".客户资料.xlsx.wftmp-AbCdEf.txt", empty, hour, false},
        {".客户资料.xlsx.wftmp-AbCdEf.", empty, hour, false},
        {".客户资料.xlsx.wftmp-AbCdEf\n", empty, hour, false},
        {".客户资料.xlsx.wftmpAbCdEf", empty, hour, false},
        {".客户资料.xlsx.WFTMP-AbCdEf", empty, hour, false},
        {".客户资料.xlsx.wftmp-", empty, hour, false},
        {".其他.xlsx.wftmp-AbCdEf", empty, hour, false},
        {".客户资料xxlsx.wftmp-AbCdEf", empty, hour, false},      // "." taken literally
        {".客户资料.xlsx", empty, hour, false},
        {"客户资料.xlsx", package, hour, false},                    // the user's workbook itself
        {"notes.txt", text, hour, false},
    };
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("客户资料.xlsx"));
    const QString user_file = dir.filePath(QStringLiteral("notes.txt"));
    const bool root = ::geteuid() == 0;
    std::vector<int> locks;
    QStringList kept;
    for (const auto& c : cases) {
        const QString path = dir.filePath(QString::fromUtf8(c.name));
        switch (c.kind) {
        case empty:
        case locked:
            write_file(path, QByteArray());
            break;
        case package:
        case foreign:
            // Starts like a zip package, which an .xlsx is, so content alone cannot tell a
            // leftover from a user's copy.
            write_file(path, QByteArray("PK\3\4", 4) + QByteArray(100, 'x'));
            break;
        case text:
            write_file(path, "my own notes");
            break;
        case folder:
            ASSERT_TRUE(QDir(dir.path()).mkdir(QString::fromUtf8(c.name)));
            break;
        case link:
            // The link points at notes.txt, which must survive along with the link.
            ASSERT_TRUE(QFile::link(user_file, path));
            break;
        }
        if (c.kind == locked) {
            // An flock lock belongs to this open file description, so a lock tried through another
            // open of the file fails while fd stays open, even from this process; fd is closed
            // only after the first clean-up.
            const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(::flock(fd, LOCK_EX), 0);
            locks.push_back(fd);
        }
        if (c.kind == foreign) {
            if (!root) {  // only root can make a file of another account
                // Without root the case is dropped: the file goes and is never listed as kept.
                QFile::remove(path);
                continue;
            }
            // Any other account will do; the clean-up must spare the file however old.
            ASSERT_EQ(::chown(QFile::encodeName(path).constData(), 4242, 4242), 0);
        }
        // Folders and links are aged too, links through their own times.
        age(path, c.age);
        if (!c.removed)
            kept << QString::fromUtf8(c.name);
    }
    kept.sort();

    // A new workbook for 客户资料.xlsx clears the folder of its stale temporaries before it starts.
    {
        XlsxWorkbook book(target);
        book.write(1, 1, QStringLiteral("new"));
        ASSERT_EQ(book.save(), QString());
    }
    // Folders are added to the listing so the kept folder case is checked too.
    QStringList present = files_in(dir.path()) +
                          QDir(dir.path()).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    present.sort();
    EXPECT_EQ(present, kept);
    EXPECT_EQ(read_file(user_file), QByteArray("my own notes"));
    // The user's old copy survives with its bytes intact, not just its name.
    EXPECT_EQ(read_file(dir.filePath(QStringLiteral(".客户资料.xlsx.backup"))),
              QByteArray("PK\3\4", 4) + QByteArray(100, 'x'));
    EXPECT_EQ(wf::test::read_back_xlsx(target)["cells"].toObject()["A1"].toObject()["value"].toString(),
              QStringLiteral("new"));

    // Once the writer that held one is gone, its leftover goes too.
    for (const int fd : locks)
        ::close(fd);
    // remove_stale_xlsx_temporaries returns how many it removed: only the formerly locked
    // leftover, as the minute-old one is still too young.
    EXPECT_EQ(wf::remove_stale_xlsx_temporaries(target), 1);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral(".客户资料.xlsx.wftmp-YzAbCd"))));
}

TEST_F(XlsxStaleTemporaries, NamesAreMatchedLiterally)
{
    QTemporaryDir dir;
    // Parentheses, brackets and '+' in the target's name must match only themselves.
    const QString target = dir.filePath(QStringLiteral("客户 (1)+[2].xlsx"));
    const QStringList leftovers = {QStringLiteral(".客户 (1)+[2].xlsx.wftmp-AbCdEf")};
    // Each of these drops one of those characters from the target's name, and all stay.
    const QStringList others = {QStringLiteral(".客户 1+[2].xlsx.wftmp-AbCdEf"),
                                QStringLiteral(".客户 (1)[2].xlsx.wftmp-AbCdEf"),
                                QStringLiteral(".客户 (1)+2.xlsx.wftmp-AbCdEf")};
    for (const QString& name : leftovers + others) {
        write_file(dir.filePath(name), QByteArray());
        age(dir.filePath(name), 3600);
    }
    EXPECT_EQ(wf::remove_stale_xlsx_temporaries(target), 1);
    QStringList expected = others, present = files_in(dir.path());
    expected.sort();
    present.sort();
    EXPECT_EQ(present, expected);
}

TEST_F(XlsxStaleTemporaries, AnExportKilledWhileSavingIsClearedByALaterOne)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("客户.xlsx"));
    write_file(path, "the good file");
    // The child is killed from the package hook, so the parent sees exactly what a killed export
    // leaves: the target untouched and one temporary beside it.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Killed once the workbook is written beside the file, before it takes its place.
        XlsxWorkbook::set_package_hook([](const QString&) { ::raise(SIGKILL); });
        XlsxWorkbook book(path);
        book.write(1, 1, QStringLiteral("lost"));
        book.save();
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    QStringList files = files_in(dir.path());
    files.removeOne(QStringLiteral("客户.xlsx"));
    ASSERT_EQ(files.size(), 1);
    const QString leftover = dir.filePath(files[0]);
    // A temporary is a dot, the target's name, ".wftmp-" and six letters or digits.
    const QRegularExpression temporary(QStringLiteral("^\\.客户\\.xlsx\\.wftmp-[A-Za-z0-9]{6}$"));
    EXPECT_TRUE(temporary.match(files[0]).hasMatch())
        << files[0].toStdString();
    EXPECT_EQ(read_file(path), QByteArray("the good file"));

    auto export_again = [&] {
        XlsxWorkbook book(path);
        book.write(1, 1, QStringLiteral("saved"));
        return book.save();
    };
    // Just left: for all a later export knows, another one may still be writing it.
    ASSERT_EQ(export_again(), QString());
    // The leftover is only as old as this test, so the clean-up spares it.
    EXPECT_TRUE(QFileInfo::exists(leftover));
    // Aged an hour, the same leftover is cleared by the next export.
    age(leftover, 3600);
    ASSERT_EQ(export_again(), QString());
    EXPECT_EQ(files_in(dir.path()), QStringList{QStringLiteral("客户.xlsx")});
}

TEST_F(XlsxStaleTemporaries, AWorkbookBeingWrittenKeepsItsTemporary)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("book.xlsx"));
    XlsxWorkbook first(path);
    first.write(1, 1, QStringLiteral("first"));
    // Constructing the workbook already reserves its temporary: one file exists before any save.
    const QStringList reserved = files_in(dir.path());
    ASSERT_EQ(reserved.size(), 1);
    // However long the first has been at it, it holds its temporary locked.
    age(dir.filePath(reserved[0]), 3600);
    {
        XlsxWorkbook second(path);
        second.write(1, 1, QStringLiteral("second"));
        // The second workbook's clean-up spares the first's locked temporary, however old, and its
        // own save succeeds.
        ASSERT_EQ(second.save(), QString());
    }
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(reserved[0])));
    // The first saves last, so its cell is the one read back, and no temporary of either remains.
    ASSERT_EQ(first.save(), QString());
    EXPECT_EQ(wf::test::read_back_xlsx(path)["cells"].toObject()["A1"].toObject()["value"].toString(),
              QStringLiteral("first"));
    EXPECT_EQ(files_in(dir.path()), QStringList{QStringLiteral("book.xlsx")});
}

}  // namespace
