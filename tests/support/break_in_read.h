#pragma once
// One read of a window breaking off part way: BreakAtRow (other_program.h) counting only the rows
// of the statements whose SQL text holds `sql_part` (and no count of them), so that a test names
// the break by the rows of the read it means, whatever other reads the window makes before it:
//     test::BreakInRead b(conn.handle(), "from sfmx", 3);  // the 4th line's row fails
//     ... the window reads ...
//     QVERIFY(b.broke());
// The trace is removed when the object goes. Its users define SQLITE_HAS_CODEC and link SQLCipher.
#include "tests/support/other_program.h"

#include <sqlite3.h>

#include <QByteArray>


namespace wf::test {

class BreakInRead {
public:
    BreakInRead(sqlite3* db, QByteArray sql_part, int after_rows) : sql_part_(std::move(sql_part).toLower())
    {
        at_.db = db;
        at_.after_rows = after_rows;
        sqlite3_trace_v2(db, SQLITE_TRACE_ROW, &BreakInRead::trace, this);
    }
    ~BreakInRead() { sqlite3_trace_v2(at_.db, 0, nullptr, nullptr); }
    BreakInRead(const BreakInRead&) = delete;
    BreakInRead& operator=(const BreakInRead&) = delete;

    bool broke() const { return at_.broke; }
    int rows() const { return at_.rows; }

private:
    static int trace(unsigned type, void* context, void* statement, void* x)
    {
        auto* self = static_cast<BreakInRead*>(context);
        const char* text = sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
        const QByteArray sql = QByteArray(text ? text : "").toLower();
        if (!sql.contains(self->sql_part_) || sql.contains("count("))
            return 0;
        return break_at_row(type, &self->at_, statement, x);
    }

    BreakAtRow at_;
    QByteArray sql_part_;
};

}  // namespace wf::test
