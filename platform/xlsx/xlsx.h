#pragma once
// The .xlsx writer of the exports, over libxlsxwriter: one worksheet (Sheet1), column widths and
// row heights in pixels, merged ranges, styles by font, size, bold and horizontal alignment,
// cells written from texts (numbers where the text is one) or formulas, document properties,
// and a save that reports an error text.
//
// Rows and columns count from 1 (A = 1). The rows are written in constant-memory mode: each
// row goes to a temporary file as soon as a later row is started, so memory does not grow with
// the row count. A row's height must therefore be set, and its cells written, before any cell
// of a later row.
//
// The workbook is written next to the chosen file and renamed over it only once it is complete,
// so a failed save leaves an existing file as it was.
#include <QByteArray>
#include <QString>

#include <memory>

namespace wf {

// Whether a cell text is stored as a number: digits with at most one ".", holding at least one
// digit, and only when the number reads back as the text itself: no leading zero before another
// digit ("0755..." and "010..." stay texts) and at most 15 significant digits (longer digit
// strings would come back rounded).
bool xlsx_text_is_number(const QString& text);

enum class XlsxAlign { none = 0, left = 1, centre = 2, right = 3 };

struct XlsxProperties {
    QString title;
    QString subject;
    QString creator;
    QString company;
    QString manager;
};

class XlsxWorkbook {
public:
    // A new workbook that save() writes to `path`.
    explicit XlsxWorkbook(const QString& path);
    ~XlsxWorkbook();  // frees everything; a workbook never saved leaves no file behind
    XlsxWorkbook(const XlsxWorkbook&) = delete;
    XlsxWorkbook& operator=(const XlsxWorkbook&) = delete;

    // Width in pixels, stored as pixels / 8 character units.
    void set_column_width(int col, int pixels);
    // Height in pixels, stored as pixels * 0.75 points.
    void set_row_height(int row, int pixels);
    void merge(int first_row, int first_col, int last_row, int last_col);

    // A style: font name, size in points, bold. Returns its id (0 = no style).
    int add_style(const QString& font_name, double size, bool bold);
    void set_style_align(int style, XlsxAlign align);

    // A number when xlsx_text_is_number(value), otherwise a string; an empty value leaves the
    // cell empty (with the style).
    void write(int row, int col, const QString& value, int style = 0);
    // A formula such as "SUM(G4:G9)" (a leading "=" is optional).
    void write_formula(int row, int col, const QString& formula, int style = 0);

    void set_properties(const XlsxProperties& properties);

    // Writes the workbook and puts it in place of the file. Empty on success, otherwise what went
    // wrong (then no file at the path has changed). The workbook cannot be used afterwards.
    QString save();

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

}  // namespace wf
