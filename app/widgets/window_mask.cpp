#include "app/widgets/window_mask.h"

#include "app/shell/app_state.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>

namespace wf {

QImage blur_image(const QImage& image, int factor)
{
    if (factor < 1)
        factor = 2;
    const int divisor = 2 * factor;
    const int w = image.width(), h = image.height();
    if (w / divisor == 0 || h / divisor == 0)
        return QImage();
    const QImage small = image.scaled(w / divisor, h / divisor, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QImage blurred = small.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    blurred.setDevicePixelRatio(image.devicePixelRatio());
    return blurred;
}

WindowMask::WindowMask(QWidget* masked, int alpha, bool blurred) : QWidget(masked)
{
    setObjectName(QStringLiteral("WindowMask"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
    hide();  // hidden until the picture is taken, so the picture shows the window itself
    position_mask();
    take_mask_snapshot(alpha, blurred);
    masked->installEventFilter(this);
    qApp->installEventFilter(this);
}

WindowMask::~WindowMask() = default;

void WindowMask::position_mask()
{
    if (QWidget* base = parentWidget())
        setGeometry(base->rect());
}

void WindowMask::take_mask_snapshot(int alpha, bool blurred)
{
    QWidget* base = parentWidget();
    if (!base)
        return;
    QImage picture = base->grab(base->rect()).toImage().convertToFormat(QImage::Format_RGB32);
    if (blurred) {
        QImage b = blur_image(picture, 2);
        // Where the reduced picture would be empty, a coarser reduction is tried.
        if (b.isNull())
            b = blur_image(picture, 3);
        if (!b.isNull())
            picture = b;
    }
    if (alpha > 0) {
        QPainter painter(&picture);
        painter.fillRect(QRect(QPoint(0, 0), picture.size()), QColor(0, 0, 0, alpha));
    }
    snapshot_ = picture;
}

void WindowMask::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Black where the window has grown since the picture was taken.
    painter.fillRect(rect(), Qt::black);
    painter.drawImage(QPoint(0, 0), snapshot_);
}

namespace {

bool is_input(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::TabletMove:
    case QEvent::InputMethod:
        return true;
    default:
        return false;
    }
}

}  // namespace

bool WindowMask::event(QEvent* event)
{
    // What reaches the mask stays there instead of going on to the window below.
    if (is_input(event->type())) {
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

bool WindowMask::is_masked_input(QObject* receiver, QEvent* event) const
{
    if (!isVisible() || !is_input(event->type()))
        return false;
    auto* widget = qobject_cast<QWidget*>(receiver);
    QWidget* base = parentWidget();
    // Only the masked window's own widgets: its other windows (the progress window, message
    // boxes) keep their input.
    return widget && base && widget != this && (widget == base || base->isAncestorOf(widget));
}

bool WindowMask::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget()) {
        if (event->type() == QEvent::Resize) {
            position_mask();
            raise();
        } else if (event->type() == QEvent::ChildAdded) {
            raise();  // a widget added later must not come up above the mask
        }
    }
    if (is_masked_input(watched, event)) {
        // Accepted, so a shortcut of the window does not fire either.
        event->accept();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

WindowMask* create_window_mask(QWidget* target, int alpha, bool blurred)
{
    if (!target)
        return nullptr;
    QWidget* masked = target->window();
    // One mask per window: a mask already there goes first.
    for (WindowMask* old : masked->findChildren<WindowMask*>(Qt::FindDirectChildrenOnly))
        destroy_window_mask(old);
    auto* mask = new WindowMask(masked, qBound(0, alpha, 255), blurred);
    mask->raise();
    // Shown without taking the activation or the keyboard focus.
    mask->setAttribute(Qt::WA_ShowWithoutActivating);
    mask->show();
    app_state().window_mask_list.append(mask);
    return mask;
}

WindowMask* open_window_mask(QWidget* target, int alpha) { return create_window_mask(target, alpha, true); }

void destroy_window_mask(QWidget* mask)
{
    delete qobject_cast<WindowMask*>(mask);
}

void close_window_masks(QWidget* mask)
{
    QList<QPointer<QWidget>>& list = app_state().window_mask_list;
    if (!mask) {
        const QList<QPointer<QWidget>> masks = list;
        list.clear();
        for (const QPointer<QWidget>& m : masks)
            destroy_window_mask(m);  // null when it went with its window
        return;
    }
    for (int i = 0; i < list.size(); ++i) {
        if (list[i] == mask) {
            list.removeAt(i);
            break;
        }
    }
    destroy_window_mask(mask);
}

}  // namespace wf
