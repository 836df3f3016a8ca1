#include "app/shell/main_window.h"

#include "app/shell/app_state.h"
#include "app/shell/backup.h"
#include "app/shell/clock.h"
#include "platform/db/db.h"
#include "platform/ui/dialogs.h"
#include "app/shell/idle_watcher.h"
#include "app/shell/main_layout.h"
#include "app/shell/navigation.h"
#include "common/run_directory.h"
#include "app/shell/session.h"
#include "app/shell/shell_resources.h"
#include "app/shell/startup.h"
#include "ui_MainWindow.h"

#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QWindow>

namespace wf {

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent), ui_(std::make_unique<Ui::MainWindow>()),
      connection_(std::make_unique<Connection>())
{
    init_shell_resources();
    ui_->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    ui_->工具条1->toggleViewAction()->setEnabled(false);
    setContextMenuPolicy(Qt::NoContextMenu);  // no menu to hide the toolbar

    for (int i = 0; i < 3; ++i) {
        status_parts_[i] = new QLabel(this);
        status_parts_[i]->setObjectName(QStringLiteral("状态条1_%1").arg(i));
        status_parts_[i]->setMinimumWidth(i == 0 ? 70 : 120);
        ui_->状态条1->addWidget(status_parts_[i]);
    }
    set_status_text(0, QStringLiteral("当前账户："));

    const QList<QAction*> items = ui_->工具条1->actions();
    for (int i = 0; i < items.size(); ++i)
        connect(items[i], &QAction::triggered, this, [this, i] { on_main_toolbar(i); });

    // The picture buttons open their windows modal and without an owner; the export runs in
    // place and shows its boxes over this window.
    const struct {
        QToolButton* button;
        Destination dest;
        bool owned;
    } buttons[] = {
        {ui_->开单按钮, Destination::OrderEntry, false},
        {ui_->服务单管理按钮, Destination::OrderList, false},
        {ui_->添加客户按钮, Destination::CustomerAdd, false},
        {ui_->客户管理按钮, Destination::CustomerList, false},
        {ui_->资料导出按钮, Destination::CustomerExport, true},
        {ui_->价格管理按钮, Destination::ChargeItemList, false},
        {ui_->统计分析按钮, Destination::Statistics, false},
    };
    for (const auto& b : buttons) {
        const Destination dest = b.dest;
        const bool owned = b.owned;
        connect(b.button, &QToolButton::clicked, this,
                [this, dest, owned] { open_destination(dest, owned ? this : nullptr); });
    }

    ui_->centralwidget->installEventFilter(this);
    ui_->首页页面->installEventFilter(this);

    init_main_window();
    if (ended_)
        return;
    layout_main_window();
    backup_ = new BackgroundBackup(this);
    // A failed copy changes nothing, so a later idle report tries again, a minute on.
    connect(backup_, &BackgroundBackup::finished, this,
            [this](const QString& path, double t) { last_failed_backup_ = path.isEmpty() ? t : 0; });
    idle_watcher_ = new IdleWatcher([this](long long idle_ms) { auto_backup(idle_ms); }, this);
}

MainWindow::~MainWindow()
{
    // A copy still running is cancelled (and waited for) before the window's state goes.
    delete backup_;
    backup_ = nullptr;
    AppState& st = app_state();
    if (st.shared_connection == connection_.get())
        st.shared_connection = nullptr;
    connection_->close();
}

MainWindow* MainWindow::instance()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* main = qobject_cast<MainWindow*>(w); main && !main->ended_)
            return main;
    }
    return nullptr;
}

QAction* MainWindow::toolbar_item(int index) const
{
    const QList<QAction*> items = ui_->工具条1->actions();
    return index >= 0 && index < items.size() ? items[index] : nullptr;
}

QString MainWindow::status_text(int part) const
{
    return part >= 0 && part < 3 ? status_parts_[part]->text() : QString();
}

void MainWindow::set_status_text(int part, const QString& text)
{
    if (part >= 0 && part < 3)
        status_parts_[part]->setText(text);
}

void MainWindow::init_main_window()
{
    AppState& st = app_state();
    if (st.logged_in_user_id < 1) {
        ended_ = true;
        end_program(0);
        return;
    }

    // Fill the work area: left and top 0, right and bottom at the work area's right and bottom.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        work_area_ = main_window_rect(screen->availableGeometry());
        move(0, 0);
        resize(work_area_.size());
    }

    if (!connect_program_database(*connection_, ended_,
                                  {QStringLiteral("连接数据库失败！"), QStringLiteral("连接数据库失败！"),
                                   Icon::question}))
        return;
    st.shared_connection = connection_.get();

    load_logged_in_user(this);
    load_print_settings();
    load_settings(this);

    toolbar_item(0)->setChecked(true);
}

void MainWindow::layout_main_window()
{
    // The client area of the arithmetic is the toolbar and the central widget together.
    QWidget* central = ui_->centralwidget;
    const int toolbar_top = 0;
    const int toolbar_height = ui_->工具条1->height();
    const int central_offset = central->y() - ui_->工具条1->y();  // the central widget's top in it
    const QSize client(central->width(), central_offset + central->height());
    const MainLayout l = compute_main_layout(client, toolbar_top, toolbar_height, ui_->开单按钮->height());

    ui_->分组框1->setGeometry(l.group.translated(0, -central_offset));
    ui_->选择夹1->setGeometry(l.tabs);
    layout_home_page();

    for (QToolButton* b : {ui_->开单按钮, ui_->添加客户按钮, ui_->价格管理按钮, ui_->统计分析按钮})
        b->move(l.x, l.y);
    for (QToolButton* b : {ui_->服务单管理按钮, ui_->客户管理按钮})
        b->move(2 * l.x, l.y);
    ui_->资料导出按钮->move(3 * l.x, l.y);
}

void MainWindow::layout_home_page()
{
    // The tab control's client area is the page.
    const QSize page = ui_->首页页面->size();
    ui_->欢迎语标签->setGeometry(0, 20, page.width(), ui_->欢迎语标签->height());
    ui_->图片框1->setGeometry(0, ui_->欢迎语标签->height() + ui_->欢迎语标签->y() + 20, page.width(),
                            page.height());
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize) {
        if (watched == ui_->centralwidget)
            layout_main_window();
        else if (watched == ui_->首页页面)
            layout_home_page();
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (frame_watch_ || work_area_.isEmpty())
        return;
    // The window manager frames the window some time after it is shown, and only then are the
    // title bar and borders known; until that has happened (or for a short while, on a desktop
    // that adds no frame) the window looks for its frame and fits itself inside the work area.
    frame_watch_ = new QTimer(this);
    frame_watch_->setInterval(50);
    connect(frame_watch_, &QTimer::timeout, this, &MainWindow::check_frame);
    frame_watch_->start();
}

void MainWindow::set_frame_source(std::function<QMargins()> source)
{
    frame_source_ = std::move(source);
}

void MainWindow::check_frame()
{
    const QWindow* handle = windowHandle();
    const QMargins frame = frame_source_ ? frame_source_() : handle ? handle->frameMargins() : QMargins();
    if (!frame.isNull() && frame != fitted_frame_)
        fit_frame_to_work_area(frame);
    // A frame that the window manager changes right after framing (when it activates the
    // window) is caught as well; after two seconds the user's own moves are left alone.
    if (++frame_checks_ >= 40)
        frame_watch_->stop();
}

void MainWindow::fit_frame_to_work_area(const QMargins& frame)
{
    if (work_area_.isEmpty())
        return;
    fitted_frame_ = frame;
    const QSize inner = main_window_inner_size(work_area_, frame);
    // The window's position is that of its frame.
    move(work_area_.topLeft());
    resize(inner);
}

void MainWindow::on_main_toolbar(int index)
{
    if (index >= 0 && index <= 4) {
        ui_->选择夹1->setCurrentIndex(index);
        for (int i = 0; i <= 5; ++i) {
            if (QAction* item = toolbar_item(i))
                item->setChecked(false);
        }
        toolbar_item(index)->setChecked(true);
    } else if (index == 6) {
        open_destination(Destination::Settings, this);
    } else if (index == 7) {
        open_destination(Destination::About, this);
    }
}

void MainWindow::auto_backup(long long idle_ms)
{
    const double now = shell_now();
    if (!backup_ || backup_->running() || !auto_backup_due(now, app_state().last_backup_time, idle_ms) ||
        !auto_backup_retry_due(now, last_failed_backup_))
        return;
    backup_->start(now);
}

}  // namespace wf
