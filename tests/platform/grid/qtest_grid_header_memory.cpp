// Grids with coloured header cells, in windows that open and close again and again as the
// program's do: drawing them keeps no memory from one window to the next (the style's pictures
// of header cells are found again, not made anew each time).
#include "platform/grid/data_grid.h"
#include "platform/grid/list_grid.h"

#include <QTest>

#include <malloc.h>

#include <memory>

using namespace wf;

namespace {

const QColor kHeader(216, 226, 226);
const QColor kHighlight(145, 175, 247);

// The bytes the program holds from the heap now.
qint64 heap_in_use()
{
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.uordblks + info.hblkhd);
}

template <class Grid>
void open_draw_close()
{
    auto grid = std::make_unique<Grid>();
    grid->resize(700, 200);
    grid->set_col_count(8);
    for (int c = 0; c < 8; ++c) {
        grid->set_text(0, c, QStringLiteral("列%1").arg(c));
        if (c < 7)
            grid->set_background(0, c, c == 3 ? kHighlight : kHeader);
    }
    grid->set_row_count(3);
    grid->set_text(1, 1, QStringLiteral("京A10001"));
    // Drawn twice, as a window is when it opens and again when something changes.
    QVERIFY(!grid->grab().isNull());
    grid->viewport()->update();
    QVERIFY(!grid->grab().isNull());
}

}  // namespace

class GridHeaderMemoryTest : public QObject {
    Q_OBJECT

private slots:
    void windows_that_come_and_go_keep_nothing_data()
    {
        QTest::addColumn<bool>("list_grid");
        QTest::newRow("ListGrid") << true;
        QTest::newRow("DataGrid") << false;
    }
    void windows_that_come_and_go_keep_nothing()
    {
        QFETCH(bool, list_grid);
        auto cycle = [list_grid] { list_grid ? open_draw_close<ListGrid>() : open_draw_close<DataGrid>(); };
        // The first windows fill what Qt keeps once for the program (fonts, style pictures).
        for (int i = 0; i < 5; ++i)
            cycle();
        const qint64 before = heap_in_use();
        constexpr int kCycles = 40;
        for (int i = 0; i < kCycles; ++i)
            cycle();
        const qint64 grown = heap_in_use() - before;
        // Each window's header cells drawn anew would keep some 50 KB; a window kept nothing.
        QVERIFY2(grown < 256 * 1024, qPrintable(QStringLiteral("the heap grew by %1 KiB over %2 windows")
                                                    .arg(grown / 1024)
                                                    .arg(kCycles)));
    }
};

QTEST_MAIN(GridHeaderMemoryTest)
#include "qtest_grid_header_memory.moc"
