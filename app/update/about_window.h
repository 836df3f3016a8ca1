#pragma once
// AboutWindow ("关于本软件"): the product, its version and the link "检测升级", which runs the
// update check and answers "已经是最新版" when the server names nothing newer, or says that the
// check failed and why.
#include <QDialog>

#include <memory>

namespace Ui {
class AboutWindow;
}

namespace wf {

// Registers the window as what the main window's "关于" opens (modal, owned by the main window).
void register_about_window();

// The content of the about text, as the hypertext box is given it.
QString build_about_text();

class AboutWindow : public QDialog {
    Q_OBJECT
public:
    explicit AboutWindow(QWidget* owner = nullptr);
    ~AboutWindow() override;

    Ui::AboutWindow* ui() const { return ui_.get(); }
    // A link of the hypertext box: "检测升级" checks for a newer version (under a busy cursor),
    // any other text does nothing.
    void on_about_link(const QString& link);

private:
    void open_link(const QString& target);

    std::unique_ptr<Ui::AboutWindow> ui_;
};

}  // namespace wf
