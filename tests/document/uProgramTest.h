#pragma once
// The program as the window tests run it: settings in a folder of the test, the main window shown, records
// opened and waited for. A test class derives from it and says when a message box was shown.

#include "uDm.h"
#include "uMain.h"
#include "ufrmOscil.h"

#include <QObject>
#include <QPointer>
#include <QSize>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

class TProgramTest : public QObject {
protected:
    std::unique_ptr<QTemporaryDir> fDir;
    std::unique_ptr<Tdm> fDm;
    std::unique_ptr<TfrmMain> fMain;

    // A message box was shown since the test began: a window that is waited for will not load.
    virtual bool MessageShown() const = 0;

    QString Path(const QString& Name) const { return fDir->filePath(Name); }

    // The program on Path("Config.ini"), its main window shown at Size (invalid: where it places itself).
    void Start(QSize Size = {}) {
        fDm = std::make_unique<Tdm>(Path("Config.ini"));
        fMain = std::make_unique<TfrmMain>();
        if (Size.isValid()) fMain->resize(Size);
        fMain->show();
    }
    void Stop() {
        if (fMain) fMain->close();
        fMain.reset();
        fDm.reset();
    }
    // Waits until Window has loaded its record; nullptr when it closed or a message came instead.
    TfrmOscil* WaitLoaded(TfrmOscil* Window, int TimeoutMs = 20000) {
        QPointer<TfrmOscil> guard(Window);
        if (!guard ||
            !QTest::qWaitFor([&] { return !guard || guard->Loaded() || MessageShown(); }, TimeoutMs))
            return nullptr;
        return guard;
    }
    TfrmOscil* OpenAndWait(const QString& File, int TimeoutMs = 20000) {
        return WaitLoaded(fMain->OpenFile(File), TimeoutMs);
    }
};
