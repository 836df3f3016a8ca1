// The shared helpers: numeric edit style, input box, row highlight, navigation, main window
// layout arithmetic, the idle watcher and the backup rule.
#include "app/shell/app_state.h"
#include "app/shell/backup.h"
#include "platform/grid/data_grid.h"
#include "app/shell/idle_watcher.h"
#include "app/widgets/input_box_window.h"
#include "app/shell/main_layout.h"
#include "app/shell/navigation.h"
#include "app/widgets/numeric_edit.h"
#include "app/widgets/row_highlight.h"
#include "platform/text/text.h"
#include "ui_InputBoxWindow.h"
#include "tests/support/widget_helpers.h"

#include <QApplication>
#include <QClipboard>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QWheelEvent>
#include <QtTest>

#include <chrono>
#include <thread>

using namespace wf;

class HelpersTest : public QObject {
    Q_OBJECT

private slots:
    // Resets the app state before each case, so an input box request or remembered order row left
    // by one case does not reach the next.
    void init() { reset_app_state(); }

    void numeric_typing_data();
    void numeric_typing();
    void numeric_group_box_takes_any_text();
    void numeric_refuses_paste_data();
    void numeric_refuses_paste();
    void numeric_context_menu_has_no_paste();
    void numeric_refuses_drop();
    void numeric_underline_without_frame();
    void numeric_style_applied_once();
    void numeric_keys_that_are_no_characters();

    void input_box_reply_data();
    void input_box_reply();
    void input_box_modal_answers_before_closing();
    void input_box_cancel_and_close_send_nothing();
    void input_box_max_length_in_gbk_bytes();

    void row_highlight_moves();
    void navigation_unregistered_does_nothing();

    void main_layout_arithmetic_data();
    void main_layout_arithmetic();

    void idle_watcher_counts_from_last_input();
    void idle_watcher_single_event_resets_data();
    void idle_watcher_single_event_resets();
    void idle_watcher_restarts_after_held_loop();
    void backup_rule_data();
    void backup_rule();
};

namespace {
// An edit in a plain parent (as the grid's in-place editor) or in a group box (customer fields).
struct EditHost {
    // The window owns the parent and the edit through Qt parenting. The window is shown and the
    // edit is focused so that key clicks reach it.
    explicit EditHost(bool in_group_box)
    {
        if (in_group_box)
            parent = new QGroupBox(QStringLiteral("客户信息"), &window);
        else
            parent = new QWidget(&window);
        parent->setGeometry(0, 0, 300, 60);
        edit = new QLineEdit(parent);
        edit->setGeometry(10, 10, 200, 24);
        // The parent is set before the style is applied; the same style takes any text in a group
        // box but only numbers in a plain parent, as the cases below show.
        apply_numeric_edit_style(edit);
        window.resize(320, 80);
        window.show();
        edit->setFocus();
    }
    QWidget window;
    QWidget* parent = nullptr;
    QLineEdit* edit = nullptr;
};

// Types one character the way a keyboard does; "\b" is backspace.
void type_char(QLineEdit* edit, QChar ch)
{
    // Backspace is sent as a key; every other character goes through keyClicks so its text reaches
    // the edit as typed input.
    if (ch == QLatin1Char('\b'))
        QTest::keyClick(edit, Qt::Key_Backspace);
    else
        QTest::keyClicks(edit, QString(ch));
}
}  // namespace

void HelpersTest::numeric_typing_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("sel_start");  // -1: caret only
    QTest::addColumn<int>("caret");      // caret, or the selection's end
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expected");

    // With two decimals already after the point, a digit typed at the end is dropped, but one
    // typed before the point or over the selected decimals is taken.
    QTest::newRow("two decimals, caret at end: dropped") << "12.34" << -1 << 5 << "5" << "12.34";
    QTest::newRow("two decimals, caret before point") << "12.34" << -1 << 2 << "5" << "125.34";
    QTest::newRow("two decimals, decimals selected") << "12.34" << 3 << 5 << "5" << "12.5";
    QTest::newRow("one decimal, second one typed") << "12.3" << -1 << 4 << "4" << "12.34";
    // A second point is refused at any caret position and also over a selection that covers the
    // whole text.
    QTest::newRow("second point at end") << "12.3" << -1 << 4 << "." << "12.3";
    QTest::newRow("second point at start") << "12.3" << -1 << 0 << "." << "12.3";
    QTest::newRow("second point over selection") << "12.3" << 0 << 4 << "." << "12.3";
    QTest::newRow("letter") << "12" << -1 << 2 << "a" << "12";
    QTest::newRow("space") << "12" << -1 << 2 << " " << "12";
    QTest::newRow("other symbols") << "12" << -1 << 2 << "+*/," << "12";
    // A minus is taken at any position and any number of times, while letters, spaces and other
    // symbols are refused.
    QTest::newRow("minus anywhere") << "12" << -1 << 1 << "-" << "1-2";
    QTest::newRow("minus twice") << "12" << -1 << 0 << "--" << "--12";
    // Typed from empty, 12.34 already holds two decimals, so the final 5 is dropped.
    QTest::newRow("typed from empty") << "" << -1 << 0 << "12.345" << "12.34";
    // A point typed before three digits is taken, leaving three decimals: the limit applies only
    // to digits typed after the point.
    QTest::newRow("point before three digits") << "123" << -1 << 0 << "." << ".123";
    QTest::newRow("backspace with two decimals") << "12.34" << -1 << 5 << "\b" << "12.3";
    QTest::newRow("digits before the point stay free") << "1.25" << -1 << 0 << "99" << "991.25";
}

void HelpersTest::numeric_typing()
{
    QFETCH(QString, text);
    QFETCH(int, sel_start);
    QFETCH(int, caret);
    QFETCH(QString, typed);
    QFETCH(QString, expected);

    EditHost host(false);
    host.edit->setText(text);
    // setSelection takes a start and a length, so a row with 3 and 5 selects "34" in "12.34".
    if (sel_start >= 0)
        host.edit->setSelection(sel_start, caret - sel_start);
    else
        host.edit->setCursorPosition(caret);
    for (QChar ch : typed)
        type_char(host.edit, ch);
    QCOMPARE(host.edit->text(), expected);
}

void HelpersTest::numeric_group_box_takes_any_text()
{
    EditHost host(true);
    // In a group box, letters, a space, several points and three decimals all pass, and so does
    // Chinese text.
    QTest::keyClicks(host.edit, QStringLiteral("ab 1.234.5"));
    test::type_text(host.edit, QStringLiteral("京A"));
    QCOMPARE(host.edit->text(), QStringLiteral("ab 1.234.5京A"));

    // In a grid editor the same Chinese text is refused.
    EditHost grid(false);
    test::type_text(grid.edit, QStringLiteral("京A"));
    QCOMPARE(grid.edit->text(), QString());
    test::type_text(grid.edit, QStringLiteral("1.5"));
    QCOMPARE(grid.edit->text(), QStringLiteral("1.5"));
}

void HelpersTest::numeric_refuses_paste_data()
{
    QTest::addColumn<bool>("in_group_box");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("grid editor, Ctrl+V") << false << int(Qt::Key_V) << int(Qt::ControlModifier);
    QTest::newRow("grid editor, Shift+Insert") << false << int(Qt::Key_Insert) << int(Qt::ShiftModifier);
    QTest::newRow("group box, Ctrl+V") << true << int(Qt::Key_V) << int(Qt::ControlModifier);
    QTest::newRow("group box, Shift+Insert") << true << int(Qt::Key_Insert) << int(Qt::ShiftModifier);
}

void HelpersTest::numeric_refuses_paste()
{
    QFETCH(bool, in_group_box);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    EditHost host(in_group_box);
    // The clipboard holds a valid number, so an empty edit afterwards shows that the paste itself
    // was refused, not its content.
    QApplication::clipboard()->setText(QStringLiteral("99"));
    QTest::keyClick(host.edit, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(host.edit->text(), QString());
    // The middle button pastes the selection on X11; refused as well.
    QTest::mouseClick(host.edit, Qt::MiddleButton);
    QCOMPARE(host.edit->text(), QString());
}

void HelpersTest::numeric_context_menu_has_no_paste()
{
    EditHost host(true);
    QApplication::clipboard()->setText(QStringLiteral("99"));
    // The event is sent directly. The menu appears as the active popup, so QTRY_VERIFY waits for
    // it.
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), host.edit->mapToGlobal(QPoint(5, 5)));
    QCoreApplication::sendEvent(host.edit, &event);
    QMenu* menu = nullptr;
    QTRY_VERIFY((menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) != nullptr);
    int paste_items = 0;
    for (QAction* action : menu->actions()) {
        // Exactly one paste entry must exist and be disabled. Copy follows the selection, and with
        // the edit empty it is disabled.
        if (is_paste_action(action)) {
            ++paste_items;
            QVERIFY(!action->isEnabled());
        } else if (action->text().startsWith(QLatin1String("&Copy"))) {
            QVERIFY(action->isEnabled() == host.edit->hasSelectedText());
        }
    }
    QCOMPARE(paste_items, 1);
    menu->close();
    // After the menu closes, the text is still empty, so nothing was pasted through it.
    QCOMPARE(host.edit->text(), QString());
}

void HelpersTest::numeric_refuses_drop()
{
    EditHost host(true);
    QMimeData data;
    data.setText(QStringLiteral("99"));
    // Both the drag enter and the drop are refused, and the edit does not accept drops at all.
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(host.edit, &enter);
    QVERIFY(!enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(host.edit, &drop);
    QCOMPARE(host.edit->text(), QString());
    QVERIFY(!host.edit->acceptDrops());
}

void HelpersTest::numeric_underline_without_frame()
{
    EditHost host(false);
    host.edit->setText(QStringLiteral("1"));
    QVERIFY(!host.edit->hasFrame());
    // The style draws a grey underline on the bottom pixel row instead of a frame; it is checked
    // at the left edge, the middle and the right edge.
    const QImage image = host.edit->grab().toImage();
    const int h = image.height();
    const QColor grey(96, 96, 96);
    for (int x : {0, image.width() / 2, image.width() - 1})
        QCOMPARE(image.pixelColor(x, h - 1).rgb(), grey.rgb());
    // No frame: the other edges show the edit's background, not a border.
    const QRgb base = host.edit->palette().color(QPalette::Base).rgb();
    QCOMPARE(image.pixelColor(image.width() / 2, 0).rgb(), base);
    QCOMPARE(image.pixelColor(image.width() - 1, h / 2).rgb(), base);
}

void HelpersTest::numeric_style_applied_once()
{
    EditHost host(false);
    // A second call leaves the edit as it was: the style is still reported, and "1.234" is still
    // cut to "1.23".
    apply_numeric_edit_style(host.edit);  // a second call changes nothing
    QVERIFY(has_numeric_edit_style(host.edit));
    QTest::keyClicks(host.edit, QStringLiteral("1.234"));
    QCOMPARE(host.edit->text(), QStringLiteral("1.23"));
    QLineEdit plain;
    QVERIFY(!has_numeric_edit_style(&plain));
}

void HelpersTest::numeric_keys_that_are_no_characters()
{
    // Delete carries the text 0x7f on X11; it deletes as usual, also behind two decimals.
    EditHost host(false);
    host.edit->setText(QStringLiteral("12.34"));
    host.edit->setCursorPosition(3);
    // Caret at 3 in "12.34" is just after the point; Delete removes the 3 and gives "12.4",
    // although two decimals were there.
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier, QStringLiteral("\x7f"));
    QCoreApplication::sendEvent(host.edit, &del);
    QCOMPARE(host.edit->text(), QStringLiteral("12.4"));

    // Escape (text 0x1b) still reaches the grid and ends the edit, keeping the cell's text.
    DataGrid grid;
    // The grid's editor is found as its QLineEdit child and styled as the program styles it. The
    // typed 7 is dropped on Escape, so the cell keeps 1.5.
    grid.set_col_count(2);
    grid.set_row_count(2);
    grid.set_text(1, 0, QStringLiteral("1.5"));
    grid.show();
    grid.set_current_cell(1, 0);
    grid.editItem(grid.item(0, 0));
    // QPointer becomes null when the editor is destroyed, which shows that Escape closed it.
    QPointer<QLineEdit> editor;
    QTRY_VERIFY((editor = grid.findChild<QLineEdit*>()) != nullptr);
    apply_numeric_edit_style(editor);
    editor->setFocus();
    QTest::keyClicks(editor, QStringLiteral("7"));
    QTest::keyClick(editor, Qt::Key_Escape);
    QTRY_VERIFY(editor.isNull());  // closed
    QCOMPARE(grid.text(1, 0), QStringLiteral("1.5"));
}

void HelpersTest::input_box_reply_data()
{
    QTest::addColumn<QString>("initial");
    // An empty initial text gives code 1 (a new value) even when the answer stays empty; a
    // non-empty one gives code 2 (a change).
    QTest::addColumn<QString>("typed");  // typed over the selected initial text; empty: nothing
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("answer");
    QTest::newRow("new value") << "" << "轮胎" << 1 << "轮胎";
    QTest::newRow("new value left empty") << "" << "" << 1 << "";
    QTest::newRow("change, text replaced") << "机油" << "保养" << 2 << "保养";
    QTest::newRow("change, text unchanged") << "机油" << "" << 2 << "机油";
}

void HelpersTest::input_box_reply()
{
    QFETCH(QString, initial);
    QFETCH(QString, typed);
    QFETCH(int, code);
    QFETCH(QString, answer);

    QWidget owner;
    QList<QPair<int, QString>> replies;
    // The box takes its caption, prompt, byte limit, initial text and reply callback from this
    // request in the app state.
    InputBoxRequest& req = app_state().input_box_request;
    req.caption = QStringLiteral("新的类别");
    req.prompt = QStringLiteral("请输入类别名称：");
    req.max_length = 20;
    req.initial_text = initial;
    req.reply = [&](int c, const QString& t) { replies.append({c, t}); };

    InputBoxWindow box(&owner);
    QCOMPARE(box.windowTitle(), QStringLiteral("新的类别"));
    QCOMPARE(box.ui()->标签1->text(), QStringLiteral("请输入类别名称："));
    QCOMPARE(box.size(), QSize(297, 167));
    QCOMPARE(box.ui()->编辑框1->text(), initial);
    // The initial text starts selected, so the first typed character replaces all of it.
    QCOMPARE(box.ui()->编辑框1->selectedText(), initial);  // typing replaces it
    box.show();
    if (!typed.isEmpty())
        test::type_text(box.ui()->编辑框1, typed);
    // One OK click sends exactly one reply, hides the box and leaves it Accepted.
    QTest::mouseClick(box.ui()->确定按钮, Qt::LeftButton);
    QCOMPARE(replies.size(), 1);
    QCOMPARE(replies[0].first, code);
    QCOMPARE(replies[0].second, answer);
    QVERIFY(!box.isVisible());
    QCOMPARE(box.result(), int(QDialog::Accepted));
}

void HelpersTest::input_box_modal_answers_before_closing()
{
    QWidget owner;
    owner.show();
    InputBoxRequest& req = app_state().input_box_request;
    req.caption = QStringLiteral("修改类别");
    req.prompt = QStringLiteral("请输入新的名称：");
    req.max_length = 20;
    req.initial_text = QStringLiteral("机油");
    bool box_open_during_reply = false;
    int code = 0;
    // The reply records whether the box is still the active modal widget, which shows that the
    // answer is sent before the box closes.
    req.reply = [&](int c, const QString&) {
        code = c;
        box_open_during_reply = qobject_cast<InputBoxWindow*>(QApplication::activeModalWidget()) != nullptr;
    };
    InputBoxWindow box(&owner);
    // exec() blocks, so the driver finds the modal box and clicks OK on it from inside the modal
    // loop.
    test::ModalDriver driver([](QWidget* modal) {
        auto* b = qobject_cast<InputBoxWindow*>(modal);
        QVERIFY(b);
        QTest::mouseClick(b->ui()->确定按钮, Qt::LeftButton);
    });
    QCOMPARE(box.exec(), int(QDialog::Accepted));
    QVERIFY(driver.done());
    QCOMPARE(code, 2);
    QVERIFY(box_open_during_reply);
    QCOMPARE(req.initial_text, QStringLiteral("机油"));  // the request survives the box
}

void HelpersTest::input_box_cancel_and_close_send_nothing()
{
    int replies = 0;
    app_state().input_box_request.reply = [&](int, const QString&) { ++replies; };
    {
        InputBoxWindow box(nullptr);
        box.show();
        test::type_text(box.ui()->编辑框1, QStringLiteral("x"));
        // A click on 按钮2 rejects the box without a reply, and so does closing it; neither sends
        // any answer.
        QTest::mouseClick(box.ui()->按钮2, Qt::LeftButton);
        QVERIFY(!box.isVisible());
        QCOMPARE(box.result(), int(QDialog::Rejected));
    }
    {
        InputBoxWindow box(nullptr);
        box.show();
        box.close();  // the title bar's close box
        QVERIFY(!box.isVisible());
    }
    QCOMPARE(replies, 0);
}

void HelpersTest::input_box_max_length_in_gbk_bytes()
{
    // The byte limit counts GBK bytes: each of these Chinese characters takes 2 bytes and an ASCII
    // letter 1.
    InputBoxRequest& req = app_state().input_box_request;
    req.max_length = 20;
    QString answer;
    req.reply = [&](int, const QString& t) { answer = t; };
    InputBoxWindow box(nullptr);
    box.show();
    QLineEdit* edit = box.ui()->编辑框1;
    test::type_text(edit, QStringLiteral("一二三四五六七八"));  // 16 bytes
    QTest::keyClicks(edit, QStringLiteral("a"));              // 17
    // 21 bytes: what does not fit is cut off the end, as an edit box with a byte limit does.
    test::type_text(edit, QStringLiteral("九十"));
    QCOMPARE(edit->text(), QStringLiteral("一二三四五六七八a九"));
    // b brings the count to exactly 20; c would make 21 and is dropped.
    QTest::keyClicks(edit, QStringLiteral("bc"));  // 1 more byte fits, the next does not
    QCOMPARE(edit->text(), QStringLiteral("一二三四五六七八a九b"));
    QCOMPARE(gbk_length(edit->text()), 20);
    QTest::mouseClick(box.ui()->确定按钮, Qt::LeftButton);
    QCOMPARE(answer, QStringLiteral("一二三四五六七八a九b"));
}

void HelpersTest::row_highlight_moves()
{
    DataGrid grid;
    grid.set_col_count(4);
    grid.set_row_count(5);  // header + 4 data rows
    grid.show();
    const QColor highlight(145, 175, 247);
    const QColor white(255, 255, 255);

    // on_order_view_cell_moved paints columns 1 to 3 of the current row and remembers that row in
    // the app state; column 0 and the other rows are left alone.
    grid.set_current_cell(2, 1);
    on_order_view_cell_moved(&grid);
    QCOMPARE(app_state().order_view_marked_row, 2);
    for (int c = 1; c < 4; ++c)
        QCOMPARE(grid.background(2, c), highlight);
    QVERIFY(!grid.background(2, 0).isValid() || grid.background(2, 0) != highlight);  // column 0 keeps its own
    QVERIFY(!grid.background(1, 1).isValid() || grid.background(1, 1) != highlight);

    // A move within the same row changes nothing.
    grid.set_background(2, 3, Qt::red);
    // A move within the same row repaints nothing, so the red cell stays red.
    grid.set_current_cell(2, 2);
    on_order_view_cell_moved(&grid);
    QCOMPARE(grid.background(2, 3), QColor(Qt::red));

    // Moving to row 4 sets the old row back to white and paints the new one.
    grid.set_current_cell(4, 1);
    on_order_view_cell_moved(&grid);
    QCOMPARE(app_state().order_view_marked_row, 4);
    QCOMPARE(grid.background(2, 1), white);
    QCOMPARE(grid.background(4, 1), highlight);

    // A remembered row from an earlier opening: moving onto that row number changes nothing.
    DataGrid reopened;
    reopened.set_col_count(4);
    reopened.set_row_count(5);
    reopened.set_current_cell(4, 2);
    on_order_view_cell_moved(&reopened);
    QVERIFY(!reopened.background(4, 1).isValid() || reopened.background(4, 1) != highlight);

    // Each list keeps its own remembered row.
    int own_row = 0;
    reopened.set_current_cell(1, 1);
    // move_row_highlight keeps its own counter, which it updates, while the app state's row stays
    // at 4.
    move_row_highlight(&reopened, own_row);
    QCOMPARE(own_row, 1);
    QCOMPARE(reopened.background(1, 2), highlight);
    QCOMPARE(app_state().order_view_marked_row, 4);
}

void HelpersTest::navigation_unregistered_does_nothing()
{
    // Setting a null opener unregisters the destination: open_destination then returns false and
    // calls nothing.
    set_opener(Destination::Statistics, nullptr);
    QVERIFY(!has_opener(Destination::Statistics));
    QVERIFY(!open_destination(Destination::Statistics, nullptr));

    QWidget owner;
    QWidget* seen = nullptr;
    int calls = 0;
    set_opener(Destination::Statistics, [&](QWidget* w) {
        seen = w;
        ++calls;
    });
    // A registered opener is called once with the given owner, and open_destination returns true.
    QVERIFY(open_destination(Destination::Statistics, &owner));
    QCOMPARE(calls, 1);
    QCOMPARE(seen, &owner);
    set_opener(Destination::Statistics, nullptr);
    QVERIFY(!open_destination(Destination::Statistics, &owner));
    QCOMPARE(calls, 1);
}

void HelpersTest::main_layout_arithmetic_data()
{
    QTest::addColumn<QSize>("client");
    QTest::addColumn<int>("toolbar_height");
    QTest::addColumn<QRect>("group");
    QTest::addColumn<QRect>("tabs");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    // group width 700 -> x = 116: buttons at 116, 232, 348.
    QTest::newRow("group 700 wide") << QSize(704, 500) << 30 << QRect(2, 30, 700, 468)
                                    << QRect(1, 8, 697, 458) << 116 << (468 - 80 - 30) / 2;
    QTest::newRow("1920 x 1040 work area") << QSize(1920, 1017) << 37 << QRect(2, 37, 1916, 978)
                                           << QRect(1, 8, 1913, 968) << 319 << 430;
    // Truncation toward zero when the window is smaller than the buttons.
    QTest::newRow("tiny window") << QSize(10, 60) << 30 << QRect(2, 30, 6, 28) << QRect(1, 8, 3, 18) << 1
                                 << (28 - 80 - 30) / 2;
}

void HelpersTest::main_layout_arithmetic()
{
    QFETCH(QSize, client);
    QFETCH(int, toolbar_height);
    QFETCH(QRect, group);
    QFETCH(QRect, tabs);
    QFETCH(int, x);
    QFETCH(int, y);
    const MainLayout l = compute_main_layout(client, 0, toolbar_height, 80);
    QCOMPARE(l.group, group);
    QCOMPARE(l.tabs, tabs);
    QCOMPARE(l.x, x);
    QCOMPARE(l.y, y);
    if (QTest::currentDataTag() == QByteArray("tiny window"))
        QCOMPARE(l.y, -41);  // -82 / 2, toward zero
}

void HelpersTest::idle_watcher_counts_from_last_input()
{
    // The injected clock starts at 1000. Each tick reports the time since the last input, or since
    // construction before any input.
    long long now = 1000;
    QList<long long> reports;
    QWidget target;
    target.show();
    IdleWatcher watcher([&](long long idle) { reports.append(idle); }, nullptr, 60'000);
    watcher.set_clock([&] { return now; });
    now += 4000;
    // 4000 ms after construction with no input, so 4000 is reported.
    watcher.tick();
    QTest::mouseMove(&target, QPoint(5, 5));
    // The click resets the count, and 5001 ms later it is reported. The key press resets it again,
    // so the next report is 200.
    QTest::mouseClick(&target, Qt::LeftButton);
    now += 5001;
    watcher.tick();
    QTest::keyClick(&target, Qt::Key_A);
    now += 200;
    watcher.tick();
    QCOMPARE(reports, (QList<long long>{4000, 5001, 200}));
}

void HelpersTest::idle_watcher_single_event_resets_data()
{
    QTest::addColumn<QString>("event");
    QTest::newRow("key press held down") << "key press";
    QTest::newRow("key release") << "key release";
    QTest::newRow("mouse button press") << "mouse press";
    QTest::newRow("wheel") << "wheel";
}

// One input event on its own, without its counterpart, is input: a key held down keeps the
// program from counting as idle.
void HelpersTest::idle_watcher_single_event_resets()
{
    QFETCH(QString, event);
    long long now = 1000;
    QList<long long> reports;
    QWidget target;
    target.show();
    // After 6000 ms with no input, a single event on its own resets the count; the one tick 300 ms
    // later reports only 300.
    IdleWatcher watcher([&](long long idle) { reports.append(idle); }, nullptr, 60'000);
    watcher.set_clock([&] { return now; });
    now += 6000;
    if (event == QLatin1String("key press")) {
        QTest::keyPress(&target, Qt::Key_A);
    } else if (event == QLatin1String("key release")) {
        QTest::keyRelease(&target, Qt::Key_A);
    } else if (event == QLatin1String("mouse press")) {
        QTest::mousePress(&target, Qt::LeftButton, {}, QPoint(5, 5));
    } else {
        // A wheel event of one notch (120) is built by hand and sent directly, since it has no
        // QTest helper.
        QWheelEvent wheel(QPointF(5, 5), target.mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, 120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&target, &wheel);
    }
    now += 300;
    watcher.tick();
    QCOMPARE(reports, QList<long long>{300});
}

// A long query holds the event loop: the idle time counts from its end, not from the input
// before it, so nothing that waits for idling starts the moment the query is done.
void HelpersTest::idle_watcher_restarts_after_held_loop()
{
    long long now = 1000;
    QList<long long> reports;
    // No tick() is called here: the watcher reports by itself while QTRY_VERIFY runs the event
    // loop.
    IdleWatcher watcher([&](long long idle) { reports.append(idle); }, nullptr, 20);
    watcher.set_clock([&] { return now; });
    QTRY_VERIFY(!reports.isEmpty());

    // The thread is busy for 1.2 s (the idle clock moves a minute on meanwhile).
    now += 60000;
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    const qsizetype before = reports.size();
    QTRY_VERIFY(reports.size() > before);
    QCOMPARE(reports[before], 0LL);
}

void HelpersTest::backup_rule_data()
{
    // auto_backup_due is true when at least 3 days have passed since the last backup and the idle
    // time exceeds 5000 ms.
    QTest::addColumn<double>("days_since");
    QTest::addColumn<long long>("idle_ms");
    QTest::addColumn<bool>("due");
    const double minute = 1.0 / 1440;
    // 5001 ms is just above the idle bound, while exactly 5000 ms is not due even after 10 days.
    QTest::newRow("exactly 3 days, idle 5001 ms") << 3.0 << 5001LL << true;
    // One minute short of 3 days is not due, even with a minute of idling.
    QTest::newRow("2 days 23:59") << 3.0 - minute << 60000LL << false;
    // A shortfall of 1e-8 day still counts as 3 days.
    QTest::newRow("3 days less 1e-8 counts as 3") << 3.0 - 1e-8 << 5001LL << true;
    QTest::newRow("idle exactly 5000 ms") << 10.0 << 5000LL << false;
    // With no backup ever made, the last backup date works out to kMinimumDate + 0.5, far more
    // than 3 days back.
    QTest::newRow("no backup ever") << 45000.0 - kMinimumDate << 5001LL << true;
}

void HelpersTest::backup_rule()
{
    QFETCH(double, days_since);
    QFETCH(long long, idle_ms);
    QFETCH(bool, due);
    // The last backup date passed to the rule is now less days_since, so each row sets only the
    // gap and the idle time.
    const double now = 45000.5;
    QCOMPARE(auto_backup_due(now, now - days_since, idle_ms), due);
}

QTEST_MAIN(HelpersTest)
#include "qtest_helpers.moc"
