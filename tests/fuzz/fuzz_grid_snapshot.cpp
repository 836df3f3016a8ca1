// Feeds arbitrary bytes to the grid snapshot reader. Whatever it accepts must write back to
// bytes that read again to the same snapshot.
#include "common/grid_snapshot.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    wf::GridSnapshot snapshot;
    if (!wf::load_grid_snapshot(snapshot, bytes)) return 0;
    const QByteArray image = wf::save_grid_snapshot(snapshot);
    wf::GridSnapshot again;
    if (!wf::load_grid_snapshot(again, image) || !(again == snapshot) ||
        wf::save_grid_snapshot(again) != image)
        std::abort();
    return 0;
}
