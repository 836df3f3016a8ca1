#include "app/shell/app_state.h"

namespace wf {

namespace {
// Held through a pointer so that free_global_variables can really free everything at exit.
std::unique_ptr<AppState>& state_holder()
{
    static std::unique_ptr<AppState> state;
    return state;
}
}  // namespace

AppState& app_state()
{
    auto& s = state_holder();
    if (!s)
        s = std::make_unique<AppState>();
    return *s;
}

void reset_app_state() { state_holder() = std::make_unique<AppState>(); }

void init_global_variables() { reset_app_state(); }

void free_global_variables() { state_holder().reset(); }

}  // namespace wf
