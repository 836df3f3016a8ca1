// The customer register over 100,000 customers (the size read back is printed at the start),
// through the functions the customer list window calls: open the list (all customers, or a
// plate or owner-name search) with its record count and read page 1; a click on 下一页 after
// the middle page; the first jump of a freshly opened list to its middle page (only what the
// user waits for is timed: the opening before a page change or a jump is not). The add
// window's save is measured as well, since it opens the whole table khb to add one record.
//
// Counters: bare_ms is the cheapest bare SQLCipher statement giving the same rows, measured in
// the same process, each tried led by the condition's index and with khb walked by id, the
// quicker counting (the label says which): count(*) over khb with the condition plus ten rows
// by LIMIT (page 1), ten rows after the previous page's key (a page change), ten rows at their
// OFFSET (a far jump); ratio = our time / bare time; peak_mib, how far the peak resident memory
// rose during the case.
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

wf::bench::Shop& shop()
{
    const QString fill = QStringLiteral(
        "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < %1) "
        "INSERT INTO khb (khmc, qcxh, VIN, fdjhm, zsxm, lxdh, bz) SELECT "
        "'京' || char(65 + i % 26) || substr('0000' || i, -5), '大众捷达 ' || (i % 40), "
        "'LFV2A21K8E' || i, 'EA211' || i, '客户' || i, '139' || substr('0000000' || i, -8), "
        "CASE WHEN i % 3 = 0 THEN '老客户' END FROM c;")
                             .arg(kCustomers);
    static bool printed = false;
    wf::bench::Shop& s = wf::bench::shop_once(fill, QStringLiteral("%1 customers").arg(kCustomers));
    if (s.ok && !printed) {
        printed = true;
        wf::bench::print_data_sizes(s, {QStringLiteral("khb")});
    }
    return s;
}

const wf::CustomerCondition kAll;
const wf::CustomerCondition kPlateSearch =
    wf::customer_search_condition(wf::CustomerSearchField::plate, QStringLiteral("A1"));
const wf::CustomerCondition kNameSearch =
    wf::customer_search_condition(wf::CustomerSearchField::name, QStringLiteral("客户1"));

sqlite3* db() { return shop().conn->handle(); }

// The cheapest bare statement for ten rows of the list at `offset` (after `after_key` when it is
// not 0): the condition led by its index and with khb walked by id, the quicker one.
wf::bench::Cheapest bare_page(const wf::CustomerCondition& condition, qint64 after_key, int offset, int runs)
{
    std::vector<wf::bench::BarePlan> plans;
    for (const bool walk : {false, true}) {
        QString where = condition.sql;
        QVariantList params = condition.params;
        if (after_key > 0) {
            where = where.isEmpty() ? QStringLiteral("where id < ?") : where + QStringLiteral(" and id < ?");
            params << after_key;
        }
        QString sql = wf::customer_list_sql(where) + QStringLiteral(" LIMIT %1 OFFSET %2").arg(kPageRows).arg(offset);
        if (walk) sql.replace(QStringLiteral("FROM khb "), QStringLiteral("FROM khb NOT INDEXED "));
        plans.push_back({walk ? "walk" : "index", sql, params});
    }
    return wf::bench::cheapest_ms(db(), plans, runs);
}

wf::bench::Cheapest bare_count(const wf::CustomerCondition& condition)
{
    return wf::bench::cheapest_ms(
        db(),
        {{"index", QStringLiteral("SELECT count(*) FROM khb ") + condition.sql, condition.params},
         {"walk", QStringLiteral("SELECT count(*) FROM khb NOT INDEXED ") + condition.sql, condition.params}},
        5);
}

// The id of record n of the list.
qint64 key_at(const wf::CustomerCondition& condition, int n)
{
    wf::RecordSet rs(shop().conn.get());
    if (!wf::open_customer_list(rs, condition) || !rs.move_to(n)) return 0;
    return rs.integer(QStringLiteral("id"));
}

int middle_page(const wf::CustomerCondition& condition)
{
    wf::RecordSet rs(shop().conn.get());
    if (!wf::open_customer_list(rs, condition)) return 0;
    return std::max(1, (wf::list_page_count(rs.record_count(), kPageRows) + 1) / 2);
}

void report(benchmark::State& state, double ours, const wf::bench::Cheapest& bare, const wf::bench::PeakRss& rss)
{
    wf::bench::report_against_bare(state, ours, bare.ms);
    state.counters["peak_mib"] = rss.growth_mib();
    state.SetLabel(("bare: " + bare.which).toStdString());
}

// The window opening or searching: open the list (count included) and show page 1.
void open_page_one(benchmark::State& state, const wf::CustomerCondition& condition)
{
    if (!shop().ok) return state.SkipWithError("no database");
    wf::bench::PeakRss rss;
    rss.reset();
    wf::bench::ManualTimer timed(state);
    int count = 0;
    for (auto _ : state) {
        timed.start();
        wf::RecordSet rs(shop().conn.get());
        if (!wf::open_customer_list(rs, condition)) return state.SkipWithError("open failed");
        count = rs.record_count();
        benchmark::DoNotOptimize(wf::list_page_count(count, kPageRows));
        benchmark::DoNotOptimize(wf::read_customer_page(rs, 1, kPageRows, true));
        timed.stop();
    }
    const wf::bench::Cheapest count_ms = bare_count(condition);
    const wf::bench::Cheapest page_ms = bare_page(condition, 0, 0, 20);
    state.counters["records"] = count;
    state.counters["bare_count_ms"] = count_ms.ms;
    state.counters["bare_page_ms"] = page_ms.ms;
    report(state, timed.mean_ms(), {count_ms.ms + page_ms.ms, count_ms.which + u'+' + page_ms.which}, rss);
}

// The first jump of a freshly opened list (its opening untimed) to its middle page.
void far_page(benchmark::State& state, const wf::CustomerCondition& condition)
{
    if (!shop().ok) return state.SkipWithError("no database");
    const int page = middle_page(condition);
    if (page < 2) return state.SkipWithError("fewer than three pages");
    wf::bench::PeakRss rss;
    rss.reset();
    wf::bench::ManualTimer timed(state);
    for (auto _ : state) {
        wf::RecordSet rs(shop().conn.get());
        if (!wf::open_customer_list(rs, condition)) return state.SkipWithError("open failed");
        timed.start();
        benchmark::DoNotOptimize(wf::read_customer_page(rs, page, kPageRows, true));
        timed.stop();
    }
    state.counters["page"] = page;
    report(state, timed.mean_ms(), bare_page(condition, 0, (page - 1) * kPageRows, 5), rss);
}

// A click on 下一页 after the middle page (the list opened and that page shown untimed).
void page_change(benchmark::State& state, const wf::CustomerCondition& condition)
{
    if (!shop().ok) return state.SkipWithError("no database");
    const int page = middle_page(condition);
    if (page < 2) return state.SkipWithError("fewer than three pages");
    wf::bench::PeakRss rss;
    rss.reset();
    wf::bench::ManualTimer timed(state);
    for (auto _ : state) {
        wf::RecordSet rs(shop().conn.get());
        if (!wf::open_customer_list(rs, condition)) return state.SkipWithError("open failed");
        benchmark::DoNotOptimize(wf::read_customer_page(rs, page, kPageRows, true));
        timed.start();
        benchmark::DoNotOptimize(wf::read_customer_page(rs, page + 1, kPageRows, true));
        timed.stop();
    }
    state.counters["page"] = page + 1;
    report(state, timed.mean_ms(), bare_page(condition, key_at(condition, page * kPageRows - 1), 0, 20), rss);
}

void BM_CustomerList_Page1(benchmark::State& state) { open_page_one(state, kAll); }
void BM_CustomerList_FarPage(benchmark::State& state) { far_page(state, kAll); }
void BM_CustomerList_PageChange(benchmark::State& state) { page_change(state, kAll); }
void BM_CustomerPlateSearch_Page1(benchmark::State& state) { open_page_one(state, kPlateSearch); }
void BM_CustomerPlateSearch_FarPage(benchmark::State& state) { far_page(state, kPlateSearch); }
void BM_CustomerPlateSearch_PageChange(benchmark::State& state) { page_change(state, kPlateSearch); }
void BM_CustomerNameSearch_Page1(benchmark::State& state) { open_page_one(state, kNameSearch); }
void BM_CustomerNameSearch_FarPage(benchmark::State& state) { far_page(state, kNameSearch); }
void BM_CustomerNameSearch_PageChange(benchmark::State& state) { page_change(state, kNameSearch); }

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

BENCHMARK(BM_CustomerList_Page1)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_CustomerList_PageChange)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_CustomerList_FarPage)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_CustomerPlateSearch_Page1)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_CustomerPlateSearch_PageChange)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_CustomerPlateSearch_FarPage)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_CustomerNameSearch_Page1)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_CustomerNameSearch_PageChange)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_CustomerNameSearch_FarPage)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_CustomerAdd)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
