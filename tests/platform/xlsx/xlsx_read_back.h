#pragma once
// Reading a written workbook back with an independent reader (openpyxl, through read_xlsx.py),
// for the tests of every export.
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <cmath>

namespace wf::test {

// What read_xlsx.py prints, parsed; an empty object (and the reason in *error) when the reader
// failed or the file does not open.
inline QJsonObject read_back_xlsx(const QString& path, QString* error = nullptr)
{
    QProcess reader;
    // Debian's interpreter, which python3-openpyxl installs into (another python3 may come
    // first on the PATH).
    const QString python = QFileInfo::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                                : QStringLiteral("python3");
    reader.start(python,
                 {QStringLiteral(WF_SOURCE_DIR "/tests/platform/xlsx/read_xlsx.py"), path});
    const bool finished = reader.waitForFinished(120000);
    const QByteArray out = reader.readAllStandardOutput();
    const QJsonDocument doc = QJsonDocument::fromJson(out);
    if (!finished || reader.exitCode() != 0 || !doc.isObject()) {
        if (error)
            *error = QStringLiteral("reader failed: ") + QString::fromUtf8(reader.readAllStandardError());
        return {};
    }
    return doc.object();
}

// The width a spreadsheet program reads back for a column given as `chars` character units
// (the writer adds the cell padding of the default font, in 1/256 steps).
inline double stored_column_width(double chars)
{
    const double digit = 7.0, padding = 5.0;
    const double pixels = std::floor(chars * digit + 0.5);
    return std::floor((pixels + padding) / digit * 256.0) / 256.0;
}

}  // namespace wf::test
