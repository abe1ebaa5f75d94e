// Phasor diagrams and the characteristic window as a user drives them, on a record with known phases.

#include "UComTrade.h"
#include "uAFrameList.h"
#include "uDm.h"
#include "uEdgelinePanel.h"
#include "uFormStorage.h"
#include "uMain.h"
#include "uMessages.h"
#include "uOZ_DZ.h"
#include "uRoundOscil.h"
#include "uTestRegistry.h"
#include "ufrmOscil.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QMdiArea>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSplitter>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <cmath>
#include <limits>
#include <memory>

namespace {

constexpr double Tiny = std::numeric_limits<double>::denorm_min();
constexpr double DegToRad = 0.017453292519943295;

struct TMessage {
    QMessageBox::Icon Icon;
    QString Caption, Text;
};

// 50 Hz sampled at 1000 Hz (20 samples a period), 200 rows, trigger at row 100 (a whole number of periods,
// so the angles there are the sines' phases): UA = 100·sin(θ + 30°), UB = 100·sin(θ + 120°),
// UC = 50·sin(θ − 60°), I0 = 0, and a reserve channel. ReserveOnly: only reserve channels.
void WriteRecord(const QString& Base, bool ReserveOnly = false) {
    QFile cfg(Base + ".cfg");
    QVERIFY(cfg.open(QIODevice::WriteOnly));
    QByteArray text = "St,Dev,1999\n";
    const QList<QByteArray> names =
        ReserveOnly ? QList<QByteArray>{"[R1]", "[R2]"} : QList<QByteArray>{"UA", "UB", "UC", "I0", "[R1]"};
    const QList<QByteArray> phases{"A", "B", "C", "N", ""};
    text += QByteArray::number(names.size()) + "," + QByteArray::number(names.size()) + "A,0D\n";
    for (int i = 0; i < names.size(); ++i)
        text += QByteArray::number(i + 1) + "," + names[i] + "," + phases[i] +
                ",,kV,1,0,0,-1000000,1000000,1,1,P\n";
    text += "50\n1\n1000,200\n15/03/2024,10:22:31.400000\n15/03/2024,10:22:31.500000\nASCII\n1\n";
    cfg.write(text);
    QFile dat(Base + ".dat");
    QVERIFY(dat.open(QIODevice::WriteOnly));
    for (int k = 0; k < 200; ++k) {
        const double th = 2 * M_PI * k / 20;
        const double values[5] = {100 * std::sin(th + 30 * DegToRad), 100 * std::sin(th + 120 * DegToRad),
                                  50 * std::sin(th - 60 * DegToRad), 0, 1};
        QByteArray row = QByteArray::number(k + 1) + "," + QByteArray::number(k * 1000);
        for (int i = 0; i < names.size(); ++i)
            row += "," + QByteArray::number(values[ReserveOnly ? 4 : i], 'f', 9);
        dat.write(row + "\n");
    }
}

QStringList Texts(const TfrmRoundOscil* D) {
    QStringList t;
    for (const TfrmROscilItem* r : D->Items()) t << r->lblValue->text();
    return t;
}

} // namespace

class TestRoundOscil : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> fDir;
    std::unique_ptr<Tdm> fDm;
    std::unique_ptr<TfrmMain> fMain;
    QList<TMessage> fMessages;
    QString fDialogFile;
    TfrmOscil* fOscil = nullptr;

    QString Path(const QString& Name) const { return fDir->filePath(Name); }

    TfrmOscil* Open(bool ReserveOnly = false) {
        const QString base = Path(ReserveOnly ? "reserve" : "phases");
        WriteRecord(base, ReserveOnly);
        TfrmOscil* w = fMain->OpenFile(base + ".cfg");
        if (!w || !QTest::qWaitFor([&] { return w->Loaded() || !fMessages.isEmpty(); }, 20000))
            return nullptr;
        return w;
    }
    TComTrade* Doc() const { return fOscil->ComTrade; }
    TfrmRoundOscil* OpenDiagram(bool Rms = true) {
        const int before = RoundOscilList(Doc())->Count();
        (Rms ? fMain->actRoundOscil : fMain->actRoundOscilCurentValue)->trigger();
        if (RoundOscilList(Doc())->Count() != before + 1) return nullptr;
        return RoundOscilList(Doc())->Items().last();
    }

private Q_SLOTS:
    void init() {
        fDir = std::make_unique<QTemporaryDir>();
        fMessages.clear();
        MessageBoxSeam() = [this](QWidget*, QMessageBox::Icon Icon, const QString& Caption,
                                  const QString& Text) {
            fMessages.append({Icon, Caption, Text});
        };
        PointsFileDialogSeam() = [this](QWidget*, bool) { return fDialogFile; };
        fDm = std::make_unique<Tdm>(Path("Config.ini"));
        fMain = std::make_unique<TfrmMain>();
        InstallRoundOscil(*fMain);
        fMain->resize(1200, 800);
        fMain->show();
        fOscil = nullptr;
    }
    void cleanup() {
        fMain->close();
        fMain.reset();
        fDm.reset();
        fDir.reset();
    }

    void commandsOpenAndCloseDiagrams() {
        QVERIFY(fMain->actRoundOscil->isEnabled());
        QVERIFY(fMain->actRoundOscilCurentValue->isEnabled());
        // Without a record the commands do nothing.
        fMain->actRoundOscil->trigger();
        QVERIFY(fMessages.isEmpty());
        fOscil = Open();
        QVERIFY(fOscil);
        TfrmRoundOscil* first = OpenDiagram();
        TfrmRoundOscil* second = OpenDiagram();
        TfrmRoundOscil* instant = OpenDiagram(false);
        QVERIFY(first && second && instant);
        QCOMPARE(RoundOscilList(Doc())->Items(), (QList<TfrmRoundOscil*>{first, second, instant}));
        QVERIFY(first->UseCurentValue() && !instant->UseCurentValue());
        QVERIFY(!instant->Items().first()->UseCurentValue());
        // A child of the oscillogram window, over its charts, at least 160 × 160, the last one active.
        QCOMPARE(first->parentWidget(), fOscil);
        QVERIFY(first->isVisible());
        QCOMPARE(first->minimumSize(), QSize(160, 160));
        QCOMPARE(first->windowTitle(), QStringLiteral("Круговая диаграмма"));
        QCOMPARE(instant->windowTitle(), QStringLiteral("Круговая диаграмма — Мгновенные значения"));
        QVERIFY(instant->CaptionActive() && !first->CaptionActive());
        QPointer<TfrmRoundOscil> gone(second);
        second->close();
        QTRY_VERIFY(!gone);
        QCOMPARE(RoundOscilList(Doc())->Items(), (QList<TfrmRoundOscil*>{first, instant}));
        QVERIFY(fMessages.isEmpty());
        // A diagram that is not in the list any more refuses to go.
        QVERIFY(RoundOscilList(Doc())->Remove(first));
        QPointer<TfrmRoundOscil> kept(first);
        first->close();
        QCoreApplication::processEvents();
        QVERIFY(kept);
        QCOMPARE(fMessages.size(), 1);
        QCOMPARE(fMessages[0].Text, QStringLiteral("Ошибка списка круговых осцилограмм"));
        QCOMPARE(fMessages[0].Icon, QMessageBox::Critical);
    }

    void noShownChannel() {
        fOscil = Open(true);
        QVERIFY(fOscil);
        fMain->actRoundOscil->trigger();
        QCOMPARE(fMessages.size(), 1);
        QCOMPARE(fMessages[0].Text, QStringLiteral("Не выбрано не одного канала"));
        QCOMPARE(fMessages[0].Caption, QStringLiteral("Внимание"));
        QCOMPARE(fMessages[0].Icon, QMessageBox::Information);
        QCOMPARE(RoundOscilList(Doc())->Count(), 0);
        QTRY_COMPARE(fOscil->findChildren<TfrmRoundOscil*>().size(), 0);
    }

    void rowsFollowTheCursor() {
        fOscil = Open();
        TfrmRoundOscil* d = OpenDiagram();
        QVERIFY(d);
        // One row per shown channel; the reserve channel has none.
        QCOMPARE(d->Items().size(), 4);
        QCOMPARE(d->Items()[2]->objectName(), QStringLiteral("roi2"));
        QCOMPARE(d->Items()[2]->lblName->text(), QStringLiteral("UC"));
        QCOMPARE(Texts(d), (QStringList{"70.71 kV∠30°", "70.71 kV∠120°", "35.36 kV∠300°", "0 kV∠-"}));
        QCOMPARE(d->pnlT->Caption(), QStringLiteral("T=0.0"));
        // Arrows for the rows with an angle, with the channel's name and colour; the circle at the largest.
        QCOMPARE(d->sArrow->Count(), 3);
        QCOMPARE(d->sArrow->Label(1), QStringLiteral("UB"));
        QCOMPARE(d->sArrow->ArrowColor(1), Doc()->AFrameList()->ChtList[1]->Series->SeriesColor());
        QVERIFY(std::abs(d->sArrow->EndXValue(0) - 70.7107 * std::cos(30 * DegToRad)) < 1e-3);
        QVERIFY(std::abs(d->GetMaxValue() - 100 / std::sqrt(2.0)) < 1e-6);
        QVERIFY(std::abs(d->cht->LeftAxis()->Maximum() - 1.1 * 100 / std::sqrt(2.0)) < 1e-6);
        QCOMPARE(d->sChrtArroy->Count(), 2);
        QCOMPARE(d->cht->width(), d->cht->height());
        // A quarter period later every phase has turned by 90°.
        Doc()->SetCursor(105);
        QCOMPARE(Texts(d), (QStringList{"70.71 kV∠120°", "70.71 kV∠210°", "35.36 kV∠30°", "0 kV∠-"}));
        QCOMPARE(d->pnlT->Caption(), QStringLiteral("T=5.0"));
        // An unticked diagram stays where it was until something inside it asks for a refresh.
        d->chk->setChecked(false);
        Doc()->SetCursor(110);
        QCOMPARE(d->Items()[0]->lblValue->text(), QStringLiteral("70.71 kV∠120°"));
        d->rbRealClick();
        QCOMPARE(d->Items()[0]->lblValue->text(), QStringLiteral("70.71 kV∠210°"));
        QCOMPARE(d->pnlT->Caption(), QStringLiteral("T=10.0"));
    }

    void referenceAndAngleModes() {
        fOscil = Open();
        TfrmRoundOscil* d = OpenDiagram();
        QVERIFY(d);
        QTest::mouseClick(d->Items()[0]->chk, Qt::LeftButton);
        QCOMPARE(d->BaseArrow(), 0);
        QCOMPARE(Texts(d), (QStringList{"70.71 kV∠0°", "70.71 kV∠90°", "35.36 kV∠270°", "0 kV∠-"}));
        QVERIFY(std::abs(d->sArrow->EndYValue(0)) < 1e-9); // on the positive horizontal axis
        QVERIFY(d->sArrow->EndXValue(0) > 70);
        d->rb180->click();
        QCOMPARE(Texts(d), (QStringList{"70.71 kV∠0°", "70.71 kV∠90°", "35.36 kV∠-90°", "0 kV∠-"}));
        // A second reference unchecks the first.
        d->Items()[1]->chk->setChecked(true);
        QVERIFY(!d->Items()[0]->chk->isChecked());
        QCOMPARE(d->BaseArrow(), 1);
        QCOMPARE(Texts(d).mid(0, 2), (QStringList{"70.71 kV∠-90°", "70.71 kV∠0°"}));
        // A reference without an angle leaves no angle to show.
        d->Items()[3]->chk->setChecked(true);
        QCOMPARE(Texts(d), (QStringList{"70.71 kV∠-", "70.71 kV∠-", "35.36 kV∠-", "0 kV∠-"}));
        QCOMPARE(d->sArrow->Count(), 0);
        // Unchecking the only reference returns the own angles.
        d->Items()[3]->chk->setChecked(false);
        QCOMPARE(d->BaseArrow(), -1);
        QCOMPARE(Texts(d), (QStringList{"70.71 kV∠30°", "70.71 kV∠120°", "35.36 kV∠-60°", "0 kV∠-"}));
        // A rebuild makes new rows in 0..360 without a reference, whatever the radio buttons show.
        d->Items()[0]->chk->setChecked(true);
        QTest::mouseClick(d->imgUpdate, Qt::LeftButton);
        QCOMPARE(d->Items().size(), 4);
        QCOMPARE(d->BaseArrow(), -1);
        QVERIFY(!d->Items()[0]->chk->isChecked());
        QVERIFY(d->rb180->isChecked());
        QCOMPARE(Texts(d), (QStringList{"70.71 kV∠30°", "70.71 kV∠120°", "35.36 kV∠300°", "0 kV∠-"}));
    }

    void eyeButtonsAndInstantValues() {
        fOscil = Open();
        TfrmRoundOscil* d = OpenDiagram(false);
        QVERIFY(d);
        // Instantaneous values at the trigger: 50, 86.6, -43.3 and 0.
        QCOMPARE(Texts(d), (QStringList{"50 kV∠30°", "86.6 kV∠120°", "-43.3 kV∠300°", "0 kV∠-"}));
        // The negative sample points the opposite way, to 120°.
        QVERIFY(std::abs(d->sArrow->EndXValue(2) - -43.30127 * std::cos(300 * DegToRad)) < 1e-4);
        QVERIFY(d->sArrow->EndYValue(2) > 37);
        QVERIFY(std::abs(d->GetMaxValue() - 86.60254) < 1e-4);
        QTest::mouseClick(d->Items()[1]->btnView, Qt::LeftButton);
        QVERIFY(!d->Items()[1]->ViewOnRoundOscil);
        QCOMPARE(d->sArrow->Count(), 2);
        QCOMPARE(d->GetMaxValue(), 50.0);
        // Only the negative and the zero sample left: the smallest positive scale, texts kept.
        d->Items()[0]->btnView->click();
        QCOMPARE(d->GetMaxValue(), Tiny);
        QCOMPARE(d->cht->LeftAxis()->Maximum(), Tiny);
        QCOMPARE(Texts(d), (QStringList{"50 kV∠30°", "86.6 kV∠120°", "-43.3 kV∠300°", "0 kV∠-"}));
        d->Items()[2]->btnView->click();
        QCOMPARE(d->sArrow->Count(), 0);
        // Drawing the empty diagram at that scale goes without harm.
        QImage img(d->cht->size(), QImage::Format_RGB32);
        QPainter p(&img);
        d->cht->Draw(p, img.rect());
    }

    void legendPaneAndPictures() {
        fOscil = Open();
        TfrmRoundOscil* d = OpenDiagram();
        QVERIFY(d);
        QVERIFY(!d->LegendVisible());
        QCOMPARE(d->rbReal->text(), QStringLiteral("0..360°"));
        QCOMPARE(d->rb180->text(), QStringLiteral("-180..180°"));
        QTest::mouseClick(d->imgInfo, Qt::LeftButton);
        QVERIFY(d->LegendVisible());
        QVERIFY(d->pnlROscil->Frame() & TEdgelinePanel::ebRight);
        QVERIFY(d->Items()[0]->width() > 100);
        QCOMPARE(d->Items()[1]->y(), TfrmROscilItem::RowHeight);
        QCOMPARE(d->cht->width(), d->cht->height());
        // The frame of another picture button outside its picture toggles the pane too.
        QTest::mouseClick(d->pnlAdd, Qt::LeftButton, {}, QPoint(1, 1));
        QVERIFY(!d->LegendVisible());
        QVERIFY(!(d->pnlROscil->Frame() & TEdgelinePanel::ebRight));
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QCoreApplication::sendEvent(d->imgUpdate, &enter);
        QCOMPARE(d->pnlUpdate->FrameWidth(), 2);
        QCOMPARE(d->imgUpdate->alignment(), Qt::AlignLeft | Qt::AlignTop);
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(d->imgUpdate, &leave);
        QCOMPARE(d->pnlUpdate->FrameWidth(), 1);
        QCOMPARE(d->imgUpdate->alignment(), Qt::AlignCenter);
    }

    // The arrows in their phases' colours; "Масштаб по типу" kept for the next diagram; the legend's values
    // whole at the narrowest the splitter allows.
    void coloursTypeScaleAndLegend() {
        fOscil = Open();
        TfrmRoundOscil* d = OpenDiagram();
        QVERIFY(d);
        QCOMPARE(d->sArrow->ArrowColor(0), QColor(255, 255, 0));
        QCOMPARE(d->sArrow->ArrowColor(1), QColor(0, 128, 0));
        QCOMPARE(d->sArrow->ArrowColor(2), QColor(255, 0, 0));
        QVERIFY(!d->chkTypeScale->isChecked());
        d->chkTypeScale->setChecked(true);
        // All of one kind here (kV): the largest fills the circle, a ring says its value.
        QCOMPARE(d->sArrow->EndXValue(0) * d->sArrow->EndXValue(0) +
                     d->sArrow->EndYValue(0) * d->sArrow->EndYValue(0),
                 1.0);
        QTest::mouseClick(d->imgInfo, Qt::LeftButton);
        QVERIFY(d->LegendVisible());
        d->spl1->setSizes({10000, 1});
        QCoreApplication::processEvents();
        for (const TfrmROscilItem* r : d->Items()) {
            QVERIFY(r->lblValue->width() >=
                    r->lblValue->fontMetrics().horizontalAdvance(r->lblValue->text()));
            QVERIFY(r->lblValue->geometry().right() < r->btnView->geometry().left());
            QVERIFY(r->geometry().right() < d->sb->viewport()->width() + 1);
        }
        d->close();
        TfrmRoundOscil* next = OpenDiagram();
        QVERIFY(next && next->chkTypeScale->isChecked());
    }

    void characteristic() {
        fOscil = Open();
        TfrmRoundOscil* d = OpenDiagram();
        QVERIFY(d);
        try {
            TfrmOZ_DZ wrong(fOscil);
            QFAIL("a window that is not a diagram was taken as owner");
        } catch (const Exception& e) {
            QCOMPARE(e.Message(), QStringLiteral("Owner must be TfrmRoundOscil"));
        }
        QTest::mouseClick(d->imgAdd, Qt::LeftButton);
        TfrmOZ_DZ* w = d->frmOZ_DZ;
        QVERIFY(w && w->isVisible());
        QCOMPARE(w->windowTitle(), QStringLiteral("Добавить "));
        d->imgAddClick();
        QCOMPARE(d->frmOZ_DZ.data(), w);
        QCOMPARE(w->cbbType->currentIndex(), -1);
        QVERIFY(!w->pnlRound->isVisibleTo(w) && !w->pnlPoligon->isVisibleTo(w) &&
                !w->pnlEllipse->isVisibleTo(w));
        QCOMPARE(w->seK->singleStep(), 0.1);
        QCOMPARE(w->seZWork->singleStep(), 1.0);

        // The type shows its panels; a value change redraws at once.
        w->cbbType->setCurrentIndex(otEllipse);
        QVERIFY(w->pnlRound->isVisibleTo(w) && w->pnlEllipse->isVisibleTo(w) &&
                !w->pnlPoligon->isVisibleTo(w));
        w->cbbType->setCurrentIndex(otCircle);
        QVERIFY(w->pnlRound->isVisibleTo(w) && !w->pnlEllipse->isVisibleTo(w));
        QVERIFY(fMessages.isEmpty());
        w->seZWork->setValue(100);
        QCOMPARE(d->sOZ_DZ->Count(), 3591);
        QCOMPARE(d->sOZ_DZ_Off->Count(), 3591);
        QCOMPARE(d->sOZ_DZ->PointColor(5), QColor(255, 0, 0));
        QCOMPARE(d->sOZ_DZ_Off->PointColor(5), QColor(0, 128, 0));
        QVERIFY(std::abs(std::hypot(d->sOZ_DZ_Off->XValue(900), d->sOZ_DZ_Off->YValue(900)) - 105) < 1e-9);
        // The characteristic's scale 100·√2 is larger than the phasors': it wins until the next refresh.
        QVERIFY(std::abs(d->cht->LeftAxis()->Maximum() - 1.1 * 100 * std::sqrt(2.0)) < 1e-9);
        Doc()->SetCursor(101);
        QVERIFY(std::abs(d->cht->LeftAxis()->Maximum() - 1.1 * d->GetMaxValue()) < 1e-9);
        QCOMPARE(d->sOZ_DZ->Count(), 3591);

        // Dividing by zero while a value is typed: no box, nothing new drawn, the reason under the fields.
        w->cbbType->setCurrentIndex(otEllipse);
        w->seK->setValue(0.5);
        QCOMPARE(d->sOZ_DZ->Count(), 3591);
        QVERIFY(w->lblError->isHidden());
        const double drawn = d->sOZ_DZ->XValue(100);
        w->seK->setValue(0);
        QVERIFY(fMessages.isEmpty());
        QVERIFY(!w->lblError->isHidden());
        QCOMPARE(w->lblError->text(), QStringLiteral("Ошибка вычисления характеристики: деление на ноль."));
        QCOMPARE(d->sOZ_DZ->Count(), 3591);
        QCOMPARE(d->sOZ_DZ->XValue(100), drawn);
        // "Применить" shows the box, and the points computed before the failure stay (none here).
        QTest::mouseClick(w->btnOk, Qt::LeftButton);
        QCOMPARE(fMessages.size(), 1);
        QCOMPARE(fMessages[0].Caption, QStringLiteral("Ошибка"));
        QCOMPARE(fMessages[0].Text, QStringLiteral("Ошибка вычисления характеристики: деление на ноль."));
        QCOMPARE(d->sOZ_DZ->Count(), 0);
        w->seK->setValue(1);
        QVERIFY(w->lblError->isHidden());
        w->seFMch->setValue(90);
        w->seZWork->setValue(9e8);
        QCOMPARE(fMessages.size(), 1);
        QCOMPARE(d->sOZ_DZ->Count(), 3591);
        // Typed key by key while the other fields are 0, a value arrives whole.
        w->cbbType->setCurrentIndex(otPoligon);
        w->seFpr->setFocus();
        w->seFpr->selectAll();
        QTest::keyClicks(w->seFpr, "60");
        QCOMPARE(w->seFpr->value(), 60.0);
        QCOMPARE(fMessages.size(), 1);
        QVERIFY(!w->lblError->isHidden());
        w->seXy->selectAll();
        QTest::keyClicks(w->seXy, "5");
        w->seRpr->selectAll();
        QTest::keyClicks(w->seRpr, "10");
        QVERIFY(w->lblError->isHidden());
        QCOMPARE(d->sOZ_DZ->XValue(0), 10.0);
        QCOMPARE(fMessages.size(), 1);
        w->cbbType->setCurrentIndex(otEllipse);

        // Settings: type and Zср are kept and come back in a new window without redrawing.
        w->close();
        QTRY_VERIFY(!d->frmOZ_DZ);
        QCOMPARE(d->sOZ_DZ->Count(), 3591);
        QCOMPARE(fDm->IniFile.ReadInteger("frmOZ_DZ", "cbbType.ItemIndex", -1), int(otEllipse));
        QCOMPARE(fDm->IniFile.ReadFloat("frmOZ_DZ", "seZWork.Value", 0), 9e8);
        d->imgAddClick();
        w = d->frmOZ_DZ;
        QVERIFY(w);
        QCOMPARE(w->cbbType->currentIndex(), int(otEllipse));
        QCOMPARE(w->seZWork->value(), 9e8);
        QCOMPARE(w->seK->value(), 0.0);
        QVERIFY(w->pnlEllipse->isVisibleTo(w));
        QCOMPARE(fMessages.size(), 1);
        QCOMPARE(d->sOZ_DZ->Count(), 3591);
    }

    void pointsTable() {
        fOscil = Open();
        TfrmRoundOscil* d = OpenDiagram();
        QVERIFY(d);
        d->imgAddClick();
        TfrmOZ_DZ* w = d->frmOZ_DZ;
        QVERIFY(w);
        QCOMPARE(w->grdPoints->verticalHeader()->defaultSectionSize(), 17);
        // Rows typed in the order (1, 1), (2, 1), (2, 2), each posted with the navigator.
        for (const QPointF& p : {QPointF(1, 1), QPointF(2, 1), QPointF(2, 2)}) {
            w->btnInsert->click();
            QApplication::processEvents();
            w->tbl->setData(w->tbl->index(0, 1), p.x());
            w->tbl->setData(w->tbl->index(0, 2), p.y());
            w->btnPost->click();
        }
        QCOMPARE(w->tbl->rowCount(), 3);
        QCOMPARE(w->tbl->data(w->tbl->index(0, 0)).toInt(), 3);
        const std::vector<QPointF> outline{{2, 2}, {2, 1}, {1, 1}, {2, 2}};
        QCOMPARE(d->sLine->Count(), 4);
        for (int i = 0; i < 4; ++i)
            QCOMPARE(QPointF(d->sLine->XValue(i), d->sLine->YValue(i)), outline[size_t(i)]);
        // Deleting redraws nothing until the next post, refresh or load.
        w->grdPoints->setCurrentIndex(w->tbl->index(0, 1));
        w->btnDelete->click();
        QCOMPARE(w->tbl->rowCount(), 2);
        QCOMPARE(d->sLine->Count(), 4);
        w->btnRefresh->click();
        QCOMPARE(d->sLine->Count(), 3);

        // Save and load through the file dialog; a bad file changes nothing but still redraws.
        fDialogFile = Path("points.json");
        w->btnSavePoints->click();
        QVERIFY(QFile::exists(fDialogFile));
        w->btnInsert->click();
        w->btnPost->click();
        QCOMPARE(w->tbl->rowCount(), 3);
        w->btnLoad->click();
        QCOMPARE(w->tbl->rowCount(), 2);
        QCOMPARE(d->sLine->Count(), 3);
        QVERIFY(fMessages.isEmpty());
        QFile bad(Path("bad.json"));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write("{\"columns\": [\"Id\", \"X\"], \"rows\": []}");
        bad.close();
        fDialogFile = bad.fileName();
        d->sLine->Clear();
        w->btnLoad->click();
        QCOMPARE(fMessages.size(), 1);
        QVERIFY(fMessages[0].Text.contains(QStringLiteral("нужны столбцы Id, X, Y")));
        QCOMPARE(w->tbl->rowCount(), 2);
        QCOMPARE(d->sLine->Count(), 3);
        // A cancelled dialog: nothing loaded, the outline drawn again.
        fDialogFile.clear();
        w->btnLoad->click();
        QCOMPARE(fMessages.size(), 1);

        // Closing the window takes its outline away; the characteristic stays on the diagram.
        w->cbbType->setCurrentIndex(otCircle);
        w->seZWork->setValue(10);
        w->close();
        QTRY_VERIFY(!d->frmOZ_DZ);
        QCOMPARE(d->sLine->Count(), 0);
        QCOMPARE(d->sOZ_DZ->Count(), 3591);
        // A diagram going away takes an open characteristic window with it.
        d->imgAddClick();
        QPointer<TfrmOZ_DZ> open(d->frmOZ_DZ);
        QVERIFY(open);
        d->close();
        QTRY_VERIFY(!open);
    }
};

WAVELOOK_REGISTER_TEST(TestRoundOscil)
#include "tst_roundoscil.moc"
