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
// The workbook is written next to the chosen file, as ".<name>.wftmp-XXXXXX", and renamed over it
// only once it is complete, so a failed save leaves an existing file as it was. Such temporaries
// that a killed program left behind are removed by the next workbook for the same file name (see
// remove_stale_xlsx_temporaries).
#include <QByteArray>
#include <QRegularExpression>
#include <QString>

#include <functional>
#include <memory>

namespace wf {

// Whether a cell text is stored as a number: digits with at most one ".", holding at least one
// digit, possibly after one leading "-" (a negative amount; "-" anywhere else, a "+" or a blank
// keeps the text a string, so "139-1234-5678" and "+86..." stay texts), and only when the number
// reads back as the text itself: no leading zero before another digit ("0755..." and "010..."
// stay texts), at most 15 significant digits (longer digit strings would come back rounded) and
// no negative zero ("-0" would show as 0).
bool xlsx_text_is_number(const QString& text);

enum class XlsxAlign { none = 0, left = 1, centre = 2, right = 3 };

// Document properties. Empty texts (and revision 0) are left out of the package. libxlsxwriter
// itself would record the creator as the last modifier and has no revision or version; the save
// puts these three into docProps/core.xml as given here.
struct XlsxProperties {
    QString title;
    QString subject;
    QString creator;
    QString company;   // docProps/app.xml
    QString manager;   // docProps/app.xml
    QString last_modified_by;
    int revision = 0;  // cp:revision
    QString version;   // cp:version, the document's own version (not the application's)
};

// The names of the temporaries of a workbook saved to `target`: ".<target's name>.wftmp-XXXXXX",
// or that with one more ".XXXXXX" (the zip library's own temporary of it), six letters or digits
// each. A user's file beside the workbook (".<name>.backup", ".<name>.AbCdEf") never has one.
QRegularExpression xlsx_temporary_pattern(const QString& target);

// Removes what earlier saves to `target` left in its folder when they were killed: the files of
// xlsx_temporary_pattern that remove_stale_files (common/temp_files.h) takes for leftovers
// (regular files of this account, unchanged for kStaleAfterSeconds and locked by no running
// writer). Anything else, the user's files above all, stays; so do the temporaries of earlier
// builds, which had names a user's file may have. Returns how many were removed. Every new
// workbook does this for its target.
int remove_stale_xlsx_temporaries(const QString& target);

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
    // A formula such as "SUM(G4:G9)" (a leading "=" is optional) with the result it computes,
    // stored as the cell's cached value: readers that do not recalculate show that value. A
    // value that is no finite number (NaN for a formula that fails) shows as "#VALUE!".
    void write_formula(int row, int col, const QString& formula, double value, int style = 0);
    // The style in place of the value (the form without a value) does not compile.
    void write_formula(int row, int col, const QString& formula, int style) = delete;

    void set_properties(const XlsxProperties& properties);

    // Writes the workbook and puts it in place of the file. Empty on success, otherwise what went
    // wrong (then no file at the path has changed). The workbook cannot be used afterwards.
    QString save();

    // Tests only: runs on the written package, before its properties are put in, at every save
    // while set; an empty function removes it.
    static void set_package_hook(std::function<void(const QString& package)> hook);

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

}  // namespace wf
