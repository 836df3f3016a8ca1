#pragma once
// Scripted dialogs for the export tests that also watch the export while it runs: when the save
// dialog is asked for, whether a mask covers the window and which progress window is open, then
// every text that progress window shows and its text when a message box appears.
#include "app/widgets/progress_window.h"
#include "app/widgets/window_mask.h"
#include "tests/support/scripted_dialogs.h"
#include "ui_ProgressWindow.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QStringList>

namespace wf::test {

class ExportDialogs : public ScriptedDialogs {
public:
    bool masked_at_dialog = false;  // a visible mask covered the dialog's owner window
    QPointer<ProgressWindow> progress;
    QStringList texts;      // the progress texts from the save dialog on
    QStringList box_progress;  // the progress text when each message box appeared

    QString file(FileDialogKind kind, QWidget* owner, const QString& title, const QString& dir,
                 const QString& filter) override
    {
        if (owner) {
            QWidget* window = owner->window();
            for (WindowMask* mask : window->findChildren<WindowMask*>(Qt::FindDirectChildrenOnly))
                masked_at_dialog |= mask->isVisible() && mask->geometry() == window->rect();
        }
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* p = qobject_cast<ProgressWindow*>(w); p && p->isVisible()) {
                progress = p;
                texts << p->ui()->标签1->text();
                QObject::connect(p, &ProgressWindow::loading_text_changed,
                                 [this](const QString& text) { texts << text; });
            }
        }
        return ScriptedDialogs::file(kind, owner, title, dir, filter);
    }

    Answer message(QWidget* owner, const QString& text, const QString& title, Icon icon,
                   Buttons buttons) override
    {
        box_progress << (progress ? progress->ui()->标签1->text() : QString());
        return ScriptedDialogs::message(owner, text, title, icon, buttons);
    }
};

// The files an export left in a folder, hidden ones included.
inline QStringList files_in(const QString& dir) { return QDir(dir).entryList(QDir::Files | QDir::Hidden); }

// A file's bytes; "<missing>" when it cannot be read.
inline QByteArray read_file(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Puts a file with these bytes in place (one an export may overwrite); false when it cannot.
inline bool write_file(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

}  // namespace wf::test
