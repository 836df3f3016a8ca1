#include "platform/ui/translations.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace wf {

namespace {

// Qt 6 asks for the type names of the file list ("Folder", "Drive") under the context
// QAbstractFileIconProvider; Debian's catalogue still has them, in the same words, under
// QFileDialog only. Asked first, this answers those from there and leaves every other text to
// the catalogue itself.
class MovedQtTexts : public QTranslator {
public:
    MovedQtTexts(const QTranslator* catalogue, QObject* parent) : QTranslator(parent), catalogue_(catalogue) {}

    QString translate(const char* context, const char* source, const char* disambiguation,
                      int n) const override
    {
        if (qstrcmp(context, "QAbstractFileIconProvider") != 0)
            return QString();
        const QString text = catalogue_->translate(context, source, disambiguation, n);
        return text.isEmpty() ? catalogue_->translate("QFileDialog", source, nullptr, n) : text;
    }
    bool isEmpty() const override { return false; }

private:
    const QTranslator* catalogue_;
};

// QFileSystemModel writes a file's size and modification time with the system's locale; these
// two columns are written again with the default one.
class FileListInDefaultLocale : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override
    {
        enum { kSizeColumn = 1, kDateColumn = 3 };
        auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (role != Qt::DisplayRole || !files || !index.isValid() ||
            (index.column() != kSizeColumn && index.column() != kDateColumn))
            return QIdentityProxyModel::data(index, role);
        const QModelIndex source = mapToSource(index);
        if (index.column() == kDateColumn)
            return QLocale().toString(files->lastModified(source), QLocale::ShortFormat);
        if (files->isDir(source))  // folders show no size
            return QIdentityProxyModel::data(index, role);
        return QLocale().formattedDataSize(files->size(source));
    }
};

// Qt's own code opens file dialogs of its own, through QFileDialog's static functions (the print
// dialog's "…" beside the output file): each file dialog is made to speak Chinese as it is about
// to be shown, whoever made it.
class FileDialogsInChinese : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Polish) {
            if (auto* dialog = qobject_cast<QFileDialog*>(watched))
                speak_chinese(dialog);
        }
        return false;
    }
};

}  // namespace

bool install_chinese_translations()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return false;
    const QString name = QStringLiteral("wf_qtbase_zh_CN");
    if (app->findChild<QTranslator*>(name, Qt::FindDirectChildrenOnly))
        return true;
    // Widgets take the default locale when they are made: calendars, month and day names, the
    // dates of the file dialogs.
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    // The desktop's own dialogs speak the desktop's language: Qt's are used instead, also where
    // Qt opens one itself.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    const QString watcher = QStringLiteral("wf_file_dialogs_in_chinese");
    if (!app->findChild<QObject*>(watcher, Qt::FindDirectChildrenOnly)) {
        auto* filter = new FileDialogsInChinese(app);
        filter->setObjectName(watcher);
        app->installEventFilter(filter);
    }
    auto* catalogue = new QTranslator(app);
    if (!catalogue->load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        !QCoreApplication::installTranslator(catalogue)) {
        delete catalogue;
        return false;
    }
    catalogue->setObjectName(name);
    QCoreApplication::installTranslator(new MovedQtTexts(catalogue, catalogue));
    return true;
}

void speak_chinese(QFileDialog* dialog)
{
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    if (!dynamic_cast<FileListInDefaultLocale*>(dialog->proxyModel()))
        dialog->setProxyModel(new FileListInDefaultLocale(dialog));
}

}  // namespace wf
