// Every text Qt writes is Chinese whatever the system's language (ctest runs this under
// C.UTF-8, C and en_US.UTF-8), while the numbers and dates the programs write stay as they are.
#include "platform/grid/data_grid.h"
#include "platform/text/text.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/translations.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QtTest>

namespace {

// The texts of one row of the file list, found by the file's name (empty when it is not shown).
QStringList file_row(QTreeView* view, const QString& name)
{
    const QAbstractItemModel* model = view->model();
    const QModelIndex root = view->rootIndex();
    for (int r = 0; r < model->rowCount(root); ++r) {
        if (model->index(r, 0, root).data().toString() != name)
            continue;
        QStringList texts;
        for (int c = 0; c < model->columnCount(root); ++c)
            texts.append(model->index(r, c, root).data().toString());
        return texts;
    }
    return {};
}

// A folder as the file dialogs are tested on: a folder "backup" and a file of 500 bytes last
// written 2024-12-05 09:07.
bool fill_folder(const QTemporaryDir& dir)
{
    QFile file(dir.filePath(QStringLiteral("客户.xlsx")));
    return dir.isValid() && QDir(dir.path()).mkdir(QStringLiteral("backup")) &&
           file.open(QIODevice::WriteOnly) && file.write(QByteArray(500, 'x')) == 500 && file.flush() &&
           file.setFileTime(QDateTime(QDate(2024, 12, 5), QTime(9, 7)), QFileDevice::FileModificationTime);
}

// What the next file dialog showed of that folder; it is cancelled once read.
struct ShownFileDialog {
    bool seen = false;
    QStringList folder, file;  // the rows of "backup" and "客户.xlsx"
    QString save_button, file_name_label;
};

void read_next_file_dialog(ShownFileDialog* shown)
{
    QTimer::singleShot(0, [shown] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        shown->seen = true;
        auto* view = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
        // The list is filled by a thread of its own.
        for (int i = 0; i < 500 && view && file_row(view, QStringLiteral("客户.xlsx")).isEmpty(); ++i)
            QTest::qWait(10);
        if (view) {
            shown->folder = file_row(view, QStringLiteral("backup"));
            shown->file = file_row(view, QStringLiteral("客户.xlsx"));
        }
        if (auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox")))
            shown->save_button = buttons->button(QDialogButtonBox::Save)->text();
        if (auto* label = dialog->findChild<QLabel*>(QStringLiteral("fileNameLabel")))
            shown->file_name_label = label->text();
        dialog->reject();
    });
}

}  // namespace

class TranslationsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void file_dialog_speaks_chinese();
    void save_dialog_lists_files_in_chinese();
    void print_dialogs_file_browser_lists_files_in_chinese();
    void date_box_calendar_speaks_chinese();
    void written_numbers_and_dates_stay_as_they_are();
};

void TranslationsTest::initTestCase()
{
    // Whatever the machine is set to, the programs' application speaks Chinese (China).
    qInfo("system locale %s", qPrintable(QLocale::system().name()));
    QVERIFY(wf::install_chinese_translations());
    QVERIFY(wf::install_chinese_translations());  // a second call changes nothing
}

void TranslationsTest::file_dialog_speaks_chinese()
{
    QFileDialog dialog(nullptr, QStringLiteral("打开"));
    wf::speak_chinese(&dialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.show();
    auto* look_in = dialog.findChild<QLabel*>(QStringLiteral("lookInLabel"));
    QVERIFY(look_in);
    QCOMPARE(look_in->text(), QStringLiteral("查找范围："));
    auto* buttons = dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    QVERIFY(buttons);
    QCOMPARE(buttons->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("取消"));
    QCOMPARE(buttons->button(QDialogButtonBox::Open)->text(), QStringLiteral("打开(&O)"));
}

// The save dialog the programs show, through the same call: a folder's type, a file's size and
// its modification time in Chinese, never in the system's language.
void TranslationsTest::save_dialog_lists_files_in_chinese()
{
    QTemporaryDir dir;
    QVERIFY(fill_folder(dir));

    wf::DialogHandler* scripted = wf::set_dialog_handler(nullptr);  // the real dialog
    ShownFileDialog shown;
    read_next_file_dialog(&shown);
    const QString chosen = wf::choose_save_file(nullptr, QStringLiteral("导出"), dir.filePath(QStringLiteral("新.xlsx")),
                                                QStringLiteral("Excel 文件 (*.xlsx)"));
    wf::set_dialog_handler(scripted);
    QVERIFY(shown.seen);
    QVERIFY(chosen.isEmpty());
    QCOMPARE(shown.save_button, QStringLiteral("保存(&S)"));
    QCOMPARE(shown.file_name_label, QStringLiteral("文件名称(&N)："));
    QCOMPARE(shown.folder.value(2), QStringLiteral("文件夹"));
    QCOMPARE(shown.file.value(1), QStringLiteral("500 字节"));
    QCOMPARE(shown.file.value(3), QStringLiteral("2024/12/5 09:07"));
}

// The print dialog's "…" beside the output file ("打印到文件") opens a file dialog of Qt's own
// making, not one of the programs': it lists the folder as the programs' file dialogs do.
void TranslationsTest::print_dialogs_file_browser_lists_files_in_chinese()
{
    QTemporaryDir dir;
    QVERIFY(fill_folder(dir));
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(QStringLiteral("单据.pdf")));
    QPrintDialog print(&printer);
    print.show();
    QVERIFY(QTest::qWaitForWindowExposed(&print));
    auto* browse = print.findChild<QToolButton*>(QStringLiteral("fileBrowser"));
    QVERIFY(browse);
    QVERIFY(browse->isEnabled());

    ShownFileDialog shown;
    read_next_file_dialog(&shown);
    browse->click();
    QVERIFY(shown.seen);
    QCOMPARE(shown.save_button, QStringLiteral("保存(&S)"));
    QCOMPARE(shown.folder.value(2), QStringLiteral("文件夹"));
    QCOMPARE(shown.file.value(1), QStringLiteral("500 字节"));
    QCOMPARE(shown.file.value(3), QStringLiteral("2024/12/5 09:07"));
    print.reject();
}

void TranslationsTest::date_box_calendar_speaks_chinese()
{
    QCOMPARE(QLocale().name(), QStringLiteral("zh_CN"));
    QDateEdit box;
    box.setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    box.setCalendarPopup(true);
    box.setDate(QDate(2025, 12, 1));
    box.show();
    QCOMPARE(box.text(), QStringLiteral("2025-12-01"));
    QCalendarWidget* calendar = box.calendarWidget();
    auto* month = calendar->findChild<QToolButton*>(QStringLiteral("qt_calendar_monthbutton"));
    QVERIFY(month);
    QCOMPARE(month->text(), QStringLiteral("十二月"));
    auto* days = calendar->findChild<QTableView*>(QStringLiteral("qt_calendar_calendarview"));
    QVERIFY(days);
    QStringList header;
    for (int c = 0; c < days->model()->columnCount(); ++c)
        header.append(days->model()->index(0, c).data().toString());
    QVERIFY2(header.contains(QStringLiteral("周一")) && header.contains(QStringLiteral("周日")),
             qPrintable(header.join(u' ')));
}

// A Chinese default locale writes 1234.5 as "1,234.5"; what the programs store, print and export
// goes through their own formats and must not change with it.
void TranslationsTest::written_numbers_and_dates_stay_as_they_are()
{
    const double day = wf::datetime_from_qt(QDateTime(QDate(2024, 3, 5), QTime(8, 7, 9)));
    QCOMPARE(wf::format_money(1234567.5), QStringLiteral("1234567.50"));
    QCOMPARE(wf::number_to_text(1234.5), QStringLiteral("1234.5"));
    QCOMPARE(wf::text_to_double(QStringLiteral("1234.5")), 1234.5);
    QCOMPARE(wf::format_date_short(day), QStringLiteral("2024-3-5"));
    QCOMPARE(wf::format_timestamp(day, true), QStringLiteral("2024-03-05 08:07:09"));
    QCOMPARE(wf::format_datetime_iso(day), QStringLiteral("2024-03-05 08:07:09"));

    // A number column of a grid shows and keeps what is typed, without group separators.
    wf::DataGrid grid;
    grid.set_row_count(2);
    grid.set_col_count(2);
    grid.set_number_column(1, 2);
    grid.set_text(1, 1, QStringLiteral("1234567.5"));
    QCOMPARE(grid.text(1, 1), QStringLiteral("1234567.50"));
}

QTEST_MAIN(TranslationsTest)
#include "qtest_translations.moc"
