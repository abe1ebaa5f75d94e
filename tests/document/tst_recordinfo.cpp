// "Сведения о записи": reached from "Файл", from the record window's own menu and from the status bar after
// a record read with tolerances; it shows the configuration, the .hdr and .inf texts in the record's code
// page (from the files beside it or the sections of a .cff) and the reading report, and finds any text.

#include "UComTrade.h"
#include "uMain.h"
#include "uMessages.h"
#include "uProgramTest.h"
#include "uTestFiles.h"
#include "uTestGen.h"
#include "uTestRegistry.h"
#include "ufrmOscil.h"
#include "ufrmRecordInfo.h"

#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QStringEncoder>
#include <QTabWidget>
#include <QTableWidget>
#include <QtTest>

#include <memory>

namespace {

QStringList TabTitles(const QTabWidget* Tabs) {
    QStringList titles;
    for (int i = 0; i < Tabs->count(); ++i) titles << Tabs->tabText(i);
    return titles;
}

QPlainTextEdit* CurrentText(const TfrmRecordInfo* Info) {
    return qobject_cast<QPlainTextEdit*>(Info->pcInfo->currentWidget());
}

} // namespace

class TestRecordInfo : public TProgramTest {
    Q_OBJECT

    QStringList fMessages;

    bool MessageShown() const override { return !fMessages.isEmpty(); }
    QLabel* ReportHint() const { return fMain->statusBar()->findChild<QLabel*>("lblReadReport"); }

    // A generated single-file record opened with extended reading, and its information window.
    TfrmRecordInfo* OpenSingleFile(const QStringList& Arguments) {
        if (!Generate(QStringList{fDir->path(), "--name", "one", "--rows", "20", "--cff"} + Arguments))
            return nullptr;
        fMain->actExtendedReading->trigger();
        TfrmOscil* w = OpenAndWait(Path("one.cff"));
        return w ? ShowRecordInfo(w) : nullptr;
    }

private Q_SLOTS:
    void init() {
        fDir = std::make_unique<QTemporaryDir>();
        fMessages.clear();
        MessageBoxSeam() = [this](QWidget*, QMessageBox::Icon, const QString&, const QString& Text) {
            fMessages.append(Text);
        };
        Start({1200, 800});
        InstallRecordInfo(*fMain);
    }
    void cleanup() {
        Stop();
        fDir.reset();
    }

    void commands() {
        QAction* command = fMain->findChild<QAction*>("actRecordInfo");
        QVERIFY(command);
        QMenu* file = nullptr;
        for (QAction* m : fMain->menuBar()->actions())
            if (m->text() == QStringLiteral("Файл")) file = m->menu();
        QVERIFY(file && file->actions().contains(command));
        QCOMPARE(command->text(), QStringLiteral("Сведения о записи…"));
        command->trigger(); // no record: nothing
        QVERIFY(!fMain->findChild<TfrmRecordInfo*>());

        QVERIFY(Generate({fDir->path(), "--name", "plain", "--rows", "30"}));
        TfrmOscil* w = OpenAndWait(Path("plain.cfg"));
        QVERIFY(w);
        // Read as written: the status bar has nothing to point to.
        QVERIFY(ReportHint()->isHidden());
        command->trigger();
        QTRY_VERIFY(w->findChild<TfrmRecordInfo*>());
        TfrmRecordInfo* info = w->findChild<TfrmRecordInfo*>();
        QVERIFY(info->isVisible());
        QCOMPARE(info->windowTitle(), QStringLiteral("Сведения о записи — ") + w->windowTitle());
        // The record window's own menu opens the same window, not a second one.
        auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget());
        QAction* item = sub->systemMenu()->findChild<QAction*>("actRecordInfoWindow");
        QVERIFY(item);
        item->trigger();
        QCOMPARE(w->findChildren<TfrmRecordInfo*>().size(), 1);
        QVERIFY(TabTitles(info->pcInfo).last() == QStringLiteral("Отчёт о чтении"));
        QCOMPARE(info->mmTolerated->toPlainText(),
                 QStringLiteral(
                     "Запись прочитана в стандартном режиме: он отступлений от стандарта не допускает."));
        // It goes with its record.
        QPointer<TfrmRecordInfo> guard(info);
        sub->close();
        QTRY_VERIFY(!guard);
    }

    void recordWithTexts() {
        QVERIFY(Generate(
            {fDir->path(), "--name", "odd", "--rows", "40", "--lenient", "--total-letter", "--blank-lines"}));
        // A header in XML and an information file, in the record's code page.
        QStringEncoder cp866("IBM866");
        QVERIFY(WriteAll(Path("odd.HDR"),
                         cp866.encode(QStringLiteral("<?xml version=\"1.0\"?>\r\n<header>"
                                                     "<station>ПС Северная</station></header>\r\n"))));
        QVERIFY(WriteAll(Path("odd.inf"), "[Public Record_Information]\r\nFault_Type=AN\r\n"));
        fMain->actExtendedReading->trigger();
        TfrmOscil* w = fMain->OpenFile(Path("odd.cfg"), TEncoding::CP866);
        QVERIFY(WaitLoaded(w));
        const QStringList& report = w->ComTrade->CfgFile().Tolerated;
        QVERIFY(report.size() >= 4);
        QVERIFY(report.contains(QStringLiteral("Строка 2: количество каналов записано как «23A»")));
        QVERIFY(report.contains(QStringLiteral("Пропущено 39 пустых строк в файле данных")));

        // The status bar says so and leads to the window.
        QLabel* hint = ReportHint();
        QTRY_VERIFY(hint->isVisible());
        QVERIFY(hint->text().contains(QStringLiteral("(%1)").arg(report.size())));
        Q_EMIT hint->linkActivated("info");
        TfrmRecordInfo* info = w->findChild<TfrmRecordInfo*>();
        QVERIFY(info);
        QCOMPARE(TabTitles(info->pcInfo),
                 QStringList({"Запись", "Аналоговые каналы (3)", "Дискретные каналы (20)", "Заголовок (.hdr)",
                              "Дополнительные сведения (.inf)",
                              QStringLiteral("Отчёт о чтении (%1)").arg(report.size())}));
        const QString record = info->mmRecord->toPlainText();
        QVERIFY(record.contains(QStringLiteral("Станция: Variant station")));
        QVERIFY(record.contains(QStringLiteral("Устройство: Variant device")));
        QVERIFY(record.contains(QStringLiteral("Частота дискретизации: 1000 Гц до отсчёта 40")));
        QVERIFY(record.contains(QStringLiteral("Кодировка: CP866")));
        // Channels with their units, ratios and flags; the lenient form leaves the second unit empty and
        // writes real limits.
        QCOMPARE(info->sgAnalog->rowCount(), 3);
        QCOMPARE(info->sgAnalog->item(0, 1)->text(), QStringLiteral("A1"));
        QCOMPARE(info->sgAnalog->item(0, 4)->text(), QStringLiteral("A"));
        QCOMPARE(info->sgAnalog->item(1, 4)->text(), QString());
        QCOMPARE(info->sgAnalog->item(2, 8)->text(), QLocale().toString(-900.5));
        QCOMPARE(info->sgAnalog->item(2, 12)->text(), QStringLiteral("P"));
        QCOMPARE(info->sgDigital->rowCount(), 20);
        QCOMPARE(
            info->mmHdr->toPlainText(),
            QStringLiteral("<?xml version=\"1.0\"?>\n<header><station>ПС Северная</station></header>\n"));
        QCOMPARE(info->mmInf->toPlainText(), QStringLiteral("[Public Record_Information]\nFault_Type=AN\n"));
        QCOMPARE(info->mmTolerated->toPlainText(), report.join(u'\n'));
    }

    void singleFileTexts() {
        TfrmRecordInfo* info = OpenSingleFile({"--type", "binary"});
        QVERIFY(info);
        QCOMPARE(info->mmHdr->toPlainText(), QStringLiteral("Synthetic record\n"));
        QCOMPARE(info->mmInf->toPlainText(),
                 QStringLiteral("[Public Record_Information]\nSource=wavelook-gen\n"));
        QVERIFY(info->mmRecord->toPlainText().contains(QStringLiteral("Файл: ") + Path("one.cff")));
        QCOMPARE(TabTitles(info->pcInfo).last(), QStringLiteral("Отчёт о чтении"));
        QCOMPARE(info->mmTolerated->toPlainText(),
                 QStringLiteral("Запись прочитана без отступлений от стандарта."));
    }

    void search() {
        TfrmRecordInfo* info = OpenSingleFile({"--status", "text-y"});
        QVERIFY(info);
        // In a table: the cell is made current, and the next match follows it.
        info->pcInfo->setCurrentIndex(1);
        QVERIFY(info->Find(QStringLiteral("d2")));
        QCOMPARE(info->pcInfo->currentWidget(), info->sgDigital);
        QCOMPARE(info->sgDigital->currentItem()->text(), QStringLiteral("D2"));
        QVERIFY(info->Find(QStringLiteral("d2")));
        QCOMPARE(info->sgDigital->currentItem()->text(), QStringLiteral("D20"));
        // On through the other tabs, in any letter case: the header text, then the report.
        QVERIFY(info->Find(QStringLiteral("SYNTHETIC")));
        QCOMPARE(CurrentText(info), info->mmHdr);
        QCOMPARE(info->mmHdr->textCursor().selectedText(), QStringLiteral("Synthetic"));
        QVERIFY(info->Find(QStringLiteral("«open»")));
        QCOMPARE(CurrentText(info), info->mmTolerated);
        // Back again, and round from the first tab to the last.
        QVERIFY(info->Find(QStringLiteral("d2"), true));
        QCOMPARE(info->sgDigital->currentItem()->text(), QStringLiteral("D20"));
        info->pcInfo->setCurrentIndex(0);
        info->mmRecord->moveCursor(QTextCursor::Start);
        QVERIFY(info->Find(QStringLiteral("«open»"), true));
        QCOMPARE(CurrentText(info), info->mmTolerated);
        // Every match counted, in tables and texts alike.
        info->edFind->setText(QStringLiteral("Variant"));
        QCOMPARE(info->lblFound->text(), QStringLiteral("Совпадений: 2"));
        QVERIFY(!info->Find(QStringLiteral("нет такого текста")));
        QCOMPARE(info->lblFound->text(), QStringLiteral("Не найдено"));
    }
};

WAVELOOK_REGISTER_TEST(TestRecordInfo)

#include "tst_recordinfo.moc"
