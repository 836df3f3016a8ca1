#pragma once
// What the benchmarks share: a shop database made in a throwaway run directory, and the bare
// SQLCipher queries that every benchmark compares itself with.
#include "platform/db/db.h"

#include <sqlite3.h>

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantList>

#include <memory>
#include <vector>

namespace wf::bench {

struct Shop {
    QTemporaryDir dir;
    QString path;  // the database file
    std::unique_ptr<wf::Connection> conn;
    bool ok = false;
};

// Points the run directory at shop.dir, creates the installed database there and connects to it.
// On failure says why on stderr and returns false.
bool open_shop(Shop& shop);

// Runs `script` in one transaction and says on stderr how long it took ("filled <what> in ...").
// On failure says why on stderr and returns false.
bool fill_shop(Shop& shop, const QString& script, const QString& what);

// The benchmark program's one shop: the first call opens it and runs `fill` (see fill_shop);
// later calls return it as it is. Its `ok` is false (said on stderr) when that failed.
Shop& shop_once(const QString& fill, const QString& what);

// The fill of a shop of `orders` orders with `lines_per_order` charge lines each, one customer for
// every ten orders (plates 京A00001 on), the order dates spread evenly over the `days` days up to
// 2024-12-31; what_orders() names it for fill_shop.
QString orders_fill(int orders, int lines_per_order, int days);
QString what_orders(int orders, int lines_per_order);

// A bare statement with `params` bound from parameter 1 (NULL, integers as integers, dates as
// they are stored, anything else as text); the caller finalizes it.
sqlite3_stmt* prepare_bare(sqlite3* db, const QByteArray& text, const QVariantList& params);

// Steps every row of the statement and reads every column by its declared type (integers,
// doubles, texts, bytes; a column without one by the type of each value).
void read_rows(sqlite3_stmt* st);

// A bare statement: prepared, `params` bound (integers as integers, anything else as text),
// every row stepped and every column read (read_rows), finalized; `runs` times. The mean in milliseconds.
double bare_ms(sqlite3* db, const QString& sql, const QVariantList& params, int runs);

// Several bare statements that give the same rows by different plans (led by an index, or
// walking a table in key order): each is run `runs` times and the quicker one counts. `which`
// names it, so a figure says which plan the database needed.
struct BarePlan {
    const char* name;
    QString sql;
    QVariantList params;
};
struct Cheapest {
    double ms = 0.0;
    QString which;
};
Cheapest cheapest_ms(sqlite3* db, const std::vector<BarePlan>& plans, int runs);

// One more plan for a statement over a period: its term "wxd.jdrq BETWEEN ? AND ?" (any case)
// written as "wxd.id IN (SELECT id FROM wxd WHERE jdrq BETWEEN ? AND ?)", the orders of the
// period picked by id, named "ids in period". Adds nothing when the statement has no such term.
void add_period_by_id_plan(std::vector<BarePlan>& plans, const BarePlan& plan);

// Times only what the user waits for in each iteration (the benchmark uses manual time), the
// set-up of the iteration left out; mean_ms() is the mean over the iterations.
class ManualTimer {
public:
    explicit ManualTimer(benchmark::State& state) : state_(state) {}
    void start() { t_.start(); }
    void stop()
    {
        const double ns = double(t_.nsecsElapsed());
        total_ms_ += ns / 1e6;
        state_.SetIterationTime(ns / 1e9);
    }
    double mean_ms() const { return state_.iterations() ? total_ms_ / double(state_.iterations()) : 0.0; }

private:
    benchmark::State& state_;
    QElapsedTimer t_;
    double total_ms_ = 0.0;
};

// The peak resident memory of a case: reset() before it sets the high-water mark back to what
// the process holds now (where the kernel lets it; otherwise the growth counts only what goes
// beyond the earlier peak), growth_mib() after it is how far the peak rose.
class PeakRss {
public:
    void reset();
    double growth_mib() const;
    double growth_bytes() const { return growth_mib() * 1024.0 * 1024.0; }

private:
    long base_kib_ = 0;
};

// The resident set of the process now (/proc/self/statm), in MiB.
double resident_mib();
// The bytes the program holds allocated from the heap now (what malloc handed out and was not
// freed), in MiB: unlike the resident set it does not move with the allocator's free lists.
double heap_in_use_mib();

// The memory of a window opened and closed again and again, as a user does all day: the
// resident set and the heap in use after the first cycle and after the last, each measured
// once the cycle's window has gone. Reports rss_1_mib, rss_<n>_mib, heap_1_mib, heap_<n>_mib
// and kib_per_cycle (resident growth from cycle 1 to n over n - 1 cycles; heap_kib_per_cycle
// alike). Also said on stderr.
class Cycles {
public:
    explicit Cycles(int cycles) : cycles_(cycles) {}
    int count() const { return cycles_; }
    // After cycle `done` (1-based).
    void note(int done);
    void report(benchmark::State& state, const char* what) const;

private:
    int cycles_;
    double rss_first_ = 0, rss_last_ = 0, heap_first_ = 0, heap_last_ = 0;
};

// Drops the operating system's cached pages of the file (written out first), so that the next
// read of it comes from the disk, as a shop's first query after the computer started. The share
// of its pages still cached afterwards, 0 to 1 (-1 when it cannot tell).
double drop_file_cache(const QString& path);

// Says on stderr how many rows each table named holds, as the benchmark really uses them.
void print_data_sizes(Shop& shop, const QStringList& tables);

// The counters every benchmark reports: bare_ms, and ratio = ours / bare. A list's bare figure
// is the cheapest statement that does the same work: count(*) over the one table with the
// filter (answered from an index), and a page read by LIMIT or from the previous page's key.
void report_against_bare(benchmark::State& state, double ours_ms, double bare_ms);

}  // namespace wf::bench
