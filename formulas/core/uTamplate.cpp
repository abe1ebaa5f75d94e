#include "uTamplate.h"

#include "uCmplx.h"
#include "uColors.h"
#include "uFormat.h"
#include "uParallel.h"

#include <QFileInfo>
#include <QLocale>
#include <QSet>

#include <climits>
#include <cmath>
#include <exception>
#include <limits>

namespace {

const QString SecAView = QStringLiteral("AView");
const QString SecDView = QStringLiteral("DView");
const QString SecChartCreate = QStringLiteral("ChartCreate");
const QString ChartPrefix = QStringLiteral("Chart_");
const QString Caption = QStringLiteral("Ошибка");

TChartMessage PlainMessage(const QString& Text) {
    return {TChartMessage::miNone, QString(), Text};
}

TChartMessage ErrorBox(const QString& Text) {
    return {TChartMessage::miError, Caption, Text};
}

TChartMessage ChartNotCreated() {
    return {TChartMessage::miWarning, Caption, QStringLiteral("График не создан.")};
}

// ---- Evaluation over the samples ----

constexpr std::size_t Chunk = 8192;
constexpr std::size_t NoFailure = std::numeric_limits<std::size_t>::max();

struct TLoopResult {
    // Samples evaluated before the first failure in sample order; all when none failed.
    std::size_t Points = 0;
    std::exception_ptr Error;
    bool Cancelled = false;
};

bool CancelRequested(const TEvalControl& Control) {
    return Control.Cancel && Control.Cancel->load(std::memory_order_relaxed);
}

// Runs Calculate once per sample in [0, Count), in chunks on worker threads, each with a program object of
// its own whose tag is the sample index, and keeps each result with Store(i, v). It ends as one run over
// the samples in order would: at the first failing sample, with every sample before it stored.
template <typename F>
TLoopResult RunSamples(TFormulaProgram& Calculate, std::size_t Count, const TEvalControl& Control,
                       F&& Store) {
    const std::size_t chunks = (Count + Chunk - 1) / Chunk;
    struct TChunk {
        std::size_t FailAt = NoFailure;
        std::exception_ptr Error;
    };
    std::vector<TChunk> results(chunks);
    std::atomic<std::size_t> firstFail{NoFailure};
    std::atomic<bool> cancelled{false};
    auto work = [&](std::size_t c) {
        const std::size_t from = c * Chunk, to = std::min(Count, from + Chunk);
        if (from > firstFail.load(std::memory_order_relaxed) || cancelled.load(std::memory_order_relaxed))
            return;
        const std::unique_ptr<TFormulaProgram> program = Calculate.Clone();
        std::size_t i = from;
        for (; i < to; ++i) {
            if ((i & 1023) == 0) {
                if (CancelRequested(Control)) {
                    cancelled.store(true);
                    return;
                }
                if (i > firstFail.load(std::memory_order_relaxed)) break;
            }
            program->Tag = static_cast<int>(i);
            double v;
            try {
                v = program->RunReal();
            } catch (...) {
                results[c] = {i, std::current_exception()};
                std::size_t seen = firstFail.load();
                while (i < seen && !firstFail.compare_exchange_weak(seen, i)) {
                }
                break;
            }
            Store(i, v);
        }
        if (Control.Done) Control.Done->fetch_add(i - from, std::memory_order_relaxed);
    };
    if (chunks <= 1 || Control.Threads == 1) {
        for (std::size_t c = 0; c < chunks; ++c) {
            work(c);
            if (results[c].Error || cancelled) break;
        }
    } else {
        RunParallel(chunks, Control.Threads, work);
    }
    TLoopResult r;
    r.Cancelled = cancelled.load();
    r.Points = Count;
    for (const TChunk& chunk : results)
        if (chunk.Error) {
            r.Points = chunk.FailAt;
            r.Error = chunk.Error;
            break;
        }
    return r;
}

// ---- The resolver's table ----

enum TNameCode {
    ncS1 = 0,      // S1 ... S5: 0 ... 4
    ncD1 = 5,      // D1 ... D5: 5 ... 9
    ncAngle1 = 10, // ANGLE1 ... ANGLE5: 10 ... 14
    ncSqrt = 15,
    ncAbs,
    ncLeft,
    ncRight,
    ncDivNotNull,
    ncZF,
    ncAngleZF,
    ncUnknown,
};

int NameCode(const QString& Upper) {
    auto numbered = [&](QLatin1String Prefix) {
        if (Upper.size() != Prefix.size() + 1 || !Upper.startsWith(Prefix)) return -1;
        const char16_t d = Upper.back().unicode();
        return d >= '1' && d <= '5' ? static_cast<int>(d - '1') : -1;
    };
    if (const int k = numbered(QLatin1String("S")); k >= 0) return ncS1 + k;
    if (const int k = numbered(QLatin1String("D")); k >= 0) return ncD1 + k;
    if (const int k = numbered(QLatin1String("ANGLE")); k >= 0) return ncAngle1 + k;
    static const QLatin1String names[] = {
        QLatin1String("SQRT"),       QLatin1String("ABS"), QLatin1String("LEFT"),    QLatin1String("RIGHT"),
        QLatin1String("DIVNOTNULL"), QLatin1String("ZF"),  QLatin1String("ANGLE_ZF")};
    for (int n = 0; n < 7; ++n)
        if (Upper == names[n]) return ncSqrt + n;
    return ncUnknown;
}

[[noreturn]] void Box(const QString& Text) {
    throw EFormulaBox(Text);
}

const TSourceChart& Slot(const TAChartAr& AChartAr, std::size_t k) {
    if (k >= AChartAr.size() || !AChartAr[k])
        throw Exception(QStringLiteral("Исходный график %1 не задан.").arg(k + 1));
    return *AChartAr[k];
}

std::size_t Point(const TSourceChart& Source, std::int64_t j) {
    if (j < 0 || static_cast<std::uint64_t>(j) >= Source.Count())
        throw Exception(QStringLiteral("Точка %1 вне графика.").arg(j));
    return static_cast<std::size_t>(j);
}

bool AllNumeric(TFormulaArgs Args) {
    for (const TVariant& a : Args)
        if (!a.IsNumeric()) return false;
    return true;
}

// Ia + K·(Ia + Ib + Ic)/3 from V1 … V8 (moduli and angles of the three currents, real and imaginary K).
TCmplxValue LoopCurrent(const double* V) {
    const TCmplxValue Ia = TCmplxValue::CreateByMA(V[1], V[2]);
    const TCmplxValue Ib = TCmplxValue::CreateByMA(V[3], V[4]);
    const TCmplxValue Ic = TCmplxValue::CreateByMA(V[5], V[6]);
    const TCmplxValue K = TCmplxValue::CreateByRI(V[7], V[8]);
    TCmplxValue L = TCmplxValue::CreateByMA(V[1], V[2]);
    L.PlusValue(Ib);
    L.PlusValue(Ic);
    if (L.Modul == 0 || K.Modul == 0) {
        // A zero factor has no angle; the product is zero, not a sum with the no-value marker.
        L = TCmplxValue::CreateByRI(0, 0);
    } else {
        L.Modul = L.Modul * K.Modul / 3;
        L.SetAngle(L.Angle() + K.Angle());
        L.CalcRI();
    }
    L.PlusValue(Ia);
    return L;
}

double DivideChecked(double X, double Y) {
    if (Y == 0) throw EFormulaError(QStringLiteral("Деление на ноль."));
    return X / Y;
}

// ---- Template file ----

// The writes of one operation reach the file together: the store first takes up what other windows wrote
// to the file, and a write refused half-way leaves the file as it was.
class TIniBatch {
public:
    explicit TIniBatch(TIniFile* Ini) : fIni(Ini), fAutoFlush(Ini->AutoFlush()) {
        if (!fAutoFlush) return;
        fReloaded = !Ini->Modified();
        if (fReloaded) Ini->Reload();
        Ini->SetAutoFlush(false);
    }
    TIniBatch(const TIniBatch&) = delete;
    TIniBatch& operator=(const TIniBatch&) = delete;
    ~TIniBatch() {
        if (!fAutoFlush || fCommitted) return;
        fIni->SetAutoFlush(true);
        if (fReloaded) fIni->Reload();
    }
    void Check(bool Ok) const {
        if (Ok) return;
        throw Exception(fIni->LastError().isEmpty() ? QStringLiteral("Ошибка записи файла шаблона.")
                                                    : fIni->LastError());
    }
    void Commit() {
        fCommitted = true;
        if (!fAutoFlush) return;
        fIni->SetAutoFlush(true);
        Check(fIni->UpdateFile());
    }

private:
    TIniFile* fIni;
    bool fAutoFlush;
    bool fReloaded = false;
    bool fCommitted = false;
};

void CheckIni(const TIniFile* Ini) {
    if (!Ini) throw Exception(QStringLiteral("Ini file not assigned"));
}

// The names of "key=value" lines: the text before the first "=" (none: empty), trimmed.
QSet<QString> LineNames(const QStringList& Lines) {
    QSet<QString> names;
    for (const QString& line : Lines) names.insert(TextBefore(line, QLatin1Char('=')).trimmed());
    return names;
}

QStringList SectionLines(TIniFile* Ini, const QString& Section) {
    QStringList lines;
    for (const QString& key : Ini->ReadSection(Section))
        lines.append(key + QLatin1Char('=') + Ini->ReadString(Section, key, QString()));
    return lines;
}

void WriteView(TIniFile* Ini, const QString& Section, const QStringList& Names) {
    CheckIni(Ini);
    TIniBatch batch(Ini);
    batch.Check(Ini->EraseSection(Section));
    for (const QString& name : Names) batch.Check(Ini->WriteString(Section, name, QStringLiteral("1")));
    // No visible channel is a choice too: the section stays, empty, or the record would open with every
    // channel shown. A key written and deleted again leaves it.
    if (Names.isEmpty()) {
        batch.Check(Ini->WriteString(Section, QStringLiteral("1"), QStringLiteral("1")));
        batch.Check(Ini->DeleteKey(Section, QStringLiteral("1")));
    }
    batch.Commit();
}

} // namespace

// ---- Building a computed chart ----

bool TTamplate::CreateNewChart(const TAnalog& Analog, TFormulaProgram& Calculate, const QString& FormulaValue,
                               const QString& FormulaAngle, TXValues XValues, const TAddNewCht& AddNewCht,
                               const TShowMessage& ShowMessage, const TEvalControl& Control) {
    TNewChartView* view = AddNewCht ? AddNewCht(Analog) : nullptr;
    if (!view) throw Exception(QStringLiteral("Ошибка создания нового графика"));
    std::vector<TChartMessage> messages;
    const bool created =
        CalcNewChart(view->Data, Analog, Calculate, FormulaValue, FormulaAngle, XValues, messages, Control);
    for (const TChartMessage& m : messages)
        if (ShowMessage) ShowMessage(m);
    view->Finish(created);
    return created;
}

bool TTamplate::CalcNewChart(TComputedChart& Chart, const TAnalog& Analog, TFormulaProgram& Calculate,
                             const QString& FormulaValue, const QString& FormulaAngle, TXValues XValues,
                             std::vector<TChartMessage>& Messages, const TEvalControl& Control) {
    try {
        const std::size_t n = XValues.Count;
        if (n > static_cast<std::size_t>(INT_MAX))
            throw Exception(QStringLiteral("Слишком много точек для расчёта графика."));

        Calculate.SetSource(TFormulaProgram::ProgramText(FormulaValue));
        TLoopResult r;
        {
            std::vector<double> values(n);
            std::vector<std::uint8_t> gap(n);
            const double lo = Analog.min, hi = Analog.max;
            r = RunSamples(Calculate, n, Control, [&](std::size_t i, double v) {
                const bool in = v >= lo && v <= hi; // NaN is out of range
                values[i] = in ? v : 0.0;
                gap[i] = !in;
            });
            if (r.Cancelled) return false;
            std::vector<std::uint32_t> gapRows;
            for (std::size_t i = 0; i < r.Points; ++i)
                if (gap[i]) gapRows.push_back(static_cast<std::uint32_t>(i));
            Chart.Points = r.Points;
            Chart.Column = TAnalogColumn(1.0, 0.0, Analog.min, Analog.max);
            Chart.Column.AssignValues(values.data(), r.Points);
            Chart.Column.SetGaps(gapRows);
        }
        if (r.Error) std::rethrow_exception(r.Error);

        ComputeMeasureSeries(
            XValues.TimeUs, Chart.Frequency, {{&Chart.Column, &Chart.Measure}}, mkCurrent1 | mkAngle,
            [&] { return !CancelRequested(Control); }, Control.Threads);
        if (CancelRequested(Control)) return false;
        Chart.AfterLoad = true;

        if (!FormulaAngle.isEmpty()) {
            Calculate.SetSource(TFormulaProgram::ProgramText(FormulaAngle));
            std::vector<double> angles(n);
            const TLoopResult a =
                RunSamples(Calculate, n, Control, [&](std::size_t i, double v) { angles[i] = v; });
            if (a.Cancelled) return false;
            // Points after a failure keep their measured angles.
            std::copy(angles.begin(), angles.begin() + static_cast<std::ptrdiff_t>(a.Points),
                      Chart.Measure.SAngle.data());
            if (a.Error) std::rethrow_exception(a.Error);
        }
        return true;
    } catch (const EFormulaBox& e) {
        Messages.push_back(ErrorBox(e.Text()));
    } catch (const EFormulaLimit& e) {
        Messages.push_back(ErrorBox(e.Message()));
    } catch (const std::bad_alloc&) {
        Messages.push_back(ErrorBox(QStringLiteral("Недостаточно памяти для расчёта графика.")));
    } catch (...) {
        // Every other failure of the run is told by the one box below.
    }
    Messages.push_back(ChartNotCreated());
    return false;
}

// ---- Name resolution ----

void TTamplate::CalckValue(const TAChartAr& AChartAr, TFormulaProgram* Sender, const TIdentifier& Identifier,
                           TVariant& Value, TFormulaArgs Args, bool& Done) {
    int code = Identifier.Code.load(std::memory_order_relaxed);
    if (code < 0) {
        code = NameCode(Identifier.Text.toUpper());
        Identifier.Code.store(code, std::memory_order_relaxed);
    }
    if (!Sender) throw Exception(QStringLiteral("Sender not assigned"));
    const std::int64_t i = Sender->Tag;

    if (code <= ncS1 + 4) {
        const TSourceChart& s = Slot(AChartAr, static_cast<std::size_t>(code - ncS1));
        Value = TVariant::Real(s.Value(Point(s, i)));
        Done = true;
        return;
    }
    if (code <= ncD1 + 4) {
        const TSourceChart& s = Slot(AChartAr, static_cast<std::size_t>(code - ncD1));
        Value = TVariant::Real(s.Current1()[Point(s, i)]);
        Done = true;
        return;
    }
    if (code <= ncAngle1 + 4) {
        const TSourceChart& s = Slot(AChartAr, static_cast<std::size_t>(code - ncAngle1));
        Value = TVariant::Real(s.Angle()[Point(s, i)]);
        Done = true;
        return;
    }
    switch (code) {
    case ncSqrt: {
        if (Args.size() != 1 || !Args[0].IsNumeric())
            Box(QStringLiteral("Функция Sqrt может принимать только одно значение."));
        const double x = Args[0].AsReal();
        if (x < 0) Box(QStringLiteral("Нельзя взять корень из отрицательного числа."));
        Value = TVariant::Real(std::sqrt(x));
        Done = true;
        return;
    }
    case ncAbs:
        if (Args.size() != 1 || !Args[0].IsNumeric())
            Box(QStringLiteral("Функция ABS может принимать только одно значение."));
        Value = TVariant::Real(std::fabs(Args[0].AsReal()));
        Done = true;
        return;
    case ncLeft:
    case ncRight: {
        const bool left = code == ncLeft;
        if (Args.size() != 2 || !Args[0].IsString() || !Args[1].IsNumeric())
            Box(left ? QStringLiteral("Функция Left может принимать только два значения.")
                     : QStringLiteral("Функция Right может принимать только два значения."));
        // "S1" … "S5" or "D1" … "D5", exactly.
        const QString& name = Args[0].AsString();
        const bool valid = name.size() == 2 && (name[0] == QLatin1Char('S') || name[0] == QLatin1Char('D')) &&
                           name[1] >= QLatin1Char('1') && name[1] <= QLatin1Char('5');
        if (!valid)
            Box(left ? QStringLiteral("Не допустимое значение параметра функции Left.")
                     : QStringLiteral("Не допустимое значение параметра функции Right."));
        const double n = Args[1].AsReal();
        const double j = left ? static_cast<double>(i) - n : static_cast<double>(i) + n;
        // Only the record's ends are clamped: LEFT at the first sample, RIGHT at source 1's last one.
        std::optional<std::int64_t> index;
        if (left && j < 0) {
            index = 0;
        } else if (!left) {
            const std::int64_t last = static_cast<std::int64_t>(Slot(AChartAr, 0).Count()) - 1;
            if (j > static_cast<double>(last)) index = last;
        }
        if (!index) index = RoundHalfEven(j);
        if (!index) throw Exception(QStringLiteral("Недопустимое смещение точки."));
        const TSourceChart& s = Slot(AChartAr, static_cast<std::size_t>(name[1].unicode() - '1'));
        const std::size_t p = Point(s, *index);
        Value = TVariant::Real(name[0] == QLatin1Char('S') ? s.Value(p) : s.Current1()[p]);
        Done = true;
        return;
    }
    case ncDivNotNull: {
        if (Args.size() != 4 || !AllNumeric(Args))
            Box(QStringLiteral("Функция DivNotNull может принимать только четыре значения."));
        const double x = Args[0].AsReal(), y = Args[1].AsReal(), k = Args[2].AsReal();
        Value = y < k ? Args[3] : TVariant::Real(DivideChecked(x, y));
        Done = true;
        return;
    }
    case ncZF: {
        if (Args.size() != 11 || !AllNumeric(Args)) return;
        double v[11];
        for (int a = 0; a < 11; ++a) v[a] = Args[static_cast<std::size_t>(a)].AsReal();
        const TCmplxValue L = LoopCurrent(v);
        // The threshold test on the current is strict, the one on the loop is not.
        Value = TVariant::Real(L.Modul >= v[9] && v[1] > v[9] ? DivideChecked(v[0], L.Modul) : v[10]);
        Done = true;
        return;
    }
    case ncAngleZF: {
        if (Args.size() != 9 || !AllNumeric(Args)) return;
        double v[9];
        for (int a = 0; a < 9; ++a) v[a] = Args[static_cast<std::size_t>(a)].AsReal();
        const TCmplxValue L = LoopCurrent(v);
        double angle = std::numeric_limits<double>::quiet_NaN();
        if (L.Angle() != TCmplxValue::NoValue) {
            const double a = TCmplxValue::AngleTo360(v[0] - L.Angle());
            if (a != TCmplxValue::NoValue) angle = a;
        }
        Value = TVariant::Real(angle);
        Done = true;
        return;
    }
    default:
        return;
    }
}

void TTamplate::InpGetValue(TFormulaProgram* Sender, const TIdentifier& Identifier, TVariant& Value,
                            TFormulaArgs Args, bool& Done) {
    CalckValue(fAChartAr, Sender, Identifier, Value, Args, Done);
}

// ---- The template object ----

QString TamplateFileName(const QString& FileName) {
    const QFileInfo info(FileName);
    return info.isFile() && info.suffix() == QLatin1String("cve") ? FileName
                                                                  : FileName + QStringLiteral(".cve");
}

TTamplate::TTamplate(const QString& FileName) : fFileName(FileName) {
    if (FileName.isEmpty()) throw Exception(QStringLiteral("FileName is impty"));
    fIni = std::make_unique<TIniFile>(TamplateFileName(FileName), true);
    Inp.OnGetValue = [this](TFormulaProgram* Sender, const TIdentifier& Identifier, TVariant& Value,
                            TFormulaArgs Args,
                            bool& Done) { InpGetValue(Sender, Identifier, Value, Args, Done); };
}

TTamplate::~TTamplate() = default;

void TTamplate::Show(const TChartMessage& Message) {
    if (OnMessage) OnMessage(Message);
}

// ---- Re-creating saved charts ----

void TTamplate::CreateSavedChart() {
    CreateSavedChart(fIni.get());
}

void TTamplate::CreateSavedChart(TIniFile* Ini) {
    for (const auto& [key, section] : ChartCreateLines(Ini)) {
        TSavedChart chart;
        if (!ReadSavedChart(Ini, key, section, chart)) continue;
        CreateSavedChart(chart.ChartsNameAr, chart.AnalogInfo, chart.FormulaValue, chart.FormulaAngle);
    }
}

void TTamplate::CreateSavedChart(const QStringList& ChartsNameAr, const TAnalog& AnalogInfo,
                                 const QString& FormulaValue, const QString& FormulaAngle) {
    TXValues x;
    if (!PrepareSavedChart(ChartsNameAr, x)) return;
    CreateNewChart(AnalogInfo, Inp, FormulaValue, FormulaAngle, x, fAddNewCht, OnMessage, Control);
}

QList<QPair<QString, QString>> TTamplate::ChartCreateLines(TIniFile* Ini) {
    QList<QPair<QString, QString>> lines;
    if (!Ini || !Ini->SectionExists(SecChartCreate)) return lines;
    const QStringList keys = Ini->ReadSection(SecChartCreate);
    if (keys.size() > MaxSavedCharts)
        Show(PlainMessage(QStringLiteral("В файле шаблона %1 графиков; восстанавливаются только первые %2.")
                              .arg(keys.size())
                              .arg(MaxSavedCharts)));
    for (const QString& key : keys.mid(0, MaxSavedCharts))
        lines.append({key, Ini->ReadString(SecChartCreate, key, QString())});
    return lines;
}

bool TTamplate::ReadSavedChart(TIniFile* Ini, const QString& Key, const QString& Section,
                               TSavedChart& Chart) {
    CheckIni(Ini);
    const QString sources = Ini->SectionExists(Section)
                                ? Ini->ReadString(Section, QStringLiteral("SourceChartName"), QString())
                                : QString();
    const QString info =
        sources.isEmpty() ? QString() : Ini->ReadString(Section, QStringLiteral("ChartInfoStr"), QString());
    if (Section.isEmpty() || info.isEmpty()) {
        Show(PlainMessage(QStringLiteral("График ") + Key + QStringLiteral(" не создан")));
        return false;
    }
    QStringList parts = info.split(QLatin1Char('@'));
    while (parts.size() < 3) parts.append(QString());
    Chart.Key = Key;
    Chart.ChartsNameAr = sources.split(QLatin1Char(','));
    Chart.FormulaValue = parts[1].trimmed();
    Chart.FormulaAngle = parts[2].trimmed();
    TAnalog& a = Chart.AnalogInfo;
    a.An = static_cast<std::uint32_t>((fAFrameList ? fAFrameList->Count() : 0) + 1);
    a.ch_id = parts[0];
    a.ph = Ini->ReadString(Section, QStringLiteral("ph"), QString());
    a.ccbm = Ini->ReadString(Section, QStringLiteral("ccbm"), QString());
    a.uu = Ini->ReadString(Section, QStringLiteral("uu"), QString());
    a.a = Ini->ReadFloat(Section, QStringLiteral("a"), 1);
    a.b = Ini->ReadFloat(Section, QStringLiteral("b"), 0);
    a.skew = Ini->ReadFloat(Section, QStringLiteral("skew"), 0);
    a.min = Ini->ReadInteger(Section, QStringLiteral("min"), 0);
    a.max = Ini->ReadInteger(Section, QStringLiteral("max"), 0);
    a.primary = Ini->ReadFloat(Section, QStringLiteral("primary"), 1);
    a.secondory = Ini->ReadFloat(Section, QStringLiteral("secondory"), 1);
    a.PS = Ini->ReadInteger(Section, QStringLiteral("PS"), 0) == 1 ? TPS::S : TPS::P;
    a.ReservChanel = Ini->ReadInteger(Section, QStringLiteral("ReservChanel"), 0) != 0;
    return true;
}

bool TTamplate::PrepareSavedChart(const QStringList& ChartsNameAr, TXValues& XValues) {
    fAChartAr.assign(static_cast<std::size_t>(ChartsNameAr.size()), nullptr);
    for (qsizetype k = 0; k < ChartsNameAr.size(); ++k) {
        const QString& name = ChartsNameAr[k];
        if (name.isEmpty()) continue;
        const int view = FindChart(name);
        if (view < 0) {
            fAChartAr.clear();
            Show(PlainMessage(QStringLiteral("Графика с именем ") + name +
                              QStringLiteral("нет в открытой осцилограмме.")));
            return false;
        }
        fAChartAr[static_cast<std::size_t>(k)] = fAFrameList->Source(view);
    }
    if (fAChartAr.empty()) throw Exception(QStringLiteral("Массив исходных графиков не заполнен"));
    // The sample times come from source 1; without it there is nothing to compute over.
    if (!fAChartAr[0]) {
        Show(ChartNotCreated());
        return false;
    }
    XValues = {fAChartAr[0]->Time(), fAChartAr[0]->Count()};
    return true;
}

int TTamplate::FindChart(const QString& ChartName) const {
    if (!fAFrameList) throw Exception(QStringLiteral("AFrameList not Assigned"));
    if (ChartName.isEmpty()) throw Exception(QStringLiteral("ChartName is empty"));
    const int count = fAFrameList->Count();
    for (int i = 0; i < count; ++i)
        if (fAFrameList->Info(i).ch_id == ChartName) return i;
    // The file keeps no blanks around its values: a name padded with blanks is found trimmed.
    const QString trimmed = ChartName.trimmed();
    for (int i = 0; i < count; ++i)
        if (fAFrameList->Info(i).ch_id.trimmed() == trimmed) return i;
    return -1;
}

// ---- Visibility ----

void TTamplate::LoadAnalogChanelView() {
    LoadAnalogChanelView(fIni.get());
}

void TTamplate::LoadAnalogChanelView(TIniFile* Ini) {
    LoadAnalogChanelView(Ini, fAFrameList);
}

void TTamplate::LoadAnalogChanelView(TIniFile* Ini, TAnalogViewList* AFrameList) {
    CheckIni(Ini);
    if (!AFrameList) throw Exception(QStringLiteral("Frame list not assigned"));
    if (!Ini->SectionExists(SecAView)) return;
    LoadAnalogChanelView(SectionLines(Ini, SecAView), AFrameList);
}

void TTamplate::LoadAnalogChanelView(const QStringList& VisebleList, TAnalogViewList* AFrameList) {
    if (!AFrameList) throw Exception(QStringLiteral("Frame list not assigned"));
    const QSet<QString> names = LineNames(VisebleList);
    AFrameList->BeginUpdate();
    for (int i = 0; i < AFrameList->Count(); ++i)
        AFrameList->SetVisible(i, names.contains(AFrameList->Info(i).ch_id.trimmed()));
    AFrameList->EndUpdate();
}

void TTamplate::SaveAnalogChanelView() {
    SaveAnalogChanelView(fIni.get());
}

void TTamplate::SaveAnalogChanelView(TIniFile* Ini) {
    SaveAnalogChanelView(Ini, fAFrameList);
}

void TTamplate::SaveAnalogChanelView(TIniFile* Ini, TAnalogViewList* AFrameList) {
    CheckIni(Ini);
    if (!AFrameList) throw Exception(QStringLiteral("Frame list not assigned"));
    QStringList names;
    for (int i = 0; i < AFrameList->Count(); ++i)
        if (AFrameList->Visible(i)) names.append(AFrameList->Info(i).ch_id);
    SaveAnalogChanelView(Ini, names);
}

void TTamplate::SaveAnalogChanelView(TIniFile* Ini, const QStringList& VisebleList) {
    WriteView(Ini, SecAView, VisebleList);
}

void TTamplate::LoadDiscretChanelView() {
    LoadDiscretChanelView(fIni.get());
}

void TTamplate::LoadDiscretChanelView(TIniFile* Ini) {
    LoadDiscretChanelView(Ini, fDFrameList);
}

void TTamplate::LoadDiscretChanelView(TIniFile* Ini, TDigitalViewList* DFrameList) {
    CheckIni(Ini);
    if (!DFrameList) throw Exception(QStringLiteral("Frame list not assigned"));
    if (!Ini->SectionExists(SecDView)) return;
    LoadDiscretChanelView(SectionLines(Ini, SecDView), DFrameList);
}

void TTamplate::LoadDiscretChanelView(const QStringList& VisebleList, TDigitalViewList* DFrameList) {
    if (!DFrameList) throw Exception(QStringLiteral("Frame list not assigned"));
    const QSet<QString> names = LineNames(VisebleList);
    DFrameList->BeginUpdate();
    for (int i = 0; i < DFrameList->Count(); ++i)
        DFrameList->SetVisible(i, names.contains(DFrameList->Name(i).trimmed()));
    DFrameList->EndUpdate();
}

void TTamplate::SaveDiscretChanelView() {
    SaveDiscretChanelView(fIni.get());
}

void TTamplate::SaveDiscretChanelView(TIniFile* Ini) {
    SaveDiscretChanelView(Ini, fDFrameList);
}

void TTamplate::SaveDiscretChanelView(TIniFile* Ini, TDigitalViewList* DFrameList) {
    CheckIni(Ini);
    if (!DFrameList) throw Exception(QStringLiteral("Frame list not assigned"));
    QStringList names;
    for (int i = 0; i < DFrameList->Count(); ++i)
        if (DFrameList->Visible(i)) names.append(DFrameList->Name(i));
    SaveDiscretChanelView(Ini, names);
}

void TTamplate::SaveDiscretChanelView(TIniFile* Ini, const QStringList& VisebleList) {
    WriteView(Ini, SecDView, VisebleList);
}

// ---- Saving a computed chart ----

void TTamplate::CheckCreateChart(const TAnalog& AnalogInfo, const QString& FormulaValue,
                                 const QString& FormulaAngle) {
    const QString name = AnalogInfo.ch_id;
    // The chart's section would replace one of the file's own, and its line could not be read back.
    for (const QString& own : {SecAView, SecDView, SecChartCreate})
        if (name.trimmed().compare(own, Qt::CaseInsensitive) == 0)
            throw Exception(
                QStringLiteral("Имя графика \"%1\" занято файлом шаблона; задайте другое имя.").arg(name));
    if (name.contains(QLatin1Char('@')) || name.contains(QLatin1Char(',')))
        throw Exception(QStringLiteral("Имя графика не может содержать символы \"@\" и \",\"."));
    if (FormulaValue.contains(QLatin1Char('@')) || FormulaAngle.contains(QLatin1Char('@')))
        throw Exception(QStringLiteral("Формула не может содержать символ \"@\"."));
}

void TTamplate::SaveCreateChart(const QStringList& ChartsNameAr, const TAnalog& AnalogInfo,
                                const QString& FormulaValue, const QString& FormulaAngle) {
    SaveCreateChart(ChartsNameAr, AnalogInfo, FormulaValue, FormulaAngle, fIni.get());
}

void TTamplate::SaveCreateChart(const QStringList& ChartsNameAr, const TAnalog& AnalogInfo,
                                const QString& FormulaValue, const QString& FormulaAngle, TIniFile* Ini) {
    CheckIni(Ini);
    CheckCreateChart(AnalogInfo, FormulaValue, FormulaAngle);
    const QString name = AnalogInfo.ch_id;
    const QLocale locale;
    auto real = [&](double Value) { return FloatToStr(Value, locale); };
    TIniBatch batch(Ini);
    batch.Check(Ini->WriteString(SecChartCreate, ChartPrefix + name, name));
    batch.Check(Ini->EraseSection(name));
    const std::pair<const char*, QString> keys[] = {
        {"SourceChartName", StringDynArrToString(ChartsNameAr, QStringLiteral(","))},
        {"ChartInfoStr", name + QLatin1Char('@') + FormulaValue.trimmed() + QLatin1Char('@') +
                             FormulaAngle.trimmed() + QLatin1Char('@')},
        {"ph", AnalogInfo.ph},
        {"ccbm", AnalogInfo.ccbm},
        {"uu", AnalogInfo.uu},
        {"a", real(AnalogInfo.a)},
        {"b", real(AnalogInfo.b)},
        {"skew", real(AnalogInfo.skew)},
        {"min", QString::number(AnalogInfo.min)},
        {"max", QString::number(AnalogInfo.max)},
        {"primary", real(AnalogInfo.primary)},
        {"secondory", real(AnalogInfo.secondory)},
        {"PS", AnalogInfo.PS == TPS::S ? QStringLiteral("1") : QStringLiteral("0")},
        {"ReservChanel", AnalogInfo.ReservChanel ? QStringLiteral("1") : QStringLiteral("0")},
    };
    for (const auto& [key, value] : keys) batch.Check(Ini->WriteString(name, QLatin1String(key), value));
    batch.Commit();
}
