/*
 * Runs the print-template designer. designer_main makes the one window, which deletes itself on
 * close and ends the program. The window owns a ReportGrid shown by the view 表格1. Moving the
 * current cell refills the side panel from the grid, and each panel change writes back to that
 * cell. The showing_ flag marks the refills, so the change signals they fire return without
 * writing. An event filter limits typing in the panel and the grid. The template is read from the
 * path kept in cfg.data, or the default is loaded. Saving writes the file and then records its
 * path there. Previewing writes a temporary copy and sends the request over the local socket.
 */
#include "designer/template_designer_window.h"

#include "platform/ui/screen_fit.h"
#include "platform/ui/translations.h"
#include "platform/ui/window_keys.h"

#include "common/default_template.h"
#include "common/ini.h"
#include "common/run_directory.h"
#include "common/stored_secret.h"
#include "common/template_file.h"
#include "designer/column_width_dialog.h"
#include "designer/preview_request.h"
#include "platform/report/report_grid.h"
#include "platform/report/report_grid_view.h"
#include "platform/text/text.h"
#include "platform/ui/dialogs.h"
#include "ui_TemplateDesignerWindow.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QTemporaryFile>
#include <QUrl>

namespace wf {

namespace {

// Section and key in cfg.data that hold the template path.
const QString kSet = QStringLiteral("SET");
const QString kMuban = QStringLiteral("muban");
// Text of the placeholder-list item that empties a cell rather than naming a placeholder.
const QString kSeparator = QStringLiteral("-");

// The first item whose text begins with text, without regard to case; -1 for none and for an
// empty text.
int first_item_starting_with(const QComboBox* box, const QString& text)
{
    // Without this check every item would match, since every text starts with the empty string.
    if (text.isEmpty()) return -1;
    for (int i = 0; i < box->count(); ++i)
        if (box->itemText(i).startsWith(text, Qt::CaseInsensitive)) return i;
    return -1;
}

bool is_digits(const QString& text)
{
    for (QChar c : text)
        if (c < u'0' || c > u'9') return false;
    // True for an empty text as well; eventFilter sees such a key only after is_control_key has
    // let it through.
    return true;
}

// Keys that move the focus or close a list rather than type a character.
bool is_control_key(const QKeyEvent* key)
{
    switch (key->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Escape:
    case Qt::Key_Delete:
        return true;
    default:
        // Backspace is not listed, so it counts as a control key only when its event carries no
        // text.
        return key->text().isEmpty();
    }
}

// Drops the characters that keep() refuses from an input method's commit string.
template <typename Keep>
void filter_commit(QEvent* event, Keep keep)
{
    // Callers pass only QEvent::InputMethod events, so the cast holds.
    auto* im = static_cast<QInputMethodEvent*>(event);
    QString kept;
    for (QChar c : im->commitString())
        if (keep(c)) kept.append(c);
    // The commit string is set again only when something was dropped, keeping the event's
    // replacement range.
    if (kept != im->commitString())
        im->setCommitString(kept, im->replacementStart(), im->replacementLength());
}

}  // namespace

int designer_main(int argc, char** argv)
{
    QApplication app(argc, argv);
    install_chinese_translations();
    install_window_keys();
    fit_windows_to_screen();
    QApplication::setQuitOnLastWindowClosed(true);  // closing the window ends the program
    // Relative paths the program opens resolve against the run directory from here on.
    QDir::setCurrent(run_directory());
    auto* window = new TemplateDesignerWindow();
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    app.exec();
    return 0;
}

TemplateDesignerWindow::TemplateDesignerWindow(QWidget* parent)
    : QMainWindow(parent), ui_(std::make_unique<Ui::TemplateDesignerWindow>())
{
    ui_->setupUi(this);
    // The window owns the grid as its Qt parent; the view is given the grid before any signal is
    // connected.
    数据源1 = new ReportGrid(this);
    数据源1->setObjectName(QStringLiteral("数据源1"));
    ui_->表格1->set_grid(数据源1);

    connect(ui_->表格1, &ReportGridView::current_cell_changed, this,
            &TemplateDesignerWindow::show_cell_attributes);
    connect(ui_->文本内容编辑框1, &QLineEdit::textChanged, this, &TemplateDesignerWindow::apply_cell_text);
    connect(ui_->系统变量组合框1, &QComboBox::currentIndexChanged, this,
            &TemplateDesignerWindow::apply_placeholder);
    connect(ui_->文字大小组合框2, &QComboBox::editTextChanged, this,
            &TemplateDesignerWindow::apply_font_size);
    connect(ui_->表格行高编辑框2, &QLineEdit::textChanged, this, &TemplateDesignerWindow::apply_row_height);
    connect(ui_->选择字体组合框3, &QComboBox::currentIndexChanged, this,
            &TemplateDesignerWindow::apply_font_name);
    connect(ui_->对齐方式组合框4, &QComboBox::currentIndexChanged, this,
            &TemplateDesignerWindow::apply_alignment);
    // The position in this array is the bit of the cell's style flags: bold 1, italic 2, underline
    // 4, strikethrough 8. show_cell_attributes uses the same order.
    const QAction* styles[] = {ui_->加粗, ui_->斜体, ui_->下划线, ui_->删除线};
    for (int i = 0; i < 4; ++i)
        connect(styles[i], &QAction::triggered, this, [this, i] { toggle_cell_style(i); });
    connect(ui_->调整列宽按钮2, &QPushButton::clicked, this,
            &TemplateDesignerWindow::open_column_width_dialog);
    connect(ui_->滑块条1, &QSlider::valueChanged, this, &TemplateDesignerWindow::apply_zoom);
    connect(ui_->按钮1, &QPushButton::clicked, this, &TemplateDesignerWindow::preview_template);
    connect(ui_->按钮2, &QPushButton::clicked, this, &TemplateDesignerWindow::save_template);
    connect(ui_->载入默认模板, &QAction::triggered, this, &TemplateDesignerWindow::load_default_template);
    connect(ui_->保存使用, &QAction::triggered, this, &TemplateDesignerWindow::save_template);
    connect(ui_->退出, &QAction::triggered, this, &TemplateDesignerWindow::exit_designer);
    connect(ui_->帮助文件, &QAction::triggered, this, &TemplateDesignerWindow::open_template_help);

    // A typed font height stands as typed: no inline completion to the list item it begins.
    ui_->文字大小组合框2->setCompleter(nullptr);

    ui_->文本内容编辑框1->installEventFilter(this);
    ui_->文字大小组合框2->installEventFilter(this);
    // The combo box and its line edit are both watched, since typed keys reach the line edit.
    ui_->文字大小组合框2->lineEdit()->installEventFilter(this);
    ui_->表格行高编辑框2->installEventFilter(this);
    ui_->表格1->installEventFilter(this);

    // Runs after the connections; the panel refills it causes are guarded by showing_.
    init_designer();
}

TemplateDesignerWindow::~TemplateDesignerWindow() = default;

// While the constructor is still running the window is hidden, so start-up messages appear without
// an owner.
QWidget* TemplateDesignerWindow::message_owner() { return isVisible() ? this : nullptr; }

void TemplateDesignerWindow::init_designer()
{
    showing_ = true;
    ui_->选择字体组合框3->addItems(QFontDatabase::families());
    // Index -1 shows no font; showing_ stops this change from reaching apply_font_name.
    ui_->选择字体组合框3->setCurrentIndex(-1);
    showing_ = false;

    // A missing entry falls back to muban.db in the run directory.
    template_path_ = ini_read_string(run_path(QStringLiteral("cfg.data")), kSet, kMuban,
                                     run_path(QStringLiteral("muban.db")));
    if (QFileInfo::exists(template_path_)) {
        const TemplateFileResult read = read_template_file(template_path_, template_password());
        if (read.ok()) {
            数据源1->set_snapshot(read.snapshot);
            show_template();
        } else {
            // The shop's template stays on disk as it is; only a save replaces it, and the user
            // knows by then that the grid holds the default template.
            const QString why = read.status == TemplateFileStatus::Missing
                ? QStringLiteral("打印模板文件无法读取：%1").arg(QDir::toNativeSeparators(template_path_))
                : template_file_error_text(read.status, template_path_);
            show_message(message_owner(),
                         with_cause(QStringLiteral("现在载入的是默认模板，保存后会替换打印模板文件。"), why),
                         QStringLiteral("载入默认模板"), Icon::error);
            load_default_template();
        }
    } else {
        show_message(message_owner(), QStringLiteral("没有找到模板文件，正在载入默认模板。"),
                     QStringLiteral("载入默认模板"), Icon::information);
        load_default_template();
    }

    QTemporaryFile preview(QDir::tempPath() + QStringLiteral("/stencora_XXXXXX.db"));
    preview.setAutoRemove(false);  // the receiver reads it after the request; it stays behind
    // The file closes when preview goes out of scope but stays on disk under the kept name; if it
    // cannot be opened, the path stays empty.
    if (preview.open()) preview_temp_path_ = preview.fileName();

    // The label shows the view's starting zoom before the slider is first moved.
    ui_->缩放标签->setText(QString::number(ui_->表格1->zoom()) + u'%');
}

void TemplateDesignerWindow::show_template()
{
    // Cell (1,1) is locked, so the panel starts disabled. The refill is called directly, so the
    // panel matches the new snapshot whatever the view signals.
    ui_->表格1->set_current_cell(1, 1);
    show_cell_attributes();
}

bool TemplateDesignerWindow::is_cell_editable(int row, int column) const
{
    // Three kinds of cell are locked: (1,1), (1,11) and every cell of the grid's last row; with 20
    // rows, row 20 is locked.
    if (row == 1 && column == 1) return false;
    if (row == 数据源1->row_count()) return false;
    if (row == 1 && column == 11) return false;
    return true;
}

bool TemplateDesignerWindow::editable_current_cell(int& row, int& column) const
{
    row = ui_->表格1->current_row();
    column = ui_->表格1->current_column();
    // A row or column below 1 means there is no current cell to write to.
    return row >= 1 && column >= 1 && is_cell_editable(row, column);
}

void TemplateDesignerWindow::show_cell_attributes()
{
    const int row = ui_->表格1->current_row();
    const int column = ui_->表格1->current_column();
    const bool editable = is_cell_editable(row, column);
    showing_ = true;
    QWidget* units[] = {ui_->文本内容编辑框1, ui_->表格行高编辑框2, ui_->系统变量组合框1,
                        ui_->文字大小组合框2, ui_->选择字体组合框3, ui_->对齐方式组合框4,
                        ui_->工具条1};
    // The toolbar is disabled too, so the style toggles cannot reach a locked cell.
    for (QWidget* unit : units) unit->setEnabled(editable);

    const QString text = 数据源1->text(row, column);
    ui_->文本内容编辑框1->setText(text);
    // The cell text is matched as a prefix of the item texts: a cell holding "$a" selects the
    // first item beginning with "$a". An empty cell selects nothing.
    ui_->系统变量组合框1->setCurrentIndex(first_item_starting_with(ui_->系统变量组合框1, text));
    // A placeholder is changed only through the placeholder list.
    if (text.startsWith(u'$')) ui_->文本内容编辑框1->setEnabled(false);

    const QString height = QString::number(数据源1->font_size(row, column));
    ui_->文字大小组合框2->setCurrentIndex(ui_->文字大小组合框2->findText(height));
    // findText is exact, so a height missing from the list selects no item, but the edit text
    // still shows it.
    ui_->文字大小组合框2->setEditText(height);
    ui_->表格行高编辑框2->setText(QString::number(数据源1->row_height(row)));
    ui_->选择字体组合框3->setCurrentIndex(
        first_item_starting_with(ui_->选择字体组合框3, 数据源1->font_name(row, column)));
    const int alignment = 数据源1->alignment(row, column);
    // Alignments 1 to 9 map to items 0 to 8; apply_alignment adds the 1 back. Any other value
    // shows no item.
    ui_->对齐方式组合框4->setCurrentIndex(alignment >= 1 && alignment <= 9 ? alignment - 1 : -1);

    const int flags = 数据源1->style_flags(row, column);
    QAction* styles[] = {ui_->加粗, ui_->斜体, ui_->下划线, ui_->删除线};
    // Flags 5, for example, check bold and underline.
    for (int i = 0; i < 4; ++i) styles[i]->setChecked(flags & (1 << i));
    showing_ = false;
}

void TemplateDesignerWindow::apply_cell_text(const QString& text)
{
    int row, column;
    if (showing_ || !editable_current_cell(row, column)) return;
    数据源1->set_text(row, column, text);
}

void TemplateDesignerWindow::apply_placeholder(int index)
{
    // The separator empties the cell; any other item is written only to an editable cell. The
    // refill then disables the text box when the cell holds a '$' placeholder. The index change
    // made by the refill itself returns at the showing_ check.
    if (showing_ || index < 0) return;
    const int row = ui_->表格1->current_row();
    const int column = ui_->表格1->current_column();
    const QString item = ui_->系统变量组合框1->itemText(index);
    if (item == kSeparator)
        数据源1->set_text(row, column, QString());
    else if (is_cell_editable(row, column))
        数据源1->set_text(row, column, item);
    show_cell_attributes();
}

void TemplateDesignerWindow::apply_font_size(const QString& text)
{
    int row, column;
    if (showing_ || !editable_current_cell(row, column)) return;
    // The size is converted from whatever text the combo box's edit holds.
    数据源1->set_font_size(row, column, text_to_int(text));
}

void TemplateDesignerWindow::apply_row_height(const QString& text)
{
    int row, column;
    if (showing_ || !editable_current_cell(row, column)) return;
    // Rows of 5 and less would vanish from the screen and the page.
    const int height = text_to_int(text);
    // Typing "12" passes through "1" first, which is ignored; then 12 is set.
    if (height > 5) 数据源1->set_row_height(row, height);
}

void TemplateDesignerWindow::apply_font_name(int index)
{
    int row, column;
    if (showing_ || index < 0 || !editable_current_cell(row, column)) return;
    数据源1->set_font_name(row, column, ui_->选择字体组合框3->itemText(index));
}

void TemplateDesignerWindow::apply_alignment(int index)
{
    int row, column;
    if (showing_ || index < 0 || !editable_current_cell(row, column)) return;
    // The inverse of the index mapping in show_cell_attributes.
    数据源1->set_alignment(row, column, index + 1);
}

void TemplateDesignerWindow::toggle_cell_style(int button)
{
    int row, column;
    // There is no showing_ check: the refill uses setChecked, which does not emit triggered.
    if (!editable_current_cell(row, column)) return;
    // XOR flips one bit: with flags 5 and the italic button (bit 2), the new flags are 7.
    数据源1->set_style_flags(row, column, 数据源1->style_flags(row, column) ^ (1 << button));
}

void TemplateDesignerWindow::apply_zoom(int position)
{
    ui_->缩放标签->setText(QString::number(position) + u'%');
    ui_->表格1->set_zoom(position);
}

void TemplateDesignerWindow::layout_designer_window()
{
    // The grid takes the width less 25 px and the height less the group box and 70 px; the group
    // box then takes the grid's width.
    ui_->表格1->resize(width() - 25, height() - ui_->分组框1->height() - 70);
    ui_->分组框1->resize(ui_->表格1->width(), ui_->分组框1->height());
}

void TemplateDesignerWindow::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    layout_designer_window();
}

bool TemplateDesignerWindow::eventFilter(QObject* watched, QEvent* event)
{
    const bool key = event->type() == QEvent::KeyPress;
    const bool im = event->type() == QEvent::InputMethod;
    if (!key && !im) return QMainWindow::eventFilter(watched, event);
    // k is read only when key is true.
    auto* k = static_cast<QKeyEvent*>(event);

    if (watched == ui_->文本内容编辑框1) {
        // refuse_dollar: a placeholder never comes from typing.
        if (key) return k->text() == QStringLiteral("$");
        filter_commit(event, [](QChar c) { return c != u'$'; });
        return false;
    }
    if (watched == ui_->表格行高编辑框2 || watched == ui_->文字大小组合框2 ||
        watched == ui_->文字大小组合框2->lineEdit()) {
        // digits_only: backspace is a character too, and is refused with the rest.
        if (key) return !is_control_key(k) && !is_digits(k->text());
        filter_commit(event, [](QChar c) { return c >= u'0' && c <= u'9'; });
        return false;
    }
    if (watched == ui_->表格1) {
        // swallow_grid_typing: cells are edited only through the panel.
        return key && !is_control_key(k);
    }
    return QMainWindow::eventFilter(watched, event);
}

void TemplateDesignerWindow::save_template()
{
    QString error;
    // The template file is written first; cfg.data is touched only after it succeeds.
    if (!write_template_file(template_path_, 数据源1->snapshot(), template_password(), &error)) {
        show_message(this,
                     with_cause(QStringLiteral("模板没有保存，原来的模板文件没有改动：%1")
                                    .arg(QDir::toNativeSeparators(template_path_)),
                                error),
                     QStringLiteral("保存失败"), Icon::error);
        return;
    }
    // The main program takes the template's path from here when it loads its settings.
    QString cause;
    // The path is recorded on every successful save, even when it has not changed.
    if (!ini_write_string(run_path(QStringLiteral("cfg.data")), kSet, kMuban, template_path_, &cause)) {
        // The template is saved, but the main program may not print from it.
        show_message(this,
                     with_cause(QStringLiteral("模板已保存到%1，但cfg.data无法写入，维修开单程序可能不会使用这个模板。")
                                    .arg(QDir::toNativeSeparators(template_path_)),
                                cause),
                     QStringLiteral("保存失败"), Icon::warning);
        return;
    }
    show_message(this, QStringLiteral("模板已保存！"), QStringLiteral("提示"), Icon::information);
}

void TemplateDesignerWindow::load_default_template()
{
    // The same template the build writes as the run directory's muban.db.
    数据源1->set_snapshot(default_template());
    show_template();
}

void TemplateDesignerWindow::preview_template()
{
    // This note is shown before every preview, including ones that then fail.
    show_message(this, QStringLiteral("预览满意后，需要保存才能生效。"), QStringLiteral("提示"),
                 Icon::information);
    QString error;
    if (!write_template_file(preview_temp_path_, 数据源1->snapshot(), template_password(), &error)) {
        // A receiver would otherwise be shown an older preview, or none.
        show_message(this,
                     with_cause(QStringLiteral("预览文件无法写入：%1").arg(QDir::toNativeSeparators(preview_temp_path_)),
                                error),
                     QStringLiteral("错误"), Icon::error);
        return;
    }
    // The window id goes into the request's first line; an answer of 0 means no receiver was
    // found.
    if (request_preview(preview_temp_path_, quint64(winId())) == 0)
        show_message(this, QStringLiteral("需要打开维修开单程序才能预览效果！"), QStringLiteral("错误"),
                     Icon::information);
}

// The wf:: prefix calls the free function, which the member of the same name would otherwise hide.
void TemplateDesignerWindow::open_column_width_dialog() { wf::open_column_width_dialog(数据源1); }

void TemplateDesignerWindow::open_template_help()
{
    // Without a program for PDF files nothing happens, as the shell does it.
    QDesktopServices::openUrl(QUrl::fromLocalFile(run_path(QStringLiteral("使用说明/模板教程.pdf"))));
}

void TemplateDesignerWindow::exit_designer() { end_program(0); }

}  // namespace wf
