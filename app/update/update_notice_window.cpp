#include "app/update/update_notice_window.h"

#include "ui_UpdateNoticeWindow.h"

#include "app/shell/app_state.h"
#include "app/shell/clock.h"
#include "platform/text/text.h"

#include <QPushButton>
#include <QSettings>

namespace wf {

UpdateNoticeWindow::UpdateNoticeWindow(QWidget* owner)
    : QDialog(owner), ui_(std::make_unique<Ui::UpdateNoticeWindow>())
{
    ui_->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    connect(ui_->按钮1, &QPushButton::clicked, this, &UpdateNoticeWindow::close_update_notice);
    init_update_notice();
}

UpdateNoticeWindow::~UpdateNoticeWindow() = default;

void UpdateNoticeWindow::init_update_notice()
{
    QString text = app_state().update_notice_text;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    ui_->超级编辑框1->setPlainText(text);
    QSettings registry(QStringLiteral("plenko"), QStringLiteral("tip"));
    registry.setValue(QStringLiteral("date"), format_datetime_text(shell_now()));
}

void UpdateNoticeWindow::close_update_notice()
{
    QSettings registry(QStringLiteral("plenko"), QStringLiteral("tip"));
    registry.setValue(QStringLiteral("tip"),
                      ui_->选择框1->isChecked() ? QStringLiteral("no") : QStringLiteral("yes"));
    accept();
}

}  // namespace wf
