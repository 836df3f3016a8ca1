/*
 * Returns the current day count from the function a test has set, or from the system clock while
 * none is set.
 */
#include "app/shell/clock.h"

#include "platform/text/text.h"

namespace wf {

namespace {
std::function<double()>& clock_function()
{
    static std::function<double()> now;
    return now;
}
}  // namespace

double shell_now()
{
    const auto& now = clock_function();
    return now ? now() : datetime_now();
}

void set_shell_clock(std::function<double()> now) { clock_function() = std::move(now); }

}  // namespace wf
