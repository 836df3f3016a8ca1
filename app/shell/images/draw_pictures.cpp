// Draws the shell's pictures (button and toolbar pictures, window icon) into this folder.
// Not part of the build; to redraw:
//   g++ -std=c++20 -fPIC draw_pictures.cpp $(pkg-config --cflags --libs Qt6Gui) -o /tmp/draw_pictures
//   QT_QPA_PLATFORM=offscreen /tmp/draw_pictures app/shell/images
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace {

// Palette shared by all pictures.
const QColor kBlue(41, 98, 180);
const QColor kLightBlue(214, 228, 248);
const QColor kGreen(46, 160, 90);
const QColor kOrange(232, 140, 40);
const QColor kGrey(90, 96, 110);

// Square premultiplied ARGB image cleared to transparent, so that the pixels no picture paints
// stay see-through in the PNG. 48 px by default; the window icon uses 64.
QImage canvas(int size = 48)
{
    QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    return img;
}

// Each picture calls this right after it opens its QPainter, so all of them are drawn antialiased.
void begin(QPainter& p) { p.setRenderHint(QPainter::Antialiasing); }

// Green disc with a white rim and a white plus. Each arm reaches r/2 from c, so with r = 9 the
// plus is 9 px across.
void plus_badge(QPainter& p, QPointF c, qreal r = 9)
{
    p.setPen(QPen(Qt::white, 2));
    p.setBrush(kGreen);
    p.drawEllipse(c, r, r);
    p.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(c.x() - r / 2, c.y()), QPointF(c.x() + r / 2, c.y()));
    p.drawLine(QPointF(c.x(), c.y() - r / 2), QPointF(c.x(), c.y() + r / 2));
}

// Page outline with four text lines, 7 px apart and starting 9 px below the top. For r.top() = 4
// they lie at y 13, 20, 27 and 34. The last line ends 8 px short.
void document(QPainter& p, QRectF r)
{
    p.setPen(QPen(kBlue, 2));
    p.setBrush(Qt::white);
    p.drawRoundedRect(r, 3, 3);
    p.setPen(QPen(kLightBlue.darker(130), 2, Qt::SolidLine, Qt::RoundCap));
    for (int i = 0; i < 4; ++i) {
        const qreal y = r.top() + 9 + i * 7;
        p.drawLine(QPointF(r.left() + 6, y), QPointF(r.right() - 6 - (i == 3 ? 8 : 0), y));
    }
}

// Head disc of radius 7*scale over a dome body. The path goes from the rect's bottom-left corner
// to the arc's start, sweeps -180 degrees over the top to the right side, and closes along the
// bottom. The body starts 9*scale below the head's centre, which leaves a 2*scale gap under the
// head.
void person(QPainter& p, QPointF head, qreal scale, QColor colour)
{
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawEllipse(head, 7 * scale, 7 * scale);
    QPainterPath body;
    const QRectF shoulders(head.x() - 13 * scale, head.y() + 9 * scale, 26 * scale, 24 * scale);
    body.moveTo(shoulders.left(), shoulders.bottom());
    body.arcTo(shoulders, 180, -180);
    body.closeSubpath();
    p.drawPath(body);
}

// The badge centre (36, 36) sits just inside the page's right edge at x 37, so the badge overlaps
// the corner.
QImage order_new()
{
    QImage img = canvas();
    QPainter p(&img);
    begin(p);
    document(p, QRectF(7, 4, 30, 38));
    plus_badge(p, QPointF(36, 36));
    return img;
}

// Clipboard with an orange clip. The clip spans y 3 to 11, so it overlaps the board's top edge at
// 7. Three rows, at y 19, 27 and 35, each hold a green tick and a line.
QImage order_list()
{
    QImage img = canvas();
    QPainter p(&img);
    begin(p);
    p.setPen(QPen(kBlue, 2));
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(8, 7, 32, 37), 3, 3);
    p.setBrush(kOrange);
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(17, 3, 14, 8), 2, 2);
    for (int i = 0; i < 3; ++i) {
        const qreal y = 19 + i * 8;
        // The pen is set again on every row because the tick and the line use different pens.
        p.setPen(QPen(kGreen, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF({QPointF(13, y), QPointF(15.5, y + 2.5), QPointF(19.5, y - 2.5)}));
        p.setPen(QPen(kLightBlue.darker(130), 2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(23, y), QPointF(35, y));
    }
    return img;
}

QImage customer_add()
{
    QImage img = canvas();
    QPainter p(&img);
    begin(p);
    person(p, QPointF(21, 14), 1.15, kBlue);
    plus_badge(p, QPointF(37, 36));
    return img;
}

QImage customer_list()
{
    QImage img = canvas();
    QPainter p(&img);
    begin(p);
    // The back figure is drawn first so that the front one covers it.
    person(p, QPointF(31, 15), 0.95, kLightBlue.darker(140));
    person(p, QPointF(19, 17), 1.1, kBlue);
    return img;
}

// Grid sheet with three horizontal rules 9 px apart (y 15, 24, 33) and one column rule 11 px in.
// An orange arrow pointing right runs out past the sheet's edge.
QImage customer_export()
{
    QImage img = canvas();
    QPainter p(&img);
    begin(p);
    const QRectF sheet(5, 6, 30, 36);
    p.setPen(QPen(kGreen.darker(115), 2));
    p.setBrush(Qt::white);
    p.drawRoundedRect(sheet, 3, 3);
    p.setPen(QPen(kGreen, 1.5));
    for (int i = 1; i < 4; ++i)
        p.drawLine(QPointF(sheet.left(), sheet.top() + i * 9), QPointF(sheet.right(), sheet.top() + i * 9));
    p.drawLine(QPointF(sheet.left() + 11, sheet.top()), QPointF(sheet.left() + 11, sheet.bottom()));
    p.setPen(QPen(kOrange, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(QPointF(26, 30), QPointF(42, 30));
    p.drawPolyline(QPolygonF({QPointF(36, 24), QPointF(43, 30), QPointF(36, 36)}));
    return img;
}

QImage charge_items()
{
    QImage img = canvas();
    QPainter p(&img);
    begin(p);
    // Price tag with rounded corners: straight edges joined by quadTo curves, closed back at (6,
    // 22).
    QPainterPath tag;
    tag.moveTo(6, 22);
    tag.lineTo(22, 6);
    tag.lineTo(40, 6);
    tag.quadTo(42, 6, 42, 8);
    tag.lineTo(42, 26);
    tag.lineTo(26, 42);
    tag.quadTo(24, 44, 22, 42);
    tag.lineTo(6, 26);
    tag.quadTo(4, 24, 6, 22);
    p.setPen(QPen(kOrange.darker(115), 2));
    p.setBrush(kOrange);
    p.drawPath(tag);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(34, 14), 3.5, 3.5);
    QFont f("DejaVu Sans");
    f.setPixelSize(17);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRectF(10, 16, 24, 20), Qt::AlignCenter, QString::fromUtf8("\xc2\xa5"));  // yen sign
    return img;
}

// Two axes, then three bars 11 px apart. Each bar is heights[i] tall and ends at y 40, just above
// the axis at 42.
QImage statistics()
{
    QImage img = canvas();
    QPainter p(&img);
    begin(p);
    p.setPen(QPen(kGrey, 2.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(6, 42), QPointF(43, 42));
    p.drawLine(QPointF(6, 42), QPointF(6, 5));
    const QColor colours[3] = {kBlue, kGreen, kOrange};
    const qreal heights[3] = {16, 26, 34};
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 3; ++i) {
        p.setBrush(colours[i]);
        p.drawRoundedRect(QRectF(11 + i * 11, 40 - heights[i], 8, heights[i]), 1.5, 1.5);
    }
    return img;
}

QImage home()
{
    QImage img = canvas();
    QPainter p(&img);
    begin(p);
    p.setPen(QPen(kBlue, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    // Roof drawn with the blue pen. The wall below keeps that pen, and the door is filled without
    // an outline.
    p.drawPolyline(QPolygonF({QPointF(5, 24), QPointF(24, 7), QPointF(43, 24)}));
    p.setBrush(kLightBlue);
    p.drawRect(QRectF(11, 22, 26, 20));
    p.setBrush(kOrange);
    p.setPen(Qt::NoPen);
    p.drawRect(QRectF(20, 29, 8, 13));
    return img;
}

QImage settings()
{
    QImage img = canvas();
    QPainter p(&img);
    begin(p);
    // 32 points, 4 per tooth, each a quarter of a tooth's angle apart and shifted back by that
    // quarter. Points 1 and 2 of each four lie on radius 20 and points 0 and 3 on radius 15. For
    // tooth 0 the angles are -π/16 (15), 0 (20), π/16 (20) and π/8 (15).
    QPainterPath gear;
    const QPointF c(24, 24);
    const int teeth = 8;
    for (int i = 0; i < teeth * 4; ++i) {
        const qreal a = (i / 4.0) * 2 * M_PI / teeth;
        const qreal r = (i % 4 == 1 || i % 4 == 2) ? 20 : 15;
        const QPointF pt(c.x() + r * qCos(a - M_PI / teeth / 2), c.y() + r * qSin(a - M_PI / teeth / 2));
        if (i == 0)
            gear.moveTo(pt);
        else
            gear.lineTo(pt);
    }
    gear.closeSubpath();
    QPainterPath hole;
    hole.addEllipse(c, 6.5, 6.5);
    p.setPen(Qt::NoPen);
    p.setBrush(kGrey);
    // Subtracting the hole leaves the centre transparent instead of painting it over.
    p.drawPath(gear.subtracted(hole));
    return img;
}

// White dot and stem of an "i" on a blue disc.
QImage about()
{
    QImage img = canvas();
    QPainter p(&img);
    begin(p);
    p.setPen(Qt::NoPen);
    p.setBrush(kBlue);
    p.drawEllipse(QPointF(24, 24), 19, 19);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(24, 14.5), 3, 3);
    p.drawRoundedRect(QRectF(21, 20.5, 6, 16), 2, 2);
    return img;
}

QImage app_icon()
{
    QImage img = canvas(64);
    QPainter p(&img);
    begin(p);
    p.setPen(Qt::NoPen);
    p.setBrush(kBlue);
    p.drawRoundedRect(QRectF(2, 2, 60, 60), 12, 12);
    // A wrench across the square.
    p.translate(32, 32);
    p.rotate(-45);
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(-4.5, -6, 9, 30), 4, 4);
    QPainterPath head;
    head.addEllipse(QPointF(0, -14), 12, 12);
    QPainterPath jaw;
    // The cut is as wide as the handle (9 px) and takes the part of the head ring beyond its
    // centre, which opens the jaw.
    jaw.addRect(QRectF(-4.5, -28, 9, 14));
    p.drawPath(head.subtracted(jaw));
    return img;
}

}  // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    // Output folder from the first argument, else the current folder.
    const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    const struct {
        const char* name;
        QImage (*draw)();
    } pictures[] = {
        {"order_new", order_new},       {"order_list", order_list},   {"customer_add", customer_add},
        {"customer_list", customer_list}, {"customer_export", customer_export},
        {"charge_items", charge_items}, {"statistics", statistics},   {"home", home},
        {"settings", settings},         {"about", about},             {"app_icon", app_icon},
    };
    for (const auto& pic : pictures) {
        // The format follows the .png suffix. The first failed save ends the run with status 1,
        // and files already written stay.
        if (!pic.draw().save(dir + "/" + pic.name + ".png"))
            return 1;
    }
    return 0;
}
