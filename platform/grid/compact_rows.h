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

// One pointer per row. A small index lives on the heap; from 256 KiB on it is mapped on its own in
// huge pages where the system has them, uses all of its mapping, and grows by moving its pages
// into a larger mapping, never by copying them, so each of its pages is cleared once (a list of
// a hundred thousand rows takes one huge page). Freed, a mapped index goes back to the system.
class RowIndex {
public:
    RowIndex() = default;
    ~RowIndex() { release(); }
    RowIndex(RowIndex&& other) noexcept { swap(other); }
    RowIndex& operator=(RowIndex&& other) noexcept
    {
        RowIndex gone(std::move(other));
        swap(gone);
        return *this;
    }
    RowIndex(const RowIndex&) = delete;
    RowIndex& operator=(const RowIndex&) = delete;

    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const char* operator[](size_t row) const { return data_[row]; }
    const char*& operator[](size_t row) { return data_[row]; }
    void push_back(const char* row)
    {
        if (size_ == capacity_)
            grow(size_ + 1);
        data_[size_++] = row;
    }
    // New rows are null.
    void resize(size_t rows);
    // Frees the index.
    void release();
    size_t bytes_held() const;

private:
    void grow(size_t least);
    void swap(RowIndex& other) noexcept;

    const char** data_ = nullptr;
    size_t size_ = 0;
    size_t capacity_ = 0;
    size_t mapped_ = 0;  // bytes mapped on their own; 0: on the heap
};

}  // namespace compact_detail

class CompactRows {
public:
    CompactRows() = default;
    // A large store also gives the heap that the program has freed back to the system: it goes
    // when its list's window closes, when nobody waits for a result.
    ~CompactRows();
    CompactRows(CompactRows&& other) noexcept;
    CompactRows& operator=(CompactRows&& other) noexcept;
    CompactRows(const CompactRows&) = delete;
    CompactRows& operator=(const CompactRows&) = delete;

    int size() const { return int(rows_.size()); }
    bool empty() const { return rows_.empty(); }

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
    // Drops every row. The large blocks and a large row index go back to the system at once;
    // the rest stays with the allocator for the rows that usually follow (a new result).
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

    compact_detail::RowIndex rows_;  // null: a row without texts
    std::vector<Block> blocks_;
    qsizetype block_used_ = 0;
    qsizetype block_size_ = 0;
    qsizetype blocks_bytes_ = 0;
};

// Gives the memory that the program has freed back to the system (glibc keeps it for later
// allocations otherwise): after a window that held a large list has gone.
void give_back_freed_memory();

}  // namespace wf
