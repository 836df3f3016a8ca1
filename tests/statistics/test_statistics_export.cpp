// The statistics sheet without its window: the cached results of its formulas, read back by an
// independent reader as a spreadsheet program that does not recalculate shows them.
#include "app/statistics/statistics_export.h"
#include "platform/xlsx/xlsx.h"
#include "tests/platform/xlsx/xlsx_read_back.h"

#include <gtest/gtest.h>

#include <QJsonObject>
#include <QTemporaryDir>

namespace {

// Holds the read-back "cells" object, keyed by references such as "G4". cell() gives an empty
// object for a reference the sheet lacks, so checks on such a cell read as empty text or 0.
struct Sheet {
    QJsonObject cells;
    QJsonObject cell(const QString& ref) const { return cells[ref].toObject(); }
};

// Writes the sheet for orders whose amounts (grid column 6) are given, and reads it back.
Sheet sheet_for(const QStringList& amounts)
{
    // The directory and the file in it are removed when sheet_for returns. The read-back below
    // happens before that, so the returned cells no longer need the file.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("统计.xlsx"));
    wf::XlsxWorkbook book(path);
    wf::write_statistics_sheet(book, QStringLiteral("顺达修理厂"), QStringLiteral("NULL"), int(amounts.size()),
                               [&](int k, int column) {
                                   // k counts orders from 1, hence amounts[k - 1]. Every other
                                   // grid column gets placeholder text such as "c3", so only
                                   // column 6 carries numbers into the sheet.
                                   return column == 6 ? amounts[k - 1] : QStringLiteral("c%1").arg(column);
                               });
    // An empty error text means the save worked. A failed save is reported but the test goes on,
    // so the read-back below shows what is left.
    const QString error = book.save();
    EXPECT_EQ(error, QString());
    QString read_error;
    const QJsonObject wb = wf::test::read_back_xlsx(path, &read_error);
    EXPECT_FALSE(wb.isEmpty()) << read_error.toStdString();
    return {wb["cells"].toObject()};
}

TEST(StatisticsSheet, FormulasCarryTheValuesTheyCompute)
{
    // Each case lists the amounts as the grid gives them as text, the profit each order row is
    // expected to cache, and the expected cached totals.
    const struct {
        const char* what;
        QStringList amounts;
        QList<double> profits;  // I of each order row
        double totals[3];       // G, H, I of the total row
    } cases[] = {
        {"no orders", {}, {}, {0, 0, 0}},
        {"amounts as the grid shows them",
         {QStringLiteral("100.00"), QStringLiteral("50.50"), QStringLiteral("0.00"), QStringLiteral("12345678.91")},
         {100, 50.5, 0, 12345678.91},
         {100 + 50.5 + 0 + 12345678.91, 0, 100 + 50.5 + 0 + 12345678.91}},
        // A refund: the negative amount is a number, which SUM adds as G-H reads it.
        {"a negative amount", {QStringLiteral("100.00"), QStringLiteral("-20.00")}, {100, -20}, {80, 0, 80}},
        {"only refunds", {QStringLiteral("-0.50"), QStringLiteral("-1234.56")}, {-0.5, -1234.56}, {-1235.06, 0, -1235.06}},
        {"an empty amount", {QStringLiteral("30.25"), QString()}, {30.25, 0}, {30.25, 0, 30.25}},
    };
    for (const auto& c : cases) {
        const Sheet s = sheet_for(c.amounts);
        const int n = int(c.amounts.size());
        for (int k = 1; k <= n; ++k) {
            // Order k lands on sheet row k + 3. The first order is in row 4, and with 4 orders
            // rows 4 to 7 are filled.
            const QJsonObject g = s.cell(QStringLiteral("G%1").arg(k + 3));
            // An empty amount is not checked as a number cell, yet its profit row still caches 0,
            // as the "an empty amount" case expects.
            if (!c.amounts[k - 1].isEmpty()) {
                EXPECT_EQ(g["type"].toString(), QStringLiteral("n")) << c.what << " row " << k;
                EXPECT_DOUBLE_EQ(g["value"].toDouble(), c.amounts[k - 1].toDouble()) << c.what << " row " << k;
            }
            const QJsonObject i = s.cell(QStringLiteral("I%1").arg(k + 3));
            // The profit cell keeps its formula, e.g. "=G4-H4" for row 4, beside a cached value
            // computed as a spreadsheet would.
            EXPECT_EQ(i["value"].toString(), QStringLiteral("=G%1-H%1").arg(k + 3)) << c.what;
            EXPECT_DOUBLE_EQ(i["cached"].toDouble(), c.profits[k - 1]) << c.what << " row " << k;
        }
        // The total row follows the last order row. With no orders it is row 4, and its sums run
        // over the empty range G4:G3, which must cache 0.
        const int total = n + 4;
        EXPECT_EQ(s.cell(QStringLiteral("A%1").arg(total))["value"].toString(), QStringLiteral("总计")) << c.what;
        for (int t = 0; t < 3; ++t) {
            const QString column(QChar('G' + t));
            const QJsonObject cell = s.cell(column + QString::number(total));
            EXPECT_EQ(cell["value"].toString(), QStringLiteral("=SUM(%1%2:%1%3)").arg(column).arg(4).arg(n + 3))
                << c.what;
            // The total must cache a number, not text, so a spreadsheet program that does not
            // recalculate shows a figure.
            EXPECT_TRUE(cell["cached"].isDouble()) << c.what << " " << column.toStdString();
            EXPECT_DOUBLE_EQ(cell["cached"].toDouble(), c.totals[t]) << c.what << " " << column.toStdString();
        }
    }
}

TEST(StatisticsSheet, AnAmountThatIsNoNumberShowsTheErrorASpreadsheetWould)
{
    // "abc" is stored as text in G5.
    const Sheet s = sheet_for({QStringLiteral("100.00"), QStringLiteral("abc")});
    EXPECT_DOUBLE_EQ(s.cell(QStringLiteral("I4"))["cached"].toDouble(), 100);
    // G5-H5 subtracts with text, so the cached result is the error a spreadsheet shows.
    EXPECT_EQ(s.cell(QStringLiteral("I5"))["cached"].toString(), QStringLiteral("#VALUE!"));
    EXPECT_DOUBLE_EQ(s.cell(QStringLiteral("G6"))["cached"].toDouble(), 100);  // SUM passes text over
    // The error in I5 lies inside the range of SUM(I4:I5), and the sum passes it on instead of
    // skipping it.
    EXPECT_EQ(s.cell(QStringLiteral("I6"))["cached"].toString(), QStringLiteral("#VALUE!"));
}

}  // namespace
