// A second computer saves an order while this one runs the statistics over all time: this
// process reads the statistics' record set whole (the window's query, every row's texts) from a
// cold page cache, holding the file for reading as long as that takes; once its read holds the
// file, a second process (the other computer) saves an order through the order edit window's
// save. Prints, for each run, how long the statistics held the file, how long the save took
// and whether it went through.
//
//   wf_save_during_statistics [--orders N] [--runs R]
//
// N orders (default 1,000,000, two charge lines each; making them takes a while), R runs
// (default 3). Needs the right to drop the file from the page cache (root); cached_after_drop
// says how much of the file stayed cached.
#include "app/orders/work_order_edit.h"
#include "app/statistics/statistics_query.h"
#include "bench/bench_support.h"
#include "common/run_directory.h"
#include "platform/db/db.h"
#include "platform/grid/compact_rows.h"
#include "platform/text/text.h"
#include "tests/support/loaded_order.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QProcess>

#include <cstdio>
#include <cstring>

using namespace wf;

namespace {

constexpr int kOrder = 4242;  // the order the other computer changes

// The other computer: loads the order as the edit window does, lets go of the file (the user
// types), says "ready", and on a line of standard input saves it, printing
// "saved|failed <ms> [cause]".
int run_saver(const QString& run_dir, const QString& database)
{
    set_run_directory(run_dir);
    Connection conn;
    if (!connect_database(conn, database)) {
        std::fprintf(stderr, "saver: %s\n", qPrintable(conn.error_text()));
        return 2;
    }
    test::LoadedOrder loaded;
    if (!test::load_order(conn, kOrder, &loaded)) {
        std::fprintf(stderr, "saver: order %d not loaded\n", kOrder);
        return 2;
    }
    WorkOrderChanges& changes = loaded.fields;
    RecordSet::end_reads();  // the user types: nothing of this program holds the file
    std::printf("ready\n");
    std::fflush(stdout);
    char go[16];
    if (!std::fgets(go, sizeof go, stdin))
        return 2;

    changes.bz = QStringLiteral("changed during the statistics");
    changes.xgr = QStringLiteral("other");
    changes.xgrq = datetime_from_qt(QDateTime::currentDateTime());
    QElapsedTimer timer;
    timer.start();
    const WorkOrderEditWrite written = write_work_order_changes(conn, changes, loaded.lines, {}, loaded.version);
    const qint64 ms = timer.elapsed();
    if (written.outcome == WorkOrderEditOutcome::saved)
        std::printf("saved %lld\n", static_cast<long long>(ms));
    else
        std::printf("failed %lld %s\n", static_cast<long long>(ms), qPrintable(written.error));
    std::fflush(stdout);
    return 0;
}

int run(int orders, int runs, const QString& program)
{
    bench::Shop shop;
    if (!bench::open_shop(shop) ||
        !bench::fill_shop(shop, bench::orders_fill(orders, 2, 2435), bench::what_orders(orders, 2)))
        return 2;
    shop.conn->close();
    bool all_saved = true;
    for (int r = 1; r <= runs; ++r) {
        QProcess saver;
        saver.start(program, {QStringLiteral("--saver"), shop.dir.path(), shop.path});
        if (!saver.waitForReadyRead(120000) || !saver.readLine().startsWith("ready")) {
            std::fprintf(stderr, "the saver did not start: %s\n", saver.readAllStandardError().constData());
            return 2;
        }
        const double cached = bench::drop_file_cache(shop.path);

        Connection conn;
        if (!connect_database(conn, shop.path)) {
            std::fprintf(stderr, "%s\n", qPrintable(conn.error_text()));
            return 2;
        }
        const StatisticsSql q = statistics_sql(QString(), QString(), QString());
        RecordSet rs(&conn);
        QElapsedTimer held;
        held.start();
        // As the window reads: each record straight into the grid's rows. Once the read holds
        // the file (its first row), the other computer saves.
        const StatisticsRowReader reader;
        CompactRows grid_rows;
        rs.read_sql(q.sql, q.params, [&](const RecordSet::Fields& record) {
            if (record.position() == 0) {
                saver.write("go\n");
                saver.waitForBytesWritten();
            }
            reader.append_row(record, grid_rows);
        });
        if (rs.failed() && grid_rows.size() == 0) {
            std::fprintf(stderr, "statistics: %s\n", qPrintable(rs.failure_cause()));
            return 2;
        }
        const int rows = int(grid_rows.size());
        const bool whole = !rs.failed() && rows == rs.record_count();
        rs.close();
        RecordSet::end_reads();  // the statistics window waits for its user again
        const qint64 held_ms = held.elapsed();

        saver.waitForFinished(120000);
        const QString result = QString::fromUtf8(saver.readAllStandardOutput()).trimmed();
        all_saved = all_saved && result.startsWith(QLatin1String("saved"));
        std::printf("run %d: statistics %d orders%s, held the file %lld ms (cached_after_drop=%.2f); "
                    "the other computer's save: %s ms\n",
                    r, rows, whole ? "" : " (broke off)", static_cast<long long>(held_ms), cached,
                    qPrintable(result));
    }
    return all_saved ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 4 && std::strcmp(argv[1], "--saver") == 0)
        return run_saver(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    int orders = 1000000;
    int runs = 3;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--orders") == 0)
            orders = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--runs") == 0)
            runs = std::atoi(argv[i + 1]);
    }
    if (orders < kOrder || runs < 1) {
        std::fprintf(stderr, "usage: %s [--orders N (at least %d)] [--runs R]\n", argv[0], kOrder);
        return 2;
    }
    return run(orders, runs, QCoreApplication::applicationFilePath());
}
