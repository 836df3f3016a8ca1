#include "platform/ui/translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace wf {

bool install_chinese_translations()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return false;
    // qt_zh_CN is the catalogue that pulls in the module catalogues (qtbase_zh_CN, ...).
    auto* translator = new QTranslator(app);
    if (!translator->load(QStringLiteral("qt_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return false;
    }
    return true;
}

}  // namespace wf
