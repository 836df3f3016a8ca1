// The order list over a shop's years of data: 200,000 orders with 1,000,000 charge lines and
// 100,000 customers, through the record set exactly as the order list window reads it (open the
// statement, take the record count, move to a page, read its ten rows).
//
// Cases: every order (all time), one plate, a plate that matches nothing, a plate text that half
// of all orders match, a year's period, and the unpaid orders. For each:
// - Page1: open + count + page 1 (target < 100 ms and within 3x of bare);
// - NextPage: an open list shows the next page, walking through the list (target < 20 ms);
// - FarPage: an open list jumps between two pages far apart (target < 20 ms);
// - Requery: the list opened again on a page in the middle, as after a modification.
// Counters: bare_ms is the cheapest bare SQLCipher work that gives the same result, measured in
// the same process: count(*) over wxd alone with the filter, and the page by LIMIT from the
// start or from the previous page's key (the period and the half-list walked in id order);
// ratio = record set / bare. Build with -DCMAKE_BUILD_TYPE=Release for figures worth comparing.
#include "bench/bench_support.h"
#include "platform/db/db.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>

#include <algorithm>

namespace {

constexpr int kOrders = 200000;
constexpr int kLines = 1000000;
constexpr int kCustomers = 100000;
constexpr int kPageRows = 10;

// The order list's statement in this database's dialect; the plate goes through the customers
// whose plate matches, so the database can reach their orders through wxd_kh_id.
const QString kHead = QStringLiteral(
    "select wxd.*,khb.khmc,khb.qcxh,sfmx_hj.*  from (wxd  left join sfmx_hj on "
    "sfmx_hj.wxd_id=wxd.id ) left join khb on wxd.kh_id=khb.id ");
const QString kOrder = QStringLiteral(" ORDER BY wxd.id desc");
const QString kPlate = QStringLiteral("kh_id IN (SELECT id FROM khb WHERE khmc LIKE ?)");

struct Case {
    QString where;  // the condition, without "where"
    QVariantList params;
    // The bare page walks wxd by id instead of through an index: 1 from the top (most orders
    // match), 2 from the newest matching order (a period further back).
    int walk;
};

// Plates are 京A + five digits for even customers and 京B for odd ones.
const Case kCases[] = {
    {QString(), {}, 0},                                                         // all
    {kPlate, {QStringLiteral("%A00124%")}, 0},                                  // one plate
    {kPlate, {QStringLiteral("%C1%")}, 0},                                      // no match
    {kPlate, {QStringLiteral("%A%")}, 1},                                           // half
    {QStringLiteral("jdrq between ? and ?"),
     {QStringLiteral("2023-01-01 00:00:00"), QStringLiteral("2023-12-31 00:00:00")}, 2},  // a year
    {QStringLiteral("zffs IS NULL"), {}, 0},                                    // unpaid
};
const char* const kCaseNames[] = {"all", "one_plate", "no_match", "half", "year", "unpaid"};

wf::bench::Shop& shop()
{
    // One transaction; rows made by the database itself. The charge lines go in through the
    // schema's triggers, which keep the order totals, as every save does.
    const QString fill = QStringLiteral(
        "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < %1) "
        "INSERT INTO khb (khmc, qcxh, zsxm, lxdh) SELECT '京' || CASE WHEN i % 2 = 0 THEN 'A' "
        "ELSE 'B' END || substr('0000' || i, -5), 'model ' || (i % 40), 'owner ' || i, "
        "'1390000' || substr('0000' || i, -4) FROM c;"
        "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < %2) "
        "INSERT INTO wxd (kh_id, jdrq, bz, fwxm, zffs, czy, gls, xcby, kdsj) "
        "SELECT 1 + (i * 7919) % %1, date('2022-01-01', '+' || (i * 1096 / %2) || ' days') || "
        "' 00:00:00', 'remark ' || i, '维修', CASE WHEN i % 7 = 0 THEN NULL ELSE '现金' END, "
        "'admin', i % 300000, 5000, datetime('2022-01-01', '+' || (i * 1096 / %2) || ' days', "
        "'+' || (i % 36000) || ' seconds') FROM c;"
        "WITH RECURSIVE c(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM c WHERE i < %3 - 1) "
        "INSERT INTO sfmx (wxd_id, sfxm, xh, sl, dw, dj, je) SELECT 1 + i / (%3 / %2), "
        "'机油 ' || (i % 300), '5W-30', 1 + (i % 3), '升', 45.5, round((1 + (i % 3)) * 45.5, 2) "
        "FROM c;")
                             .arg(kCustomers)
                             .arg(kOrders)
                             .arg(kLines);
    const QString what = QStringLiteral("%1 orders, %2 charge lines, %3 customers")
                             .arg(kOrders)
                             .arg(kLines)
                             .arg(kCustomers);
    return wf::bench::shop_once(fill, what);
}

QString list_sql(const Case& c)
{
    return kHead + (c.where.isEmpty() ? QString() : QStringLiteral("where ") + c.where) + kOrder;
}

// Reads one page as the order list window does.
void show_page(wf::RecordSet& rs, int page)
{
    rs.move_to((page - 1) * kPageRows);
    for (int row = 0; row < kPageRows && !rs.eof(); ++row) {
        benchmark::DoNotOptimize(rs.integer(QStringLiteral("id")));
        benchmark::DoNotOptimize(rs.text(QStringLiteral("khmc")));
        benchmark::DoNotOptimize(rs.datetime(QStringLiteral("jdrq")));
        benchmark::DoNotOptimize(rs.text(QStringLiteral("qcxh")));
        benchmark::DoNotOptimize(rs.text(QStringLiteral("bz")));
        benchmark::DoNotOptimize(rs.number(QStringLiteral("hj")));
        benchmark::DoNotOptimize(rs.datetime(QStringLiteral("kdsj")));
        benchmark::DoNotOptimize(rs.text(QStringLiteral("zffs")));
        rs.move_next();
    }
}

// ---- the bare work -------------------------------------------------------------------------

sqlite3* db() { return shop().conn->handle(); }

double bare_count_ms(const Case& c)
{
    return wf::bench::bare_ms(db(),
                              QStringLiteral("SELECT count(*) FROM wxd") +
                                  (c.where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + c.where),
                              c.params, 5);
}

// Ten rows of the list after `key` (none: from the start). The period and the half-list walk
// wxd in id order (bounded: from the newest matching order, found through the filter's index).
QString bare_page_sql(const Case& c, bool after_key)
{
    const bool bounded = c.walk == 2 && !after_key;
    QString from = kHead;
    QStringList conds;
    if (!c.where.isEmpty()) conds << c.where;
    if (c.walk > 0) {
        from.replace(QStringLiteral("(wxd  left"), QStringLiteral("(wxd NOT INDEXED left"));
        if (bounded) conds << QStringLiteral("wxd.id <= (SELECT max(id) FROM wxd WHERE ") + c.where + u')';
    }
    if (after_key) conds << QStringLiteral("wxd.id < ?");
    return from + (conds.isEmpty() ? QString() : QStringLiteral("where ") + conds.join(QStringLiteral(" and "))) +
           kOrder + QStringLiteral(" LIMIT %1").arg(kPageRows);
}

QVariantList bare_params(const Case& c, bool after_key, qint64 key)
{
    QVariantList p = c.params;
    if (c.walk == 2 && !after_key) p += c.params;
    if (after_key) p << key;
    return p;
}

double bare_page_ms(const Case& c, bool after_key, qint64 key, int runs)
{
    return wf::bench::bare_ms(db(), bare_page_sql(c, after_key), bare_params(c, after_key, key), runs);
}

// The key of record n of the list: the bare way to a page far inside it (keys only, skipped
// through the smallest index).
double bare_key_at_ms(const Case& c, int n)
{
    return wf::bench::bare_ms(db(),
                              QStringLiteral("SELECT id FROM wxd") +
                                  (c.where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + c.where) +
                                  QStringLiteral(" ORDER BY id DESC LIMIT 1 OFFSET %1").arg(n),
                              c.params, 3);
}

qint64 key_at(const Case& c, int n)
{
    wf::RecordSet rs(shop().conn.get());
    if (!rs.open_sql(list_sql(c), c.params) || !rs.move_to(n)) return 0;
    return rs.integer(QStringLiteral("id"));
}

// ---- the benchmarks ------------------------------------------------------------------------

void Page1(benchmark::State& state)
{
    if (!shop().ok) return state.SkipWithError("no database");
    const Case& c = kCases[state.range(0)];
    const QString sql = list_sql(c);
    QElapsedTimer t;
    t.start();
    int count = 0;
    for (auto _ : state) {
        wf::RecordSet rs(shop().conn.get());
        if (!rs.open_sql(sql, c.params)) return state.SkipWithError("open failed");
        count = rs.record_count();
        show_page(rs, 1);
    }
    const double ours = double(t.nsecsElapsed()) / 1e6 / double(state.iterations());
    const double count_ms = bare_count_ms(c);
    const double page_ms = bare_page_ms(c, false, 0, 20);
    state.counters["records"] = count;
    state.counters["bare_count_ms"] = count_ms;
    state.counters["bare_page_ms"] = page_ms;
    wf::bench::report_against_bare(state, ours, count_ms + page_ms);
}

void NextPage(benchmark::State& state)
{
    if (!shop().ok) return state.SkipWithError("no database");
    const Case& c = kCases[state.range(0)];
    wf::RecordSet rs(shop().conn.get());
    if (!rs.open_sql(list_sql(c), c.params)) return state.SkipWithError("open failed");
    const int pages = (rs.record_count() + kPageRows - 1) / kPageRows;
    if (pages < 2) return state.SkipWithError("fewer than two pages");
    show_page(rs, 1);
    int page = 1;
    QElapsedTimer t;
    t.start();
    for (auto _ : state) {
        page = page < pages ? page + 1 : 1;
        show_page(rs, page);
    }
    const double ours = double(t.nsecsElapsed()) / 1e6 / double(state.iterations());
    const int middle = pages / 2;
    state.counters["pages"] = pages;
    wf::bench::report_against_bare(state, ours,
                                   bare_page_ms(c, true, key_at(c, (middle - 1) * kPageRows - 1), 20));
}

void FarPage(benchmark::State& state)
{
    if (!shop().ok) return state.SkipWithError("no database");
    const Case& c = kCases[state.range(0)];
    wf::RecordSet rs(shop().conn.get());
    if (!rs.open_sql(list_sql(c), c.params)) return state.SkipWithError("open failed");
    const int pages = (rs.record_count() + kPageRows - 1) / kPageRows;
    if (pages < 100) return state.SkipWithError("too few pages");
    const int far[2] = {pages / 3, 2 * pages / 3};
    int k = 0;
    QElapsedTimer t;
    t.start();
    for (auto _ : state) show_page(rs, far[k++ % 2]);
    const double ours = double(t.nsecsElapsed()) / 1e6 / double(state.iterations());
    const int n = (far[0] - 1) * kPageRows;
    state.counters["page"] = far[0];
    wf::bench::report_against_bare(state, ours,
                                   bare_key_at_ms(c, n) + bare_page_ms(c, true, key_at(c, n - 1), 20));
}

void Requery(benchmark::State& state)
{
    if (!shop().ok) return state.SkipWithError("no database");
    const Case& c = kCases[state.range(0)];
    const QString sql = list_sql(c);
    int page = 1;
    {
        wf::RecordSet rs(shop().conn.get());
        if (!rs.open_sql(sql, c.params)) return state.SkipWithError("open failed");
        page = std::max(1, (rs.record_count() + kPageRows - 1) / kPageRows / 2);
    }
    QElapsedTimer t;
    t.start();
    for (auto _ : state) {
        wf::RecordSet rs(shop().conn.get());
        if (!rs.open_sql(sql, c.params)) return state.SkipWithError("open failed");
        benchmark::DoNotOptimize(rs.record_count());
        show_page(rs, page);
    }
    const double ours = double(t.nsecsElapsed()) / 1e6 / double(state.iterations());
    const int n = (page - 1) * kPageRows;
    state.counters["page"] = page;
    wf::bench::report_against_bare(
        state, ours,
        bare_count_ms(c) + (n > 0 ? bare_key_at_ms(c, n) + bare_page_ms(c, true, key_at(c, n - 1), 20)
                                  : bare_page_ms(c, false, 0, 20)));
}

// Page 1 on a connection made just before, which has read no page of the file yet; the bare
// figure does the same on its own new connection.
void Page1AfterConnect(benchmark::State& state)
{
    if (!shop().ok) return state.SkipWithError("no database");
    const Case& c = kCases[state.range(0)];
    const QString sql = list_sql(c);
    QElapsedTimer t;
    t.start();
    for (auto _ : state) {
        wf::Connection fresh;
        if (!wf::connect_database(fresh, shop().path)) return state.SkipWithError("connect failed");
        wf::RecordSet rs(&fresh);
        rs.open_sql(sql, c.params);
        benchmark::DoNotOptimize(rs.record_count());
        show_page(rs, 1);
    }
    const double ours = double(t.nsecsElapsed()) / 1e6 / double(state.iterations());
    QElapsedTimer b;
    b.start();
    constexpr int kRuns = 5;
    for (int r = 0; r < kRuns; ++r) {
        wf::Connection fresh;
        wf::connect_database(fresh, shop().path);
        const QString count = QStringLiteral("SELECT count(*) FROM wxd") +
                              (c.where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + c.where);
        wf::bench::bare_ms(fresh.handle(), count, c.params, 1);
        wf::bench::bare_ms(fresh.handle(), bare_page_sql(c, false), bare_params(c, false, 0), 1);
    }
    wf::bench::report_against_bare(state, ours, double(b.nsecsElapsed()) / 1e6 / kRuns);
}

// Saving a charge line as the order windows do: open the whole table sfmx (a million lines),
// add a record, update; rolled back, so the data stays as filled. The rollback is timed too.
void BM_SaveLine_WholeTableOpen(benchmark::State& state)
{
    if (!shop().ok) return state.SkipWithError("no database");
    wf::Connection& c = *shop().conn;
    for (auto _ : state) {
        c.begin();
        wf::RecordSet rs(&c);
        rs.open_table(QStringLiteral("sfmx"));
        rs.add_new();
        rs.set_integer(QStringLiteral("wxd_id"), kOrders / 2);
        rs.set_text(QStringLiteral("sfxm"), QStringLiteral("机油"));
        rs.set_number(QStringLiteral("je"), 91.0);
        rs.update();
        benchmark::DoNotOptimize(rs.integer(QStringLiteral("ID")));
        rs.close();
        c.rollback();
    }
}

void cases(benchmark::internal::Benchmark* b)
{
    for (int k = 0; k < int(std::size(kCases)); ++k) b->Arg(k);
    b->ArgName("case")->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK(Page1)->Apply(cases);
BENCHMARK(NextPage)->Apply(cases);
BENCHMARK(FarPage)->Apply(cases);
BENCHMARK(Requery)->Apply(cases);
BENCHMARK(Page1AfterConnect)->Apply(cases)->Iterations(5);
BENCHMARK(BM_SaveLine_WholeTableOpen)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    std::fprintf(stderr, "cases: ");
    for (int k = 0; k < int(std::size(kCaseNames)); ++k) std::fprintf(stderr, "%d %s  ", k, kCaseNames[k]);
    std::fprintf(stderr, "\n");
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
