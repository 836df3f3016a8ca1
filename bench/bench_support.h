#pragma once
// What the benchmarks share: a shop database made in a throwaway run directory, and the bare
// SQLCipher queries that every benchmark compares itself with.
#include "platform/db/db.h"

#include <sqlite3.h>

#include <benchmark/benchmark.h>

#include <QString>
#include <QTemporaryDir>
#include <QVariantList>

#include <memory>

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

// A bare statement with `params` bound from parameter 1 (NULL, integers as integers, dates as
// they are stored, anything else as text); the caller finalizes it.
sqlite3_stmt* prepare_bare(sqlite3* db, const QByteArray& text, const QVariantList& params);

// Steps every row of the statement and reads every column as text.
void read_rows(sqlite3_stmt* st);

// A bare statement: prepared, `params` bound (integers as integers, anything else as text),
// every row stepped and every column read, finalized; `runs` times. The mean in milliseconds.
double bare_ms(sqlite3* db, const QString& sql, const QVariantList& params, int runs);

// The counters every benchmark reports: bare_ms, and ratio = ours / bare. A list's bare figure
// is the cheapest statement that does the same work: count(*) over the one table with the
// filter (answered from an index), and a page read by LIMIT or from the previous page's key.
void report_against_bare(benchmark::State& state, double ours_ms, double bare_ms);

// Memory beside time: the most the resident set grows over a stretch of work (Linux). start_rss()
// hands freed heap back to the system, resets the kernel's peak mark and returns the resident
// set; rss_growth(start) is the peak since then less that, in bytes.
qint64 start_rss();
qint64 rss_growth(qint64 start);

// The quickest of several statements that read the same rows: each run `runs` times as
// bare_ms does, the quickest mean in milliseconds, its name in `chosen`.
struct BarePlan {
    QString name;
    QString sql;
};
double quickest_bare_ms(sqlite3* db, const QList<BarePlan>& plans, const QVariantList& params, int runs,
                        QString* chosen);

}  // namespace wf::bench
