/*
 * Lays out a report grid in 0.1 mm units, splits its rows into pages and paints the cells for the
 * printer, PDF files and the designer's screen view. MergeMap turns the cells' join marks into
 * rectangular blocks, and CellPainter walks runs of rows (segments) to paint each block's fill and
 * content, then table outlines, then edge lines. paginate_report picks the content scale and each
 * page's row range; render_report_page draws one page as a segment of fixed rows, a segment of
 * body rows and any filler rows. render_report loops over the pages on a QPrinter whose paper
 * should already come from apply_page_setup, so that pagination and printing see the same paper.
 */
#include "platform/report/report_render.h"

#include "common/bounded_file.h"
#include "platform/text/text.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPageLayout>
#include <QPainter>
#include <QPalette>
#include <QPrinter>

#include <algorithm>
#include <cmath>

namespace wf {

namespace cf = cell_format;

namespace {

// Width in the table's 0.1 mm units, so the content scale applied before painting thins or
// thickens it too.
constexpr double kEdgePen = 1.5;          // cell edge lines, 0.15 mm
constexpr int kDefaultFontHeight = 40;    // a height of 0 asks for the default size
constexpr int kPageNumberFontHeight = 40; // 4 mm
constexpr int kPageNumberGap = 40;        // 4 mm outside the margin
constexpr int kPaperEdge = 50;            // most printers cannot print nearer than 5 mm to the edge
// Bounds the filler loop when the last row is very short: 1 unit of height over 2000 units of
// space stops at 1000 copies.
constexpr int kMaxFillerRows = 1000;
// Counts drawImage calls over the whole box, across all tile rows, so a tiny picture over a large
// box stops early.
constexpr int kMaxTiles = 10000;

// 0-based, inclusive.
struct Region {
    int top = 0;
    int left = 0;
    int bottom = 0;
    int right = 0;
};

// The merged blocks as the join marks describe them. A mark counts only when both cells agree
// (right of one and left of the next), so stray marks never join unrelated cells.
class MergeMap {
public:
    // Scans row-major; each cell not yet owned anchors a block whose width grows along its own row
    // and whose height grows down its own column only. With (0,0) joined right to (0,1) and down
    // to (1,0), the block is rows 0..1 by columns 0..1, and it takes (1,1) even if that cell has
    // no marks.
    explicit MergeMap(const GridSnapshot& s) : columns_(s.column_count())
    {
        const int rows = s.row_count();
        // -1 marks a cell no block owns yet; the size is computed in qsizetype so that a large
        // rows-by-columns product does not overflow int.
        owner_.fill(-1, qsizetype(rows) * columns_);
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < columns_; ++c) {
                // A cell absorbed by an earlier block above or to its left starts no block of its
                // own.
                if (owner(r, c) >= 0) continue;
                int w = 1;
                // Growth stops at an owned cell, so a block never extends into one found earlier.
                while (c + w < columns_ && owner(r, c + w) < 0 &&
                       (s.cell(r, c + w - 1).format & cf::kJoinRight) &&
                       (s.cell(r, c + w).format & cf::kJoinLeft))
                    ++w;
                int h = 1;
                while (r + h < rows && owner(r + h, c) < 0 &&
                       (s.cell(r + h - 1, c).format & cf::kJoinDown) &&
                       (s.cell(r + h, c).format & cf::kJoinUp))
                    ++h;
                const int id = int(regions_.size());
                regions_.append({r, c, r + h - 1, c + w - 1});
                // Cells already owned inside the rectangle keep their first owner, so every cell
                // belongs to exactly one block.
                for (int i = r; i < r + h; ++i)
                    for (int j = c; j < c + w; ++j)
                        if (owner(i, j) < 0) owner_[qsizetype(i) * columns_ + j] = id;
            }
        }
    }
    // Requires r and c within the grid; after construction every cell has an owner, so the index
    // is never -1.
    const Region& at(int r, int c) const { return regions_[owner(r, c)]; }
    const QList<Region>& regions() const { return regions_; }

private:
    int owner(int r, int c) const { return owner_[qsizetype(r) * columns_ + c]; }
    int columns_;
    QList<int> owner_;
    QList<Region> regions_;
};

// Low byte is red, the next green, the next blue, and the high byte is ignored: 0x00FF8000 gives
// red 0, green 0x80, blue 0xFF.
QColor from_colorref(int32_t value)
{
    const auto v = uint32_t(value);
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

// The high byte of a COLORREF is zero for a colour; 0xFF000000 is the grid's own background.
bool has_own_background(int32_t back) { return (uint32_t(back) & 0xFF000000u) == 0; }

// A positive or negative height is taken as its magnitude in painter units (-35 gives 35), 0 means
// kDefaultFontHeight, and the pixel size is never below 1.
QFont cell_font(const GridCell& g)
{
    QFont font(g.font_name.isEmpty() ? QStringLiteral("宋体") : from_gbk(g.font_name));
    int height = g.font_height > 0 ? g.font_height : g.font_height < 0 ? -g.font_height
                                                                        : kDefaultFontHeight;
    font.setPixelSize(std::max(height, 1));
    // Hinting is turned off so glyph outlines are not snapped to the device's pixel grid under the
    // scaled transform.
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setWeight((g.format & cf::kBold) ? QFont::Bold : QFont::Normal);
    font.setItalic(g.format & cf::kItalic);
    font.setUnderline(g.format & cf::kUnderline);
    font.setStrikeOut(g.format & cf::kStrikeout);
    return font;
}

// Codes 1 to 9 form a 3 by 3 grid read row by row: 5 gives vertical and horizontal centre, 9 gives
// bottom right; 0 and any other value, such as a picture mode, fall back to top-left.
Qt::Alignment alignment_flags(uint32_t format)
{
    int code = int(format & cf::kAlignmentMask);
    if (code < 1 || code > 9) code = 1;
    static constexpr Qt::AlignmentFlag vertical[] = {Qt::AlignTop, Qt::AlignVCenter, Qt::AlignBottom};
    static constexpr Qt::AlignmentFlag horizontal[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
    return vertical[(code - 1) / 3] | horizontal[(code - 1) % 3];
}

// When the cell is narrower or lower than twice the inset, the rectangle collapses to zero size at
// the cell's centre instead of turning inside out: 30 wide with an inset of 20 gives width -10,
// then width 0 at the centre.
QRectF inset_rect(const QRectF& rect, int inset)
{
    QRectF inner = rect.adjusted(inset, inset, -inset, -inset);
    if (inner.width() < 0) inner = QRectF(rect.center().x(), inner.y(), 0, inner.height());
    if (inner.height() < 0) inner = QRectF(inner.x(), rect.center().y(), inner.width(), 0);
    return inner;
}

// An image's own size in 0.1 mm, from its resolution (96 dpi when it names none).
QSizeF own_size(const QImage& image)
{
    const double dpm_x = image.dotsPerMeterX() > 0 ? image.dotsPerMeterX() : 3780.0;
    const double dpm_y = image.dotsPerMeterY() > 0 ? image.dotsPerMeterY() : 3780.0;
    // Pixels divided by dots per metre gives metres, and times 10000 gives 0.1 mm: 378 pixels at
    // 3780 dots per metre is 0.1 m, or 1000 units.
    return QSizeF(image.width() / dpm_x * 10000.0, image.height() / dpm_y * 10000.0);
}

QSizeF fit_keeping_proportions(const QSizeF& size, const QSizeF& box)
{
    // An image with no extent yields an invalid size, which tile() rejects before drawing.
    if (size.isEmpty()) return QSizeF();
    return size.scaled(box, Qt::KeepAspectRatio);
}

// Any alignment without these flags stays at the box's top-left; a size larger than the box gives
// negative offsets, and the clip set by paint_block cuts off the overflow.
QRectF place(const QSizeF& size, const QRectF& box, Qt::Alignment align)
{
    double x = box.left();
    double y = box.top();
    if (align & Qt::AlignHCenter) x = box.left() + (box.width() - size.width()) / 2;
    if (align & Qt::AlignRight) x = box.right() - size.width();
    if (align & Qt::AlignVCenter) y = box.top() + (box.height() - size.height()) / 2;
    if (align & Qt::AlignBottom) y = box.bottom() - size.height();
    return QRectF(QPointF(x, y), size);
}

// Tiles start at the box's top-left; the last column and row of tiles may overhang the box and are
// cut by the caller's clip.
void tile(QPainter& painter, const QImage& image, const QRectF& box, const QSizeF& tile_size)
{
    if (tile_size.width() <= 0 || tile_size.height() <= 0) return;
    int drawn = 0;
    for (double y = box.top(); y < box.bottom() && drawn < kMaxTiles; y += tile_size.height())
        for (double x = box.left(); x < box.right() && drawn < kMaxTiles; x += tile_size.width(), ++drawn)
            painter.drawImage(QRectF(QPointF(x, y), tile_size), image);
}

void paint_picture(QPainter& painter, const QImage& image, const QRectF& box, uint32_t format)
{
    if (image.isNull() || box.isEmpty()) return;
    const int mode = int(format & cf::kAlignmentMask);
    const QSizeF natural = own_size(image);
    // By the code below: 10 stretches to the box, 11 keeps natural size unless it is too big and
    // then shrinks keeping proportions, 12 always scales to fit keeping proportions, 13 tiles at
    // natural size, 14 tiles at the fitted size; other modes place natural size by the 3 by 3
    // alignment.
    switch (mode) {
    case 10:
        painter.drawImage(box, image);
        return;
    case 11: {
        QSizeF size = natural;
        if (size.width() > box.width() || size.height() > box.height())
            size = fit_keeping_proportions(natural, box.size());
        painter.drawImage(place(size, box, Qt::AlignCenter), image);
        return;
    }
    case 12:
        painter.drawImage(place(fit_keeping_proportions(natural, box.size()), box, Qt::AlignCenter),
                          image);
        return;
    case 13:
        tile(painter, image, box, natural);
        return;
    case 14:
        tile(painter, image, box, fit_keeping_proportions(natural, box.size()));
        return;
    default:
        painter.drawImage(place(natural, box, alignment_flags(format)), image);
        return;
    }
}

void paint_text(QPainter& painter, const GridCell& g, const QRectF& inner)
{
    // Masked cells show one star per byte of the raw stored content, not per character after
    // conversion.
    QString text = (g.format & cf::kMasked) ? QString(g.content.size(), QLatin1Char('*'))
                                            : from_gbk(g.content);
    if (text.isEmpty()) return;
    // A CRLF pair becomes one line break so it is counted once; a lone CR is left unchanged.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    const QFont font = cell_font(g);
    painter.setFont(font);
    painter.setPen(from_colorref(g.text_colour));
    // One line when it fits and has no break of its own; otherwise wrap at word boundaries.
    const QFontMetricsF metrics(font);
    // The 0.01 tolerance keeps text that exactly fills the width from wrapping over rounding;
    // single-line text that is too wide is cut by the block's clip rather than wrapped.
    const bool single =
        !text.contains(QLatin1Char('\n')) && metrics.horizontalAdvance(text) <= inner.width() + 0.01;
    const int flags = int(alignment_flags(g.format)) | (single ? Qt::TextSingleLine : Qt::TextWordWrap);
    painter.drawText(inner, flags, text);
}

// When several diagonal bits are set, only the first match among down, cross and fan is drawn; the
// fan runs from the top-left corner to the middle of the right edge and to the middle of the
// bottom edge.
void paint_diagonals(QPainter& painter, uint32_t format, const QRectF& r)
{
    if (format & cf::kDiagonalDown) {
        painter.drawLine(r.topLeft(), r.bottomRight());
    } else if (format & cf::kDiagonalCross) {
        painter.drawLine(r.topLeft(), r.bottomRight());
        painter.drawLine(r.topRight(), r.bottomLeft());
    } else if (format & cf::kDiagonalFan) {
        painter.drawLine(r.topLeft(), QPointF(r.right(), r.center().y()));
        painter.drawLine(r.topLeft(), QPointF(r.center().x(), r.bottom()));
    }
}

// One merged block (or single cell): background, content and diagonals of its anchor cell.
void paint_block(QPainter& painter, const GridCell& g, const QRectF& rect, bool header)
{
    // The cell's own colour wins; the palette fill for headers happens only in the screen style,
    // since is_header is false otherwise, and a cell with neither stays unfilled.
    if (has_own_background(g.back_colour))
        painter.fillRect(rect, from_colorref(g.back_colour));
    else if (header)
        painter.fillRect(rect, QGuiApplication::palette().color(QPalette::Button));

    // The clip confines content to the block and is removed again before the diagonals, outlines
    // and edges are drawn.
    painter.save();
    painter.setClipRect(rect, Qt::IntersectClip);
    const QRectF inner = inset_rect(rect, g.cell_inset);
    const uint32_t kind = g.format & cf::kKindMask;
    // Hidden bytes draw nothing beyond the fill and diagonals; every kind other than the three
    // picture or hidden kinds is painted as text.
    if (kind == cf::kKindPictureBytes) {
        if (!g.content.isEmpty()) paint_picture(painter, QImage::fromData(g.content), inner, g.format);
    } else if (kind == cf::kKindPicturePath) {
        if (!g.content.isEmpty()) {
            // A path in the cell: only a regular file of a picture's size is read.
            const QByteArray file = read_bounded_file(from_gbk(g.content), kPictureFileLimit).bytes;
            paint_picture(painter, QImage::fromData(file), inner, g.format);
        }
    } else if (kind != cf::kKindHiddenBytes) {
        paint_text(painter, g, inner);
    }
    painter.restore();

    // Diagonals take the text colour and are drawn after the content, so they lie over it.
    if (g.format & cf::kDiagonalMask) {
        painter.setPen(QPen(from_colorref(g.text_colour), kEdgePen));
        paint_diagonals(painter, g.format, rect);
    }
}

// A run of consecutive grid rows drawn from y downwards.
struct Segment {
    // Rows are grid rows in the table's coordinates before the content scale; y is where the first
    // row's top edge sits.
    int first = 0;  // 0-based, inclusive
    int last = -1;
    double y = 0;
};

struct PaintStyle {
    bool screen = false;       // header cells and light lines for every cell
    bool grid_lines = false;   // printed table lines around every cell
};

class CellPainter {
public:
    // x_ holds column_count + 1 running edges with negative widths counted as 0: widths 100, -5,
    // 200 give 0, 100, 100, 300, so x_[c + 1] - x_[c] is the width of column c.
    CellPainter(const GridSnapshot& s, PaintStyle style) : s_(s), merges_(s), style_(style)
    {
        x_.append(0);
        for (int32_t w : s.column_widths) x_.append(x_.last() + std::max(w, 0));
    }

    // Backgrounds and contents first, then table lines, then edge lines, so that no fill
    // covers half of a neighbour's line.
    void paint(QPainter& painter, const QList<Segment>& segments)
    {
        // Cleared so a second paint() call does not stroke the previous call's rectangles again.
        outlines_.clear();
        for (const Segment& seg : segments) paint_blocks(painter, seg);
        // On screen, header blocks get a darker grey than body blocks; outlines go after every
        // fill so no neighbour's fill covers them.
        for (const auto& [rect, header] : outlines_) {
            if (style_.screen)
                stroke(painter, rect, header ? QColor(128, 128, 128) : QColor(210, 210, 210));
            else
                stroke(painter, rect);
        }
        // Edge lines go last so black edges lie on top of fills and grey outlines.
        for (const Segment& seg : segments) paint_edges(painter, seg);
    }

    // Empty copies of the last row's frame: its edge lines and its merges across columns.
    void paint_fillers(QPainter& painter, double y, int count)
    {
        // Each filler row repeats the last row's merges across columns but not down rows, so every
        // filler cell gets its top and bottom edges whenever the last row's flags have them; rows
        // follow each other at the last row's height.
        const int last = s_.row_count() - 1;
        if (last < 0 || count <= 0) return;
        const double h = std::max(s_.row_heights[last], 0);
        for (int k = 0; k < count; ++k, y += h) {
            for (int c = 0; c < s_.column_count(); ++c) {
                const Region& reg = merges_.at(last, c);
                const uint32_t f = s_.cell(last, c).format;
                const QRectF cell(x_[c], y, x_[c + 1] - x_[c], h);
                if (style_.grid_lines && c == reg.left)
                    stroke(painter, QRectF(x_[reg.left], y, x_[reg.right + 1] - x_[reg.left], h));
                edges(painter, cell, f, c == reg.left, c == reg.right, true, true);
            }
        }
    }

private:
    // Sums heights from the segment's first row, so it costs one step per row; paint_blocks calls
    // it once per boundary up front.
    double row_y(const Segment& seg, int row) const
    {
        double y = seg.y;
        for (int r = seg.first; r < row; ++r) y += std::max(s_.row_heights[r], 0);
        return y;
    }

    // Header cells exist only in the screen style; printed pages never fill them with the palette
    // colour.
    bool is_header(int r, int c) const
    {
        return style_.screen && (r < s_.fixed_rows || c < s_.fixed_columns);
    }

    void stroke(QPainter& painter, const QRectF& rect, const QColor& colour = Qt::black)
    {
        // A width of 0 is a cosmetic pen, one device pixel at any zoom; print uses kEdgePen scaled
        // with the content.
        painter.setPen(QPen(colour, style_.screen ? 0 : kEdgePen));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(rect);
    }

    void paint_blocks(QPainter& painter, const Segment& seg)
    {
        QList<double> ys;
        // Holds one boundary more than the rows, so y_of(bottom + 1) is the lower edge of the
        // segment's last row.
        for (int r = seg.first; r <= seg.last + 1; ++r) ys.append(row_y(seg, r));
        auto y_of = [&](int r) { return ys[r - seg.first]; };
        for (int r = seg.first; r <= seg.last; ++r) {
            for (int c = 0; c < s_.column_count(); ++c) {
                const Region& reg = merges_.at(r, c);
                // A block cut by the page is drawn in the part this segment shows.
                const int top = std::max(reg.top, seg.first);
                const int bottom = std::min(reg.bottom, seg.last);
                // Only the block's top-left cell within this segment paints, so each block is
                // drawn once per segment.
                if (r != top || c != reg.left) continue;
                const QRectF rect(x_[reg.left], y_of(top), x_[reg.right + 1] - x_[reg.left],
                                  y_of(bottom + 1) - y_of(top));
                // Whether a block counts as a header depends on its anchor cell alone.
                const bool header = is_header(reg.top, reg.left);
                paint_block(painter, s_.cell(reg.top, reg.left), rect, header);
                if (style_.screen || style_.grid_lines) outlines_.append({rect, header});
            }
        }
    }

    // Each cell applies its own edge flags, but only on sides that lie on its block's outline; a
    // block cut by a page break is not given a top line at the segment's first row, since the test
    // uses the block's top.
    void paint_edges(QPainter& painter, const Segment& seg)
    {
        double y = seg.y;
        for (int r = seg.first; r <= seg.last; ++r) {
            const double h = std::max(s_.row_heights[r], 0);
            for (int c = 0; c < s_.column_count(); ++c) {
                const Region& reg = merges_.at(r, c);
                const QRectF cell(x_[c], y, x_[c + 1] - x_[c], h);
                edges(painter, cell, s_.cell(r, c).format, c == reg.left, c == reg.right,
                      r == reg.top, r == reg.bottom);
            }
            y += h;
        }
    }

    // Edge lines lie on the outline of a merged block only.
    void edges(QPainter& painter, const QRectF& r, uint32_t f, bool left, bool right, bool top,
               bool bottom)
    {
        // Cells with no edge bit return before the pen is set.
        if (!(f & cf::kEdgeMask)) return;
        // A square cap extends each line by half the pen width, so lines meeting at a corner join
        // without a notch.
        painter.setPen(QPen(Qt::black, kEdgePen, Qt::SolidLine, Qt::SquareCap));
        if (left && (f & cf::kEdgeLeft)) painter.drawLine(r.topLeft(), r.bottomLeft());
        if (top && (f & cf::kEdgeTop)) painter.drawLine(r.topLeft(), r.topRight());
        if (right && (f & cf::kEdgeRight)) painter.drawLine(r.topRight(), r.bottomRight());
        if (bottom && (f & cf::kEdgeBottom)) painter.drawLine(r.bottomLeft(), r.bottomRight());
    }

    // Only a reference is held, so the snapshot must outlive the painter; merges_ is built from
    // the same snapshot on construction.
    const GridSnapshot& s_;
    MergeMap merges_;
    PaintStyle style_;
    QList<double> x_;
    QList<std::pair<QRectF, bool>> outlines_;  // block rectangle, header cell
};

// Sums an inclusive range and returns 0 when last is below first, as with fixed - 1 = -1 when
// there are no fixed rows.
double rows_height(const GridSnapshot& s, int first, int last)
{
    double h = 0;
    for (int r = first; r <= last; ++r) h += std::max(s.row_heights[r], 0);
    return h;
}

// Rows upper and upper + 1 stay together when any single column carries matching down and up
// marks; upper + 1 must be a valid row.
bool joined_vertically(const GridSnapshot& s, int upper)
{
    for (int c = 0; c < s.column_count(); ++c)
        if ((s.cell(upper, c).format & cf::kJoinDown) && (s.cell(upper + 1, c).format & cf::kJoinUp))
            return true;
    return false;
}

// Keeps the fixed-row count within 0..row_count, so a negative or oversized value cannot index
// past the rows.
int fixed_row_count(const GridSnapshot& s) { return std::clamp(int(s.fixed_rows), 0, s.row_count()); }

void paint_page_number(QPainter& painter, const PageSetup& p, const QSizeF& paper, int number)
{
    const int position = p.page_number_position;
    // Positions 1 to 3 are above the content and 4 to 6 below; each triple is left, centre, right,
    // and any other value prints no number.
    if (position < 1 || position > 6) return;
    const double left = std::max(p.margins[0], 0);
    const double right = paper.width() - std::max(p.margins[2], 0);
    // 4 mm outside the margin, but never off the printable paper: narrow margins would
    // otherwise push the number past the paper's edge.
    const double y = position <= 3
        ? std::max<double>(std::max(p.margins[1], 0) - kPageNumberGap - kPageNumberFontHeight,
                           kPaperEdge)
        : std::min<double>(paper.height() - std::max(p.margins[3], 0) + kPageNumberGap,
                           paper.height() - kPaperEdge - kPageNumberFontHeight);
    // Top margin 200 gives y = 200 - 40 - 40 = 120, while top margin 100 gives 20, raised to 50;
    // on 2970-high paper a bottom margin of 200 gives 2810, below the cap of 2880.
    const QRectF box(left, y, right - left, kPageNumberFontHeight);
    static constexpr Qt::AlignmentFlag horizontal[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(kPageNumberFontHeight);
    font.setHintingPreference(QFont::PreferNoHinting);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(box, horizontal[(position - 1) % 3] | Qt::AlignVCenter | Qt::TextSingleLine,
                     QStringLiteral("第 %1 页").arg(number));
}

}  // namespace

QPageSize page_size_for_paper_code(int code)
{
    // Only positive codes can name a paper, so the printer's default applies for 0 and below.
    if (code <= 0) return QPageSize();
    // Qt has no Windows id for folio (8.5 x 13 in).
    if (code == 14) return QPageSize(QSizeF(8.5, 13), QPageSize::Inch, QStringLiteral("Folio"));
    const QPageSize::PageSizeId id = QPageSize::id(code);
    // Codes QPageSize cannot map come back as Custom and are returned invalid instead.
    return id == QPageSize::Custom ? QPageSize() : QPageSize(id);
}

void apply_page_setup(const ReportGrid& grid, QPrinter& printer)
{
    const PageSetup& p = grid.page_setup();
    const QPageSize size = page_size_for_paper_code(p.paper_size);
    // An invalid size leaves the printer's current paper in place, so a fresh printer keeps its
    // own default paper.
    if (size.isValid()) printer.setPageSize(size);
    // Orientation 2 means landscape; every other value, including 0, gives portrait.
    printer.setPageOrientation(p.orientation == 2 ? QPageLayout::Landscape : QPageLayout::Portrait);
    printer.setFullPage(true);
}

ReportPagination paginate_report(const ReportGrid& grid, const QSizeF& paper)
{
    const GridSnapshot& s = grid.snapshot();
    const PageSetup& p = s.page_setup;
    ReportPagination out;
    out.paper = paper;

    // Negative margins count as 0 here and wherever the renderer offsets by them.
    const double printable_w = paper.width() - std::max(p.margins[0], 0) - std::max(p.margins[2], 0);
    const double printable_h = paper.height() - std::max(p.margins[1], 0) - std::max(p.margins[3], 0);
    double total_w = 0;
    for (int32_t w : s.column_widths) total_w += std::max(w, 0);
    const int scale = clamp_scale_percent(p.scale_percent);
    // -1 always fits the width, growing or shrinking: total 3000 on 1800 printable gives 0.6. -2
    // only shrinks: total 1500 on 1800 stays 1.0. Any other value is a percentage.
    if (scale == -1)
        out.scale = total_w > 0 && printable_w > 0 ? printable_w / total_w : 1.0;
    else if (scale == -2)
        out.scale = total_w > printable_w && printable_w > 0 ? printable_w / total_w : 1.0;
    else
        out.scale = scale / 100.0;

    const int rows = s.row_count();
    const int fixed = fixed_row_count(s);
    // Available body height is in unscaled table units: printable 2570 at scale 0.5 with 300 of
    // fixed rows gives 5140 - 300 = 4840.
    const double avail = printable_h / out.scale - rows_height(s, 0, fixed - 1);
    const int per_page = std::max(int(p.rows_per_page), 0);

    // first_row is 1-based, so fixed + 1 is the first body row, and last_row = fixed marks the
    // page as empty until add() runs.
    ReportPage page{fixed + 1, fixed, 0};
    double used = 0;
    int count = 0;
    // Rows fit by height with a 1e-6 tolerance and, when rows_per_page is set, by row count as
    // well.
    auto fits = [&](double h, int n) {
        return used + h <= avail + 1e-6 && (per_page == 0 || count + n <= per_page);
    };
    auto next_page = [&](int first) {
        out.pages.append(page);
        page = ReportPage{first, first - 1, 0};
        used = 0;
        count = 0;
    };
    auto add = [&](int row0, double h) {
        page.last_row = row0 + 1;
        used += h;
        ++count;
    };
    for (int r = fixed; r < rows;) {
        // Rows joined vertically go onto one page when any page can hold them.
        int end = r;
        while (end + 1 < rows && joined_vertically(s, end)) ++end;
        const double block_h = rows_height(s, r, end);
        const int block_n = end - r + 1;
        // A joined run that cannot fit on the current page starts a new one; if it still cannot
        // fit on an empty page, its rows are split one at a time, and a single row taller than a
        // page still goes alone on a page because an empty page always accepts one row.
        if (count > 0 && !fits(block_h, block_n)) next_page(r + 1);
        if (fits(block_h, block_n)) {
            for (int k = r; k <= end; ++k) add(k, std::max(s.row_heights[k], 0));
        } else {
            for (int k = r; k <= end; ++k) {
                const double h = std::max(s.row_heights[k], 0);
                if (count > 0 && !fits(h, 1)) next_page(k + 1);
                add(k, h);
            }
        }
        r = end + 1;
    }
    // Fillers are only counted with no rows-per-page limit: 250 units left over rows of height 60
    // gives floor(4.17) = 4 copies; a zero or negative last height gives none.
    if (p.fill_last_page == 1 && per_page == 0 && rows > 0) {
        const double h = s.row_heights[rows - 1];
        if (h > 0) page.filler_rows = std::clamp(int(std::floor((avail - used) / h + 1e-9)), 0, kMaxFillerRows);
    }
    // The current page is always appended, so even a grid with no body rows yields one page.
    out.pages.append(page);
    return out;
}

void render_report_page(QPainter& painter, const ReportGrid& grid,
                        const ReportPagination& pagination, int page_index)
{
    // An index outside the pagination draws nothing.
    if (page_index < 0 || page_index >= pagination.pages.size()) return;
    const GridSnapshot& s = grid.snapshot();
    const PageSetup& p = s.page_setup;
    const ReportPage& page = pagination.pages[page_index];

    painter.save();
    const QPaintDevice* device = painter.device();
    // There are 254 tenths of a millimetre per inch, so logical dpi / 254 maps one unit to device
    // pixels: 1200 dpi gives about 4.72 pixels per unit.
    if (device) painter.scale(device->logicalDpiX() / 254.0, device->logicalDpiY() / 254.0);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                           QPainter::SmoothPixmapTransform);
    // The number is drawn before the margin offset and content scale, so its place and size stay
    // in paper units.
    paint_page_number(painter, p, pagination.paper, page_index + 1);

    painter.translate(std::max(p.margins[0], 0), std::max(p.margins[1], 0));
    painter.scale(pagination.scale, pagination.scale);
    const int fixed = fixed_row_count(s);
    const double fixed_h = rows_height(s, 0, fixed - 1);
    QList<Segment> segments;
    // Fixed rows sit at the top of every page, and the body segment starts right below them at
    // fixed_h; 1-based page rows become 0-based here.
    if (fixed > 0) segments.append({0, fixed - 1, 0});
    if (page.last_row >= page.first_row)
        segments.append({page.first_row - 1, page.last_row - 1, fixed_h});
    // Printed pages get no header fills, and block outlines only when print_grid_lines is 1.
    CellPainter cells(s, PaintStyle{false, p.print_grid_lines == 1});
    cells.paint(painter, segments);
    const double body_h =
        page.last_row >= page.first_row ? rows_height(s, page.first_row - 1, page.last_row - 1) : 0;
    // Fillers continue directly below the last body row.
    cells.paint_fillers(painter, fixed_h + body_h, page.filler_rows);
    painter.restore();
}

bool render_report(const ReportGrid& grid, QPrinter& printer)
{
    // Full-page mode puts the device origin at the paper's corner, which render_report_page
    // assumes for its margins and page number.
    printer.setFullPage(true);
    // The full rectangle in millimetres times 10 gives 0.1 mm: A4 portrait gives 2100 by 2970.
    const QSizeF paper = printer.pageLayout().fullRect(QPageLayout::Millimeter).size() * 10.0;
    const ReportPagination pagination = paginate_report(grid, paper);
    int first = 0;
    int last = int(pagination.pages.size()) - 1;
    // A range is used only in page-range mode with a positive start; a zero end means the last
    // page. From 3 to 99 on 5 pages prints indices 2 to 4, and a start past the end prints none.
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        first = std::max(printer.fromPage() - 1, 0);
        if (printer.toPage() > 0) last = std::min(printer.toPage() - 1, last);
    }
    QPainter painter;
    if (!painter.begin(&printer)) return false;
    for (int i = first; i <= last; ++i) {
        // begin() already opened the first page, so a new page is added only before each later
        // one.
        if (i > first) printer.newPage();
        render_report_page(painter, grid, pagination, i);
    }
    return painter.end();
}

// The page count comes from a separate pagination on the same paper that render_report uses, and
// is set even if printing fails.
bool render_report_to_pdf(const ReportGrid& grid, const QString& path, int* pages)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    apply_page_setup(grid, printer);
    if (pages) {
        const QSizeF paper = printer.pageLayout().fullRect(QPageLayout::Millimeter).size() * 10.0;
        *pages = int(paginate_report(grid, paper).pages.size());
    }
    return render_report(grid, printer);
}

QList<QRect> merged_blocks(const GridSnapshot& snapshot)
{
    QList<QRect> blocks;
    const MergeMap merges(snapshot);
    // Single-cell blocks are skipped; 0-based inclusive corners become 1-based inclusive QRect
    // corners: rows 2 to 3, columns 1 to 4 give x 2 to 5, y 3 to 4.
    for (const Region& r : merges.regions())
        if (r.bottom > r.top || r.right > r.left)
            blocks.append(QRect(QPoint(r.left + 1, r.top + 1), QPoint(r.right + 1, r.bottom + 1)));
    return blocks;
}

void paint_grid_on_screen(QPainter& painter, const ReportGrid& grid)
{
    const GridSnapshot& s = grid.snapshot();
    // An empty grid returns early rather than painting a segment whose last row is -1.
    if (s.row_count() == 0) return;
    painter.save();
    CellPainter cells(s, PaintStyle{true, false});
    // One segment holds every row with no fillers, and the caller's transform sets the zoom.
    cells.paint(painter, {Segment{0, s.row_count() - 1, 0}});
    painter.restore();
}

}  // namespace wf
