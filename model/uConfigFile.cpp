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
    if (folder.isDir() && folder.isWritable() && (!file.exists() || file.isWritable())) return beside;
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation)).filePath(name);
}
