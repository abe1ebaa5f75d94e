/*
 * Turns command-line options into the bay, side, line data, loop and phasor values that the fault
 * commands use, and writes phasors as JSON. TCliBayRecord chains the steps: it loads the record
 * with its rows, builds the bay with CliBay, then creates the phasor reader for the side CliSide
 * picks. Malformed option text raises EUsage; a name or number the record lacks raises Exception
 * with a message.
 */
#include "uCliBay.h"

#include "uComTradeFile.h"
#include "uFormat.h"
#include "uPhasors.h"

namespace {

// The order matches the slot index s used in CliBay.
const char* const SlotOptions[BaySlotCount] = {"ua", "ub", "uc", "ia", "ib", "ic", "in"};

} // namespace

QString BayUsage() {
    return QStringLiteral("(--bay N | --ua ID --ub ID --uc ID --ia ID --ib ID --ic ID [--in ID]) "
                          "[--side primary|secondary]");
}

QStringList BayOptions() {
    QStringList options;
    for (const char* o : SlotOptions) options << QLatin1String(o);
    options << QStringLiteral("bay") << QStringLiteral("side");
    return options;
}

TBay CliBay(const TCliArgs& Args, const TCfgFile& Cfg) {
    TBay bay;
    bool given = false;
    // --bay is applied first, so slot options given with it override single channels: --bay 2 --ia
    // X keeps bay 2 but takes ia from channel X.
    if (Args.Has(QStringLiteral("bay"))) {
        bool ok = false;
        const int k = Args.Value(QStringLiteral("bay")).toInt(&ok);
        if (!ok) throw EUsage();
        QString base;
        ChekFile(Args.File, base);
        const std::vector<TBay> bays = RecordBays(Cfg, base, Args.Encoding);
        // Numbers are 1-based: with 3 bays, 0 and 4 are refused with the count in the message.
        if (k < 1 || static_cast<std::size_t>(k) > bays.size())
            throw Exception(
                QStringLiteral("Нет присоединения с номером %1: в записи их %2.").arg(k).arg(bays.size()));
        bay = bays[static_cast<std::size_t>(k - 1)];
        given = true;
    }
    for (int s = 0; s < BaySlotCount; ++s) {
        const QString option = QLatin1String(SlotOptions[s]);
        if (!Args.Has(option)) continue;
        const QString name = Args.Value(option);
        int found = -1;
        // The first channel with the name wins when names repeat; the stored index is 0-based.
        for (std::size_t c = 0; c < Cfg.AnalogChenel.size() && found < 0; ++c)
            if (Cfg.AnalogChenel[c].ch_id == name) found = static_cast<int>(c);
        if (found < 0) throw Exception(QStringLiteral("Нет канала с именем ") + name);
        bay.Chanel[static_cast<std::size_t>(s)] = found;
        given = true;
    }
    if (!given) throw EUsage();
    return bay;
}

TCliBayRecord::TCliBayRecord(const TCliArgs& Args) {
    LoadRecord(Args, true, Cfg, Store);
    Bay = CliBay(Args, Cfg);
    Reader = std::make_unique<TBayReader>(Cfg, Store, Bay, CliSide(Args, Bay));
}

TSide CliSide(const TCliArgs& Args, const TBay& Bay) {
    // Without --side, a bay from --bay keeps its own side, and one built from slot options stays
    // on the recorded side.
    if (!Args.Has(QStringLiteral("side")))
        return Args.Has(QStringLiteral("bay")) ? Bay.Side : TSide::Recorded;
    const QString side = Args.Value(QStringLiteral("side"));
    if (side == QLatin1String("primary")) return TSide::Primary;
    if (side == QLatin1String("secondary")) return TSide::Secondary;
    throw EUsage();
}

TPhasor CliPhasor(const TCliArgs& Args, const QString& Name) {
    const QStringList parts = Args.Value(Name).split(QLatin1Char(','));
    // "1.5,-2" gives 1.5 − 2i; anything without exactly one comma, or with a non-finite part, is
    // refused.
    if (parts.size() != 2) throw EUsage();
    double v[2];
    for (int k = 0; k < 2; ++k) {
        const QByteArray text = parts[k].trimmed().toUtf8();
        if (!TryParseReal(text.constData(), text.constData() + text.size(), '.', v[k]) ||
            !std::isfinite(v[k]))
            throw EUsage();
    }
    return {v[0], v[1]};
}

TLineData CliLine(const TCliArgs& Args, const TBay& Bay) {
    TLineData line = Args.Has(QStringLiteral("bay")) ? Bay.Line : TLineData();
    if (Args.Has(QStringLiteral("length"))) {
        line.Length = CliReal(Args, QStringLiteral("length"));
        // Written as !(Length > 0) so NaN is refused as well.
        if (!(line.Length > 0) || !std::isfinite(line.Length)) throw EUsage();
    }
    if (Args.Has(QStringLiteral("z1"))) line.Z1 = CliPhasor(Args, QStringLiteral("z1"));
    if (Args.Has(QStringLiteral("z0"))) line.Z0 = CliPhasor(Args, QStringLiteral("z0"));
    if (Args.Has(QStringLiteral("k0")))
        line.K0 = CliPhasor(Args, QStringLiteral("k0"));
    else if (Args.Has(QStringLiteral("z1")) || Args.Has(QStringLiteral("z0")))
        // Impedances given here make k0, not one kept with the bay.
        line.K0.reset();
    return line;
}

TLoop CliLoop(const TCliArgs& Args, const TBay& Bay) {
    const std::optional<TLoop> loop = LoopFromName(Args.Value(QStringLiteral("loop")));
    if (!loop) throw EUsage();
    CheckLoopChannels(Bay, *loop);
    return *loop;
}

void CheckLoopChannels(const TBay& Bay, TLoop Loop) {
    QStringList missing;
    // Every missing slot is gathered before raising, so one message names them all.
    for (int s : LoopSlots(Bay, Loop))
        if (!Bay.Has(s)) missing << BaySlotName(s);
    if (!missing.isEmpty())
        throw Exception(
            QStringLiteral("Для петли %1 не заданы каналы: %2").arg(LoopName(Loop), missing.join(", ")));
}

void WritePhasor(TJsonWriter& Json, const char* Key, const std::optional<TPhasor>& X) {
    Json.BeginObject(Key);
    if (X) {
        // std::abs of the complex value gives the modulus.
        Json.Number("value", std::abs(*X));
        if (const std::optional<double> a = PhasorAngle(*X))
            Json.Number("angle", *a);
        else
            Json.Null("angle");
    } else {
        Json.Null("value");
        Json.Null("angle");
    }
    Json.EndObject();
}

void WritePair(TJsonWriter& Json, const char* Key, const std::optional<TPhasor>& X) {
    if (!X) {
        Json.Null(Key);
        return;
    }
    Json.BeginArray(Key);
    Json.Number(nullptr, X->real());
    Json.Number(nullptr, X->imag());
    Json.EndArray();
}
