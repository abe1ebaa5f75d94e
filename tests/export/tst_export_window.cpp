// The export dialog as a user drives it from "Файл" → "Экспорт…", and copying from the charts.

#include "UComTrade.h"
#include "uAFrameList.h"
#include "uChartCopy.h"
#include "uDm.h"
#include "uExportDialog.h"
#include "uMain.h"
#include "uMessages.h"
#include "uProgramTest.h"
#include "uRecord.h"
#include "uRecordTamplate.h"
#include "uTLableEdit.h"
#include "uTestFiles.h"
#include "uTestRegistry.h"
#include "uTimeLable.h"
#include "uTimeLables.h"
#include "ufrmOscil.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {

const QString Sample = QStringLiteral(WAVELOOK_SAMPLES "/sample.cfg");

// Returns the first item whose text matches exactly, or nullptr, so QVERIFY(Item(...)) checks only
// that the channel is listed.
QListWidgetItem* Item(TfrmExport& D, const QString& Text) {
    const QList<QListWidgetItem*> items = D.lstChannels->findItems(Text, Qt::MatchExactly);
    return items.isEmpty() ? nullptr : items.first();
}

} // namespace

class TestExportWindow : public TProgramTest {
    Q_OBJECT

    TfrmOscil* fOscil = nullptr;
    TComTrade* fDoc = nullptr;
    // Collects every text passed to MessageBoxSeam, which init installs in place of a real message
    // box.
    QStringList fMessages;
    QStringList fQuestions;
    // Returned to every question, so a test sets it before opening the dialog to decide whether an
    // existing file is replaced.
    QMessageBox::StandardButton fAnswer = QMessageBox::Yes;
    // What the test does while the dialog is open; the dialog closes when it returns.
    std::function<void(TfrmExport&)> fSteps;
    // Counts the dialog runs made through ExportExecSeam, so Open can tell whether triggering the
    // action opened the dialog.
    int fOpened = 0;

    // Any collected message counts as shown.
    bool MessageShown() const override { return !fMessages.isEmpty(); }
    QAction* ExportAction() const { return fMain->findChild<QAction*>(QStringLiteral("actExport")); }

    // The steps are stored before the trigger because ExportExecSeam runs them synchronously
    // inside trigger(). The count must have grown by exactly one when trigger() returns.
    void Open(std::function<void(TfrmExport&)> Steps) {
        fSteps = std::move(Steps);
        const int before = fOpened;
        ExportAction()->trigger();
        QCOMPARE(fOpened, before + 1);
    }
    // Presses "Экспорт" and waits until the writing ended; the error text, empty on success.
    static QString Run(TfrmExport& D) {
        // This text stays if ExportFinished never fires, so a test can tell a missing signal from
        // a successful empty error.
        QString result = QStringLiteral("(not finished)");
        // The dialog is the connection's context, so the lambda is dropped with the dialog and
        // never writes to result after Run returns.
        QObject::connect(&D, &TfrmExport::ExportFinished, &D,
                         [&result](const QString& Error) { result = Error; });
        QTest::mouseClick(D.btnExport, Qt::LeftButton);
        // If the export ended or was refused during the click itself, the result is returned at
        // once. Otherwise Run waits up to 60 s and returns "(running)" on timeout.
        if (D.Running() && !QTest::qWaitFor([&] { return !D.Running(); }, 60000))
            return QStringLiteral("(running)");
        return result;
    }

private Q_SLOTS:
    void init() {
        // Tears down anything a previous test left, before the seams and windows are built again.
        Stop();
        fDir = std::make_unique<QTemporaryDir>();
        fMessages.clear();
        fQuestions.clear();
        fAnswer = QMessageBox::Yes;
        fSteps = nullptr;
        // Each seam is replaced before the main window exists, so no real modal box or file dialog
        // can block the test.
        MessageBoxSeam() = [this](QWidget*, QMessageBox::Icon, const QString&, const QString& Text) {
            fMessages.append(Text);
        };
        QuestionSeam() = [this](QWidget*, QMessageBox::Icon, const QString&, const QString& Text,
                                QMessageBox::StandardButtons) {
            fQuestions.append(Text);
            return fAnswer;
        };
        // Stands in for the dialog's modal run. It shows the dialog, runs the test's steps, then
        // closes it and returns 0, which is why the dialog closes when the steps return.
        ExportExecSeam() = [this](TfrmExport& D) {
            ++fOpened;
            D.show();
            if (fSteps) fSteps(D);
            D.close();
            return 0;
        };
        // The file picker always returns an empty string, so tests give the output path through
        // edtFile.
        ExportFileSeam() = [](QWidget*, const QString&, const QString&) { return QString(); };
        TLableEditExecSeam() = [](TfrmTLableEdit&) { return 0; };
        // The settings file lives in the test's temporary folder, which is why Leftovers leaves
        // Config.ini out.
        fDm = std::make_unique<Tdm>(Path("Config.ini"));
        fMain = std::make_unique<TfrmMain>();
        InstallTimeLables(*fMain);
        InstallTamplate(*fMain);
        InstallExport(*fMain);
        fMain->setWindowState(Qt::WindowNoState);
        fMain->resize(1300, 860);
        fMain->show();
        fOscil = OpenAndWait(Sample);
        QVERIFY(fOscil);
        // Maximizing the record's window gives the charts a real size, which the clicks and
        // context menu in copyChart rely on.
        qobject_cast<QMdiSubWindow*>(fOscil->parentWidget())->showMaximized();
        fDoc = fOscil->ComTrade;
    }
    void cleanup() {
        Stop();
        fDir.reset();
    }

    void commandInFileMenu() {
        QAction* action = ExportAction();
        QVERIFY(action);
        QVERIFY(action->isEnabled());
        QMenu* file = nullptr;
        for (QAction* menu : fMain->menuBar()->actions())
            if (menu->text() == QStringLiteral("Файл")) file = menu->menu();
        QVERIFY(file);
        const QList<QAction*> items = file->actions();
        // Export must sit right after the print command in the "Файл" menu.
        QCOMPARE(items.indexOf(action), items.indexOf(fMain->actPrint) + 1);
        QCOMPARE(action->shortcut(), QKeySequence(QStringLiteral("Ctrl+E")));
    }

    // The visible channels are chosen at first; a CSV of the rows between a label's lines is written.
    void csvBetweenLabelLines() {
        // With IB hidden, the initial choice of visible channels leaves it unchecked.
        fDoc->AFrameList()->ChtList[1]->setVisible(false); // IB hidden
        AddTimeLabel(*fOscil);
        TTimeLable* label = TimeLables(fDoc)->List.first();
        // The label's lines bound the span from -10 ms to 20 ms, which the combo text and the
        // written rows reflect.
        label->LineLeft->SetValue(-10);
        label->LineRigth->SetValue(20);
        const QString out = Path("t.csv");
        Open([&](TfrmExport& D) {
            QCOMPARE(D.windowTitle(), QStringLiteral("Экспорт"));
            QVERIFY(Item(D, "IA, A")->checkState() == Qt::Checked);
            QVERIFY(Item(D, "IB, A")->checkState() == Qt::Unchecked);
            QVERIFY(Item(D, "Trip")->checkState() == Qt::Checked);
            QVERIFY(D.rbRecord->isChecked());
            QVERIFY(D.rbLabel->isEnabled());
            QCOMPARE(D.cbbLabels->itemText(0), QStringLiteral("Метка 1: от -10 до 20 мс"));
            QTest::mouseClick(D.btnAll, Qt::LeftButton);
            QVERIFY(Item(D, "IB, A")->checkState() == Qt::Checked);
            // btnVisible goes back to the visible channels only, unchecking IB again after btnAll
            // checked it.
            QTest::mouseClick(D.btnVisible, Qt::LeftButton);
            QVERIFY(Item(D, "IB, A")->checkState() == Qt::Unchecked);
            D.rbLabel->setChecked(true);
            D.edtFile->setText(out);
            QCOMPARE(Run(D), QString());
        });
        QVERIFY(fMessages.isEmpty());
        // Skips the byte order mark and drops the empty piece after the last CRLF.
        const QStringList lines = QString::fromUtf8(ReadAll(out).mid(3)).split("\r\n", Qt::SkipEmptyParts);
        // 2000 Hz: -10 ms to 20 ms holds 61 samples.
        QCOMPARE(lines.size(), 1 + 61);
        // IB is absent, so IC follows IA directly in the header.
        QVERIFY(lines[0].startsWith(QStringLiteral("Время, мс;IA, A;IC, A;")));
        QVERIFY(lines[1].startsWith(QStringLiteral("-10;")));
        QVERIFY(lines.last().startsWith(QStringLiteral("20;")));
    }

    // A computed chart is one more analog channel of the new record, which reads back as the program reads
    // it.
    void comtradeWithComputedChart() {
        TAnalog a;
        a.ch_id = QStringLiteral("Сумма");
        a.uu = QStringLiteral("A");
        a.min = -99999;
        a.max = 99999;
        TAFrame1* ia = fDoc->AFrameList()->ChtList[0];
        bool done = false;
        // S1 stands for the IA chart passed in the list, so every value of the new chart is IA × 2
        // + 0.5. The callback only signals completion, which the wait below polls for.
        FindTamplate(fDoc)->CreateNewChart(a, {ia}, "S1 * 2 + 0.5", "", [&](bool) { done = true; });
        QVERIFY(QTest::qWaitFor([&] { return done; }, 30000));
        const QString out = Path("rec.cfg");
        Open([&](TfrmExport& D) {
            QVERIFY(Item(D, "Сумма, A (расчётный)"));
            D.rgFormat->SetItemIndex(1);
            // Click is emitted after setting the index, as a user's click would, so the dialog
            // reacts to the new format.
            Q_EMIT D.rgFormat->Click();
            D.cbbDataType->setCurrentIndex(0);
            // The name is given without an extension, yet the record is read back from rec.cfg
            // below.
            D.edtFile->setText(Path("rec"));
            QCOMPARE(Run(D), QString());
        });
        QVERIFY2(fMessages.isEmpty(), qPrintable(fMessages.join('\n')));
        TCfgFile cfg;
        TSampleStore store;
        ReadRecord(out, TLoadOptions(TEncoding::Windows), true, cfg, store);
        QCOMPARE(cfg.AnalogChenel.back().ch_id, QStringLiteral("Сумма"));
        QCOMPARE(store.Rows(), fDoc->Store().Rows());
        // Every 97th row is compared against IA × 2 + 0.5, which checks the computed channel
        // across the whole record without reading every row.
        for (std::size_t r = 0; r < store.Rows(); r += 97)
            QCOMPARE(store.Analog.back().Value(r), fDoc->Store().Analog[0].Value(r) * 2 + 0.5);
    }

    // An existing file is replaced only when the user says so.
    void replaceQuestion() {
        const QString out = Path("old.csv");
        QVERIFY(WriteAll(out, "old"));
        // With "No" the export must not start, and the dialog stays open with the old file
        // untouched.
        fAnswer = QMessageBox::No;
        Open([&](TfrmExport& D) {
            D.edtFile->setText(out);
            QTest::mouseClick(D.btnExport, Qt::LeftButton);
            QVERIFY(!D.Running());
            QVERIFY(D.isVisible());
        });
        QCOMPARE(fQuestions.size(), 1);
        QVERIFY(fQuestions[0].contains(QStringLiteral("Заменить?")));
        QCOMPARE(ReadAll(out), QByteArray("old"));
        fAnswer = QMessageBox::Yes;
        Open([&](TfrmExport& D) {
            D.edtFile->setText(out);
            QCOMPARE(Run(D), QString());
        });
        // A leading UTF-8 byte order mark shows the CSV replaced the three-byte "old" content.
        QVERIFY(ReadAll(out).startsWith("\xEF\xBB\xBF"));
        // Only the replaced file remains, so no temporary file is left next to it.
        QCOMPARE(Leftovers(), QStringList({"old.csv"}));
    }

    // A failure is shown and leaves nothing; the dialog stays open to choose again.
    void failureShown() {
        Open([&](TfrmExport& D) {
            D.edtFile->setText(Path("no/such/folder/t.csv"));
            const QString error = Run(D);
            QVERIFY2(error.startsWith(QStringLiteral("Не удалось записать файл")), qPrintable(error));
            QVERIFY(D.isVisible());
            // With all channels unchecked, the second press is refused with a message. That
            // message plus the shown write failure make two.
            QTest::mouseClick(D.btnNone, Qt::LeftButton);
            QTest::mouseClick(D.btnExport, Qt::LeftButton);
        });
        QCOMPARE(fMessages.size(), 2);
        QCOMPARE(fMessages[1], QStringLiteral("Не выбран ни один канал для экспорта."));
    }

    // "Прервать" stops a running export: nothing is written and the dialog stays to choose again.
    void cancelWhileRunning() {
        QProcess gen;
        // A 60000-row record makes the export last long enough to be cancelled while it runs.
        gen.start(QStringLiteral(WAVELOOK_GEN), {"bench", Path("big"), "--rows", "60000", "--name", "big"});
        QVERIFY(gen.waitForFinished(60000) && gen.exitCode() == 0);
        TfrmOscil* big = OpenAndWait(Path("big/big.cfg"));
        QVERIFY(big);
        QString finished = QStringLiteral("(not finished)");
        Open([&](TfrmExport& D) {
            QObject::connect(&D, &TfrmExport::ExportFinished, &D,
                             [&](const QString& Error) { finished = Error; });
            D.edtFile->setText(Path("big.csv"));
            QTest::mouseClick(D.btnExport, Qt::LeftButton);
            QVERIFY(D.Running());
            QCOMPARE(D.btnCancel->text(), QStringLiteral("Прервать"));
            // Escape during a run cancels the export instead of closing the dialog, which must
            // stay visible afterwards.
            QTest::keyClick(&D, Qt::Key_Escape);
            QVERIFY(QTest::qWaitFor([&] { return !D.Running(); }, 60000));
            QVERIFY(D.isVisible());
            QCOMPARE(D.lblStatus->text(), QStringLiteral("Экспорт прерван, файлы не записаны."));
        });
        // A cancelled export reports "cancelled" through ExportFinished.
        QCOMPARE(finished, QStringLiteral("cancelled"));
        // Nothing may remain from the cancelled run. The generated big folder is a directory and
        // is not listed as a file.
        QCOMPARE(Leftovers(), QStringList());
    }

    void copyChart() {
        TAFrame1* frame = fDoc->AFrameList()->ChtList[0];
        QVERIFY(QTest::qWaitForWindowExposed(fMain.get()));
        // Clicking in the chart makes it the last clicked one, which Ctrl+C copies later.
        QTest::mouseClick(frame->cht, Qt::LeftButton, {}, QPoint(frame->cht->width() / 2, 30));
        fDoc->SetCursor(250);
        // Clearing the clipboard ensures the image checked below comes from this copy.
        QApplication::clipboard()->clear();
        // Ctrl+C with the mouse elsewhere copies the chart last clicked, as an image with its readout.
        fOscil->activateWindow();
        frame->cht->setFocus();
        QTest::keyClick(frame->cht, Qt::Key_C, Qt::ControlModifier);
        const QMimeData* data = QApplication::clipboard()->mimeData();
        QVERIFY(data && data->hasImage());
        // The copied image must be as large as ChartImage renders the chart, readout included.
        QCOMPARE(qvariant_cast<QImage>(data->imageData()).size(), ChartImage(*frame->cht).size());
        QVERIFY(data->hasFormat("image/png"));

        // "Копировать значения" in the chart's context menu: the caption, the cursor's time and the readout.
        QTimer::singleShot(100, [] {
            if (QMenu* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                for (QAction* a : menu->actions())
                    if (a->text() == QStringLiteral("Копировать значения")) a->trigger();
                menu->close();
            }
        });
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(40, 60),
                                frame->cht->mapToGlobal(QPoint(40, 60)));
        QApplication::sendEvent(frame->cht, &event);
        const QStringList lines = QApplication::clipboard()->text().split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.value(0), QStringLiteral("IA, A"));
        // Times are kept in microseconds and shown in milliseconds, hence the division by 1000 for
        // row 250.
        QCOMPARE(lines.value(1), QStringLiteral("t = %1 мс").arg(fDoc->Store().Time[250] / 1000.0));
        QVERIFY(lines.value(2).startsWith(QStringLiteral("Y = ")));
        // The caption and time lines come first, followed by six more readout lines.
        QCOMPARE(lines.size(), 2 + 6);
    }

private:
    // Files of the test's folder apart from the settings: what an export wrote or left behind.
    QStringList Leftovers() const {
        // Hidden files are listed too, so a hidden temporary file an export left would also show
        // up.
        QStringList files = QDir(fDir->path()).entryList(QDir::Files | QDir::Hidden);
        files.removeAll(QStringLiteral("Config.ini"));
        return files;
    }
};

WAVELOOK_REGISTER_TEST(TestExportWindow)
#include "tst_export_window.moc"
