// A window larger than the screen gets scroll bars, and apart from that behaves exactly as it
// does where it fits: the same script of real clicks and keys gives the same focus, the same
// keys at the window and the same Tab order in both.
#include "platform/ui/screen_fit.h"

#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableWidget>
#include <QtTest>

using namespace wf;

namespace {

// A window drawn at fixed places, 1500 × 900, as the order windows are. It notes the keys and
// presses that its controls leave to it.
class ProbeWindow : public QDialog {
public:
    ProbeWindow()
    {
        resize(1500, 900);
        edit = new QLineEdit(this);
        edit->setGeometry(10, 10, 200, 24);
        // Like the quick-pick list: no focus of its own, so the edit stays in edit while it is used.
        list = new QListWidget(this);
        list->setFocusPolicy(Qt::NoFocus);
        list->setGeometry(10, 40, 200, 100);
        list->addItems({QStringLiteral("机油"), QStringLiteral("机滤")});
        table = new QTableWidget(3, 3, this);
        table->setGeometry(300, 10, 400, 200);
        table->setTabKeyNavigation(false);  // Tab leaves the table
        combo = new QComboBox(this);
        combo->addItems({QStringLiteral("现金"), QStringLiteral("微信"), QStringLiteral("支付宝")});
        combo->setGeometry(10, 300, 120, 24);
        far_button = new QPushButton(QStringLiteral("保存"), this);
        far_button->setGeometry(1380, 860, 100, 30);  // off a 1366 × 768 screen
        // A Tab order of its own, not the order in which the controls were made.
        setTabOrder(edit, combo);
        setTabOrder(combo, table);
        setTabOrder(table, far_button);
    }

    QLineEdit* edit;
    QListWidget* list;
    QTableWidget* table;
    QComboBox* combo;
    QPushButton* far_button;
    QStringList seen;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        seen << QStringLiteral("key %1").arg(QKeySequence(event->key()).toString());
        QDialog::keyPressEvent(event);
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        seen << QStringLiteral("press %1,%2").arg(event->position().x()).arg(event->position().y());
        QDialog::mousePressEvent(event);
    }
};

QString name_of(QWidget* w)
{
    return w ? w->metaObject()->className() : QStringLiteral("none");
}

}  // namespace

class ScreenFitTest : public QObject {
    Q_OBJECT

private slots:
    void fitted_only_when_larger_data();
    void fitted_only_when_larger();
    void same_behaviour_as_a_window_that_fits_data();
    void same_behaviour_as_a_window_that_fits();
    void tab_brings_a_control_into_view();
};

void ScreenFitTest::fitted_only_when_larger_data()
{
    QTest::addColumn<QRect>("available");
    QTest::addColumn<bool>("fitted");
    QTest::newRow("1920 x 1080") << QRect(0, 0, 1920, 1080) << false;
    QTest::newRow("exactly with its frame") << QRect(0, 0, 1500 + kWindowFrameWidth, 900 + kWindowFrameHeight) << false;
    QTest::newRow("one pixel too low") << QRect(0, 0, 1920, 900 + kWindowFrameHeight - 1) << true;
    QTest::newRow("1366 x 768") << QRect(0, 0, 1366, 768) << true;
}

void ScreenFitTest::fitted_only_when_larger()
{
    QFETCH(QRect, available);
    QFETCH(bool, fitted);
    ProbeWindow w;
    QCOMPARE(fit_window_to_screen(&w, available), fitted);
    QCOMPARE(bool(w.findChild<QScrollArea*>(QStringLiteral("window_scroll_area"))), fitted);
    if (fitted) {
        QVERIFY(!fit_window_to_screen(&w, QRect(0, 0, 640, 480)));  // once only
        QVERIFY(w.width() + kWindowFrameWidth <= available.width());
        QVERIFY(w.height() + kWindowFrameHeight <= available.height());
    } else {
        QCOMPARE(w.size(), QSize(1500, 900));
    }
    // Either way the controls keep their places and sizes in the window's drawing.
    QCOMPARE(w.far_button->geometry(), QRect(1380, 860, 100, 30));
    QCOMPARE(w.table->geometry(), QRect(300, 10, 400, 200));
}

void ScreenFitTest::same_behaviour_as_a_window_that_fits_data()
{
    QTest::addColumn<QRect>("available");
    QTest::newRow("fits at 1920 x 1080") << QRect(0, 0, 1920, 1080);
    QTest::newRow("scrolls at 1366 x 768") << QRect(0, 0, 1366, 768);
    QTest::newRow("scrolls at 1366 x 728") << QRect(0, 0, 1366, 728);
}

void ScreenFitTest::same_behaviour_as_a_window_that_fits()
{
    QFETCH(QRect, available);
    ProbeWindow w;
    fit_window_to_screen(&w, available);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QApplication::setActiveWindow(&w);
    QTRY_VERIFY(w.isActiveWindow());
    auto* area = w.findChild<QScrollArea*>(QStringLiteral("window_scroll_area"));
    // A scrolled page keeps the controls where the window's own surface has them; scroll it
    // away from the corner so that a wrong mapping would show.
    if (area)
        area->verticalScrollBar()->setValue(5);
    const int scrolled = area ? area->verticalScrollBar()->value() : 0;

    // Nothing of the wrapper takes the focus when the window opens.
    QVERIFY(!area || !area->hasFocus());

    // A click on a control without a focus of its own leaves the focus where it was.
    w.edit->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), w.edit);
    QTest::mouseClick(w.list->viewport(), Qt::LeftButton, {},
                      w.list->visualItemRect(w.list->item(1)).center());
    QCOMPARE(QApplication::focusWidget(), w.edit);
    QCOMPARE(w.list->currentRow(), 1);
    // So does a click on the window's bare surface; the window hears of it, at its own place.
    QWidget* surface = w.edit->parentWidget();
    QTest::mouseClick(surface, Qt::LeftButton, {}, QPoint(800, 400 + scrolled));
    QCOMPARE(QApplication::focusWidget(), w.edit);

    // Keys a control leaves unused reach the window, not the scroll bars.
    QTest::keyClick(w.edit, Qt::Key_PageDown);
    QTest::keyClick(w.edit, Qt::Key_PageUp);
    QCOMPARE(area ? area->verticalScrollBar()->value() : 0, scrolled);

    // A click on a control that takes the focus gives it the focus; its keys stay its own.
    QTest::mouseClick(w.table->viewport(), Qt::LeftButton, {},
                      w.table->visualRect(w.table->model()->index(0, 1)).center());
    QCOMPARE(QApplication::focusWidget(), w.table);
    QTest::keyClick(w.table, Qt::Key_Down);
    QCOMPARE(w.table->currentRow(), 1);
    QTest::mouseClick(w.combo, Qt::LeftButton);
    QTRY_VERIFY(w.combo->view()->isVisible());
    QTest::keyClick(w.combo->view(), Qt::Key_Down);
    QTest::keyClick(w.combo->view(), Qt::Key_Return);
    QTRY_VERIFY(!w.combo->view()->isVisible());
    QCOMPARE(w.combo->currentIndex(), 1);

    // Tab follows the window's own order.
    w.edit->setFocus();
    QStringList order;
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        order << name_of(QApplication::focusWidget());
    }
    QCOMPARE(order, QStringList({"QComboBox", "QTableWidget", "QPushButton", "QLineEdit"}));

    QCOMPARE(w.seen, QStringList({"press 800,400", "key PgDown", "key PgUp"}));
}

void ScreenFitTest::tab_brings_a_control_into_view()
{
    ProbeWindow w;
    QVERIFY(fit_window_to_screen(&w, QRect(0, 0, 1366, 768)));
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QApplication::setActiveWindow(&w);
    QTRY_VERIFY(w.isActiveWindow());
    w.table->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), w.table);
    const QPoint before = w.far_button->mapTo(&w, w.far_button->rect().center());
    QVERIFY(!w.rect().contains(before));
    QTest::keyClick(w.table, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), w.far_button);
    const QPoint after = w.far_button->mapTo(&w, w.far_button->rect().center());
    QVERIFY(w.rect().contains(after));
    QCOMPARE(w.childAt(after), w.far_button);
}

QTEST_MAIN(ScreenFitTest)
#include "qtest_screen_fit.moc"
