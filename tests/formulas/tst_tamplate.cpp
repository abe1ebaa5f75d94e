// The record's template file: saving and re-creating computed charts, visibility, the file's messages and
// errors, over records read from disk as the command line opens them.

#include "uStoreViews.h"
#include "uTamplate.h"
#include "uTestFiles.h"
#include "uTestRecords.h"
#include "uTestRegistry.h"

#include <QSet>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <optional>
#include <random>

namespace {

// A record beside its template file, opened as often as a test likes.
struct TRecord {
    // Declared before Base because Base's default initializer reads it and members are initialized
    // in declaration order. The folder and every file in it go away with the record.
    QTemporaryDir Dir;
    // The record's path without an extension. The template file is this path plus ".cve", as
    // FileLines and WriteFile spell it.
    QString Base = Dir.filePath(QStringLiteral("rec"));
    // Cfg and Store hold the record as LoadTestRecord read it. Read replaces both when the record
    // is read in another encoding.
    TCfgFile Cfg;
    TSampleStore Store;
    // Views is built from Cfg and Store. Tamplate is declared after it, so Tamplate is destroyed
    // first, since it keeps raw pointers into Views.
    std::unique_ptr<TStoreViews> Views;
    std::unique_ptr<TTamplate> Tamplate;
    // Every message text the template reports, appended in order. Nothing clears it between Opens,
    // so a test that opens twice sees both openings' messages.
    QStringList Messages;
    // The encoding the template object is told the record was read with; none: it is not told.
    std::optional<TEncoding> Encoding;

    // Writes four analog channels and three digital ones, each with Rows samples, then reads them
    // back. withoutTemplateFile shows that the two bracketed names are the ones not visible by
    // default.
    explicit TRecord(int Rows = 400) {
        WriteTestRecord(Base,
                        {{"Ia", Sine(1000)},
                         {"Ib", Sine(500, 120)},
                         {" Uc (1) ", Sine(100, 240), "C", "kV"},
                         {"[Reserve 1]", [](int) { return 0.0; }}},
                        {QStringLiteral("Пуск"), QStringLiteral("Откл (1)"), QStringLiteral("[Резерв]")},
                        Rows);
        // Reads the written record into Cfg and Store the way the command line opens it.
        // Store.Analog[0] and [1] are then Ia and Ib, as the tests' value checks assume.
        LoadTestRecord(Base, Cfg, Store);
    }
    // Opens the record's views and template anew, as reopening the record does, and re-creates the charts.
    void Open(bool Load = true) {
        // The old template points into the old Views, so it is dropped before Views is replaced.
        Tamplate.reset();
        Views = std::make_unique<TStoreViews>(Cfg, Store);
        // An empty Encoding means the template is not told which encoding the names were read
        // with.
        Tamplate = std::make_unique<TTamplate>(Base, Encoding);
        Tamplate->fAFrameList = Views.get();
        Tamplate->fDFrameList = &Views->Digital();
        // Charts the template creates are added to these views, so Find and Visible see them
        // afterwards.
        Tamplate->fAddNewCht = [this](const TAnalog& Analog) { return Views->AddNewChtFrame(Analog); };
        Tamplate->OnMessage = [this](const TChartMessage& m) { Messages.append(m.Text); };
        // With Load false the template is wired up but nothing is applied, so a test can call
        // CreateSavedChart on its own and see only its messages.
        if (!Load) return;
        // Re-creates the saved charts and applies the saved visibility, as reopening the record
        // does.
        Tamplate->ApplyToRecord();
    }
    // Reads the record anew in another encoding, as opening it with another choice in the selector does.
    void Read(TEncoding AEncoding) {
        // The template and the views were built over the old Cfg and Store, so both are dropped
        // before those are replaced. Open must be called again before any other helper is used.
        Tamplate.reset();
        Views.reset();
        Cfg = TCfgFile();
        Store = TSampleStore();
        LoadTestRecord(Base, Cfg, Store, AEncoding);
        // Kept so that the next Open tells the template this encoding.
        Encoding = AEncoding;
    }
    // Matches ch_id exactly, blanks included, so " Uc (1) " is found only with its blanks. Returns
    // -1 when no view has that name.
    int Find(const QString& Name) const {
        for (int i = 0; i < Views->Count(); ++i)
            if (Views->Info(i).ch_id == Name) return i;
        return -1;
    }
    // A chart as the chart-creation dialog creates and saves it.
    bool Create(const QString& Name, const QStringList& Sources, const QString& Value,
                const QString& Angle = {}) {
        // Built from the first source's info, the current view count and the name. In roundTrip,
        // Sum is created over four views and gets An 5.
        const TAnalog analog = NewChartInfo(Views->Info(Find(Sources[0])), Views->Count(), Name);
        // The sources go in the order given, duplicates kept, so S1, S2 and so on refer to these
        // positions. In roundTrip, "S1 + S2" over {Ia, Ib} equals Analog[0] plus Analog[1].
        Tamplate->fAChartAr.clear();
        for (const QString& s : Sources) Tamplate->fAChartAr.push_back(Views->Source(Find(s)));
        const TXValues x{Store.Time.data(), Store.Rows()};
        // When creation fails, nothing is written to the file and Create returns false.
        if (!TTamplate::CreateNewChart(analog, Tamplate->Inp, Value, Angle, x, Tamplate->fAddNewCht,
                                       Tamplate->OnMessage))
            return false;
        // Saves the chart's entry in the file first. The view list is saved afterwards, so the new
        // chart appears in [AView], as savedChartInFileForm expects.
        Tamplate->SaveCreateChart(Sources, analog, Value, Angle);
        Tamplate->SaveAnalogChanelView();
        return true;
    }
    // Decodes as Latin-1 and drops empty lines, so it compares exactly only for ASCII content. A
    // missing file gives an empty list.
    QStringList FileLines() const {
        QFile f(Base + QStringLiteral(".cve"));
        if (!f.open(QIODevice::ReadOnly)) return {};
        return QString::fromLatin1(f.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    }
    // Replaces the whole file with raw bytes. A failed open fails the test but returns only from
    // this helper.
    void WriteFile(const QByteArray& Text) const {
        QFile f(Base + QStringLiteral(".cve"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(Text);
    }
    // The names of the visible analog views in view order, with their blanks kept as the record
    // gives them.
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
    // With no template file, all named channels show, no chart is evaluated, and opening alone
    // does not create the file.
    void withoutTemplateFile() {
        TRecord r;
        r.Open();
        QCOMPARE(r.Visible(), QStringList({"Ia", "Ib", " Uc (1) "}));
        QCOMPARE(r.VisibleDigital(), QStringList({"Пуск", "Откл (1)"}));
        QVERIFY(r.Views->Evaluated().empty());
        QVERIFY(r.Messages.isEmpty());
        QVERIFY(!QFile::exists(r.Base + ".cve"));
    }

    // The source list keeps its order and duplicates. ChartInfoStr joins name, formula and angle
    // with '@' and ends with one. [AView] lists "Uc (1)" trimmed and leaves out the hidden reserve
    // channel.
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

    // Rms is built on Sum, itself a computed chart, so reopening must create Sum before Rms. The
    // values and Sum's per-sample angles are captured before reopening and compared sample by
    // sample after it.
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

        // The second Open rebuilds the views and template from the record and the file alone.
        r.Open();
        QVERIFY(r.Messages.isEmpty());
        QCOMPARE(r.Views->Evaluated().size(), std::size_t(2));
        QCOMPARE(r.Visible(), QStringList({"Ia", "Ib", " Uc (1) ", "Sum", "Rms"}));
        const TComputedChart* sum = r.Views->Computed(r.Find("Sum"));
        const TComputedChart* rms = r.Views->Computed(r.Find("Rms"));
        QVERIFY(sum && rms);
        // Numbering continues after the record's four analog channels: Sum is 5 and Rms is 6, in
        // creation order.
        QCOMPARE(r.Views->Info(r.Find("Sum")).An, 5u);
        QCOMPARE(r.Views->Info(r.Find("Rms")).An, 6u);
        for (std::size_t i = 0; i < r.Store.Rows(); ++i) {
            QCOMPARE(sum->Column.Value(i), r.Store.Analog[0].Value(i) + r.Store.Analog[1].Value(i));
            QCOMPARE(sum->Measure.SAngle[i], sumAngles[i]);
            QCOMPARE(rms->Column.Value(i), rmsBefore[i]);
        }
    }

    // B's key comes first in [ChartCreate] and its source A is not yet created. So B fails with a
    // message naming A and never reaches evaluation, while A, processed next, is created.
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

    // Entries are processed in [ChartCreate] order, each giving its own message. Lost has no
    // section and NoSources no source list, and both messages name the key. Unknown and Self name
    // sources that do not exist, and Self cannot name itself. NoFirst, whose first source is
    // empty, and Bad, whose formula fails on every sample, are evaluated and then dropped.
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
        // Open(false) keeps ApplyToRecord's other work out, so Messages holds only what
        // CreateSavedChart reports.
        r.Open(false);
        r.Tamplate->CreateSavedChart();
        QCOMPARE(r.Messages,
                 QStringList({"График Chart_Lost не создан", "График Chart_NoSources не создан",
                              "Графика с именем Nopeнет в открытой осцилограмме.",
                              "Графика с именем Selfнет в открытой осцилограмме.", "График не создан.",
                              "Нельзя взять корень из отрицательного числа.", "График не создан."}));
        // Only the charts whose sources were found reached evaluation; the failed ones are gone again.
        QCOMPARE(r.Views->Evaluated().size(), std::size_t(3));
        QCOMPARE(r.Views->Evaluated()[0].Name, QString("NoFirst"));
        QCOMPARE(r.Views->Evaluated()[1].Name, QString("Bad"));
        QVERIFY(!r.Views->Evaluated()[0].Created && !r.Views->Evaluated()[1].Created);
        QCOMPARE(r.Find("NoFirst"), -1);
        QCOMPARE(r.Find("Bad"), -1);
        const int good = r.Find("Good");
        // Good is the only chart created, so it takes index 4, right after the record's four
        // analog views.
        QCOMPARE(good, 4);
        const TAnalog& info = r.Views->Info(good);
        QCOMPARE(info.An, 5u);
        QCOMPARE(info.min, -5);
        // The section gives no a or primary, and both read back as 1.
        QCOMPARE(info.a, 1.0);
        QCOMPARE(info.primary, 1.0);
        // PS=1 reads back as TPS::S, and any nonzero ReservChanel, here 7, marks a reserve
        // channel.
        QCOMPARE(info.PS, TPS::S);
        QVERIFY(info.ReservChanel);
        QVERIFY(!r.Views->Visible(good)); // a reserve channel's view starts hidden
        // Row 10 of Good is Ia's row 10 divided by 1000, as its formula says.
        QCOMPARE(r.Views->Computed(good)->Column.Value(10), r.Store.Analog[0].Value(10) / 1000);
    }

    // Seventy entries produce one message naming both counts. Exactly MaxSavedCharts of them are
    // evaluated, and the rest are dropped with no message of their own.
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

    // Each row gives a file, the expected visible analog names and the expected visible digital
    // names. Without an [AView] or [DView] section, the record's defaults stand.
    void visibilityLoad_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("analog");
        QTest::addColumn<QStringList>("digital");
        QTest::newRow("no sections: as loaded")
            << QByteArray("[Other]\r\nx=1\r\n") << QStringList({"Ia", "Ib", " Uc (1) "})
            << QStringList({"Пуск", "Откл (1)"});
        // Keys are trimmed before being matched against the names, and a value of 0 still shows
        // the channel.
        QTest::newRow("keys match trimmed names, values ignored")
            << QByteArray("[AView]\r\n  Uc (1)  = 0\r\n[DView]\r\nОткл (1)=1\r\n")
            << QStringList({" Uc (1) "}) << QStringList({"Откл (1)"});
        // A present but empty section hides every channel of its kind.
        QTest::newRow("empty sections hide everything")
            << QByteArray("[AView]\r\n[DView]\r\n") << QStringList() << QStringList();
        // "IA" matches nothing, so of the analog channels only Ib shows. With no [DView], the
        // digital defaults stand.
        QTest::newRow("names are case-sensitive") << QByteArray("[AView]\r\nIA=1\r\nIb=1\r\n")
                                                  << QStringList({"Ib"}) << QStringList({"Пуск", "Откл (1)"});
    }
    void visibilityLoad() {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, analog);
        QFETCH(QStringList, digital);
        TRecord r;
        QByteArray cp1251 = file;
        // The expected lists keep the UTF-8 digital name, so this row passes only if the template
        // reads these escaped bytes back as that same name.
        cp1251.replace("Откл", "\xCE\xF2\xEA\xEB");
        r.WriteFile(cp1251);
        r.Open();
        QCOMPARE(r.Visible(), analog);
        QCOMPARE(r.VisibleDigital(), digital);
    }

    // Hides Ia and the first digital strip, saves both lists and reopens. The hidden ones stay
    // hidden, and the computed chart F stays visible.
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
        // Lines are trimmed around the key, a value of 0 still shows the channel, and a line with
        // no '=' is skipped. Ia is not listed and is hidden.
        r.Tamplate->LoadAnalogChanelView(QStringList({" Ib = 1", "F=0", "no separator"}), r.Views.get());
        QCOMPARE(r.Visible(), QStringList({"Ib", "F"}));
    }

    // Saving A a second time replaces its section. Its key keeps its first place in [ChartCreate],
    // ahead of B, and appears only once.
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

    // One rule for a computed chart's name: what it accepts is saved and read back, visible, and the record's
    // visibility still saves; what it refuses is refused before anything is written.
    void chartNameRule_data() {
        // Each row gives a name and the error ChartNameProblem must give for it, or an empty
        // string when the name is accepted.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("error");
        const QString taken = "Имя графика \"%1\" занято файлом шаблона; задайте другое имя.";
        const QString separators = "Имя графика не может содержать символы \"@\" и \",\".";
        const QString empty = "Имя графика не может быть пустым.";
        // Accepted names may hold '=', brackets, a leading ';', blanks around them and characters
        // outside windows-1251.
        QTest::newRow("equals sign") << "Z=U/I" << QString();
        QTest::newRow("outside windows-1251") << QString::fromUtf8("Uα 中") << QString();
        QTest::newRow("semicolon first") << ";I0" << QString();
        QTest::newRow("brackets") << "[Zab" << QString();
        QTest::newRow("closing bracket") << "a]b" << QString();
        QTest::newRow("blanks around") << " Ic " << QString();
        QTest::newRow("like a reference") << "&#61;" << QString();
        // A name matching a section of the file, ignoring case and the blanks around it, is
        // refused. The message quotes the name as given.
        QTest::newRow("AView") << "aview" << taken.arg("aview");
        QTest::newRow("ChartCreate") << " ChartCreate" << taken.arg(" ChartCreate");
        QTest::newRow("Record") << "RECORD" << taken.arg("RECORD");
        QTest::newRow("@") << "a@b" << separators;
        QTest::newRow(",") << "a,b" << separators;
        QTest::newRow("blanks only") << "  " << empty;
        QTest::newRow("empty") << "" << empty;
    }
    // Refused names make SaveCreateChart throw the same error while the file stays byte for byte
    // as it was. Accepted names must survive a reopen, serve as a source and keep the visibility
    // saving.
    void chartNameRule() {
        QFETCH(QString, name);
        QFETCH(QString, error);
        QCOMPARE(ChartNameProblem(name), error);
        TRecord r;
        r.Open();
        if (!error.isEmpty()) {
            QVERIFY(r.Create("Kept", {"Ia"}, "S1"));
            const QStringList lines = r.FileLines();
            TAnalog a;
            a.ch_id = name;
            // The throw happens before anything is written, as the next comparison with the
            // earlier lines proves.
            QCOMPARE(ErrorOf([&] { r.Tamplate->SaveCreateChart({"Ia"}, a, "S1", ""); }), error);
            QCOMPARE(r.FileLines(), lines);
            return;
        }
        QVERIFY(r.Create(name, {"Ia"}, "S1"));
        // A chart built on it finds it by its name.
        QVERIFY(r.Create("On", {name}, "S1 * 2"));
        r.Open();
        QVERIFY(r.Messages.isEmpty());
        QCOMPARE(r.Visible(), QStringList({"Ia", "Ib", " Uc (1) ", name, "On"}));
        r.Views->SetVisible(r.Find("Ib"), false);
        r.Tamplate->SaveAnalogChanelView();
        r.Open();
        QCOMPARE(r.Visible(), QStringList({"Ia", " Uc (1) ", name, "On"}));
        // On doubles its source, which reads Ia, so row 10 is twice Ia's row 10.
        QCOMPARE(r.Views->Computed(r.Find("On"))->Column.Value(10), 2 * r.Store.Analog[0].Value(10));
    }

    // A formula with '@', even inside a quoted argument, is refused with its own message, and no
    // file is created.
    void formulaWithSeparatorIsRefused() {
        TRecord r;
        r.Open();
        TAnalog a;
        a.ch_id = "a";
        QCOMPARE(ErrorOf([&] { r.Tamplate->SaveCreateChart({"Ia"}, a, "Left('S1@', 1)", ""); }),
                 QString("Формула не может содержать символ \"@\"."));
        QVERIFY(!QFile::exists(r.Base + ".cve"));
    }

    // Every name a record can give, in any encoding extended reading offers, survives the template file:
    // the visibility of channels and strips, and computed charts built on them.
    void everyRecordNameSurvives() {
        // A fixed seed gives the same names on every run. Each encoding contributes 40 strings of
        // 1 to 10 random bytes, with no comma, CR or LF, decoded as that encoding.
        std::mt19937 random(21);
        QStringList names;
        QSet<QString> seen; // names the file takes for one (case and blanks around aside)
        for (const char* encoding : {"windows-1251", "IBM866", "UTF-8", "GBK", "ISO-8859-1"}) {
            QStringDecoder decoder(encoding);
            for (int n = 0; n < 40; ++n) {
                QByteArray bytes;
                for (int i = 1 + static_cast<int>(random() % 10); i > 0; --i) {
                    char c;
                    do c = static_cast<char>(random() % 256);
                    while (c == ',' || c == '\n' || c == '\r');
                    bytes.append(c);
                }
                const QString name = decoder.decode(bytes);
                // Names that differ only in case or in blanks around them count as one key in the
                // file, so only the first of such a group is kept.
                if (seen.contains(name.trimmed().toCaseFolded())) continue;
                seen.insert(name.trimmed().toCaseFolded());
                names.append(name);
            }
        }
        // An in-memory record of 40 rows in which each name is both an analog and a digital
        // channel. Times step by 1000 and each raw sample equals its row.
        constexpr std::size_t rows = 40;
        TCfgFile cfg;
        TSampleStore store;
        store.Time = TColumnBuffer<std::int32_t>(rows);
        for (std::size_t i = 0; i < rows; ++i) store.Time[i] = static_cast<std::int32_t>(i * 1000);
        for (const QString& name : names) {
            TAnalog a;
            a.ch_id = name;
            a.uu = "A";
            a.a = 1;
            a.min = -1000;
            a.max = 1000;
            cfg.AnalogChenel.push_back(a);
            TAnalogColumn& column = store.Analog.emplace_back(1.0, 0.0, -1000, 1000);
            column.Allocate(rows);
            for (std::size_t i = 0; i < rows; ++i) column.Raw32()[i] = static_cast<std::int32_t>(i);
            TDigital d;
            d.ch_id = name;
            cfg.DigitalChanal.push_back(d);
        }
        cfg.freq = 50;
        store.Digital.resize(names.size());
        QTemporaryDir dir;
        const QString base = dir.filePath("rec");
        // Views and a template told UTF-8, wired the same way as TRecord::Open. Views is declared
        // first because the template is given pointers into it.
        struct TOpened {
            TStoreViews Views;
            TTamplate Tamplate;
            QStringList Messages;
            TOpened(const TCfgFile& Cfg, const TSampleStore& Store, const QString& Base)
                : Views(Cfg, Store), Tamplate(Base, TEncoding::UTF8) {
                Tamplate.fAFrameList = &Views;
                Tamplate.fDFrameList = &Views.Digital();
                Tamplate.fAddNewCht = [this](const TAnalog& Analog) { return Views.AddNewChtFrame(Analog); };
                Tamplate.OnMessage = [this](const TChartMessage& m) { Messages.append(m.Text); };
            }
            // Analog flags first, then digital ones, so one comparison covers both lists.
            QList<bool> Visibility() {
                QList<bool> v;
                for (int i = 0; i < Views.Count(); ++i) v.append(Views.Visible(i));
                for (int i = 0; i < Views.Digital().Count(); ++i) v.append(Views.Digital().Visible(i));
                return v;
            }
        };
        QList<bool> shown;
        int charts = 0;
        {
            // Scoped so that everything written through first is done before again reads the same
            // file.
            TOpened first(cfg, store, base);
            // Every seventh channel gets a chart named "C" plus its index that doubles it. charts
            // counts them for the final view count.
            for (int k = 0; k < names.size(); k += 7) {
                // A channel without a name cannot be named as a source.
                if (names[k].isEmpty()) continue;
                ++charts;
                const TAnalog analog =
                    NewChartInfo(first.Views.Info(k), first.Views.Count(), "C" + QString::number(k));
                first.Tamplate.fAChartAr = {first.Views.Source(k)};
                QVERIFY(TTamplate::CreateNewChart(analog, first.Tamplate.Inp, "S1 * 2", "",
                                                  {store.Time.data(), rows}, first.Tamplate.fAddNewCht,
                                                  first.Tamplate.OnMessage));
                // The source is saved under the record's name, so on reopening it must be found by
                // that exact name again.
                first.Tamplate.SaveCreateChart({names[k]}, analog, "S1 * 2", "");
            }
            // Count includes the new charts, so every third view, computed ones included, is
            // hidden. Every second digital strip from index 1 is hidden too.
            for (int i = 0; i < first.Views.Count(); i += 3) first.Views.SetVisible(i, false);
            for (int i = 1; i < first.Views.Digital().Count(); i += 2)
                first.Views.Digital().SetVisible(i, false);
            first.Tamplate.SaveAnalogChanelView();
            first.Tamplate.SaveDiscretChanelView();
            shown = first.Visibility();
        }
        TOpened again(cfg, store, base);
        again.Tamplate.ApplyToRecord();
        // On failure the messages are joined with '|' to show which names were not found.
        QVERIFY2(again.Messages.isEmpty(), qPrintable(again.Messages.join("|")));
        QCOMPARE(again.Views.Count(), names.size() + charts);
        QCOMPARE(again.Visibility(), shown);
    }

    // A file can name a chart anything: what could not be saved again is not created, so the record's
    // visibility keeps saving.
    void fileChartNamesFollowTheRule() {
        // The chart's name comes from the first field of ChartInfoStr, not from the key. E's name
        // is a blank, so it is empty after trimming. D's name "dview" matches the [DView] section
        // and is refused. "Z=U" is accepted.
        TRecord r;
        r.WriteFile("[ChartCreate]\r\nChart_E=E\r\nChart_D=dview\r\nChart_Z=Z=U\r\n"
                    "[E]\r\nSourceChartName=Ia\r\nChartInfoStr= @S1@@\r\nmin=-99999\r\nmax=99999\r\n"
                    "[DView]\r\nSourceChartName=Ia\r\nChartInfoStr=dview@S1@@\r\n"
                    "[Z=U]\r\nSourceChartName=Ia\r\nChartInfoStr=Z=U@S1@@\r\nmin=-99999\r\nmax=99999\r\n");
        r.Open(false);
        r.Tamplate->CreateSavedChart();
        // A refused name gets the not-created message naming the key, followed by the rule's own
        // message after a newline.
        QCOMPARE(r.Messages, QStringList({"График Chart_E не создан\nИмя графика не может быть пустым.",
                                          "График Chart_D не создан\nИмя графика \"dview\" занято файлом "
                                          "шаблона; задайте другое имя."}));
        QVERIFY(r.Find("Z=U") >= 0);
        r.Tamplate->SaveAnalogChanelView();
        // Saving [AView] still works with "Z=U" in it. Blanks are trimmed off the saved names, and
        // the hidden reserve channel is left out.
        QCOMPARE(TIniFile(r.Base + ".cve").ReadSection("AView"), QStringList({"Ia", "Ib", "Uc (1)", "Z=U"}));
    }

    // The template keeps the encoding its names were read with. Read in another one, the record's names are
    // others: the file is neither applied nor written, and says which encoding it expects.
    void templateOfAnotherEncodingIsLeftAlone() {
        // Saving under Windows notes the encoding in [Record]. A byte snapshot of the file is then
        // taken for later comparison.
        TRecord r;
        r.Encoding = TEncoding::Windows;
        r.Open();
        QVERIFY(r.Create("Сумма", {"Ia", "Ib"}, "S1+S2"));
        r.Views->Digital().SetVisible(0, false);
        r.Tamplate->SaveDiscretChanelView();
        QCOMPARE(TIniFile(r.Base + ".cve").ReadString("Record", "Encoding", ""), QString("Windows"));
        const QByteArray file = ReadAll(r.Base + ".cve");

        // Read as CP866, nothing from the file applies. There are no messages and no charts, both
        // digital strips keep their default visibility, and the foreign encoding is reported.
        r.Read(TEncoding::CP866);
        r.Open();
        QCOMPARE(r.Tamplate->ForeignEncoding(), QString("Windows"));
        QVERIFY(r.Tamplate->ForeignEncodingHint().contains("записан для кодировки Windows"));
        QVERIFY(r.Messages.isEmpty());
        QVERIFY(r.Views->Evaluated().empty());
        QCOMPARE(r.VisibleDigital().size(), 2);
        // The visibility saves leave the file untouched. Only SaveCreateChart throws, and its
        // message carries the same hint.
        r.Views->SetVisible(0, false);
        r.Tamplate->SaveAnalogChanelView();
        r.Tamplate->SaveDiscretChanelView();
        QVERIFY(ErrorOf([&] {
                    r.Tamplate->SaveCreateChart({"Ia"}, NewChartInfo(r.Views->Info(0), 4, "X"), "S1", "");
                }).contains("записан для кодировки Windows"));
        QCOMPARE(ReadAll(r.Base + ".cve"), file);

        // In its own encoding again, all of it applies.
        r.Read(TEncoding::Windows);
        r.Open();
        QVERIFY(r.Tamplate->ForeignEncoding().isEmpty());
        QVERIFY(r.Find("Сумма") >= 0);
        QCOMPARE(r.VisibleDigital(), QStringList({"Откл (1)"}));
    }

    // A file written before it kept an encoding reads as it always did, and the next write notes the
    // encoding.
    void templateWithoutEncodingReadsAsBefore() {
        // A file with no [Record] section applies under any encoding. The first save then writes
        // the current encoding, CP866 here.
        TRecord r;
        r.WriteFile("[AView]\r\nIa=1\r\n");
        r.Read(TEncoding::CP866);
        r.Open();
        QVERIFY(r.Tamplate->ForeignEncoding().isEmpty());
        QCOMPARE(r.Visible(), QStringList({"Ia"}));
        r.Tamplate->SaveAnalogChanelView();
        QCOMPARE(TIniFile(r.Base + ".cve").ReadString("Record", "Encoding", ""), QString("CP866"));
    }

    // The folder "missing" does not exist, so both kinds of save throw a write error instead of
    // failing silently.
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
        // An empty base path throws from the constructor itself.
        QCOMPARE(ErrorOf([] { TTamplate t(""); }), QString("FileName is impty"));
        TRecord r;
        r.Open(false);
        TTamplate& t = *r.Tamplate;
        // Each check reports its own text. fAFrameList is cleared only at the end so that the
        // earlier calls still find the frame list set.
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

    // The base path gets ".cve" appended. A path ending in lowercase ".cve" is kept as it is when
    // that file exists. "upper.CVE" and the missing "absent.cve" get ".cve" appended.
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
        // The source is saved as "Uc (1)" while the view is still named " Uc (1) ". Reopening
        // without messages shows the trimmed name matches the padded one.
        QVERIFY(r.Create("U", {" Uc (1) "}, "S1 * 2"));
        r.Open();
        QVERIFY(r.Messages.isEmpty());
        QVERIFY(r.Find("U") >= 0);
    }
};

WAVELOOK_REGISTER_TEST(TestTamplate)
#include "tst_tamplate.moc"
