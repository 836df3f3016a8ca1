// A large store of rows that is emptied or dropped gives its memory back to the system, even
// with later allocations of the program standing above it in the heap.
#include "platform/grid/compact_rows.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>

#include <unistd.h>

#include <memory>
#include <vector>

using wf::CompactRows;

namespace {

constexpr qint64 kMiB = 1024 * 1024;

// The resident set of the process (second field of /proc/self/statm, in pages).
qint64 resident_bytes()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = f.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() * sysconf(_SC_PAGESIZE) : -1;
}

// Rows up to `bytes`, with a small allocation of the program kept now and then between them,
// as a query makes them while it fills a list: freed, the rows' blocks lie between those and
// the heap cannot shrink by itself.
void fill(CompactRows& rows, qint64 bytes, std::vector<std::unique_ptr<char[]>>& kept)
{
    const QByteArray plate("京A12345");
    const QByteArray remark(120, 'r');
    const QByteArray date("2024-12-31");
    for (int i = 0; rows.bytes_held() < bytes; ++i) {
        rows.append_utf8({plate, remark, date, remark});
        if (i % 500 == 0) {
            kept.push_back(std::make_unique<char[]>(96));
            kept.back()[0] = char(i);
        }
    }
}

enum class Drop { clear, destroy };

void PrintTo(Drop drop, std::ostream* out) { *out << (drop == Drop::clear ? "clear" : "destroy"); }

class CompactRowsMemory : public testing::TestWithParam<Drop> {};

TEST_P(CompactRowsMemory, GoesBackToTheSystem)
{
    const qint64 before = resident_bytes();
    ASSERT_GT(before, 0);
    auto rows = std::make_unique<CompactRows>();
    std::vector<std::unique_ptr<char[]>> kept;
    fill(*rows, 200 * kMiB, kept);
    const qint64 filled = resident_bytes();
    ASSERT_GT(filled - before, 150 * kMiB);

    if (GetParam() == Drop::clear) {
        rows->clear();
        EXPECT_EQ(rows->size(), 0);
    } else {
        rows.reset();
    }
    const qint64 after = resident_bytes();
    EXPECT_LT(after - before, 40 * kMiB) << "before " << before / kMiB << " MiB, filled " << filled / kMiB
                                         << " MiB, after " << after / kMiB << " MiB";
}

INSTANTIATE_TEST_SUITE_P(Drops, CompactRowsMemory, testing::Values(Drop::clear, Drop::destroy),
                         [](const testing::TestParamInfo<Drop>& info) {
                             return info.param == Drop::clear ? "cleared" : "destroyed";
                         });

}  // namespace
