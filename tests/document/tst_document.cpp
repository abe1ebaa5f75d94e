// The settings module, form storages and the framed panel, driven as the windows use them.

#include "uDm.h"
#include "uEdgelinePanel.h"
#include "uGlobal.h"
#include "uTestFiles.h"
#include "uTestRegistry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

namespace {

// The text of the default palette as the module writes it: ten entries joined by "|", named
// colours by name and others as "$" with eight hex digits of the value, as 0x00D7FF becomes
// $0000D7FF.
const QString DefaultPaletteText =
    QStringLiteral("clGreen|clBlue|clYellow|$00FFFFF0|clLime|clPurple|clMaroon|clNavy|$0000D7FF|clTeal");

// A form with the kinds of stored properties the program's forms keep.
struct TTestForm {
    // Declared first so it exists when the controls below are made with it as parent; destroying
    // it deletes them all.
    std::unique_ptr<QWidget> Form = std::make_unique<QWidget>();
    QComboBox* cbbCharPage = new QComboBox(Form.get());
    QCheckBox* chkCaption = new QCheckBox(Form.get());
    QDoubleSpinBox* seZWork = new QDoubleSpinBox(Form.get());
    QTabWidget* pgc = new QTabWidget(Form.get());
    int Hidden = 5; // kept through a getter and setter of its own
    // The storage under test; its keys pair an object name with a property, as
    // "cbbCharPage.ItemIndex", so the controls are named before these keys are added.
    TFormStorage* FrmStoreg;

    // The form starts at 200x150 at (5,5); these are the values a restore must leave when the
    // options keep no size or position. The section "%FORM_NAME%\\" appears in the file as the
    // form's object name, "[frmTest]".
    TTestForm(TIniFile* Ini, TFormStorage::TPlacementOptions Options) {
        Form->setObjectName(QStringLiteral("frmTest"));
        cbbCharPage->setObjectName(QStringLiteral("cbbCharPage"));
        cbbCharPage->addItems({QStringLiteral("Windows"), QStringLiteral("CP866")});
        chkCaption->setObjectName(QStringLiteral("chkCaption"));
        seZWork->setObjectName(QStringLiteral("seZWork"));
        seZWork->setDecimals(3);
        pgc->setObjectName(QStringLiteral("pgc"));
        // Pages get object names because the active page is stored by its name, such as
        // "tsDigital", not by its index.
        for (const char* page : {"tsAnalog", "tsDigital"}) {
            auto* w = new QWidget;
            w->setObjectName(QLatin1String(page));
            pgc->addTab(w, QLatin1String(page));
        }
        Form->resize(200, 150);
        Form->move(5, 5);
        FrmStoreg = new TFormStorage(Ini, Form.get(), QStringLiteral("%FORM_NAME%\\"), Options);
        for (const char* p :
             {"cbbCharPage.ItemIndex", "chkCaption.Checked", "seZWork.Value", "pgc.ActivePage"})
            FrmStoreg->AddStoredProp(QLatin1String(p));
        // "Hidden.Count" is no property of any control: the two lambdas read and write the Hidden
        // field instead.
        FrmStoreg->AddStoredProp(
            QStringLiteral("Hidden.Count"), [this] { return QVariant(Hidden); },
            [this](const QVariant& v) { Hidden = v.toInt(); });
    }
};

} // namespace

// Each test builds Tdm, TIniFile, TFormStorage or TEdgelinePanel directly, without starting the
// program, and keeps its files in its own temporary folder.
class TestDocument : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The module's lifetime decides when Config.ini is written: nothing exists while it lives, and
    // at its destruction only the palette section with both defaults is written; dm() points to
    // the module only while it lives.
    void firstRunWritesDefaultPalettes() {
        QTemporaryDir dir;
        const QString name = dir.filePath(QStringLiteral("Config.ini"));
        {
            Tdm module(name);
            QCOMPARE(dm(), &module);
            QCOMPARE(module.TimeLableColorsAr, DefaultColorPalette());
            QCOMPARE(module.ChtColorsAr, DefaultColorPalette());
            QVERIFY(!QFile::exists(name));
        }
        QCOMPARE(dm(), nullptr);
        TIniFile ini(name);
        QCOMPARE(ini.ReadSections(), QStringList({"%FORM_NAME%"}));
        QCOMPARE(ini.ReadString("%FORM_NAME%", "TimeLableColorsAr", ""), DefaultPaletteText);
        QCOMPARE(ini.ReadString("%FORM_NAME%", "ChtColorsAr", ""), DefaultPaletteText);
    }

    void storedPalettesReadAndWrittenBack() {
        QTemporaryDir dir;
        const QString name = dir.filePath(QStringLiteral("Config.ini"));
        {
            TIniFile ini(name);
            // Odd texts to read: the first palette mixes a name, a word that is no colour, an
            // empty item and a hex value; the second holds only separators and reads as an empty
            // palette, not the defaults.
            ini.WriteString("%FORM_NAME%", "TimeLableColorsAr", "clRed|nonsense||$00FF0000");
            ini.WriteString("%FORM_NAME%", "ChtColorsAr", "||");
            // A key outside the palettes, which must survive the module rewriting the file.
            ini.WriteString("frmMain", "cbbCharPage.ItemIndex", "1");
            QVERIFY(ini.UpdateFile());
        }
        {
            Tdm module(name);
            QCOMPARE(module.TimeLableColorsAr, TColorArray({clRed, clBlue, clBlue}));
            QCOMPARE(module.ChtColorsAr, TColorArray{});
            // A palette changed while the module lives is written at its destruction; 0x00D7FF has
            // no name, so it goes out as hex.
            module.ChtColorsAr = {0x00D7FF, clTeal};
        }
        TIniFile ini(name);
        // The first palette is written back as read, in its own spelling, not as the text it came
        // from.
        QCOMPARE(ini.ReadString("%FORM_NAME%", "TimeLableColorsAr", ""), QString("clRed|clBlue|clBlue"));
        QCOMPARE(ini.ReadString("%FORM_NAME%", "ChtColorsAr", ""), QString("$0000D7FF|clTeal"));
        QCOMPARE(ini.ReadInteger("frmMain", "cbbCharPage.ItemIndex", 0), 1);
    }

    // Only one Tdm may live at a time: a second constructor throws, and dm() still points to the
    // first.
    void oneModulePerRun() {
        QTemporaryDir dir;
        Tdm module(dir.filePath(QStringLiteral("Config.ini")));
        QVERIFY_THROWS_EXCEPTION(Exception, Tdm(dir.filePath(QStringLiteral("Other.ini"))));
        QCOMPARE(dm(), &module);
    }

    // The file is written only at destruction, so a failure can reach the test only through
    // OnWriteError, set while the module still lives.
    void failedWriteAtTheEndIsReported() {
        QTemporaryDir dir;
        // A folder that cannot be made, whoever runs the test: its parent is a file.
        QFile blocker(dir.filePath(QStringLiteral("file")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QString reported;
        {
            Tdm module(dir.filePath(QStringLiteral("file/Config.ini")));
            module.OnWriteError = [&](const QString& Message) { reported = Message; };
        }
        // The reported text opens with the program's write-error wording.
        QVERIFY(reported.startsWith(QStringLiteral("Ошибка записи файла")));
    }

    void configBesideProgramWhenWritable() {
        // The test folder is writable, so the file goes beside the test program.
        QCOMPARE(Tdm::ConfigFileName(), QDir(QCoreApplication::applicationDirPath()).filePath("Config.ini"));
    }

    // Joins with the separator between items only; an empty list gives an empty string.
    void stringDynArrToString() {
        QCOMPARE(Tdm::StringDynArrToString({"a", "b", "c"}, ";"), QString("a;b;c"));
        QCOMPARE(Tdm::StringDynArrToString({}, ";"), QString());
    }

    // Options travel through the table as int and are turned back into flags at the start of the
    // test; 0 keeps neither size nor position.
    void formStorageRoundTrip_data() {
        QTest::addColumn<int>("options");
        QTest::addColumn<bool>("sizeKept");
        QTest::addColumn<bool>("positionKept");
        QTest::newRow("state, size, position") << int(TFormStorage::fpAll) << true << true;
        QTest::newRow("size only") << int(TFormStorage::fpSize) << true << false;
        QTest::newRow("position only") << int(TFormStorage::fpLocation) << false << true;
        QTest::newRow("none") << 0 << false << false;
    }
    void formStorageRoundTrip() {
        QFETCH(int, options);
        QFETCH(bool, sizeKept);
        QFETCH(bool, positionKept);
        const auto opts = TFormStorage::TPlacementOptions::fromInt(options);
        QTemporaryDir dir;
        const QString name = dir.filePath(QStringLiteral("Config.ini"));
        {
            TIniFile ini(name);
            TTestForm f(&ini, opts);
            f.FrmStoreg->RestoreFormPlacement(); // first run: nothing stored, design values stay
            QCOMPARE(f.cbbCharPage->currentIndex(), 0);
            // With no key stored the given default comes back.
            QCOMPARE(f.FrmStoreg->ReadInteger("AFrameGeight", 100), 100);
            f.Form->resize(400, 300);
            f.Form->move(50, 60);
            f.cbbCharPage->setCurrentIndex(1);
            f.chkCaption->setChecked(true);
            f.seZWork->setValue(12.345);
            f.pgc->setCurrentIndex(1);
            f.Hidden = 9;
            f.FrmStoreg->WriteInteger("AFrameGeight", 150);
            // 113/310 is written with enough digits to read back as the same double,
            // 0.36451612903225805, so the exact comparison below holds.
            f.FrmStoreg->WriteFloat("ADPnlRatio", 113.0 / 310);
            f.FrmStoreg->WriteString("Title", "Осциллограмма");
            // SaveFormPlacement fills the ini object; UpdateFile writes it to disk, which the
            // reading of the file below needs.
            QVERIFY(f.FrmStoreg->SaveFormPlacement());
            QVERIFY(ini.UpdateFile());
        }
        // Values are kept by type: integers and reals as numbers, Booleans as their texts.
        const QString text = QString::fromLatin1(ReadAll(name));
        // The file uses CRLF line ends and the form's object name as the section.
        QVERIFY(text.startsWith("[frmTest]\r\n"));
        QVERIFY(text.contains("\r\nAFrameGeight=150\r\n"));
        QVERIFY(text.contains("\r\nADPnlRatio=0.36451612903225805\r\n"));
        QVERIFY(text.contains("\r\ncbbCharPage.ItemIndex=1\r\n"));
        QVERIFY(text.contains("\r\nchkCaption.Checked=TRUE\r\n"));
        QVERIFY(text.contains("\r\nseZWork.Value=12.345\r\n"));
        // The active page is stored by its object name.
        QVERIFY(text.contains("\r\npgc.ActivePage=tsDigital\r\n"));

        TIniFile ini(name); // the next run
        TTestForm f(&ini, opts);
        int restored = 0;
        // Counts how often AfterRestorePlacement fires; one restore must give exactly one signal.
        connect(f.FrmStoreg, &TFormStorage::AfterRestorePlacement, this, [&] { ++restored; });
        f.FrmStoreg->RestoreFormPlacement();
        QCOMPARE(restored, 1);
        // Size and position follow the option flags; without them the design values 200x150 and
        // (5,5) stay.
        QCOMPARE(f.Form->size(), sizeKept ? QSize(400, 300) : QSize(200, 150));
        QCOMPARE(f.Form->pos(), positionKept ? QPoint(50, 60) : QPoint(5, 5));
        // The form was saved in the normal state, so it is not maximized after the restore.
        QVERIFY(!(f.Form->windowState() & Qt::WindowMaximized));
        QCOMPARE(f.cbbCharPage->currentIndex(), 1);
        QCOMPARE(f.chkCaption->isChecked(), true);
        QCOMPARE(f.seZWork->value(), 12.345);
        QCOMPARE(f.pgc->currentWidget()->objectName(), QString("tsDigital"));
        QCOMPARE(f.Hidden, 9);
        QCOMPARE(f.FrmStoreg->ReadInteger("AFrameGeight", 100), 150);
        QCOMPARE(f.FrmStoreg->ReadFloat("ADPnlRatio", 0), 113.0 / 310);
        QCOMPARE(f.FrmStoreg->ReadString("Title", ""), QString("Осциллограмма"));
    }

    // Only keys present in the ini are applied: the combo box takes its stored 1, while the check
    // box, the spin box and Hidden, which have no key, keep their design values.
    void propertyRestoredOnlyWhenKept() {
        TIniFile ini;
        ini.WriteInteger("frmTest", "cbbCharPage.ItemIndex", 1);
        TTestForm f(&ini, TFormStorage::fpNone);
        f.chkCaption->setChecked(true); // its design value; no key for it
        f.seZWork->setValue(3.5);
        f.FrmStoreg->RestoreFormPlacement();
        QCOMPARE(f.cbbCharPage->currentIndex(), 1);
        QCOMPARE(f.chkCaption->isChecked(), true);
        QCOMPARE(f.seZWork->value(), 3.5);
        QCOMPARE(f.Hidden, 5);
    }

    // A maximized form stores state Maximized together with its normal size, 300x200 here, so a
    // restore maximizes it and keeps 300x200 as the size to return to.
    void maximizedWindowKeepsItsNormalPlacement() {
        TIniFile ini;
        {
            TTestForm f(&ini, TFormStorage::fpAll);
            f.Form->resize(300, 200);
            f.Form->move(10, 20);
            f.FrmStoreg->RestoreFormPlacement();
            f.Form->showMaximized();
            // Waits for exposure so the form really is maximized when its placement is saved.
            QVERIFY(QTest::qWaitForWindowExposed(f.Form.get()));
            QVERIFY(f.FrmStoreg->SaveFormPlacement());
        }
        QCOMPARE(ini.ReadString("frmTest", "Placement.State", ""), QString("Maximized"));
        QCOMPARE(ini.ReadInteger("frmTest", "Placement.Width", 0), 300);
        QCOMPARE(ini.ReadInteger("frmTest", "Placement.Height", 0), 200);
        TTestForm f(&ini, TFormStorage::fpAll);
        f.FrmStoreg->RestoreFormPlacement();
        QVERIFY(f.Form->windowState() & Qt::WindowMaximized);
        QCOMPARE(f.Form->size(), QSize(300, 200));
    }

    // An oscillogram window's placement is that of its sub-window in the main window's area.
    void childWindowPlacement() {
        TIniFile ini;
        QMdiArea area;
        area.resize(800, 600);
        auto* form = new QWidget;
        form->setObjectName(QStringLiteral("AllOscillForm"));
        // The storage is given the inner form, yet what it saves and restores is the geometry of
        // the sub-window that frames it.
        auto* storage = new TFormStorage(&ini, form, QStringLiteral("AllOscillForm"));
        QMdiSubWindow* sub = area.addSubWindow(form);
        sub->setGeometry(30, 40, 320, 240);
        QVERIFY(storage->SaveFormPlacement());
        QCOMPARE(ini.ReadInteger("AllOscillForm", "Placement.Left", 0), 30);
        QCOMPARE(ini.ReadInteger("AllOscillForm", "Placement.Width", 0), 320);
        sub->setGeometry(0, 0, 100, 100);
        storage->RestoreFormPlacement();
        QCOMPARE(sub->geometry(), QRect(30, 40, 320, 240));
    }

    // SetScrollPadding gives the scroll area's parent a right padding equal to the vertical bar's
    // width while the bar is hidden, and none while it shows; ten 60-pixel frames overflow the
    // 200-pixel height, one frame does not.
    void scrollPadding() {
        QWidget parent;
        auto* layout = new QVBoxLayout(&parent);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* list = new QScrollArea(&parent);
        list->setWidgetResizable(true);
        layout->addWidget(list);
        auto* content = new QWidget;
        auto* frames = new QVBoxLayout(content);
        list->setWidget(content);
        parent.resize(300, 200);
        parent.show();
        QVERIFY(QTest::qWaitForWindowExposed(&parent));
        // Processes events twice so layout changes and the scroll bar's resulting show or hide
        // have both run before the checks.
        const auto settle = [&] {
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
        };

        for (int i = 0; i < 10; ++i) {
            auto* frame = new QFrame;
            frame->setFixedHeight(60);
            frames->addWidget(frame);
        }
        settle();
        Tdm::SetScrollPadding(list);
        QVERIFY(list->verticalScrollBar()->isVisible());
        // The bar's width is the padding expected later when the bar is hidden.
        QCOMPARE(list->verticalScrollBar()->width(), 16);
        QCOMPARE(GetPadding(&parent).right(), 0);

        // Removes every frame but one; a single 60-pixel frame fits, so the bar hides.
        while (frames->count() > 1) {
            QLayoutItem* item = frames->takeAt(0);
            delete item->widget();
            delete item;
        }
        settle();
        Tdm::SetScrollPadding(list);
        QVERIFY(!list->verticalScrollBar()->isVisible());
        QCOMPARE(GetPadding(&parent), QMargins(0, 0, 16, 0));
    }

    void edgelinePadding_data() {
        QTest::addColumn<bool>("withLayout");
        QTest::newRow("panel with a layout") << true;
        QTest::newRow("panel without a layout") << false;
    }
    // Padding on each framed side must be at least the frame width plus one: width 2 on left and
    // bottom gives (3,0,0,3); with width 4, a left padding of 5 stays and a bottom of 2 grows to
    // 5.
    void edgelinePadding() {
        QFETCH(bool, withLayout);
        TEdgelinePanel panel;
        if (withLayout) (new QHBoxLayout(&panel))->setContentsMargins(0, 0, 0, 0);
        SetPadding(&panel, QMargins(0, 0, 0, 0));
        // Defaults: no sides framed, black, one pixel wide.
        QCOMPARE(panel.Frame(), TEdgelinePanel::TEdgeBorders());
        QCOMPARE(panel.FrameColor(), clBlack);
        QCOMPARE(panel.FrameWidth(), 1);
        panel.SetFrameWidth(2);
        panel.SetFrame(TEdgelinePanel::ebLeft | TEdgelinePanel::ebBottom);
        QCOMPARE(GetPadding(&panel), QMargins(3, 0, 0, 3));
        // Painting applies the rule again to a padding changed behind the panel's back.
        SetPadding(&panel, QMargins(0, 0, 0, 0));
        panel.resize(30, 20);
        panel.grab();
        QCOMPARE(GetPadding(&panel), QMargins(3, 0, 0, 3));
        // A padding already wide enough stays.
        SetPadding(&panel, QMargins(5, 0, 0, 2));
        panel.SetFrameWidth(4);
        QCOMPARE(GetPadding(&panel), QMargins(5, 0, 0, 5));
    }

    // A 20x10 panel with red 2-pixel lines on left and bottom: columns 0-1 and rows 8-9 must be
    // red, while column 2 and the top and right edges must not; OnPaint must be called with the
    // panel as its sender.
    void edgelinePainting() {
        TEdgelinePanel panel;
        panel.resize(20, 10);
        panel.SetFrame(TEdgelinePanel::ebLeft | TEdgelinePanel::ebBottom);
        panel.SetFrameWidth(2);
        panel.SetFrameColor(clRed);
        int painted = 0;
        panel.OnPaint = [&](TEdgelinePanel* Sender, QPainter&) {
            QCOMPARE(Sender, &panel);
            ++painted;
        };
        const QImage img = panel.grab().toImage();
        QVERIFY(painted >= 1);
        const QRgb red = qRgb(255, 0, 0);
        QCOMPARE(img.pixel(0, 4), red);
        QCOMPARE(img.pixel(1, 4), red);
        QCOMPARE(img.pixel(10, 9), red);
        QCOMPARE(img.pixel(10, 8), red);
        QVERIFY(img.pixel(2, 4) != red);
        QVERIFY(img.pixel(19, 0) != red); // no right or top line
        QVERIFY(img.pixel(10, 0) != red);
        QCOMPARE(ColorToQColor(clRed), QColor(Qt::red));
        // TColor keeps red in its low byte, so QColor(0xFF,0xD7,0x00) becomes 0x00D7FF.
        QCOMPARE(QColorToColor(QColor(0xFF, 0xD7, 0x00)), TColor(0x00D7FF));
    }
};

// Adds this class to those RunRegisteredTests runs in this executable.
WAVELOOK_REGISTER_TEST(TestDocument)
#include "tst_document.moc"
