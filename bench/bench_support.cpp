/*
 * Builds the benchmark shop database and measures the work done against it. open_shop creates and
 * connects a database in the shop's temporary directory, fill_shop runs a generated script
 * (orders_fill) in one transaction, and shop_once does both once per program. bare_ms and
 * cheapest_ms prepare, bind, step and read raw statements so a benchmark has a figure to set its
 * own timing beside, and report_against_bare turns the two into counters. Memory is read from
 * /proc/self and mallinfo2: PeakRss trims the heap before setting its base, and Cycles samples
 * after the first and the last cycle.
 */
#include "bench/bench_support.h"

#include "db/create_database.h"
#include "common/run_directory.h"

#include <QElapsedTimer>
#include <QFile>

#include <QStringList>

#include <fcntl.h>
#include <malloc.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace wf::bench {

bool open_shop(Shop& shop)
{
    wf::set_run_directory(shop.dir.path());
    shop.path = shop.dir.filePath(QStringLiteral("db/db.accdb"));
    QString error;
    if (!wf::create_database(shop.path, QStringLiteral("admin"), QStringLiteral("admin123"), &error)) {
        std::fprintf(stderr, "cannot create the database: %s\n", qPrintable(error));
        return false;
    }
    // The connection is made only once the file exists; on a failed connect it is kept, so the
    // caller can still read error_text, and shop.ok is left for the caller to set.
    shop.conn = std::make_unique<wf::Connection>();
    if (!wf::connect_database(*shop.conn, shop.path)) {
        std::fprintf(stderr, "cannot open the database: %s\n", qPrintable(shop.conn->error_text()));
        return false;
    }
    return true;
}

bool fill_shop(Shop& shop, const QString& script, const QString& what)
{
    QElapsedTimer t;
    t.start();
    // The whole script runs inside one transaction, so the many inserts are committed once; the
    // first step that fails stops the ones after it.
    if (!shop.conn->begin() || !shop.conn->execute_script(script) || !shop.conn->commit()) {
        std::fprintf(stderr, "cannot fill the database: %s\n", qPrintable(shop.conn->error_text()));
        return false;
    }
    std::fprintf(stderr, "filled %s in %.1f s\n", qPrintable(what), t.elapsed() / 1000.0);
    return true;
}

sqlite3_stmt* prepare_bare(sqlite3* db, const QByteArray& text, const QVariantList& params)
{
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &st, nullptr) != SQLITE_OK)
        std::fprintf(stderr, "bare statement refused: %s\n", sqlite3_errmsg(db));
    // SQLite numbers parameters from 1, and k advances for every value, NULL included, so
    // params[i] always lands on parameter i + 1.
    int k = 1;
    for (const QVariant& p : params) {
        if (p.isNull()) {
            sqlite3_bind_null(st, k++);
        } else if (p.typeId() == QMetaType::Int || p.typeId() == QMetaType::LongLong) {
            sqlite3_bind_int64(st, k++, p.toLongLong());
        } else {
            // Dates as they are stored, like the database layer binds them.
            const QByteArray v = p.typeId() == QMetaType::QDate
                                     ? p.toDate().toString(QStringLiteral("yyyy-MM-dd 00:00:00")).toUtf8()
                                     : p.toString().toUtf8();
            // SQLITE_TRANSIENT makes SQLite take its own copy, because v goes out of scope at the
            // end of this branch.
            sqlite3_bind_text(st, k++, v.constData(), int(v.size()), SQLITE_TRANSIENT);
        }
    }
    return st;
}

namespace {

// How a column is read: by its declared type, as the record set reads it (a date-time is held
// as text); a column without one (an expression) by the type of each value.
enum class ColumnRead { integer, real, text, bytes, by_value };

// The checks run in order, so a declared "BIGINT" reads as an integer and "DOUBLE PRECISION" as a
// real, while a type such as "DATETIME" or "VARCHAR" matches none and is read as text.
ColumnRead column_read(sqlite3_stmt* st, int c)
{
    // SQLite gives no declared type for a column that is an expression, so its values are read by
    // the type each one has.
    const char* declared = sqlite3_column_decltype(st, c);
    if (!declared) return ColumnRead::by_value;
    const QByteArray type = QByteArray(declared).toUpper();
    if (type.contains("INT") || type.contains("BOOL")) return ColumnRead::integer;
    if (type.contains("DOUB") || type.contains("REAL") || type.contains("FLOA")) return ColumnRead::real;
    if (type.contains("BLOB")) return ColumnRead::bytes;
    return ColumnRead::text;
}

void read_value(sqlite3_stmt* st, int c, ColumnRead how)
{
    // Resolved per row, because an expression column may hold a different type in each row; a NULL
    // is not read at all.
    if (how == ColumnRead::by_value) {
        switch (sqlite3_column_type(st, c)) {
        case SQLITE_INTEGER: how = ColumnRead::integer; break;
        case SQLITE_FLOAT: how = ColumnRead::real; break;
        case SQLITE_BLOB: how = ColumnRead::bytes; break;
        case SQLITE_NULL: return;
        default: how = ColumnRead::text; break;
        }
    }
    switch (how) {
    // DoNotOptimize keeps each read from being dropped, and sqlite3_column_text makes SQLite
    // convert the value to text just as a reader of texts would.
    case ColumnRead::integer: benchmark::DoNotOptimize(sqlite3_column_int64(st, c)); break;
    case ColumnRead::real: benchmark::DoNotOptimize(sqlite3_column_double(st, c)); break;
    case ColumnRead::bytes: benchmark::DoNotOptimize(sqlite3_column_blob(st, c)); break;
    default: benchmark::DoNotOptimize(sqlite3_column_text(st, c)); break;
    }
}

}  // namespace

void read_rows(sqlite3_stmt* st)
{
    const int n = sqlite3_column_count(st);
    std::vector<ColumnRead> reads(size_t(std::max(n, 0)));
    // The way to read each column is settled once before stepping, since the declared types cannot
    // change from row to row.
    for (int c = 0; c < n; ++c) reads[size_t(c)] = column_read(st, c);
    while (sqlite3_step(st) == SQLITE_ROW) {
        for (int c = 0; c < n; ++c) read_value(st, c, reads[size_t(c)]);
    }
}

double bare_ms(sqlite3* db, const QString& sql, const QVariantList& params, int runs)
{
    const QByteArray text = sql.toUtf8();
    QElapsedTimer t;
    t.start();
    // Each run prepares, binds and finalizes again, so planning the statement is part of the time.
    for (int r = 0; r < runs; ++r) {
        sqlite3_stmt* st = prepare_bare(db, text, params);
        read_rows(st);
        sqlite3_finalize(st);
    }
    // The mean over the runs: for example, 3 runs taking 90 ms in all give 30.
    return double(t.nsecsElapsed()) / 1e6 / runs;
}

Cheapest cheapest_ms(sqlite3* db, const std::vector<BarePlan>& plans, int runs)
{
    Cheapest best;
    // -1 marks that no plan has been timed yet, so the first plan always becomes the best.
    best.ms = -1.0;
    for (const BarePlan& p : plans) {
        const double ms = bare_ms(db, p.sql, p.params, runs);
        if (best.ms < 0.0 || ms < best.ms) {
            best.ms = ms;
            best.which = QString::fromLatin1(p.name);
        }
    }
    // With no plans the figure is 0, which report_against_bare turns into a ratio of 0.
    if (best.ms < 0.0) best.ms = 0.0;
    return best;
}

void add_period_by_id_plan(std::vector<BarePlan>& plans, const BarePlan& plan)
{
    const QString period = QStringLiteral("wxd.jdrq BETWEEN ? AND ?");
    // The term has to match with exactly these spaces (only the case may differ); otherwise no
    // plan is added.
    if (!plan.sql.contains(period, Qt::CaseInsensitive)) return;
    QString by_id = plan.sql;
    // Every occurrence is rewritten, and the params are reused as they are, because the two
    // placeholders stay in the same order.
    by_id.replace(period, QStringLiteral("wxd.id IN (SELECT id FROM wxd WHERE jdrq BETWEEN ? AND ?)"),
                  Qt::CaseInsensitive);
    plans.push_back({"ids in period", by_id, plan.params});
}

namespace {

// A "Vm...:" line of /proc/self/status in KiB; 0 when there is none.
long status_kib(const char* key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    const QByteArray k(key);
    for (const QByteArray& line : f.readAll().split('\n')) {
        // A line reads like "VmHWM:   123456 kB", so the first word after the key, 123456, is the
        // figure.
        if (line.startsWith(k)) return line.mid(k.size()).trimmed().split(' ').value(0).toLong();
    }
    return 0;
}

}  // namespace

double resident_mib()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    const QList<QByteArray> fields = f.readAll().split(' ');
    // The second field of statm is the resident size in pages: 25,600 pages of 4096 bytes give 100
    // MiB.
    return fields.size() > 1 ? double(fields[1].toLongLong()) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0)
                             : 0;
}

double heap_in_use_mib()
{
    const struct mallinfo2 info = mallinfo2();
    // The ordinary blocks in use and the blocks malloc mapped on its own are added, so large
    // allocations count too.
    return double(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

void Cycles::note(int done)
{
    if (done == 1) {
        rss_first_ = resident_mib();
        heap_first_ = heap_in_use_mib();
    }
    // With a single cycle both branches run, and the first and last figures are the same.
    if (done == cycles_) {
        rss_last_ = resident_mib();
        heap_last_ = heap_in_use_mib();
    }
}

void Cycles::report(benchmark::State& state, const char* what) const
{
    const std::string n = std::to_string(cycles_);
    state.counters["rss_1_mib"] = rss_first_;
    state.counters["rss_" + n + "_mib"] = rss_last_;
    state.counters["heap_1_mib"] = heap_first_;
    state.counters["heap_" + n + "_mib"] = heap_last_;
    // Growth is spread over the n - 1 spans between samples: 19.9 MiB more after 200 cycles gives
    // 19.9 × 1024 / 199 ≈ 102.4 KiB per cycle.
    const double spans = cycles_ > 1 ? double(cycles_ - 1) : 1.0;
    state.counters["kib_per_cycle"] = (rss_last_ - rss_first_) * 1024.0 / spans;
    state.counters["heap_kib_per_cycle"] = (heap_last_ - heap_first_) * 1024.0 / spans;
    std::fprintf(stderr, "%s: resident %.1f MiB after 1 cycle, %.1f MiB after %d; heap in use %.2f -> %.2f MiB\n",
                 what, rss_first_, rss_last_, cycles_, heap_first_, heap_last_);
}

void PeakRss::reset()
{
    malloc_trim(0);  // freed heap goes back to the system, so the growth is the case's own
    // "5" sets the peak (VmHWM) back to the current resident size.
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    const bool cleared = refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
    refs.close();
    // When the peak cannot be reset, the old peak becomes the base, so only growth beyond it
    // shows.
    base_kib_ = cleared ? status_kib("VmRSS:") : status_kib("VmHWM:");
}

double PeakRss::growth_mib() const
{
    const long peak = status_kib("VmHWM:");
    // Clamped at 0, so a peak that never passed the base reads as no growth.
    return peak > base_kib_ ? double(peak - base_kib_) / 1024.0 : 0.0;
}

double drop_file_cache(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY);
    if (fd < 0) return -1.0;
    // Only clean pages can be dropped.
    ::fsync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    // Stays -1 when the file is empty or when fstat, mmap or mincore fails.
    double cached = -1.0;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && info.st_size > 0) {
        // The mapping is made only so that mincore can be asked about it; no page is touched, so
        // nothing is read back into the cache.
        void* map = ::mmap(nullptr, size_t(info.st_size), PROT_READ, MAP_SHARED, fd, 0);
        if (map != MAP_FAILED) {
            const long page = ::sysconf(_SC_PAGESIZE);
            // Rounded up, so a 10,000-byte file with 4096-byte pages counts 3 pages.
            const size_t pages = (size_t(info.st_size) + size_t(page) - 1) / size_t(page);
            std::vector<unsigned char> resident(pages);
            if (::mincore(map, size_t(info.st_size), resident.data()) == 0)
                cached = double(std::count_if(resident.begin(), resident.end(),
                                              [](unsigned char r) { return r & 1; })) /
                         double(pages);
            ::munmap(map, size_t(info.st_size));
        }
    }
    ::close(fd);
    return cached;
}

void print_data_sizes(Shop& shop, const QStringList& tables)
{
    QStringList parts;
    for (const QString& t : tables) {
        const QByteArray text = (QStringLiteral("SELECT count(*) FROM ") + t).toUtf8();
        sqlite3_stmt* st = prepare_bare(shop.conn->handle(), text, {});
        // -1 stands for a table that could not be counted.
        const qint64 n = st && sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : -1;
        sqlite3_finalize(st);
        parts << QStringLiteral("%1 %2").arg(t).arg(n);
    }
    std::fprintf(stderr, "data: %s\n", qPrintable(parts.join(QStringLiteral(", "))));
}

void report_against_bare(benchmark::State& state, double ours_ms, double bare_ms)
{
    state.counters["bare_ms"] = bare_ms;
    // The ratio is 0 when there is no positive bare figure to divide by.
    state.counters["ratio"] = bare_ms > 0 ? ours_ms / bare_ms : 0.0;
}

QString orders_fill(int orders, int lines_per_order, int days)
{
    return QStringLiteral(
               "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < %1) "
               "INSERT INTO khb (khmc, qcxh, VIN, zsxm, lxdh) SELECT '京A' || substr('0000' || i, -5), "
               "'model ' || (i % 40), 'LFV2A21K8E' || i, 'owner ' || i, '1390000' || substr('0000' || i, -4) FROM c;"
               "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < %2) "
               "INSERT INTO wxd (kh_id, jdrq, bz, fwxm, zffs, czy) "
               "SELECT 1 + (i * 7919) % %1, date('2024-12-31', '-' || (%4 - i * %4 / %2) || ' days') || ' 00:00:00', "
               "'remark ' || i, '维修', '现金', 'admin' FROM c;"
               "WITH RECURSIVE c(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM c WHERE i < %2 * %3 - 1) "
               "INSERT INTO sfmx (wxd_id, sfxm, sl, dw, dj, je) SELECT 1 + i / %3, '机油', 1 + (i % 3), '升', 45.5, "
               "round((1 + (i % 3)) * 45.5, 2) FROM c;")
        .arg(orders / 10)
        .arg(orders)
        .arg(lines_per_order)
        .arg(days);
}

QString what_orders(int orders, int lines_per_order)
{
    return QStringLiteral("%1 orders, %2 charge lines").arg(orders).arg(orders * lines_per_order);
}

Shop& shop_once(const QString& fill, const QString& what)
{
    static Shop shop;
    static bool made = false;
    if (!made) {
        // made is set before the fill runs, so a failed shop is not made again, and any later fill
        // passed in is ignored.
        made = true;
        shop.ok = open_shop(shop) && fill_shop(shop, fill, what);
    }
    return shop;
}

}  // namespace wf::bench
