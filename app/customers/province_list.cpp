/*
 * Offers province abbreviations for a plate box. build_province_table splits kProvinces at its
 * commas and pairs each character with its pinyin initial. fill_province_list refills a list box
 * from that table, filtered by key prefix. ProvincePicker ties a box to its list: eventFilter and
 * the box's text changes show, move or take the suggestions. selecting_ marks changes made by the
 * program so that currentRowChanged does not count them as the user's pick.
 */
#include "app/customers/province_list.h"

#include "platform/text/text.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QStringList>

namespace wf {

namespace {

const char16_t kProvinces[] =
    u"京,津,冀,晋,蒙,辽,吉,黑,沪,苏,浙,皖,闽,赣,鲁,豫,鄂,湘,粤,桂,琼,渝,川,黔,滇,藏,陕,甘,青,宁,新,台,港,澳";

// The one character whose everyday reading on plates is not its first one.
const QChar kSecondReading = QChar(u'藏');

}  // namespace

QVector<ProvinceEntry> build_province_table()
{
    QVector<ProvinceEntry> table;
    const QStringList parts = QString::fromUtf16(kProvinces).split(QLatin1Char(','));
    table.reserve(parts.size());
    for (const QString& part : parts) {
        // Only kSecondReading uses reading 2; every other entry takes reading 1.
        const int reading = part == QString(kSecondReading) ? 2 : 1;
        table.append({part, pinyin_initial(part.at(0), reading)});
    }
    return table;
}

void fill_province_list(const QString& filter, int filter_switch, QListWidget* list)
{
    const QVector<ProvinceEntry> table = build_province_table();
    list->clear();
    for (const ProvinceEntry& entry : table) {
        // With filter_switch 0 the filter is ignored and every entry is listed.
        if (filter_switch == 0 || entry.key.startsWith(filter, Qt::CaseSensitive))
            list->addItem(entry.abbreviation);
    }
}

ProvincePicker::ProvincePicker(QLineEdit* box, QListWidget* list, QWidget* surface)
    : QObject(box), box_(box), list_(list), surface_(surface)
{
    // The list takes the focus only from a click, never from Tab: it is a pop-up, not a field.
    list_->setFocusPolicy(Qt::ClickFocus);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);

    box_->installEventFilter(this);
    if (surface_) surface_->installEventFilter(this);

    connect(box_, &QLineEdit::textChanged, this, &ProvincePicker::on_text_changed);
    connect(list_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!selecting_) take_item(row);
    });
    // A press on the item that is already selected changes no row but is still a choice.
    connect(list_, &QListWidget::itemPressed, this,
            [this](QListWidgetItem* item) { take_item(list_->row(item)); });
}

void ProvincePicker::on_text_changed(const QString& text)
{
    // An ASCII letter counts as 1 GBK byte and a Chinese character as 2. So one typed letter takes
    // the first branch, and a chosen abbreviation takes the second.
    const int bytes = gbk_length(text);
    if (bytes == 1) {
        const char16_t c = text.at(0).unicode();
        // Upper case is folded, so typing J filters with j.
        const char16_t lower = (c >= u'A' && c <= u'Z') ? char16_t(c - u'A' + u'a') : c;
        if (lower >= u'a' && lower <= u'z') {
            show_list(QString(QChar(lower)), 1);
            select_row(0);
        }
    } else if (bytes > 1) {
        list_->hide();
    }
}

void ProvincePicker::show_list(const QString& filter, int filter_switch)
{
    // Clearing and refilling the list changes its current row; selecting_ stops that from being
    // taken as a choice.
    selecting_ = true;
    fill_province_list(filter, filter_switch, list_);
    selecting_ = false;
    list_->show();
    list_->raise();
}

void ProvincePicker::select_row(int row)
{
    // Rows outside the list are ignored, including any row of an empty list.
    if (row < 0 || row >= list_->count()) return;
    selecting_ = true;
    list_->setCurrentRow(row);
    selecting_ = false;
}

void ProvincePicker::take_item(int row)
{
    // Only a visible list offers a choice; the second signal of one click finds it hidden.
    if (row < 0 || row >= list_->count() || !list_->isVisible()) return;
    const QString text = list_->item(row)->text();
    // setText fires on_text_changed, where the two-byte abbreviation also hides the list.
    box_->setText(text);
    list_->hide();
    box_->setFocus(Qt::OtherFocusReason);
    box_->setCursorPosition(text.size());
}

bool ProvincePicker::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == box_) {
        switch (event->type()) {
        case QEvent::KeyPress: {
            auto* key = static_cast<QKeyEvent*>(event);
            // Returning true swallows the space, even when nothing is taken.
            if (key->text() == QLatin1String(" ")) {
                // A space is never part of a plate typed here; it takes the suggestion.
                const int row = list_->currentRow();
                if (list_->isVisible() && row != -1) {
                    const QString text = list_->item(row)->text();
                    box_->setText(text);
                    box_->setCursorPosition(text.size());
                }
                return true;
            }
            if (key->key() == Qt::Key_Backspace) {
                // For example, with the text j, backspace lists all 34 entries and then deletes
                // the letter.
                if (gbk_length(box_->text()) == 1) show_list(QString(), 0);
                return false;  // the backspace still deletes
            }
            if (list_->isVisible()) {
                const int row = list_->currentRow();
                // With no current row (-1), Down selects row 0. Up stops at row 0, and Down stops
                // at the last row.
                if (key->key() == Qt::Key_Down && row < list_->count() - 1)
                    select_row(row + 1);
                else if (key->key() == Qt::Key_Up && row > 0)
                    select_row(row - 1);
            }
            return false;
        }
        case QEvent::MouseButtonDblClick:
            if (list_on_double_click_) show_list(QString(), 0);
            return false;
        case QEvent::FocusOut:
            // A click on the list gives it the focus (ClickFocus), so the list stays up for that
            // click's choice.
            if (QApplication::focusWidget() != list_) list_->hide();
            return false;
        default:
            return false;
        }
    }
    if (watched == surface_ && event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // When the surface takes the focus the box loses it, and the FocusOut case hides the list.
        if (mouse->button() == Qt::LeftButton) surface_->setFocus(Qt::MouseFocusReason);
    }
    return false;
}

}  // namespace wf
