// The customer register over 100,000 customers, through the functions the customer list window
// calls: open the list (all customers, or a plate or owner-name search) with its record count,
// read page 1, and change to a late page of an open list. The add window's save is measured as
// well, since it opens the whole table khb to add one record. The list must open and page
// without a visible pause.
//
// Counters: bare_ms is the bare SQLCipher query that reads the same ten rows (LIMIT/OFFSET),
// measured in the same process; ratio = our time / bare time. Opening includes the record
// count, which the bare page query does not; bare_count_ms is count(*) over the same statement.
#include "bench/bench_support.h"
#include "app/customers/customer_query.h"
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
    static wf::bench::Shop s;
    static bool made = false;
    if (made) return s;
    made = true;
    const QString fill = QStringLiteral(
        "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < %1) "
        "INSERT INTO khb (khmc, qcxh, VIN, fdjhm, zsxm, lxdh, bz) SELECT "
        "'京' || char(65 + i % 26) || substr('0000' || i, -5), '大众捷达 ' || (i % 40), "
        "'LFV2A21K8E' || i, 'EA211' || i, '客户' || i, '139' || substr('0000000' || i, -8), "
        "CASE WHEN i % 3 = 0 THEN '老客户' END FROM c;")
                             .arg(kCustomers);
    s.ok = wf::bench::open_shop(s) &&
           wf::bench::fill_shop(s, fill, QStringLiteral("%1 customers").arg(kCustomers));
    return s;
}

const wf::CustomerCondition kAll;
const wf::CustomerCondition kPlateSearch =
    wf::customer_search_condition(wf::CustomerSearchField::plate, QStringLiteral("A1"));
const wf::CustomerCondition kNameSearch =
    wf::customer_search_condition(wf::CustomerSearchField::name, QStringLiteral("客户1"));

// The bare query: the list statement with LIMIT/OFFSET, its rows stepped and every column read.
double bare_page_ms(const wf::CustomerCondition& condition, int page, int runs)
{
    return wf::bench::bare_page_ms(shop().conn->handle(), wf::customer_list_sql(condition.sql),
                                   condition.params, page, kPageRows, runs);
}

// The bare way to learn the record count: count(*) over the same statement.
double bare_count_ms(const wf::CustomerCondition& condition, int runs)
{
    return wf::bench::bare_count_ms(shop().conn->handle(), wf::customer_list_sql(condition.sql),
                                    condition.params, runs);
}

// The window opening or searching: open the list (count included) and show page 1.
void open_page_one(benchmark::State& state, const wf::CustomerCondition& condition)
{
    if (!shop().ok) {
        state.SkipWithError("no database");
        return;
    }
    QElapsedTimer t;
    qint64 ns = 0;
    int count = 0;
    for (auto _ : state) {
        t.start();
        wf::RecordSet rs(shop().conn.get());
        if (!wf::open_customer_list(rs, condition)) {
            state.SkipWithError("open failed");
            return;
        }
        count = rs.record_count();
        benchmark::DoNotOptimize(wf::customer_page_count(count, kPageRows));
        benchmark::DoNotOptimize(wf::read_customer_page(rs, 1, kPageRows, true));
        ns += t.nsecsElapsed();
    }
    state.counters["records"] = count;
    state.counters["bare_count_ms"] = bare_count_ms(condition, 3);
    wf::bench::report_against_bare(state, double(ns) / 1e6 / double(state.iterations()),
                                   bare_page_ms(condition, 1, 20));
}

// A click on a page link: an open list shows a late page (the last one when the result has
// fewer). Between the measured changes it shows page 1, so every change reads from the file.
void change_to_page(benchmark::State& state, const wf::CustomerCondition& condition, int page)
{
    if (!shop().ok) {
        state.SkipWithError("no database");
        return;
    }
    wf::RecordSet rs(shop().conn.get());
    if (!wf::open_customer_list(rs, condition)) {
        state.SkipWithError("open failed");
        return;
    }
    page = std::min(page, wf::customer_page_count(rs.record_count(), kPageRows));
    QElapsedTimer t;
    qint64 ns = 0;
    for (auto _ : state) {
        state.PauseTiming();
        benchmark::DoNotOptimize(wf::read_customer_page(rs, 1, kPageRows, true));
        state.ResumeTiming();
        t.start();
        benchmark::DoNotOptimize(wf::read_customer_page(rs, page, kPageRows, true));
        ns += t.nsecsElapsed();
    }
    state.counters["page"] = page;
    wf::bench::report_against_bare(state, double(ns) / 1e6 / double(state.iterations()),
                                   bare_page_ms(condition, page, 5));
}

void BM_CustomerList_Page1(benchmark::State& state) { open_page_one(state, kAll); }
void BM_CustomerList_LatePage(benchmark::State& state) { change_to_page(state, kAll, kLatePage); }
void BM_CustomerPlateSearch_Page1(benchmark::State& state) { open_page_one(state, kPlateSearch); }
void BM_CustomerPlateSearch_LastPage(benchmark::State& state)
{
    change_to_page(state, kPlateSearch, 1 << 30);
}
void BM_CustomerNameSearch_Page1(benchmark::State& state) { open_page_one(state, kNameSearch); }
void BM_CustomerNameSearch_LastPage(benchmark::State& state)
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
BENCHMARK(BM_CustomerPlateSearch_LastPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CustomerNameSearch_Page1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CustomerNameSearch_LastPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CustomerAdd)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
