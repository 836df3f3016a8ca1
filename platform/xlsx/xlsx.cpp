#include "platform/xlsx/xlsx.h"

#include "common/temp_files.h"

#include <xlsxwriter.h>
#include <zip.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace wf {

namespace {

std::function<void(const QString&)>& package_hook()
{
    static std::function<void(const QString&)> hook;
    return hook;
}

const QLatin1String kCoreNamespace("http://schemas.openxmlformats.org/package/2006/metadata/core-properties");

// docProps/core.xml as libxlsxwriter wrote it, with last modified by, revision and version as
// given; everything else is copied as it stands.
QByteArray with_core_properties(const QByteArray& xml, const XlsxProperties& properties, QString* error)
{
    QXmlStreamReader in(xml);
    QByteArray out;
    QXmlStreamWriter w(&out);
    auto own_field = [](const QXmlStreamReader& r) {
        return r.namespaceUri() == kCoreNamespace &&
               (r.name() == QLatin1String("lastModifiedBy") || r.name() == QLatin1String("revision") ||
                r.name() == QLatin1String("version"));
    };
    int depth = 0;
    bool root_seen = false;
    while (!in.atEnd()) {
        switch (in.readNext()) {
        case QXmlStreamReader::Invalid:
            continue;  // reported below; atEnd() holds now
        case QXmlStreamReader::StartDocument:
            // As libxlsxwriter declares it (the copy would drop "standalone").
            w.writeStartDocument(QStringLiteral("1.0"), true);
            continue;
        case QXmlStreamReader::EndDocument:
            continue;  // the root is closed; the writer would add a line break
        case QXmlStreamReader::StartElement:
            ++depth;
            if (depth == 1) {
                if (in.namespaceUri() != kCoreNamespace || in.name() != QLatin1String("coreProperties")) {
                    *error = QStringLiteral("docProps/core.xml holds no core properties");
                    return {};
                }
                root_seen = true;
            }
            if (depth == 2 && own_field(in)) {
                in.skipCurrentElement();
                --depth;
                continue;
            }
            // Declared first, so that the element takes the package's own prefixes.
            for (const QXmlStreamNamespaceDeclaration& ns : in.namespaceDeclarations())
                w.writeNamespace(ns.namespaceUri().toString(), ns.prefix().toString());
            w.writeStartElement(in.namespaceUri().toString(), in.name().toString());
            w.writeAttributes(in.attributes());
            continue;
        case QXmlStreamReader::EndElement:
            if (depth == 1) {
                auto field = [&w](const char* name, const QString& text) {
                    if (!text.isEmpty())
                        w.writeTextElement(kCoreNamespace, QLatin1String(name), text);
                };
                field("lastModifiedBy", properties.last_modified_by);
                field("revision", properties.revision > 0 ? QString::number(properties.revision) : QString());
                field("version", properties.version);
            }
            --depth;
            break;
        default:
            break;
        }
        w.writeCurrentToken(in);
    }
    if (in.hasError() || !root_seen) {
        *error = QStringLiteral("docProps/core.xml does not read: %1").arg(in.errorString());
        return {};
    }
    return out;
}

// Puts the properties that libxlsxwriter cannot write into the saved package. The zip library
// writes the changed package beside it and renames it over the package.
QString set_package_properties(const QString& package, const XlsxProperties& properties)
{
    const QByteArray name = QFile::encodeName(package);
    int code = 0;
    zip_t* zip = zip_open(name.constData(), 0, &code);
    if (!zip) {
        zip_error_t e;
        zip_error_init_with_code(&e, code);
        const QString what =
            QStringLiteral("cannot open the package: %1").arg(QString::fromUtf8(zip_error_strerror(&e)));
        zip_error_fini(&e);
        return what;
    }
    auto failed = [zip](const char* what) {
        const QString text = QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromUtf8(zip_strerror(zip)));
        zip_discard(zip);
        return text;
    };
    const char* core_name = "docProps/core.xml";
    const zip_int64_t index = zip_name_locate(zip, core_name, 0);
    zip_stat_t stat;
    if (index < 0 || zip_stat_index(zip, zip_uint64_t(index), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE) ||
        stat.size > 1024 * 1024)
        return failed("docProps/core.xml");
    QByteArray xml(qsizetype(stat.size), Qt::Uninitialized);
    zip_file_t* file = zip_fopen_index(zip, zip_uint64_t(index), 0);
    if (!file)
        return failed("docProps/core.xml");
    const zip_int64_t read = zip_fread(file, xml.data(), stat.size);
    zip_fclose(file);
    if (read != zip_int64_t(stat.size))
        return failed("docProps/core.xml");

    QString error;
    const QByteArray core = with_core_properties(xml, properties, &error);
    if (!error.isEmpty()) {
        zip_discard(zip);
        return error;
    }
    // `core` outlives zip_close, which reads it.
    zip_source_t* source = zip_source_buffer(zip, core.constData(), zip_uint64_t(core.size()), 0);
    if (!source)
        return failed("docProps/core.xml");
    if (zip_file_replace(zip, zip_uint64_t(index), source, ZIP_FL_ENC_UTF_8) < 0) {
        zip_source_free(source);
        return failed("docProps/core.xml");
    }
    // The entry keeps the writer's fixed time, so equal workbooks stay equal byte for byte.
    if ((stat.valid & ZIP_STAT_MTIME) && zip_file_set_mtime(zip, zip_uint64_t(index), stat.mtime, 0) != 0)
        return failed("docProps/core.xml");
    if (zip_close(zip) != 0)
        return failed("writing the package");  // the zip library has removed its own temporary
    return {};
}

}  // namespace

QRegularExpression xlsx_temporary_pattern(const QString& target)
{
    // The workbook's own six letters, then possibly the zip library's six letters or digits (it
    // writes the changed package beside the workbook's temporary under that name).
    return QRegularExpression(QRegularExpression::anchoredPattern(
        QStringLiteral("\\.%1%2[A-Za-z0-9]{6}(?:\\.[A-Za-z0-9]{6})?")
            .arg(QRegularExpression::escape(QFileInfo(target).fileName()),
                 QRegularExpression::escape(QLatin1String(kTemporaryMark)))));
}

int remove_stale_xlsx_temporaries(const QString& target)
{
    return remove_stale_files(QFileInfo(target).absolutePath(), xlsx_temporary_pattern(target));
}

bool xlsx_text_is_number(const QString& text)
{
    // A refund line makes an amount negative: a minus in front of a number the rule takes is a
    // number too. Only in front: a phone number or a plate with a "-" inside stays text.
    const bool negative = text.startsWith(QLatin1Char('-'));
    const QStringView number = QStringView(text).mid(negative ? 1 : 0);
    int points = 0;
    int digits = 0;
    int nonzero = 0;
    for (const QChar c : number) {
        if (c == QLatin1Char('.')) {
            ++points;
        } else if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            ++digits;
            if (c != QLatin1Char('0'))
                ++nonzero;
        } else {
            return false;
        }
    }
    if (points > 1 || digits == 0)
        return false;
    // A negative zero would show as 0, without the minus it was typed with.
    if (negative && nonzero == 0)
        return false;
    const qsizetype point = number.indexOf(QLatin1Char('.'));
    QStringView whole = point < 0 ? number : number.left(point);
    QStringView fraction = point < 0 ? QStringView() : number.mid(point + 1);
    // A zero in front of another digit would be lost.
    if (whole.size() > 1 && whole.front() == QLatin1Char('0'))
        return false;
    // Significant digits: leading zeros and zeros at the end of the fraction do not count.
    while (!fraction.isEmpty() && fraction.back() == QLatin1Char('0'))
        fraction.chop(1);
    while (!whole.isEmpty() && whole.front() == QLatin1Char('0'))
        whole = whole.mid(1);
    if (whole.isEmpty()) {
        while (!fraction.isEmpty() && fraction.front() == QLatin1Char('0'))
            fraction = fraction.mid(1);
    }
    return whole.size() + fraction.size() <= 15;
}

struct XlsxWorkbook::Impl {
    QString target;
    QString temp_path;
    lxw_workbook* book = nullptr;
    lxw_worksheet* sheet = nullptr;
    int lock_fd = -1;                 // holds the temporary locked while this workbook lives
    std::vector<lxw_format*> styles;  // id - 1
    XlsxProperties properties;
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
        if (lock_fd >= 0) {
            ::close(lock_fd);
            lock_fd = -1;
        }
    }
};

XlsxWorkbook::XlsxWorkbook(const QString& path) : d_(std::make_unique<Impl>())
{
    d_->target = path;
    const QFileInfo info(path);
    remove_stale_xlsx_temporaries(path);
    // The new workbook is written beside the file it replaces, so the final rename stays within
    // one file system.
    QTemporaryFile reserve(info.absolutePath() + QStringLiteral("/.") + info.fileName() +
                           QLatin1String(kTemporaryMark) + QStringLiteral("XXXXXX"));
    if (!reserve.open()) {
        d_->fail(QStringLiteral("cannot create a file in %1: %2")
                     .arg(QDir::toNativeSeparators(info.absolutePath()), reserve.errorString()));
        return;
    }
    reserve.setAutoRemove(false);
    d_->temp_path = reserve.fileName();
    reserve.close();
    // The lock tells another program's clean-up that this temporary is in use; it goes with the
    // process, so a killed export leaves an unlocked file. Where locks are not supported, the
    // clean-up's age rule alone protects it.
    d_->lock_fd = ::open(QFile::encodeName(d_->temp_path).constData(), O_RDONLY | O_CLOEXEC);
    if (d_->lock_fd >= 0)
        ::flock(d_->lock_fd, LOCK_EX | LOCK_NB);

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

void XlsxWorkbook::write_formula(int row, int col, const QString& formula, double value, int style)
{
    if (!d_->sheet || row < 1 || col < 1)
        return;
    const QByteArray utf8 = formula.toUtf8();
    const lxw_row_t r = lxw_row_t(row - 1);
    const lxw_col_t c = lxw_col_t(col - 1);
    if (std::isfinite(value))
        d_->check(worksheet_write_formula_num(d_->sheet, r, c, utf8.constData(), d_->style(style), value), "formula");
    else  // what a spreadsheet program shows for a formula without a numeric result
        d_->check(worksheet_write_formula_str(d_->sheet, r, c, utf8.constData(), d_->style(style), "#VALUE!"),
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
    d_->properties = properties;
}

void XlsxWorkbook::set_package_hook(std::function<void(const QString&)> hook) { package_hook() = std::move(hook); }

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
    if (d.error.isEmpty() && package_hook())
        package_hook()(d.temp_path);
    if (d.error.isEmpty()) {
        const QString failed = set_package_properties(d.temp_path, d.properties);
        if (!failed.isEmpty())
            d.fail(failed);
    }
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
