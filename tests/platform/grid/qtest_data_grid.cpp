// DataGrid: the windows' row and column numbers, cells and their kinds, the current cell, row
// colours and the column widths remembered in position.ini.
#include "platform/grid/data_grid.h"
#include "common/ini.h"
#include "common/run_directory.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/support/test_run_dir.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

using namespace wf;
using wf::test::TestRunDir;

namespace {

// Turns the grid's row numbers into Qt's: row 0 is the header, so data row 1 is Qt's row 0. For
// example, row 2, column 1 asks for Qt's index (1, 1). The rectangle is in viewport coordinates,
// which is where the mouse helpers send their events.
QRect cell_rect(DataGrid& grid, int row, int col)
{
    return grid.visualRect(grid.model()->index(row - 1, col));
}

void click_cell(DataGrid& grid, int row, int col)
{
    // A single click at the centre of the cell makes it current without asking for an edit, as
    // edit_check_runs_only_when_an_edit_starts relies on.
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cell_rect(grid, row, col).center());
}

// The check box of a check cell: drawn at the left of the cell, vertically centred.
QPoint check_box_point(DataGrid& grid, int row, int col)
{
    const QRect r = cell_rect(grid, row, col);
    // Ten pixels in from the left edge lands on the indicator rather than on the text. For a cell
    // whose left edge is at 160, the click goes to x 170 at the cell's middle height.
    return QPoint(r.left() + 10, r.center().y());
}

void double_click_cell(DataGrid& grid, int row, int col)
{
    // A plain click first makes the cell current, then the double click at the same point asks for
    // an editor; the tests look at the focus afterwards to see whether one opened.
    const QPoint at = cell_rect(grid, row, col).center();
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, at);
}

// An editor is open over one of the grid's cells.
bool editing(DataGrid& grid)
{
    // QTableView parents its editors to the viewport, so a focused widget with the viewport as
    // parent means an editor is open; focus on the grid itself, or on nothing, gives false.
    QWidget* focus = QApplication::focusWidget();
    return focus && focus->parentWidget() == grid.viewport();
}

// A grid as a window sets one up: 11 rows (the header and 10 data rows), 8 columns.
void lay_out(DataGrid& grid, int rows = 11, int cols = 8)
{
    // At 900 pixels wide, eight columns of 80 (640 pixels) all lie on screen, so cell_rect gives
    // points that really hit their cells. Key and mouse events need an active window, hence the
    // wait after show.
    grid.resize(900, 500);
    grid.set_col_count(cols);
    grid.set_row_count(rows);
    for (int c = 0; c < cols; ++c)
        grid.set_col_width(c, 80);
    grid.show();
    grid.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&grid));
}

}  // namespace

// QTest runs each private slot as one test, in the order declared; a slot ending in _data supplies
// the rows for the slot of the same name without it.
class DataGridTest : public QObject {
    Q_OBJECT

private slots:
    void rows_count_the_header_row();
    void a_grid_from_a_form_counts_the_same_way();
    void rows_and_columns_added_get_cells_of_their_kind();
    void header_cells_are_row_0_and_start_empty();
    void cell_texts_colours_and_fonts();
    void cells_outside_the_grid_are_ignored();
    void read_only_cells_cannot_be_edited();
    void a_grid_that_is_not_editable();
    void edit_check_runs_only_when_an_edit_starts();
    void a_finished_edit_is_reported();
    void check_columns();
    void drop_down_columns();
    void number_columns_data();
    void number_columns();
    void number_column_editor_formats_the_typed_number();
    void current_cell_and_its_moves();
    void a_click_on_the_header_does_not_move_the_current_cell();
    void row_colours_data();
    void row_colours();
    void row_heights();
    void widths_come_from_position_ini();
    void widths_the_user_changes_are_written_at_once();
    void widths_set_by_the_program_are_not_written();
    void widths_that_cannot_be_written_are_kept_until_they_are();
};

void DataGridTest::rows_count_the_header_row()
{
    DataGrid grid;
    QCOMPARE(grid.row_count(), 1);
    QCOMPARE(grid.col_count(), 0);
    grid.set_col_count(8);
    grid.set_row_count(11);
    QCOMPARE(grid.row_count(), 11);
    // The grid's own count is Qt's count plus one, so 11 here is 10 Qt rows.
    QCOMPARE(grid.rowCount(), 10);  // Qt's own count leaves the header out
    QCOMPARE(grid.col_count(), 8);
    // append_row returns the new row's number in the grid's numbering, which is the count before
    // the call: 11 rows give row 11.
    QCOMPARE(grid.append_row(), 11);
    QCOMPARE(grid.row_count(), 12);
    grid.set_text(11, 0, "last");
    grid.set_text(3, 0, "three");
    // Later rows shift up by one: "three" moves from row 3 to row 2 and "last" from row 11 to row
    // 10.
    grid.remove_row(2);
    QCOMPARE(grid.text(2, 0), QStringLiteral("three"));
    QCOMPARE(grid.text(10, 0), QStringLiteral("last"));
    grid.remove_row(0);  // the header row stays
    grid.remove_row(99);
    QCOMPARE(grid.row_count(), 11);
    // A count below 1 still leaves the header row, and a negative column count leaves no columns.
    grid.set_row_count(0);
    QCOMPARE(grid.row_count(), 1);
    grid.set_row_count(-5);
    QCOMPARE(grid.row_count(), 1);
    grid.set_col_count(-1);
    QCOMPARE(grid.col_count(), 0);
}

// Added rows and columns get cells of their column's kind; the cells already there keep their
// texts and flags (only what is added is filled, so a long list grows in linear time).
void DataGridTest::rows_and_columns_added_get_cells_of_their_kind()
{
    DataGrid grid;
    grid.set_col_count(3);
    grid.set_row_count(3);
    grid.set_check_column(1);
    grid.set_number_column(2, 2);
    grid.set_text(1, 0, QStringLiteral("first"));
    grid.set_read_only(2, 0, true);
    // With 5001 rows there are 5000 data rows. Qt's own insertRow then adds one before them, so
    // the row that held "first" becomes row 2 and the read-only cell becomes row 3. The count is
    // then 5002, which append_row returns before raising it to 5003.
    grid.set_row_count(5001);
    grid.insertRow(0);  // before the rows that are there, as Qt may
    QCOMPARE(grid.append_row(), 5002);
    grid.set_col_count(4);
    QCOMPARE(grid.text(2, 0), QStringLiteral("first"));
    QVERIFY(grid.is_read_only(3, 0));
    // Row 1 is the one Qt inserted, 4 and 2500 came from set_row_count, and 5002 came from
    // append_row; each must have cells in the old columns and in the added column 3, carrying
    // their column's kind: a box in column 1 and right alignment in number column 2.
    for (int row : {1, 4, 2500, 5002}) {
        QVERIFY(grid.item(row - 1, 0) && grid.item(row - 1, 3));
        QVERIFY(!grid.is_read_only(row, 0));
        QCOMPARE(grid.item(row - 1, 1)->data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
        QCOMPARE(grid.item(row - 1, 2)->data(Qt::TextAlignmentRole).toInt(),
                 int(Qt::AlignRight | Qt::AlignVCenter));
    }
    QCOMPARE(grid.model()->headerData(3, Qt::Horizontal).toString(), QString());
}

void DataGridTest::a_grid_from_a_form_counts_the_same_way()
{
    // What uic does for a promoted QTableWidget with 2 rows and 9 columns in the form.
    DataGrid grid;
    // Qt's setRowCount(1) means one data row, so the grid counts two; the header item set through
    // Qt reads as row 0's text.
    grid.setColumnCount(9);
    grid.setRowCount(1);
    grid.setHorizontalHeaderItem(0, new QTableWidgetItem("序号"));
    QCOMPARE(grid.row_count(), 2);
    QCOMPARE(grid.col_count(), 9);
    QCOMPARE(grid.text(0, 0), QStringLiteral("序号"));
    grid.set_text(1, 8, "x");
    // Grid row 1 is Qt row 0, so set_text(1, 8) fills Qt's item (0, 8).
    QCOMPARE(grid.item(0, 8)->text(), QStringLiteral("x"));
    QCOMPARE(grid.model()->headerData(8, Qt::Horizontal).toString(), QString());
}

void DataGridTest::header_cells_are_row_0_and_start_empty()
{
    DataGrid grid;
    grid.set_col_count(3);
    grid.set_row_count(2);
    for (int c = 0; c < 3; ++c)
        QCOMPARE(grid.model()->headerData(c, Qt::Horizontal).toString(), QString());  // not "1", "2"
    grid.set_text(0, 1, "客户编号");
    QCOMPARE(grid.text(0, 1), QStringLiteral("客户编号"));
    // Row 0's text is the column's title in the horizontal header.
    QCOMPARE(grid.model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("客户编号"));
    QCOMPARE(grid.text(1, 1), QString());
    grid.set_background(0, 2, QColor(216, 226, 226));
    // A background given to row 0 goes to the header's BackgroundRole, not to a cell.
    QCOMPARE(grid.model()->headerData(2, Qt::Horizontal, Qt::BackgroundRole).value<QBrush>().color(),
             QColor(216, 226, 226));
    QVERIFY(grid.is_read_only(0, 1));
    grid.set_read_only(0, 1, false);
    // Row 0 stays read-only whatever set_read_only is asked.
    QVERIFY(grid.is_read_only(0, 1));
    grid.set_col_count(5);  // columns added later get empty titles too
    QCOMPARE(grid.model()->headerData(4, Qt::Horizontal).toString(), QString());
}

void DataGridTest::cell_texts_colours_and_fonts()
{
    DataGrid grid;
    grid.set_col_count(3);
    grid.set_row_count(3);
    grid.set_text(2, 1, "粤A12345");
    QCOMPARE(grid.text(2, 1), QStringLiteral("粤A12345"));
    QCOMPARE(grid.item(1, 1)->text(), QStringLiteral("粤A12345"));

    QVERIFY(!grid.background(1, 1).isValid());
    grid.set_background(1, 1, QColor(145, 175, 247));
    QCOMPARE(grid.background(1, 1), QColor(145, 175, 247));
    // An invalid colour clears the background, so background() is invalid again.
    grid.set_background(1, 1, QColor());
    QVERIFY(!grid.background(1, 1).isValid());

    QFont f(QStringLiteral("微软雅黑"));
    f.setPixelSize(20);
    grid.set_cell_font(1, 0, f);
    QCOMPARE(grid.cell_font(1, 0).family(), QStringLiteral("微软雅黑"));
    QCOMPARE(grid.cell_font(1, 0).pixelSize(), 20);
    // A cell without a font of its own reports the grid's font.
    QCOMPARE(grid.cell_font(2, 0), grid.font());  // cells without a font of their own
    grid.set_bold(1, 0, true);
    QVERIFY(grid.cell_font(1, 0).bold());
    // set_bold keeps the family set earlier and only adds the weight; it works on header row 0
    // too.
    QCOMPARE(grid.cell_font(1, 0).family(), QStringLiteral("微软雅黑"));
    grid.set_bold(0, 2, true);
    QVERIFY(grid.cell_font(0, 2).bold());
}

void DataGridTest::cells_outside_the_grid_are_ignored()
{
    DataGrid grid;
    grid.set_col_count(2);
    grid.set_row_count(2);
    // Each pair lies outside: row -1, row 2 of a 2-row grid, column -1, column 2 of 2 columns, a
    // header cell past the last column, and a far cell. Every setter must do nothing and every
    // getter must give an empty or false answer.
    const QList<QPair<int, int>> outside = {{-1, 0}, {2, 0}, {1, -1}, {1, 2}, {0, 2}, {100, 100}};
    for (const auto& [r, c] : outside) {
        grid.set_text(r, c, "x");
        grid.set_background(r, c, Qt::red);
        grid.set_bold(r, c, true);
        grid.set_read_only(r, c, true);
        grid.set_checked(r, c, true);
        QCOMPARE(grid.text(r, c), QString());
        QVERIFY(!grid.background(r, c).isValid());
        QVERIFY(!grid.is_read_only(r, c));
        QVERIFY(!grid.is_checked(r, c));
    }
    // Writing outside the grid does not grow it.
    QCOMPARE(grid.row_count(), 2);
    QCOMPARE(grid.col_count(), 2);
}

void DataGridTest::read_only_cells_cannot_be_edited()
{
    DataGrid grid;
    lay_out(grid, 3, 3);
    grid.set_read_only(1, 1, true);
    QVERIFY(grid.is_read_only(1, 1));
    QVERIFY(!grid.is_read_only(1, 2));
    double_click_cell(grid, 1, 1);
    QVERIFY(!editing(grid));
    double_click_cell(grid, 1, 2);
    QVERIFY(editing(grid));
    // Escape closes the editor of (1, 2) so that the next double click starts from no editor and
    // editing() speaks only of that cell.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    // A cell keeps its read-only state when its column changes kind.
    grid.set_number_column(1, 2);
    // Column 1 has become a number column, yet cell (1, 1) keeps its read-only flag.
    QVERIFY(grid.is_read_only(1, 1));
    grid.set_read_only(1, 1, false);
    double_click_cell(grid, 1, 1);
    QVERIFY(editing(grid));
}

void DataGridTest::a_grid_that_is_not_editable()
{
    DataGrid grid;
    lay_out(grid, 3, 3);
    grid.set_check_column(2);
    grid.set_editable(false);
    QVERIFY(!grid.is_editable());
    double_click_cell(grid, 1, 1);
    QVERIFY(!editing(grid));
    grid.set_current_cell(1, 1);
    // Typing, Space on the check column and a click on its box all leave the cells unchanged while
    // the grid is not editable.
    QTest::keyClicks(&grid, "abc");
    QCOMPARE(grid.text(1, 1), QString());
    QTest::keyClick(&grid, Qt::Key_Right);
    QTest::keyClick(&grid, Qt::Key_Space);
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, check_box_point(grid, 1, 2));
    QVERIFY(!grid.is_checked(1, 2));
    grid.set_editable(true);
    double_click_cell(grid, 1, 1);
    QVERIFY(editing(grid));
}

void DataGridTest::edit_check_runs_only_when_an_edit_starts()
{
    DataGrid grid;
    lay_out(grid, 3, 3);
    QList<QPair<int, int>> asked;
    // The check receives the grid's row and column and returns whether the edit may start; here
    // every cell of column 0 is refused.
    grid.set_edit_check([&](int row, int col) {
        asked.append({row, col});
        return col != 0;
    });
    click_cell(grid, 1, 0);
    click_cell(grid, 2, 1);
    QVERIFY(asked.isEmpty());  // moving around starts no edit
    double_click_cell(grid, 1, 0);
    QVERIFY(!editing(grid));
    // A refused check keeps the editor closed, and the cell it was asked about is the one
    // double-clicked.
    QCOMPARE(asked.last(), qMakePair(1, 0));
    double_click_cell(grid, 2, 1);
    QVERIFY(editing(grid));
    QCOMPARE(asked.last(), qMakePair(2, 1));
    grid.set_read_only(1, 2, true);
    asked.clear();
    // Escape closes the editor of (2, 1) before the read-only cell is tried.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    double_click_cell(grid, 1, 2);
    QVERIFY(asked.isEmpty());  // a read-only cell never starts an edit
}

void DataGridTest::a_finished_edit_is_reported()
{
    DataGrid grid;
    lay_out(grid, 3, 3);
    // cell_edited carries the row and column in the grid's numbering.
    QSignalSpy edited(&grid, &DataGrid::cell_edited);
    double_click_cell(grid, 2, 1);
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    QVERIFY(editor);
    editor->setText("机油");
    QTest::keyClick(editor, Qt::Key_Return);
    // QTRY_COMPARE waits through the event loop, since the editor's text reaches the cell only
    // once the commit has been handled.
    QTRY_COMPARE(grid.text(2, 1), QStringLiteral("机油"));
    QCOMPARE(edited.size(), 1);
    QCOMPARE(edited[0], QVariantList({2, 1}));

    // Leaving the cell with the mouse reports the cell that was edited, not the new one.
    double_click_cell(grid, 1, 2);
    editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    QVERIFY(editor);
    editor->setText("x");
    // Clicking another cell commits the open editor: its text is written and the signal names (1,
    // 2), not (2, 0).
    click_cell(grid, 2, 0);
    QCOMPARE(grid.text(1, 2), QStringLiteral("x"));
    QCOMPARE(edited.size(), 2);
    QCOMPARE(edited[1], QVariantList({1, 2}));
}

void DataGridTest::check_columns()
{
    DataGrid grid;
    lay_out(grid, 3, 3);
    grid.set_check_column(2);
    QCOMPARE(grid.column_kind(2), DataGrid::ColumnKind::check);
    QVERIFY(!grid.is_checked(1, 2));
    // Every cell of a check column gets an unchecked CheckStateRole, so a box shows even before
    // anything is ticked.
    QCOMPARE(grid.item(0, 2)->data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));  // a box shows
    grid.set_checked(1, 2, true);
    QVERIFY(grid.is_checked(1, 2));
    QCOMPARE(grid.append_row(), 3);
    // A row appended later gets the box too.
    QCOMPARE(grid.item(2, 2)->data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    grid.set_checked(1, 1, true);  // not a check column
    QVERIFY(!grid.is_checked(1, 1));

    QSignalSpy edited(&grid, &DataGrid::cell_edited);
    grid.set_current_cell(2, 2);
    // Space on a current check cell toggles it and reports the edit like a finished text edit.
    QTest::keyClick(&grid, Qt::Key_Space);
    QVERIFY(grid.is_checked(2, 2));
    QCOMPARE(edited.size(), 1);
    QCOMPARE(edited[0], QVariantList({2, 2}));

    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, check_box_point(grid, 1, 2));
    QVERIFY(!grid.is_checked(1, 2));  // the click on the ticked box of row 1 clears it
    QCOMPARE(edited.size(), 2);

    // Read-only check cells ignore both Space and a click on the box, so the edit count stays at
    // 2.
    grid.set_read_only(3, 2, true);
    grid.set_current_cell(3, 2);
    QTest::keyClick(&grid, Qt::Key_Space);
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, check_box_point(grid, 3, 2));
    QVERIFY(!grid.is_checked(3, 2));
    QCOMPARE(edited.size(), 2);

    grid.set_text_column(2);
    // Turning the column back to text removes the check state, and with it the box.
    QVERIFY(!grid.item(0, 2)->data(Qt::CheckStateRole).isValid());
}

void DataGridTest::drop_down_columns()
{
    DataGrid grid;
    lay_out(grid, 3, 8);
    const QStringList items = {"未支付", "微信", "支付宝", "现金", "银行转账", "其他"};
    grid.set_drop_down_column(6, items);
    QCOMPARE(grid.drop_down_items(6), items);
    grid.set_text(1, 6, "不在列表");  // the program may write any text
    QCOMPARE(grid.text(1, 6), QStringLiteral("不在列表"));
    grid.set_text(2, 6, "现金");

    // The combo box opened by the double click lists the column's six items with the cell's text
    // already chosen; choosing index 1 and pressing Return writes "微信" and reports one edit.
    QSignalSpy edited(&grid, &DataGrid::cell_edited);
    double_click_cell(grid, 2, 6);
    QComboBox* combo = grid.findChild<QComboBox*>();
    QVERIFY(combo);
    QCOMPARE(combo->count(), 6);
    QCOMPARE(combo->currentText(), QStringLiteral("现金"));
    combo->setCurrentIndex(1);
    QTest::keyClick(combo, Qt::Key_Return);
    QTRY_COMPARE(grid.text(2, 6), QStringLiteral("微信"));
    QCOMPARE(edited.size(), 1);
}

void DataGridTest::number_columns_data()
{
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("shown");
    // A number shows with the column's decimals. Zero, empty and unparsable text all show as
    // empty. Leading digits count, so "35元" gives 35.00. With no decimals, 7.6 rounds to 8.
    QTest::newRow("two decimals") << 2 << "12.5" << "12.50";
    QTest::newRow("rounded") << 2 << "3.14159" << "3.14";
    QTest::newRow("negative") << 2 << "-3" << "-3.00";
    QTest::newRow("zero") << 2 << "0" << "";
    QTest::newRow("zero with decimals") << 2 << "0.00" << "";
    QTest::newRow("empty") << 2 << "" << "";
    QTest::newRow("not a number") << 2 << "abc" << "";
    QTest::newRow("leading number") << 2 << "35元" << "35.00";
    QTest::newRow("no decimals") << 0 << "7.6" << "8";
}

void DataGridTest::number_columns()
{
    QFETCH(int, decimals);
    QFETCH(QString, given);
    QFETCH(QString, shown);
    DataGrid grid;
    grid.set_col_count(6);
    grid.set_row_count(3);
    // Making the column a number column reformats the text already in it, as well as later writes.
    grid.set_text(2, 5, given);  // written before the column becomes a number column
    grid.set_number_column(5, decimals);
    QCOMPARE(grid.column_kind(5), DataGrid::ColumnKind::number);
    QCOMPARE(grid.number_decimals(5), decimals);
    QCOMPARE(grid.text(2, 5), shown);
    grid.set_text(1, 5, given);
    QCOMPARE(grid.text(1, 5), shown);
    // Row 0 is the header and keeps its text as written.
    grid.set_text(0, 5, "消费金额");  // the header is no number
    QCOMPARE(grid.text(0, 5), QStringLiteral("消费金额"));
}

void DataGridTest::number_column_editor_formats_the_typed_number()
{
    DataGrid grid;
    lay_out(grid, 3, 6);
    grid.set_number_column(5, 2);
    double_click_cell(grid, 1, 5);
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    QVERIFY(editor);
    QTest::keyClicks(editor, "7.5x");
    // The number editor refuses the letter as it is typed, leaving "7.5", which the commit then
    // formats with two decimals.
    QCOMPARE(editor->text(), QStringLiteral("7.5"));  // no letters
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_COMPARE(grid.text(1, 5), QStringLiteral("7.50"));
}

void DataGridTest::current_cell_and_its_moves()
{
    DataGrid grid;
    QSignalSpy moved(&grid, &DataGrid::current_cell_moved);
    // Showing and focusing the grid does not make any cell current, so the current row and column
    // stay -1 and no move is signalled.
    lay_out(grid, 4, 3);  // shown and focused: still no current cell
    grid.setFocus(Qt::TabFocusReason);
    QCOMPARE(grid.current_row(), -1);
    QCOMPARE(grid.current_col(), -1);
    QCOMPARE(moved.size(), 0);
    grid.set_current_cell(2, 1);
    QCOMPARE(grid.current_row(), 2);
    QCOMPARE(grid.current_col(), 1);
    QCOMPARE(moved.size(), 1);
    QCOMPARE(moved.last(), QVariantList({2, 1}));
    grid.set_current_cell(2, 2);  // a move within the row is a move too
    QCOMPARE(moved.last(), QVariantList({2, 2}));
    // All five are refused: row 0 is the header, row 4 is past a 4-row grid, column 3 is past 3
    // columns, and the others are negative. The count stays at 2 and the current row at 2.
    for (const auto& [r, c] : QList<QPair<int, int>>{{0, 1}, {-1, 0}, {4, 0}, {1, 3}, {1, -1}})
        grid.set_current_cell(r, c);
    QCOMPARE(moved.size(), 2);
    QCOMPARE(grid.current_row(), 2);
    click_cell(grid, 3, 0);
    QCOMPARE(moved.last(), QVariantList({3, 0}));
    QTest::keyClick(&grid, Qt::Key_Up);
    QCOMPARE(moved.last(), QVariantList({2, 0}));
    // With only the header left, the current cell becomes (-1, -1) and the move is signalled.
    grid.set_row_count(1);  // no data row left: no current cell
    QCOMPARE(grid.current_row(), -1);
    QCOMPARE(moved.last(), QVariantList({-1, -1}));
}

void DataGridTest::a_click_on_the_header_does_not_move_the_current_cell()
{
    DataGrid grid;
    lay_out(grid, 4, 3);
    grid.set_current_cell(3, 2);
    QSignalSpy moved(&grid, &DataGrid::current_cell_moved);
    QHeaderView* header = grid.horizontalHeader();
    // The click lands 10 pixels into section 1 of the header, at its middle height; neither the
    // current row nor the signal may change.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(1) + 10, header->height() / 2));
    QCOMPARE(moved.size(), 0);
    QCOMPARE(grid.current_row(), 3);
}

void DataGridTest::row_colours_data()
{
    QTest::addColumn<bool>("highlight");
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("changes");
    // Painting makes a row white and highlighting makes it (145, 175, 247). Painting ignores the
    // header row but highlighting accepts it; both ignore row -1 and row 4 of a 4-row grid.
    QTest::newRow("paint a data row") << false << 2 << true;
    QTest::newRow("paint the last row") << false << 3 << true;
    QTest::newRow("paint row 0 does nothing") << false << 0 << false;
    QTest::newRow("paint row -1") << false << -1 << false;
    QTest::newRow("paint beyond the last row") << false << 4 << false;
    QTest::newRow("highlight a data row") << true << 1 << true;
    QTest::newRow("highlight row 0, the header") << true << 0 << true;
    QTest::newRow("highlight row -1 (no current row)") << true << -1 << false;
    QTest::newRow("highlight beyond the last row") << true << 4 << false;
}

void DataGridTest::row_colours()
{
    QFETCH(bool, highlight);
    QFETCH(int, row);
    QFETCH(bool, changes);
    DataGrid grid;
    grid.set_col_count(4);
    grid.set_row_count(4);
    // An odd colour set on every cell shows which cells a call changed and which it left alone.
    const QColor untouched(1, 2, 3);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            grid.set_background(r, c, untouched);

    (highlight ? highlight_grid_row : paint_grid_row)(&grid, row);
    const QColor expected = highlight ? QColor(145, 175, 247) : QColor(255, 255, 255);
    for (int r = 0; r < 4; ++r) {
        QCOMPARE(grid.background(r, 0), untouched);  // column 0 keeps its colour
        for (int c = 1; c < 4; ++c)
            QCOMPARE(grid.background(r, c), changes && r == row ? expected : untouched);
    }
    // Both functions are called with a null grid; the test passes only if they return without
    // touching anything.
    paint_grid_row(nullptr, 1);
    highlight_grid_row(nullptr, 1);
}

void DataGridTest::row_heights()
{
    DataGrid grid;
    grid.set_col_count(2);
    grid.set_row_count(3);
    // The height applies to every row present, header included, and to rows added later; a row
    // past the end reports 0.
    grid.set_row_height(28);
    QCOMPARE(grid.row_height(0), 28);
    QCOMPARE(grid.row_height(1), 28);
    QCOMPARE(grid.row_height(2), 28);
    grid.append_row();
    QCOMPARE(grid.row_height(3), 28);
    QCOMPARE(grid.row_height(9), 0);
    grid.set_row_height(12);
    QCOMPARE(grid.row_height(1), 12);
}

void DataGridTest::widths_come_from_position_ini()
{
    TestRunDir run(TestRunDir::Options::without_files());
    const QString ini = run_path("position.ini");
    DataGrid missing_file;
    missing_file.set_col_count(3);
    // Without position.ini, each column takes its default from the list.
    missing_file.load_column_widths("grd5", {50, 80, 120});
    QCOMPARE(missing_file.col_width(0), 50);
    QCOMPARE(missing_file.col_width(2), 120);

    // Keys are 1-based column numbers, so key "1" is column 0; key "2" is missing here and column
    // 1 keeps its default of 80.
    QVERIFY(ini_write_string(ini, "grd5", "1", "66"));
    QVERIFY(ini_write_string(ini, "grd5", "3", "abc"));   // read as a number: 0
    QVERIFY(ini_write_string(ini, "grd5", "4", "150px"));  // leading digits
    QVERIFY(ini_write_string(ini, "grd3", "2", "999"));    // another grid's section
    DataGrid grid;
    grid.set_col_count(5);
    grid.load_column_widths("grd5", {50, 80, 120, 100, 100});
    // The grid keeps the section it loaded from, and later writes of widths go to that section.
    QCOMPARE(grid.width_section(), QStringLiteral("grd5"));
    QCOMPARE(grid.col_width(0), 66);
    QCOMPARE(grid.col_width(1), 80);
    QCOMPARE(grid.col_width(2), 0);
    QCOMPARE(grid.col_width(3), 150);
    QCOMPARE(grid.col_width(4), 100);

    DataGrid narrow;  // defaults for more columns than the grid has
    narrow.set_col_count(1);
    // Defaults for columns the grid lacks are ignored; the ini's width of 66 still applies to
    // column 0.
    narrow.load_column_widths("grd5", {50, 80});
    QCOMPARE(narrow.col_width(0), 66);
}

void DataGridTest::widths_the_user_changes_are_written_at_once()
{
    TestRunDir run(TestRunDir::Options::without_files());
    const QString ini = run_path("position.ini");
    {
        DataGrid grid;
        grid.set_col_count(8);
        // Before load_column_widths the grid has no section, so a resize writes nothing.
        grid.horizontalHeader()->resizeSection(1, 170);  // before set-up: no section yet
        QVERIFY(!QFile::exists(ini));
        grid.load_column_widths("grd1", {50, 250, 150, 100, 100, 100, 100, 200});
        QVERIFY(!QFile::exists(ini));  // reading writes nothing
        grid.horizontalHeader()->resizeSection(1, 180);  // as a drag of the header does
        // A resize after loading is written at once under the 1-based key: column 1 goes under
        // "2".
        QCOMPARE(ini_read_string(ini, "grd1", "2"), QStringLiteral("180"));
        grid.horizontalHeader()->resizeSection(7, 20);
        QCOMPARE(ini_read_string(ini, "grd1", "8"), QStringLiteral("20"));
    }
    DataGrid reopened;
    reopened.set_col_count(8);
    reopened.load_column_widths("grd1", {50, 250, 150, 100, 100, 100, 100, 200});
    QCOMPARE(reopened.col_width(1), 180);
    QCOMPARE(reopened.col_width(7), 20);
    // Column 0 was never resized, so it is not in the file and keeps its default.
    QCOMPARE(reopened.col_width(0), 50);
}

void DataGridTest::widths_set_by_the_program_are_not_written()
{
    TestRunDir run(TestRunDir::Options::without_files());
    DataGrid grid;
    grid.set_col_count(3);
    grid.load_column_widths("grd4", {50, 60, 70});
    // Widths, columns and row heights set by the program change the grid but never create
    // position.ini.
    grid.set_col_width(1, 0);  // a hidden id column
    QCOMPARE(grid.col_width(1), 0);
    grid.set_col_count(5);
    grid.set_row_height(30);
    QVERIFY(!QFile::exists(run_path("position.ini")));
}

void DataGridTest::widths_that_cannot_be_written_are_kept_until_they_are()
{
    TestRunDir run(TestRunDir::Options::without_files());
    const QString ini = run_path("position.ini");
    QVERIFY(ini_write_string(ini, "grd3", "1", "77"));
    // position.ini cannot be written while a folder stands in its place.
    auto block = [&](bool on) {
        // The ini is moved aside and a folder of the same name made in its place, so writes fail;
        // with off, the folder is removed and the file put back.
        if (on) return QFile::rename(ini, ini + ".aside") && QDir().mkdir(ini);
        return QDir().rmdir(ini) && QFile::rename(ini + ".aside", ini);
    };
    {
        DataGrid grid;
        grid.set_col_count(8);
        grid.load_column_widths("grd3", {50, 250, 150, 100, 100, 100, 100, 200});
        QVERIFY(block(true));
        grid.horizontalHeader()->resizeSection(1, 180);  // no message: any box fails this test
        QCOMPARE(grid.col_width(1), 180);
        QVERIFY(block(false));
        // The failed write left nothing in the file, but the grid still holds the width of 180.
        QCOMPARE(ini_read_string(ini, "grd3", "2"), QString());
        // The next change writes the width that was kept, and its own.
        grid.horizontalHeader()->resizeSection(7, 20);
        QCOMPARE(ini_read_string(ini, "grd3", "2"), QStringLiteral("180"));
        QCOMPARE(ini_read_string(ini, "grd3", "8"), QStringLiteral("20"));
        // The write of the held width and the new one keeps the entry that was already in the
        // section.
        QCOMPARE(ini_read_string(ini, "grd3", "1"), QStringLiteral("77"));

        QVERIFY(block(true));
        grid.horizontalHeader()->resizeSection(2, 99);
        QVERIFY(block(false));
        QCOMPARE(ini_read_string(ini, "grd3", "3"), QString());
    }
    // The grid that goes writes what it still holds.
    QCOMPARE(ini_read_string(ini, "grd3", "3"), QStringLiteral("99"));
}

// QTEST_MAIN makes the QApplication that widgets need and runs the slots; the moc include is
// needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(DataGridTest)
#include "qtest_data_grid.moc"
