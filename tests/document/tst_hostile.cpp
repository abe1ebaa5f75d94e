// What a user or a disk can hand the program, through its windows: record files that are links to devices
// or FIFOs or hold no line breaks, a settings file that cannot be read; and the exact captions of the
// real windows and boxes.

#include "UComTrade.h"
#include "uDm.h"
#include "uMain.h"
#include "uMessages.h"
#include "uProgramTest.h"
#include "uTestFiles.h"
#include "uTestRegistry.h"
#include "ufrmOscil.h"

#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>
#include <sys/stat.h>

namespace {

// The record shipped with the program. Only the cases that need a record to really open use it:
// the unknown-encoding box and the unreadable-settings case.
const QString Sample = QStringLiteral(WAVELOOK_SAMPLES "/sample.cfg");
// The one refusal that every special-file row of recordFiles expects, whether the device or FIFO
// sits on the .cfg side or on the .dat side.
const QString NoRecord =
    QStringLiteral("Ошибка открытия файла. Файла с таким именем и расширение .dat или .cfg не существует.");

// A small ASCII configuration with three channels (two analog, one digital) and one rate of 1000
// samples a second for 3 samples. A data line therefore holds five fields (number, time, two
// analog values, one digital value), as in "1,0,1,2,0".
const QByteArray Cfg = "St,Dev,1999\n3,2A,1D\n1,IA,A,L,A,0.1,0,0,-32767,32767,1,1,P\n"
                       "2,UA,A,L,kV,0.01,0,0,-32767,32767,1,1,P\n1,Trip,,,0\n50\n1\n1000,3\n"
                       "15/03/2024,10:22:31.400000\n15/03/2024,10:22:31.500000\nASCII\n1\n";

// Runs Open, which shows a modal window; returns that window's caption and closes it.
QString ModalCaption(const std::function<void()>& Open, QString* Text = nullptr) {
    // The placeholder stays if no modal window ever appears, so a failing QCOMPARE shows it
    // instead of an empty caption.
    QString caption = QStringLiteral("<no modal window>");
    // The timer has to run before Open, because Open blocks inside the modal window's own event
    // loop. Only the timer's ticks, delivered by that loop, can reach the window.
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* w = QApplication::activeModalWidget();
        // The first ticks may come before the window is shown, so polling just goes on until there
        // is one.
        if (!w) return;
        caption = w->windowTitle();
        // Only a message box fills Text. For the file dialog the caller's string stays as it was.
        if (auto* box = qobject_cast<QMessageBox*>(w); box && Text) *Text = box->text();
        // Rejecting ends the modal loop so that Open can return, and stopping the timer keeps it
        // off any later window.
        if (auto* dialog = qobject_cast<QDialog*>(w)) dialog->reject();
        poll.stop();
    });
    poll.start();
    Open();
    return caption;
}

} // namespace

// Unlike the other document tests, init here does not start the main window. unreadableSettings
// must place its settings file first, so each case calls Start itself.
class TestHostileWindows : public TProgramTest {
    Q_OBJECT

    QStringList fMessages;
    // The message-box hook as it stood before this class ran, put back in cleanupTestCase because
    // captions switches to the real boxes.
    TMessageBoxFunc fSavedSeam;

    bool MessageShown() const override { return !fMessages.isEmpty(); }

private Q_SLOTS:
    void initTestCase() {
        fSavedSeam = MessageBoxSeam();
        InitApplication();
    }
    void cleanupTestCase() { MessageBoxSeam() = fSavedSeam; }
    void init() {
        fDir = std::make_unique<QTemporaryDir>();
        fMessages.clear();
        // Texts are collected instead of shown, so the cases compare exact wording without a modal
        // window blocking them.
        MessageBoxSeam() = [this](QWidget*, QMessageBox::Icon, const QString&, const QString& Text) {
            fMessages.append(Text);
        };
    }
    void cleanup() {
        Stop();
        fDir.reset();
    }

    // The kinds handed to MakeFile are "file", "zero" and "fifo link". The same file set-up is
    // used for both halves of the pair.
    void recordFiles_data() {
        QTest::addColumn<QString>("cfgKind");
        QTest::addColumn<QString>("datKind");
        QTest::addColumn<QByteArray>("dat");
        QTest::addColumn<QString>("message");
        QTest::newRow(".cfg links to /dev/zero") << "zero"
                                                 << "file" << QByteArray("1,0,1,2,0\n") << NoRecord;
        QTest::newRow(".cfg links to a FIFO") << "fifo link"
                                              << "file" << QByteArray("1,0,1,2,0\n") << NoRecord;
        QTest::newRow(".dat links to /dev/zero") << "file"
                                                 << "zero" << QByteArray() << NoRecord;
        QTest::newRow(".dat links to a FIFO") << "file"
                                              << "fifo link" << QByteArray() << NoRecord;
        // 1 MiB of digits with no line break. The message quotes only the first 100 characters of
        // that "line" as its number.
        QTest::newRow("no line break in the .dat")
            << "file"
            << "file" << QByteArray(1 << 20, '7')
            << "Длина строки данных не соответствует кол-ву каналов. Номер строки: " + QString(100, u'7') +
                   " (строка файла 1)";
        QTest::newRow("mixed line ends") << "file"
                                         << "file" << QByteArray("1,0,1,2,0\r2,0,1,2,0\r\n3,0,1,2,0\r")
                                         << "Ошибка разбора строки данных: 3 (строка файла 3)";
    }
    // Each row is opened twice, once by picking the .cfg and once the .dat, and must give the same
    // single message and leave no record window behind.
    void recordFiles() {
        QFETCH(QString, cfgKind);
        QFETCH(QString, datKind);
        QFETCH(QByteArray, dat);
        QFETCH(QString, message);
        QVERIFY(MakeFile(cfgKind, Path("rec.cfg"), Cfg));
        QVERIFY(MakeFile(datKind, Path("rec.dat"), dat));
        Start({1000, 700});
        for (const QString& picked : {Path("rec.cfg"), Path("rec.dat")}) {
            fMessages.clear();
            fMain->OpenFile(picked);
            // QTRY, because the message may come after OpenFile returns.
            QTRY_COMPARE(fMessages.size(), 1);
            QCOMPARE(fMessages[0], message);
            QTRY_COMPARE(fMain->MdiArea()->subWindowList().size(), 0);
        }
    }

    // The "big" row goes one byte over TIniFile::MaxFileSize, which the expected reason gives as
    // 16 MB.
    void unreadableSettings_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("link to /dev/zero") << "zero"
                                           << "это не обычный файл";
        QTest::newRow("link to a FIFO") << "fifo link"
                                        << "это не обычный файл";
        QTest::newRow("larger than 16 MB") << "big"
                                           << "файл больше 16 МБ";
    }
    void unreadableSettings() {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        const QString ini = Path("Config.ini");
        QVERIFY(MakeFile(kind, ini, {}, TIniFile::MaxFileSize + 1));
        const QFileInfo before(ini);
        // Listing hidden and system entries too means any temporary, backup or replacement file
        // written beside Config.ini would change the list.
        const auto entries = [&] {
            return QDir(fDir->path())
                .entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
        };
        const QStringList files = entries();
        Start({1000, 700});
        // The program starts with the defaults and says why.
        QCOMPARE(fDm->TimeLableColorsAr.size(), std::size_t(10));
        QCOMPARE(fMain->cbbCharPage->currentText(), QStringLiteral("Windows"));
        auto* lbl = fMain->statusBar()->findChild<QLabel*>("lblSettingsError");
        QVERIFY(lbl);
        QCOMPARE(lbl->text(),
                 QStringLiteral("Файл \"%1\" не прочитан: %2. Используются настройки по умолчанию, "
                                "файл не будет перезаписан.")
                     .arg(ini, reason));
        QVERIFY(lbl->isVisible());
        // A record still opens, and the user's file is not written over at the end.
        fMain->cbbCharPage->setCurrentIndex(1);
        QVERIFY(fMain->OpenFile(Sample));
        fMain->MdiArea()->closeAllSubWindows();
        Stop();
        QVERIFY(fMessages.isEmpty());
        const QFileInfo after(ini);
        // The link must still be a link, not replaced by a regular file.
        QCOMPARE(after.isSymLink(), before.isSymLink());
        QCOMPARE(after.size(), before.size());
        QCOMPARE(entries(), files);
    }

    // With nothing wrong, the notice label is never created at all, not merely hidden.
    void settingsReadable() {
        // No notice when the file is fine, or absent.
        Start({1000, 700});
        QVERIFY(!fMain->statusBar()->findChild<QLabel*>("lblSettingsError"));
    }

    void captions_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("text");
        QTest::newRow("main window") << "main"
                                     << "Wavelook v_" WAVELOOK_VERSION << QString();
        // "%1" stands for the missing file's path and is filled in by captions.
        QTest::newRow("error box") << "error"
                                   << "Ошибка"
                                   << "Такого файла не существует: %1";
        QTest::newRow("unknown encoding box") << "encoding"
                                              << "Ошибка"
                                              << "Неизвесная кодировка";
        QTest::newRow("open dialog") << "open"
                                     << "Открыть осцилограмму" << QString();
    }
    void captions() {
        QFETCH(QString, window);
        QFETCH(QString, caption);
        QFETCH(QString, text);
        // The real boxes and dialogs, as the user sees them.
        MessageBoxSeam() = ShowMessageBox;
        Start({1000, 700});
        QString shown, boxText;
        if (window == u"main") {
            shown = fMain->windowTitle();
        } else if (window == u"error") {
            shown = ModalCaption([&] { fMain->OpenFile(Path("none.cfg")); }, &boxText);
        } else if (window == u"encoding") {
            // An encoding outside the list makes opening even the good sample fail with the
            // encoding box.
            fMain->cbbCharPage->setEditText(QStringLiteral("KOI8"));
            shown = ModalCaption([&] { fMain->OpenFile(Sample); }, &boxText);
        } else {
            // No message box is involved, so boxText stays empty and matches the row's null text.
            shown = ModalCaption([&] { fMain->acOpen->trigger(); });
        }
        QCOMPARE(shown, caption);
        QCOMPARE(boxText, text.contains(u'%') ? text.arg(Path("none.cfg")) : text);
        // The window system shows a caption as it is: the program fixes no display name that it would append
        // ("Ошибка — Wavelook"); the display name follows the application's name instead.
        const QString name = QCoreApplication::applicationName();
        QCOMPARE(name, QStringLiteral("Wavelook"));
        // The name is restored before the QCOMPARE, so a failing check does not leave "probe" for
        // the later cases.
        QCoreApplication::setApplicationName(QStringLiteral("probe"));
        const QString display = QGuiApplication::applicationDisplayName();
        QCoreApplication::setApplicationName(name);
        QCOMPARE(display, QStringLiteral("probe"));
        QTRY_COMPARE(fMain->MdiArea()->subWindowList().size(), 0);
    }
};

WAVELOOK_REGISTER_TEST(TestHostileWindows)
#include "tst_hostile.moc"
