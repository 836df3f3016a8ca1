#pragma once
// What tests and benchmarks may see of a connection beyond the program's own interface.
#include "platform/db/db.h"

namespace wf::test {

struct ConnectionInside {
    // Whether a read of the current user action is held: the transaction that only reads, begun
    // by the action's first read and ended by a write or RecordSet::end_reads().
    static bool reading(const Connection& c) { return c.reading_; }
};

inline bool reading(const Connection& c) { return ConnectionInside::reading(c); }

}  // namespace wf::test
