// CompactRows: texts come back as they went in (Chinese, empty cells, long cells whose length
// takes more than one byte, rows across blocks), missing cells read empty, single cells can be
// replaced, and the memory held stays close to the texts' own size.
#include "platform/grid/compact_rows.h"

#include <gtest/gtest.h>

#include <cstdio>

using wf::CompactRows;

namespace {

QString repeated(QStringView piece, int times)
{
    QString s;
    for (int i = 0; i < times; ++i)
        s += piece;
    return s;
}

}  // namespace

TEST(CompactRows, TextsComeBackAsTheyWentIn)
{
    const struct {
        const char* what;
        QStringList cells;
    } cases[] = {
        {"plain", {"1", "0001", "京A10001", "大众朗逸", "LSVAA4180E2000001", "2024-3-5", "100.00", "换油"}},
        {"empty cells between", {"", "x", "", "", "y", ""}},
        {"no cells", {}},
        // 127 bytes fit a one-byte length, 128 need two; 3-byte characters push past 16 KiB.
        {"length edges", {QString(127, QLatin1Char('a')), QString(128, QLatin1Char('b')), repeated(u"车", 6000)}},
        {"outside the BMP, accents", {QStringLiteral("𠀀𠀁"), QStringLiteral("a\u00e9\u4e2d")}},
    };
    CompactRows rows;
    for (const auto& c : cases)
        rows.append(c.cells);
    ASSERT_EQ(rows.size(), int(std::size(cases)));
    for (int r = 0; r < rows.size(); ++r) {
        SCOPED_TRACE(cases[r].what);
        EXPECT_EQ(rows.row_texts(r), cases[r].cells);
        for (int c = 0; c < cases[r].cells.size(); ++c)
            EXPECT_EQ(rows.text(r, c), cases[r].cells[c]);
    }
}

TEST(CompactRows, MissingRowsAndCellsReadEmpty)
{
    CompactRows rows;
    rows.append({u"a", u"b"});
    rows.append_empty(2);
    EXPECT_EQ(rows.size(), 3);
    for (const auto& [row, col] : {std::pair{0, 2}, {0, -1}, {1, 0}, {2, 5}, {3, 0}, {-1, 0}})
        EXPECT_TRUE(rows.text(row, col).isEmpty()) << row << "," << col;
    EXPECT_TRUE(rows.row_texts(1).isEmpty());
}

TEST(CompactRows, ManyRowsAcrossBlocksAndResize)
{
    CompactRows rows;
    constexpr int kRows = 50000;  // a few megabytes: many blocks
    for (int i = 0; i < kRows; ++i) {
        const QString n = QString::number(i);
        rows.append({n, QStringLiteral("京A") + n, QStringView(), QStringLiteral("备注") + n});
    }
    for (int i : {0, 1, 4095, 4096, 33333, kRows - 1}) {
        EXPECT_EQ(rows.text(i, 0), QString::number(i));
        EXPECT_EQ(rows.text(i, 1), QStringLiteral("京A%1").arg(i));
        EXPECT_TRUE(rows.text(i, 2).isEmpty());
        EXPECT_EQ(rows.text(i, 3), QStringLiteral("备注%1").arg(i));
    }
    // About the texts' own size and a pointer a row, not an object per cell: the blocks and the
    // row index each end in at most one partly used huge page (2 MiB).
    EXPECT_LT(rows.bytes_held(), qsizetype(kRows) * 40 + 2 * 2 * 1024 * 1024);

    rows.resize(10);
    EXPECT_EQ(rows.size(), 10);
    EXPECT_EQ(rows.text(9, 1), QStringLiteral("京A9"));
    rows.resize(12);
    EXPECT_TRUE(rows.text(11, 0).isEmpty());
    rows.resize(0);
    EXPECT_TRUE(rows.empty());
    EXPECT_EQ(rows.bytes_held(), 0);
    rows.append({u"again"});
    EXPECT_EQ(rows.text(0, 0), QStringLiteral("again"));
}

// A store past a few megabytes goes on in large blocks of another kind: rows on both sides of
// that change, a row longer than a large block and one that fills most of one read back
// exactly, and the memory held stays near the texts' size.
TEST(CompactRows, LargeStoresGoOnInLargeBlocks)
{
    const QString three_mib = repeated(u"0123456789abcdef", 192 * 1024);
    const QString one_mib = repeated(u"0123456789abcdef", 64 * 1024);
    // Each lone surrogate becomes a three-byte replacement character.
    const QString lone_surrogates(300 * 1024, QChar(0xD800));
    auto row = [](int i) { return QStringList{QString::number(i), QStringLiteral("京A%1 备注").arg(i)}; };
    CompactRows rows;
    constexpr int kRows = 200000;  // about 6 MB of rows
    for (int i = 0; i < kRows; ++i) {
        if (i == 150000)
            rows.append({QStringView(three_mib)});
        else if (i == 150001)
            rows.append({QStringView(one_mib), QStringView(u"after")});
        else if (i == 150002)
            rows.append({QStringView(lone_surrogates)});
        else
            rows.append(row(i));
    }
    EXPECT_EQ(rows.text(150000, 0), three_mib);
    EXPECT_EQ(rows.row_texts(150001), (QStringList{one_mib, "after"}));
    EXPECT_EQ(rows.text(150002, 0), QString(300 * 1024, QChar(0xFFFD)));
    for (int i = 0; i < kRows; ++i) {
        if (i >= 150000 && i <= 150002) continue;
        ASSERT_EQ(rows.row_texts(i), row(i)) << i;
    }
    EXPECT_LT(rows.bytes_held(), qsizetype(kRows) * 40 + 4 * 1024 * 1024 + 3 * 1024 * 1024);
    rows.clear();
    EXPECT_EQ(rows.bytes_held(), 0);
}

// The row index starts on the heap and moves into mappings of its own as it grows: every row
// keeps its texts through each move, also rows without texts added in between, and a store moved
// into another keeps them too.
TEST(CompactRows, RowIndexKeepsEveryRowAsItGrows)
{
    constexpr int kRows = 700000;  // an index of 5.6 MB: past two growths of its mapping
    CompactRows rows;
    char number[16];
    for (int i = 0; i < kRows; ++i) {
        if (i % 100000 == 99999) {
            rows.append_empty(1);
            continue;
        }
        const int size = std::snprintf(number, sizeof number, "%d", i);
        rows.append_utf8({QByteArrayView(number, size)});
    }
    CompactRows moved(std::move(rows));
    EXPECT_TRUE(rows.empty());
    ASSERT_EQ(moved.size(), kRows);
    for (int i = 0; i < kRows; ++i) {
        const QByteArrayView cell = moved.utf8(i, 0);
        if (i % 100000 == 99999)
            ASSERT_TRUE(cell.isEmpty()) << i;
        else
            ASSERT_EQ(cell, QByteArray::number(i)) << i;
    }
    moved.resize(kRows + 3);
    EXPECT_TRUE(moved.text(kRows + 2, 0).isEmpty());
    EXPECT_EQ(moved.text(kRows - 2, 0), QString::number(kRows - 2));
}

TEST(CompactRows, SingleCellsAreReplaced)
{
    CompactRows rows;
    rows.append({u"1", u"a", u"b"});
    rows.append_empty(1);
    rows.set_text(0, 1, QStringLiteral("总计"));
    rows.set_text(1, 3, QStringLiteral("d"));  // past the cells a row had: it grows
    rows.set_text(1, 5, QString());             // an empty text past them: nothing to keep
    rows.set_text(5, 0, QStringLiteral("x"));   // outside the rows: ignored
    EXPECT_EQ(rows.row_texts(0), (QStringList{"1", "总计", "b"}));
    EXPECT_EQ(rows.row_texts(1), (QStringList{"", "", "", "d"}));
    EXPECT_EQ(rows.size(), 2);

    rows.set_row(1, {QStringLiteral("p"), QStringLiteral("q")});
    EXPECT_EQ(rows.row_texts(1), (QStringList{"p", "q"}));
    EXPECT_EQ(rows.utf8(1, 1), QByteArrayView("q"));
}

// Rows given as UTF-8 bytes read back as the same texts as rows given as QStrings.
TEST(CompactRows, Utf8RowsReadAsTexts)
{
    const QStringList cells = {"1", "", "京A10001", QString(200, QLatin1Char('x')), QStringLiteral("𠀀é"), ""};
    QList<QByteArray> bytes;
    for (const QString& c : cells)
        bytes << c.toUtf8();
    CompactRows rows;
    rows.append(cells);
    rows.append_utf8({bytes[0], bytes[1], bytes[2], bytes[3], bytes[4], bytes[5]});
    rows.append_utf8({});
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows.row_texts(1), rows.row_texts(0));
    for (int c = 0; c < cells.size(); ++c) {
        EXPECT_EQ(rows.text(1, c), cells[c]) << c;
        EXPECT_EQ(rows.utf8(1, c).toByteArray(), bytes[c]) << c;
    }
    EXPECT_EQ(rows.text(1, 6), QString());
    EXPECT_TRUE(rows.row_texts(2).isEmpty());
}

// A row longer than a block (a cell of several hundred KiB, as a database edited by another
// program can hold) is stored whole in a block of its own: it reads back exactly, and the rows
// before and after it, in the same blocks or new ones, are untouched. So is a row rewritten
// to such a length, and a long row given as UTF-8 bytes.
TEST(CompactRows, RowsLongerThanABlock)
{
    const QString long_latin = repeated(u"0123456789abcdef", 20 * 1024);  // 320 KiB
    const QString long_chinese = repeated(u"车牌备注", 100 * 1024);         // 1.2 MB as UTF-8
    const QByteArray long_bytes = repeated(u"维修𠀀", 50 * 1024).toUtf8();     // 500 KiB, 4-byte ones
    auto neighbour = [](int i) {
        return QStringList{QString::number(i), QStringLiteral("京A%1").arg(i), QStringLiteral("备注%1").arg(i)};
    };
    CompactRows rows;
    // Enough small rows first that the current block is half full when the long row comes.
    for (int i = 0; i < 3000; ++i)
        rows.append(neighbour(i));
    rows.append({QStringView(u"before"), QStringView(long_latin), QStringView(u"after")});
    rows.append(neighbour(3001));
    rows.append({QStringView(long_chinese)});
    rows.append_utf8({QByteArrayView("x"), QByteArrayView(long_bytes), QByteArrayView()});
    for (int i = 3004; i < 6000; ++i)
        rows.append(neighbour(i));
    rows.set_text(10, 2, long_chinese);  // a small row rewritten past a block

    ASSERT_EQ(rows.size(), 6000);
    EXPECT_EQ(rows.row_texts(3000), (QStringList{"before", long_latin, "after"}));
    EXPECT_EQ(rows.text(3002, 0), long_chinese);
    EXPECT_EQ(rows.utf8(3003, 1).toByteArray(), long_bytes);
    EXPECT_EQ(rows.text(3003, 1), QString::fromUtf8(long_bytes));
    EXPECT_EQ(rows.row_texts(3003), (QStringList{"x", QString::fromUtf8(long_bytes), ""}));
    EXPECT_EQ(rows.row_texts(10), (QStringList{"10", "京A10", long_chinese}));
    for (int i = 0; i < 6000; ++i) {
        if (i == 10 || (i >= 3000 && i <= 3003 && i != 3001)) continue;
        ASSERT_EQ(rows.row_texts(i), neighbour(i)) << i;
    }
}
