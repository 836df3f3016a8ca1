// Esc closes none of the system's own windows, while Esc inside their controls keeps working and
// Qt's own dialogs still cancel on it; Enter presses a focused button in any window, and a
// dialog's default button as before.
#include "platform/ui/window_keys.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

#include <functional>
#include <memory>

namespace wf::test {

// A window of the system's own, as its windows are made: a dialog class of namespace wf.
class SampleWindow : public QDialog {
    Q_OBJECT
public:
    using QDialog::QDialog;
};

// A window made from another window class of the system's.
class SampleSubWindow : public SampleWindow {
    Q_OBJECT
public:
    using SampleWindow::SampleWindow;
};

}  // namespace wf::test

class WindowKeysTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { wf::install_window_keys(); }
    void enter_presses_the_focused_button_data();
    void enter_presses_the_focused_button();
    void held_enter_presses_once();
    void escape_closes_only_qts_own_dialogs_data();
    void escape_closes_only_qts_own_dialogs();
    void escape_still_closes_a_drop_down();
};

void WindowKeysTest::enter_presses_the_focused_button_data()
{
    QTest::addColumn<bool>("dialog");     // a dialog with a default button 确定, or a plain window
    QTest::addColumn<QString>("focus");   // 其他 (no default), 确定 (the default) or the edit field
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("pressed");  // the button Enter pressed, once
    QTest::newRow("window, Return on a button") << false << "其他" << int(Qt::Key_Return) << "其他";
    QTest::newRow("window, keypad Enter on a button") << false << "其他" << int(Qt::Key_Enter) << "其他";
    QTest::newRow("window, Return in the edit field") << false << "edit" << int(Qt::Key_Return) << "";
    QTest::newRow("dialog, Return on another button") << true << "其他" << int(Qt::Key_Return) << "其他";
    QTest::newRow("dialog, keypad Enter on another button") << true << "其他" << int(Qt::Key_Enter) << "其他";
    QTest::newRow("dialog, Return on the default button") << true << "确定" << int(Qt::Key_Return) << "确定";
    QTest::newRow("dialog, Return in the edit field") << true << "edit" << int(Qt::Key_Return) << "确定";
}

void WindowKeysTest::enter_presses_the_focused_button()
{
    QFETCH(bool, dialog);
    QFETCH(QString, focus);
    QFETCH(int, key);
    QFETCH(QString, pressed);
    std::unique_ptr<QWidget> window(dialog ? new QDialog : new QWidget);
    auto* layout = new QVBoxLayout(window.get());
    auto* edit = new QLineEdit(window.get());
    auto* ok = new QPushButton(QStringLiteral("确定"), window.get());
    auto* other = new QPushButton(QStringLiteral("其他"), window.get());
    for (QWidget* w : {static_cast<QWidget*>(edit), static_cast<QWidget*>(ok), static_cast<QWidget*>(other)})
        layout->addWidget(w);
    if (dialog) {
        ok->setDefault(true);
        other->setAutoDefault(false);  // as the forms set their buttons
    }
    QSignalSpy ok_spy(ok, &QPushButton::clicked);
    QSignalSpy other_spy(other, &QPushButton::clicked);
    window->show();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    QWidget* target = focus == QStringLiteral("edit") ? static_cast<QWidget*>(edit)
                      : focus == QStringLiteral("确定") ? static_cast<QWidget*>(ok)
                                                       : static_cast<QWidget*>(other);
    target->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), target);
    QTest::keyClick(target, Qt::Key(key), key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
    QCOMPARE(ok_spy.count(), pressed == QStringLiteral("确定") ? 1 : 0);
    QCOMPARE(other_spy.count(), pressed == QStringLiteral("其他") ? 1 : 0);
}

// Held down, Enter presses the button once, as Space does.
void WindowKeysTest::held_enter_presses_once()
{
    QWidget window;
    auto* button = new QPushButton(QStringLiteral("保存"), &window);
    QSignalSpy spy(button, &QPushButton::clicked);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    button->setFocus();
    QKeyEvent first(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), true);
    QApplication::sendEvent(button, &first);
    QApplication::sendEvent(button, &repeat);
    QApplication::sendEvent(button, &repeat);
    QCOMPARE(spy.count(), 1);
}

void WindowKeysTest::escape_closes_only_qts_own_dialogs_data()
{
    using Make = std::function<QDialog*()>;
    QTest::addColumn<Make>("make");
    QTest::addColumn<bool>("stays");
    QTest::newRow("window of the system") << Make([] { return new wf::test::SampleWindow; }) << true;
    QTest::newRow("window class made from another")
        << Make([] { return new wf::test::SampleSubWindow; }) << true;
    QTest::newRow("message box") << Make([] {
        return new QMessageBox(QMessageBox::Question, "t", "?", QMessageBox::Ok | QMessageBox::Cancel);
    }) << false;
    QTest::newRow("file dialog") << Make([] { return new QFileDialog; }) << false;
    QTest::newRow("text prompt") << Make([] { return new QInputDialog; }) << false;
    QTest::newRow("Qt's bare dialog") << Make([] { return new QDialog; }) << false;
}

void WindowKeysTest::escape_closes_only_qts_own_dialogs()
{
    using Make = std::function<QDialog*()>;
    QFETCH(Make, make);
    QFETCH(bool, stays);
    std::unique_ptr<QDialog> window(make());
    auto* edit = new QLineEdit(window.get());  // a field of the dialog's own, outside its layout
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    edit->setFocus();
    edit->setText(QStringLiteral("京A12345"));
    QTest::keyClick(edit, Qt::Key_Escape);
    QCOMPARE(window->isVisible(), stays);
    QCOMPARE(edit->text(), QStringLiteral("京A12345"));
}

void WindowKeysTest::escape_still_closes_a_drop_down()
{
    wf::test::SampleWindow window;
    auto* combo = new QComboBox(&window);
    combo->addItems({QStringLiteral("现金"), QStringLiteral("微信")});
    (new QVBoxLayout(&window))->addWidget(combo);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    combo->showPopup();
    QTRY_VERIFY(combo->view()->isVisible());
    QTest::keyClick(combo->view(), Qt::Key_Escape);
    QTRY_VERIFY(!combo->view()->isVisible());
    QVERIFY(window.isVisible());
}

QTEST_MAIN(WindowKeysTest)
#include "qtest_window_keys.moc"
