/*
 * Works out the program and shared data folders, both ending in "/" so that a file name can be
 * appended directly; appFolder is empty until initAppFolder() has run.
 */
#include "common/AppGlobals.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

QString appTitle = QStringLiteral("Coffrel");
QString appFolder;

namespace coffrel {

// "a\b" becomes "a/b/"; a path that already ends in a slash gets no second one.
static QString withSlash(QString p)
{
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!p.endsWith(QLatin1Char('/')))
        p += QLatin1Char('/');
    return p;
}

QString defaultAppFolder()
{
    const QByteArray env = qgetenv("COFFREL_HOME");
    if (!env.isEmpty())
        return withSlash(QDir::cleanPath(QString::fromLocal8Bit(env)));
    return withSlash(QDir::homePath() + QStringLiteral("/.local/share/Coffrel"));
}

bool initAppFolder()
{
    // Set even when creating the folder fails; only the return value tells.
    appFolder = defaultAppFolder();
    QDir d;
    return d.mkpath(appFolder);
}

QString sharedDataFolder()
{
#ifdef COFFREL_DATA_DIR
    return withSlash(QStringLiteral(COFFREL_DATA_DIR));
#else
    return withSlash(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/coffrel"));
#endif
}

}  // namespace coffrel
