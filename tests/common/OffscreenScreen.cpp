#include "OffscreenScreen.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

void useOffscreenScreenSize(int width, int height)
{
    if (qgetenv("QT_QPA_PLATFORM") != "offscreen")
        return;
    // Lives until the process ends; the platform reads the file when the application starts.
    static QTemporaryDir dir;
    if (!dir.isValid())
        return;
    const QString path = dir.filePath(QStringLiteral("offscreen.json"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(QStringLiteral(R"({"screens": [{"name": "Test", "x": 0, "y": 0, "width": %1, "height": %2,)"
                              R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})")
                   .arg(width)
                   .arg(height)
                   .toUtf8());
    file.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(path));
}
