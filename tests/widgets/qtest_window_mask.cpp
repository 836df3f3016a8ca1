// The window mask and the progress window: the mask covers the whole window, swallows clicks
// and keys meant for it (not those of the window's other windows), follows its size, darkens
// by its alpha, replaces an earlier mask and goes with its window; an export's cover brings up
// the two in the order asked for and removes both.
#include "app/shell/app_state.h"
#include "app/widgets/export_cover.h"
#include "app/widgets/progress_window.h"
#include "app/widgets/window_mask.h"
#include "ui_ProgressWindow.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

using namespace wf;

namespace {

// A window with one button, shown on screen.
struct TestWindow {
    std::unique_ptr<QDialog> window = std::make_unique<QDialog>();
    QPushButton* button = new QPushButton(QStringLiteral("按钮"), window.get());

    TestWindow()
    {
        window->resize(400, 300);
        button->setGeometry(20, 20, 120, 40);
        window->show();
        // A failed exposure only logs a warning, so the test still runs and its later checks
        // decide the outcome.
        if (!QTest::qWaitForWindowExposed(window.get()))
            qWarning("window not exposed");
        // Focus on the button makes key presses sent to the window land on it unless something
        // else takes them.
        button->setFocus();
    }
    // A click as the user makes it: at a point of the window, to whatever lies on top there.
    void click_button()
    {
        // The event goes to the native window handle at a point, not to the button object, so
        // whichever widget is topmost there receives it; with a mask open that is the mask, not
        // the button.
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, button->geometry().center());
    }
};

// Records the children a window gets, in order.
struct ChildWatch : QObject {
    QList<QObject*> added;
    // Returning false lets every event pass on unchanged; the watcher only records the order of
    // ChildAdded events.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::ChildAdded)
            added << static_cast<QChildEvent*>(event)->child();
        return false;
    }
};

// A value outside the alpha range that selects the overload taking no alpha argument, so the
// default darkening is tested through its own call path.
constexpr int kDefault = 1000;  // open_window_mask without alpha

// Samples every seventh pixel in each direction and averages their grey levels; for a 200x120
// image that is 29 columns by 18 rows, giving 522 samples, and an empty image returns -1.
double mean_grey(const QImage& image)
{
    double sum = 0;
    int n = 0;
    for (int y = 0; y < image.height(); y += 7)
        for (int x = 0; x < image.width(); x += 7, ++n)
            sum += qGray(image.pixel(x, y));
    return n ? sum / n : -1;
}

}  // namespace

class WindowMaskTest : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test function, so window_mask_list starts empty and counts checked below
    // are per test.
    void init() { reset_app_state(); }

    void covers_window_and_swallows_its_input()
    {
        TestWindow w;
        TestWindow other;  // another window of the program, e.g. the progress window
        QSignalSpy clicked(w.button, &QPushButton::clicked);
        QSignalSpy other_clicked(other.button, &QPushButton::clicked);

        QPointer<WindowMask> mask = open_window_mask(w.button);
        QVERIFY(mask);
        QCOMPARE(mask->parentWidget(), w.window.get());
        QVERIFY(mask->isVisible());
        QCOMPARE(mask->geometry(), w.window->rect());
        // childAt confirms that the mask, not the button, is the topmost widget at the point the
        // click targets.
        QCOMPARE(w.window->childAt(w.button->geometry().center()), mask.data());
        QCOMPARE(app_state().window_mask_list.size(), 1);

        w.click_button();
        QTest::keyClick(w.button, Qt::Key_Space);
        QTest::keyClick(w.window.get(), Qt::Key_Return);
        // Neither the mouse click nor either key press may reach the button while the mask is
        // open.
        QCOMPARE(clicked.count(), 0);

        // The second window has no mask, so its button still receives the click.
        other.click_button();
        QCOMPARE(other_clicked.count(), 1);

        // Follows the window's size and stays above what the window adds.
        w.window->resize(500, 360);
        QCOMPARE(mask->geometry(), QRect(0, 0, 500, 360));
        auto* late = new QPushButton(QStringLiteral("新"), w.window.get());
        late->setGeometry(200, 200, 80, 30);
        late->show();
        // The point 240,215 lies inside the late button's 200..280 by 200..230 rectangle, yet the
        // mask is still found on top.
        QCOMPARE(w.window->childAt(QPoint(240, 215)), mask.data());

        close_window_masks();
        // The QPointer is null only because the mask object was deleted, not merely hidden.
        QVERIFY(!mask);
        QVERIFY(app_state().window_mask_list.isEmpty());
        w.click_button();
        // After closing, the same click reaches the button again.
        QCOMPARE(clicked.count(), 1);
    }

    void darkens_by_alpha_data()
    {
        QTest::addColumn<int>("alpha");
        QTest::addColumn<int>("grey");
        QTest::newRow("default 50") << kDefault << 205;  // 255 * (255 - 50) / 255
        // Alpha above 255 gives full black and alpha below 0 gives untouched white, so the test
        // expects the value to be clamped to 0..255.
        QTest::newRow("300 counts as 255") << 300 << 0;
        QTest::newRow("-5 counts as 0") << -5 << 255;
    }
    void darkens_by_alpha()
    {
        QFETCH(int, alpha);
        QFETCH(int, grey);
        QWidget window;
        window.resize(200, 120);
        window.setAutoFillBackground(true);
        QPalette p = window.palette();
        p.setColor(QPalette::Window, Qt::white);
        window.setPalette(p);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        WindowMask* mask = alpha == kDefault ? open_window_mask(&window) : open_window_mask(&window, alpha);
        QVERIFY(mask);
        // The snapshot is in device pixels, so its size is the window size scaled by the pixel
        // ratio.
        QCOMPARE(mask->snapshot().size(), window.size() * window.devicePixelRatio());
        // A tolerance of two grey levels absorbs rounding; on failure the message shows the
        // measured mean.
        QVERIFY2(qAbs(mean_grey(mask->snapshot()) - grey) <= 2, qPrintable(QString::number(mean_grey(mask->snapshot()))));
        close_window_masks();
    }

    void blur_spreads_an_edge()
    {
        QImage image(64, 64, QImage::Format_RGB32);
        image.fill(Qt::white);
        // Columns 32..63 are black, so the only edge runs between columns 31 and 32.
        for (int y = 0; y < 64; ++y)
            for (int x = 32; x < 64; ++x)
                image.setPixel(x, y, qRgb(0, 0, 0));
        const QImage blurred = blur_image(image, 2);
        QCOMPARE(blurred.size(), image.size());
        // With radius 2, column 31 mixes in black from the right and must end up strictly between
        // black and white, while column 2 is too far from the edge and stays white.
        const int at_edge = qGray(blurred.pixel(31, 32));
        QVERIFY2(at_edge > 0 && at_edge < 255, qPrintable(QString::number(at_edge)));
        QCOMPARE(qGray(blurred.pixel(2, 32)), 255);
        // The test expects a null image when blurring a 3x3 image with radius 2.
        QVERIFY(blur_image(QImage(3, 3, QImage::Format_RGB32), 2).isNull());
    }

    void second_mask_replaces_first_and_mask_goes_with_window()
    {
        auto w = std::make_unique<TestWindow>();
        QPointer<WindowMask> first = open_window_mask(w->window.get());
        // Opening a mask from a widget of the same window deletes the earlier mask, so exactly one
        // WindowMask child remains.
        QPointer<WindowMask> second = open_window_mask(w->button);
        QVERIFY(!first);
        QVERIFY(second);
        QCOMPARE(w->window->findChildren<WindowMask*>().size(), 1);

        // Deleting the window deletes its child mask, but the list can still hold the stale entry.
        w.reset();
        QVERIFY(!second);
        close_window_masks();  // the stale entries are skipped
        QVERIFY(app_state().window_mask_list.isEmpty());
        close_window_masks();  // with an empty list: nothing
    }

    void closes_one_mask()
    {
        TestWindow a, b;
        QPointer<WindowMask> ma = open_window_mask(a.window.get());
        QPointer<WindowMask> mb = open_window_mask(b.window.get());
        // Closing one mask leaves masks on other windows open and listed.
        close_window_masks(ma);
        QVERIFY(!ma);
        QVERIFY(mb);
        QCOMPARE(app_state().window_mask_list.size(), 1);
        close_window_masks();
        QVERIFY(!mb);
    }

    void progress_window_shows_texts()
    {
        TestWindow owner;
        ProgressWindow progress(owner.window.get());
        QCOMPARE(progress.size(), QSize(268, 80));
        QVERIFY(progress.windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(progress.ui()->标签1->text(), QStringLiteral("正在读取数据，请稍后……"));
        progress.open_modeless();
        QVERIFY(progress.isVisible());
        QVERIFY(!progress.isModal());
        // The spy is created after opening, so it counts only the emission caused by
        // set_loading_text.
        QSignalSpy texts(&progress, &ProgressWindow::loading_text_changed);
        progress.set_loading_text(QStringLiteral("开始读取数据"));
        QCOMPARE(progress.ui()->标签1->text(), QStringLiteral("开始读取数据"));
        QCOMPARE(texts.count(), 1);
    }

    void export_cover_order()
    {
        for (const auto order : {ExportCover::Order::mask_first, ExportCover::Order::progress_first}) {
            TestWindow owner;
            ChildWatch watch;
            // The filter is installed before the cover exists, so the ChildAdded events for both
            // the mask and the progress window are recorded.
            owner.window->installEventFilter(&watch);
            QPointer<ProgressWindow> progress;
            {
                const ExportCover cover(owner.window.get(), order);
                progress = cover.progress();
                QVERIFY(progress->isVisible());
                QCOMPARE(app_state().window_mask_list.size(), 1);
                QObject* mask = app_state().window_mask_list[0];
                QVERIFY(mask->parent() == owner.window.get());
                const qsizetype at_mask = watch.added.indexOf(mask), at_progress = watch.added.indexOf(progress);
                QVERIFY(at_mask >= 0 && at_progress >= 0);
                // The order of ChildAdded events shows which of the two was created first, and it
                // must match the requested order.
                QCOMPARE(at_mask < at_progress, order == ExportCover::Order::mask_first);
            }
            // When the cover is destroyed, both the progress window and the mask are removed.
            QVERIFY(!progress);
            QVERIFY(app_state().window_mask_list.isEmpty());
            QVERIFY(owner.window->findChildren<WindowMask*>().isEmpty());
        }
    }
};

QTEST_MAIN(WindowMaskTest)
#include "qtest_window_mask.moc"
