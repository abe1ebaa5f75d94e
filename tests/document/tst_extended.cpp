// Extended reading in the program: its command in "Файл", kept with the main form's settings, the encodings
// it adds, the hint after a refusal it would lift, and records opened with it (BINARY, several rates, .cff,
// fewer rows than claimed).

#include "UComTrade.h"
#include "uAFrameList.h"
#include "uDm.h"
#include "uMain.h"
#include "uMessages.h"
#include "uProgramTest.h"
#include "uTestFiles.h"
#include "uTestGen.h"
#include "uTestRegistry.h"
#include "uTimeLine.h"
#include "ufrmOscil.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

QStringList Items(const QComboBox* Box) {
    QStringList items;
    for (int i = 0; i < Box->count(); ++i) items << Box->itemText(i);
    return items;
}

} // namespace

class TestExtendedWindows : public TProgramTest {
    Q_OBJECT

    QStringList fMessages;

    QLabel* Hint() const { return fMain->statusBar()->findChild<QLabel*>("lblExtendedHint"); }

    bool MessageShown() const override { return !fMessages.isEmpty(); }

private Q_SLOTS:
    void init() {
        fDir = std::make_unique<QTemporaryDir>();
        fMessages.clear();
        MessageBoxSeam() = [this](QWidget*, QMessageBox::Icon, const QString&, const QString& Text) {
            fMessages.append(Text);
        };
        Start({1200, 800});
    }
    void cleanup() {
        Stop();
        fDir.reset();
    }

    void commandAndEncodings() {
        QAction* a = fMain->actExtendedReading;
        QCOMPARE(a->text(), QStringLiteral("Расширенное чтение (COMTRADE 1991–2013, BINARY)"));
        QVERIFY(a->isCheckable() && !a->isChecked());
        QMenu* file = nullptr;
        for (QAction* m : fMain->menuBar()->actions())
            if (m->text() == QStringLiteral("Файл")) file = m->menu();
        QVERIFY(file && file->actions().contains(a));
        QCOMPARE(Items(fMain->cbbCharPage), QStringList({"Windows", "CP866"}));
        a->trigger();
        QCOMPARE(Items(fMain->cbbCharPage), QStringList({"Windows", "CP866", "UTF-8", "GBK", "ISO-8859-1"}));
        fMain->cbbCharPage->setCurrentIndex(3);
        // Kept with the main form's values, the mode before the encoding it allows.
        Stop();
        Start({1200, 800});
        QVERIFY(fMain->actExtendedReading->isChecked());
        QCOMPARE(fMain->cbbCharPage->currentText(), QStringLiteral("GBK"));
        QVERIFY(fDm->IniFile.ReadBool("frmMain", "actExtendedReading.Checked", false));
        // Off again: the extra encodings go, and a choice among them falls back to the first.
        fMain->actExtendedReading->trigger();
        QCOMPARE(Items(fMain->cbbCharPage), QStringList({"Windows", "CP866"}));
        QCOMPARE(fMain->cbbCharPage->currentText(), QStringLiteral("Windows"));
        fMain->cbbCharPage->setEditText("UTF-8");
        QVERIFY(!fMain->OpenFile(Path("none.cfg")));
        QCOMPARE(fMessages, QStringList{QStringLiteral("Неизвесная кодировка")});
    }

    void refusalHint() {
        QVERIFY(Generate({fDir->path(), "--name", "bin", "--type", "binary", "--rows", "40"}));
        QFile bad(Path("bad.cfg"));
        QVERIFY(QFile::copy(Path("bin.cfg"), Path("bad.cfg")));
        QVERIFY(bad.open(QIODevice::ReadWrite));
        QByteArray text = bad.readAll().replace("BINARY", "ASCII");
        bad.resize(0);
        bad.write(text);
        bad.close();
        QFile rows(Path("bad.dat"));
        QVERIFY(rows.open(QIODevice::WriteOnly));
        rows.write("1,0,x,1,1" + QByteArray(",0").repeated(20) + "\n");
        rows.close();

        // A refusal the mode does not lift: the same box, no hint.
        fMain->OpenFile(Path("bad.cfg"));
        QTRY_COMPARE(fMessages.size(), 1);
        QCOMPARE(fMessages[0], QStringLiteral("Ошибка разбора строки данных: 1"));
        QTest::qWait(300);
        QVERIFY(!Hint() || Hint()->isHidden());

        // One it lifts: the box as always, then the hint.
        fMain->OpenFile(Path("bin.dat"));
        QTRY_COMPARE(fMessages.size(), 2);
        QCOMPARE(fMessages[1], QStringLiteral("Ошибка загрузки данных из файла конфигурации. Ошибка разбора "
                                              "данных. Потдерживается только файл данных в стандарте ASCII"));
        QTRY_VERIFY(Hint() && Hint()->isVisible());
        QVERIFY(Hint()->text().contains("bin.dat"));
        QVERIFY(Hint()->text().contains("Расширенное чтение"));
        QTRY_COMPARE(fMain->MdiArea()->subWindowList().size(), 0);

        fMain->actExtendedReading->trigger();
        QVERIFY(Hint()->isHidden());
        fMessages.clear();
        TfrmOscil* w = OpenAndWait(Path("bin.dat"));
        QVERIFY(w);
        QVERIFY(fMessages.isEmpty());
        QCOMPARE(w->ComTrade->Store().Rows(), std::size_t(40));
    }

    void severalRatesAndSingleFile() {
        // 1 kHz for 100 rows, then 4 kHz: the trigger 100.25 ms after the first row falls on row 104.
        QVERIFY(Generate({fDir->path(), "--name", "rates", "--type", "binary32", "--rev", "2013", "--rates",
                          "1000:100,4000:400", "--trigger-us", "100250", "--cff"}));
        fMain->actExtendedReading->trigger();
        TfrmOscil* w = OpenAndWait(Path("rates.cff"));
        QVERIFY(w);
        QVERIFY(fMessages.isEmpty());
        TComTrade* doc = w->ComTrade;
        QCOMPARE(doc->Store().Rows(), std::size_t(400));
        QCOMPARE(doc->CursorIndex(), 104);
        QCOMPARE(doc->TimeLine()->Cursor->Value(), 0.0);
        QCOMPARE(doc->TimeLine()->cht->BottomAxis()->Minimum(), -100.25);
        QCOMPARE(doc->TimeLine()->cht->BottomAxis()->Maximum(), (99000 + 300 * 250 - 100250) / 1000.0);
        // The nearest sample among the 4 kHz rows.
        double nearest = 0;
        QCOMPARE(doc->TimeLine()->GetTotalNerestPoint(0.3, nearest), 105);
        QCOMPARE(doc->TimeLine()->GetTotalNerestPoint(0.4, nearest), 106);
        QCOMPARE(nearest, 0.5);
        QCOMPARE(doc->AFrameList()->ChtList.size(), 3);
        QCOMPARE(doc->DFrameList()->ChtList.size(), 20);

        // Without the mode a .cff is no record.
        fMain->actExtendedReading->trigger();
        fMain->OpenFile(Path("rates.cff"));
        QTRY_COMPARE(fMessages.size(), 1);
        QCOMPARE(fMessages[0],
                 QStringLiteral("Ошибка открытия файла. Файла с таким именем и расширение .dat или "
                                ".cfg не существует."));
    }

    void missingValuesLeaveTheRange() {
        // A relay's BINARY record whose fourth channel holds only missing values (-32768): those are no
        // values, so the charts keep the range of the three currents.
        const QString path = QStringLiteral(WAVELOOK_SHARED_DATA "/Nazir__COMTRADE/test_binary.cfg");
        if (!QFileInfo::exists(path)) QSKIP("the shared records are not here (WAVELOOK_SHARED_DATA)");
        fMain->actExtendedReading->trigger();
        TfrmOscil* w = OpenAndWait(path);
        QVERIFY(w);
        QVERIFY(fMessages.isEmpty());
        const TAFrameList* list = w->ComTrade->AFrameList();
        QVERIFY(list->fMin0 > -1000 && list->fMin0 < -800);
        QVERIFY(list->fMax0 > 800 && list->fMax0 < 1000);
        QCOMPARE(list->ChtList[3]->cht->LeftAxis()->Minimum(), list->fMin0);
    }

    void fewerRowsThanClaimed() {
        QVERIFY(Generate({fDir->path(), "--name", "short", "--rates", "1000:50", "--rows", "12"}));
        fMain->actExtendedReading->trigger();
        TfrmOscil* w = OpenAndWait(Path("short.cfg"));
        QVERIFY(w);
        QVERIFY(fMessages.isEmpty());
        QCOMPARE(w->windowTitle(),
                 QStringLiteral("Variant device_Variant station (прочитано 12 из 50 отсчётов)"));
        QCOMPARE(w->pb->maximum(), 50);

        // A .cff record read as UTF-8 heads the recent records with that encoding.
        QVERIFY(Generate({fDir->path(), "--name", "single", "--cff"}));
        fMain->cbbCharPage->setCurrentText("UTF-8");
        QVERIFY(OpenAndWait(Path("single.cff")));
        QVERIFY(fMessages.isEmpty());
        QCOMPARE(fDm->IniFile.ReadString("RecentFiles", "Encoding1", ""), QStringLiteral("UTF-8"));
        fMain->FillRecentMenu();
        QAction* first = fMain->mnuRecent->actions().value(0);
        QVERIFY(first && first->isEnabled());
        QCOMPARE(first->text(), QStringLiteral("&1 single.cff (UTF-8)"));
    }
};

WAVELOOK_REGISTER_TEST(TestExtendedWindows)

#include "tst_extended.moc"
