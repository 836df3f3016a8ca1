// The customer register over 100,000 customers, through the functions the customer list window
// calls: open the list (all customers, or a plate or owner-name search) with its record count,
// read page 1, and change pages late in an open list. The add window's save is measured as
// well, since it opens the whole table khb to add one record.
//
// Counters: bare_ms is the cheapest bare SQLCipher work giving the same result, measured in the
// same process: count(*) over khb with the condition plus ten rows by LIMIT (page 1), or ten
// rows after the previous page's key (a page change); ratio = our time / bare time.
#include "bench/bench_support.h"
#include "app/customers/customer_query.h"
#include "app/widgets/list_pages.h"
#include "app/customers/customer_store.h"
#include "platform/db/db.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>

#include <algorithm>

namespace {

constexpr int kCustomers = 100000;
constexpr int kPageRows = 10;  // the list grid's data rows
constexpr int kLatePage = 9000;

wf::bench::Shop& shop()
{
    const QString fill = QStringLiteral(
        "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < %1) "
        "INSERT INTO khb (khmc, qcxh, VIN, fdjhm, zsxm, lxdh, bz) SELECT "
        "'京' || char(65 + i % 26) || substr('0000' || i, -5), '大众捷达 ' || (i % 40), "
        "'LFV2A21K8E' || i, 'EA211' || i, '客户' || i, '139' || substr('0000000' || i, -8), "
        "CASE WHEN i % 3 = 0 THEN '老客户' END FROM c;")
                             .arg(kCustomers);
    return wf::bench::shop_once(fill, QStringLiteral("%1 customers").arg(kCustomers));
}

const wf::CustomerCondition kAll;
const wf::CustomerCondition kPlateSearch =
    wf::customer_search_condition(wf::CustomerSearchField::plate, QStringLiteral("A1"));
const wf::CustomerCondition kNameSearch =
    wf::customer_search_condition(wf::CustomerSearchField::name, QStringLiteral("客户1"));

// The bare work, measured in the same process: count(*) over khb with the condition, and ten
// rows by LIMIT from the start or after the previous page's key.
double bare_count_ms(const wf::CustomerCondition& condition)
{
    return wf::bench::bare_ms(shop().conn->handle(), QStringLiteral("SELECT count(*) FROM khb ") + condition.sql,
                              condition.params, 5);
}

double bare_page_ms(const wf::CustomerCondition& condition, qint64 after_key)
{
    QString where = condition.sql;
    QVariantList params = condition.params;
    if (after_key > 0) {
        where = where.isEmpty() ? QStringLiteral("where id < ?") : where + QStringLiteral(" and id < ?");
        params << after_key;
    }
    return wf::bench::bare_ms(shop().conn->handle(),
                              wf::customer_list_sql(where) + QStringLiteral(" LIMIT %1").arg(kPageRows), params,
                              20);
}

// The id of record n of the list.
qint64 key_at(const wf::CustomerCondition& condition, int n)
{
    wf::RecordSet rs(shop().conn.get());
    if (!wf::open_customer_list(rs, condition) || !rs.move_to(n)) return 0;
    return rs.integer(QStringLiteral("id"));
}

// The window opening or searching: open the list (count included) and show page 1.
void open_page_one(benchmark::State& state, const wf::CustomerCondition& condition)
{
    if (!shop().ok) return state.SkipWithError("no database");
    QElapsedTimer t;
    t.start();
    int count = 0;
    for (auto _ : state) {
        wf::RecordSet rs(shop().conn.get());
        if (!wf::open_customer_list(rs, condition)) return state.SkipWithError("open failed");
        count = rs.record_count();
        benchmark::DoNotOptimize(wf::list_page_count(count, kPageRows));
        benchmark::DoNotOptimize(wf::read_customer_page(rs, 1, kPageRows, true));
    }
    const double ours = double(t.nsecsElapsed()) / 1e6 / double(state.iterations());
    const double count_ms = bare_count_ms(condition);
    const double page_ms = bare_page_ms(condition, 0);
    state.counters["records"] = count;
    state.counters["bare_count_ms"] = count_ms;
    state.counters["bare_page_ms"] = page_ms;
    wf::bench::report_against_bare(state, ours, count_ms + page_ms);
}

// Clicks on page links of an open list: back and forth between two neighbouring pages late in
// the list, at least 30 pages before its end (the last rows are read in one go from the end of
// the result, which would leave nothing to measure), each click reading rows from the file.
void change_to_page(benchmark::State& state, const wf::CustomerCondition& condition, int page)
{
    if (!shop().ok) return state.SkipWithError("no database");
    wf::RecordSet rs(shop().conn.get());
    if (!wf::open_customer_list(rs, condition)) return state.SkipWithError("open failed");
    const int pages = wf::list_page_count(rs.record_count(), kPageRows);
    if (pages < 32) return state.SkipWithError("fewer than 32 pages");
    page = std::min(page, pages - 30);
    int k = 0;
    QElapsedTimer t;
    t.start();
    for (auto _ : state) benchmark::DoNotOptimize(wf::read_customer_page(rs, page + (k++ % 2), kPageRows, true));
    const double ours = double(t.nsecsElapsed()) / 1e6 / double(state.iterations());
    state.counters["page"] = page;
    wf::bench::report_against_bare(state, ours, bare_page_ms(condition, key_at(condition, page * kPageRows - 1)));
}

void BM_CustomerList_Page1(benchmark::State& state) { open_page_one(state, kAll); }
void BM_CustomerList_LatePage(benchmark::State& state) { change_to_page(state, kAll, kLatePage); }
void BM_CustomerPlateSearch_Page1(benchmark::State& state) { open_page_one(state, kPlateSearch); }
void BM_CustomerPlateSearch_LatePage(benchmark::State& state)
{
    change_to_page(state, kPlateSearch, 1 << 30);
}
void BM_CustomerNameSearch_Page1(benchmark::State& state) { open_page_one(state, kNameSearch); }
void BM_CustomerNameSearch_LatePage(benchmark::State& state)
{
    change_to_page(state, kNameSearch, 1 << 30);
}

// The add window's save: a transaction, the whole table khb opened, one record added, committed.
void BM_CustomerAdd(benchmark::State& state)
{
    if (!shop().ok) {
        state.SkipWithError("no database");
        return;
    }
    wf::Customer customer;
    customer.khmc = QStringLiteral("苏E88888");
    customer.zsxm = QStringLiteral("张三");
    for (auto _ : state) {
        wf::RecordSet rs(shop().conn.get());
        if (!wf::insert_customer(rs, customer).ok()) {
            state.SkipWithError("add failed");
            return;
        }
    }
}

}  // namespace

BENCHMARK(BM_CustomerList_Page1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CustomerList_LatePage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CustomerPlateSearch_Page1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CustomerPlateSearch_LatePage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CustomerNameSearch_Page1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CustomerNameSearch_LatePage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CustomerAdd)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
