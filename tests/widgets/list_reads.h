#pragma once
// A list's read that breaks off part way, counted in the list's own rows: a BreakAtRow that
// sees only the rows of the statements that read the list (their text contains `table`), not
// the count's row nor the rows of the checks around them (the database's own PRAGMAs), so a break point names a row
// of the result whatever else the window reads first. Its users define SQLITE_HAS_CODEC and
// link SQLCipher.
#include "tests/support/other_program.h"
#include "tests/support/scripted_dialogs.h"

#include <sqlite3.h>

#include <QString>
#include <QTest>

#include <cstring>

namespace wf::test {

struct BreakInList {
    BreakAtRow at;
    const char* table = nullptr;  // a text only the list's statements contain
};

inline int break_in_list(unsigned type, void* context, void* statement, void* x)
{
    auto* b = static_cast<BreakInList*>(context);
    if (type != SQLITE_TRACE_ROW)
        return 0;
    const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
    if (!sql || !std::strstr(sql, b->table) || std::strstr(sql, "count(") || std::strncmp(sql, "PRAGMA", 6) == 0)
        return 0;
    return break_at_row(type, &b->at, statement, x);
}

// Breaks the list's read once after its `after_rows`-th row for as long as it lives.
class ListReadBreak {
public:
    ListReadBreak(sqlite3* db, int after_rows, const char* table) : break_{{db, after_rows}, table}, db_(db)
    {
        sqlite3_trace_v2(db_, SQLITE_TRACE_ROW, break_in_list, &break_);
    }
    ~ListReadBreak() { sqlite3_trace_v2(db_, 0, nullptr, nullptr); }
    ListReadBreak(const ListReadBreak&) = delete;
    ListReadBreak& operator=(const ListReadBreak&) = delete;

    bool broke() const { return break_.at.broke; }
    int rows() const { return break_.at.rows; }

private:
    BreakInList break_;
    sqlite3* db_;
};

// The break points of a paged list's read for a data-driven test, 30 records, 10 to a page: the
// rows are read 16 at first, then 32 at a time, so `first` (the action that shows page 1) reads
// records 1 to 16 and 下一页 then reads records 17 to 30 (page 2 shows records 11 to 20). Columns:
// the action is `first` (bool, named `first_column`), the row after which the read breaks (int
// after_rows), and whether the page is still read whole (bool whole).
inline void add_page_read_breaks(const char* first_column, const QString& first)
{
    QTest::addColumn<bool>(first_column);
    QTest::addColumn<int>("after_rows");
    QTest::addColumn<bool>("whole");
    const auto row = [](const QString& name) -> QTestData& { return QTest::newRow(qPrintable(name)); };
    row(first + QStringLiteral(": first row")) << true << 1 << false;
    row(first + QStringLiteral(": middle row")) << true << 5 << false;
    row(first + QStringLiteral(": last row of the page")) << true << 10 << false;
    row(first + QStringLiteral(": last row of the read")) << true << 16 << true;
    row(QStringLiteral("下一页: first row of the read")) << false << 1 << false;
    row(QStringLiteral("下一页: last row of the page")) << false << 4 << false;
    row(QStringLiteral("下一页: last row of the result")) << false << 14 << true;
}

// The cases of a search that fails, then a page link: the file held by another program, or the
// read of the first page broken off (bool breaks_off), and the link 下一页 or 上一页 (bool next).
inline void add_failed_search_links()
{
    QTest::addColumn<bool>("breaks_off");
    QTest::addColumn<bool>("next");
    QTest::newRow("file held, 下一页") << false << true;
    QTest::newRow("file held, 上一页") << false << false;
    QTest::newRow("first page breaks off, 下一页") << true << true;
    QTest::newRow("first page breaks off, 上一页") << true << false;
}

// Runs `search` so that it fails: `other` holds the file meanwhile, or the list's read (its
// statements name `table`) breaks off after its first row. The window says "查询出错" once.
// False (with the test failed) when it went otherwise.
template <typename Search>
bool fail_search(OtherProgram& other, sqlite3* db, bool breaks_off, const char* table, Search search)
{
    ScriptedDialogs dialogs;
    dialogs.answer(Answer::ok);
    if (breaks_off) {
        ListReadBreak read_break(db, 1, table);
        search();
        if (!read_break.broke()) {
            QTest::qFail("the list's read did not break off", __FILE__, __LINE__);
            return false;
        }
    } else {
        if (other.run("BEGIN EXCLUSIVE") != SQLITE_OK) {
            QTest::qFail("the other program could not hold the file", __FILE__, __LINE__);
            return false;
        }
        search();
        if (other.run("COMMIT") != SQLITE_OK) {
            QTest::qFail("the other program could not let the file go", __FILE__, __LINE__);
            return false;
        }
    }
    if (dialogs.boxes().size() != 1 || !dialogs.box(0).text.startsWith(QStringLiteral("查询出错\r\n"))) {
        QTest::qFail("the window did not say \"查询出错\" once", __FILE__, __LINE__);
        return false;
    }
    return true;
}

}  // namespace wf::test
