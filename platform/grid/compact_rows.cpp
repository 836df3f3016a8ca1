#include "platform/grid/compact_rows.h"

#include <QStringEncoder>

#include <algorithm>
#include <new>
#include <cstring>
#include <utility>

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace wf {

namespace {

constexpr qsizetype kBlockSize = 256 * 1024;
// A store past this size goes on in large blocks, each of one huge page where the system has
// them: a list of a hundred thousand rows then takes a handful of page faults instead of
// thousands, each of which costs as much as writing the page.
constexpr qsizetype kLargeFrom = 256 * 1024;
constexpr qsizetype kLargeBlockSize = 2 * 1024 * 1024;
constexpr qsizetype kMaxVarint = 5;  // a 32-bit length
// From this size on, a store that is destroyed gives the freed heap back to the system.
constexpr qsizetype kGiveBackBytes = 4 * 1024 * 1024;

char* put_varint(char* out, quint32 value)
{
    while (value >= 0x80) {
        *out++ = char(value | 0x80);
        value >>= 7;
    }
    *out++ = char(value);
    return out;
}

const char* get_varint(const char* in, quint32* value)
{
    quint32 v = 0;
    int shift = 0;
    quint8 b;
    do {
        b = quint8(*in++);
        v |= quint32(b & 0x7f) << shift;
        shift += 7;
    } while ((b & 0x80) && shift < 35);
    *value = v;
    return in;
}

int varint_size(quint32 value)
{
    int n = 1;
    while (value >= 0x80) {
        value >>= 7;
        ++n;
    }
    return n;
}

// At least the bytes a text takes as UTF-8: every unit from U+0800 on, surrogates too, is
// counted as three bytes (a pair takes four, a lone one a three-byte replacement).
qsizetype utf8_size(QStringView text)
{
    qsizetype bytes = 0;
    for (const QChar ch : text) {
        const char16_t u = ch.unicode();
        bytes += u < 0x80 ? 1 : u < 0x800 ? 2 : 3;
    }
    return bytes;
}

}  // namespace

void CompactRows::BlockFree::operator()(char* block) const
{
#if defined(__linux__)
    if (mapped > 0) {
        munmap(block, size_t(mapped));  // back to the system at once
        return;
    }
#endif
    delete[] block;
}

namespace {

// `size` bytes (a multiple of the huge-page size) mapped on a huge-page boundary and marked for
// huge pages; null when the system has no such mapping.
char* map_huge(size_t size)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    // Mapped with room to spare, then cut on a huge-page boundary.
    const size_t span = size + size_t(kLargeBlockSize);
    void* raw = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        return nullptr;
    const auto start = reinterpret_cast<quintptr>(raw);
    const quintptr aligned = (start + quintptr(kLargeBlockSize) - 1) & ~quintptr(kLargeBlockSize - 1);
    const size_t head = size_t(aligned - start);
    const size_t tail = span - head - size;
    if (head > 0)
        munmap(raw, head);
    if (tail > 0)
        munmap(reinterpret_cast<char*>(aligned) + size, tail);
    char* block = reinterpret_cast<char*>(aligned);
    madvise(block, size, MADV_HUGEPAGE);  // a hint; refused is fine
    return block;
#else
    Q_UNUSED(size);
    return nullptr;
#endif
}

size_t huge_size(size_t bytes)
{
    return (bytes + size_t(kLargeBlockSize) - 1) & ~size_t(kLargeBlockSize - 1);
}

}  // namespace

namespace compact_detail {

namespace {
constexpr size_t kLargeIndexBytes = 256 * 1024;
}

void RowIndex::grow(size_t least)
{
    const size_t rows = std::max({least, capacity_ * 2, size_t(16)});
    const size_t bytes = rows * sizeof(const char*);
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (bytes >= kLargeIndexBytes) {
        const size_t span = huge_size(bytes);
        char* const room = map_huge(span);
        if (room) {
            if (mapped_ > 0) {
                // The written pages move into the start of the new mapping as they are.
                if (mremap(data_, mapped_, mapped_, MREMAP_MAYMOVE | MREMAP_FIXED, room) == MAP_FAILED) {
                    munmap(room, span);
                    throw std::bad_alloc();
                }
            } else {
                if (size_ > 0)
                    std::memcpy(room, data_, size_ * sizeof(const char*));
                ::operator delete(data_);
            }
            data_ = reinterpret_cast<const char**>(room);
            mapped_ = span;
            capacity_ = span / sizeof(const char*);
            return;
        }
        if (mapped_ > 0) {
            // No new mapping: the old one is copied onto the heap below and unmapped.
            auto* heap = static_cast<const char**>(::operator new(bytes));
            std::memcpy(heap, data_, size_ * sizeof(const char*));
            munmap(data_, mapped_);
            data_ = heap;
            mapped_ = 0;
            capacity_ = rows;
            return;
        }
    }
#endif
    auto* heap = static_cast<const char**>(::operator new(bytes));
    if (size_ > 0)
        std::memcpy(heap, data_, size_ * sizeof(const char*));
    ::operator delete(data_);
    data_ = heap;
    capacity_ = rows;
}

void RowIndex::resize(size_t rows)
{
    if (rows > capacity_)
        grow(rows);
    if (rows > size_)
        std::fill(data_ + size_, data_ + rows, nullptr);
    size_ = rows;
}

void RowIndex::release()
{
#if defined(__linux__)
    if (mapped_ > 0)
        munmap(data_, mapped_);  // back to the system at once
    else
#endif
        ::operator delete(data_);
    data_ = nullptr;
    size_ = capacity_ = mapped_ = 0;
}

size_t RowIndex::bytes_held() const { return mapped_ > 0 ? mapped_ : capacity_ * sizeof(const char*); }

void RowIndex::swap(RowIndex& other) noexcept
{
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    std::swap(capacity_, other.capacity_);
    std::swap(mapped_, other.mapped_);
}

}  // namespace compact_detail

CompactRows::Block CompactRows::new_block(qsizetype size, bool large)
{
    if (large && size == kLargeBlockSize) {
        if (char* block = map_huge(size_t(kLargeBlockSize)))
            return Block(block, BlockFree{kLargeBlockSize});
    }
    // Left unfilled: every byte read is written first.
    return Block(new char[size_t(size)], BlockFree{});
}

char* CompactRows::room(qsizetype bytes)
{
    if (blocks_.empty() || block_used_ + bytes > block_size_) {
        // A row longer than a block gets a block of its own size.
        const bool large = blocks_bytes_ >= kLargeFrom;
        const qsizetype size = std::max(large ? kLargeBlockSize : kBlockSize, bytes);
        blocks_.push_back(new_block(size, large));
        block_size_ = size;
        block_used_ = 0;
        blocks_bytes_ += size;
    }
    return blocks_.back().get() + block_used_;
}

const char* CompactRows::write_row(const QStringView* cells, qsizetype count)
{
    qsizetype most = kMaxVarint;
    for (qsizetype c = 0; c < count; ++c)
        most += kMaxVarint + cells[c].size() * 3;  // UTF-8 needs at most 3 bytes per UTF-16 unit
    if (most > kBlockSize) {
        // A long row gets a block of its own size: the size it really needs, not three times it.
        most = kMaxVarint;
        for (qsizetype c = 0; c < count; ++c)
            most += kMaxVarint + utf8_size(cells[c]);
    }
    char* const start = room(most);
    char* out = put_varint(start, quint32(count));
    QStringEncoder encoder(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
    for (qsizetype c = 0; c < count; ++c) {
        const QStringView cell = cells[c];
        if (cell.isEmpty()) {
            *out++ = 0;
            continue;
        }
        // The bytes go one place after the length; a length of more than one byte moves them.
        char* const text = out + 1;
        char* const end = encoder.appendToBuffer(text, cell);
        const auto length = quint32(end - text);
        const int prefix = varint_size(length);
        if (prefix > 1)
            std::memmove(text + prefix - 1, text, length);
        out = put_varint(out, length) + length;
    }
    block_used_ += out - start;
    return start;
}

const char* CompactRows::write_row_utf8(const QByteArrayView* cells, qsizetype count)
{
    qsizetype most = kMaxVarint;
    for (qsizetype c = 0; c < count; ++c)
        most += kMaxVarint + cells[c].size();
    char* const start = room(most);
    char* out = put_varint(start, quint32(count));
    for (qsizetype c = 0; c < count; ++c) {
        const QByteArrayView cell = cells[c];
        out = put_varint(out, quint32(cell.size()));
        if (!cell.isEmpty())
            std::memcpy(out, cell.data(), size_t(cell.size()));
        out += cell.size();
    }
    block_used_ += out - start;
    return start;
}

void CompactRows::append_utf8(std::initializer_list<QByteArrayView> cells)
{
    rows_.push_back(write_row_utf8(cells.begin(), qsizetype(cells.size())));
}

void CompactRows::append(const QStringList& cells)
{
    // At most a few columns: the views live on the stack.
    QStringView views[32];
    const qsizetype n = cells.size();
    if (n <= qsizetype(std::size(views))) {
        for (qsizetype c = 0; c < n; ++c)
            views[c] = cells[c];
        rows_.push_back(write_row(views, n));
        return;
    }
    std::vector<QStringView> many(cells.begin(), cells.end());
    rows_.push_back(write_row(many.data(), qsizetype(many.size())));
}

void CompactRows::append(std::initializer_list<QStringView> cells)
{
    rows_.push_back(write_row(cells.begin(), qsizetype(cells.size())));
}

void CompactRows::append_empty(int count)
{
    if (count > 0)
        rows_.resize(rows_.size() + size_t(count));
}

void CompactRows::resize(int rows)
{
    rows = std::max(rows, 0);
    if (rows == 0) {
        clear();
        return;
    }
    // Shrinking keeps the blocks: the rows kept may live in any of them.
    rows_.resize(size_t(rows));
}

CompactRows::CompactRows(CompactRows&& other) noexcept { *this = std::move(other); }

CompactRows& CompactRows::operator=(CompactRows&& other) noexcept
{
    if (this != &other) {
        clear();
        rows_ = std::exchange(other.rows_, {});
        blocks_ = std::exchange(other.blocks_, {});
        block_used_ = std::exchange(other.block_used_, 0);
        block_size_ = std::exchange(other.block_size_, 0);
        blocks_bytes_ = std::exchange(other.blocks_bytes_, 0);
    }
    return *this;
}

CompactRows::~CompactRows()
{
    // Emptied for a new result (clear), the heap is left as it is: the new rows take it again,
    // and giving it back there made every 查找 wait for it.
    const bool large = bytes_held() >= kGiveBackBytes;
    clear();
    if (large)
        give_back_freed_memory();
}

void CompactRows::clear()
{
    rows_.release();
    std::vector<Block>().swap(blocks_);
    block_used_ = block_size_ = blocks_bytes_ = 0;
}

QByteArrayView CompactRows::utf8(int row, int col) const
{
    if (row < 0 || row >= size() || col < 0)
        return {};
    const char* p = rows_[size_t(row)];
    if (!p)
        return {};
    quint32 count = 0;
    p = get_varint(p, &count);
    if (quint32(col) >= count)
        return {};
    quint32 length = 0;
    for (int c = 0;; ++c) {
        p = get_varint(p, &length);
        if (c == col)
            return QByteArrayView(p, qsizetype(length));
        p += length;
    }
}

QString CompactRows::text(int row, int col) const
{
    const QByteArrayView bytes = utf8(row, col);
    return bytes.isEmpty() ? QString() : QString::fromUtf8(bytes);
}

QStringList CompactRows::row_texts(int row) const
{
    QStringList cells;
    if (row < 0 || row >= size() || !rows_[size_t(row)])
        return cells;
    const char* p = rows_[size_t(row)];
    quint32 count = 0;
    p = get_varint(p, &count);
    cells.reserve(qsizetype(count));
    for (quint32 c = 0; c < count; ++c) {
        quint32 length = 0;
        p = get_varint(p, &length);
        cells.append(QString::fromUtf8(p, qsizetype(length)));
        p += length;
    }
    return cells;
}

void CompactRows::set_row(int row, const QStringList& cells)
{
    if (row < 0 || row >= size())
        return;
    std::vector<QStringView> views(cells.begin(), cells.end());
    rows_[size_t(row)] = write_row(views.data(), qsizetype(views.size()));
}

void CompactRows::set_text(int row, int col, const QString& text)
{
    if (row < 0 || row >= size() || col < 0)
        return;
    QStringList cells = row_texts(row);
    if (col >= cells.size()) {
        if (text.isEmpty())
            return;
        cells.resize(col + 1);
    }
    cells[col] = text;
    set_row(row, cells);
}

qsizetype CompactRows::bytes_held() const
{
    return blocks_bytes_ + qsizetype(rows_.bytes_held()) +
           qsizetype(blocks_.capacity() * sizeof(Block));
}

// glibc keeps freed memory for later allocations; the blocks of a large list and whatever the
// query that filled it freed would stay with the process after its window closed.
void give_back_freed_memory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

}  // namespace wf
