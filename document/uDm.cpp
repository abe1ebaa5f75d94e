/*
 * Holds the one settings module of the run. The constructor registers it for dm(), restores the
 * stored form placement and reads both colour palettes from "|"-separated strings. The destructor
 * writes them back with the placement, unless the file failed to load. SaveSettings does the
 * writing and creates the file's folder first.
 */
#include "uDm.h"

#include "uConfigFile.h"
#include "uEdgelinePanel.h"
#include "uGlobal.h"
#include "uScrollPadding.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QScrollArea>
#include <QScrollBar>

namespace {

// Set by the constructor and cleared by the destructor; dm() returns it.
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
    // The check comes before Instance is assigned, so a second module throws and the first stays
    // registered.
    if (Instance != nullptr) throw Exception(QStringLiteral("Модуль настроек уже создан."));
    Instance = this;
    setObjectName(QStringLiteral("dm"));
    Init();
}

// Each palette is cleared before parsing, so the result holds only what the stored string gives.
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
    // Cleared last, so dm() still returns this module while saving and while OnWriteError runs.
    Instance = nullptr;
}

QString Tdm::ConfigFileName() {
    return ConfigFilePath();
}

bool Tdm::SaveSettings() {
    FrmStoreg->WriteString(KeyTimeLableColors, ColorArrayToString(TimeLableColorsAr));
    FrmStoreg->WriteString(KeyChtColors, ColorArrayToString(ChtColorsAr));
    FrmStoreg->SaveFormPlacement();
    // The user's configuration folder may not exist yet on a first run.
    const QString folder = QFileInfo(IniFile.FileName()).absolutePath();
    // An empty file name skips creating the folder, and UpdateFile then reports the failure.
    if (!IniFile.FileName().isEmpty()) QDir().mkpath(folder);
    return IniFile.UpdateFile();
}

QString Tdm::StringDynArrToString(const QStringList& StringArr, const QString& Delim) {
    // The global qualifier calls the free function of the same name instead of recursing.
    return ::StringDynArrToString(StringArr, Delim);
}

void Tdm::SetScrollPadding(QScrollArea* Sender) {
    ::SetScrollPadding(Sender);
}
