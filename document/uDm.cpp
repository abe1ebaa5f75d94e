#include "uDm.h"

#include "uScrollPadding.h"

#include "uEdgelinePanel.h"
#include "uGlobal.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardPaths>

namespace {

Tdm* Instance = nullptr;

const QString KeyTimeLableColors = QStringLiteral("TimeLableColorsAr");
const QString KeyChtColors = QStringLiteral("ChtColorsAr");

} // namespace

Tdm* dm() {
    return Instance;
}

Tdm::Tdm(QObject* AOwner) : Tdm(ConfigFileName(), AOwner) {
}

Tdm::Tdm(const QString& FileName, QObject* AOwner)
    : QObject(AOwner), IniFile(FileName),
      FrmStoreg(new TFormStorage(&IniFile, this, QStringLiteral("%FORM_NAME%\\"), TFormStorage::fpNone)) {
    if (Instance != nullptr) throw Exception(QStringLiteral("Модуль настроек уже создан."));
    Instance = this;
    setObjectName(QStringLiteral("dm"));
    Init();
}

void Tdm::Init() {
    FrmStoreg->RestoreFormPlacement();
    TimeLableColorsAr.clear();
    ParseColorArray(FrmStoreg->ReadString(KeyTimeLableColors, QString()), QStringLiteral("|"),
                    TimeLableColorsAr);
    ChtColorsAr.clear();
    ParseColorArray(FrmStoreg->ReadString(KeyChtColors, QString()), QStringLiteral("|"), ChtColorsAr);
}

Tdm::~Tdm() {
    // A Config.ini that could not be read still holds the user's settings: it stays as it is (the main
    // window said why at start).
    if (IniFile.LoadError().isEmpty() && !SaveSettings()) {
        if (OnWriteError)
            OnWriteError(IniFile.LastError());
        else
            qWarning("%s", qPrintable(IniFile.LastError()));
    }
    Instance = nullptr;
}

QString Tdm::ConfigFileName() {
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

bool Tdm::SaveSettings() {
    FrmStoreg->WriteString(KeyTimeLableColors, ColorArrayToString(TimeLableColorsAr));
    FrmStoreg->WriteString(KeyChtColors, ColorArrayToString(ChtColorsAr));
    FrmStoreg->SaveFormPlacement();
    // The user's configuration folder may not exist yet on a first run.
    const QString folder = QFileInfo(IniFile.FileName()).absolutePath();
    if (!IniFile.FileName().isEmpty()) QDir().mkpath(folder);
    return IniFile.UpdateFile();
}

QString Tdm::StringDynArrToString(const QStringList& StringArr, const QString& Delim) {
    return ::StringDynArrToString(StringArr, Delim);
}

void Tdm::SetScrollPadding(QScrollArea* Sender) {
    ::SetScrollPadding(Sender);
}

QColor ColorToQColor(TColor Color) {
    return QColor(static_cast<int>(Color & 0xFF), static_cast<int>((Color >> 8) & 0xFF),
                  static_cast<int>((Color >> 16) & 0xFF));
}

TColor QColorToColor(const QColor& Color) {
    const QColor c = Color.toRgb();
    return static_cast<TColor>(c.red()) | static_cast<TColor>(c.green()) << 8 |
           static_cast<TColor>(c.blue()) << 16;
}
