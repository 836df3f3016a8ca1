// The designer's template file: what a save writes (checked by the main program's print fill and
// by a reader of the format written here), failed saves, start without a usable template, the
// default template, and the preview request.
#include "tests/designer/designer_fixture.h"
#include "app/orders/print_fill.h"
#include "common/crypto.h"
#include "common/ini.h"
#include "common/run_directory.h"
#include "common/temp_files.h"
#include "designer/preview_request.h"
#include "platform/text/text.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/support/widget_helpers.h"
#include "ui_ColumnWidthDialog.h"

#include <QDateTime>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <QtEndian>
#include <QtTest>

#include <atomic>

using namespace wf;
using namespace designer_test;

namespace {

namespace cf = cell_format;

// A reader of the template file's snapshot of its own, so that a fault shared by the writer and
// the program's reader cannot hide: every field at the offset the format gives it.
struct RawCell {
    // The cell's 32-bit format word, read signed and kept unsigned for the mask tests.
    uint32_t format = 0;
    int16_t font_height = 0;
    QByteArray font_name;
    QByteArray content;  // the stored bytes, terminating zero included
};
struct RawSnapshot {
    int rows = 0;
    int columns = 0;
    int fixed_rows = 0;
    QList<int32_t> heights;
    QList<int32_t> widths;
    QList<RawCell> cells;
    QByteArray page_setup;
    // Cells are stored row by row and addressed 1-based. With 12 columns, (12,3) is index 11 * 12
    // + 2 = 134.
    const RawCell& at(int row, int column) const { return cells[(row - 1) * columns + column - 1]; }
};

// Reads the decrypted snapshot in file order. It fails on a wrong header word, a negative name
// length or any read past the end, and succeeds only if exactly 36 bytes of page setup remain
// after the last cell.
bool read_raw(const QByteArray& b, RawSnapshot& s)
{
    qsizetype at = 0;
    // Each reader checks the remaining length before reading and moves at only on success, so a
    // short buffer gives false instead of an out-of-range read.
    auto i32 = [&](int32_t& v) {
        if (at + 4 > b.size()) return false;
        v = qFromLittleEndian<qint32>(b.constData() + at);
        at += 4;
        return true;
    };
    auto i16 = [&](int16_t& v) {
        if (at + 2 > b.size()) return false;
        v = qFromLittleEndian<qint16>(b.constData() + at);
        at += 2;
        return true;
    };
    auto bytes = [&](int32_t n, QByteArray& out) {
        if (n < 0 || at + n > b.size()) return false;
        out = b.mid(at, n);
        at += n;
        return true;
    };
    // The header is a fixed word, then rows, columns, fixed rows and fixed columns; fixed columns
    // is read only to step over it.
    int32_t magic = 0, fixed_columns = 0;
    if (!i32(magic) || uint32_t(magic) != 0x57544453 || !i32(s.rows) || !i32(s.columns) ||
        !i32(s.fixed_rows) || !i32(fixed_columns))
        return false;
    for (int r = 0; r < s.rows; ++r)
        if (!i32(s.heights.emplace_back())) return false;
    for (int c = 0; c < s.columns; ++c)
        if (!i32(s.widths.emplace_back())) return false;
    // Each cell holds the format, two 32-bit words that are read and dropped, the font height, a
    // dropped 16-bit inset, then the font name and the content, each behind its own 32-bit length.
    // A negative content length reads as 0 bytes.
    for (int k = 0; k < s.rows * s.columns; ++k) {
        RawCell& cell = s.cells.emplace_back();
        int32_t format = 0, colour = 0, n = 0, m = 0;
        int16_t inset = 0;
        if (!i32(format) || !i32(colour) || !i32(colour) || !i16(cell.font_height) || !i16(inset) ||
            !i32(n) || !bytes(n, cell.font_name) || !i32(m) || !bytes(std::max(m, 0), cell.content))
            return false;
        cell.format = uint32_t(format);
    }
    s.page_setup = b.mid(at);
    return s.page_setup.size() == 36;
}

// Content as stored: GBK bytes followed by the terminating zero that RawCell::content keeps.
QByteArray text_bytes(const QString& text) { return to_gbk(text) + '\0'; }

// A receiver of the preview request on its own thread (the designer waits for its answer).
class Receiver {
public:
    // Starts run on its own thread and spins until the server listens, so a designer that connects
    // afterwards finds it. answer is the number written back after the first line.
    explicit Receiver(quint64 answer) : answer_(answer)
    {
        thread_.reset(QThread::create([this] { run(); }));
        thread_->start();
        while (!listening_) QThread::yieldCurrentThread();
    }
    // The destructor and lines() both wait for run to end, so lines() returns only after the reads
    // finish or time out.
    ~Receiver() { thread_->wait(); }
    QStringList lines()
    {
        thread_->wait();
        return lines_;
    }

private:
    // Drops any leftover server of that name, then waits up to 10 s for a connection and reads up
    // to three lines, waiting up to 5 s each time for data. The answer goes out after the first
    // line, since the designer waits for it before sending the rest.
    void run()
    {
        QLocalServer server;
        QLocalServer::removeServer(kPreviewReceiverName);
        server.listen(kPreviewReceiverName);
        listening_ = true;
        if (!server.waitForNewConnection(10000)) return;
        QLocalSocket* socket = server.nextPendingConnection();
        while (lines_.size() < 3 && (socket->canReadLine() || socket->waitForReadyRead(5000))) {
            while (socket->canReadLine()) {
                lines_.append(QString::fromUtf8(socket->readLine()).trimmed());
                if (lines_.size() == 1) {
                    socket->write(QByteArray::number(answer_) + '\n');
                    socket->waitForBytesWritten(5000);
                }
            }
        }
    }

    quint64 answer_;
    std::unique_ptr<QThread> thread_;
    std::atomic<bool> listening_{false};
    QStringList lines_;
};

}  // namespace

class TemplateSaveTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void first_start_without_template();
    void unreadable_template_data();
    void unreadable_template();
    void save_is_what_printing_reads();
    void saving_twice_gives_the_same_bytes();
    void failed_save_keeps_the_old_template();
    void next_save_removes_what_a_killed_save_left();
    void template_saved_but_its_path_not_recorded_data();
    void template_saved_but_its_path_not_recorded();
    void default_template_is_saved_only_when_asked();
    void preview_without_receiver();
    void preview_with_receiver();
    void preview_file_not_written();

private:
    // cfg.data in the run directory, where a save records the template path under SET/muban.
    QString cfg() const { return dir_->file(QStringLiteral("cfg.data")); }
    std::unique_ptr<TemplateDesignerWindow> start();
    void save(TemplateDesignerWindow& w);

    std::unique_ptr<test::TestRunDir> dir_;
    QStringList temp_files_;
};

void TemplateSaveTest::init()
{
    dir_ = std::make_unique<test::TestRunDir>(test::TestRunDir::Options::without_files());
    QVERIFY(dir_->ok());
}

void TemplateSaveTest::cleanup()
{
    for (const QString& f : temp_files_) QFile::remove(f);
    temp_files_.clear();
    dir_.reset();
}

// Records each window's preview path so cleanup can remove the file.
std::unique_ptr<TemplateDesignerWindow> TemplateSaveTest::start()
{
    auto w = open_designer();
    temp_files_.append(w->preview_temp_path());
    return w;
}

// A successful save by 按钮2 shows exactly one information box titled 提示 with the expected text.
void TemplateSaveTest::save(TemplateDesignerWindow& w)
{
    test::ScriptedDialogs dialogs;
    dialogs.expect(QStringLiteral("模板已保存！"));
    QTest::mouseClick(w.ui()->按钮2, Qt::LeftButton);
    QCOMPARE(dialogs.boxes().size(), 1);
    QCOMPARE(dialogs.box(0).title, QStringLiteral("提示"));
    QCOMPARE(dialogs.box(0).icon, Icon::information);
}

void TemplateSaveTest::first_start_without_template()
{
    test::ScriptedDialogs dialogs;
    dialogs.expect(QStringLiteral("没有找到模板文件，正在载入默认模板。"));
    auto w = start();
    QCOMPARE(dialogs.boxes().size(), 1);
    QCOMPARE(dialogs.box(0).title, QStringLiteral("载入默认模板"));
    QCOMPARE(dialogs.box(0).icon, Icon::information);
    // With no file, the default template is loaded and the save target is the run directory's
    // muban.db. The current cell is (1,1), which is reserved, so the text box is disabled.
    QCOMPARE(w->data_source().snapshot(), default_template());
    QCOMPARE(w->template_path(), template_file(*dir_));
    QCOMPARE(std::pair(w->ui()->表格1->current_row(), w->ui()->表格1->current_column()), std::pair(1, 1));
    QVERIFY(!w->ui()->文本内容编辑框1->isEnabled());
    QVERIFY(!QFile::exists(template_file(*dir_)));  // nothing is written until a save
    // The preview file goes in the system temporary folder, not in the run directory.
    QVERIFY(QFileInfo(w->preview_temp_path()).absolutePath() == QFileInfo(QDir::tempPath()).absoluteFilePath());
}

void TemplateSaveTest::unreadable_template_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");
    // Empty bytes, plain bytes and a file enciphered under another password all fail to decrypt.
    // Bytes that decrypt but hold no snapshot are reported as damaged instead.
    QTest::newRow("empty") << QByteArray() << QStringLiteral("无法解密");
    QTest::newRow("not enciphered") << QByteArray("not a template") << QStringLiteral("无法解密");
    QTest::newRow("another password")
        << encode_template(default_template(), QByteArrayLiteral("another password"))
        << QStringLiteral("无法解密");
    QTest::newRow("no snapshot inside")
        << crypto_encrypt(QByteArrayLiteral("SDTX and more bytes"), template_password())
        << QStringLiteral("已损坏");
}

void TemplateSaveTest::unreadable_template()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    QVERIFY(write_bytes(template_file(*dir_), bytes));
    test::ScriptedDialogs dialogs;
    // The error box is answered ok, and the default template is loaded.
    dialogs.answer(Answer::ok);
    auto w = start();
    QCOMPARE(dialogs.boxes().size(), 1);
    const auto& box = dialogs.box(0);
    QCOMPARE(box.title, QStringLiteral("载入默认模板"));
    QCOMPARE(box.icon, Icon::error);
    // What happens now, then why on a line of its own.
    QVERIFY2(box.text.startsWith(QStringLiteral("现在载入的是默认模板，保存后会替换打印模板文件。\r\n")) &&
                 box.text.contains(reason) && box.text.endsWith(QDir::toNativeSeparators(template_file(*dir_))),
             qPrintable(box.text));
    QCOMPARE(w->data_source().snapshot(), default_template());
    w.reset();
    // The comparison comes after the window is gone, so neither loading nor closing wrote over the
    // unreadable file.
    QCOMPARE(file_bytes(template_file(*dir_)), bytes);  // the shop's file as it was
}

void TemplateSaveTest::save_is_what_printing_reads()
{
    QVERIFY(write_template_file(template_file(*dir_), default_template(), template_password()));
    auto w = start();
    auto* ui = w->ui();

    // A label retyped, a placeholder moved from (2,3) to the signature cell (12,3) with its own
    // font size, bold and centred, its row higher and column 2 wider.
    go(*w, 2, 1);
    ui->文本内容编辑框1->clear();
    test::type_text(ui->文本内容编辑框1, QStringLiteral("车号"));
    go(*w, 2, 3);
    // Item 11 is a "-" separator that empties (2,3). Item 1 puts $车牌号码 into (12,3), and the size
    // 50, bold, alignment index 4 and height 150 that follow all apply to (12,3) and its row.
    ui->系统变量组合框1->setCurrentIndex(11);
    go(*w, 12, 3);
    ui->系统变量组合框1->setCurrentIndex(1);
    ui->文字大小组合框2->lineEdit()->clear();
    QTest::keyClicks(ui->文字大小组合框2->lineEdit(), QStringLiteral("50"));
    ui->加粗->trigger();
    ui->对齐方式组合框4->setCurrentIndex(4);
    ui->表格行高编辑框2->clear();
    QTest::keyClicks(ui->表格行高编辑框2, QStringLiteral("150"));
    {
        // Runs on the column width dialog once it opens modal: it picks column 2, types 170 and
        // clicks 按钮2 (确定), so the click below returns with the width kept.
        test::ModalDriver driver([](QWidget* modal) {
            auto* d = static_cast<QDialog*>(modal);
            auto* combo = d->findChild<QComboBox*>(QStringLiteral("组合框1"));
            auto* edit = d->findChild<QLineEdit*>(QStringLiteral("编辑框1"));
            combo->setCurrentIndex(1);  // column 2
            edit->clear();
            QTest::keyClicks(edit, QStringLiteral("170"));
            d->findChild<QPushButton*>(QStringLiteral("按钮2"))->click();
        });
        QTest::mouseClick(ui->调整列宽按钮2, Qt::LeftButton);
        QVERIFY(driver.done());
    }
    save(*w);
    QCOMPARE(ini_read_string(cfg(), QStringLiteral("SET"), QStringLiteral("muban")), template_file(*dir_));

    // The main program's printing: the file read under its own key, then filled.
    const TemplateFileResult read = read_template_file(template_file(*dir_), credential_key());
    QVERIFY(read.ok());
    ReportGrid grid;
    grid.set_snapshot(read.snapshot);
    PrintFill fill;
    fill.plate = QStringLiteral("沪A12345");
    fill.add_blank_rows = false;
    fill_print_template(grid, locate_template_fields(grid), fill);
    QCOMPARE(grid.text(12, 3), QStringLiteral("沪A12345"));
    QCOMPARE(grid.text(2, 3), QString());
    QCOMPARE(grid.text(2, 1), QStringLiteral("车号"));
    QCOMPARE(grid.font_size(12, 3), 50);
    QCOMPARE(grid.style_flags(12, 3), 1);
    QCOMPARE(grid.alignment(12, 3), 5);
    QCOMPARE(grid.row_height(12), 150);
    QCOMPARE(grid.column_width(2), 170);

    // The bytes, read field by field.
    const QByteArray plain = crypto_decrypt(file_bytes(template_file(*dir_)), template_password());
    RawSnapshot raw;
    QVERIFY(read_raw(plain, raw));
    // 13 rows of 12 columns with 6 fixed rows. heights and widths are 0-based, so heights[11] is
    // row 12 and widths[1] is column 2.
    QCOMPARE(raw.rows, 13);
    QCOMPARE(raw.columns, 12);
    QCOMPARE(raw.fixed_rows, 6);
    QCOMPARE(raw.heights[11], 150);
    QCOMPARE(raw.widths[1], 170);
    QCOMPARE(raw.at(2, 1).content, text_bytes(QStringLiteral("车号")));
    QCOMPARE(raw.at(2, 3).content, QByteArray());
    const RawCell& moved = raw.at(12, 3);
    QCOMPARE(moved.content, text_bytes(QStringLiteral("$车牌号码")));
    QCOMPARE(moved.font_height, 50);
    // The low four bits hold alignment 5, set through index 4. Of the 0x7800 bits only 0x800 is
    // set, matching the style_flags value of 1 read back above.
    QCOMPARE(moved.format & 0xF, 5u);
    QCOMPARE(moved.format & 0x7800, 0x800u);
    QCOMPARE(moved.format & 0x3C0000, 0x100000u);  // still joined to the right, over 3-6
    QCOMPARE(moved.font_name, to_gbk(QStringLiteral("宋体")));
    // The page setup passes through unchanged: it equals the last 36 bytes of the default
    // template's own snapshot.
    QCOMPARE(raw.page_setup, save_grid_snapshot(default_template()).right(36));
}

void TemplateSaveTest::saving_twice_gives_the_same_bytes()
{
    test::ScriptedDialogs dialogs;
    dialogs.answer(Answer::ok);
    auto w = start();  // no file: the default template
    dialogs.verify_done();
    save(*w);
    const QByteArray first = file_bytes(template_file(*dir_));
    save(*w);
    QCOMPARE(file_bytes(template_file(*dir_)), first);
    // Nothing that the user did not change differs from the shipped template.
    QCOMPARE(first, encode_template(default_template(), template_password()));
    const qsizetype snapshot_size = save_grid_snapshot(default_template()).size();
    // The file size is the snapshot plus 4 bytes, rounded up to a multiple of 8. A 1000-byte
    // snapshot gives 8 * ((1000 + 4 + 7) / 8) = 1008.
    QCOMPARE(first.size(), 8 * ((snapshot_size + 4 + 7) / 8));
}

void TemplateSaveTest::failed_save_keeps_the_old_template()
{
    // The shop's printing template, and a cfg.data that sends the designer into a missing folder.
    QVERIFY(write_template_file(template_file(*dir_), default_template(), template_password()));
    const QByteArray old_template = file_bytes(template_file(*dir_));
    // cfg.data points into a folder that does not exist, so the designer starts without a template
    // and saves to that path.
    const QString missing = dir_->file(QStringLiteral("gone/muban.db"));
    QVERIFY(ini_write_string(cfg(), QStringLiteral("SET"), QStringLiteral("muban"), missing));
    const QByteArray old_cfg = file_bytes(cfg());

    test::ScriptedDialogs dialogs;
    dialogs.expect(QStringLiteral("没有找到模板文件，正在载入默认模板。"));
    auto w = start();
    dialogs.verify_done();
    go(*w, 2, 1);
    w->ui()->文本内容编辑框1->setText(QStringLiteral("改过"));

    dialogs.answer(Answer::ok);
    // The save through 保存使用 fails. The box names the target and the missing folder, neither
    // cfg.data nor the run directory's muban.db changes, and the folder is not created.
    w->ui()->保存使用->trigger();
    QCOMPARE(dialogs.boxes().size(), 2);
    const auto& box = dialogs.box(1);
    QCOMPARE(box.title, QStringLiteral("保存失败"));
    QCOMPARE(box.icon, Icon::error);
    QCOMPARE(box.text, QStringLiteral("模板没有保存，原来的模板文件没有改动：") + QDir::toNativeSeparators(missing) +
                           QStringLiteral("\r\n文件夹不存在。"));
    QCOMPARE(file_bytes(cfg()), old_cfg);
    QCOMPARE(file_bytes(template_file(*dir_)), old_template);
    QVERIFY(!QFileInfo::exists(dir_->file(QStringLiteral("gone"))));
    w.reset();

    // The next start again finds no template there.
    dialogs.expect(QStringLiteral("没有找到模板文件，正在载入默认模板。"));
    w = start();
}

void TemplateSaveTest::next_save_removes_what_a_killed_save_left()
{
    // A save killed half-way left the temporaries of the template and of cfg.data; the shop's
    // own copies beside them stay.
    const QStringList left = {QStringLiteral("cfg.data.wftmp-Killed"), QStringLiteral("muban.db.wftmp-Killed")};
    const QStringList kept = {QStringLiteral("cfg.data.backup"), QStringLiteral("muban.db.bak")};
    for (const QString& name : left + kept) {
        QFile f(dir_->file(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("half");
    }
    // Sets the stale-file clock past kStaleAfterSeconds plus a minute, so the temporaries written
    // just now count as stale during the save. The clock is cleared once the save is done.
    const qint64 later = QDateTime::currentSecsSinceEpoch() + kStaleAfterSeconds + 60;
    set_stale_file_clock([later] { return later; });
    test::ScriptedDialogs dialogs;
    dialogs.answer(Answer::ok);
    auto w = start();  // no template yet: the default one
    dialogs.verify_done();
    save(*w);
    set_stale_file_clock(nullptr);
    // Only names containing wftmp are removed; the .backup and .bak copies stay. No wftmp entry
    // remains, hidden ones included.
    for (const QString& name : left)
        QVERIFY2(!QFile::exists(dir_->file(name)), qPrintable(name));
    for (const QString& name : kept)
        QVERIFY2(QFile::exists(dir_->file(name)), qPrintable(name));
    QCOMPARE(QDir(dir_->path()).entryList({QStringLiteral("*wftmp*")}, QDir::AllEntries | QDir::Hidden),
             QStringList());
    QCOMPARE(ini_read_string(cfg(), QStringLiteral("SET"), QStringLiteral("muban")), template_file(*dir_));
}

void TemplateSaveTest::template_saved_but_its_path_not_recorded_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("cause");
    QTest::newRow("a folder named cfg.data") << "folder" << "这个名字已被一个文件夹占用。";
    QTest::newRow("cfg.data over 1 MB") << "large" << "文件超过1MB，不是有效的设置文件。";
}

void TemplateSaveTest::template_saved_but_its_path_not_recorded()
{
    QFETCH(QString, what);
    QFETCH(QString, cause);
    // cfg.data is made unusable either by a folder of that name or by a file over 1 MB: a section
    // line followed by 1,048,576 bytes of comment.
    if (what == QLatin1String("folder")) {
        QVERIFY(QDir().mkdir(cfg()));
    } else {
        QFile f(cfg());
        QVERIFY(f.open(QIODevice::WriteOnly));
        QVERIFY(f.write(QByteArray("[SET]\r\n;") + QByteArray(1024 * 1024, 'x')) > 1024 * 1024);
    }
    const QByteArray old_cfg = file_bytes(cfg());
    test::ScriptedDialogs dialogs;
    dialogs.answer(Answer::ok);  // no template yet: the default one
    auto w = start();
    dialogs.verify_done();
    dialogs.answer(Answer::ok);
    QTest::mouseClick(w->ui()->按钮2, Qt::LeftButton);
    QCOMPARE(dialogs.boxes().size(), 2);
    const auto& box = dialogs.box(1);
    // Not a success: the template is there, but the main program may not take it.
    QCOMPARE(box.title, QStringLiteral("保存失败"));
    // The template is written but cfg.data is not, so a warning titled 保存失败 gives the cause.
    // cfg.data keeps its bytes, and no temporaries are left.
    QCOMPARE(box.icon, Icon::warning);
    QCOMPARE(box.text, QStringLiteral("模板已保存到") + QDir::toNativeSeparators(template_file(*dir_)) +
                           QStringLiteral("，但cfg.data无法写入，维修开单程序可能不会使用这个模板。\r\n") + cause);
    QCOMPARE(file_bytes(template_file(*dir_)), encode_template(default_template(), template_password()));
    QCOMPARE(file_bytes(cfg()), old_cfg);
    QCOMPARE(QDir(dir_->path()).entryList({QStringLiteral("*wftmp*")}, QDir::AllEntries | QDir::Hidden),
             QStringList());
}

void TemplateSaveTest::default_template_is_saved_only_when_asked()
{
    QVERIFY(write_template_file(template_file(*dir_), default_template(), template_password()));
    auto w = start();
    go(*w, 9, 1);
    w->ui()->文本内容编辑框1->setText(QStringLiteral("承修单位"));
    save(*w);
    const QByteArray saved = file_bytes(template_file(*dir_));

    // Loading the default template changes only the window. The saved file keeps 承修单位 after the
    // window closes, and a new window reads it back.
    w->ui()->载入默认模板->trigger();
    QCOMPARE(w->data_source().snapshot(), default_template());
    QCOMPARE(std::pair(w->ui()->表格1->current_row(), w->ui()->表格1->current_column()), std::pair(1, 1));
    w.reset();
    QCOMPARE(file_bytes(template_file(*dir_)), saved);

    w = start();
    QCOMPARE(w->data_source().text(9, 1), QStringLiteral("承修单位"));
}

void TemplateSaveTest::preview_without_receiver()
{
    // Removing the server name ensures no receiver is listening.
    QLocalServer::removeServer(kPreviewReceiverName);
    QVERIFY(write_template_file(template_file(*dir_), default_template(), template_password()));
    test::ScriptedDialogs dialogs;
    auto w = start();
    go(*w, 2, 1);
    w->ui()->文本内容编辑框1->setText(QStringLiteral("预览"));

    // The preview click shows two boxes: the reminder that a preview needs a save, then an error
    // that the main program is not open.
    dialogs.expect(QStringLiteral("预览满意后，需要保存才能生效。"));
    dialogs.expect(QStringLiteral("需要打开维修开单程序才能预览效果！"));
    QTest::mouseClick(w->ui()->按钮1, Qt::LeftButton);
    QCOMPARE(dialogs.boxes().size(), 2);
    QCOMPARE(dialogs.box(0).title, QStringLiteral("提示"));
    QCOMPARE(dialogs.box(1).title, QStringLiteral("错误"));
    QCOMPARE(dialogs.box(1).icon, Icon::information);

    // The preview file holds the unsaved grid; the template file does not.
    const TemplateFileResult preview = read_template_file(w->preview_temp_path(), credential_key());
    QVERIFY(preview.ok());
    QCOMPARE(preview.snapshot, w->data_source().snapshot());
    QCOMPARE(file_bytes(template_file(*dir_)), encode_template(default_template(), template_password()));
}

void TemplateSaveTest::preview_with_receiver()
{
    QVERIFY(write_template_file(template_file(*dir_), default_template(), template_password()));
    test::ScriptedDialogs dialogs;
    auto w = start();
    // Started after the window, it answers 77 to the first line it receives.
    Receiver receiver(77);
    dialogs.expect(QStringLiteral("预览满意后，需要保存才能生效。"));
    QTest::mouseClick(w->ui()->按钮1, Qt::LeftButton);
    QCOMPARE(dialogs.boxes().size(), 1);
    const QStringList lines = receiver.lines();
    // Three lines arrive: one carrying the window id, then WM_SETTEXT with the received answer and
    // the preview path, then a final line.
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines[0], QStringLiteral("0x440 1 %1").arg(w->winId()));
    QCOMPARE(lines[1], QStringLiteral("WM_SETTEXT 77 ") + w->preview_temp_path());
    QCOMPARE(lines[2], QStringLiteral("0x440 2 0"));
    QLocalServer::removeServer(kPreviewReceiverName);
}

void TemplateSaveTest::preview_file_not_written()
{
    QVERIFY(write_template_file(template_file(*dir_), default_template(), template_password()));
    test::ScriptedDialogs dialogs;
    auto w = start();
    // A folder where the preview file should go: the write fails.
    const QString path = w->preview_temp_path();
    // The temporary file is replaced by a folder at the same path, so writing the preview fails
    // and an error box names that path.
    QVERIFY(QFile::remove(path));
    QVERIFY(QDir().mkpath(path));
    Receiver receiver(77);
    dialogs.expect(QStringLiteral("预览满意后，需要保存才能生效。"));
    dialogs.answer(Answer::ok);
    QTest::mouseClick(w->ui()->按钮1, Qt::LeftButton);
    QCOMPARE(dialogs.boxes().size(), 2);
    QCOMPARE(dialogs.box(1).title, QStringLiteral("错误"));
    QVERIFY2(dialogs.box(1).text.contains(QDir::toNativeSeparators(path)), qPrintable(dialogs.box(1).text));
    QVERIFY(QFileInfo(path).isDir());
    // No receiver is asked to show a file that does not hold this grid.
    QLocalSocket probe;
    probe.connectToServer(kPreviewReceiverName);
    QVERIFY(probe.waitForConnected(2000));
    probe.disconnectFromServer();
    QCOMPARE(receiver.lines(), QStringList());
    QDir(path).removeRecursively();
    QLocalServer::removeServer(kPreviewReceiverName);
}

QTEST_MAIN(TemplateSaveTest)
#include "qtest_template_save.moc"
