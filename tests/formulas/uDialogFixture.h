#pragma once
// A main window with the computed-chart and channel dialogs installed, settings in a temporary folder, and
// every modal question answered by the test: message boxes are recorded, yes/no questions take the queued
// answers, and each modal dialog runs the next queued script, which drives it with real mouse and key events.

#include "UComTrade.h"
#include "uAFrameList.h"
#include "uChlView.h"
#include "uCustomSeries.h"
#include "uDFrameList.h"
#include "uDialogSeams.h"
#include "uDm.h"
#include "uMain.h"
#include "uMessages.h"
#include "uRecordTamplate.h"
#include "uTestRecords.h"
#include "ufrmOscil.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QListWidget>
#include <QMdiArea>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>

struct TBox {
    QMessageBox::Icon Icon;
    QString Caption, Text;
};

class TDialogFixture {
public:
    std::unique_ptr<QTemporaryDir> Dir;
    std::unique_ptr<Tdm> Dm;
    std::unique_ptr<TfrmMain> Main;
    QList<TBox> Boxes;
    // One script per modal dialog, in the order they open; each gives the dialog's result.
    QList<std::function<int(QDialog&)>> Scripts;
    QStringList UnexpectedDialogs;
    QList<QMessageBox::StandardButton> Answers;
    QStringList Questions;
    QList<QColor> Colors;

    void Init() {
        Main.reset();
        Dm.reset();
        Dir = std::make_unique<QTemporaryDir>();
        Boxes.clear();
        Scripts.clear();
        UnexpectedDialogs.clear();
        Answers.clear();
        Questions.clear();
        Colors.clear();
        MessageBoxSeam() = [this](QWidget*, QMessageBox::Icon Icon, const QString& Caption,
                                  const QString& Text) {
            Boxes.append({Icon, Caption, Text});
        };
        QuestionSeam() = [this](QWidget*, QMessageBox::Icon, const QString& Caption, const QString& Text,
                                QMessageBox::StandardButtons) {
            Questions.append(Caption + QLatin1Char('|') + Text);
            return Answers.isEmpty() ? QMessageBox::No : Answers.takeFirst();
        };
        DialogExecSeam() = [this](QDialog& Dialog) {
            if (Scripts.isEmpty()) {
                UnexpectedDialogs.append(Dialog.objectName());
                return int(QDialog::Rejected);
            }
            const std::function<int(QDialog&)> script = Scripts.takeFirst();
            Dialog.show();
            if (!QTest::qWaitForWindowExposed(&Dialog)) qWarning("the dialog did not show");
            const int result = script(Dialog);
            Dialog.hide();
            return result;
        };
        ColorDialogSeam() = [this](const QColor&, QWidget*) {
            return Colors.isEmpty() ? QColor() : Colors.takeFirst();
        };
        Dm = std::make_unique<Tdm>(Dir->filePath("Config.ini"));
        Main = std::make_unique<TfrmMain>();
        InstallTamplate(*Main);
        InstallCustomSeries(*Main);
        InstallChlView(*Main);
        Main->setWindowState(Qt::WindowNoState);
        Main->resize(1300, 860);
        Main->show();
    }
    void Cleanup() {
        if (Main) Main->close();
        Main.reset();
        Dm.reset();
        Dir.reset();
        DialogExecSeam() = [](QDialog& Dialog) { return Dialog.exec(); };
    }

    QString Base(const QString& Name) const { return Dir->filePath(Name); }
    // Opens a record and waits until it is shown and its template is done with the saved charts.
    TfrmOscil* Open(const QString& Base) {
        TfrmOscil* w = Main->OpenFile(Base + ".cfg");
        QPointer<TfrmOscil> guard(w);
        if (!w || !QTest::qWaitFor([&] { return !guard || guard->Loaded(); }, 30000) || !guard)
            return nullptr;
        TComTrade* doc = guard->ComTrade;
        if (!QTest::qWaitFor([&] { return FindTamplate(doc) && !FindTamplate(doc)->Busy(); }, 60000))
            return nullptr;
        return guard;
    }
    void CloseAll() {
        Main->MdiArea()->closeAllSubWindows();
        QTest::qWait(0);
    }
    static TAFrame1* Frame(const TComTrade* Doc, const QString& Name) {
        for (TAFrame1* f : Doc->AFrameList()->ChtList)
            if (f->Info.ch_id == Name) return f;
        return nullptr;
    }
    QStringList BoxTexts() const {
        QStringList t;
        for (const TBox& b : Boxes) t.append(b.Text);
        return t;
    }
    QStringList FileLines(const QString& Path) const {
        QFile f(Path);
        if (!f.open(QIODevice::ReadOnly)) return {};
        QStringDecoder decoder("windows-1251");
        const QString text = decoder.decode(f.readAll());
        return text.split("\r\n", Qt::SkipEmptyParts);
    }
    // The lines of one section of an INI file, without its heading.
    QStringList Section(const QString& Path, const QString& Name) const {
        QStringList lines, all = FileLines(Path);
        const qsizetype from = all.indexOf("[" + Name + "]");
        if (from < 0) return lines;
        for (qsizetype i = from + 1; i < all.size(); ++i) {
            if (all[i].startsWith('[') && all[i].endsWith(']') && !all[i].contains('=')) break;
            lines.append(all[i]);
        }
        return lines;
    }
};

// Types Text into a widget key by key; unlike QTest::keyClicks it takes any letters, Cyrillic ones too.
inline void Type(QWidget* Widget, const QString& Text) {
    for (const QChar c : Text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(Widget, &press);
        QApplication::sendEvent(Widget, &release);
    }
}

// Clicks a button or an item as the user does.
inline void Click(QAbstractButton* Button) {
    QTest::mouseClick(Button, Qt::LeftButton);
}
inline QPoint ItemPoint(QListWidget* List, int Row) {
    return List->visualItemRect(List->item(Row)).center();
}
inline void ClickItem(QListWidget* List, int Row, Qt::KeyboardModifiers Keys = {}) {
    QTest::mouseClick(List->viewport(), Qt::LeftButton, Keys, ItemPoint(List, Row));
}
inline QStringList Texts(const QListWidget* List) {
    QStringList t;
    for (int i = 0; i < List->count(); ++i) t.append(List->item(i)->text());
    return t;
}
