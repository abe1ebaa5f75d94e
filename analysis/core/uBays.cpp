/*
 * Builds a record's bays, either from its channels or from the bays section of its template file,
 * and writes them back there. FindBays classifies each analog channel by unit and by phase, taken
 * from ph or else from the name. It groups channels by ccbm or by name stem, and opens another bay
 * in a group when the slot is already taken. LoadBays and SaveBays map slots to channel names
 * under keys such as "Bay1.Ua". RecordBays prefers the kept bays and falls back on FindBays when
 * the template has none or was written in another encoding.
 */
#include "uBays.h"

#include "uIniFile.h"
#include "uTamplate.h"

#include <cmath>

// This is the definition of the extern declared in the header.
const QString BaysSection = QStringLiteral("Bays");

namespace {

enum class TPhase { None, A, B, C, N };

// Bays are numbered from 1, so Key(2, "R1") gives "Bay2.R1".
QString Key(int Bay, const QString& Name) {
    return QStringLiteral("Bay%1.%2").arg(Bay).arg(Name);
}

// Latin or Cyrillic A, B, C in either case.
TPhase PhaseLetter(QChar c) {
    // The Cyrillic cases are the look-alike letters, so a name typed in either alphabet gives the
    // same phase.
    switch (c.toUpper().unicode()) {
    case u'A':
    case u'А':
        return TPhase::A;
    case u'B':
    case u'В':
        return TPhase::B;
    case u'C':
    case u'С':
        return TPhase::C;
    default:
        return TPhase::None;
    }
}

TPhase PhaseOfPh(const QString& ph) {
    const QString p = ph.trimmed().toUpper();
    // A single character may be a phase letter, R/S/T, or a residual mark (N, Cyrillic Н, 0, G,
    // E); longer values are recognised only as L1 to L3.
    if (p.size() == 1) {
        if (const TPhase letter = PhaseLetter(p[0]); letter != TPhase::None) return letter;
        switch (p[0].unicode()) {
        case u'R':
            return TPhase::A;
        case u'S':
            return TPhase::B;
        case u'T':
            return TPhase::C;
        case u'N':
        case u'Н':
        case u'0':
        case u'G':
        case u'E':
            return TPhase::N;
        default:
            return TPhase::None;
        }
    }
    if (p == QLatin1String("L1")) return TPhase::A;
    if (p == QLatin1String("L2")) return TPhase::B;
    if (p == QLatin1String("L3")) return TPhase::C;
    return TPhase::None;
}

bool IsKindLetter(QChar c) {
    const char16_t u = c.toUpper().unicode();
    // V counts as a voltage letter, like U.
    return u == u'I' || u == u'U' || u == u'V';
}

bool IsSeparator(QChar c) {
    return c.isSpace() || c == QLatin1Char('-') || c == QLatin1Char('_') || c == QLatin1Char('.');
}

QString TrimSeparators(QString s) {
    while (!s.isEmpty() && IsSeparator(s.back())) s.chop(1);
    while (!s.isEmpty() && IsSeparator(s.front())) s.remove(0, 1);
    return s;
}

// The name without its quantity letter: "Popular V" and "I" lose the last letter, "IBUR" the first.
QString WithoutKindLetter(QString Rest) {
    Rest = TrimSeparators(Rest);
    // The last letter goes only when it stands alone or follows a non-letter, so "Popular V" loses
    // V but "DEV" keeps it. Otherwise a leading quantity letter goes when more follows. For
    // example, "IBUR" becomes "BUR" and "I" becomes empty.
    if (!Rest.isEmpty() && IsKindLetter(Rest.back()) &&
        (Rest.size() == 1 || !Rest[Rest.size() - 2].isLetter()))
        Rest.chop(1);
    else if (Rest.size() > 1 && IsKindLetter(Rest.front()))
        Rest.remove(0, 1);
    return TrimSeparators(Rest);
}

struct TNameParts {
    TPhase Phase = TPhase::None;
    // What the channels of one bay share in their names.
    QString Stem;
};

// "IA", "Ua", "VA(kV)", "Popular Va-g", "IL1", "IBURA1", "3I0", "L1 IN": the phase and the rest.
TNameParts SplitName(const QString& Name) {
    QString s = Name.trimmed();
    // A trailing bracket is dropped, so "VA(kV)" becomes "VA"; a name that starts with the bracket
    // keeps it.
    if (s.endsWith(QLatin1Char(')')) && s.lastIndexOf(QLatin1Char('(')) > 0)
        s = s.left(s.lastIndexOf(QLatin1Char('('))).trimmed();
    const QString u = s.toUpper();
    // The residual: [3] I|U|V 0|O|N|G|E after a non-letter.
    if (u.size() >= 2) {
        const QChar last = u.back();
        if ((last == QLatin1Char('0') || last == QLatin1Char('O') || last == QLatin1Char('N') ||
             last == QLatin1Char('G') || last == QLatin1Char('E')) &&
            IsKindLetter(u[u.size() - 2])) {
            qsizetype start = u.size() - 2;
            if (start > 0 && u[start - 1] == QLatin1Char('3')) --start;
            if (start == 0 || !u[start - 1].isLetter()) return {TPhase::N, TrimSeparators(s.left(start))};
        }
    }
    // A phase-to-earth mark after a separator: "Va-g".
    if (s.size() > 2 && (s[s.size() - 2] == QLatin1Char('-') || s[s.size() - 2] == QLatin1Char('_')) &&
        QStringLiteral("GNE").contains(s.back().toUpper()))
        s.chop(2);
    // L1, L2, L3 after the quantity letter or a non-letter.
    if (s.size() >= 2 && s[s.size() - 2].toUpper() == QLatin1Char('L') && s.back() >= QLatin1Char('1') &&
        s.back() <= QLatin1Char('3')) {
        const QString rest = s.left(s.size() - 2);
        // "IL1": the rest "I" is a quantity letter, giving phase A and an empty stem. "CELL1"
        // passes on, because its rest ends in the plain letter L.
        if (rest.isEmpty() || !rest.back().isLetter() || IsKindLetter(rest.back())) {
            const TPhase phase = s.back() == QLatin1Char('1')   ? TPhase::A
                                 : s.back() == QLatin1Char('2') ? TPhase::B
                                                                : TPhase::C;
            return {phase, WithoutKindLetter(rest)};
        }
    }
    // Trailing digits join the stem. For "IBURA1", the number is "1" and the core "IBURA". Its
    // last letter gives phase A, and "IBUR" loses its leading I, so the stem is "BUR 1".
    qsizetype digits = 0;
    while (digits < s.size() && s[s.size() - 1 - digits].isDigit()) ++digits;
    const QString number = s.right(digits);
    const QString core = TrimSeparators(s.left(s.size() - digits));
    TNameParts parts;
    QString rest = core;
    // "VDC", "IDC": direct current, not phase C.
    const bool direct =
        core.size() >= 3 && core.right(2).compare(QLatin1String("DC"), Qt::CaseInsensitive) == 0;
    if (!core.isEmpty() && core.back().isLetter() && !direct) {
        parts.Phase = PhaseLetter(core.back());
        // Only a recognised phase letter is removed; otherwise rest keeps it.
        if (parts.Phase != TPhase::None) rest.chop(1);
    }
    parts.Stem = WithoutKindLetter(rest);
    if (!number.isEmpty())
        parts.Stem = parts.Stem.isEmpty() ? number : parts.Stem + QLatin1Char(' ') + number;
    return parts;
}

// Voltages have no residual slot: phase N on a voltage gives −1, and FindBays leaves such a
// channel out.
int SlotOf(TQuantity Kind, TPhase Phase) {
    if (Kind == TQuantity::Voltage) {
        if (Phase == TPhase::A) return bsUa;
        if (Phase == TPhase::B) return bsUb;
        if (Phase == TPhase::C) return bsUc;
        return -1;
    }
    if (Phase == TPhase::A) return bsIa;
    if (Phase == TPhase::B) return bsIb;
    if (Phase == TPhase::C) return bsIc;
    return Phase == TPhase::N ? bsIn : -1;
}

// −1 for an empty name or no match. The exact name is tried first, then the trimmed stored names;
// the first channel in order wins among duplicates.
int ChannelByName(const TCfgFile& Cfg, const QString& Name) {
    if (Name.isEmpty()) return -1;
    const auto& channels = Cfg.AnalogChenel;
    for (std::size_t c = 0; c < channels.size(); ++c)
        if (channels[c].ch_id == Name) return static_cast<int>(c);
    // The store keeps values without surrounding blanks.
    for (std::size_t c = 0; c < channels.size(); ++c)
        if (channels[c].ch_id.trimmed() == Name) return static_cast<int>(c);
    return -1;
}

std::optional<TPhasor> ReadPhasor(const TIniFile& Ini, int Bay, const QString& Re, const QString& Im) {
    // Both halves must be present and finite; a half-given pair yields nothing rather than a
    // partial phasor.
    if (!Ini.ValueExists(BaysSection, Key(Bay, Re)) || !Ini.ValueExists(BaysSection, Key(Bay, Im)))
        return std::nullopt;
    // NaN as the default, so a value that falls back on it fails the finiteness check.
    const double nan = std::nan("");
    const double r = Ini.ReadFloat(BaysSection, Key(Bay, Re), nan);
    const double x = Ini.ReadFloat(BaysSection, Key(Bay, Im), nan);
    if (!std::isfinite(r) || !std::isfinite(x)) return std::nullopt;
    return TPhasor(r, x);
}

} // namespace

QString BaySlotName(int Slot) {
    static const char* const names[BaySlotCount] = {"Ua", "Ub", "Uc", "Ia", "Ib", "Ic", "3I0"};
    // Out-of-range slots give an empty string. LoadBays and SaveBays use these as key names, so
    // kept templates load only while the names stay as they are.
    return Slot >= 0 && Slot < BaySlotCount ? QString::fromLatin1(names[Slot]) : QString();
}

TUnit UnitOf(const QString& uu) {
    const QString u = uu.trimmed();
    if (u.isEmpty()) return {};
    auto base = [](const QString& Text) {
        const QString t = Text.toLower();
        if (t == QLatin1String("v") || t == QStringLiteral("в") || t == QLatin1String("volt") ||
            t == QLatin1String("volts") || t == QStringLiteral("вольт"))
            return TQuantity::Voltage;
        if (t == QLatin1String("a") || t == QStringLiteral("а") || t == QLatin1String("amp") ||
            t == QLatin1String("amps") || t == QLatin1String("ampere") || t == QLatin1String("amperes") ||
            t == QStringLiteral("ампер"))
            return TQuantity::Current;
        return TQuantity::Other;
    };
    // For "kV", the whole text is no base unit but "V" is, and the prefix k gives 1e3. Upper-case
    // M is 1e6 and lower-case m is 1e-3. A lone "K" or "kX" is Other at scale 1.
    if (const TQuantity kind = base(u); kind != TQuantity::Other) return {kind, 1.0};
    if (u.size() >= 2) {
        const QString rest = u.mid(1);
        const TQuantity kind = base(rest);
        if (kind != TQuantity::Other) {
            switch (u[0].unicode()) {
            case u'k':
            case u'K':
            case u'к':
            case u'К':
                return {kind, 1e3};
            case u'M':
            case u'М':
                return {kind, 1e6};
            case u'm':
            case u'м':
                return {kind, 1e-3};
            default:
                break;
            }
        }
    }
    return {};
}

double ChannelFactor(const TAnalog& Channel, TSide Side) {
    double factor = UnitOf(Channel.uu).Scale;
    // A ratio applies only when both primary and secondory are nonzero, which keeps the divisions
    // below defined.
    const bool ratio = Channel.primary != 0 && Channel.secondory != 0;
    // For a channel recorded on the secondary side with primary 110000 and secondory 100, bringing
    // it to the primary side multiplies by 1100. TSide::Recorded keeps just the unit scale.
    if (ratio && Side == TSide::Primary && Channel.PS == TPS::S)
        factor *= Channel.primary / Channel.secondory;
    if (ratio && Side == TSide::Secondary && Channel.PS == TPS::P)
        factor *= Channel.secondory / Channel.primary;
    return factor;
}

int ChannelSlot(const TAnalog& Channel) {
    const TQuantity kind = UnitOf(Channel.uu).Kind;
    if (kind == TQuantity::Other) return -1;
    TPhase phase = PhaseOfPh(Channel.ph);
    // The ph field takes precedence; the name is read only when ph names no phase.
    if (phase == TPhase::None) phase = SplitName(Channel.ch_id).Phase;
    return SlotOf(kind, phase);
}

std::vector<TBay> FindBays(const TCfgFile& Cfg) {
    // The channels sharing one key, and the bays made for them in the order they were opened.
    struct TGroup {
        QString Key;
        std::vector<std::size_t> Bays; // indices into the result
    };
    std::vector<TGroup> groups;
    std::vector<TBay> bays;
    for (std::size_t c = 0; c < Cfg.AnalogChenel.size(); ++c) {
        const TAnalog& channel = Cfg.AnalogChenel[c];
        // Reserve channels and channels of no slot join no bay.
        if (channel.ReservChanel) continue;
        const int slot = ChannelSlot(channel);
        if (slot < 0) continue;
        const TNameParts parts = SplitName(channel.ch_id);
        const QString ccbm = channel.ccbm.trimmed();
        // Stem keys get a "\x01" prefix, so a stem and a ccbm with the same text fall into
        // different groups. Channels with a ccbm are grouped by it whatever their names.
        const QString key = ccbm.isEmpty() ? QStringLiteral("\x01") + parts.Stem : ccbm;
        auto group =
            std::find_if(groups.begin(), groups.end(), [&](const TGroup& g) { return g.Key == key; });
        if (group == groups.end()) group = groups.insert(groups.end(), TGroup{key, {}});
        TBay* bay = nullptr;
        // The first bay in the group with this slot free takes the channel. A second Ia opens bay
        // "(2)", and a later Ib still fills the first bay.
        for (std::size_t b : group->Bays)
            if (!bays[b].Has(slot)) {
                bay = &bays[b];
                break;
            }
        if (!bay) {
            TBay made;
            made.Name = ccbm.isEmpty() ? parts.Stem : ccbm;
            // Unnamed bays are numbered by the count of bays so far plus one.
            if (made.Name.isEmpty()) made.Name = QStringLiteral("Присоединение %1").arg(bays.size() + 1);
            // A second set of the same channels within one group: a bay of its own.
            if (!group->Bays.empty()) made.Name += QStringLiteral(" (%1)").arg(group->Bays.size() + 1);
            group->Bays.push_back(bays.size());
            bays.push_back(made);
            bay = &bays.back();
        }
        // The slot was free, so no earlier channel is overwritten.
        bay->Chanel[static_cast<std::size_t>(slot)] = static_cast<int>(c);
    }
    return bays;
}

std::optional<std::vector<TBay>> LoadBays(const TIniFile& Ini, const TCfgFile& Cfg) {
    // A missing section gives nothing. A section with Count 0 or no Count gives an empty list,
    // which RecordBays keeps instead of the found bays.
    if (!Ini.SectionExists(BaysSection)) return std::nullopt;
    // A file can claim anything: a record has no more bays than this.
    constexpr int MaxBays = 256;
    // A negative Count is read as 0.
    const int count = std::clamp(Ini.ReadInteger(BaysSection, QStringLiteral("Count"), 0), 0, MaxBays);
    std::vector<TBay> bays;
    for (int k = 1; k <= count; ++k) {
        TBay bay;
        bay.Name = Ini.ReadString(BaysSection, Key(k, QStringLiteral("Name")), QString());
        if (bay.Name.isEmpty()) bay.Name = QStringLiteral("Присоединение %1").arg(k);
        for (int s = 0; s < BaySlotCount; ++s)
            bay.Chanel[static_cast<std::size_t>(s)] =
                ChannelByName(Cfg, Ini.ReadString(BaysSection, Key(k, BaySlotName(s)), QString()));
        const double length = Ini.ReadFloat(BaysSection, Key(k, QStringLiteral("Length")), 0.0);
        // Non-positive or non-finite lengths become 0, meaning not given, as SaveBays writes it.
        bay.Line.Length = std::isfinite(length) && length > 0 ? length : 0.0;
        bay.Line.Z1 = ReadPhasor(Ini, k, QStringLiteral("R1"), QStringLiteral("X1"));
        bay.Line.Z0 = ReadPhasor(Ini, k, QStringLiteral("R0"), QStringLiteral("X0"));
        bay.Line.K0 = ReadPhasor(Ini, k, QStringLiteral("K0Re"), QStringLiteral("K0Im"));
        const int side = Ini.ReadInteger(BaysSection, Key(k, QStringLiteral("Side")), 0);
        // 1 is primary and 2 secondary; a missing key or any other value means as recorded,
        // matching SaveBays.
        bay.Side = side == 1 ? TSide::Primary : side == 2 ? TSide::Secondary : TSide::Recorded;
        const QString charts = Ini.ReadString(BaysSection, Key(k, QStringLiteral("Charts")), QString());
        for (const QString& c : charts.split(QLatin1Char(','), Qt::SkipEmptyParts))
            if (!bay.Charts.contains(c.trimmed())) bay.Charts.append(c.trimmed());
        bays.push_back(bay);
    }
    return bays;
}

void SaveBays(TIniFile& Ini, const TCfgFile& Cfg, const std::vector<TBay>& Bays) {
    TIniBatch batch(&Ini);
    auto write = [&](int Bay, const QString& Name, const QString& Value) {
        batch.Check(Ini.WriteString(BaysSection, Key(Bay, Name), Value));
    };
    auto real = [&](int Bay, const QString& Name, double Value) {
        batch.Check(Ini.WriteFloat(BaysSection, Key(Bay, Name), Value));
    };
    // The section is erased first, so keys no longer written do not linger. These include bays
    // beyond the new Count, an emptied slot and a cleared K0.
    batch.Check(Ini.EraseSection(BaysSection));
    batch.Check(Ini.WriteInteger(BaysSection, QStringLiteral("Count"), static_cast<int>(Bays.size())));
    for (std::size_t b = 0; b < Bays.size(); ++b) {
        const TBay& bay = Bays[b];
        const int k = static_cast<int>(b) + 1;
        write(k, QStringLiteral("Name"), bay.Name);
        for (int s = 0; s < BaySlotCount; ++s) {
            const int c = bay.Chanel[static_cast<std::size_t>(s)];
            if (c >= 0 && static_cast<std::size_t>(c) < Cfg.AnalogChenel.size())
                write(k, BaySlotName(s), Cfg.AnalogChenel[static_cast<std::size_t>(c)].ch_id.trimmed());
        }
        // Length, the phasor pairs, Side and Charts are written only when set; LoadBays reads
        // their absence back as the same defaults.
        if (bay.Line.Length > 0) real(k, QStringLiteral("Length"), bay.Line.Length);
        auto phasor = [&](const std::optional<TPhasor>& Z, const QString& Re, const QString& Im) {
            if (!Z) return;
            real(k, Re, Z->real());
            real(k, Im, Z->imag());
        };
        phasor(bay.Line.Z1, QStringLiteral("R1"), QStringLiteral("X1"));
        phasor(bay.Line.Z0, QStringLiteral("R0"), QStringLiteral("X0"));
        phasor(bay.Line.K0, QStringLiteral("K0Re"), QStringLiteral("K0Im"));
        if (bay.Side != TSide::Recorded)
            batch.Check(Ini.WriteInteger(BaysSection, Key(k, QStringLiteral("Side")),
                                         bay.Side == TSide::Primary ? 1 : 2));
        if (!bay.Charts.isEmpty()) write(k, QStringLiteral("Charts"), bay.Charts.join(QLatin1Char(',')));
    }
    batch.Commit();
}

std::vector<TBay> RecordBays(const TCfgFile& Cfg, const QString& BasePath,
                             std::optional<TEncoding> Encoding) {
    const TTamplate tamplate(BasePath, Encoding);
    // A template written in another encoding is ignored, and the bays are found afresh.
    if (tamplate.ForeignEncoding().isEmpty())
        if (std::optional<std::vector<TBay>> kept = LoadBays(*tamplate.Ini(), Cfg)) return std::move(*kept);
    return FindBays(Cfg);
}
