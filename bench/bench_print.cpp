// Printing a 40-line work order through the default template: read the template file, find
// the placeholders, read the order and its lines, fill the grid and paginate it on A4 (what
// print_work_order does before the preview opens), and the same followed by drawing every page
// at screen resolution, as the preview shows it. Target: under 200 ms.
//
// Counters: bare_ms is the bare SQLCipher query of the same rows (the order with its customer,
// and its 40 lines), measured in the same process on the same connection; ratio = time / bare.
#include "bench/bench_support.h"
#include "platform/db/db.h"
#include "common/default_template.h"
#include "app/orders/print_fill.h"
#include "app/orders/print_work_order.h"
#include "platform/report/report_grid.h"
#include "platform/report/report_render.h"
#include "common/stored_secret.h"
#include "common/template_file.h"

#include <benchmark/benchmark.h>

#include <QDateTime>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kOrderId = 7;
constexpr int kLines = 40;

struct Shop : wf::bench::Shop {
    QString template_path;
};

Shop& shop()
{
    static Shop s;
    static bool made = false;
    if (made) return s;
    made = true;
    if (!wf::bench::open_shop(s)) return s;
    bool ok = s.conn->execute(QStringLiteral(
        "insert into khb (khmc, qcxh, VIN, fdjhm, zsxm, lxdh) values "
        "('沪A12345', '大众朗逸 1.6L 自动', 'LSVAM4187C2123456', 'CSR123456', '王建国', '13812345678')"));
    ok = ok && s.conn->execute(QStringLiteral("insert into wxd (id, kh_id, jdrq, bz, fwxm, czy, gls, xcby) "
                                              "values (?, 1, '2024-03-05 00:00:00', '客户自带机油', "
                                              "'小保养', '张三', 30000, 5000)"),
                               {kOrderId});
    for (int i = 1; ok && i <= kLines; ++i)
        ok = s.conn->execute(QStringLiteral("insert into sfmx (wxd_id, sfxm, xh, sl, dw, dj, je, bz) "
                                            "values (?, ?, ?, ?, '件', 88, ?, '原厂')"),
                             {kOrderId, QStringLiteral("收费项目%1").arg(i), QStringLiteral("型号%1").arg(i),
                              i % 3 + 1, 88.0 * (i % 3 + 1)});
    s.template_path = s.dir.filePath(QStringLiteral("muban.db"));
    ok = ok && wf::write_template_file(s.template_path, wf::default_template(), wf::template_password());
    s.ok = ok;
    if (!ok) std::fprintf(stderr, "cannot seed the order: %s\n", qPrintable(s.conn->error_text()));
    return s;
}

// The work of print_work_order up to the preview; the filled grid stays in grid.
bool fill_order(wf::ReportGrid& grid, wf::ReportPagination* pagination)
{
    Shop& s = shop();
    const wf::TemplateFileResult read = wf::read_template_file(s.template_path, wf::credential_key());
    if (!read.ok()) return false;
    grid.set_snapshot(read.snapshot);
    const wf::PlaceholderCells cells = wf::locate_template_fields(grid);
    wf::PrintFill fill;
    fill.settings.form_line_count = 10;
    fill.settings.paper_type = 2;
    wf::PrintSettings& page = fill.settings;
    page.margin_left = page.margin_top = page.margin_right = page.margin_bottom = 100;
    if (wf::read_work_order(s.conn.get(), kOrderId, fill) != wf::OrderRead::Ok) return false;
    fill.print_time = QDateTime::currentDateTime();
    fill.order_number = QStringLiteral("0007");
    wf::fill_print_template(grid, cells, fill);
    *pagination = wf::paginate_report(grid, QSizeF(2100, 2970));
    return true;
}

double bare_ms(int repeats)
{
    sqlite3* db = shop().conn->handle();
    QElapsedTimer t;
    t.start();
    for (int r = 0; r < repeats; ++r) {
        for (const char* sql : {"select * from wxd left join khb on khb.id = wxd.kh_id where wxd.id = ?",
                                "select * from sfmx where wxd_id = ?"}) {
            sqlite3_stmt* st = nullptr;
            sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
            sqlite3_bind_int(st, 1, kOrderId);
            wf::bench::read_rows(st);
            sqlite3_finalize(st);
        }
    }
    return double(t.nsecsElapsed()) / 1e6 / repeats;
}

void report(benchmark::State& state, double ms)
{
    wf::bench::report_against_bare(state, ms, bare_ms(50));
}

// Fills the order once an iteration and hands the filled grid to `then`, both timed. Gives the
// mean time in milliseconds and the page count; false when the benchmark was skipped.
template <typename Then>
bool time_fill(benchmark::State& state, Then then, double* ms, int* pages)
{
    if (!shop().ok) {
        state.SkipWithError("no shop database");
        return false;
    }
    QElapsedTimer t;
    qint64 ns = 0;
    for (auto _ : state) {
        t.start();
        wf::ReportGrid grid;
        wf::ReportPagination pagination;
        if (!fill_order(grid, &pagination)) {
            state.SkipWithError("fill failed");
            return false;
        }
        then(grid, pagination);
        ns += t.nsecsElapsed();
        *pages = int(pagination.pages.size());
    }
    *ms = double(ns) / 1e6 / double(state.iterations());
    return true;
}

void BM_PrintFill_40Lines(benchmark::State& state)
{
    double ms = 0;
    int pages = 0;
    if (!time_fill(state, [](const wf::ReportGrid&, const wf::ReportPagination&) {}, &ms, &pages)) return;
    state.counters["pages"] = pages;
    report(state, ms);
}

void BM_PrintFillAndDraw_40Lines(benchmark::State& state)
{
    // A4 at 96 dpi, as the preview shows a page at 100 %.
    QImage page(794, 1123, QImage::Format_ARGB32_Premultiplied);
    page.setDotsPerMeterX(3780);
    page.setDotsPerMeterY(3780);
    auto draw = [&page](const wf::ReportGrid& grid, const wf::ReportPagination& pagination) {
        for (int i = 0; i < pagination.pages.size(); ++i) {
            page.fill(Qt::white);
            QPainter painter(&page);
            wf::render_report_page(painter, grid, pagination, i);
        }
    };
    double ms = 0;
    int pages = 0;
    if (!time_fill(state, draw, &ms, &pages)) return;
    report(state, ms);
}

BENCHMARK(BM_PrintFill_40Lines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrintFillAndDraw_40Lines)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    // Fonts and painting need the GUI application; no display is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
