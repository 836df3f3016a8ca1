#pragma once
// TemplateDesignerWindow ("打印stencora"): the print template as a grid (表格1 showing the data
// source 数据源1) under a panel that edits the current cell: its text or placeholder, font,
// font height, alignment, bold/italic/underline/strikeout and its row's height; the zoom of the
// view; the column widths. Saving writes the template file the main program prints from;
// "载入默认模板" puts back the template the program ships with; "预览效果" asks a receiver to
// preview the current grid.
#include <QMainWindow>
#include <QString>

#include <memory>

namespace Ui {
class TemplateDesignerWindow;
}

namespace wf {

class ReportGrid;

// The program's entry: the window, the event loop, exit code 0.
int designer_main(int argc, char** argv);

class TemplateDesignerWindow : public QMainWindow {
    Q_OBJECT
public:
    // Runs init_designer: reads the template file named by cfg.data (or loads the default
    // template, after saying why).
    explicit TemplateDesignerWindow(QWidget* parent = nullptr);
    ~TemplateDesignerWindow() override;

    Ui::TemplateDesignerWindow* ui() const { return ui_.get(); }
    ReportGrid& data_source() const { return *数据源1; }
    const QString& template_path() const { return template_path_; }
    const QString& preview_temp_path() const { return preview_temp_path_; }

    // False for (1,1), (1,11) and every cell of the last row: printing fills them.
    bool is_cell_editable(int row, int column) const;
    void show_cell_attributes();

    void save_template();
    void load_default_template();
    void preview_template();
    void open_column_width_dialog();
    void open_template_help();
    void exit_designer();
    void apply_zoom(int position);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void init_designer();
    void layout_designer_window();
    // The current cell when it is inside the grid and editable.
    bool editable_current_cell(int& row, int& column) const;
    void apply_cell_text(const QString& text);
    void apply_placeholder(int index);
    void apply_font_size(const QString& text);
    void apply_row_height(const QString& text);
    void apply_font_name(int index);
    void apply_alignment(int index);
    void toggle_cell_style(int button);
    // Puts a template into the grid with the current cell on (1,1).
    void show_template();
    QWidget* message_owner();

    std::unique_ptr<Ui::TemplateDesignerWindow> ui_;
    ReportGrid* 数据源1;
    QString template_path_;
    QString preview_temp_path_;
    bool showing_ = false;  // the panel is being filled from the cell, not edited by the user
};

}  // namespace wf
