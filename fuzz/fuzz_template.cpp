// The template file of a record: the input is its .cve file, read by TTamplate over a fixed record's views
// (TStoreViews, as wavelook-cli template opens a record): every saved computed chart re-created, the saved
// visibility applied. Any file ends in charts and plain messages; then the visibility is saved and read
// back by a new template object, which must show the same channels. The bays the file keeps, saved again,
// must read back the same.

#include "uBays.h"
#include "uFuzzTools.h"
#include "uIniFile.h"
#include "uStoreViews.h"
#include "uTamplate.h"

#include <QFile>

#include <cmath>
#include <numbers>

namespace {

constexpr std::size_t Rows = 40;

// Analog channels Ia, Ib, "U c" and the reserve channel [Reserve 1]; digital channels Trip, (x) and a
// bracketed one without a strip; 40 rows at 1 kHz, 50 Hz.
struct TRecord {
    TCfgFile Cfg;
    TSampleStore Store;
    TRecord() {
        const char* analog[] = {"Ia", "Ib", " U c", "[Reserve 1]"};
        for (const char* name : analog) {
            TAnalog a;
            a.ch_id = QString::fromLatin1(name);
            a.uu = QStringLiteral("A");
            a.a = 1;
            a.min = -1000;
            a.max = 1000;
            a.ReservChanel = IsReserveName(a.ch_id);
            Cfg.AnalogChenel.push_back(a);
        }
        for (const char* name : {"Trip", "(x)", "[spare]"}) {
            TDigital d;
            d.ch_id = QString::fromLatin1(name);
            d.ReservChanel = IsReserveName(d.ch_id);
            Cfg.DigitalChanal.push_back(d);
        }
        Cfg.a = 4;
        Cfg.D = 3;
        Cfg.TT = 7;
        Cfg.freq = 50;
        Store.Time = TColumnBuffer<std::int32_t>(Rows);
        for (std::size_t i = 0; i < Rows; ++i) Store.Time[i] = static_cast<std::int32_t>(i * 1000);
        for (int c = 0; c < 4; ++c) {
            TAnalogColumn& column = Store.Analog.emplace_back(1.0, 0.0, -1000, 1000);
            column.Allocate(Rows);
            for (std::size_t i = 0; i < Rows; ++i)
                column.Raw32()[i] = static_cast<std::int32_t>(std::lround(
                    500 * std::sin(2 * std::numbers::pi * 50 * static_cast<double>(i) / 1000 + c)));
        }
        Store.Digital.resize(3);
    }
};

const TRecord& Record() {
    static const TRecord record;
    return record;
}

struct TOpened {
    TStoreViews Views;
    TTamplate Tamplate;
    QStringList Messages;
    explicit TOpened(const QString& Base) : Views(Record().Cfg, Record().Store), Tamplate(Base) {
        Tamplate.fAFrameList = &Views;
        Tamplate.fDFrameList = &Views.Digital();
        Tamplate.fAddNewCht = [this](const TAnalog& Analog) { return Views.AddNewChtFrame(Analog); };
        Tamplate.OnMessage = [this](const TChartMessage& m) { Messages.append(m.Text); };
        Tamplate.Control.Threads = 1;
    }
    // What the document does with a record's template when the record has loaded.
    void Open(const char* Failure) {
        try {
            Tamplate.ApplyToRecord();
        } catch (const Exception& e) {
            FuzzFail(Failure, e.Message());
        }
    }
    QList<bool> Visibility() {
        QList<bool> v;
        for (int i = 0; i < Views.Count(); ++i) v.append(Views.Visible(i));
        for (int i = 0; i < Views.Digital().Count(); ++i) v.append(Views.Digital().Visible(i));
        return v;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    FuzzWrite(QStringLiteral("rec.cve"), QByteArrayView(Data, qsizetype(Size)));
    const QString base = FuzzDir() + QStringLiteral("/rec");
    QList<bool> shown;
    QStringList computed;
    {
        TOpened record(base);
        record.Open("opening a template failed");
        for (const TStoreViews::TEvaluated& e : record.Views.Evaluated())
            FuzzCheck(e.Created ? e.Points == Rows : e.Points <= Rows, "a computed chart of another length");
        shown = record.Visibility();
        if (const std::optional<std::vector<TBay>> bays = LoadBays(*record.Tamplate.Ini(), Record().Cfg)) {
            TIniFile copy(FuzzDir() + QStringLiteral("/bays.cve"));
            try {
                SaveBays(copy, Record().Cfg, *bays);
            } catch (const Exception& e) {
                FuzzFail("the bays read from a template cannot be saved", e.Message());
            }
            FuzzCheck(LoadBays(copy, Record().Cfg) == bays, "the bays differ after saving them");
        }
        for (int i = 0; i < record.Views.Count(); ++i)
            if (record.Views.IsComputed(i)) computed.append(record.Views.Info(i).ch_id);
        // Saving what is shown must give it back: every chart the file could create has a name it keeps.
        try {
            record.Tamplate.SaveAnalogChanelView();
            record.Tamplate.SaveDiscretChanelView();
        } catch (const Exception& e) {
            FuzzFail("the visibility cannot be saved", e.Message());
        }
    }
    TOpened again(base);
    again.Open("reopening a template failed");
    QStringList recomputed;
    for (int i = 0; i < again.Views.Count(); ++i)
        if (again.Views.IsComputed(i)) recomputed.append(again.Views.Info(i).ch_id);
    FuzzCheck(recomputed == computed, "the computed charts differ after saving the visibility",
              computed.join(u',') + QStringLiteral(" / ") + recomputed.join(u','));
    FuzzCheck(again.Visibility() == shown, "the visibility differs after saving it");
    return 0;
}
