// Each program's own start-up (the function its main() calls) gives its application what the
// shop's staff rely on in every window: Enter presses a focused button (the key rules) and Qt's
// texts are Chinese. This executable does not link the test support, whose application set-up
// installs both for every test application: here only the programs' own start-up can.
#include "app/shell/startup.h"
#include "common/record_file.h"
#include "common/run_directory.h"
#include "db/create_database.h"
#include "designer/template_designer_window.h"
#include "drivercheck/driver_check_window.h"
#include "platform/ui/dialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLocale>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>

namespace {

// Answers every box with its default and records the program's end, so that nothing blocks.
class QuietDialogs : public wf::DialogHandler {
public:
    wf::Answer message(QWidget*, const QString&, const QString&, wf::Icon, wf::Buttons buttons) override
    {
        return wf::default_answer(buttons);
    }
    QString file(wf::FileDialogKind, QWidget*, const QString&, const QString&, const QString&) override
    {
        return QString();
    }
    std::optional<QString> text(QWidget*, const QString&, const QString&, const QString&) override
    {
        return std::nullopt;
    }
    void end(int code) override { end_codes.append(code); }
    QList<int> end_codes;
};

// What the application looked like when the program showed its first window.
struct Seen {
    bool window_shown = false;
    bool enter_pressed_button = false;
    QString locale;
    QString qt_text;  // a text of Qt's own file dialog
};
Seen g_seen;

// Looks at the first window the program shows, then closes the program's windows, as the user
// would.
class FirstWindow : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (event->type() != QEvent::Show || g_seen.window_shown || !widget || !widget->isWindow())
            return false;
        g_seen.window_shown = true;
        QPushButton button(QStringLiteral("保存"));  // no default button: Qt gives it no Enter
        QObject::connect(&button, &QPushButton::clicked, [] { g_seen.enter_pressed_button = true; });
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QApplication::sendEvent(&button, &enter);
        g_seen.locale = QLocale().name();
        g_seen.qt_text = QCoreApplication::translate("QFileDialog", "Look in:");
        QTimer::singleShot(0, qApp, &QApplication::closeAllWindows);
        return false;
    }
};

// Runs in the constructor of every application object of this process, before the program's
// own start-up continues.
void watch_first_window()
{
    qApp->installEventFilter(new FirstWindow(qApp));
    // A program that never shows a window would never end: closed after a minute, the test fails.
    QTimer::singleShot(60000, qApp, &QApplication::closeAllWindows);
}

class ProgramStartup : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        wf::set_run_directory(dir_.path());
        previous_ = wf::set_dialog_handler(&dialogs_);
        g_seen = Seen{};
        static const bool added = (qAddPreRoutine(watch_first_window), true);
        (void)added;
    }
    void TearDown() override
    {
        wf::set_dialog_handler(previous_);
        wf::set_run_directory(QString());
    }

    void expect_program_set_up() const
    {
        EXPECT_TRUE(g_seen.window_shown);
        EXPECT_TRUE(g_seen.enter_pressed_button);
        EXPECT_EQ(g_seen.locale, QStringLiteral("zh_CN"));
        EXPECT_EQ(g_seen.qt_text, QStringLiteral("查找范围："));
    }

    QTemporaryDir dir_;
    QuietDialogs dialogs_;
    wf::DialogHandler* previous_ = nullptr;
    char name_[16] = "program";
    char* argv_[2] = {name_, nullptr};
};

TEST_F(ProgramStartup, WrenfoldSetsUpItsWindows)
{
    QString error;
    ASSERT_TRUE(QDir(dir_.path()).mkpath(QStringLiteral("db")));
    ASSERT_TRUE(wf::create_database(dir_.filePath(QStringLiteral("db/db.accdb")), QStringLiteral("admin"),
                                    QStringLiteral("admin123"), &error))
        << error.toStdString();
    ASSERT_TRUE(wf::create_recent_user_file(dir_.filePath(QStringLiteral("login.db"))));
    EXPECT_EQ(wf::program_entry(1, argv_, nullptr), 0);
    EXPECT_TRUE(dialogs_.end_codes.isEmpty());
    expect_program_set_up();
}

TEST_F(ProgramStartup, StencoraSetsUpItsWindows)
{
    EXPECT_EQ(wf::designer_main(1, argv_), 0);
    expect_program_set_up();
}

TEST_F(ProgramStartup, ProbenixSetsUpItsWindows)
{
    EXPECT_EQ(wf::driver_check_main(1, argv_), 0);
    EXPECT_EQ(dialogs_.end_codes, QList<int>{0});
    expect_program_set_up();
}

}  // namespace
