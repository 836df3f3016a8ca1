#pragma once
// The report grid's cell store (the data source of the print template): every field of the
// grid snapshot, with the operations the print fill and the designer call. Rows and columns
// count from 1; a position outside the grid is ignored by setters and gives an empty or zero
// value from getters. No widgets: the renderer (report_render.h) draws it.
#include "common/grid_snapshot.h"

#include <QObject>
#include <QString>

namespace wf {

constexpr int kDefaultRowHeight = 60;     // 6 mm, rows made by set_size or insert_rows with no neighbour
constexpr int kDefaultColumnWidth = 200;  // 20 mm

// The grid's print settings as the print fill exchanges them: the page setup, with the paper as
// an index of the print-settings list (see paper_code_from_index) and a landscape flag.
struct GridPrintSettings {
    int paper_index = 0;
    int landscape = 0;  // 1 landscape, any other value portrait
    int margin_left = 230;
    int margin_top = 230;
    int margin_right = 230;
    int margin_bottom = 230;
    int page_number_position = 0;
    int scale_percent = 100;
    int fill_last_page = 0;
    int print_grid_lines = 0;
    int rows_per_page = 0;
};

// Paper index of the print settings -> Windows paper code: 0..16 through the list
// (0 default, 1 A3, 2 A4, 3 A5, 4 B4, 5 B5, 6 quarto, 7 16K, 8 32K, 9 letter, 10 legal,
// 11 executive, 12 statement, 13 tabloid, 14 note, 15 ledger, 16 folio), 1000 or more gives
// index - 999, anything else 0 (the printer's default paper).
int paper_code_from_index(int index);
// The reverse, so that settings read from a grid give the same paper back.
int paper_index_from_code(int code);

class ReportGrid : public QObject {
    Q_OBJECT
public:
    explicit ReportGrid(QObject* parent = nullptr);

    // The whole store as a snapshot (0-based), and its replacement.
    const GridSnapshot& snapshot() const { return data_; }
    void set_snapshot(const GridSnapshot& snapshot);
    // load_grid_snapshot into this grid; on false the grid is unchanged. On success the first
    // row becomes the current row.
    bool load(const QByteArray& bytes);
    QByteArray save() const { return save_grid_snapshot(data_); }

    int row_count() const { return data_.row_count(); }
    int column_count() const { return data_.column_count(); }
    // Grows or shrinks the grid; kept cells stay, new ones take the defaults.
    void set_size(int rows, int columns);
    int fixed_rows() const { return data_.fixed_rows; }
    int fixed_columns() const { return data_.fixed_columns; }
    void set_fixed_rows(int n);
    void set_fixed_columns(int n);
    int row_height(int row) const;
    void set_row_height(int row, int height);
    int column_width(int column) const;
    void set_column_width(int column, int width);
    int current_row() const { return current_row_; }  // 0 when the grid has no rows
    void set_current_row(int row);

    bool contains(int row, int column) const;
    // Direct access for whole-cell work (the designer, tests); nullptr outside the grid.
    // Changes made through it skip the setters' rules; call touch() afterwards.
    GridCell* cell(int row, int column);
    const GridCell* cell(int row, int column) const;
    void touch() { emit changed(); }

    // Content. text() is empty for a byte-kind cell (content kind 0x8000 or 0x10000); set_text
    // is refused by those, set_bytes by every other kind. An empty text or empty bytes means no
    // content. Texts are stored as GBK.
    QString text(int row, int column) const;
    bool set_text(int row, int column, const QString& text);
    QByteArray bytes(int row, int column) const;
    bool set_bytes(int row, int column, const QByteArray& bytes);
    uint32_t content_kind(int row, int column) const;
    // One of cell_format::kKind*; switching between a text kind and a byte kind drops the content.
    void set_content_kind(int row, int column, uint32_t kind);

    // Inserts count default rows before row (1..row_count()+1; anything else is refused). Each
    // new row takes the height of the row above it. Rows below, their merges and the current
    // row move down; inserting among the fixed rows adds to them.
    bool insert_rows(int row, int count = 1);
    // Joins the block; a block of one cell only clears its marks. Refused outside the grid.
    bool merge(int top, int left, int bottom, int right);
    bool merge_row(int row, int first_column, int last_column)
    {
        return merge(row, first_column, row, last_column);
    }
    // Draws the four outer edge lines of the block; the cells just outside it get the matching
    // edge too, so a shared line is set on both sides.
    bool draw_outer_border(int top, int left, int bottom, int right);
    void set_edges(int row, int column, uint32_t edges);  // the kEdge* bits of one cell

    // Alignment code 1..14 (0 and 15 become 1).
    int alignment(int row, int column) const;
    void set_alignment(int row, int column, int code);
    // The stored face name ("" for a new cell, drawn as "宋体"). An empty name or one of 31 GBK
    // bytes or more is stored as "宋体".
    QString font_name(int row, int column) const;
    void set_font_name(int row, int column, const QString& name);
    int font_size(int row, int column) const;  // font_height, 0.1 mm
    void set_font_size(int row, int column, int height);
    // 1 bold, 2 italic, 4 underline, 8 strikeout.
    int style_flags(int row, int column) const;
    void set_style_flags(int row, int column, int flags);
    void set_colours(int row, int column, int text_colour, int back_colour);
    void set_cell_inset(int row, int column, int inset);  // negative becomes 9
    void set_diagonals(int row, int column, uint32_t bits);  // the kDiagonal* bits
    void set_masked(int row, int column, bool masked);

    const PageSetup& page_setup() const { return data_.page_setup; }
    void set_page_setup(const PageSetup& setup);  // the scale is clamped as when read
    GridPrintSettings print_settings() const;
    // Paper index mapped by paper_code_from_index, landscape flag 1 -> landscape, negative
    // margins become 0, scale clamped.
    void set_print_settings(const GridPrintSettings& settings);

signals:
    void changed();

private:
    GridSnapshot data_;
    int current_row_ = 0;
};

}  // namespace wf
