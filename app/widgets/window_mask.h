#pragma once
// The window mask: while an export runs, the window that started it is covered by a child widget
// over the whole of its top-level window, showing a blurred and slightly darkened picture of
// what was there. The picture is taken once, when the mask opens; the mask swallows the mouse
// and the keyboard meant for that window (its other windows, such as the progress window and
// message boxes, stay usable), follows the window's size and goes with the window.
#include <QImage>
#include <QPointer>
#include <QWidget>

namespace wf {

class WindowMask : public QWidget {
    Q_OBJECT
public:
    // The masked window (a top-level window) becomes the mask's parent; alpha 0..255.
    WindowMask(QWidget* masked, int alpha, bool blurred);
    ~WindowMask() override;

    // The picture the mask shows, as taken, blurred and darkened at creation.
    const QImage& snapshot() const { return snapshot_; }
    void position_mask();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void take_mask_snapshot(int alpha, bool blurred);
    bool is_masked_input(QObject* receiver, QEvent* event) const;

    QImage snapshot_;
};

// Covers target's top-level window with a blurred mask darkened by alpha (clamped to 0..255;
// 50 keeps about 80 % of the brightness). A mask already on that window is removed first.
// Null when target is null.
WindowMask* open_window_mask(QWidget* target, int alpha = 50);
WindowMask* create_window_mask(QWidget* target, int alpha, bool blurred);
// Without a mask: removes every mask opened (app_state().window_mask_list) and empties the list.
// With one: takes it out of the list and removes it. A mask that is already gone is skipped.
void close_window_masks(QWidget* mask = nullptr);
void destroy_window_mask(QWidget* mask);

// The picture reduced to 1 / (2 * factor) of its size and enlarged again with smooth
// (bilinear) scaling; a factor below 1 counts as 2. Null when the reduced picture would be empty.
QImage blur_image(const QImage& image, int factor);

}  // namespace wf
