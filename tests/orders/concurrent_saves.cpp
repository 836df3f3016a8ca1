// Two computers saving the same work orders: two processes, each with its own connection on one
// database file, load an order as the edit window loads it, change it and save it through the
// edit window's own save, over and over. Then the stored orders are checked against what each
// process was told:
//   - every save reported as done is stored: its token is in the order's remark and its added
//     line is there, once;
//   - none was overwritten unseen: each save added 1 to the quantity of the order's first line
//     on top of the quantity it loaded, so that quantity counts the saves that were done;
//   - no save reported as refused or failed left anything behind.
// It prints the counts (saved, refused as changed meanwhile, failed because the database was
// busy) and ends with 0 when every check held.
//
//   orders_concurrent_saves [--saves N] [--orders K] [--busy-ms M] [--think-ms T]
//
// N saves per process (default 200), on K orders (default 3); M is each connection's wait for
// the file, for reads and writes alike (default the program's own: 3 s a read, 20 s a write); T the longest pause between loading and saving
// (default 3). The worker processes are this program started with --worker.
#include "app/orders/work_order_edit.h"
#include "common/run_directory.h"
#include "db/create_database.h"
#include "platform/db/db.h"
#include "platform/text/text.h"
#include "tests/support/loaded_order.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

#include <cstdio>

using namespace wf;
using wf::test::LoadedOrder;
using wf::test::load_order;

namespace {

// SQLite's result codes for a database that another connection holds.
constexpr int kBusy = 5;
constexpr int kLocked = 6;

struct Options {
    int saves = 200;
    int orders = 3;
    int busy_ms = -1;  // the program's own waits
    int think_ms = 3;
    int worker = -1;  // a worker's number; -1 in the process that runs the two
    QString database;
    QString run_dir;
};

bool parse(const QStringList& args, Options* o)
{
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        const bool has_value = i + 1 < args.size();
        const QString value = has_value ? args[i + 1] : QString();
        bool ok = true;
        if (a == QLatin1String("--saves") && has_value)
            o->saves = value.toInt(&ok);
        else if (a == QLatin1String("--orders") && has_value)
            o->orders = value.toInt(&ok);
        else if (a == QLatin1String("--busy-ms") && has_value)
            o->busy_ms = value.toInt(&ok);
        else if (a == QLatin1String("--think-ms") && has_value)
            o->think_ms = value.toInt(&ok);
        else if (a == QLatin1String("--worker") && has_value)
            o->worker = value.toInt(&ok);
        else if (a == QLatin1String("--database") && has_value)
            o->database = value;
        else if (a == QLatin1String("--run-dir") && has_value)
            o->run_dir = value;
        else
            return false;
        if (!ok)
            return false;
        ++i;
    }
    return o->saves > 0 && o->orders > 0 && o->busy_ms >= -1 && o->think_ms >= 0;
}

QVector<int> order_ids(Connection& conn)
{
    QVector<int> ids;
    RecordSet rs(&conn);
    if (rs.open_sql(QStringLiteral("select id from wxd order by id")))
        for (; !rs.eof(); rs.move_next())
            ids.append(int(rs.integer(0)));
    return ids;
}

// One process: saves, printing one line per attempt: "<outcome> <order> <token>".
int run_worker(const Options& o)
{
    set_run_directory(o.run_dir);
    Connection conn;
    if (o.busy_ms >= 0)
        conn.set_busy_timeout(o.busy_ms);
    if (!connect_database(conn, o.database)) {
        std::fprintf(stderr, "worker %d: %s\n", o.worker, qPrintable(conn.error_text()));
        return 2;
    }
    const QVector<int> ids = order_ids(conn);
    if (ids.isEmpty()) {
        std::fprintf(stderr, "worker %d: no orders\n", o.worker);
        return 2;
    }
    QRandomGenerator random(quint32(1000 + o.worker));
    QTextStream out(stdout);
    for (int i = 0; i < o.saves; ++i) {
        const int id = ids[int(random.bounded(ids.size()))];
        const QString token = QStringLiteral("w%1-%2").arg(o.worker).arg(i);
        LoadedOrder loaded;
        const bool load_ok = load_order(conn, id, &loaded);
        // The window waits for its user: its read of the order is over.
        RecordSet::end_reads();
        if (!load_ok) {
            out << "load-failed " << id << ' ' << token << Qt::endl;
            continue;
        }
        if (o.think_ms > 0)
            QThread::msleep(random.bounded(o.think_ms + 1));

        // The user's change: the token at the end of the remark, one more on the first line, and a
        // line of its own.
        WorkOrderChanges changes = loaded.fields;
        changes.bz = loaded.fields.bz.isEmpty() ? token : loaded.fields.bz + QLatin1Char(' ') + token;
        changes.xgr = QStringLiteral("worker%1").arg(o.worker);
        changes.xgrq = datetime_from_qt(QDateTime::currentDateTime());
        QVector<EditedChargeLine> lines = loaded.lines;
        NewChargeLine& first = lines[0].values;
        first.sl += 1;
        first.je = round2(first.sl * first.dj);
        lines.append({0, NewChargeLine{token, QString(), 1, QString(), 1, 1, QString()}});

        const WorkOrderEditWrite written = write_work_order_changes(conn, changes, lines, {}, loaded.version);
        const char* outcome = "failed";
        switch (written.outcome) {
        case WorkOrderEditOutcome::saved: outcome = "saved"; break;
        case WorkOrderEditOutcome::changed_elsewhere: outcome = "changed"; break;
        case WorkOrderEditOutcome::deleted_elsewhere: outcome = "deleted"; break;
        case WorkOrderEditOutcome::failed:
            outcome = conn.error_code() == kBusy || conn.error_code() == kLocked ? "busy" : "failed";
            break;
        }
        out << outcome << ' ' << id << ' ' << token;
        if (written.outcome == WorkOrderEditOutcome::failed)
            out << ' ' << written.error;
        out << Qt::endl;
    }
    return 0;
}

struct Attempt {
    QString outcome;
    int order = 0;
    QString token;
    QString detail;
};

// Sets up the shop, runs the two workers and checks what they were told against the tables.
int run_check(const Options& o, const QString& program)
{
    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 2;
    }
    set_run_directory(dir.path());
    const QString path = dir.filePath(QStringLiteral("db/db.accdb"));
    QString error;
    if (!create_database(path, QStringLiteral("admin"), QStringLiteral("admin123"), &error)) {
        std::fprintf(stderr, "database: %s\n", qPrintable(error));
        return 2;
    }
    Connection conn;
    if (!connect_database(conn, path) ||
        !conn.execute(QStringLiteral("insert into khb (khmc) values ('沪A00001')"))) {
        std::fprintf(stderr, "database: %s\n", qPrintable(conn.error_text()));
        return 2;
    }
    const qint64 customer = conn.last_insert_id();
    QMap<int, double> start_quantity;
    for (int k = 0; k < o.orders; ++k) {
        if (!conn.execute(QStringLiteral("insert into wxd (kh_id, jdrq, fwxm, zffs, czy) "
                                         "values (?, '2025-03-10 00:00:00', '维修', '现金', 'admin')"),
                          {customer})) {
            std::fprintf(stderr, "database: %s\n", qPrintable(conn.error_text()));
            return 2;
        }
        const int id = int(conn.last_insert_id());
        if (!conn.execute(QStringLiteral("insert into sfmx (wxd_id, sfxm, sl, dj, je) values (?, '工时', 1, 80, 80)"),
                          {id}) ||
            !conn.execute(QStringLiteral("insert into sfmx (wxd_id, sfxm, sl, dj, je) values (?, '机油', 2, 45.5, 91)"),
                          {id})) {
            std::fprintf(stderr, "database: %s\n", qPrintable(conn.error_text()));
            return 2;
        }
        start_quantity[id] = 1;
    }
    conn.close();

    QList<QProcess*> workers;
    for (int w = 1; w <= 2; ++w) {
        auto* p = new QProcess;
        p->setProcessChannelMode(QProcess::SeparateChannels);
        p->start(program, {QStringLiteral("--worker"), QString::number(w), QStringLiteral("--database"), path,
                           QStringLiteral("--run-dir"), dir.path(), QStringLiteral("--saves"),
                           QString::number(o.saves), QStringLiteral("--busy-ms"), QString::number(o.busy_ms),
                           QStringLiteral("--think-ms"), QString::number(o.think_ms)});
        workers.append(p);
    }
    QList<Attempt> attempts;
    bool workers_ok = true;
    for (QProcess* p : workers) {
        // Generous: a worker that hangs is a finding, not something to wait for forever.
        if (!p->waitForFinished(600000)) {
            p->kill();
            p->waitForFinished();
            workers_ok = false;
        }
        if (p->exitStatus() != QProcess::NormalExit || p->exitCode() != 0)
            workers_ok = false;
        std::fputs(p->readAllStandardError().constData(), stderr);
        const QStringList lines = QString::fromUtf8(p->readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (const QString& line : lines) {
            const QStringList parts = line.split(QLatin1Char(' '));
            if (parts.size() >= 3)
                attempts.append({parts[0], parts[1].toInt(), parts[2], parts.mid(3).join(QLatin1Char(' '))});
        }
        delete p;
    }

    QMap<QString, int> counts;
    for (const Attempt& a : attempts)
        ++counts[a.outcome];

    // What is stored now.
    if (!connect_database(conn, path)) {
        std::fprintf(stderr, "database: %s\n", qPrintable(conn.error_text()));
        return 2;
    }
    QMap<int, QStringList> remark_tokens;
    QMap<int, double> first_quantity;
    QMap<QString, int> line_tokens;  // token -> lines named by it
    RecordSet rs(&conn);
    if (rs.open_sql(QStringLiteral("select id, bz from wxd")))
        for (; !rs.eof(); rs.move_next())
            remark_tokens[int(rs.integer(0))] = rs.text(1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (rs.open_sql(QStringLiteral("select wxd_id, sl from sfmx where sfxm = '工时'")))
        for (; !rs.eof(); rs.move_next())
            first_quantity[int(rs.integer(0))] = rs.number(1);
    if (rs.open_sql(QStringLiteral("select sfxm from sfmx where sfxm like 'w%'")))
        for (; !rs.eof(); rs.move_next())
            ++line_tokens[rs.text(0)];
    rs.close();

    QStringList faults;
    QMap<int, int> saved_per_order;
    for (const Attempt& a : attempts) {
        const int in_remark = int(remark_tokens.value(a.order).count(a.token));
        const int lines = line_tokens.value(a.token);
        if (a.outcome == QLatin1String("saved")) {
            ++saved_per_order[a.order];
            if (in_remark != 1 || lines != 1)
                faults << QStringLiteral("%1 on order %2 was reported saved but is not stored whole "
                                         "(remark %3, lines %4)")
                              .arg(a.token).arg(a.order).arg(in_remark).arg(lines);
        } else if (in_remark != 0 || lines != 0) {
            faults << QStringLiteral("%1 on order %2 was reported %3 but left something stored")
                          .arg(a.token).arg(a.order).arg(a.outcome);
        }
    }
    for (auto it = start_quantity.cbegin(); it != start_quantity.cend(); ++it) {
        const double expected = it.value() + saved_per_order.value(it.key());
        if (first_quantity.value(it.key()) != expected)
            faults << QStringLiteral("order %1: the first line counts %2 saves, %3 were reported saved "
                                     "(a save was overwritten unseen)")
                          .arg(it.key())
                          .arg(first_quantity.value(it.key()) - it.value())
                          .arg(saved_per_order.value(it.key()));
    }
    if (attempts.size() != 2 * o.saves)
        faults << QStringLiteral("%1 attempts reported, %2 made").arg(attempts.size()).arg(2 * o.saves);
    if (!workers_ok)
        faults << QStringLiteral("a worker did not finish normally");

    std::printf("saves tried: %d (2 processes x %d, on %d orders)\n", int(attempts.size()), o.saves, o.orders);
    std::printf("saved: %d\n", counts.value(QStringLiteral("saved")));
    std::printf("refused as changed meanwhile: %d\n", counts.value(QStringLiteral("changed")));
    std::printf("failed busy: %d\n", counts.value(QStringLiteral("busy")));
    std::printf("failed otherwise: %d\n", counts.value(QStringLiteral("failed")) + counts.value(QStringLiteral("deleted")));
    std::printf("not loaded (busy): %d\n", counts.value(QStringLiteral("load-failed")));
    for (const Attempt& a : attempts)
        if (a.outcome == QLatin1String("failed"))
            std::printf("  %s: %s\n", qPrintable(a.token), qPrintable(a.detail));
    if (!faults.isEmpty()) {
        for (const QString& f : faults)
            std::printf("FAULT: %s\n", qPrintable(f));
        return 1;
    }
    std::printf("every save reported as done is stored, none was overwritten unseen, "
                "no refused or failed save left anything\n");
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    Options o;
    if (!parse(app.arguments(), &o)) {
        std::fprintf(stderr, "usage: %s [--saves N] [--orders K] [--busy-ms M] [--think-ms T]\n", argv[0]);
        return 2;
    }
    if (o.worker >= 0)
        return run_worker(o);
    return run_check(o, app.applicationFilePath());
}
