// The print preview: one modeless window per grid, refreshed and raised when asked again.
#include "platform/report/report_preview.h"

#include <QDialog>
#include <QMainWindow>
#include <QPageLayout>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QTemporaryDir>
#include <QtTest>

using namespace wf;

class ReportPreviewTest : public QObject {
    Q_OBJECT

    static void make_rows(ReportGrid& g, int rows)
    {
        g.set_size(rows, 3);
        for (int r = 1; r <= rows; ++r) {
            g.set_row_height(r, 100);
            g.set_text(r, 1, QStringLiteral("第%1行").arg(r));
        }
    }

    static int preview_pages(QPrintPreviewDialog* d)
    {
        auto* view = d->findChild<QPrintPreviewWidget*>();
        return view ? view->pageCount() : -1;
    }

private slots:
    void opens_modeless_and_is_reused()
    {
        QMainWindow owner;
        owner.show();
        ReportGrid grid;
        make_rows(grid, 5);
        GridPrintSettings s = grid.print_settings();
        s.paper_index = 2;
        grid.set_print_settings(s);
        ReportPreview preview(&grid);

        preview.show(&owner);
        QPrintPreviewDialog* first = preview.dialog();
        QVERIFY(first);
        QCOMPARE(first->windowTitle(), QStringLiteral("打印预览"));
        QVERIFY(first->isVisible());
        QVERIFY(first->isMaximized());
        QVERIFY(!first->isModal());
        QCOMPARE(first->windowModality(), Qt::NonModal);
        QCOMPARE(first->parentWidget(), &owner);
        QTRY_COMPARE(preview_pages(first), 1);
        QCOMPARE(preview.printer()->pageLayout().pageSize().id(), QPageSize::A4);

        // A new print into the same grid: the open window shows it, on the new paper.
        make_rows(grid, 60);
        s.landscape = 1;
        grid.set_print_settings(s);
        preview.show(&owner);
        QCOMPARE(preview.dialog(), first);
        QVERIFY(first->isVisible());
        QVERIFY(first->isMaximized());
        QCOMPARE(preview.printer()->pageLayout().orientation(), QPageLayout::Landscape);
        // Landscape A4 with 23 mm margins holds 16 rows of 10 mm: 60 rows take 4 pages.
        QTRY_COMPARE(preview_pages(first), 4);
    }

    // Copies, a page range or a file chosen for one print are the job's, not the grid's: the
    // next print in the same open window starts from a new printer's settings.
    void next_print_starts_from_the_printers_defaults()
    {
        QTemporaryDir dir;
        ReportGrid grid;
        make_rows(grid, 60);
        ReportPreview preview(&grid);
        preview.show(nullptr);
        QPrinter* printer = preview.printer();
        const QPrinter fresh(QPrinter::HighResolution);
        printer->setCopyCount(3);
        printer->setCollateCopies(!fresh.collateCopies());
        printer->setPrintRange(QPrinter::PageRange);
        printer->setFromTo(2, 3);
        printer->setPageOrder(QPrinter::LastPageFirst);
        printer->setOutputFileName(dir.filePath(QStringLiteral("last.pdf")));

        preview.show(nullptr);
        QCOMPARE(preview.printer(), printer);  // the same window and printer
        QCOMPARE(printer->copyCount(), fresh.copyCount());
        QCOMPARE(printer->collateCopies(), fresh.collateCopies());
        QCOMPARE(printer->printRange(), fresh.printRange());
        QCOMPARE(printer->fromPage(), fresh.fromPage());
        QCOMPARE(printer->toPage(), fresh.toPage());
        QCOMPARE(printer->pageOrder(), fresh.pageOrder());
        QCOMPARE(printer->outputFileName(), fresh.outputFileName());
        QCOMPARE(printer->outputFormat(), fresh.outputFormat());
        QCOMPARE(printer->printerName(), fresh.printerName());

        // Paper index 17 is the printer's default paper, whatever the last print used.
        GridPrintSettings s = grid.print_settings();
        s.paper_index = 1;  // A3
        grid.set_print_settings(s);
        preview.show(nullptr);
        QCOMPARE(printer->pageLayout().pageSize().id(), QPageSize::A3);
        s.paper_index = 17;
        grid.set_print_settings(s);
        preview.show(nullptr);
        QCOMPARE(printer->pageLayout().pageSize().id(), fresh.pageLayout().pageSize().id());
    }

    void closing_lets_the_next_show_open_a_new_window()
    {
        ReportGrid grid;
        make_rows(grid, 3);
        ReportPreview preview(&grid);
        preview.show(nullptr);
        QVERIFY(preview.dialog());
        preview.dialog()->close();
        QTRY_VERIFY(!preview.dialog());
        preview.show(nullptr);
        QVERIFY(preview.dialog());
        QVERIFY(preview.dialog()->isVisible());
    }

    // Printing from a modal window: the preview belongs to it (else the modal window would block
    // it), moves to the window in front on the next print, and stays open when its owner closes.
    void follows_the_window_in_front_and_survives_it()
    {
        QMainWindow main;
        main.show();
        ReportGrid grid;
        make_rows(grid, 3);
        ReportPreview preview(&grid);
        preview.show(&main);
        QPointer<QPrintPreviewDialog> dialog = preview.dialog();
        QCOMPARE(dialog->parentWidget(), &main);
        {
            QDialog window(&main);
            window.setWindowModality(Qt::ApplicationModal);
            window.show();
            preview.show(&window);
            QCOMPARE(preview.dialog(), dialog.data());
            QCOMPARE(dialog->parentWidget(), &window);
            QVERIFY(dialog->isVisible());
            QVERIFY(dialog->isWindow());

            window.showMinimized();  // still open: the preview stays with it
            QCOMPARE(dialog->parentWidget(), &window);
            window.close();
            QVERIFY(dialog);
            QCOMPARE(dialog->parentWidget(), &main);
            QVERIFY(dialog->isVisible());
        }
        QVERIFY(dialog);  // the closed window is gone, its preview is not
        QVERIFY(dialog->isVisible());
        QVERIFY(dialog->isWindow());
    }

    void preview_does_not_outlive_its_owner_object()
    {
        ReportGrid grid;
        make_rows(grid, 3);
        QPointer<QPrintPreviewDialog> dialog;
        {
            ReportPreview preview(&grid);
            preview.show(nullptr);
            dialog = preview.dialog();
            QVERIFY(dialog);
        }
        QVERIFY(!dialog);
    }
};

QTEST_MAIN(ReportPreviewTest)
#include "qtest_report_preview.moc"
