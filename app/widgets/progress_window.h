#pragma once
// ProgressWindow: a small window without caption that tells what an export is doing while the
// mask covers the window that started it. Opened modeless over its owner.
#include <QDialog>
#include <QElapsedTimer>

#include <memory>

namespace Ui {
class ProgressWindow;
}

namespace wf {

class ProgressWindow : public QDialog {
    Q_OBJECT
public:
    explicit ProgressWindow(QWidget* owner);
    ~ProgressWindow() override;

    Ui::ProgressWindow* ui() const { return ui_.get(); }

    // Shows the window modeless, centred over its owner's window.
    void open_modeless();
    // Puts the text into 标签1 and shows it at once, at most every few hundredths of a second
    // while rows are counted, so the count does not slow the export down.
    void set_loading_text(const QString& text);

signals:
    void loading_text_changed(const QString& text);

private:
    std::unique_ptr<Ui::ProgressWindow> ui_;
    QElapsedTimer last_paint_;
};

}  // namespace wf
