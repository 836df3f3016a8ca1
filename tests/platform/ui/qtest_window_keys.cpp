// Esc must not close a data-entry window, while Esc inside its controls keeps working.
#include "platform/ui/window_keys.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QtTest>

class WindowKeysTest : public QObject {
    Q_OBJECT
private slots:
    void escape_closes_only_unguarded_windows_data();
    void escape_closes_only_unguarded_windows();
    void escape_still_closes_a_drop_down();
};

void WindowKeysTest::escape_closes_only_unguarded_windows_data()
{
    QTest::addColumn<bool>("guarded");
    QTest::newRow("plain dialog closes") << false;
    QTest::newRow("guarded window stays") << true;
}

void WindowKeysTest::escape_closes_only_unguarded_windows()
{
    QFETCH(bool, guarded);
    QDialog window;
    auto* edit = new QLineEdit(&window);
    (new QVBoxLayout(&window))->addWidget(edit);
    if (guarded) wf::keep_open_on_escape(&window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    edit->setFocus();
    edit->setText(QStringLiteral("京A12345"));
    QTest::keyClick(edit, Qt::Key_Escape);
    QCOMPARE(window.isVisible(), guarded);
    QCOMPARE(edit->text(), QStringLiteral("京A12345"));
}

void WindowKeysTest::escape_still_closes_a_drop_down()
{
    QDialog window;
    auto* combo = new QComboBox(&window);
    combo->addItems({QStringLiteral("现金"), QStringLiteral("微信")});
    (new QVBoxLayout(&window))->addWidget(combo);
    wf::keep_open_on_escape(&window);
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
