#pragma once
// The texts of a read-only list, row by row, in as little memory as the texts themselves need:
// each row is one run of UTF-8 bytes (a cell count, then each cell's length and bytes) in large
// blocks, reached through one pointer per row. A list of a million rows holds about the size of
// its texts plus a few bytes a row, and dropping it frees a handful of blocks.
//
// Rows and columns count from 0 here; ListGrid puts them under its header row.
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <initializer_list>
#include <memory>
#include <vector>

namespace wf {

namespace compact_detail {
// The memory of a large row index: from this size on mapped on its own in huge pages where the
// system has them (a few page faults instead of hundreds, and back to the system when freed).
inline constexpr size_t kLargeIndexBytes = 256 * 1024;
void* allocate_index(size_t bytes);
void free_index(void* memory, size_t bytes);

template <class T>
struct IndexAllocator {
    using value_type = T;
    IndexAllocator() = default;
    template <class U>
    IndexAllocator(const IndexAllocator<U>&) noexcept {}
    T* allocate(size_t n) { return static_cast<T*>(allocate_index(n * sizeof(T))); }
    void deallocate(T* p, size_t n) noexcept { free_index(p, n * sizeof(T)); }
    template <class U>
    bool operator==(const IndexAllocator<U>&) const noexcept { return true; }
};
}  // namespace compact_detail

class CompactRows {
public:
    CompactRows() = default;
    ~CompactRows();
    CompactRows(CompactRows&& other) noexcept;
    CompactRows& operator=(CompactRows&& other) noexcept;
    CompactRows(const CompactRows&) = delete;
    CompactRows& operator=(const CompactRows&) = delete;

    int size() const { return int(rows_.size()); }
    bool empty() const { return rows_.empty(); }
    // Room for `rows` rows without growing the row index again. A store told of that many rows
    // that it will be large takes its texts in large blocks from the first on.
    void reserve(int rows);

    // A row of texts at the end.
    void append(const QStringList& cells);
    void append(std::initializer_list<QStringView> cells);
    // A row of texts given as UTF-8 bytes (valid UTF-8), copied as they are: a reader that has
    // its texts as bytes already makes no QString for them.
    void append_utf8(std::initializer_list<QByteArrayView> cells);
    // Rows without texts: every cell reads empty.
    void append_empty(int count);
    // Keeps the first `rows` rows, or adds empty ones up to that number.
    void resize(int rows);
    // Drops every row. A large store's memory goes back to the system at once, here and when
    // the store is destroyed: the allocator would otherwise keep it for the process.
    void clear();

    // Empty outside the rows or beyond the cells the row was given.
    QString text(int row, int col) const;
    // The length in UTF-8 bytes and the bytes of a cell (not NUL-terminated); empty outside.
    QByteArrayView utf8(int row, int col) const;
    // The row's cells as a list: as many as it was given.
    QStringList row_texts(int row) const;
    // Replaces one cell (the row is written anew; meant for the odd cell, not for filling).
    void set_text(int row, int col, const QString& text);
    void set_row(int row, const QStringList& cells);

    // Bytes held, blocks and row index together.
    qsizetype bytes_held() const;

private:
    char* room(qsizetype bytes);  // space at the end of the last block, a new one when needed
    const char* write_row(const QStringView* cells, qsizetype count);
    const char* write_row_utf8(const QByteArrayView* cells, qsizetype count);

    // A block and how it goes back: from the allocator, or mapped on its own (mapped bytes).
    struct BlockFree {
        qsizetype mapped = 0;
        void operator()(char* block) const;
    };
    using Block = std::unique_ptr<char[], BlockFree>;
    static Block new_block(qsizetype size, bool large);

    std::vector<const char*, compact_detail::IndexAllocator<const char*>> rows_;  // null: a row without texts
    std::vector<Block> blocks_;
    qsizetype block_used_ = 0;
    qsizetype block_size_ = 0;
    qsizetype blocks_bytes_ = 0;
    bool large_ = false;  // large blocks from the first on
};

// Gives the memory that the program has freed back to the system (glibc keeps it for later
// allocations otherwise): after a window that held a large list has gone.
void give_back_freed_memory();

}  // namespace wf
