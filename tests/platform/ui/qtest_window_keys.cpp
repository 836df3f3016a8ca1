// Esc closes none of the system's own windows, while Esc inside their controls keeps working and
// Qt's own dialogs still cancel on it; Enter presses a focused button in any window, and a
// dialog's default button as before.
#include "platform/ui/window_keys.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QToolButton>
#include <QXmlStreamReader>
#include <QVBoxLayout>
#include <QtTest>

#include <functional>
#include <memory>

namespace wf::test {

// A window of the system's own, marked as the forms mark every window of the system.
class SampleWindow : public QDialog {
    Q_OBJECT
public:
    explicit SampleWindow(QWidget* parent = nullptr) : QDialog(parent) { wf::mark_system_window(this); }
};

// A dialog class of the system's namespace that does not carry the mark: the mark decides.
class UnmarkedWindow : public QDialog {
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
    void enter_presses_every_kind_of_button_data();
    void enter_presses_every_kind_of_button();
    void held_enter_presses_once();
    void escape_closes_only_qts_own_dialogs_data();
    void escape_closes_only_qts_own_dialogs();
    void escape_still_closes_a_drop_down();
    void every_form_marks_its_window();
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

// Tool buttons (the main window's picture buttons), check boxes and radio buttons: Enter does
// what Space does, in a plain window and in a dialog, where it presses no default button instead.
void WindowKeysTest::enter_presses_every_kind_of_button_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("dialog");
    QTest::addColumn<int>("key");
    for (const char* kind : {"tool button", "check box", "radio button"}) {
        QTest::addRow("window, Return on a %s", kind) << kind << false << int(Qt::Key_Return);
        QTest::addRow("window, keypad Enter on a %s", kind) << kind << false << int(Qt::Key_Enter);
        QTest::addRow("dialog, Return on a %s", kind) << kind << true << int(Qt::Key_Return);
    }
}

void WindowKeysTest::enter_presses_every_kind_of_button()
{
    QFETCH(QString, kind);
    QFETCH(bool, dialog);
    QFETCH(int, key);
    std::unique_ptr<QWidget> window(dialog ? new QDialog : new QWidget);
    auto* layout = new QVBoxLayout(window.get());
    auto* ok = new QPushButton(QStringLiteral("确定"), window.get());
    ok->setDefault(dialog);
    QAbstractButton* button = nullptr;
    if (kind == QLatin1String("tool button")) {
        auto* tool = new QToolButton(window.get());
        tool->setText(QStringLiteral("开单"));
        tool->setFocusPolicy(Qt::StrongFocus);
        button = tool;
    } else if (kind == QLatin1String("check box")) {
        button = new QCheckBox(QStringLiteral("不在提示"), window.get());
    } else {
        button = new QRadioButton(QStringLiteral("横向"), window.get());
        layout->addWidget(new QRadioButton(QStringLiteral("纵向"), window.get()));
    }
    layout->addWidget(button);
    layout->addWidget(ok);
    QSignalSpy clicked(button, &QAbstractButton::clicked);
    QSignalSpy ok_clicked(ok, &QPushButton::clicked);
    window->show();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    button->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(button));

    QTest::keyClick(button, Qt::Key(key), key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(button->isChecked(), button->isCheckable());
    QCOMPARE(ok_clicked.count(), 0);
    QVERIFY(window->isVisible());
    // Once more: a check box is unticked again as by Space; a radio button stays chosen.
    QTest::keyClick(button, Qt::Key(key), key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
    QCOMPARE(clicked.count(), 2);
    QCOMPARE(button->isChecked(), kind == QLatin1String("radio button"));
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
    QTest::newRow("dialog of the system's namespace without the mark")
        << Make([] { return new wf::test::UnmarkedWindow; }) << false;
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

// Every window of the three programs is made from its form, which carries the mark: a form
// without it would make a window that Esc closes.
void WindowKeysTest::every_form_marks_its_window()
{
    const QDir forms(QStringLiteral(WF_SOURCE_DIR "/forms"));
    const QStringList files = forms.entryList({QStringLiteral("*.ui")}, QDir::Files);
    QVERIFY(files.size() >= 20);
    for (const QString& name : files) {
        QFile file(forms.filePath(name));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QXmlStreamReader xml(&file);
        // The window is the first widget; its properties come first, before its child widgets.
        while (!xml.atEnd() && !(xml.isStartElement() && xml.name() == QLatin1String("widget")))
            xml.readNext();
        bool marked = false;
        while (!marked && xml.readNextStartElement() && xml.name() == QLatin1String("property")) {
            const bool mark = xml.attributes().value(QStringLiteral("name")) == QLatin1String(wf::kSystemWindowProperty) &&
                              xml.attributes().value(QStringLiteral("stdset")) == QLatin1String("0");
            marked = mark && xml.readNextStartElement() && xml.name() == QLatin1String("bool") &&
                     xml.readElementText() == QLatin1String("true");
            if (!marked)
                xml.skipCurrentElement();
        }
        QVERIFY2(marked, qPrintable(name));
    }
}

QTEST_MAIN(WindowKeysTest)
#include "qtest_window_keys.moc"
