#pragma once
// What the designer tests set up alike: a throwaway run directory (no database) holding a
// template file, and the designer window opened on it.
#include "common/default_template.h"
#include "common/stored_secret.h"
#include "common/template_file.h"
#include "designer/template_designer_window.h"
#include "platform/report/report_grid.h"
#include "platform/report/report_grid_view.h"
#include "tests/support/test_run_dir.h"
#include "ui_TemplateDesignerWindow.h"

#include <QFile>
#include <memory>

namespace designer_test {

// The run directory's muban.db, the path a shop without a cfg.data entry prints from.
inline QString template_file(const wf::test::TestRunDir& dir) { return dir.file(QStringLiteral("muban.db")); }

inline QByteArray file_bytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool write_bytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// The designer window, shown, on whatever the run directory holds (no message expected).
inline std::unique_ptr<wf::TemplateDesignerWindow> open_designer()
{
    auto w = std::make_unique<wf::TemplateDesignerWindow>();
    w->show();
    return w;
}

inline void go(wf::TemplateDesignerWindow& w, int row, int column)
{
    w.ui()->表格1->set_current_cell(row, column);
}

}  // namespace designer_test
