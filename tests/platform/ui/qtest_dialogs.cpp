// The message box, file dialogs and text prompt: the real Qt dialogs behind them, and the
// scripted answers that tests use.
#include "platform/ui/dialogs.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/support/test_failure.h"
#include "tests/support/widget_helpers.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace wf;
using wf::test::FailureCapture;
using wf::test::ModalDriver;
using wf::test::ScriptedDialogs;

namespace {

// Lets a test reach the real dialogs: the test executable's default handler fails every box.
class RealDialogs {
public:
    // Passing nullptr to set_dialog_handler lets show_message and the other calls open real Qt
    // dialogs. The returned handler is kept so the destructor can put it back when the test's
    // scope ends.
    RealDialogs() : previous_(set_dialog_handler(nullptr)) {}
    ~RealDialogs() { set_dialog_handler(previous_); }

private:
    // The handler that was active before; restoring it brings back the failing default for later
    // tests.
    DialogHandler* previous_;
};

}  // namespace

// QtTest runs each private slot as a test. A slot ending in _data supplies the rows for the slot
// of the same name without the suffix.
class DialogsTest : public QObject {
    Q_OBJECT

private slots:
    void real_box_shows_text_title_icon_and_chinese_buttons_data();
    void real_box_shows_text_title_icon_and_chinese_buttons();
    void real_box_answers_the_clicked_button_data();
    void real_box_answers_the_clicked_button();
    void real_box_closed_without_a_button_data();
    void real_box_closed_without_a_button();
    void real_box_is_modal_over_the_owners_window();
    void real_file_dialogs_return_the_choice_or_nothing();
    void real_text_prompt_returns_the_text_or_nothing();

    void scripted_answers_come_in_order_and_are_recorded();
    void scripted_expect_checks_the_text();
    void unexpected_box_fails_and_answers_the_default_data();
    void unexpected_box_fails_and_answers_the_default();
    void answer_of_the_wrong_kind_fails();
    void answer_that_is_no_button_of_the_box_fails();
    void leftover_answers_fail_when_the_guard_ends();
    void scripted_files_and_texts();
    void end_program_is_recorded();
    void guards_nest_and_restore();
    void outside_a_guard_every_dialog_fails();
};

void DialogsTest::real_box_shows_text_title_icon_and_chinese_buttons_data()
{
    // Enums go through int columns, so QTest needs no metatype registration for Icon, Buttons or
    // QMessageBox::Icon.
    QTest::addColumn<int>("icon");
    QTest::addColumn<int>("buttons");
    QTest::addColumn<int>("qt_icon");
    QTest::addColumn<QStringList>("button_texts");
    QTest::newRow("error, OK") << int(Icon::error) << int(Buttons::ok) << int(QMessageBox::Critical)
                               << QStringList{"确定"};
    QTest::newRow("information, OK/Cancel") << int(Icon::information) << int(Buttons::ok_cancel)
                                            << int(QMessageBox::Information)
                                            << QStringList{"确定", "取消"};
    QTest::newRow("warning, Yes/No") << int(Icon::warning) << int(Buttons::yes_no)
                                     << int(QMessageBox::Warning) << QStringList{"是", "否"};
    QTest::newRow("question, Yes/No/Cancel") << int(Icon::question) << int(Buttons::yes_no_cancel)
                                             << int(QMessageBox::Question)
                                             << QStringList{"是", "否", "取消"};
    QTest::newRow("no icon") << int(Icon::none) << int(Buttons::ok) << int(QMessageBox::NoIcon)
                             << QStringList{"确定"};
    // Icon::stop and Icon::error both map to QMessageBox::Critical.
    QTest::newRow("stop is the error icon") << int(Icon::stop) << int(Buttons::ok)
                                            << int(QMessageBox::Critical) << QStringList{"确定"};
    QTest::newRow("question, OK/Cancel, Cancel the default")
        << int(Icon::question) << int(Buttons::ok_cancel_default_cancel) << int(QMessageBox::Question)
        << QStringList{"确定", "取消"};
}

void DialogsTest::real_box_shows_text_title_icon_and_chinese_buttons()
{
    QFETCH(int, icon);
    QFETCH(int, buttons);
    QFETCH(int, qt_icon);
    QFETCH(QStringList, button_texts);
    RealDialogs real;
    QString text, title;
    int shown_icon = -1;
    QStringList texts;
    QString default_text;
    // The callback gets the modal widget once it is shown. It copies what the box displays and
    // then closes it with a click so that show_message can return.
    ModalDriver driver([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        // QVERIFY's failure return leaves only the lambda, not the test slot.
        QVERIFY(box);
        text = box->text();
        title = box->windowTitle();
        shown_icon = box->icon();
        for (QAbstractButton* b : box->buttons())
            texts << b->text();
        default_text = box->defaultButton() ? box->defaultButton()->text() : QString();
        // Any button will do here; only the box's contents are checked.
        box->buttons().first()->click();
    });
    show_message(nullptr, QStringLiteral("用户名或密码错误！"), QStringLiteral("错误!"), Icon(icon),
                 Buttons(buttons));
    // Without this, the comparisons below could run against the empty defaults if the callback
    // never fired.
    QVERIFY(driver.done());
    QCOMPARE(text, QStringLiteral("用户名或密码错误！"));
    QCOMPARE(title, QStringLiteral("错误!"));
    QCOMPARE(shown_icon, qt_icon);
    // The order of buttons() follows the platform's button layout, so both lists are sorted before
    // comparing.
    texts.sort();
    button_texts.sort();
    QCOMPARE(texts, button_texts);
    // Cancel is the default only for ok_cancel_default_cancel. OK is the default for the OK and
    // OK/Cancel boxes, and Yes for the boxes that have Yes.
    QCOMPARE(default_text, buttons == int(Buttons::ok_cancel_default_cancel)                    ? QStringLiteral("取消")
                           : buttons == int(Buttons::ok) || buttons == int(Buttons::ok_cancel) ? QStringLiteral("确定")
                                                                                               : QStringLiteral("是"));
}

void DialogsTest::real_box_answers_the_clicked_button_data()
{
    QTest::addColumn<int>("buttons");
    QTest::addColumn<QString>("click");
    QTest::addColumn<int>("answer");
    QTest::newRow("OK") << int(Buttons::ok) << "确定" << int(Answer::ok);
    QTest::newRow("OK of OK/Cancel") << int(Buttons::ok_cancel) << "确定" << int(Answer::ok);
    QTest::newRow("Cancel of OK/Cancel") << int(Buttons::ok_cancel) << "取消" << int(Answer::cancel);
    QTest::newRow("Yes") << int(Buttons::yes_no) << "是" << int(Answer::yes);
    QTest::newRow("No") << int(Buttons::yes_no) << "否" << int(Answer::no);
    QTest::newRow("No of three") << int(Buttons::yes_no_cancel) << "否" << int(Answer::no);
    QTest::newRow("Cancel of three") << int(Buttons::yes_no_cancel) << "取消" << int(Answer::cancel);
}

// The button is found by its Chinese label and pressed with a real mouse click. This checks that
// each label leads to its matching Answer.
void DialogsTest::real_box_answers_the_clicked_button()
{
    QFETCH(int, buttons);
    QFETCH(QString, click);
    QFETCH(int, answer);
    RealDialogs real;
    ModalDriver driver([&](QWidget* modal) {
        for (QAbstractButton* b : static_cast<QMessageBox*>(modal)->buttons())
            if (b->text() == click)
                QTest::mouseClick(b, Qt::LeftButton);
    });
    QCOMPARE(int(show_message(nullptr, "?", "t", Icon::question, Buttons(buttons))), answer);
}

// Escape closes the box without a button. The expected answer is OK for a lone OK, Cancel when the
// box has it, and No for Yes/No.
void DialogsTest::real_box_closed_without_a_button_data()
{
    QTest::addColumn<int>("buttons");
    QTest::addColumn<int>("answer");
    QTest::newRow("OK") << int(Buttons::ok) << int(Answer::ok);
    QTest::newRow("OK/Cancel") << int(Buttons::ok_cancel) << int(Answer::cancel);
    QTest::newRow("Yes/No") << int(Buttons::yes_no) << int(Answer::no);
    QTest::newRow("Yes/No/Cancel") << int(Buttons::yes_no_cancel) << int(Answer::cancel);
}

void DialogsTest::real_box_closed_without_a_button()
{
    QFETCH(int, buttons);
    QFETCH(int, answer);
    RealDialogs real;
    ModalDriver driver([](QWidget* modal) { QTest::keyClick(modal, Qt::Key_Escape); });
    QCOMPARE(int(show_message(nullptr, "?", "t", Icon::question, Buttons(buttons))), answer);
}

// The owner passed is a line edit inside a shown window. The box must hang on that window and
// block the whole application.
void DialogsTest::real_box_is_modal_over_the_owners_window()
{
    RealDialogs real;
    QWidget window;
    QLineEdit* field = new QLineEdit(&window);
    window.show();
    QWidget* parent = nullptr;
    Qt::WindowModality modality = Qt::NonModal;
    bool field_blocked = false;
    ModalDriver driver([&](QWidget* modal) {
        parent = modal->parentWidget();
        modality = modal->windowModality();
        // Taken while the box is shown: the box being the active modal widget is what keeps input
        // away from the field.
        field_blocked = QApplication::activeModalWidget() == modal && modal->isVisible();
        static_cast<QDialog*>(modal)->accept();
    });
    show_message(field, "text", "title", Icon::information, Buttons::ok);
    QCOMPARE(parent, &window);  // the owner's window, not the control that asked
    QCOMPARE(modality, Qt::ApplicationModal);
    QVERIFY(field_blocked);
}

void DialogsTest::real_file_dialogs_return_the_choice_or_nothing()
{
    RealDialogs real;
    // An empty a.db is created so the open dialog has an existing file to select.
    QTemporaryDir dir;
    QFile file(dir.filePath("a.db"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();

    QString title;
    {
        // Each driver lives in its own block, so its lifetime covers just the one dialog opened
        // inside that block.
        ModalDriver driver([&](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            QVERIFY(dialog);
            title = dialog->windowTitle();
            dialog->selectFile(dir.filePath("a.db"));
            QMetaObject::invokeMethod(dialog, "accept");
        });
        QCOMPARE(choose_open_file(nullptr, "打开模板", dir.path(), "模板 (*.db)"), dir.filePath("a.db"));
    }
    // The title copied inside the callback is checked after the dialog has closed.
    QCOMPARE(title, QStringLiteral("打开模板"));
    {
        ModalDriver driver([](QWidget* modal) { static_cast<QDialog*>(modal)->reject(); });
        QCOMPARE(choose_save_file(nullptr, "保存", dir.path(), "模板 (*.db)"), QString());
    }
}

// An accepted prompt returns the edited text, and the initial text "旧" must already fill the
// field. A rejected prompt gives an empty optional, not an empty string.
void DialogsTest::real_text_prompt_returns_the_text_or_nothing()
{
    RealDialogs real;
    {
        ModalDriver driver([](QWidget* modal) {
            auto* dialog = qobject_cast<QInputDialog*>(modal);
            QVERIFY(dialog);
            QCOMPARE(dialog->textValue(), QStringLiteral("旧"));
            dialog->setTextValue(QStringLiteral("新的"));
            dialog->accept();
        });
        QCOMPARE(ask_text(nullptr, "t", "l", QStringLiteral("旧")), std::optional<QString>("新的"));
    }
    {
        ModalDriver driver([](QWidget* modal) { static_cast<QDialog*>(modal)->reject(); });
        QCOMPARE(ask_text(nullptr, "t", "l"), std::optional<QString>());
    }
}

// No real dialog opens: each box takes the next queued answer. Every call is recorded with its
// text, title, icon, buttons, owner and the answer given.
void DialogsTest::scripted_answers_come_in_order_and_are_recorded()
{
    QWidget owner;
    ScriptedDialogs dialogs;
    dialogs.answer(Answer::no).answer(Answer::cancel);
    QCOMPARE(show_message(&owner, "删除吗？", "提示", Icon::question, Buttons::yes_no), Answer::no);
    QCOMPARE(show_message(nullptr, "继续？", "问", Icon::warning, Buttons::ok_cancel), Answer::cancel);
    QCOMPARE(dialogs.pending(), 0);
    QCOMPARE(dialogs.box_texts(), QStringList({"删除吗？", "继续？"}));
    const auto& boxes = dialogs.boxes();
    QCOMPARE(boxes[0].title, QStringLiteral("提示"));
    QCOMPARE(boxes[0].icon, Icon::question);
    QCOMPARE(boxes[0].buttons, Buttons::yes_no);
    QCOMPARE(boxes[0].owner.data(), &owner);
    QCOMPARE(boxes[0].answer, Answer::no);
    // had_owner records that the second box was shown with a null owner.
    QVERIFY(!boxes[1].had_owner);
    QCOMPARE(boxes[1].icon, Icon::warning);
}

void DialogsTest::scripted_expect_checks_the_text()
{
    // FailureCapture collects failures instead of failing this test. Its scope also covers the
    // guard's end at the closing brace.
    FailureCapture failures;
    {
        ScriptedDialogs dialogs;
        // expect queues an answer together with the text the box must show. The second box's wrong
        // text produces exactly one failure, and its message names the text actually shown.
        dialogs.expect("输入错误").expect("输入错误", Answer::ok);
        show_message(nullptr, "输入错误", "错误");
        QVERIFY(failures.messages().isEmpty());
        show_message(nullptr, "用户名或密码错误！", "错误!");
    }
    QCOMPARE(failures.messages().size(), 1);
    QVERIFY(failures.messages()[0].contains("用户名或密码错误！"));
}

// With no answer queued, the box is answered with its first button: OK or Yes.
void DialogsTest::unexpected_box_fails_and_answers_the_default_data()
{
    QTest::addColumn<int>("buttons");
    QTest::addColumn<int>("answer");
    QTest::newRow("OK") << int(Buttons::ok) << int(Answer::ok);
    QTest::newRow("OK/Cancel") << int(Buttons::ok_cancel) << int(Answer::ok);
    QTest::newRow("Yes/No") << int(Buttons::yes_no) << int(Answer::yes);
    QTest::newRow("Yes/No/Cancel") << int(Buttons::yes_no_cancel) << int(Answer::yes);
}

void DialogsTest::unexpected_box_fails_and_answers_the_default()
{
    QFETCH(int, buttons);
    QFETCH(int, answer);
    // The unexpected box counts as one failure yet is still answered and recorded, so the code
    // under test can carry on.
    FailureCapture failures;
    ScriptedDialogs dialogs;
    QCOMPARE(int(show_message(nullptr, "意外", "t", Icon::error, Buttons(buttons))), answer);
    QCOMPARE(failures.messages().size(), 1);
    QVERIFY(failures.messages()[0].contains("意外"));
    QCOMPARE(dialogs.boxes().size(), 1);  // still recorded
}

// A queued file answer cannot serve a message box. The box fails and gets OK, while the file
// answer stays queued and serves the next file dialog. No more failures come at the guard's end,
// since the queue is then empty.
void DialogsTest::answer_of_the_wrong_kind_fails()
{
    FailureCapture failures;
    {
        ScriptedDialogs dialogs;
        dialogs.open_file("/x.db");
        QCOMPARE(show_message(nullptr, "box", "t", Icon::information, Buttons::ok_cancel), Answer::ok);
        QCOMPARE(failures.messages().size(), 1);
        QCOMPARE(dialogs.pending(), 1);  // the file answer waits for its dialog
        QCOMPARE(choose_open_file(nullptr, "open"), QStringLiteral("/x.db"));
    }
    QCOMPARE(failures.messages().size(), 1);
}

void DialogsTest::answer_that_is_no_button_of_the_box_fails()
{
    FailureCapture failures;
    ScriptedDialogs dialogs;
    dialogs.answer(Answer::yes);
    // Yes is not a button of OK/Cancel, so one failure is reported and the default OK is returned.
    QCOMPARE(show_message(nullptr, "box", "t", Icon::information, Buttons::ok_cancel), Answer::ok);
    QCOMPARE(failures.messages().size(), 1);
}

void DialogsTest::leftover_answers_fail_when_the_guard_ends()
{
    FailureCapture failures;
    {
        ScriptedDialogs dialogs;
        // Two answers are left over, yet one failure results, so a single message reports them
        // all, including the save path.
        dialogs.answer(Answer::yes).save_file("/out.xlsx");
    }
    QCOMPARE(failures.messages().size(), 1);
    QVERIFY(failures.messages()[0].contains("/out.xlsx"));

    ScriptedDialogs dialogs;
    dialogs.answer(Answer::ok);
    // verify_done reports the leftover answer at once and empties the queue, as pending() shows.
    dialogs.verify_done();
    QCOMPARE(failures.messages().size(), 2);
    QCOMPARE(dialogs.pending(), 0);
}

void DialogsTest::scripted_files_and_texts()
{
    QWidget owner;
    ScriptedDialogs dialogs;
    // save_file(QString()) scripts a cancelled save, and cancel_text_input a cancelled prompt.
    // File and text requests are kept in separate lists, each in call order.
    dialogs.open_file("/in.db").save_file(QString()).text_input("名字").cancel_text_input();
    QCOMPARE(choose_open_file(&owner, "打开", "/start", "模板 (*.db)"), QStringLiteral("/in.db"));
    QCOMPARE(choose_save_file(&owner, "保存"), QString());
    QCOMPARE(ask_text(&owner, "新的类别", "请输入类别名称："), std::optional<QString>("名字"));
    QCOMPARE(ask_text(&owner, "修改类别", "请输入新的名称：", "旧"), std::optional<QString>());
    const auto& files = dialogs.file_requests();
    QCOMPARE(files.size(), 2);
    QCOMPARE(files[0].kind, FileDialogKind::open);
    QCOMPARE(files[0].title, QStringLiteral("打开"));
    QCOMPARE(files[0].dir, QStringLiteral("/start"));
    QCOMPARE(files[0].filter, QStringLiteral("模板 (*.db)"));
    QCOMPARE(files[1].kind, FileDialogKind::save);
    QCOMPARE(dialogs.text_requests()[1].initial, QStringLiteral("旧"));
    QCOMPARE(dialogs.text_requests()[0].label, QStringLiteral("请输入类别名称："));
}

void DialogsTest::end_program_is_recorded()
{
    ScriptedDialogs dialogs;
    // Under a scripted guard, end_program records its code instead of ending the process, so both
    // calls are seen.
    end_program(0);
    end_program(3);
    QCOMPARE(dialogs.end_codes(), QList<int>({0, 3}));
}

// Guards stack: the inner one serves boxes while it lives, then the outer one is active again. The
// outer guard never sees box "a", only "b".
void DialogsTest::guards_nest_and_restore()
{
    DialogHandler* outside = dialog_handler();
    ScriptedDialogs outer;
    outer.answer(Answer::no);
    {
        ScriptedDialogs inner;
        inner.answer(Answer::yes);
        QCOMPARE(show_message(nullptr, "a", "t", Icon::question, Buttons::yes_no), Answer::yes);
    }
    QCOMPARE(show_message(nullptr, "b", "t", Icon::question, Buttons::yes_no), Answer::no);
    QCOMPARE(outer.box_texts(), QStringList({"b"}));
    QCOMPARE(dialog_handler(), static_cast<DialogHandler*>(&outer));
    Q_UNUSED(outside);
}

// Outside any guard, the test executable's default handler reports each of the five calls as a
// failure. Each gets the unexpected-box default: Yes, an empty path or an empty optional.
void DialogsTest::outside_a_guard_every_dialog_fails()
{
    FailureCapture failures;
    QCOMPARE(show_message(nullptr, "x", "t", Icon::question, Buttons::yes_no), Answer::yes);
    QCOMPARE(choose_open_file(nullptr, "o"), QString());
    QCOMPARE(choose_save_file(nullptr, "s"), QString());
    QCOMPARE(ask_text(nullptr, "t", "l"), std::optional<QString>());
    end_program(0);
    QCOMPARE(failures.messages().size(), 5);
}

// QTEST_MAIN creates the QApplication the real dialogs need. The moc include is required because
// DialogsTest is a Q_OBJECT declared in this .cpp.
QTEST_MAIN(DialogsTest)
#include "qtest_dialogs.moc"
