// The .xlsx writer: the number rule, a workbook read back by an independent reader, and saves
// that fail without touching the file they were to replace.
#include "platform/xlsx/xlsx.h"
#include "tests/platform/xlsx/xlsx_read_back.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>

namespace {

using wf::XlsxAlign;
using wf::XlsxWorkbook;

TEST(XlsxNumberRule, TextsThatReadBackAsThemselvesAreNumbers)
{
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
        {"-5", false},
        {"12a", false},
        {" 12", false},
        {"京A12345", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(wf::xlsx_text_is_number(QString::fromUtf8(c.text)), c.number) << c.text;
}

QStringList files_in(const QString& dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

TEST(XlsxWorkbook, ReadsBackWithLayoutStylesValuesAndProperties)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("book.xlsx"));
    {
        XlsxWorkbook book(path);
        book.set_column_width(1, 80);
        book.set_column_width(2, 180);
        book.set_column_width(3, 150);
        book.merge(1, 1, 1, 3);
        book.set_row_height(1, 40);
        const int title = book.add_style(QStringLiteral("宋体"), 16, true);
        book.set_style_align(title, XlsxAlign::centre);
        book.write(1, 1, QStringLiteral("修理厂客户资料"), title);
        const int left = book.add_style(QStringLiteral("宋体"), 12, false);
        book.set_style_align(left, XlsxAlign::left);
        const int right = book.add_style(QStringLiteral("宋体"), 12, false);
        book.set_style_align(right, XlsxAlign::right);
        book.write(2, 1, QStringLiteral("1"), left);
        book.write(2, 2, QStringLiteral("0755123456"), left);
        book.write(2, 3, QStringLiteral("12.50"), right);
        book.write(3, 1, QStringLiteral("2"), left);
        book.write(3, 2, QStringLiteral("13800000001"), left);
        book.write(3, 3, QString(), right);
        book.write_formula(4, 3, QStringLiteral("SUM(C2:C3)"), right);
        book.set_properties({QStringLiteral("Wrenfold"), QStringLiteral("客户信息"), QStringLiteral("张三"),
                             QStringLiteral("修理厂"), QString()});
        ASSERT_EQ(book.save(), QString());
    }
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
    EXPECT_TRUE(cell("C3")["value"].isNull());
    EXPECT_EQ(cell("C4")["type"].toString(), QStringLiteral("f"));
    EXPECT_EQ(cell("C4")["value"].toString(), QStringLiteral("=SUM(C2:C3)"));

    const QJsonObject core = wb["core"].toObject();
    EXPECT_EQ(core["title"].toString(), QStringLiteral("Wrenfold"));
    EXPECT_EQ(core["subject"].toString(), QStringLiteral("客户信息"));
    EXPECT_EQ(core["creator"].toString(), QStringLiteral("张三"));
    const QJsonObject app = wb["app"].toObject();
    EXPECT_EQ(app["Company"].toString(), QStringLiteral("修理厂"));
}

void write_file(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray read_file(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

TEST(XlsxWorkbook, FailedSaveLeavesTheOldFileAndNoTemporaryFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("good.xlsx"));
    write_file(path, "the good file");

    // A cell the format cannot hold makes the whole save fail.
    XlsxWorkbook book(path);
    book.write(1, 1, QStringLiteral("x").repeated(40000));
    EXPECT_NE(book.save(), QString());
    EXPECT_EQ(read_file(path), QByteArray("the good file"));
    EXPECT_EQ(files_in(dir.path()), QStringList{QStringLiteral("good.xlsx")});
}

TEST(XlsxWorkbook, SaveWhereNoFileCanBeWrittenReportsAnError)
{
    QTemporaryDir dir;
    // A file where the folder should be: not writable even for root.
    const QString not_a_folder = dir.filePath(QStringLiteral("folder"));
    write_file(not_a_folder, "x");
    const QString folder_taken = dir.filePath(QStringLiteral("taken.xlsx"));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("taken.xlsx")));
    for (const QString& path : {not_a_folder + QStringLiteral("/book.xlsx"), folder_taken}) {
        XlsxWorkbook book(path);
        book.write(1, 1, QStringLiteral("1"));
        EXPECT_NE(book.save(), QString()) << path.toStdString();
    }
    EXPECT_EQ(read_file(not_a_folder), QByteArray("x"));
    EXPECT_TRUE(QFileInfo(folder_taken).isDir());
    EXPECT_EQ(files_in(dir.path()), QStringList{QStringLiteral("folder")});
}

TEST(XlsxWorkbook, UnsavedWorkbookLeavesNothingBehind)
{
    QTemporaryDir dir;
    {
        XlsxWorkbook book(dir.filePath(QStringLiteral("book.xlsx")));
        book.write(1, 1, QStringLiteral("text"));
    }
    EXPECT_TRUE(files_in(dir.path()).isEmpty());
}

}  // namespace
