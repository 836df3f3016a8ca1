// The designer's editing window: the panel follows the current cell, reserved cells cannot be
// edited, every panel unit changes only its own part of the cell, the grid takes no typing.
#include "tests/designer/designer_fixture.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/support/widget_helpers.h"
#include "platform/text/text.h"

#include <QDesktopServices>
#include <QFontDatabase>
#include <QUrl>
#include <QtTest>

using namespace wf;
using namespace designer_test;

namespace {
namespace cf = cell_format;

// Registered as the handler for file URLs, so opening the help file is recorded in urls instead of
// starting a reader.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls.append(url); }
};
}  // namespace

class TemplateDesignerTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void reserved_cells_data();
    void reserved_cells();
    void editable_rule_data();
    void editable_rule();
    void placeholder_cell();
    void typed_dollar_is_refused();
    void row_height_rule();
    void font_size_takes_digits_only();
    void style_buttons_data();
    void style_buttons();
    void alignment_data();
    void alignment();
    void font_name();
    void grid_takes_no_typing_and_moves_by_blocks();
    void zoom_and_layout();
    void help_and_exit();

private:
    std::unique_ptr<test::TestRunDir> dir_;
    std::unique_ptr<TemplateDesignerWindow> w_;
};

// Each slot gets a new run directory. Its template is the default form with text in the reserved
// cells (1,1) and (13,1) and font size 45 at (1,1), written under template_password so the
// designer opens it without a message.
void TemplateDesignerTest::init()
{
    dir_ = std::make_unique<test::TestRunDir>(test::TestRunDir::Options::without_files());
    QVERIFY(dir_->ok());
    // The default form with values in two reserved cells, so the panel has something to show.
    ReportGrid grid;
    grid.set_snapshot(default_template());
    grid.set_text(1, 1, QStringLiteral("角"));
    grid.set_font_size(1, 1, 45);
    grid.set_text(13, 1, QStringLiteral("页脚"));
    QVERIFY(write_template_file(template_file(*dir_), grid.snapshot(), template_password()));
    w_ = open_designer();
}

// The preview path comes from the window, so it is read before the window is reset; removing the
// file keeps previews from piling up between slots.
void TemplateDesignerTest::cleanup()
{
    if (w_) QFile::remove(w_->preview_temp_path());
    w_.reset();
    dir_.reset();
}

void TemplateDesignerTest::reserved_cells_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("editable");
    // Reserved: (1,1), the picture cell (1,11) and the cells of row 13, the default form's last
    // row. Row 12 and the other cells of row 1 stay editable.
    QTest::newRow("(1,1)") << 1 << 1 << false;
    QTest::newRow("(1,11) picture") << 1 << 11 << false;
    QTest::newRow("last row, column 1") << 13 << 1 << false;
    QTest::newRow("last row, column 6") << 13 << 6 << false;
    QTest::newRow("title (1,2)") << 1 << 2 << true;
    QTest::newRow("label (2,1)") << 2 << 1 << true;
    QTest::newRow("row above the last") << 12 << 10 << true;
}

void TemplateDesignerTest::reserved_cells()
{
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(bool, editable);
    // Going to (2,5) first makes the move to (row, column) a real change of cell, even when the
    // target is the cell the window already stands on.
    go(*w_, 2, 5);
    go(*w_, row, column);
    auto* ui = w_->ui();
    QCOMPARE(w_->ui()->表格1->current_row(), row);
    QCOMPARE(w_->ui()->表格1->current_column(), column);
    const QString text = w_->data_source().text(row, column);
    // On an editable cell the text box is still disabled when the cell holds a $ placeholder.
    // Every other listed unit follows editability alone, and 调整列宽 is enabled on every cell.
    const bool placeholder = text.startsWith(u'$');
    QCOMPARE(ui->文本内容编辑框1->isEnabled(), editable && !placeholder);
    for (QWidget* unit : std::initializer_list<QWidget*>{ui->表格行高编辑框2, ui->系统变量组合框1,
                                                         ui->文字大小组合框2, ui->选择字体组合框3,
                                                         ui->对齐方式组合框4, ui->工具条1})
        QVERIFY2(unit->isEnabled() == editable, qPrintable(unit->objectName()));
    QVERIFY(ui->调整列宽按钮2->isEnabled());

    // The values show whether or not they can be changed.
    QCOMPARE(ui->文本内容编辑框1->text(), text);
    QCOMPARE(ui->文字大小组合框2->currentText(),
             QString::number(w_->data_source().font_size(row, column)));
    QCOMPARE(ui->表格行高编辑框2->text(), QString::number(w_->data_source().row_height(row)));
    const int code = w_->data_source().alignment(row, column);  // (1,11) holds a picture mode
    // Codes 1 to 9 select item code - 1; any other code, such as the picture mode at (1,11),
    // leaves the combo with no item (-1).
    QCOMPARE(ui->对齐方式组合框4->currentIndex(), code >= 1 && code <= 9 ? code - 1 : -1);
    if (row == 1 && column == 1) {
        QCOMPARE(ui->文本内容编辑框1->text(), QStringLiteral("角"));
        QCOMPARE(ui->文字大小组合框2->currentText(), QStringLiteral("45"));
    }
    // On a reserved cell, a height set in the disabled box and a triggered 加粗 must leave the whole
    // snapshot equal to before.
    if (!editable) {
        // Nothing reaches the cell from a disabled panel.
        const GridSnapshot before = w_->data_source().snapshot();
        ui->表格行高编辑框2->setText(QStringLiteral("99"));
        ui->加粗->trigger();
        QCOMPARE(w_->data_source().snapshot(), before);
    }
}

void TemplateDesignerTest::editable_rule_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("editable");
    // Whatever the grid size, its last row is reserved, and so is (1,11). A one-row grid is
    // therefore reserved everywhere, while (1,12), (2,11) and (2,1) stay editable.
    QTest::newRow("one-row grid: its row is the last") << 1 << 1 << 5 << false;
    QTest::newRow("(1,11) in a two-row grid") << 2 << 1 << 11 << false;
    QTest::newRow("(1,12)") << 2 << 1 << 12 << true;
    QTest::newRow("(2,11)") << 3 << 2 << 11 << true;
    QTest::newRow("(2,1)") << 3 << 2 << 1 << true;
    QTest::newRow("last of 3") << 3 << 3 << 2 << false;
}

void TemplateDesignerTest::editable_rule()
{
    QFETCH(int, rows);
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(bool, editable);
    // Resizing the data source changes which row is last; the window is asked directly, without
    // moving the current cell.
    w_->data_source().set_size(rows, 12);
    QCOMPARE(w_->is_cell_editable(row, column), editable);
}

void TemplateDesignerTest::placeholder_cell()
{
    auto* ui = w_->ui();
    go(*w_, 2, 3);
    QCOMPARE(ui->文本内容编辑框1->text(), QStringLiteral("$车牌号码"));
    QVERIFY(!ui->文本内容编辑框1->isEnabled());
    QCOMPARE(ui->系统变量组合框1->currentText(), QStringLiteral("$车牌号码"));
    QVERIFY(ui->系统变量组合框1->isEnabled());

    // Each of the two "-" items clears the cell, and the text box can be used again.
    for (int separator : {11, 21}) {
        QCOMPARE(ui->系统变量组合框1->itemText(separator), QStringLiteral("-"));
        ui->系统变量组合框1->setCurrentIndex(2);
        QCOMPARE(w_->data_source().text(2, 3), QStringLiteral("$汽车型号"));
        QVERIFY(!ui->文本内容编辑框1->isEnabled());
        ui->系统变量组合框1->setCurrentIndex(separator);
        QCOMPARE(w_->data_source().text(2, 3), QString());
        QVERIFY(ui->文本内容编辑框1->isEnabled());
        QCOMPARE(ui->文本内容编辑框1->text(), QString());
        QCOMPARE(ui->系统变量组合框1->currentIndex(), -1);
    }
    QCOMPARE(ui->系统变量组合框1->count(), 25);
}

void TemplateDesignerTest::typed_dollar_is_refused()
{
    auto* box = w_->ui()->文本内容编辑框1;
    go(*w_, 2, 1);
    QCOMPARE(box->text(), QStringLiteral("车牌号码"));
    box->clear();
    QCOMPARE(w_->data_source().text(2, 1), QString());
    // The '$' key is refused while typing, so "A$1" becomes "A1". Text typed through
    // test::type_text loses its '$' the same way, and each accepted change reaches the cell at
    // once.
    QTest::keyClicks(box, QStringLiteral("A$1"));
    QCOMPARE(box->text(), QStringLiteral("A1"));
    test::type_text(box, QStringLiteral("车$号"));
    QCOMPARE(box->text(), QStringLiteral("A1车号"));
    QCOMPARE(w_->data_source().text(2, 1), QStringLiteral("A1车号"));
    // Pasting is not typing: the text goes into the cell as it is.
    box->insert(QStringLiteral("$x"));
    QCOMPARE(w_->data_source().text(2, 1), QStringLiteral("A1车号$x"));
}

void TemplateDesignerTest::row_height_rule()
{
    auto* box = w_->ui()->表格行高编辑框2;
    go(*w_, 2, 1);
    QCOMPARE(box->text(), QStringLiteral("80"));
    box->clear();
    QTest::keyClick(box, Qt::Key_5);
    QCOMPARE(box->text(), QStringLiteral("5"));
    // The box shows 5, but the cell keeps 80; 6 is the smallest height taken.
    QCOMPARE(w_->data_source().row_height(2), 80);  // 5 and less are ignored
    box->clear();
    QTest::keyClick(box, Qt::Key_6);
    QCOMPARE(w_->data_source().row_height(2), 6);
    // After "6", only the 0 of "0x" is added, and Backspace and '-' are refused. That leaves "60"
    // in both the box and row 2, while row 3 keeps its own 80.
    QTest::keyClicks(box, QStringLiteral("0x"));
    QTest::keyClick(box, Qt::Key_Backspace);  // a character like the others: refused
    QTest::keyClick(box, Qt::Key_Minus);
    QCOMPARE(box->text(), QStringLiteral("60"));
    QCOMPARE(w_->data_source().row_height(2), 60);
    QCOMPARE(w_->data_source().row_height(3), 80);
}

void TemplateDesignerTest::font_size_takes_digits_only()
{
    auto* combo = w_->ui()->文字大小组合框2;
    go(*w_, 2, 1);
    QCOMPARE(combo->currentText(), QStringLiteral("35"));
    combo->lineEdit()->clear();
    // Clearing the editable combo writes 0. "1a2" followed by Backspace leaves "12", since the
    // letter and Backspace are both refused.
    QCOMPARE(w_->data_source().font_size(2, 1), 0);  // no number: 0
    QTest::keyClicks(combo->lineEdit(), QStringLiteral("1a2"));
    QTest::keyClick(combo->lineEdit(), Qt::Key_Backspace);
    QCOMPARE(combo->currentText(), QStringLiteral("12"));
    QCOMPARE(w_->data_source().font_size(2, 1), 12);
    // A typed digit is taken as it stands, not completed to the list item it begins.
    w_->activateWindow();
    combo->setFocus();
    QVERIFY(QTest::qWaitForWindowActive(w_.get()));
    combo->lineEdit()->clear();
    QTest::keyClick(combo->lineEdit(), Qt::Key_2);
    QCOMPARE(combo->currentText(), QStringLiteral("2"));
    QCOMPARE(w_->data_source().font_size(2, 1), 2);
    combo->setCurrentIndex(combo->findText(QStringLiteral("72")));
    QCOMPARE(w_->data_source().font_size(2, 1), 72);
    // The list holds 16 sizes. (2,2), inside the block merged with (2,1), keeps its own 35.
    QCOMPARE(combo->count(), 16);
    QCOMPARE(w_->data_source().font_size(2, 2), 35);  // the merged neighbour keeps its own
}

void TemplateDesignerTest::style_buttons_data()
{
    QTest::addColumn<int>("button");
    QTest::newRow("加粗") << 0;
    QTest::newRow("斜体") << 1;
    QTest::newRow("下划线") << 2;
    QTest::newRow("删除线") << 3;
}

void TemplateDesignerTest::style_buttons()
{
    QFETCH(int, button);
    QAction* actions[] = {w_->ui()->加粗, w_->ui()->斜体, w_->ui()->下划线, w_->ui()->删除线};
    QCOMPARE(actions[button]->text(), QString::fromUtf8(QTest::currentDataTag()));
    // Each button is tried on the bold label (2,1) and the plain value (2,3). The first trigger
    // flips exactly one bit, kBold shifted by the button's index, and the second trigger flips it
    // back.
    for (const auto& [row, column] : {std::pair{2, 1}, std::pair{2, 3}}) {  // bold label, plain value
        go(*w_, row, column);
        const uint32_t before = w_->data_source().cell(row, column)->format;
        actions[button]->trigger();
        QCOMPARE(w_->data_source().cell(row, column)->format ^ before, cf::kBold << button);
        // Leaving and returning sets the four checked states from style_flags, bit i for action i.
        go(*w_, 4, 1);
        go(*w_, row, column);
        for (int i = 0; i < 4; ++i)
            QCOMPARE(actions[i]->isChecked(), bool(w_->data_source().style_flags(row, column) & (1 << i)));
        actions[button]->trigger();
        QCOMPARE(w_->data_source().cell(row, column)->format, before);
    }
}

void TemplateDesignerTest::alignment_data()
{
    QTest::addColumn<int>("code");
    for (int code = 1; code <= 9; ++code) QTest::newRow(qPrintable(QString::number(code))) << code;
}

void TemplateDesignerTest::alignment()
{
    QFETCH(int, code);
    static const QStringList items = {QStringLiteral("上 左"), QStringLiteral("上 中"), QStringLiteral("上 右"),
                                      QStringLiteral("中 左"), QStringLiteral("中 中"), QStringLiteral("中 右"),
                                      QStringLiteral("下 左"), QStringLiteral("下 中"), QStringLiteral("下 右")};
    auto* combo = w_->ui()->对齐方式组合框4;
    w_->data_source().set_alignment(3, 1, code);
    go(*w_, 3, 1);
    QCOMPARE(combo->currentIndex(), code - 1);
    QCOMPARE(combo->currentText(), items[code - 1]);
    const uint32_t other_bits = w_->data_source().cell(3, 1)->format & ~cf::kAlignmentMask;
    // Picks the mirror item. For code 3, index 9 - 3 = 6 ("下 左") stores alignment 10 - 3 = 7, and
    // every format bit outside kAlignmentMask stays as it was.
    combo->setCurrentIndex(9 - code);
    QCOMPARE(w_->data_source().alignment(3, 1), 10 - code);
    QCOMPARE(w_->data_source().cell(3, 1)->format & ~cf::kAlignmentMask, other_bits);
}

void TemplateDesignerTest::font_name()
{
    auto* combo = w_->ui()->选择字体组合框3;
    // The combo lists the installed families, so what it holds depends on the machine running the
    // test.
    QCOMPARE(combo->count(), QFontDatabase::families().size());
    // "宋体" is no installed family here: nothing is selected, and the cell keeps its name.
    go(*w_, 2, 1);
    QCOMPARE(w_->data_source().font_name(2, 1), QStringLiteral("宋体"));
    if (combo->findText(QStringLiteral("宋体"), Qt::MatchStartsWith) < 0) {
        QCOMPARE(combo->currentIndex(), -1);
        QCOMPARE(w_->data_source().font_name(2, 1), QStringLiteral("宋体"));
    }
    if (combo->count() == 0) QSKIP("no font families installed");
    // The last family is picked so that any machine with fonts has a choice. After leaving and
    // returning, the combo shows a name beginning with the picked one, compared without case.
    const int pick = combo->count() - 1;
    combo->setCurrentIndex(pick);
    QCOMPARE(w_->data_source().font_name(2, 1), combo->itemText(pick));
    go(*w_, 3, 1);
    go(*w_, 2, 1);
    QVERIFY(combo->currentIndex() >= 0);
    QVERIFY(combo->currentText().startsWith(combo->itemText(pick), Qt::CaseInsensitive));
}

void TemplateDesignerTest::grid_takes_no_typing_and_moves_by_blocks()
{
    ReportGridView* view = w_->ui()->表格1;
    view->setFocus();
    go(*w_, 2, 3);  // "$车牌号码" over columns 3-4
    const GridSnapshot before = w_->data_source().snapshot();
    // Letters, '$', digits and Backspace sent to the grid leave the snapshot unchanged.
    QTest::keyClicks(view, QStringLiteral("ab$1"));
    QTest::keyClick(view, Qt::Key_Backspace);
    QCOMPARE(w_->data_source().snapshot(), before);

    // Right from the block over columns 3-4 lands on column 5. Left back into column 4 is taken to
    // the block's first column, 3, and Down keeps column 3 on row 3.
    QTest::keyClick(view, Qt::Key_Right);
    QCOMPARE(std::pair(view->current_row(), view->current_column()), std::pair(2, 5));
    QTest::keyClick(view, Qt::Key_Left);  // into column 4, part of the block that starts at 3
    QCOMPARE(std::pair(view->current_row(), view->current_column()), std::pair(2, 3));
    QTest::keyClick(view, Qt::Key_Down);
    QCOMPARE(std::pair(view->current_row(), view->current_column()), std::pair(3, 3));
    QCOMPARE(w_->ui()->文本内容编辑框1->text(), QStringLiteral("$客户姓名"));

    // A click anywhere in a merged block makes its first cell current.
    const QRect remark = view->cell_rect(5, 3);  // "$服务单备注" over columns 3-12
    QVERIFY(!remark.isEmpty());
    // The click lands 5 pixels inside the block's right edge, far from column 3, yet (5,3) becomes
    // current. cell_at maps a point near the block's top left to the same first cell.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(remark.right() - 5, remark.center().y()));
    QCOMPARE(std::pair(view->current_row(), view->current_column()), std::pair(5, 3));
    QCOMPARE(w_->ui()->文本内容编辑框1->text(), QStringLiteral("$服务单备注"));
    QCOMPARE(view->cell_at(QPoint(remark.left() + 2, remark.top() + 2)), QPoint(5, 3));
}

void TemplateDesignerTest::zoom_and_layout()
{
    ReportGridView* view = w_->ui()->表格1;
    QCOMPARE(w_->ui()->缩放标签->text(), QStringLiteral("100%"));
    const int width_at_100 = view->cell_rect(2, 1).width();
    w_->ui()->滑块条1->setValue(250);
    QCOMPARE(w_->ui()->缩放标签->text(), QStringLiteral("250%"));
    QCOMPARE(view->zoom(), 250);
    // At 250% the cell is 2.5 times its 100% width, allowing 2 pixels of rounding.
    QVERIFY(qAbs(view->cell_rect(2, 1).width() - width_at_100 * 2.5) <= 2);
    // The renderer draws where the view hit-tests: the edge line between (2,2) and (2,3) lies on
    // the block's left side.
    const QRect value = view->cell_rect(2, 3);
    const QImage shot = view->viewport()->grab().toImage();
    int darkest = 255;
    // The darkest of three pixels across the block's left edge must be darker than mid grey, so a
    // line is drawn where cell_rect puts the edge. A point inside the block near its bottom must
    // be light.
    for (int dx = -1; dx <= 1; ++dx) darkest = qMin(darkest, qGray(shot.pixel(value.left() + dx, value.center().y())));
    QVERIFY2(darkest < 128, qPrintable(QString::number(darkest)));
    QVERIFY(qGray(shot.pixel(value.left() + 6, value.bottom() - 3)) > 128);
    QCOMPARE(w_->ui()->滑块条1->minimum(), 20);
    QCOMPARE(w_->ui()->滑块条1->maximum(), 500);
    // The zoom is the view's only: the template is unchanged.
    QCOMPARE(w_->data_source().snapshot().column_widths, default_template().column_widths);

    w_->resize(1000, 700);
    // QTRY waits for the resize to be laid out. The grid and group box then take the window width
    // less 25, and the grid's height is what remains after the group box and 70 pixels.
    QTRY_COMPARE(w_->ui()->表格1->width(), 1000 - 25);
    QCOMPARE(w_->ui()->表格1->height(), 700 - w_->ui()->分组框1->height() - 70);
    QCOMPARE(w_->ui()->分组框1->width(), 1000 - 25);
    QCOMPARE(w_->ui()->表格1->pos(), QPoint(10, 72));
}

void TemplateDesignerTest::help_and_exit()
{
    UrlCatcher catcher;
    // The catcher handles file URLs only while the help action runs; unsetting the handler
    // straight after keeps later URLs from being caught.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    test::ScriptedDialogs dialogs;
    w_->ui()->帮助文件->trigger();
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    QCOMPARE(catcher.urls.size(), 1);
    QCOMPARE(catcher.urls[0].toLocalFile(), dir_->file(QStringLiteral("使用说明/模板教程.pdf")));
    QVERIFY(dialogs.boxes().isEmpty());  // no message, whether or not a reader opened it

    w_->ui()->退出->trigger();
    // 退出 ends the window with code 0, shown through ScriptedDialogs, and asks nothing.
    QCOMPARE(dialogs.end_codes(), QList<int>{0});
    QVERIFY(dialogs.boxes().isEmpty());
}

QTEST_MAIN(TemplateDesignerTest)
#include "qtest_template_designer.moc"
