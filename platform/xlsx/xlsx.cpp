#include "platform/xlsx/xlsx.h"

#include <xlsxwriter.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace wf {

bool xlsx_text_is_number(const QString& text)
{
    int points = 0;
    int digits = 0;
    for (const QChar c : text) {
        if (c == QLatin1Char('.'))
            ++points;
        else if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            ++digits;
        else
            return false;
    }
    if (points > 1 || digits == 0)
        return false;
    const int point = text.indexOf(QLatin1Char('.'));
    QString whole = point < 0 ? text : text.left(point);
    QString fraction = point < 0 ? QString() : text.mid(point + 1);
    // A zero in front of another digit would be lost.
    if (whole.size() > 1 && whole.front() == QLatin1Char('0'))
        return false;
    // Significant digits: leading zeros and zeros at the end of the fraction do not count.
    while (!fraction.isEmpty() && fraction.back() == QLatin1Char('0'))
        fraction.chop(1);
    while (!whole.isEmpty() && whole.front() == QLatin1Char('0'))
        whole.remove(0, 1);
    if (whole.isEmpty()) {
        while (!fraction.isEmpty() && fraction.front() == QLatin1Char('0'))
            fraction.remove(0, 1);
    }
    return whole.size() + fraction.size() <= 15;
}

struct XlsxWorkbook::Impl {
    QString target;
    QString temp_path;
    lxw_workbook* book = nullptr;
    lxw_worksheet* sheet = nullptr;
    std::vector<lxw_format*> styles;  // id - 1
    QString error;                    // the first thing that went wrong

    void fail(const QString& what)
    {
        if (error.isEmpty())
            error = what;
    }
    void check(lxw_error rc, const char* what)
    {
        if (rc != LXW_NO_ERROR)
            fail(QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromUtf8(lxw_strerror(rc))));
    }
    lxw_format* style(int id) const
    {
        return id >= 1 && id <= int(styles.size()) ? styles[id - 1] : nullptr;
    }
    void discard()
    {
        if (book) {
            lxw_workbook_free(book);
            book = nullptr;
            sheet = nullptr;
        }
        if (!temp_path.isEmpty()) {
            QFile::remove(temp_path);
            temp_path.clear();
        }
    }
};

XlsxWorkbook::XlsxWorkbook(const QString& path) : d_(std::make_unique<Impl>())
{
    d_->target = path;
    const QFileInfo info(path);
    // The new workbook is written beside the file it replaces, so the final rename stays within
    // one file system.
    QTemporaryFile reserve(info.absolutePath() + QStringLiteral("/.") + info.fileName() +
                           QStringLiteral(".XXXXXX"));
    if (!reserve.open()) {
        d_->fail(QStringLiteral("cannot create a file in %1: %2")
                     .arg(QDir::toNativeSeparators(info.absolutePath()), reserve.errorString()));
        return;
    }
    reserve.setAutoRemove(false);
    d_->temp_path = reserve.fileName();
    reserve.close();

    const QByteArray temp = QFile::encodeName(d_->temp_path);
    lxw_workbook_options options = {};
    options.constant_memory = LXW_TRUE;
    QByteArray temp_dir = QFile::encodeName(QDir::tempPath());
    options.tmpdir = temp_dir.data();
    d_->book = workbook_new_opt(temp.constData(), &options);
    if (!d_->book) {
        d_->fail(QStringLiteral("cannot start a workbook"));
        d_->discard();
        return;
    }
    d_->sheet = workbook_add_worksheet(d_->book, nullptr);
    if (!d_->sheet) {
        d_->fail(QStringLiteral("cannot add a worksheet (the temporary folder may not be writable)"));
        d_->discard();
    }
}

XlsxWorkbook::~XlsxWorkbook() { d_->discard(); }

void XlsxWorkbook::set_column_width(int col, int pixels)
{
    if (!d_->sheet || col < 1)
        return;
    d_->check(worksheet_set_column(d_->sheet, lxw_col_t(col - 1), lxw_col_t(col - 1), pixels / 8.0, nullptr),
              "column width");
}

void XlsxWorkbook::set_row_height(int row, int pixels)
{
    if (!d_->sheet || row < 1)
        return;
    d_->check(worksheet_set_row(d_->sheet, lxw_row_t(row - 1), pixels * 0.75, nullptr), "row height");
}

void XlsxWorkbook::merge(int first_row, int first_col, int last_row, int last_col)
{
    if (!d_->sheet || first_row < 1 || first_col < 1)
        return;
    d_->check(worksheet_merge_range(d_->sheet, lxw_row_t(first_row - 1), lxw_col_t(first_col - 1),
                                    lxw_row_t(last_row - 1), lxw_col_t(last_col - 1), "", nullptr),
              "merge");
}

int XlsxWorkbook::add_style(const QString& font_name, double size, bool bold)
{
    if (!d_->book)
        return 0;
    lxw_format* format = workbook_add_format(d_->book);
    if (!format) {
        d_->fail(QStringLiteral("cannot add a style"));
        return 0;
    }
    const QByteArray name = font_name.toUtf8();
    format_set_font_name(format, name.constData());
    format_set_font_size(format, size);
    if (bold)
        format_set_bold(format);
    d_->styles.push_back(format);
    return int(d_->styles.size());
}

void XlsxWorkbook::set_style_align(int style, XlsxAlign align)
{
    if (lxw_format* format = d_->style(style))
        format_set_align(format, uint8_t(align));
}

void XlsxWorkbook::write(int row, int col, const QString& value, int style)
{
    if (!d_->sheet || row < 1 || col < 1)
        return;
    const lxw_row_t r = lxw_row_t(row - 1);
    const lxw_col_t c = lxw_col_t(col - 1);
    lxw_format* format = d_->style(style);
    if (value.isEmpty()) {
        if (format)
            d_->check(worksheet_write_blank(d_->sheet, r, c, format), "cell");
    } else if (xlsx_text_is_number(value)) {
        d_->check(worksheet_write_number(d_->sheet, r, c, value.toDouble(), format), "cell");
    } else {
        const QByteArray utf8 = value.toUtf8();
        d_->check(worksheet_write_string(d_->sheet, r, c, utf8.constData(), format), "cell");
    }
}

void XlsxWorkbook::write_formula(int row, int col, const QString& formula, int style)
{
    if (!d_->sheet || row < 1 || col < 1)
        return;
    const QByteArray utf8 = formula.toUtf8();
    d_->check(worksheet_write_formula(d_->sheet, lxw_row_t(row - 1), lxw_col_t(col - 1), utf8.constData(),
                                      d_->style(style)),
              "formula");
}

void XlsxWorkbook::set_properties(const XlsxProperties& properties)
{
    if (!d_->book)
        return;
    // Empty fields stay unset (the writer leaves them out).
    QByteArray title = properties.title.toUtf8(), subject = properties.subject.toUtf8(),
               creator = properties.creator.toUtf8(), company = properties.company.toUtf8(),
               manager = properties.manager.toUtf8();
    auto field = [](QByteArray& text) { return text.isEmpty() ? nullptr : text.data(); };
    lxw_doc_properties props = {};
    props.title = field(title);
    props.subject = field(subject);
    props.author = field(creator);
    props.company = field(company);
    props.manager = field(manager);
    d_->check(workbook_set_properties(d_->book, &props), "document properties");
}

QString XlsxWorkbook::save()
{
    Impl& d = *d_;
    if (!d.book) {
        d.fail(QStringLiteral("the workbook was not started"));
        d.discard();
        return d.error;
    }
    if (!d.error.isEmpty()) {
        d.discard();
        return d.error;
    }
    const lxw_error rc = workbook_close(d.book);  // frees the workbook whatever the result
    d.book = nullptr;
    d.sheet = nullptr;
    d.check(rc, "save");
    if (d.error.isEmpty()) {
        // On the disk before it takes the place of the old file.
        const QByteArray temp = QFile::encodeName(d.temp_path);
        const int fd = ::open(temp.constData(), O_RDONLY);
        if (fd < 0 || ::fsync(fd) != 0)
            d.fail(QStringLiteral("cannot flush %1").arg(QDir::toNativeSeparators(d.temp_path)));
        if (fd >= 0)
            ::close(fd);
    }
    if (d.error.isEmpty()) {
        // The new file gets the permissions of the one it replaces, or the usual ones.
        QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser |
                                         QFile::WriteUser | QFile::ReadGroup | QFile::ReadOther;
        if (QFileInfo::exists(d.target))
            permissions = QFile::permissions(d.target);
        QFile::setPermissions(d.temp_path, permissions);
        const QByteArray from = QFile::encodeName(d.temp_path);
        const QByteArray to = QFile::encodeName(d.target);
        if (std::rename(from.constData(), to.constData()) != 0)
            d.fail(QStringLiteral("cannot replace %1").arg(QDir::toNativeSeparators(d.target)));
        else
            d.temp_path.clear();
    }
    d.discard();
    return d.error;
}

}  // namespace wf
