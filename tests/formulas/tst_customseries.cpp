// The chart-creation dialog as a user drives it: the function library through the editor, its stored form,
// the stored selections, and charts created from the record's channels into the record and its template.

#include "uDialogFixture.h"
#include "uFuncInfo.h"
#include "uTestRegistry.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>

// Each slot opens a record with three analog channels (Ia, Ib, Ic) and one digital channel, then
// drives the chart dialog through queued scripts.
class TestCustomSeries : public QObject {
    Q_OBJECT

    TDialogFixture F;
    // OpenRecord sets these three; the slots use them to read the record's .cve and its frames.
    QString fBase;
    TfrmOscil* fOscil = nullptr;
    TComTrade* fDoc = nullptr;

    // Ia, Ib and Ic are the record's only analog channels, so each series box offers exactly three
    // entries.
    void OpenRecord() {
        fBase = F.Base("rec");
        QVERIFY(WriteTestRecord(fBase, {{"Ia", Sine(1000)}, {"Ib", Sine(500, 120)}, {"Ic", Sine(200, 240)}},
                                {QStringLiteral("Пуск")}, 400));
        fOscil = F.Open(fBase);
        QVERIFY(fOscil);
        fDoc = fOscil->ComTrade;
    }
    void StoreLibrary(const QStringList& Lines) {
        // The lines are joined by FuncListText and scrambled before being put in the settings, the
        // same form the dialog reads back.
        QVERIFY(
            dm()->IniFile.WriteString("frmCustomSeries", "FuncList", ScrambleFuncList(FuncListText(Lines))));
    }
    // Reads Config.ini from disk through a fresh TIniFile, so it shows only what was actually
    // written out, unscrambled and split back into lines.
    QStringList StoredLibrary() const {
        TIniFile ini(F.Dir->filePath("Config.ini"));
        return FuncListLines(*UnscrambleFuncList(ini.ReadString("frmCustomSeries", "FuncList", QString())));
    }
    // Runs the chart-creation dialog with Script as its user; gives the dialog's result.
    int RunDialog(const std::function<void(TfrmCustomSeries&)>& Script) {
        int result = -1;
        F.Scripts.append([&](QDialog& D) {
            auto* dialog = qobject_cast<TfrmCustomSeries*>(&D);
            if (!dialog) return int(QDialog::Rejected);
            Script(*dialog);
            result = D.result();
            return result;
        });
        F.Main->actAddCustomSeries->trigger();
        return result;
    }
    // The next modal dialog is the function editor, driven by Script.
    void ExpectEditor(const std::function<void(TfrmNewFunction&)>& Script) {
        F.Scripts.append([Script](QDialog& D) {
            auto* editor = qobject_cast<TfrmNewFunction*>(&D);
            if (editor) Script(*editor);
            return D.result();
        });
    }
    // The next modal dialog is the name question: Name typed, then "Да" (or "Отмена" when Cancel).
    void ExpectName(const QString& Name, bool Cancel = false) {
        F.Scripts.append([Name, Cancel](QDialog& D) {
            auto* question = qobject_cast<TfrmCustomSeriesName*>(&D);
            if (!question) return int(QDialog::Rejected);
            Type(question->edt, Name);
            Click(Cancel ? question->btnCancel : question->btnOk);
            return D.result();
        });
    }
    // Polls the template's Busy flag for up to 30 s. Gives false if chart creation has not
    // finished by then.
    bool WaitCharts() {
        return QTest::qWaitFor([&] { return !FindTamplate(fDoc)->Busy(); }, 30000);
    }

private Q_SLOTS:
    void init() { F.Init(); }
    void cleanup() {
        QVERIFY2(F.UnexpectedDialogs.isEmpty(), qPrintable(F.UnexpectedDialogs.join(", ")));
        F.Cleanup();
    }

    void dialogContents() {
        OpenRecord();
        RunDialog([&](TfrmCustomSeries& d) {
            QCOMPARE(d.windowTitle(), QString("Создать график"));
            QCOMPARE(d.lblSeries->text(),
                     QString("Выберети графики на \nоснове которых надо \nсоздать новый:"));
            QCOMPARE(d.lblFunction->text(), QString("Выберети или задайте \nфункцию для \nпостроения:\n"));
            // All five series boxes list the three channels and start at the first one.
            for (QComboBox* cbb : {d.cbbSeries1, d.cbbSeries2, d.cbbSeries3, d.cbbSeries4, d.cbbSeries5}) {
                QCOMPARE(cbb->count(), 3);
                QCOMPARE(cbb->currentText(), QString("Ia"));
            }
            // Five slots follow the five boxes and hold the chosen frames, all Ia at first.
            QCOMPARE(d.fAChartAr.size(), 5);
            for (const QPointer<TAFrame1>& slot : d.fAChartAr)
                QCOMPARE(slot.data(), TDialogFixture::Frame(fDoc, "Ia"));
            // An empty library.
            QCOMPARE(d.cbbFunction->count(), 0);
            QCOMPARE(d.cbbFunction->placeholderText(), QString("Нет сохраненных функций"));
            QCOMPARE(d.cbbFunction->toolTip(), QString("Нет сохраненных функций"));
            QVERIFY(!d.btnEditFunction->isEnabled());
            QVERIFY(!d.btnDeleteFunction->isEnabled());
            // The dialog opens at least 430 by 340.
            QVERIFY(d.width() >= 430 && d.height() >= 340);
            // The editor: its help line by line, half and half.
            ExpectEditor([](TfrmNewFunction& e) {
                QCOMPARE(e.windowTitle(), QString("Создать функцию"));
                // Splitting on '\n' yields 25 pieces. The last one is empty, which means the help
                // text ends with a newline.
                const QStringList help = e.lblHelp->text().split('\n');
                QCOMPARE(help.size(), 25);
                QCOMPARE(help, TfrmNewFunction::HelpLines());
                QCOMPARE(help[3], QString("'*' - умножение; "));
                QVERIFY(help[20].endsWith("результат равен R.  "));
                QVERIFY(help[22].endsWith("нулевой петли "));
                QVERIFY(help[23].endsWith("нулевой петли "));
                QCOMPARE(help[24], QString());
                // Integer halves: for a width of 601 the left panel gets 300, and the help panel
                // starts at x = 300 with a width of 301.
                QCOMPARE(e.pnlLeft->width(), e.width() / 2);
                QCOMPARE(e.pnlHelp->x(), e.width() / 2);
                QCOMPARE(e.pnlHelp->width(), e.width() - e.width() / 2);
                QCOMPARE(e.btnOk->text(), QString("Создать"));
                Click(e.btnCancel);
            });
            Click(d.btnNewFunction);
            Click(d.btnCancel);
        });
        // Every queued script, the editor's included, has been consumed.
        QCOMPARE(F.Scripts.size(), 0);
    }

    void libraryThroughTheEditor() {
        OpenRecord();
        RunDialog([&](TfrmCustomSeries& d) {
            ExpectEditor([](TfrmNewFunction& e) {
                // Leading and trailing blanks are dropped from the name, leaving Сумма.
                Type(e.edtName, "  Сумма ");
                Type(e.mmBody, "S1 +");
                // A memo takes no Enter; a formula pasted in two lines is joined.
                QTest::keyClick(e.mmBody, Qt::Key_Return);
                QCOMPARE(e.mmBody->toPlainText(), QString("S1 +"));
                // A body pasted over two lines is stored on one line as "S1 + S2".
                e.mmBody->setPlainText("S1 +\n  S2");
                Type(e.mmDescription, "Сумма @ двух токов");
                Click(e.btnOk);
            });
            Click(d.btnNewFunction);
            // A library line is name@body@angle@description. An empty angle leaves "@@", and the
            // description keeps its own "@".
            QCOMPARE(d.fList, QStringList({"Сумма@S1 + S2@@Сумма @ двух токов"}));
            QCOMPARE(d.cbbFunction->currentText(), QString("Сумма"));
            QCOMPARE(d.cbbFunction->toolTip(), QString("Сумма"));
            QCOMPARE(d.mmBody->toPlainText(), QString("S1 + S2"));
            QCOMPARE(d.lblDescriptionInfo->text(), QString("Сумма @ двух токов"));
            QVERIFY(d.btnEditFunction->isEnabled() && d.btnDeleteFunction->isEnabled());

            // Refused functions keep the editor open and the library as it was.
            ExpectEditor([&](TfrmNewFunction& e) {
                Type(e.edtName, "Сумма");
                Type(e.mmBody, "S1");
                Click(e.btnOk);
                QVERIFY(e.isVisible());
                QCOMPARE(F.BoxTexts().takeLast(),
                         QString("Функция с таким именем уже есть. Задайте другое имя."));
                QCOMPARE(F.Boxes.last().Caption, QString("Внимание"));
                QCOMPARE(F.Boxes.last().Icon, QMessageBox::Warning);
                e.edtName->clear();
                // A name made only of blanks counts as empty.
                Type(e.edtName, "  ");
                Click(e.btnOk);
                QVERIFY(e.isVisible());
                QCOMPARE(F.BoxTexts().takeLast(),
                         QString("Поля имени и тела функции должны быть заполнены."));
                // "@" is refused because it separates the fields of a stored line.
                Type(e.edtName, "A@B");
                Click(e.btnOk);
                QVERIFY(e.isVisible());
                QCOMPARE(F.BoxTexts().takeLast(),
                         QString("Имя и формулы функции не могут содержать символ \"@\"."));
                // A formula is parsed before it is saved; the box says what is wrong and where.
                e.edtName->clear();
                Type(e.edtName, "AB");
                // Positions count from 1: S is 1, 1 is 2, + is 3, and * at position 4 is where an
                // operand was expected.
                e.mmBody->setPlainText("S1+*S2");
                Click(e.btnOk);
                QVERIFY(e.isVisible());
                QCOMPARE(
                    F.BoxTexts().takeLast(),
                    QString("Ошибка в формуле величины. Синтаксическая ошибка в позиции 4: ожидается число, "
                            "строка, имя или \"(\"."));
                QCOMPARE(F.Boxes.last().Caption, QString("Внимание"));
                e.mmBody->setPlainText("S1");
                // The angle formula is 8 characters long, so position 9 is the end of the text,
                // where the operand after "+" is missing.
                e.mmAngle->setPlainText("Angle1 +");
                Click(e.btnOk);
                QVERIFY(e.isVisible());
                QVERIFY(F.BoxTexts().takeLast().startsWith(
                    "Ошибка в формуле угла. Синтаксическая ошибка в позиции 9"));
                Click(e.btnCancel);
            });
            Click(d.btnNewFunction);
            // None of the refused attempts reached the library.
            QCOMPARE(d.fList.size(), 1);

            // Editing keeps the name and replaces the line in place.
            ExpectEditor([](TfrmNewFunction& e) {
                QCOMPARE(e.edtName->text(), QString("Сумма"));
                QVERIFY(e.edtName->isReadOnly());
                QCOMPARE(e.btnOk->text(), QString("Сохранить"));
                QCOMPARE(e.mmBody->toPlainText(), QString("S1 + S2"));
                QCOMPARE(e.mmDescription->toPlainText(), QString("Сумма @ двух токов"));
                Type(e.mmAngle, "Angle1");
                Click(e.btnOk);
            });
            Click(d.btnEditFunction);
            // The line keeps its place and its name; only the angle field changed.
            QCOMPARE(d.fList, QStringList({"Сумма@S1 + S2@Angle1@Сумма @ двух токов"}));
            QCOMPARE(d.mmAngle->toPlainText(), QString("Angle1"));
            Click(d.btnCancel);
        });
        // Stored scrambled when the dialog goes, and read back by the next one.
        TIniFile ini(F.Dir->filePath("Config.ini"));
        const QString stored = ini.ReadString("frmCustomSeries", "FuncList", QString());
        // The stored value has no upper-case letters and no "S1", so the library is never kept as
        // plain text.
        QCOMPARE(stored, stored.toLower());
        QVERIFY(!stored.contains("S1"));
        QCOMPARE(StoredLibrary(), QStringList({"Сумма@S1 + S2@Angle1@Сумма @ двух токов"}));
        RunDialog([&](TfrmCustomSeries& d) {
            QCOMPARE(d.cbbFunction->currentText(), QString("Сумма"));
            // Deleting the last function leaves nothing to create from.
            Click(d.btnDeleteFunction);
            QCOMPARE(d.cbbFunction->count(), 0);
            QCOMPARE(d.cbbFunction->placeholderText(), QString("Нет сохраненных функций"));
            QCOMPARE(d.cbbFunction->toolTip(), QString("Нет сохраненных функций"));
            QVERIFY(!d.btnEditFunction->isEnabled() && !d.btnDeleteFunction->isEnabled());
            QVERIFY(d.mmBody->toPlainText().isEmpty());
            // With no function left, OK is disabled.
            QVERIFY(!d.btnOk->isEnabled());
            Click(d.btnCancel);
        });
        QCOMPARE(StoredLibrary(), QStringList());
        // Five boxes came from the refusals in the editor: the duplicate name, the empty fields,
        // the "@", the body formula and the angle formula. Deleting showed none.
        QCOMPARE(F.Boxes.size(), 5);
    }

    void storedSelectionsAreApplied() {
        OpenRecord();
        // The middle line has an empty name, which is dropped. That leaves two functions, so
        // stored index 1 means Diff.
        StoreLibrary({"Dbl@S1*2@@", "@nameless@@", "Diff@S1-S2@@разность"});
        TIniFile& ini = dm()->IniFile;
        ini.WriteInteger("frmCustomSeries", "cbbSeries2.ItemIndex", 2);
        // Index 7 is beyond the three channels, so this box stays on Ia.
        ini.WriteInteger("frmCustomSeries", "cbbSeries3.ItemIndex", 7);
        ini.WriteInteger("frmCustomSeries", "cbbFunction.ItemIndex", 1);
        RunDialog([&](TfrmCustomSeries& d) {
            // The nameless line is dropped; the second function is the stored choice.
            QCOMPARE(d.fList, QStringList({"Dbl@S1*2@@", "Diff@S1-S2@@разность"}));
            QCOMPARE(d.cbbFunction->currentText(), QString("Diff"));
            QCOMPARE(d.mmBody->toPlainText(), QString("S1-S2"));
            QCOMPARE(d.cbbSeries2->currentText(), QString("Ic"));
            QCOMPARE(d.fAChartAr[1].data(), TDialogFixture::Frame(fDoc, "Ic"));
            QCOMPARE(d.cbbSeries3->currentText(), QString("Ia"));
            QCOMPARE(d.fAChartAr[2].data(), TDialogFixture::Frame(fDoc, "Ia"));
            // A choice by key goes into its slot.
            QTest::keyClick(d.cbbSeries4, Qt::Key_Down);
            QCOMPARE(d.fAChartAr[3].data(), TDialogFixture::Frame(fDoc, "Ib"));
            QTest::keyClick(d.cbbFunction, Qt::Key_Up);
            QCOMPARE(d.mmBody->toPlainText(), QString("S1*2"));
            Click(d.btnCancel);
        });
        TIniFile stored(F.Dir->filePath("Config.ini"));
        // Closing stores each box's index: 1 for the fourth series box and 0 for the function.
        QCOMPARE(stored.ReadInteger("frmCustomSeries", "cbbSeries4.ItemIndex", -1), 1);
        QCOMPARE(stored.ReadInteger("frmCustomSeries", "cbbFunction.ItemIndex", -1), 0);
    }

    void unreadableLibraryIsKept() {
        OpenRecord();
        // A value that cannot be unscrambled.
        QVERIFY(dm()->IniFile.WriteString("frmCustomSeries", "FuncList", "zz"));
        RunDialog([&](TfrmCustomSeries& d) {
            QCOMPARE(d.cbbFunction->count(), 0);
            Click(d.btnCancel);
        });
        QCOMPARE(F.Boxes.size(), 1);
        // One box reports it, and the value on disk is left as it was instead of being replaced by
        // an empty library.
        QVERIFY(F.Boxes[0].Text.startsWith("Сохраненные функции не удалось прочитать"));
        TIniFile ini(F.Dir->filePath("Config.ini"));
        QCOMPARE(ini.ReadString("frmCustomSeries", "FuncList", QString()), QString("zz"));
    }

    // Another instance of the program saves a function while this dialog is open: both stay.
    void libraryOfAnotherInstanceStays() {
        OpenRecord();
        StoreLibrary({"Old@S1@@", "Gone@S2@@"});
        // Flushes the settings to disk so the other writer starts from Old and Gone.
        QVERIFY(dm()->IniFile.UpdateFile());
        RunDialog([&](TfrmCustomSeries& d) {
            // A second TIniFile on the same file plays the other instance. It changes Old's body,
            // keeps Gone and adds Their.
            TIniFile other(F.Dir->filePath("Config.ini"));
            QVERIFY(
                other.WriteString("frmCustomSeries", "FuncList",
                                  ScrambleFuncList(FuncListText({"Old@S1*3@@", "Gone@S2@@", "Their@S3@@"}))));
            QVERIFY(other.UpdateFile());
            ExpectEditor([](TfrmNewFunction& e) {
                Type(e.edtName, "Mine");
                Type(e.mmBody, "S1+S2");
                Click(e.btnOk);
            });
            Click(d.btnNewFunction);
            // Index 1 is Gone.
            d.cbbFunction->setCurrentIndex(1);
            Click(d.btnDeleteFunction);
            // Inside the dialog only its own view changes; the other instance's edit to Old is not
            // shown here.
            QCOMPARE(d.fList, QStringList({"Old@S1@@", "Mine@S1+S2@@"}));
            Click(d.btnCancel);
        });
        // The stored result combines both: Old with the other instance's body, Their kept, Gone
        // deleted and Mine appended.
        QCOMPARE(StoredLibrary(), QStringList({"Old@S1*3@@", "Their@S3@@", "Mine@S1+S2@@"}));
    }

    void chartsCreatedAndSaved() {
        OpenRecord();
        StoreLibrary({"Dbl@S1*2@@", "Diff@S1 - S2@Angle2@разность"});
        TAFrameList* list = fDoc->AFrameList();
        QCOMPARE(RunDialog([&](TfrmCustomSeries& d) {
                     // Queued inside the script because OK opens the name question modally.
                     ExpectName("Sum2");
                     Click(d.btnOk);
                 }),
                 int(QDialog::Accepted));
        QVERIFY(WaitCharts());
        QVERIFY2(F.Boxes.isEmpty(), qPrintable(F.BoxTexts().join('\n')));
        TAFrame1* sum = TDialogFixture::Frame(fDoc, "Sum2");
        QVERIFY(sum);
        // Numbered after the record's three analog frames.
        QCOMPARE(sum->objectName(), QString("frmA4"));
        QCOMPARE(sum->Info.uu, QString("A"));
        QCOMPARE(sum->Info.min, -99999);
        const TSampleStore& store = fDoc->Store();
        // Dbl doubles S1, the first slot's channel Ia, at every sample; here sample 17 is checked.
        QCOMPARE(sum->Series->YValue(17), 2 * store.Analog[0].Value(17));
        // Every slot on the first channel: its name five times.
        const QString cve = fBase + ".cve";
        // All five slots are written even though the formula uses S1 alone.
        QCOMPARE(F.Section(cve, "Sum2").mid(0, 2),
                 QStringList({"SourceChartName=Ia,Ia,Ia,Ia,Ia", "ChartInfoStr=Sum2@S1*2@@"}));
        QCOMPARE(F.Section(cve, "AView"), QStringList({"Ia=1", "Ib=1", "Ic=1", "Sum2=1"}));
        // The analog range top is the larger of the new chart's maximum and 1000.
        QCOMPARE(list->fMax0, std::max(sum->Series->MaxYValue(), 1000.0));

        // The next chart is numbered after it, from the sources chosen.
        RunDialog([&](TfrmCustomSeries& d) {
            ExpectName("Разность");
            // The second slot moves to Ib, and the function moves to Diff, whose stored angle is
            // Angle2.
            QTest::keyClick(d.cbbSeries2, Qt::Key_Down);
            QTest::keyClick(d.cbbFunction, Qt::Key_Down);
            QCOMPARE(d.mmAngle->toPlainText(), QString("Angle2"));
            Click(d.btnOk);
        });
        QVERIFY(WaitCharts());
        TAFrame1* diff = TDialogFixture::Frame(fDoc, "Разность");
        QVERIFY(diff);
        QCOMPARE(diff->objectName(), QString("frmA5"));
        // Diff subtracts S2 (Ib) from S1 (Ia), checked here at sample 5.
        QCOMPARE(diff->Series->YValue(5), store.Analog[0].Value(5) - store.Analog[1].Value(5));
        QCOMPARE(F.Section(cve, "Разность").mid(0, 2),
                 QStringList({"SourceChartName=Ia,Ib,Ia,Ia,Ia", "ChartInfoStr=Разность@S1 - S2@Angle2@"}));
        // The .cve lists every created chart as Chart_name=name.
        QCOMPARE(F.Section(cve, "ChartCreate"), QStringList({"Chart_Sum2=Sum2", "Chart_Разность=Разность"}));
        // Created charts are kept in the order they were made.
        QCOMPARE(fDoc->FuncOscilList, (QList<TAFrame1*>{sum, diff}));
    }

    void notCreated() {
        OpenRecord();
        StoreLibrary({"Bad@Sqrt(-1)@@"});
        TAFrameList* list = fDoc->AFrameList();
        // Cancelling the name creates nothing, yet the dialog ends with OK and the value range is taken anew.
        list->fMin0 = -1e9;
        QCOMPARE(RunDialog([&](TfrmCustomSeries& d) {
                     ExpectName("X", true);
                     Click(d.btnOk);
                 }),
                 int(QDialog::Accepted));
        QVERIFY(list->fMin0 > -1e9);
        QCOMPARE(list->fMin, list->fMin0);
        QCOMPARE(list->ChtList.size(), 3);
        // An empty name is told.
        QCOMPARE(RunDialog([&](TfrmCustomSeries& d) {
                     ExpectName("");
                     Click(d.btnOk);
                 }),
                 int(QDialog::Accepted));
        QCOMPARE(F.Boxes.size(), 1);
        QCOMPARE(F.Boxes[0].Text, QString("Имя графика не может быть пустым."));
        QCOMPARE(F.Boxes[0].Caption, QString("Внимание"));
        QCOMPARE(F.Boxes[0].Icon, QMessageBox::Information);
        // A name the template file cannot keep is refused before anything is computed.
        RunDialog([&](TfrmCustomSeries& d) {
            // AView is already a section of the .cve, so a chart by that name is refused with an
            // error box.
            ExpectName("AView");
            Click(d.btnOk);
        });
        QCOMPARE(F.Boxes.size(), 2);
        QCOMPARE(F.Boxes[1].Caption, QString("Ошибка"));
        QCOMPARE(list->ChtList.size(), 3);
        // A failing formula shows its boxes and writes nothing.
        RunDialog([&](TfrmCustomSeries& d) {
            ExpectName("Bad");
            Click(d.btnOk);
        });
        QVERIFY(WaitCharts());
        // The first two boxes came from earlier attempts; the failing formula adds two more.
        QCOMPARE(F.BoxTexts().mid(2),
                 QStringList({"Нельзя взять корень из отрицательного числа.", "График не создан."}));
        QVERIFY(!TDialogFixture::Frame(fDoc, "Bad"));
        // Nothing was created, so no .cve was ever written for the record.
        QVERIFY(!QFile::exists(fBase + ".cve"));
    }
};

WAVELOOK_REGISTER_TEST(TestCustomSeries)
#include "tst_customseries.moc"
