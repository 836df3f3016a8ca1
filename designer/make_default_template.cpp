// Writes the default print template, enciphered under the template password, to the path it is
// given (the build passes the run directory's muban.db). A template that is already there is
// the shop's own and is kept; --force replaces it.
#include "common/default_template.h"
#include "common/run_directory.h"
#include "common/stored_secret.h"
#include "common/template_file.h"

#include <QFileInfo>
#include <QString>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    bool force = false;
    QString path;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--force") == 0)
            force = true;
        else
            path = QString::fromLocal8Bit(argv[i]);
    }
    if (path.isEmpty()) {
        std::fprintf(stderr, "usage: wf_make_template [--force] <run directory>/muban.db\n");
        return 2;
    }
    const QFileInfo target(path);
    if (target.exists() && !force) return 0;
    // The password may be overridden in the target run directory's secrets.ini.
    wf::set_run_directory(target.absolutePath());
    QString error;
    if (!wf::write_template_file(target.absoluteFilePath(), wf::default_template(),
                                 wf::template_password(), &error)) {
        std::fprintf(stderr, "wf_make_template: %s: %s\n", qPrintable(target.absoluteFilePath()),
                     qPrintable(error));
        return 1;
    }
    return 0;
}
