// ListGrid: the windows' row and column numbers over rows held as data, cell colours (single
// cells and column bands), fonts, alignment and merges, what goes when rows go, the current
// cell and double click, the row highlight, column widths in position.ini, and that the grid
// draws what it holds.
#include "platform/grid/list_grid.h"

#include "common/ini.h"
#include "common/run_directory.h"
#include "platform/grid/data_grid.h"
#include "tests/support/test_run_dir.h"

#include <QHeaderView>
#include <QSignalSpy>
#include <QTest>

using namespace wf;
using wf::test::TestRunDir;

namespace {

const QColor kGreen(0, 255, 0);
const QColor kHeader(216, 226, 226);

QRect cell_rect(ListGrid& grid, int row, int col) { return grid.visualRect(grid.model()->index(row - 1, col)); }

CompactRows numbered_rows(int n, int cols)
{
    CompactRows rows;
    for (int r = 1; r <= n; ++r) {
        QStringList cells;
        for (int c = 0; c < cols; ++c)
            cells << QStringLiteral("%1.%2").arg(r).arg(c);
        rows.append(cells);
    }
    return rows;
}

// A grid as a window sets one up: 4 columns 80 wide, shown.
void lay_out(ListGrid& grid)
{
    grid.resize(500, 300);
    grid.set_col_count(4);
    for (int c = 0; c < 4; ++c) {
        grid.set_col_width(c, 80);
        grid.set_text(0, c, QStringLiteral("列%1").arg(c));
    }
    grid.show();
    grid.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&grid));
}

}  // namespace

class ListGridTest : public QObject {
    Q_OBJECT

private slots:
    void rows_count_the_header_row()
    {
        ListGrid grid;
        QCOMPARE(grid.row_count(), 1);
        grid.set_col_count(3);
        grid.set_row_count(4);
        QCOMPARE(grid.row_count(), 4);
        QCOMPARE(grid.model()->rowCount(), 3);
        QCOMPARE(grid.col_count(), 3);
        grid.set_text(0, 1, QStringLiteral("车牌号码"));
        grid.set_text(2, 1, QStringLiteral("京A1"));
        QCOMPARE(grid.text(0, 1), QStringLiteral("车牌号码"));
        QCOMPARE(grid.model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("车牌号码"));
        // Header cells without a title stay empty, not Qt's numbers.
        QCOMPARE(grid.model()->headerData(0, Qt::Horizontal).toString(), QString());
        QCOMPARE(grid.text(2, 1), QStringLiteral("京A1"));
        QCOMPARE(grid.model()->index(1, 1).data().toString(), QStringLiteral("京A1"));
        // Outside the grid: ignored and empty.
        grid.set_text(4, 0, QStringLiteral("x"));
        grid.set_text(1, 3, QStringLiteral("x"));
        grid.set_background(9, 0, kGreen);
        QCOMPARE(grid.text(4, 0), QString());
        QCOMPARE(grid.text(-1, 0), QString());
        QCOMPARE(grid.background(9, 0), QColor());
        grid.set_row_count(0);  // the header row always stays
        QCOMPARE(grid.row_count(), 1);
        QCOMPARE(grid.text(0, 1), QStringLiteral("车牌号码"));
        QVERIFY(!(grid.model()->flags(grid.model()->index(0, 0)) & Qt::ItemIsEditable));
    }

    void rows_given_at_once()
    {
        ListGrid grid;
        grid.set_col_count(3);
        QSignalSpy resets(grid.model(), &QAbstractItemModel::modelReset);
        grid.set_rows(numbered_rows(1000, 3));
        QCOMPARE(resets.count(), 1);
        QCOMPARE(grid.row_count(), 1001);
        QCOMPARE(grid.text(1, 0), QStringLiteral("1.0"));
        QCOMPARE(grid.text(1000, 2), QStringLiteral("1000.2"));
        QCOMPARE(grid.rows().size(), 1000);
        grid.set_text(1000, 2, QStringLiteral("总计"));
        QCOMPARE(grid.text(1000, 2), QStringLiteral("总计"));
        QCOMPARE(grid.text(1000, 1), QStringLiteral("1000.1"));
        // A column's total by the text rules: "1.2" + "2.2" + "3.2".
        QCOMPARE(grid.column_total(2, 1, 3), 6.6);
        QCOMPARE(grid.column_total(2, -5, 0), 0.0);
    }

    // A cell longer than a block of the row store (a remark of 280 KiB written by another
    // program) is shown whole by the model and drawn without harm to the rows around it.
    void cell_longer_than_a_block()
    {
        ListGrid grid;
        lay_out(grid);
        QString remark;
        for (int i = 0; i < 40 * 1024; ++i)  // 280 KiB as UTF-8
            remark += QStringLiteral("备注%1").arg(i % 10);
        CompactRows rows = numbered_rows(2, 4);
        rows.append({QStringView(u"3.0"), QStringView(remark), QStringView(u"3.2"), QStringView(u"3.3")});
        rows.append({QStringView(u"4.0"), QStringView(u"4.1"), QStringView(u"4.2"), QStringView(u"4.3")});
        grid.set_rows(std::move(rows));
        QCOMPARE(grid.row_count(), 5);
        QCOMPARE(grid.text(3, 1), remark);
        QCOMPARE(grid.model()->index(2, 1).data().toString(), remark);
        QCOMPARE(grid.text(2, 1), QStringLiteral("2.1"));
        QCOMPARE(grid.text(3, 2), QStringLiteral("3.2"));
        QCOMPARE(grid.text(4, 1), QStringLiteral("4.1"));
        QVERIFY(!grid.grab().isNull());  // drawn, the long cell elided in its 80 pixels
    }

    // What is set on cells belongs to their rows: emptied or replaced rows lose it, the header
    // keeps its own.
    void colours_fonts_and_merges_go_with_their_rows()
    {
        ListGrid grid;
        grid.set_col_count(8);
        grid.set_background(0, 2, kHeader);
        QFont bold;
        bold.setBold(true);
        grid.set_cell_font(0, 3, bold);
        grid.set_rows(numbered_rows(5, 8));
        grid.set_column_background(6, 1, 5, kGreen);
        grid.set_background(2, 6, QColor());  // a cell's own "none" goes before the band
        grid.set_background(3, 1, Qt::blue);
        grid.set_cell_font(3, 1, bold);
        grid.set_column_alignment(6, Qt::AlignRight | Qt::AlignVCenter);
        grid.merge_cells(5, 1, 5);

        QCOMPARE(grid.background(1, 6), kGreen);
        QCOMPARE(grid.background(5, 6), kGreen);
        QCOMPARE(grid.background(2, 6), QColor());
        QCOMPARE(grid.background(1, 5), QColor());
        QCOMPARE(grid.model()->index(0, 6).data(Qt::BackgroundRole).value<QBrush>().color(), kGreen);
        QVERIFY(!grid.model()->index(0, 5).data(Qt::BackgroundRole).isValid());
        QCOMPARE(grid.background(3, 1), QColor(Qt::blue));
        QVERIFY(grid.cell_font(3, 1).bold());
        QVERIFY(!grid.cell_font(3, 2).bold());
        QVERIFY(grid.cell_font(0, 3).bold());
        QCOMPARE(grid.background(0, 2), kHeader);
        QCOMPARE(grid.model()->headerData(2, Qt::Horizontal, Qt::BackgroundRole).value<QBrush>().color(), kHeader);
        QCOMPARE(grid.model()->index(4, 6).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));
        QVERIFY(!grid.model()->index(4, 5).data(Qt::TextAlignmentRole).isValid());
        QCOMPARE(grid.columnSpan(4, 1), 5);
        // A band set after a cell's own colour covers it.
        grid.set_column_background(1, 3, 3, kGreen);
        QCOMPARE(grid.background(3, 1), kGreen);

        // Fewer rows: the rows that go take their merge, band part and colours with them.
        grid.set_row_count(4);
        QCOMPARE(grid.columnSpan(4, 1), 1);
        grid.set_row_count(6);
        QCOMPARE(grid.background(3, 6), kGreen);
        QCOMPARE(grid.background(4, 6), QColor());
        QCOMPARE(grid.text(4, 0), QString());
        QCOMPARE(grid.text(3, 0), QStringLiteral("3.0"));

        // Emptied: nothing of the data rows is left; the header keeps its colour and font.
        grid.merge_cells(4, 1, 5);
        grid.set_row_count(1);
        grid.set_rows(numbered_rows(5, 8));
        QCOMPARE(grid.background(1, 6), QColor());
        QCOMPARE(grid.background(3, 1), QColor());
        QVERIFY(!grid.cell_font(3, 1).bold());
        QCOMPARE(grid.columnSpan(3, 1), 1);
        QCOMPARE(grid.background(0, 2), kHeader);
        QVERIFY(grid.cell_font(0, 3).bold());

        // Replaced rows lose them too.
        grid.set_background(2, 2, kGreen);
        grid.merge_cells(2, 1, 3);
        grid.set_rows(numbered_rows(3, 8));
        QCOMPARE(grid.background(2, 2), QColor());
        QCOMPARE(grid.columnSpan(1, 1), 1);
    }

    void current_cell_and_double_click()
    {
        ListGrid grid;
        lay_out(grid);
        grid.set_rows(numbered_rows(5, 4));
        QSignalSpy moved(&grid, &ListGrid::current_cell_moved);
        QSignalSpy doubled(&grid, &ListGrid::cell_double_clicked);
        // Getting the focus picks no cell.
        grid.setFocus();
        QCOMPARE(grid.current_row(), -1);
        QCOMPARE(grid.current_col(), -1);
        QVERIFY(moved.isEmpty());

        grid.set_current_cell(0, 1);  // the header row is never current
        grid.set_current_cell(6, 1);
        QCOMPARE(grid.current_row(), -1);
        grid.set_current_cell(3, 2);
        QCOMPARE(grid.current_row(), 3);
        QCOMPARE(grid.current_col(), 2);
        QCOMPARE(moved.takeLast(), (QList<QVariant>{3, 2}));

        const QPoint at = cell_rect(grid, 4, 1).center();
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(grid.current_row(), 4);
        QCOMPARE(doubled.count(), 1);
        QCOMPARE(doubled.takeFirst(), (QList<QVariant>{4, 1}));
        // On the header: nothing.
        QTest::mouseDClick(grid.horizontalHeader()->viewport(), Qt::LeftButton, {}, QPoint(10, 5));
        QVERIFY(doubled.isEmpty());

        // Emptied or refilled: no cell is current, and the windows hear of it.
        moved.clear();
        grid.set_row_count(1);
        QCOMPARE(grid.current_row(), -1);
        QCOMPARE(moved.takeLast(), (QList<QVariant>{-1, -1}));
        grid.set_rows(numbered_rows(5, 4));
        grid.set_current_cell(2, 0);
        moved.clear();
        grid.set_rows(numbered_rows(5, 4));
        QCOMPARE(grid.current_row(), -1);
        QCOMPARE(moved.takeLast(), (QList<QVariant>{-1, -1}));
    }

    // The highlight is a cell colour on columns 1 .. n - 1, shown on the screen as such.
    void row_highlight_is_drawn()
    {
        ListGrid grid;
        lay_out(grid);
        grid.setSelectionMode(QAbstractItemView::NoSelection);
        grid.set_rows(numbered_rows(3, 4));
        grid.set_column_background(3, 1, 3, kGreen);
        highlight_grid_row(&grid, 2);
        for (int c = 1; c < 4; ++c)
            QCOMPARE(grid.background(2, c), kGridHighlightColour);
        QCOMPARE(grid.background(2, 0), QColor());
        QCOMPARE(grid.background(1, 3), kGreen);
        QTest::qWait(10);
        const QImage shown = grid.viewport()->grab().toImage();
        QCOMPARE(QColor(shown.pixel(cell_rect(grid, 2, 1).topLeft() + QPoint(3, 3))), kGridHighlightColour);
        QCOMPARE(QColor(shown.pixel(cell_rect(grid, 1, 3).topLeft() + QPoint(3, 3))), kGreen);
        paint_grid_row(&grid, 2);
        QCOMPARE(grid.background(2, 1), kGridRowColour);
        paint_grid_row(&grid, 0);  // the header is never painted back
        highlight_grid_row(&grid, 7);
        paint_grid_row(static_cast<ListGrid*>(nullptr), 1);
        QCOMPARE(grid.background(0, 1), QColor());
    }

    void heights_and_widths()
    {
        TestRunDir run(TestRunDir::Options::without_files());
        const QString ini = run_path("position.ini");
        QVERIFY(ini_write_string(ini, "grd9", "1", "66"));
        QVERIFY(ini_write_string(ini, "grd9", "3", "abc"));  // read as a number: 0
        {
            ListGrid grid;
            grid.set_col_count(4);
            grid.horizontalHeader()->resizeSection(1, 170);  // before set-up: not written
            grid.load_column_widths("grd9", {50, 80, 120, 100});
            QCOMPARE(grid.width_section(), QStringLiteral("grd9"));
            QCOMPARE(grid.col_width(0), 66);
            QCOMPARE(grid.col_width(1), 80);
            QCOMPARE(grid.col_width(2), 0);
            QCOMPARE(grid.col_width(3), 100);
            QCOMPARE(ini_read_string(ini, "grd9", "2"), QString());
            grid.set_col_width(3, 40);  // by the program: not written
            QCOMPARE(ini_read_string(ini, "grd9", "4"), QString());
            grid.horizontalHeader()->resizeSection(3, 180);  // as a drag of the header does
            QCOMPARE(ini_read_string(ini, "grd9", "4"), QStringLiteral("180"));

            grid.set_row_height(24);
            grid.set_rows(numbered_rows(3, 4));
            QCOMPARE(grid.row_height(0), 24);
            QCOMPARE(grid.row_height(1), 24);
            QCOMPARE(grid.row_height(3), 24);
            QCOMPARE(grid.row_height(4), 0);
        }
        ListGrid reopened;
        reopened.set_col_count(4);
        reopened.load_column_widths("grd9", {50, 80, 120, 100});
        QCOMPARE(reopened.col_width(3), 180);
    }
};

QTEST_MAIN(ListGridTest)
#include "qtest_list_grid.moc"
