#pragma once
// Tdm: the settings module of the run. It owns the INI store on Config.ini that every form's storage
// goes through, loads the two colour palettes at start and writes them, with the file, at the end.
// Created before the main window and destroyed after it; dm() reaches it from everywhere.

#include "uChartColors.h"
#include "uColors.h"
#include "uFormStorage.h"
#include "uIniFile.h"

#include <QColor>
#include <QObject>

#include <functional>

class QScrollArea;

class Tdm : public QObject {
    Q_OBJECT

public:
    // Config.ini at ConfigFileName(). Raises Exception when another Tdm exists.
    explicit Tdm(QObject* AOwner = nullptr);
    // The settings file FileName instead (tests point it into a temporary folder).
    explicit Tdm(const QString& FileName, QObject* AOwner = nullptr);
    // Writes the palettes and the file; a failed write goes to OnWriteError. A settings file that could not
    // be read (IniFile.LoadError()) is left untouched.
    ~Tdm() override;

    // Beside the executable when that folder (and a Config.ini already there) is writable and the program
    // is not installed (in bin/ beside share/wavelook/); otherwise in the user's configuration folder.
    static QString ConfigFileName();

    TIniFile IniFile;
    // Section "%FORM_NAME%" (the module is not a form, so the text stays); no placement or properties.
    TFormStorage* FrmStoreg;
    TColorArray TimeLableColorsAr;
    TColorArray ChtColorsAr;

    // Stores the palettes and writes the file at once (the destructor does the same). False with the
    // reason in IniFile.LastError().
    bool SaveSettings();
    // Told the reason when the write at destruction fails; by default it goes to the log (qWarning).
    std::function<void(const QString& Message)> OnWriteError;

    static QString StringDynArrToString(const QStringList& StringArr, const QString& Delim);
    // For a scrolling list of frames, from its resize handler: a visible vertical scroll bar is made
    // 16 pixels wide and the parent's right padding 0; without the bar the parent's right padding is 16.
    // With the time axis' fixed right padding of 16 this keeps every plotting area of a window at one
    // horizontal position. Padding: see GetPadding() in uEdgelinePanel.h.
    static void SetScrollPadding(QScrollArea* Sender);

private:
    void Init();
};

// The settings module of the run; nullptr before it is created and after it is gone.
Tdm* dm();
