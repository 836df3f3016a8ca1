#include "app/shell/list_page.h"

#include "platform/grid/data_grid.h"
#include "platform/text/text.h"

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QPalette>

namespace wf {

namespace {

const char* const kTag = "tag";
const QColor kLinkColour(0, 0, 255);
const QColor kLinkDisabledColour(128, 128, 128);
const QColor kHeaderColour(216, 226, 226);

}  // namespace

void setup_list_grid(DataGrid* grid, const QStringList& titles, const QString& section,
                     const QList<int>& widths)
{
    grid->set_editable(false);
    grid->setSelectionMode(QAbstractItemView::NoSelection);
    grid->set_row_height(28);

    // "微软雅黑" with a character cell 20 pixels high, about 15 pixels to the em. Where it is
    // not installed the CJK font we ship stands in for it, Latin letters and digits included:
    // the general fallback takes a wider Latin font, and an 11-digit phone number would no
    // longer fit its column. The grid's font serves the rows added later.
    QFont font;
    font.setFamilies({QStringLiteral("微软雅黑"), QStringLiteral("WenQuanYi Micro Hei")});
    font.setPixelSize(15);
    grid->setFont(font);

    grid->set_col_count(int(titles.size()));
    for (int r = 0; r < grid->row_count(); ++r)
        for (int c = 0; c < grid->col_count(); ++c)
            grid->set_cell_font(r, c, font);
    for (int c = 0; c < titles.size(); ++c) {
        grid->set_text(0, c, titles[c]);
        grid->set_background(0, c, kHeaderColour);
    }
    grid->load_column_widths(section, widths);
}

void clear_list_rows(DataGrid* grid)
{
    for (int r = 1; r < grid->row_count(); ++r)
        for (int c = 0; c < grid->col_count(); ++c)
            grid->set_text(r, c, QString());
    grid->viewport()->update();
}

QString page_tag(const QLabel* label) { return label->property(kTag).toString(); }

void set_page_tag(QLabel* label, int value) { label->setProperty(kTag, QString::number(value)); }

void set_page_link_enabled(QLabel* link, bool enabled)
{
    link->setEnabled(enabled);
    QPalette palette = link->palette();
    palette.setColor(QPalette::All, QPalette::WindowText, enabled ? kLinkColour : kLinkDisabledColour);
    link->setPalette(palette);
}

void show_page_links(QLabel* current_page, const QLabel* pages, QLabel* page_text, QLabel* previous,
                     QLabel* next, int page)
{
    set_page_tag(current_page, page);
    const int count = text_to_int(page_tag(pages));
    page_text->setText(QStringLiteral("第%1页/共%2页").arg(page).arg(page_tag(pages)));
    set_page_link_enabled(next, page < count);
    set_page_link_enabled(previous, page != 1);
}

}  // namespace wf
