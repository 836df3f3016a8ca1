/*
 * Hands the window benchmarks one filled shop as the program's shared connection, and runs them
 * under a widget application.
 */
#include "bench/bench_windows.h"

#include "app/shell/app_state.h"
#include "common/stored_secret.h"

#include <QApplication>

namespace wf::bench {

Shop& filled_shop(const QString& fill, const QString& what)
{
    Shop& shop = shop_once(fill, what);
    // Set only once: a failed shop, or a connection already shared, leaves app_state() as it is.
    if (shop.ok && !app_state().shared_connection) {
        app_state().shared_connection = shop.conn.get();
        app_state().current_user_role = seal_credential(QStringLiteral("12025-01-01 08:00:00"));
    }
    return shop;
}

int run_window_benchmarks(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Exits with 1 on any argument the benchmark library did not take.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace wf::bench
