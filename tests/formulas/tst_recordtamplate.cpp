// The template in the program's windows: saved charts re-created when a record has loaded, off the
// user-interface thread, with their boxes in order; charts added from outside; closing while computing.

#include "UComTrade.h"
#include "uAFrameList.h"
#include "uDFrameList.h"
#include "uDm.h"
#include "uFormat.h"
#include "uMain.h"
#include "uMessages.h"
#include "uRecordTamplate.h"
#include "uTestFiles.h"
#include "uTestRecords.h"
#include "uTestRegistry.h"
#include "ufrmOscil.h"

#include <QLabel>
#include <QMdiArea>
#include <QProgressBar>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// What the message-box seam was asked to show, kept so tests can check icon, caption and text.
struct TMessage {
    QMessageBox::Icon Icon;
    QString Caption, Text;
};

} // namespace

class TestRecordTamplate : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> fDir;
    // Created before fMain and released after it in cleanup.
    std::unique_ptr<Tdm> fDm;
    std::unique_ptr<TfrmMain> fMain;
    QList<TMessage> fMessages;
    QString fBase;

    // Writes a three-channel record with one digital "Trip" channel and Rows samples, plus, when
    // given, its template as the .cve file beside it.
    void WriteRecord(int Rows, const QByteArray& Template) {
        fBase = fDir->filePath("rec");
        // QVERIFY here only leaves this helper; callers go on and fail on their own checks.
        QVERIFY(WriteTestRecord(fBase, {{"Ia", Sine(1000)}, {"Ib", Sine(500, 120)}, {"Ic", Sine(200, 240)}},
                                {QStringLiteral("Trip")}, Rows));
        // No template means no .cve file, so the record opens without saved charts.
        if (Template.isEmpty()) return;
        QFile f(fBase + ".cve");
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(Template);
    }
    // Opens the record and waits until its template is done with the saved charts.
    TComTrade* Open() {
        // Null when the file could not be opened.
        TfrmOscil* w = fMain->OpenFile(fBase + ".cfg");
        if (!w) return nullptr;
        // The window can be destroyed while waiting, so it is only reached through the guard.
        QPointer<TfrmOscil> guard(w);
        if (!QTest::qWaitFor([&] { return !guard || guard->Loaded(); }, 30000) || !guard) return nullptr;
        TComTrade* doc = guard->ComTrade;
        // Waits for a template to exist and then to finish its queued charts; a missing template
        // counts as not ready.
        if (!QTest::qWaitFor([&] { return FindTamplate(doc) && !FindTamplate(doc)->Busy(); }, 60000))
            return nullptr;
        return doc;
    }
    // Null when no chart has the channel id, which the tests use to check that a chart was removed
    // or never made.
    static TAFrame1* Frame(TComTrade* Doc, const QString& Name) {
        for (TAFrame1* f : Doc->AFrameList()->ChtList)
            if (f->Info.ch_id == Name) return f;
        return nullptr;
    }
    QStringList Texts() const {
        QStringList t;
        for (const TMessage& m : fMessages) t.append(m.Text);
        return t;
    }

private Q_SLOTS:
    void init() {
        fDir = std::make_unique<QTemporaryDir>();
        fMessages.clear();
        // Message boxes are recorded instead of shown, so no modal dialog stops the test.
        MessageBoxSeam() = [this](QWidget*, QMessageBox::Icon Icon, const QString& Caption,
                                  const QString& Text) {
            fMessages.append({Icon, Caption, Text});
        };
        // Settings go to a file in the temporary directory.
        fDm = std::make_unique<Tdm>(fDir->filePath("Config.ini"));
        fMain = std::make_unique<TfrmMain>();
        // The template is installed before the main window is shown and any record opened.
        InstallTamplate(*fMain);
        fMain->resize(1200, 800);
        fMain->show();
    }
    void cleanup() {
        // Windows close first, then the members are freed in the reverse order of their creation.
        fMain->close();
        fMain.reset();
        fDm.reset();
        fDir.reset();
    }

    void savedChartsAppearInTheRecord() {
        // Twice takes Sum as its source, so it can only be computed after Sum; [AView] lists only
        // Ia and Twice.
        WriteRecord(
            2000, "[ChartCreate]\r\nChart_Sum=Sum\r\nChart_Twice=Twice\r\n"
                  "[Sum]\r\nSourceChartName=Ia,Ib,Ic\r\nChartInfoStr=Sum@S1+S2+S3@Angle1@\r\nuu=A\r\n"
                  "min=-5000\r\nmax=5000\r\n"
                  "[Twice]\r\nSourceChartName=Sum\r\nChartInfoStr=Twice@S1*2@@\r\nmin=-99999\r\nmax=99999\r\n"
                  "[AView]\r\nIa=1\r\nTwice=1\r\n");
        TComTrade* doc = Open();
        QVERIFY(doc);
        QVERIFY2(fMessages.isEmpty(), qPrintable(Texts().join('\n')));
        TAFrameList* list = doc->AFrameList();
        // Three record channels plus the two computed charts.
        QCOMPARE(list->ChtList.size(), 5);
        QCOMPARE(doc->FuncOscilList.size(), 2);
        TAFrame1* sum = Frame(doc, "Sum");
        TAFrame1* twice = Frame(doc, "Twice");
        QCOMPARE(doc->FuncOscilList, (QList<TAFrame1*>{sum, twice}));
        // Computed frames are numbered in creation order after the three record channels.
        QCOMPARE(sum->objectName(), QString("frmA4"));
        QCOMPARE(twice->objectName(), QString("frmA5"));
        // Saved visibility, computed charts included.
        QVERIFY(!Frame(doc, "Ia")->isHidden());
        // Channels left out of [AView] are hidden, Ib and Sum among them.
        QVERIFY(Frame(doc, "Ib")->isHidden());
        QVERIFY(sum->isHidden());
        QVERIFY(!twice->isHidden());
        const TSampleStore& store = doc->Store();
        QCOMPARE(twice->Series->Count(), int(store.Rows()));
        // The first, a middle and the last of the 2000 samples.
        for (int i : {0, 77, 1999}) {
            const double s = store.Analog[0].Value(i) + store.Analog[1].Value(i) + store.Analog[2].Value(i);
            QCOMPARE(sum->Series->YValue(i), s);
            QCOMPARE(twice->Series->YValue(i), 2 * s);
            // X values are the stored sample times divided by 1000.
            QCOMPARE(sum->Series->XValue(i), store.Time[i] / 1000.0);
        }
        // The angle formula's values stand in the readout; the common range takes in the new charts.
        QCOMPARE(sum->SAngle->Count(), int(store.Rows()));
        const int cursor = doc->CursorIndex();
        double angle = 0;
        // Sum's angle formula Angle1 takes the angle of source 1, which is Ia, so both must agree
        // at the cursor.
        QVERIFY(Frame(doc, "Ia")->CalcCurrentValues(cursor, angle));
        // Ia's angle (a phase of 0 may come out just below 360 through rounding).
        const double shown = sum->SAngle->YValue(cursor);
        // Angles are compared modulo 360, so 359.9999999 against 0 counts as equal.
        const double turns = std::fmod(std::abs(shown - angle), 360.0);
        QVERIFY2(turns < 1e-6 || turns > 360 - 1e-6,
                 qPrintable(QString::number(shown) + " " + QString::number(angle)));
        QVERIFY(sum->Anotation->Text().contains(QStringLiteral("∠ = ") + FormatFloat("0.00", shown)));
        // The common maximum was widened to cover Twice's values.
        QVERIFY(list->fMax0 >= twice->Series->MaxYValue());
        // The progress bar is gone once computing is done.
        QVERIFY(!sum->findChild<QProgressBar*>("pbFormula"));
        // Harmonic curves reach the computed charts too.
        doc->Cht2Visible(true);
        // Harmonic curves are computed in the background; this waits until measuring ends.
        QVERIFY(QTest::qWaitFor([&] { return !doc->Measuring(); }, 30000));
        QCOMPARE(twice->SCurrent2->Count(), int(store.Rows()));
        QVERIFY(twice->SCurrent2->Active());
    }

    void failedChartIsRemovedAfterItsBoxes() {
        // Bad takes the square root of a sine, which goes negative; Missing has no section; Good
        // takes Abs of Ib.
        WriteRecord(
            300, "[ChartCreate]\r\nChart_Bad=Bad\r\nChart_Missing=Missing\r\nChart_Good=Good\r\n"
                 "[Bad]\r\nSourceChartName=Ia\r\nChartInfoStr=Bad@Sqrt(S1)@@\r\nmin=-5000\r\nmax=5000\r\n"
                 "[Good]\r\nSourceChartName=Ib\r\nChartInfoStr=Good@Abs(S1)@@\r\nmin=-5000\r\nmax=5000\r\n");
        TComTrade* doc = Open();
        QVERIFY(doc);
        // Bad's two messages come before Missing's notice, so each chart's failure is reported
        // before the next chart is tried.
        QCOMPARE(Texts(), QStringList({"Нельзя взять корень из отрицательного числа.", "График не создан.",
                                       "График Chart_Missing не создан"}));
        QCOMPARE(fMessages[0].Icon, QMessageBox::Critical);
        QCOMPARE(fMessages[0].Caption, QString("Ошибка"));
        QCOMPARE(fMessages[1].Icon, QMessageBox::Warning);
        QCOMPARE(fMessages[1].Caption, QString("Ошибка"));
        QCOMPARE(fMessages[2].Icon, QMessageBox::NoIcon);
        // The failed chart's frame is removed again.
        QVERIFY(!Frame(doc, "Bad"));
        QCOMPARE(doc->FuncOscilList.size(), 1);
        TAFrame1* good = Frame(doc, "Good");
        QVERIFY(good);
        QCOMPARE(good->objectName(), QString("frmA4")); // numbered after the record's channels, as Bad was
        // The three record channels plus Good.
        QCOMPARE(doc->AFrameList()->DisplayList.size(), 4);
        QCOMPARE(good->Series->YValue(5), std::abs(doc->Store().Analog[1].Value(5)));
    }

    void chartsCreatedFromOutsideQueueInOrder() {
        WriteRecord(500, QByteArray());
        TComTrade* doc = Open();
        QVERIFY(doc);
        TRecordTamplate* t = FindTamplate(doc);
        TAnalog a;
        a.ch_id = "First";
        a.min = -99999;
        a.max = 99999;
        QList<bool> results;
        // The frame appears at once; computing is queued, and the callback reports the outcome.
        t->CreateNewChart(a, {Frame(doc, "Ia")}, "S1 + 1", "",
                          [&](bool Created) { results.append(Created); });
        TAFrame1* first = Frame(doc, "First");
        QVERIFY(first);
        // The second uses the first before it is computed: its sources are taken when its turn comes.
        a.ch_id = "Second";
        // D1 * 0 brings in a digital source without changing the value.
        t->CreateNewChart(a, {first, Frame(doc, "Ib")}, "S1 - S2 + D1 * 0", "",
                          [&](bool Created) { results.append(Created); });
        QVERIFY(QTest::qWaitFor([&] { return results.size() == 2; }, 30000));
        QCOMPARE(results, (QList<bool>{true, true}));
        const TSampleStore& store = doc->Store();
        // Second is First minus Ib, that is Ia + 1 - Ib, at sample 9.
        QCOMPARE(Frame(doc, "Second")->Series->YValue(9),
                 store.Analog[0].Value(9) + 1 - store.Analog[1].Value(9));
        QVERIFY(fMessages.isEmpty());
        // Without source 1 there are no sample times: the chart is not created and its frame goes again.
        a.ch_id = "NoFirst";
        // A null first source leaves no sample times.
        t->CreateNewChart(a, {nullptr, Frame(doc, "Ib")}, "S2", "",
                          [&](bool Created) { results.append(Created); });
        QVERIFY(QTest::qWaitFor([&] { return results.size() == 3; }, 30000));
        QVERIFY(!results[2]);
        QCOMPARE(Texts(), QStringList({"График не создан."}));
        QVERIFY(!Frame(doc, "NoFirst"));
        // Only First and Second were added.
        QCOMPARE(doc->FuncOscilList.size(), 2);
    }

    // A template written for another encoding: nothing of it applies, nothing is written to it, and the
    // status bar says which encoding it expects while that record's window is active.
    void templateOfAnotherEncoding() {
        // The [Record] section ties the template to CP866, while the record is first opened
        // without that encoding.
        WriteRecord(300, "[ChartCreate]\r\nChart_Sum=Sum\r\n[Sum]\r\nSourceChartName=Ia\r\n"
                         "ChartInfoStr=Sum@S1@@\r\nmin=-5000\r\nmax=5000\r\n[AView]\r\nIa=1\r\nSum=1\r\n"
                         "[Record]\r\nEncoding=CP866\r\n");
        // Kept to show later that saving leaves the file unchanged.
        const QByteArray file = ReadAll(fBase + ".cve");
        TComTrade* doc = Open();
        QVERIFY(doc);
        QVERIFY(fMessages.isEmpty());
        QVERIFY(!Frame(doc, "Sum"));
        // Saved visibility is not applied either: Ib, which the template hides, stays shown.
        QVERIFY(!Frame(doc, "Ib")->isHidden());
        auto* hint = fMain->statusBar()->findChild<QLabel*>("lblTamplateHint");
        QVERIFY(hint && !hint->isHidden());
        QVERIFY2(hint->text().contains("записан для кодировки CP866"), qPrintable(hint->text()));
        FindTamplate(doc)->Tamplate().SaveAnalogChanelView();
        QCOMPARE(ReadAll(fBase + ".cve"), file);

        // Opened with the template's encoding, the template applies in full.
        TfrmOscil* own = fMain->OpenFile(fBase + ".cfg", TEncoding::CP866);
        QVERIFY(own);
        QVERIFY(QTest::qWaitFor(
            [&] {
                return own->Loaded() && FindTamplate(own->ComTrade) && !FindTamplate(own->ComTrade)->Busy();
            },
            30000));
        QVERIFY(Frame(own->ComTrade, "Sum"));
        QVERIFY(Frame(own->ComTrade, "Ib")->isHidden());
        // The hint belongs to the other window, so it hides while this one is active.
        QVERIFY(hint->isHidden());
    }

    void closingWhileComputing() {
        // 200000 rows and a formula with string calls keep the computation running long enough to
        // close the window during it.
        WriteRecord(200000,
                    "[ChartCreate]\r\nChart_Slow=Slow\r\n[Slow]\r\nSourceChartName=Ia,Ib\r\n"
                    "ChartInfoStr=Slow@Left('S1', 3) + Right('D2', 3) + Sqrt(Abs(S2)) + S1 * S2 / 7@@\r\n"
                    "min=-99999999\r\nmax=99999999\r\n");
        TfrmOscil* w = fMain->OpenFile(fBase + ".cfg");
        QVERIFY(w);
        QPointer<TfrmOscil> guard(w);
        QVERIFY(QTest::qWaitFor([&] { return guard->Loaded(); }, 30000));
        TComTrade* doc = guard->ComTrade;
        QVERIFY(QTest::qWaitFor([&] { return Frame(doc, "Slow") != nullptr; }, 10000));
        // The progress bar shows that computing has started.
        QVERIFY(QTest::qWaitFor([&] { return Frame(doc, "Slow")->findChild<QProgressBar*>("pbFormula"); },
                                10000));
        // The window is expected to go within 30 seconds, with no message shown.
        fMain->MdiArea()->closeAllSubWindows();
        QVERIFY(QTest::qWaitFor([&] { return guard.isNull(); }, 30000));
        QVERIFY(fMessages.isEmpty());
    }
};

WAVELOOK_REGISTER_TEST(TestRecordTamplate)
#include "tst_recordtamplate.moc"
