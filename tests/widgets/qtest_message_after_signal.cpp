// A message shown after the signal that led to it: not inside the signal, but as soon as the
// event loop runs; once per owner and text while it waits; never for an owner deleted meanwhile.
#include "app/widgets/message_after_signal.h"
#include "tests/support/scripted_dialogs.h"

#include <QDialog>
#include <QLineEdit>
#include <QtTest>

#include <memory>

using namespace wf;
using test::ScriptedDialogs;

class MessageAfterSignalTest : public QObject {
    Q_OBJECT

private slots:
    void shown_after_the_signal_returns();
    void once_per_owner_and_text_while_waiting_data();
    void once_per_owner_and_text_while_waiting();
    void dropped_with_a_deleted_owner();
};

void MessageAfterSignalTest::shown_after_the_signal_returns()
{
    QDialog window;
    auto* edit = new QLineEdit(&window);
    int boxes_in_signal = -1;
    ScriptedDialogs dialogs;
    dialogs.expect(QStringLiteral("查询出错\r\n另一台电脑或程序正在使用数据库，请稍后再试。"));
    connect(edit, &QLineEdit::textEdited, &window, [&] {
        show_query_failure_after_signal(edit, QStringLiteral("另一台电脑或程序正在使用数据库，请稍后再试。"));
        boxes_in_signal = int(dialogs.boxes().size());
    });
    QTest::keyClicks(edit, QStringLiteral("j"));
    QCOMPARE(boxes_in_signal, 0);
    QCOMPARE(dialogs.boxes().size(), 0);
    QTRY_COMPARE(dialogs.boxes().size(), 1);
    QCOMPARE(dialogs.box(0).owner.data(), static_cast<QWidget*>(edit));
    QCOMPARE(dialogs.box(0).title, QStringLiteral("错误"));
    QCOMPARE(dialogs.box(0).icon, Icon::information);
}

void MessageAfterSignalTest::once_per_owner_and_text_while_waiting_data()
{
    QTest::addColumn<QStringList>("texts");       // queued in one signal, in order
    QTest::addColumn<bool>("second_owner");       // the second one for another window
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("same text twice") << QStringList{"甲", "甲"} << false << QStringList{"甲"};
    QTest::newRow("two texts, in order") << QStringList{"甲", "乙", "甲"} << false << QStringList{"甲", "乙"};
    QTest::newRow("same text, two windows") << QStringList{"甲", "甲"} << true << QStringList{"甲", "甲"};
}

void MessageAfterSignalTest::once_per_owner_and_text_while_waiting()
{
    QFETCH(QStringList, texts);
    QFETCH(bool, second_owner);
    QFETCH(QStringList, shown);
    QDialog first, second;
    ScriptedDialogs dialogs;
    for (int i = 0; i < shown.size(); ++i)
        dialogs.answer(Answer::ok);
    for (int i = 0; i < texts.size(); ++i)
        show_message_after_signal(second_owner && i == 1 ? &second : &first, texts[i], QStringLiteral("提示"));
    QTRY_COMPARE(dialogs.boxes().size(), shown.size());
    QCOMPARE(dialogs.box_texts(), shown);
    // Shown and no longer waiting: the same message is told again.
    dialogs.answer(Answer::ok);
    show_message_after_signal(&first, texts[0], QStringLiteral("提示"));
    QTRY_COMPARE(dialogs.boxes().size(), shown.size() + 1);
}

void MessageAfterSignalTest::dropped_with_a_deleted_owner()
{
    ScriptedDialogs dialogs;
    auto window = std::make_unique<QDialog>();
    show_message_after_signal(window.get(), QStringLiteral("甲"), QStringLiteral("提示"));
    window.reset();
    QCoreApplication::processEvents();  // where the queued box would have opened
    QCOMPARE(dialogs.boxes().size(), 0);
    // Without an owner the box is shown all the same.
    dialogs.answer(Answer::ok);
    show_message_after_signal(nullptr, QStringLiteral("甲"), QStringLiteral("提示"));
    QTRY_COMPARE(dialogs.boxes().size(), 1);
    QVERIFY(!dialogs.box(0).had_owner);
}

QTEST_MAIN(MessageAfterSignalTest)
#include "qtest_message_after_signal.moc"
