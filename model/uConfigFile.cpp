#include "uConfigFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

QString ConfigFilePath() {
    const QString name = QStringLiteral("Config.ini");
    const QString beside = QDir(QCoreApplication::applicationDirPath()).filePath(name);
    const QFileInfo folder(QCoreApplication::applicationDirPath());
    const QFileInfo file(beside);
    // An installed program (bin/ of a prefix whose share/wavelook/ holds its data) never writes beside
    // itself, even where it could (run by root): that folder belongs to the system's packages.
    const QDir programDir(QCoreApplication::applicationDirPath());
    const bool installed = programDir.dirName() == QLatin1String("bin") &&
                           QFileInfo(programDir.filePath(QStringLiteral("../share/wavelook"))).isDir();
    if (!installed && folder.isDir() && folder.isWritable() && (!file.exists() || file.isWritable()))
        return beside;
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation)).filePath(name);
}
