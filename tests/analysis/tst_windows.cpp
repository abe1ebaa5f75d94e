// The fault analysis windows driven as a user does, on a fault record of the line model: the bays dialog
// writes the template and makes the traces, which come back when the record opens again; the spectrum,
// power and location windows follow the cursor and copy their tables; the trajectories meet the phasor
// diagram's characteristic.

#include "uAnalysis.h"
#include "uBaysDialog.h"
#include "uDialogFixture.h"
#include "uHarmonicsWindow.h"
#include "uLocateWindow.h"
#include "uOZ_DZ.h"
#include "uPowerWindow.h"
#include "uRecordAnalysis.h"
#include "uRoundOscil.h"
#include "uTimeLable.h"
#include "uTimeLables.h"
#include "uTimeLine.h"
#include "uTrajectoryWindow.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>

#include "uTestRegistry.h"

class TestAnalysisWindows : public QObject {
    Q_OBJECT

    TDialogFixture fx;
    QString fBase;

    // The record of an AG fault at 37.5 km of a 100 km line, 2000 samples a second, fault at 0 ms.
    TfrmOscil* OpenFault() {
        fBase = fx.Base(QStringLiteral("ag"));
        QProcess gen;
        gen.start(QStringLiteral(WAVELOOK_GEN),
                  {"fault", fx.Dir->path(), "--name", "ag", "--distance", "37.5"});
        if (!gen.waitForFinished(30000) || gen.exitCode() != 0) return nullptr;
        return fx.Open(fBase);
    }
    void Trigger(const char* Action) {
        QAction* action = fx.Main->findChild<QAction*>(QLatin1String(Action));
        QVERIFY(action && action->isEnabled());
        action->trigger();
    }
    // Every trace asked for has its chart.
    static bool WaitTraces(TComTrade* Doc) {
        return QTest::qWaitFor([Doc] { return RecordAnalysis(Doc) && !RecordAnalysis(Doc)->Busy(); }, 30000);
    }
    // The sample at Ms from the trigger (2000 samples a second, the first 100 ms before it).
    static int Row(double Ms) { return static_cast<int>((Ms + 100) * 2); }
    // The magnitude of a slot's phasor in its channel's unit.
    static std::optional<double> Phasor(const TBayReader& Reader, int Slot, int P, double Scale) {
        const std::optional<TPhasor> x = Reader.Phasor(Slot, static_cast<std::size_t>(P));
        return x ? std::optional(std::abs(*x) / Scale) : std::nullopt;
    }

private Q_SLOTS:
    void init() {
        fx.Init();
        InstallAnalysis(*fx.Main);
        InstallTimeLables(*fx.Main);
    }
    void cleanup() { fx.Cleanup(); }

    // The line data and traces entered in the dialog are kept in the template, and the traces are charts
    // of the record, now and each time it opens.
    void baysDialog() {
        TfrmOscil* w = OpenFault();
        QVERIFY(w);
        fx.Scripts.append([](QDialog& D) {
            auto& dialog = static_cast<TfrmBays&>(D);
            // Two bays of one name are refused, the dialog stays.
            Click(dialog.btnAdd);
            dialog.edtName->setText(QStringLiteral("W1"));
            Click(dialog.btnOk);
            Click(dialog.btnDelete);
            dialog.lbBays->setCurrentRow(0);
            dialog.seLength->setValue(100);
            dialog.seR1->setValue(12);
            dialog.seX1->setValue(40);
            dialog.seR0->setValue(30);
            dialog.seX0->setValue(120);
            Click(dialog.chkTrace[tkU1]);
            Click(dialog.chkTrace[tkZAG]);
            Click(dialog.btnOk);
            return dialog.result();
        });
        Trigger("actBays");
        QVERIFY(fx.UnexpectedDialogs.isEmpty() && fx.Scripts.isEmpty());
        QCOMPARE(fx.BoxTexts(), QStringList{"У каждого присоединения должно быть своё название."});
        const QStringList section = fx.Section(fBase + ".cve", "Bays");
        for (const char* line : {"Bay1.Name=W1", "Bay1.Ua=UA", "Bay1.3I0=3I0", "Bay1.Length=100",
                                 "Bay1.X1=40", "Bay1.R0=30", "Bay1.Charts=U1,ZAG"})
            QVERIFY2(section.contains(QLatin1String(line)), qPrintable(section.join('|')));
        QVERIFY(!section.contains("Bay2.Name=W1"));
        QVERIFY(WaitTraces(w->ComTrade));
        const TAFrame1* u1 = TDialogFixture::Frame(w->ComTrade, QStringLiteral("|U1| W1"));
        const TAFrame1* z = TDialogFixture::Frame(w->ComTrade, QStringLiteral("|Z AG| W1"));
        QVERIFY(u1 && z);
        QCOMPARE(u1->Info.uu, QStringLiteral("кВ"));
        QCOMPARE(z->Info.uu, QStringLiteral("Ом"));
        // A period into the fault the loop reads 37.5 % of Z1 = 12 + 40j: |Z| = 15.66 Ω.
        const TAnalogColumn* column = w->ComTrade->ColumnOf(z);
        QVERIFY(std::fabs(column->Value(static_cast<std::size_t>(Row(50))) - std::abs(TPhasor(4.5, 15))) <
                0.01);

        // Unticked, the trace hides; ticked again, it shows.
        std::vector<TBay> bays = RecordAnalysis(w->ComTrade)->Bays();
        bays[0].Charts = QStringList{"ZAG"};
        RecordAnalysis(w->ComTrade)->SetBays(bays);
        QVERIFY(u1->isHidden() && !z->isHidden());
        bays[0].Charts = QStringList{"ZAG", "U1"};
        RecordAnalysis(w->ComTrade)->SetBays(bays);
        QVERIFY(!u1->isHidden());

        // Opened again: the same bays, the traces made again.
        fx.CloseAll();
        w = fx.Open(fBase);
        QVERIFY(w);
        QVERIFY(WaitTraces(w->ComTrade));
        QVERIFY(TDialogFixture::Frame(w->ComTrade, QStringLiteral("|Z AG| W1")));
        QCOMPARE(RecordAnalysis(w->ComTrade)->Bays().front().Line.Length, 100.0);
        QCOMPARE(fx.Boxes.size(), 1);
    }

    // The spectrum of the chosen channel at the cursor, in values or per cent, copied as a table.
    void spectrum() {
        TfrmOscil* w = OpenFault();
        QVERIFY(w);
        Trigger("actSpectrum");
        auto* window = w->findChild<TfrmSpectrum*>();
        QVERIFY(window && window->isVisible());
        window->cbbChanel->setCurrentIndex(window->cbbChanel->findText(QStringLiteral("IA")));
        w->ComTrade->SetCursor(Row(50));
        QVERIFY(window->Spectrum());
        QCOMPARE(window->Spectrum()->Harmonics.size(), std::size_t(19));
        const TCurrentCalc calc(w->ComTrade->Store().Time.data(), w->ComTrade->Store().Analog[3],
                                w->ComTrade->CfgFile().freq);
        double angle = 0;
        QCOMPARE(window->Spectrum()->Harmonics[0].Value, calc.CalcCurrentValues(Row(50), angle)->Current1);
        QCOMPARE(window->lblTime->text(), QStringLiteral("T = 50.000 мс"));
        Click(window->rbPercent);
        QCOMPARE(window->BarValue(1), 100.0);
        Click(window->btnCopy);
        const QStringList lines = QApplication::clipboard()->text().split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 3 + 19 + 2);
        QVERIFY(lines[3].startsWith(QStringLiteral("1\t")));
        // The same command again raises the open window.
        Trigger("actSpectrum");
        QCOMPARE(w->findChildren<TfrmSpectrum*>().size(), 1);
    }

    // Phase values, sequences and power of the bay at the cursor; "-" where the bay lacks a channel.
    void power() {
        TfrmOscil* w = OpenFault();
        QVERIFY(w);
        Trigger("actPower");
        auto* window = w->findChild<TfrmPower*>();
        QVERIFY(window);
        w->ComTrade->SetCursor(Row(-50));
        // Before the fault: a balanced 110 kV system, U1 = 63.5 kV, U2 = 0.
        QVERIFY(window->tblPhasors->item(6, 0)->text().endsWith(QStringLiteral(" кВ")));
        QVERIFY(std::fabs(window->tblPhasors->item(6, 0)->text().split(' ')[0].toDouble() - 63.5) < 2);
        QVERIFY(window->tblPower->item(3, 0)->text().endsWith(QStringLiteral("МВт")));
        Click(window->btnCopy);
        QVERIFY(QApplication::clipboard()->text().contains(QStringLiteral("Сумма\t")));
        std::vector<TBay> bays = RecordAnalysis(w->ComTrade)->Bays();
        bays[0].Chanel[bsUc] = -1;
        RecordAnalysis(w->ComTrade)->SetBays(bays);
        QCOMPARE(window->tblPhasors->item(2, 0)->text(), QStringLiteral("-"));
        QCOMPARE(window->tblPhasors->item(6, 0)->text(), QStringLiteral("-"));
        QCOMPARE(window->tblPower->item(3, 0)->text(), QStringLiteral("-"));
        QVERIFY(window->tblPhasors->item(3, 0)->text() != QStringLiteral("-"));
    }

    // The bay's symmetrical components in the phasor diagram: the rows and arrows carry the analysis
    // core's phasors in the phase channels' unit, follow the cursor, share the voltages' scale with the
    // voltage channels, and go blank when the bay lacks a phase.
    void phasorSequence() {
        TfrmOscil* w = OpenFault();
        QVERIFY(w);
        TfrmRoundOscil* diagram = AddRoundOscil(w, true);
        QVERIFY(diagram);
        const int channels = static_cast<int>(diagram->Items().size());
        auto* check = diagram->findChild<QCheckBox*>(QStringLiteral("chkSequence"));
        auto* bays = diagram->findChild<QComboBox*>(QStringLiteral("cbbSequenceBay"));
        QVERIFY(check && bays && check->isEnabled());
        QCOMPARE(bays->count(), static_cast<int>(RecordAnalysis(w->ComTrade)->Bays().size()));
        check->setChecked(true);
        QCOMPARE(static_cast<int>(diagram->Items().size()), channels + 6);
        auto row = [diagram](const QString& Name) {
            for (TfrmROscilItem* r : diagram->Items())
                if (r->lblName->Name() == Name) return r;
            return static_cast<TfrmROscilItem*>(nullptr);
        };
        auto arrow = [diagram](const QString& Name) -> std::optional<QPointF> {
            for (int i = 0; i < diagram->sArrow->Count(); ++i)
                if (diagram->sArrow->Label(i) == Name)
                    return QPointF(diagram->sArrow->EndXValue(i), diagram->sArrow->EndYValue(i));
            return std::nullopt;
        };
        const TBay bay = RecordAnalysis(w->ComTrade)->Bays()[0];
        const TCfgFile& cfg = w->ComTrade->CfgFile();
        const double scale[2] = {
            UnitOf(cfg.AnalogChenel[static_cast<std::size_t>(bay.Chanel[bsUa])].uu).Scale,
            UnitOf(cfg.AnalogChenel[static_cast<std::size_t>(bay.Chanel[bsIa])].uu).Scale};
        const TBayReader reader(cfg, w->ComTrade->Store(), bay, bay.Side);
        const char* const names[2][3] = {{"U1", "U2", "U0"}, {"I1", "I2", "I0"}};
        for (const double ms : {-50.0, 30.0}) {
            w->ComTrade->SetCursor(Row(ms));
            const TBayPhasors at = reader.At(static_cast<std::size_t>(Row(ms)));
            for (int q = 0; q < 2; ++q) {
                const std::optional<TSequence> seq = Symmetrical(at, q == 0 ? bsUa : bsIa);
                QVERIFY(seq);
                const TPhasor values[3] = {seq->X1, seq->X2, seq->X0};
                for (int k = 0; k < 3; ++k) {
                    const QString name = QLatin1String(names[q][k]);
                    const TPhasor x = values[k] / scale[q];
                    TfrmROscilItem* r = row(name);
                    QVERIFY(r);
                    const TPhasorSample s = r->Reading();
                    QVERIFY2(s.Current1 && std::fabs(*s.Current1 - std::abs(x)) <= 1e-9 * (1 + std::abs(x)),
                             qPrintable(name));
                    const std::optional<QPointF> tip = arrow(name);
                    // A zero component has no angle, so no arrow.
                    QVERIFY2(tip || k > 0, qPrintable(name));
                    if (tip)
                        QVERIFY2(std::abs(TPhasor(tip->x(), tip->y()) - x) <= 1e-6 * std::abs(x),
                                 qPrintable(name));
                }
            }
        }
        // Before the fault a balanced system: U1 is the phase voltage, U2 next to nothing.
        w->ComTrade->SetCursor(Row(-50));
        QVERIFY(std::fabs(*row(QStringLiteral("U1"))->Reading().Current1 * scale[0] - 63.5e3) < 2e3);
        QVERIFY(*row(QStringLiteral("U2"))->Reading().Current1 <
                0.01 * *row(QStringLiteral("U1"))->Reading().Current1);
        // A scale per kind: U1 against Ua on the voltages' scale.
        diagram->chkTypeScale->setChecked(true);
        const std::optional<QPointF> u1 = arrow(QStringLiteral("U1"));
        const std::optional<QPointF> ua =
            arrow(cfg.AnalogChenel[static_cast<std::size_t>(bay.Chanel[bsUa])].ch_id);
        QVERIFY(u1 && ua);
        QVERIFY(std::fabs(std::hypot(u1->x(), u1->y()) / std::hypot(ua->x(), ua->y()) -
                          *row(QStringLiteral("U1"))->Reading().Current1 /
                              *Phasor(reader, bsUa, Row(-50), scale[0])) < 1e-6);
        // Without phase C voltage: no voltage components, the currents' still there.
        std::vector<TBay> changed = RecordAnalysis(w->ComTrade)->Bays();
        changed[0].Chanel[bsUc] = -1;
        RecordAnalysis(w->ComTrade)->SetBays(changed);
        QCOMPARE(row(QStringLiteral("U1"))->lblValue->text(), QStringLiteral("-"));
        QVERIFY(!arrow(QStringLiteral("U1")));
        QVERIFY(arrow(QStringLiteral("I1")));
        check->setChecked(false);
        QCOMPARE(static_cast<int>(diagram->Items().size()), channels);
    }

    // The distance by both methods for the fault type's loop; a pre-fault sample the user took; without
    // line data the window says what to do.
    void locate() {
        TfrmOscil* w = OpenFault();
        QVERIFY(w);
        Trigger("actLocate");
        auto* window = w->findChild<TfrmLocate*>();
        QVERIFY(window);
        w->ComTrade->SetCursor(Row(50));
        QCOMPARE(window->tblResult->item(0, 0)->text(), QStringLiteral("-"));
        QVERIFY(window->lblNote->text().contains(QStringLiteral("Задайте длину и Z1")));
        std::vector<TBay> bays = RecordAnalysis(w->ComTrade)->Bays();
        bays[0].Line = {100, TPhasor(12, 40), TPhasor(30, 120), std::nullopt};
        RecordAnalysis(w->ComTrade)->SetBays(bays);
        QCOMPARE(window->lblType->text(), QStringLiteral("Вид повреждения: AG"));
        QCOMPARE(window->tblResult->item(0, 0)->text(), QStringLiteral("37.50"));
        QCOMPARE(window->tblResult->item(1, 0)->text(), QStringLiteral("37.50"));
        QCOMPARE(window->tblResult->item(1, 1)->text(), QStringLiteral("37.5"));
        QVERIFY(window->PreFault() && w->ComTrade->Store().Time[*window->PreFault()] < 0);
        // A pre-fault sample inside the fault: no change of current, no Takagi.
        w->ComTrade->SetCursor(Row(40));
        Click(window->btnPreCursor);
        w->ComTrade->SetCursor(Row(50));
        QCOMPARE(window->tblResult->item(1, 0)->text(), QStringLiteral("-"));
        w->ComTrade->SetCursor(Row(-60));
        Click(window->btnPreCursor);
        w->ComTrade->SetCursor(Row(50));
        QCOMPARE(window->tblResult->item(1, 0)->text(), QStringLiteral("37.50"));
        // A loop chosen by hand.
        window->cbbLoop->setCurrentIndex(window->cbbLoop->findText(QStringLiteral("BC")));
        QVERIFY(window->lblZ->text().startsWith(QStringLiteral("Z петли BC = ")));
        Click(window->btnCopy);
        QVERIFY(QApplication::clipboard()->text().contains(QStringLiteral("Метод Такаги\t")));
    }

    // The loops over the visible window against the polygon applied in the phasor diagram: the faulted
    // loop enters it within the first period of the fault, its point at the cursor is the line's impedance
    // up to the fault, its first dot in the fault tells its time, and a window that starts inside the fault
    // enters at once.
    void trajectory() {
        TfrmOscil* w = OpenFault();
        QVERIFY(w);
        Trigger("actTrajectory");
        auto* window = w->findChild<TfrmTrajectory*>();
        QVERIFY(window && window->isVisible());
        QVERIFY(window->lblZone->text().startsWith(QStringLiteral("Характеристика не задана")));
        QCOMPARE(window->Traces().size(), std::size_t(LoopCount));
        // The earth loops compensated with k0 from the line's Z1 and Z0.
        std::vector<TBay> bays = RecordAnalysis(w->ComTrade)->Bays();
        bays[0].Line = {100, TPhasor(12, 40), TPhasor(30, 120), std::nullopt};
        RecordAnalysis(w->ComTrade)->SetBays(bays);
        TfrmRoundOscil* diagram = AddRoundOscil(w, true);
        QVERIFY(diagram);
        diagram->imgAddClick();
        TfrmOZ_DZ* zone = diagram->frmOZ_DZ;
        QVERIFY(zone);
        zone->seRpr->setValue(20);
        zone->seXy->setValue(30);
        zone->seFpr->setValue(70);
        zone->cbbType->setCurrentIndex(otPoligon);
        Click(zone->btnOk);
        w->ComTrade->SetCursor(Row(50));
        QVERIFY(!window->Characteristic().empty());
        auto trace = [window](TLoop Loop) {
            for (const TfrmTrajectory::TTrace& t : window->Traces())
                if (t.Loop == Loop) return &t;
            return static_cast<const TfrmTrajectory::TTrace*>(nullptr);
        };
        const TfrmTrajectory::TTrace* ag = trace(lpAG);
        QVERIFY(ag && ag->EntryMs && ag->AtCursor);
        QVERIFY2(*ag->EntryMs > 0 && *ag->EntryMs <= 20, qPrintable(QString::number(*ag->EntryMs)));
        const double entry = *ag->EntryMs;
        QVERIFY(std::abs(*ag->AtCursor - TPhasor(0.12, 0.4) * 37.5) < 0.05);
        // The healthy phase-to-phase loop sees the load, far outside.
        QVERIFY(!trace(lpBC)->EntryMs);
        QVERIFY(window->lblEntry->text().contains(QStringLiteral("BC: не входит")));
        const auto dot = std::find_if(ag->Points.begin(), ag->Points.end(), [](const TTrajectoryPoint& p) {
            return p.Dot && p.Index > std::size_t(Row(0));
        });
        QVERIFY(dot != ag->Points.end());
        const QPoint pixel(window->cht->BottomAxis()->CalcPosValue(dot->Z->real()),
                           window->cht->LeftAxis()->CalcPosValue(dot->Z->imag()));
        QVERIFY(window->cht->ChartRect().contains(pixel));
        const QString time = QLocale().toString(w->ComTrade->Store().Time[dot->Index] / 1000.0, 'f', 3);
        QVERIFY2(window->DotTip(pixel).startsWith(QStringLiteral("AG: ") + time),
                 qPrintable(window->DotTip(pixel)));
        TTimeLine* line = w->ComTrade->TimeLine();
        line->Area->SetStartValue(50);
        line->Area->SetEndValue(150);
        line->AreaResized();
        QVERIFY(trace(lpAG)->EntryMs && std::fabs(*trace(lpAG)->EntryMs - 50) <= 0.5);
        // Between the lines of a time label, following them as they move.
        AddTimeLabel(*w);
        TTimeLable* label = TimeLables(w->ComTrade)->List.value(0);
        QVERIFY(label);
        label->LineLeft->SetValue(-30);
        label->LineRigth->SetValue(25);
        QTRY_COMPARE(window->cbbSpan->count(), 2);
        window->cbbSpan->setCurrentIndex(1);
        const auto& points = trace(lpAG)->Points;
        QCOMPARE(w->ComTrade->Store().Time[points.front().Index], -30000);
        QCOMPARE(w->ComTrade->Store().Time[points.back().Index], 25000);
        QCOMPARE(trace(lpAG)->EntryMs, std::optional(entry));
        label->LineLeft->SetValue(30);
        label->LineRigth->SetValue(60);
        QTRY_VERIFY(trace(lpAG)->EntryMs && std::fabs(*trace(lpAG)->EntryMs - 30) <= 0.5);
        Click(window->btnCopy);
        QVERIFY(QApplication::clipboard()->text().contains(QStringLiteral("\nAG\t")));
    }
};

WAVELOOK_REGISTER_TEST(TestAnalysisWindows)
#include "tst_windows.moc"
