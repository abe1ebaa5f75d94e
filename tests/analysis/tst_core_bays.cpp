// Bays: units, sides, the bays found in configurations (made up and real), and the template's section.

#include "uBays.h"
#include "uIniFile.h"
#include "uRecord.h"
#include "uTamplate.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include "uTestFiles.h"
#include "uTestRegistry.h"

#include <cmath>

namespace {

// "ch_id|ph|ccbm|uu" per channel; a name in brackets is a reserve channel.
TCfgFile MakeCfg(const QStringList& Channels) {
    // Each entry is split on '|' into ch_id, ph, ccbm and uu in that order; QStringList::value
    // returns an empty string for a missing field. So "IA||| A" gives ph and ccbm empty and uu "
    // A". The reserve flag comes from the channel name alone.
    TCfgFile cfg;
    for (const QString& line : Channels) {
        const QStringList f = line.split(QLatin1Char('|'));
        TAnalog a;
        a.ch_id = f.value(0);
        a.ph = f.value(1);
        a.ccbm = f.value(2);
        a.uu = f.value(3);
        a.ReservChanel = IsReserveName(a.ch_id);
        cfg.AnalogChenel.push_back(a);
    }
    return cfg;
}

// "Name[Ua=UA Ia=IA …]; …", slots in their order.
QString Describe(const std::vector<TBay>& Bays, const TCfgFile& Cfg) {
    // Bays are joined with "; " and each bay's slots follow slot index order, not channel order.
    // Each slot maps through bay.Chanel to an index into AnalogChenel, and the name is trimmed, so
    // " IC " prints as IC. An empty bay list gives the empty string that the reserve-channel row
    // expects.
    QStringList out;
    for (const TBay& bay : Bays) {
        QStringList slots;
        for (int s = 0; s < BaySlotCount; ++s)
            if (bay.Has(s))
                slots
                    << BaySlotName(s) + QLatin1Char('=') +
                           Cfg.AnalogChenel[static_cast<std::size_t>(bay.Chanel[static_cast<std::size_t>(s)])]
                               .ch_id.trimmed();
        out << bay.Name + QLatin1Char('[') + slots.join(QLatin1Char(' ')) + QLatin1Char(']');
    }
    return out.join(QStringLiteral("; "));
}

} // namespace

class TestBays : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void units_data() {
        QTest::addColumn<QString>("uu");
        QTest::addColumn<int>("kind"); // 0 other, 1 voltage, 2 current
        QTest::addColumn<double>("scale");
        // Case and surrounding spaces do not matter (" KV " gives 1e3), and Cyrillic prefixes
        // scale like Latin ones. Units that are neither volts nor amperes keep scale 1 even with a
        // prefix, as "kHz" and "kW" show.
        QTest::newRow("V") << "V" << 1 << 1.0;
        QTest::newRow("kV") << "kV" << 1 << 1e3;
        QTest::newRow("KV") << " KV " << 1 << 1e3;
        QTest::newRow("кВ") << "кВ" << 1 << 1e3;
        QTest::newRow("КВ") << "КВ" << 1 << 1e3;
        QTest::newRow("MV") << "MV" << 1 << 1e6;
        QTest::newRow("МВ") << "МВ" << 1 << 1e6;
        QTest::newRow("mV") << "mV" << 1 << 1e-3;
        QTest::newRow("мВ") << "мВ" << 1 << 1e-3;
        QTest::newRow("В") << "В" << 1 << 1.0;
        QTest::newRow("volt") << "volt" << 1 << 1.0;
        QTest::newRow("A") << "A" << 2 << 1.0;
        QTest::newRow("А") << "А" << 2 << 1.0;
        QTest::newRow("kA") << "kA" << 2 << 1e3;
        QTest::newRow("кА") << "кА" << 2 << 1e3;
        QTest::newRow("mA") << "mA" << 2 << 1e-3;
        QTest::newRow("Amps") << "Amps" << 2 << 1.0;
        QTest::newRow("ampere") << "ampere" << 2 << 1.0;
        QTest::newRow("Hz") << "Hz" << 0 << 1.0;
        QTest::newRow("kHz") << "kHz" << 0 << 1.0;
        QTest::newRow("empty") << "" << 0 << 1.0;
        QTest::newRow("kW") << "kW" << 0 << 1.0;
    }
    void units() {
        QFETCH(QString, uu);
        QFETCH(int, kind);
        QFETCH(double, scale);
        const TUnit unit = UnitOf(uu);
        QCOMPARE(static_cast<int>(unit.Kind), kind);
        QCOMPARE(unit.Scale, scale);
    }

    void sides_data() {
        QTest::addColumn<QString>("uu");
        QTest::addColumn<bool>("secondaryRecorded");
        QTest::addColumn<double>("primary");
        QTest::addColumn<double>("secondory");
        QTest::addColumn<double>("recorded");
        QTest::addColumn<double>("toPrimary");
        QTest::addColumn<double>("toSecondary");
        // Worked row: kV recorded on the primary side gives 1e3 both as recorded and to primary,
        // and 100 / 110000 * 1e3 ≈ 0.909 to the secondary. For "secondary A", 600 / 5 = 120 to the
        // primary. With primary 0 there is no ratio, so every side keeps factor 1.
        QTest::newRow("primary kV") << "kV" << false << 110000.0 << 100.0 << 1e3 << 1e3
                                    << 100 / 110000.0 * 1e3;
        QTest::newRow("secondary A") << "A" << true << 600.0 << 5.0 << 1.0 << 120.0 << 1.0;
        QTest::newRow("no ratio") << "A" << true << 0.0 << 5.0 << 1.0 << 1.0 << 1.0;
    }
    void sides() {
        QFETCH(QString, uu);
        QFETCH(bool, secondaryRecorded);
        QFETCH(double, primary);
        QFETCH(double, secondory);
        TAnalog a;
        a.uu = uu;
        // PS tells which side the samples were recorded on; ChannelFactor's TSide argument picks
        // the side wanted.
        a.PS = secondaryRecorded ? TPS::S : TPS::P;
        a.primary = primary;
        a.secondory = secondory;
        QTEST(ChannelFactor(a, TSide::Recorded), "recorded");
        QTEST(ChannelFactor(a, TSide::Primary), "toPrimary");
        QTEST(ChannelFactor(a, TSide::Secondary), "toSecondary");
    }

    void found_data() {
        QTest::addColumn<QStringList>("channels");
        QTest::addColumn<QString>("bays");
        // Channels are grouped by ccbm and the phase comes from ph. The expected string gives L1
        // 3U0 no slot, while L1 3I0 fills 3I0. L2 holds only the two channels it has.
        QTest::newRow("grouped by ccbm, phase from ph")
            << QStringList{"L1 IA|A|L1|A",  "L1 IB|B|L1|A",  "L1 IC|C|L1|A",  "L1 3I0|N|L1|A",
                           "L1 UA|A|L1|kV", "L1 UB|B|L1|kV", "L1 UC|C|L1|kV", "L1 3U0|N|L1|kV",
                           "L2 IA|A|L2|A",  "L2 UA|A|L2|kV"}
            << "L1[Ua=L1 UA Ub=L1 UB Uc=L1 UC Ia=L1 IA Ib=L1 IB Ic=L1 IC 3I0=L1 3I0]; L2[Ua=L2 UA Ia=L2 IA]";
        // Without ccbm the bay takes the default name. FREQ (Hz), IP, IAL and IAT fill no slot,
        // and IG becomes the residual current.
        QTest::newRow("by name, units in brackets, residual IG")
            << QStringList{"IA||| A",     "IB|||A",      "IC|||A",    "IP|||A",  "IG|||A", "VA(kV)|||kV",
                           "VB(kV)|||kV", "VC(kV)|||kV", "FREQ|||Hz", "IAL|||A", "IAT|||A"}
            << "Присоединение 1[Ua=VA(kV) Ub=VB(kV) Uc=VC(kV) Ia=IA Ib=IB Ic=IC 3I0=IG]";
        QTest::newRow("name stems, phase-to-earth marks")
            << QStringList{"Popular Va-g|||kV", "Popular Vc-g|||kV", "Popular Vb-g|||KV",
                           "Popular Ia|||A",    "Popular Ib|||A",    "Popular Ic|||A"}
            << "Popular[Ua=Popular Va-g Ub=Popular Vb-g Uc=Popular Vc-g Ia=Popular Ia Ib=Popular Ib "
               "Ic=Popular Ic]";
        // A trailing number splits channels into separate bays named from the shared stem plus the
        // number.
        QTest::newRow("numbered sets")
            << QStringList{"IBURA1|||Amps", "IBURB1|||Amps", "IBURA2|||Amps", "IBURC2|||Amps"}
            << "BUR 1[Ia=IBURA1 Ib=IBURB1]; BUR 2[Ia=IBURA2 Ic=IBURC2]";
        // ph "0" marks 3Io as residual, and "X" with ph B and kA forms its own bay holding only
        // Ib. The phase field wins over the name.
        QTest::newRow("L1 L2 L3, Cyrillic, phase from ph before name")
            << QStringList{"UL1|||кВ", "UL2|||кВ", "UL3|||кВ", "Iа|||А",
                           "Iв|||А",   "Iс|||А",   "3Io|0||А", "X|B||kA"}
            << "Присоединение 1[Ua=UL1 Ub=UL2 Uc=UL3 Ia=Iа Ib=Iв Ic=Iс 3I0=3Io]; X[Ib=X]";
        // A phase seen again within one ccbm group opens a second bay, named with " (2)".
        QTest::newRow("R S T from ph; a second set in one group")
            << QStringList{"I1|R|T1|A", "I2|S|T1|A", "I3|T|T1|A", "I4|R|T1|A"}
            << "T1[Ia=I1 Ib=I2 Ic=I3]; T1 (2)[Ia=I4]";
        // A bracketed reserve name, a MW unit, a name with no phase and a neutral voltage all
        // leave no bay, hence the empty expectation.
        QTest::newRow("reserve channels, other units and no phase take no part")
            << QStringList{"[IA]|A||A", "PA|A||MW", "IX|||A", "VN|N||kV"} << "";
    }
    void found() {
        QFETCH(QStringList, channels);
        const TCfgFile cfg = MakeCfg(channels);
        QTEST(Describe(FindBays(cfg), cfg), "bays");
    }

    // Records nobody on the team wrote.
    void foundInRealRecords_data() {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QString>("encoding");
        QTest::addColumn<QString>("bays");
        QTest::newRow("relay record with a residual current") << "Nazir__COMTRADE/test.cfg"
                                                              << "cp866"
                                                              << "Присоединение 1[Ia=Ia Ib=Iв Ic=Ic 3I0=3Io]";
        QTest::newRow("1991 relay record")
            << "tshort__COMTRADE.jl/1991-ascii-sel.cfg"
            << "windows"
            << "Присоединение 1[Ua=VA(kV) Ub=VB(kV) Uc=VC(kV) Ia=IA Ib=IB Ic=IC 3I0=IG]";
        QTest::newRow("ccbm per line") << "dparrini__python-comtrade/sample_ascii.cfg"
                                       << "windows"
                                       << "Line123[Ia=IA Ib=IB Ic=IC 3I0=3I0]";
    }
    void foundInRealRecords() {
        QFETCH(QString, record);
        QFETCH(QString, encoding);
        const QString path = QStringLiteral(WAVELOOK_SHARED_DATA) + QLatin1Char('/') + record;
        // The real records live under WAVELOOK_SHARED_DATA; when the file is absent the row is
        // skipped rather than failed.
        if (!QFile::exists(path)) QSKIP("the shared records are not here");
        TCfgFile cfg;
        TSampleStore store;
        // Only the literal "cp866" selects CP866; any other value reads as Windows.
        ReadRecord(path, TLoadOptions(encoding == u"cp866" ? TEncoding::CP866 : TEncoding::Windows, true),
                   false, cfg, store);
        QTEST(Describe(FindBays(cfg), cfg), "bays");
    }

    // The template's section gives back what was saved; the rest of the file stays.
    void keptInTheTemplate() {
        QTemporaryDir dir;
        // IN with ph N fills 3I0, and the padded " IC " checks that names are matched after
        // trimming.
        const TCfgFile cfg = MakeCfg({"IA|A|W|A", "IB|B|W|A", " IC |C|W|A", "UA|A|W|kV", "IN|N|W|A"});
        std::vector<TBay> bays = FindBays(cfg);
        QCOMPARE(bays.size(), std::size_t(1));
        bays[0].Name = QStringLiteral("Линия 1");
        bays[0].Line.Length = 42.5;
        bays[0].Line.Z1 = TPhasor(2.5, 17);
        bays[0].Line.Z0 = TPhasor(7.25, 51);
        bays[0].Side = TSide::Secondary;
        bays[0].Charts = QStringList{"U1", "ZAG"};
        // This hand-built bay has only Ia, on channel 1, and an explicit K0, so the round trip
        // also covers a bay FindBays would never produce.
        TBay second;
        second.Name = QStringLiteral("Т2");
        second.Chanel[bsIa] = 1;
        second.Line.K0 = TPhasor(0.7, -0.05);
        bays.push_back(second);
        const QString base = dir.filePath(QStringLiteral("rec"));
        {
            // The block ends the writer's lifetime before the same file is opened again for
            // reading.
            TIniFile ini(TamplateFileName(base), true);
            // A key in another section is written first; it must still be there after SaveBays.
            QVERIFY(ini.WriteString(QStringLiteral("AView"), QStringLiteral("IA"), QStringLiteral("1")));
            SaveBays(ini, cfg, bays);
        }
        const TIniFile ini(TamplateFileName(base));
        QCOMPARE(ini.ReadString(QStringLiteral("AView"), QStringLiteral("IA"), QString()),
                 QStringLiteral("1"));
        const std::optional<std::vector<TBay>> read = LoadBays(ini, cfg);
        QVERIFY(read);
        QVERIFY(*read == bays);
        // RecordBays reaches the same template from the record's base path alone.
        QVERIFY(RecordBays(cfg, base) == bays);
        // A record without the section shows the bays found.
        QVERIFY(!LoadBays(TIniFile(), cfg));
        QCOMPARE(Describe(RecordBays(cfg, dir.filePath(QStringLiteral("other"))), cfg),
                 QStringLiteral("W[Ua=UA Ia=IA Ib=IB Ic=IC 3I0=IN]"));
    }

    // What a hand-edited or damaged file may hold: nothing of it gets in.
    void hostileSection() {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("rec.cve"));
        // Every field here is bad on purpose. Count is far above the cap, the channel NOSUCH does
        // not exist, " IA " is padded, the numbers are nan, inf and "x", Side is out of range, and
        // Charts has empty and repeated items.
        QVERIFY(WriteAll(file,
                         "[Bays]\r\nCount=100000\r\nBay1.Ua=NOSUCH\r\nBay1.Ia= IA \r\nBay1.Length=nan\r\n"
                         "Bay1.R1=1\r\nBay1.X1=inf\r\nBay1.R0=x\r\nBay1.X0=2\r\nBay1.Side=7\r\n"
                         "Bay1.Charts=,U1,,U1, ZAG\r\n"));
        const TCfgFile cfg = MakeCfg({"IA|A||A"});
        const auto bays = LoadBays(TIniFile(file), cfg);
        QVERIFY(bays);
        // The 100000 in Count is cut to 256 bays; each bay without keys keeps its defaults.
        QCOMPARE(bays->size(), std::size_t(256));
        const TBay& bay = bays->front();
        QCOMPARE(bay.Name, QStringLiteral("Присоединение 1"));
        // An unknown channel name leaves the slot at -1. " IA " is trimmed and matches channel 0.
        QCOMPARE(bay.Chanel[bsUa], -1);
        QCOMPARE(bay.Chanel[bsIa], 0);
        QCOMPARE(bay.Line.Length, 0.0);
        // One unreadable part (inf, or "x") voids the whole impedance, and without Z1 and Z0 the
        // bay has no line.
        QVERIFY(!bay.Line.Z1 && !bay.Line.Z0 && !bay.HasLine());
        QVERIFY(bay.Side == TSide::Recorded);
        // Empty items are dropped, names are trimmed and repeats are kept only once, in first-seen
        // order.
        QCOMPARE(bay.Charts, (QStringList{"U1", "ZAG"}));
    }

    // A template that cannot be read is never written over, and saving says so.
    void refusedWrite() {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("rec.cve"));
        // A FIFO at the template's path cannot be read as a file. SaveBays must report an error
        // through ErrorOf, and the path must stay a non-regular file afterwards.
        QVERIFY(MakeFile(QStringLiteral("fifo"), file));
        TIniFile ini(file, true);
        const TCfgFile cfg = MakeCfg({"IA|A||A"});
        QVERIFY(!ErrorOf([&] { SaveBays(ini, cfg, FindBays(cfg)); }).isEmpty());
        QVERIFY(!QFileInfo(file).isFile());
    }
};

// Registration adds TestBays to the shared runner; the moc include supplies the Q_OBJECT code for
// this class.
WAVELOOK_REGISTER_TEST(TestBays)
#include "tst_core_bays.moc"
