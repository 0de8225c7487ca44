/*
 * Writes a screen layout for Qt's offscreen platform to a JSON file and points QT_QPA_PLATFORM at
 * it through the configfile option. It acts only when the variable already reads exactly
 * "offscreen".
 */
#include "OffscreenScreen.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

void useOffscreenScreenSize(int width, int height)
{
    useOffscreenScreens({ QRect(0, 0, width, height) });
}

void useOffscreenScreens(const QList<QRect> &screens)
{
    // The comparison is exact, and a first call rewrites the variable to "offscreen:configfile=…",
    // so later calls return here and the first layout stays.
    if (qgetenv("QT_QPA_PLATFORM") != "offscreen")
        return;
    // Lives until the process ends; the platform reads the file when the application starts.
    static QTemporaryDir dir;
    if (!dir.isValid())
        return;
    QStringList entries;
    // QRect(0, 0, 1920, 1080) at index 0 becomes the screen "Test0" at 0,0, 1920 by 1080, at 96
    // dpi and device pixel ratio 1.
    for (qsizetype index = 0; index < screens.size(); ++index) {
        const QRect &screen = screens.at(index);
        entries.append(QStringLiteral(R"({"name": "Test%1", "x": %2, "y": %3, "width": %4, "height": %5,)"
                                      R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1})")
                           .arg(index)
                           .arg(screen.x())
                           .arg(screen.y())
                           .arg(screen.width())
                           .arg(screen.height()));
    }
    const QString path = dir.filePath(QStringLiteral("offscreen.json"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(
        (QStringLiteral(R"({"screens": [)") + entries.join(QStringLiteral(", ")) + QStringLiteral("]}"))
            .toUtf8());
    file.close();
    // encodeName turns the path into the local 8-bit encoding that environment variables use.
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(path));
}
