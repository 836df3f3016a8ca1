// The column width dialog on a grid of its own: live widths while typing, 撤销 and the frame put
// back every offered column, 确定 keeps them.
#include "designer/column_width_dialog.h"
#include "platform/report/report_grid.h"
#include "tests/support/scripted_dialogs.h"
#include "ui_ColumnWidthDialog.h"

#include <QtTest>

using namespace wf;

// Each slot builds a new dialog on the shared grid_. init puts grid_ back to 2 rows with widths
// 100, 150, 200, 250 before every slot, so no slot sees widths changed by an earlier one.
class ColumnWidthDialogTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void offers_every_column_but_the_last();
    void width_before_a_column_changes_nothing();
    void choosing_shows_without_changing();
    void typing_sets_the_width_at_once();
    void closing_data();
    void closing();
    void one_column_grid();

private:
    // Copies the snapshot's column widths into a QList so QCOMPARE can compare them with start_ or
    // with a literal list.
    static QList<int> widths(const ReportGrid& g) { return QList<int>(g.snapshot().column_widths.begin(), g.snapshot().column_widths.end()); }
    void type_width(ColumnWidthDialog& d, int item, const QString& width);

    ReportGrid grid_;
    const QList<int> start_ = {100, 150, 200, 250};
};

void ColumnWidthDialogTest::init()
{
    grid_.set_size(2, 4);
    for (int c = 1; c <= 4; ++c) grid_.set_column_width(c, start_[c - 1]);
}

// Chooses the column first and then empties the box before typing. The grid therefore takes width
// 0 and then each typed prefix, so "111" sets 1, 11 and 111 in turn.
void ColumnWidthDialogTest::type_width(ColumnWidthDialog& d, int item, const QString& width)
{
    d.ui()->组合框1->setCurrentIndex(item);
    d.ui()->编辑框1->clear();
    QTest::keyClicks(d.ui()->编辑框1, width);
}

void ColumnWidthDialogTest::offers_every_column_but_the_last()
{
    ColumnWidthDialog d(&grid_);
    QCOMPARE(d.windowTitle(), QStringLiteral("调整列宽"));
    // Four columns give three items, since the last column is not offered. Each item's text is its
    // 1-based column number and its item data is that column's current width.
    QCOMPARE(d.ui()->组合框1->count(), 3);
    for (int k = 0; k < 3; ++k) {
        QCOMPARE(d.ui()->组合框1->itemText(k), QString::number(k + 1));
        QCOMPARE(d.ui()->组合框1->itemData(k).toInt(), start_[k]);
    }
    // Nothing is chosen at start, so the box stays empty until a column is picked.
    QCOMPARE(d.ui()->组合框1->currentIndex(), -1);
    QCOMPARE(d.ui()->编辑框1->text(), QString());
}

void ColumnWidthDialogTest::width_before_a_column_changes_nothing()
{
    ColumnWidthDialog d(&grid_);
    // Typing before any column is chosen leaves every width as it was.
    QTest::keyClicks(d.ui()->编辑框1, QStringLiteral("333"));
    QCOMPARE(widths(grid_), start_);
}

void ColumnWidthDialogTest::choosing_shows_without_changing()
{
    ColumnWidthDialog d(&grid_);
    d.ui()->组合框1->setCurrentIndex(2);
    QCOMPARE(d.ui()->编辑框1->text(), QStringLiteral("200"));
    QCOMPARE(widths(grid_), start_);
}

void ColumnWidthDialogTest::typing_sets_the_width_at_once()
{
    ColumnWidthDialog d(&grid_);
    d.ui()->组合框1->setCurrentIndex(0);
    d.ui()->编辑框1->clear();
    QCOMPARE(grid_.column_width(1), 0);  // an empty box is width 0
    QTest::keyClicks(d.ui()->编辑框1, QStringLiteral("4"));
    QCOMPARE(grid_.column_width(1), 4);
    QTest::keyClicks(d.ui()->编辑框1, QStringLiteral("5x"));
    QCOMPARE(grid_.column_width(1), 45);  // the leading number
}

void ColumnWidthDialogTest::closing_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("kept");
    QTest::newRow("撤销") << QStringLiteral("undo") << false;
    QTest::newRow("frame") << QStringLiteral("frame") << false;
    QTest::newRow("确定") << QStringLiteral("ok") << true;
}

void ColumnWidthDialogTest::closing()
{
    QFETCH(QString, how);
    QFETCH(bool, kept);
    ColumnWidthDialog d(&grid_);
    d.show();
    type_width(d, 0, QStringLiteral("111"));
    type_width(d, 2, QStringLiteral("222"));
    // Only the two chosen columns change; columns 2 and 4 keep 150 and 250.
    const QList<int> changed = {111, 150, 222, 250};
    QCOMPARE(widths(grid_), changed);
    // 按钮1 is 撤销, 按钮2 is 确定, and close() stands for the frame; only 确定 keeps the typed widths.
    if (how == QLatin1String("undo"))
        QTest::mouseClick(d.ui()->按钮1, Qt::LeftButton);
    else if (how == QLatin1String("ok"))
        QTest::mouseClick(d.ui()->按钮2, Qt::LeftButton);
    else
        d.close();
    QVERIFY(!d.isVisible());
    QCOMPARE(widths(grid_), kept ? changed : start_);
}

void ColumnWidthDialogTest::one_column_grid()
{
    // A one-column grid offers nothing, so typed digits reach no column and column 1 keeps the 100
    // set by init.
    grid_.set_size(2, 1);
    ColumnWidthDialog d(&grid_);
    QCOMPARE(d.ui()->组合框1->count(), 0);
    QTest::keyClicks(d.ui()->编辑框1, QStringLiteral("90"));
    QCOMPARE(grid_.column_width(1), 100);
    d.close();
    QCOMPARE(grid_.column_width(1), 100);
}

QTEST_MAIN(ColumnWidthDialogTest)
#include "qtest_column_width_dialog.moc"
