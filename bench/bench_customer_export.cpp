// The customer export of a register of 50,000 customers, the whole of it as the button runs it
// (progress window, mask, record set, workbook, save), with a save dialog that answers at once.
// Target: under 3 s, with memory that does not grow with the number of rows.
//
// Counters: rows = customers written; rss_growth_kb = how much the resident memory grew from
// the first row to the last (sampled every 1,000 rows), rss_growth_10k_rows_kb the same over
// the first 10,000 rows: the two stay alike because the writer sends each finished row to a
// temporary file; bare_ms = the bare SQLCipher
// query over khb reading every column; ratio = export time / bare time.
// Build with -DCMAKE_BUILD_TYPE=Release for figures worth comparing.
#include "app/customers/customer_export.h"
#include "app/shell/app_state.h"
#include "app/widgets/progress_window.h"
#include "bench/bench_windows.h"
#include "platform/db/db.h"
#include "platform/ui/dialogs.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMainWindow>
#include <QTemporaryDir>

#include <algorithm>
#include <unistd.h>

namespace {

constexpr int kCustomers = 50000;

wf::bench::Shop& shop()
{
    const QString fill = QStringLiteral(
        "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < %1) "
        "INSERT INTO khb (khmc, qcxh, VIN, fdjhm, zsxm, lxdh, bz) SELECT "
        "'京' || char(65 + i % 26) || substr('0000' || i, -5), '大众捷达 ' || (i % 40), "
        "'LFV2A21K8E' || i, 'EA211' || i, '客户' || i, "
        "CASE WHEN i % 2 = 0 THEN '139' || substr('0000000' || i, -8) ELSE '0755' || substr('000000' || i, -7) END, "
        "CASE WHEN i % 3 = 0 THEN '老客户' END FROM c;")
                             .arg(kCustomers);
    return wf::bench::filled_shop(fill, QStringLiteral("%1 customers").arg(kCustomers));
}

long resident_kb()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> parts = statm.readAll().split(' ');
    return parts.size() > 1 ? parts[1].toLong() * (sysconf(_SC_PAGESIZE) / 1024) : 0;
}

// The save dialog answers with the path and the overwrite question with Yes; while the rows are
// written, the resident memory is sampled from the progress texts.
class AnsweringDialogs : public wf::DialogHandler {
public:
    QString path;
    long first_kb = 0, peak_kb = 0, at_10000_kb = 0;
    int rows = 0;

    wf::Answer message(QWidget*, const QString&, const QString&, wf::Icon, wf::Buttons) override
    {
        return wf::Answer::yes;
    }
    QString file(wf::FileDialogKind, QWidget*, const QString&, const QString&, const QString&) override
    {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* p = qobject_cast<wf::ProgressWindow*>(w)) {
                QObject::connect(p, &wf::ProgressWindow::loading_text_changed, [this](const QString& text) {
                    if (!text.startsWith(QStringLiteral("正在读取数据 ")))
                        return;
                    ++rows;
                    if (rows == 1)
                        first_kb = peak_kb = resident_kb();
                    else if (rows % 1000 == 0)
                        peak_kb = std::max(peak_kb, resident_kb());
                    if (rows == 10000)
                        at_10000_kb = peak_kb;
                });
            }
        }
        return path;
    }
    std::optional<QString> text(QWidget*, const QString&, const QString&, const QString&) override
    {
        return std::nullopt;
    }
    void end(int) override {}
};

double bare_ms(int runs)
{
    return wf::bench::bare_ms(shop().conn->handle(), QStringLiteral("select * from khb"), {}, runs);
}

void BM_CustomerExport(benchmark::State& state)
{
    if (!shop().ok) {
        state.SkipWithError("no database");
        return;
    }
    wf::app_state().print_settings.company_name = QStringLiteral("顺达修理厂");
    wf::app_state().current_user_name = QStringLiteral("admin");
    QTemporaryDir out;
    QMainWindow main;
    main.resize(1200, 700);
    main.show();
    AnsweringDialogs dialogs;
    dialogs.path = out.filePath(QStringLiteral("客户.xlsx"));
    wf::DialogHandler* previous = wf::set_dialog_handler(&dialogs);
    QElapsedTimer t;
    qint64 ns = 0;
    long growth = 0, growth_10000 = 0;
    for (auto _ : state) {
        dialogs.rows = 0;
        t.start();
        wf::export_customers_xlsx(&main);
        ns += t.nsecsElapsed();
        growth = std::max(growth, dialogs.peak_kb - dialogs.first_kb);
        growth_10000 = std::max(growth_10000, dialogs.at_10000_kb - dialogs.first_kb);
    }
    wf::set_dialog_handler(previous);
    state.counters["rows"] = dialogs.rows;
    state.counters["rss_growth_kb"] = double(growth);
    state.counters["rss_growth_10k_rows_kb"] = double(growth_10000);
    state.counters["file_kb"] = double(QFile(dialogs.path).size() / 1024);
    wf::bench::report_against_bare(state, double(ns) / 1e6 / double(state.iterations()), bare_ms(3));
}

BENCHMARK(BM_CustomerExport)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) { return wf::bench::run_window_benchmarks(argc, argv); }
