// The record's template file: saving and re-creating computed charts, visibility, the file's messages and
// errors, over records read from disk as the command line opens them.

#include "uStoreViews.h"
#include "uTamplate.h"
#include "uTestFiles.h"
#include "uTestRecords.h"
#include "uTestRegistry.h"

#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// A record beside its template file, opened as often as a test likes.
struct TRecord {
    QTemporaryDir Dir;
    QString Base = Dir.filePath(QStringLiteral("rec"));
    TCfgFile Cfg;
    TSampleStore Store;
    std::unique_ptr<TStoreViews> Views;
    std::unique_ptr<TTamplate> Tamplate;
    QStringList Messages;

    explicit TRecord(int Rows = 400) {
        WriteTestRecord(Base,
                        {{"Ia", Sine(1000)},
                         {"Ib", Sine(500, 120)},
                         {" Uc (1) ", Sine(100, 240), "C", "kV"},
                         {"[Reserve 1]", [](int) { return 0.0; }}},
                        {QStringLiteral("Пуск"), QStringLiteral("Откл (1)"), QStringLiteral("[Резерв]")},
                        Rows);
        LoadTestRecord(Base, Cfg, Store);
    }
    // Opens the record's views and template anew, as reopening the record does, and re-creates the charts.
    void Open(bool Load = true) {
        Tamplate.reset();
        Views = std::make_unique<TStoreViews>(Cfg, Store);
        Tamplate = std::make_unique<TTamplate>(Base);
        Tamplate->fAFrameList = Views.get();
        Tamplate->fDFrameList = &Views->Digital();
        Tamplate->fAddNewCht = [this](const TAnalog& Analog) { return Views->AddNewChtFrame(Analog); };
        Tamplate->OnMessage = [this](const TChartMessage& m) { Messages.append(m.Text); };
        if (!Load) return;
        Tamplate->CreateSavedChart();
        Tamplate->LoadAnalogChanelView();
        Tamplate->LoadDiscretChanelView();
    }
    int Find(const QString& Name) const {
        for (int i = 0; i < Views->Count(); ++i)
            if (Views->Info(i).ch_id == Name) return i;
        return -1;
    }
    // A chart as the chart-creation dialog creates and saves it.
    bool Create(const QString& Name, const QStringList& Sources, const QString& Value,
                const QString& Angle = {}) {
        TAnalog analog = Views->Info(Find(Sources[0]));
        analog.An = static_cast<std::uint32_t>(Views->Count() + 1);
        analog.ch_id = Name;
        analog.ph.clear();
        analog.ccbm.clear();
        analog.a = 1;
        analog.b = analog.skew = 0;
        analog.primary = analog.secondory = 1;
        analog.ReservChanel = false;
        Tamplate->fAChartAr.clear();
        for (const QString& s : Sources) Tamplate->fAChartAr.push_back(Views->Source(Find(s)));
        const TXValues x{Store.Time.data(), Store.Rows()};
        if (!TTamplate::CreateNewChart(analog, Tamplate->Inp, Value, Angle, x, Tamplate->fAddNewCht,
                                       Tamplate->OnMessage))
            return false;
        Tamplate->SaveCreateChart(Sources, analog, Value, Angle);
        Tamplate->SaveAnalogChanelView();
        return true;
    }
    QStringList FileLines() const {
        QFile f(Base + QStringLiteral(".cve"));
        if (!f.open(QIODevice::ReadOnly)) return {};
        return QString::fromLatin1(f.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    }
    void WriteFile(const QByteArray& Text) const {
        QFile f(Base + QStringLiteral(".cve"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(Text);
    }
    QStringList Visible() const {
        QStringList names;
        for (int i = 0; i < Views->Count(); ++i)
            if (Views->Visible(i)) names.append(Views->Info(i).ch_id);
        return names;
    }
    QStringList VisibleDigital() const {
        QStringList names;
        for (int i = 0; i < Views->Digital().Count(); ++i)
            if (Views->Digital().Visible(i)) names.append(Views->Digital().Name(i));
        return names;
    }
};

} // namespace

class TestTamplate : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void withoutTemplateFile() {
        TRecord r;
        r.Open();
        QCOMPARE(r.Visible(), QStringList({"Ia", "Ib", " Uc (1) "}));
        QCOMPARE(r.VisibleDigital(), QStringList({"Пуск", "Откл (1)"}));
        QVERIFY(r.Views->Evaluated().empty());
        QVERIFY(r.Messages.isEmpty());
        QVERIFY(!QFile::exists(r.Base + ".cve"));
    }

    void savedChartInFileForm() {
        TRecord r;
        r.Open();
        QVERIFY(r.Create("Ia2", {"Ia", "Ib", "Ia", "Ia", "Ib"}, "S1-S2"));
        QCOMPARE(r.FileLines(), QStringList({"[ChartCreate]",
                                             "Chart_Ia2=Ia2",
                                             "[Ia2]",
                                             "SourceChartName=Ia,Ib,Ia,Ia,Ib",
                                             "ChartInfoStr=Ia2@S1-S2@@",
                                             "ph=",
                                             "ccbm=",
                                             "uu=A",
                                             "a=1",
                                             "b=0",
                                             "skew=0",
                                             "min=-99999",
                                             "max=99999",
                                             "primary=1",
                                             "secondory=1",
                                             "PS=0",
                                             "ReservChanel=0",
                                             "[AView]",
                                             "Ia=1",
                                             "Ib=1",
                                             "Uc (1)=1",
                                             "Ia2=1"}));
    }

    void roundTrip() {
        TRecord r;
        r.Open();
        QVERIFY(r.Create("Sum", {"Ia", "Ib"}, "S1 + S2", "Angle2"));
        QVERIFY(r.Create("Rms", {"Sum", "Ia"}, "D1 - D2 * 0"));
        const TAnalogColumn& rmsColumn = r.Views->Computed(r.Find("Rms"))->Column;
        std::vector<double> rmsBefore(r.Store.Rows());
        for (std::size_t i = 0; i < rmsBefore.size(); ++i) rmsBefore[i] = rmsColumn.Value(i);
        const int sumView = r.Find("Sum");
        std::vector<double> sumAngles(r.Store.Rows());
        for (std::size_t i = 0; i < sumAngles.size(); ++i)
            sumAngles[i] = r.Views->Computed(sumView)->Measure.SAngle[i];

        r.Open();
        QVERIFY(r.Messages.isEmpty());
        QCOMPARE(r.Views->Evaluated().size(), std::size_t(2));
        QCOMPARE(r.Visible(), QStringList({"Ia", "Ib", " Uc (1) ", "Sum", "Rms"}));
        const TComputedChart* sum = r.Views->Computed(r.Find("Sum"));
        const TComputedChart* rms = r.Views->Computed(r.Find("Rms"));
        QVERIFY(sum && rms);
        QCOMPARE(r.Views->Info(r.Find("Sum")).An, 5u);
        QCOMPARE(r.Views->Info(r.Find("Rms")).An, 6u);
        for (std::size_t i = 0; i < r.Store.Rows(); ++i) {
            QCOMPARE(sum->Column.Value(i), r.Store.Analog[0].Value(i) + r.Store.Analog[1].Value(i));
            QCOMPARE(sum->Measure.SAngle[i], sumAngles[i]);
            QCOMPARE(rms->Column.Value(i), rmsBefore[i]);
        }
    }

    void chartBeforeItsSourceIsNotCreated() {
        TRecord r;
        r.WriteFile("[ChartCreate]\r\nChart_B=B\r\nChart_A=A\r\n[A]\r\nSourceChartName=Ia\r\nChartInfoStr=A@"
                    "S1*2@@\r\n"
                    "min=-99999\r\nmax=99999\r\n[B]\r\nSourceChartName=A\r\nChartInfoStr=B@S1+1@@\r\n");
        r.Open();
        QCOMPARE(r.Messages, QStringList({"Графика с именем Aнет в открытой осцилограмме."}));
        QCOMPARE(r.Views->Evaluated().size(), std::size_t(1));
        QCOMPARE(r.Views->Evaluated()[0].Name, QString("A"));
        QVERIFY(r.Views->Evaluated()[0].Created);
    }

    void fileMessages() {
        TRecord r;
        r.WriteFile(
            "[ChartCreate]\r\n"
            "Chart_Lost=Lost\r\n"
            "Chart_NoSources=NoSources\r\n"
            "Chart_Unknown=Unknown\r\n"
            "Chart_Self=Self\r\n"
            "Chart_NoFirst=NoFirst\r\n"
            "Chart_Bad=Bad\r\n"
            "Chart_Good=Good\r\n"
            "[NoSources]\r\nChartInfoStr=NoSources@S1@@\r\n"
            "[Unknown]\r\nSourceChartName=Ia,Nope\r\nChartInfoStr=Unknown@S1@@\r\n"
            "[Self]\r\nSourceChartName=Self\r\nChartInfoStr=Self@S1@@\r\n"
            "[NoFirst]\r\nSourceChartName=,Ia\r\nChartInfoStr=NoFirst@S2@@\r\n"
            "[Bad]\r\nSourceChartName=Ia\r\nChartInfoStr=Bad@Sqrt(S1 - 1000000)@@\r\nmin=-5\r\nmax=5\r\n"
            "[Good]\r\nSourceChartName=Ia\r\nChartInfoStr=Good@S1 / 1000@Angle1@\r\nmin=-5\r\nmax=5\r\n"
            "PS=1\r\nReservChanel=7\r\n");
        r.Open(false);
        r.Tamplate->CreateSavedChart();
        QCOMPARE(r.Messages,
                 QStringList({"График Chart_Lost не создан", "График Chart_NoSources не создан",
                              "Графика с именем Nopeнет в открытой осцилограмме.",
                              "Графика с именем Selfнет в открытой осцилограмме.", "График не создан.",
                              "Нельзя взять корень из отрицательного числа.", "График не создан."}));
        // Only the charts that reached evaluation are reported; the failed one is gone from the list again.
        QCOMPARE(r.Views->Evaluated().size(), std::size_t(2));
        QCOMPARE(r.Views->Evaluated()[0].Name, QString("Bad"));
        QVERIFY(!r.Views->Evaluated()[0].Created);
        QCOMPARE(r.Find("Bad"), -1);
        const int good = r.Find("Good");
        QCOMPARE(good, 4);
        const TAnalog& info = r.Views->Info(good);
        QCOMPARE(info.An, 5u);
        QCOMPARE(info.min, -5);
        QCOMPARE(info.a, 1.0);
        QCOMPARE(info.primary, 1.0);
        QCOMPARE(info.PS, TPS::S);
        QVERIFY(info.ReservChanel);
        QVERIFY(!r.Views->Visible(good)); // a reserve channel's view starts hidden
        QCOMPARE(r.Views->Computed(good)->Column.Value(10), r.Store.Analog[0].Value(10) / 1000);
    }

    void tooManyChartsAreBounded() {
        TRecord r(60);
        QByteArray text = "[ChartCreate]\r\n";
        for (int i = 0; i < 70; ++i)
            text += "Chart_C" + QByteArray::number(i) + "=C" + QByteArray::number(i) + "\r\n";
        for (int i = 0; i < 70; ++i)
            text += "[C" + QByteArray::number(i) + "]\r\nSourceChartName=Ia\r\nChartInfoStr=C" +
                    QByteArray::number(i) + "@S1@@\r\nmin=-99999\r\nmax=99999\r\n";
        r.WriteFile(text);
        r.Open();
        QCOMPARE(r.Messages,
                 QStringList({"В файле шаблона 70 графиков; восстанавливаются только первые 64."}));
        QCOMPARE(r.Views->Evaluated().size(), std::size_t(MaxSavedCharts));
    }

    void visibilityLoad_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("analog");
        QTest::addColumn<QStringList>("digital");
        QTest::newRow("no sections: as loaded")
            << QByteArray("[Other]\r\nx=1\r\n") << QStringList({"Ia", "Ib", " Uc (1) "})
            << QStringList({"Пуск", "Откл (1)"});
        QTest::newRow("keys match trimmed names, values ignored")
            << QByteArray("[AView]\r\n  Uc (1)  = 0\r\n[DView]\r\nОткл (1)=1\r\n")
            << QStringList({" Uc (1) "}) << QStringList({"Откл (1)"});
        QTest::newRow("empty sections hide everything")
            << QByteArray("[AView]\r\n[DView]\r\n") << QStringList() << QStringList();
        QTest::newRow("names are case-sensitive") << QByteArray("[AView]\r\nIA=1\r\nIb=1\r\n")
                                                  << QStringList({"Ib"}) << QStringList({"Пуск", "Откл (1)"});
    }
    void visibilityLoad() {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, analog);
        QFETCH(QStringList, digital);
        TRecord r;
        QByteArray cp1251 = file;
        cp1251.replace("Откл", "\xCE\xF2\xEA\xEB");
        r.WriteFile(cp1251);
        r.Open();
        QCOMPARE(r.Visible(), analog);
        QCOMPARE(r.VisibleDigital(), digital);
    }

    void visibilitySavedAndReopened() {
        TRecord r;
        r.Open();
        QVERIFY(r.Create("F", {"Ia"}, "S1"));
        r.Views->SetVisible(r.Find("Ia"), false);
        r.Views->Digital().SetVisible(0, false);
        r.Tamplate->SaveAnalogChanelView();
        r.Tamplate->SaveDiscretChanelView();
        r.Open();
        QCOMPARE(r.Visible(), QStringList({"Ib", " Uc (1) ", "F"}));
        QCOMPARE(r.VisibleDigital(), QStringList({"Откл (1)"}));
        // A list of only some channels hides the others, computed charts included.
        r.Tamplate->SaveAnalogChanelView(r.Tamplate->Ini(), QStringList({"Ia"}));
        r.Open();
        QCOMPARE(r.Visible(), QStringList({"Ia"}));
        r.Tamplate->LoadAnalogChanelView(QStringList({" Ib = 1", "F=0", "no separator"}), r.Views.get());
        QCOMPARE(r.Visible(), QStringList({"Ib", "F"}));
    }

    void chartSavedTwiceReplacesItsEntry() {
        TRecord r;
        r.Open();
        QVERIFY(r.Create("A", {"Ia"}, "S1"));
        QVERIFY(r.Create("B", {"Ib"}, "S1"));
        QVERIFY(r.Create("A", {"Ib"}, "S1 * 3"));
        TIniFile ini(r.Base + ".cve");
        QCOMPARE(ini.ReadSection("ChartCreate"), QStringList({"Chart_A", "Chart_B"}));
        QCOMPARE(ini.ReadString("A", "SourceChartName", ""), QString("Ib"));
        QCOMPARE(ini.ReadString("A", "ChartInfoStr", ""), QString("A@S1 * 3@@"));
    }

    void namesTheFileCannotKeepAreRefused_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("formula");
        QTest::addColumn<QString>("error");
        const QString taken = "Имя графика \"%1\" занято файлом шаблона; задайте другое имя.";
        QTest::newRow("AView") << "aview"
                               << "S1" << taken.arg("aview");
        QTest::newRow("ChartCreate") << "ChartCreate"
                                     << "S1" << taken.arg("ChartCreate");
        QTest::newRow("@ in the name") << "a@b"
                                       << "S1"
                                       << "Имя графика не может содержать символы \"@\" и \",\".";
        QTest::newRow(", in the name") << "a,b"
                                       << "S1"
                                       << "Имя графика не может содержать символы \"@\" и \",\".";
        QTest::newRow("@ in the formula") << "a"
                                          << "Left('S1@', 1)"
                                          << "Формула не может содержать символ \"@\".";
    }
    void namesTheFileCannotKeepAreRefused() {
        QFETCH(QString, name);
        QFETCH(QString, formula);
        QFETCH(QString, error);
        TRecord r;
        r.Open();
        QVERIFY(r.Create("Kept", {"Ia"}, "S1"));
        const QStringList lines = r.FileLines();
        TAnalog a;
        a.ch_id = name;
        QCOMPARE(ErrorOf([&] { r.Tamplate->SaveCreateChart({"Ia"}, a, formula, ""); }), error);
        QCOMPARE(r.FileLines(), lines);
    }

    void writeErrorIsRaised() {
        TRecord r;
        TTamplate t(r.Dir.filePath("missing/rec"));
        TStoreViews views(r.Cfg, r.Store);
        t.fAFrameList = &views;
        QVERIFY(ErrorOf([&] { t.SaveAnalogChanelView(); }).startsWith("Ошибка записи файла"));
        TAnalog a;
        a.ch_id = "X";
        QVERIFY(ErrorOf([&] { t.SaveCreateChart({"Ia"}, a, "S1", ""); }).startsWith("Ошибка записи файла"));
    }

    void errorsOfTheTemplate() {
        QCOMPARE(ErrorOf([] { TTamplate t(""); }), QString("FileName is impty"));
        TRecord r;
        r.Open(false);
        TTamplate& t = *r.Tamplate;
        QCOMPARE(ErrorOf([&] { t.LoadAnalogChanelView(nullptr); }), QString("Ini file not assigned"));
        QCOMPARE(ErrorOf([&] { t.SaveDiscretChanelView(nullptr, QStringList()); }),
                 QString("Ini file not assigned"));
        QCOMPARE(ErrorOf([&] { t.LoadDiscretChanelView(t.Ini(), nullptr); }),
                 QString("Frame list not assigned"));
        QCOMPARE(ErrorOf([&] { t.FindChart(""); }), QString("ChartName is empty"));
        QCOMPARE(ErrorOf([&] { t.CreateSavedChart(QStringList(), TAnalog(), "S1", ""); }),
                 QString("Массив исходных графиков не заполнен"));
        t.fAFrameList = nullptr;
        QCOMPARE(ErrorOf([&] { t.FindChart("Ia"); }), QString("AFrameList not Assigned"));
    }

    void fileNameRule() {
        QTemporaryDir dir;
        QCOMPARE(TTamplate(dir.filePath("rec")).Ini()->FileName(), dir.filePath("rec.cve"));
        for (const char* name : {"own.cve", "upper.CVE"}) {
            QFile f(dir.filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        QCOMPARE(TTamplate(dir.filePath("own.cve")).Ini()->FileName(), dir.filePath("own.cve"));
        QCOMPARE(TTamplate(dir.filePath("upper.CVE")).Ini()->FileName(), dir.filePath("upper.CVE.cve"));
        QCOMPARE(TTamplate(dir.filePath("absent.cve")).Ini()->FileName(), dir.filePath("absent.cve.cve"));
    }

    void sourcePaddedWithBlanksFound() {
        // The file trims its values, so a saved name loses the blanks around it.
        TRecord r;
        r.Open();
        QVERIFY(r.Create("U", {" Uc (1) "}, "S1 * 2"));
        r.Open();
        QVERIFY(r.Messages.isEmpty());
        QVERIFY(r.Find("U") >= 0);
    }
};

WAVELOOK_REGISTER_TEST(TestTamplate)
#include "tst_tamplate.moc"
