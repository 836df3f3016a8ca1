#include "bench/bench_windows.h"

#include "app/shell/app_state.h"
#include "common/stored_secret.h"

#include <QApplication>
#include <QElapsedTimer>

namespace wf::bench {

Shop& filled_shop(const QString& fill, const QString& what)
{
    Shop& shop = shop_once(fill, what);
    if (shop.ok && !app_state().shared_connection) {
        app_state().shared_connection = shop.conn.get();
        app_state().current_user_role = seal_credential(QStringLiteral("12025-01-01 08:00:00"));
    }
    return shop;
}

double bare_query_ms(sqlite3* db, const QString& sql, const QVariantList& params, int runs)
{
    const QByteArray text = sql.toUtf8();
    QElapsedTimer t;
    t.start();
    for (int r = 0; r < runs; ++r) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, text.constData(), int(text.size()), &st, nullptr);
        for (int k = 0; k < params.size(); ++k) {
            const QByteArray v = params[k].toString().toUtf8();
            sqlite3_bind_text(st, k + 1, v.constData(), int(v.size()), SQLITE_TRANSIENT);
        }
        read_rows(st);
        sqlite3_finalize(st);
    }
    return double(t.nsecsElapsed()) / 1e6 / runs;
}

int run_window_benchmarks(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace wf::bench
