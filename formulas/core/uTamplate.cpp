/*
 * Builds computed charts from formulas and keeps a template file of which analog and digital
 * channels are visible and which computed charts to re-create. CalcNewChart runs the value formula
 * over every sample in chunks (RunSamples), turns out-of-range results into gaps, computes the
 * measurement series, then lets an optional angle formula overwrite the angles; any failure ends
 * as messages rather than an exception. CalckValue resolves S, D and ANGLE names and the built-in
 * functions against a source array, taking the sample index from the program's Tag. Saved charts
 * are re-created one key at a time through BeginSavedCharts and NextSavedChart, with sources
 * looked up by name before each one; reads and writes of the file are skipped when Fits rejects
 * it.
 */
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
// The record the file was written for: the encoding its names were read with.
const QString SecRecord = QStringLiteral("Record");
const QString KeyEncoding = QStringLiteral("Encoding");
// The file's own sections, the bays of fault analysis too: no chart may take one of their names.
const QString OwnSections[] = {SecAView, SecDView, SecChartCreate, SecRecord, QStringLiteral("Bays")};
// A saved chart is listed in ChartCreate under this prefix plus its name, with the name as the
// value; that name is also the chart's own section.
const QString ChartPrefix = QStringLiteral("Chart_");
const QString Caption = QStringLiteral("Ошибка");

// A message with no icon and no caption.
TChartMessage PlainMessage(const QString& Text) {
    return {TChartMessage::miNone, QString(), Text};
}

TChartMessage ErrorBox(const QString& Text) {
    return {TChartMessage::miError, Caption, Text};
}

// Reason, when there is one not told by a box of its own, stands under the text.
TChartMessage ChartNotCreated(const QString& Reason = QString()) {
    QString text = QStringLiteral("График не создан.");
    if (!Reason.isEmpty()) text += QLatin1Char('\n') + Reason;
    return {TChartMessage::miWarning, Caption, text};
}

// ---- Evaluation over the samples ----

constexpr std::size_t Chunk = 8192;
// The largest size_t, so every real sample index compares below it.
constexpr std::size_t NoFailure = std::numeric_limits<std::size_t>::max();

// Error is the exception of the lowest failing sample; Cancelled is set once any chunk saw the
// cancel request.
struct TLoopResult {
    // Samples evaluated before the first failure in sample order; all when none failed.
    std::size_t Points = 0;
    std::exception_ptr Error;
    bool Cancelled = false;
};

// A null Cancel pointer means the run can never be stopped from outside.
bool CancelRequested(const TEvalControl& Control) {
    return Control.Cancel && Control.Cancel->load(std::memory_order_relaxed);
}

// Runs Calculate once per sample in [0, Count), in chunks on worker threads, each with a program object of
// its own whose tag is the sample index, and keeps each result with Store(i, v). It ends as one run over
// the samples in order would: at the first failing sample, with every sample before it stored.
template <typename F>
TLoopResult RunSamples(TFormulaProgram& Calculate, std::size_t Count, const TEvalControl& Control,
                       F&& Store) {
    // Rounds up: Count 20000 gives 3 chunks (8192, 8192, 3616 samples); Count 0 gives none, and
    // the result then has 0 points.
    const std::size_t chunks = (Count + Chunk - 1) / Chunk;
    struct TChunk {
        std::size_t FailAt = NoFailure;
        std::exception_ptr Error;
    };
    // Each slot is written only by the worker of its own chunk, so the slots need no lock.
    std::vector<TChunk> results(chunks);
    // The lowest failing index any worker has seen so far; work past it would be dropped anyway.
    std::atomic<std::size_t> firstFail{NoFailure};
    std::atomic<bool> cancelled{false};
    auto work = [&](std::size_t c) {
        const std::size_t from = c * Chunk, to = std::min(Count, from + Chunk);
        // A chunk that starts after a known failure, or after a cancel, is skipped whole.
        if (from > firstFail.load(std::memory_order_relaxed) || cancelled.load(std::memory_order_relaxed))
            return;
        // Each chunk runs its own copy, so one worker's Tag and run state never reach another's.
        const std::unique_ptr<TFormulaProgram> program = Calculate.Clone();
        std::size_t i = from;
        for (; i < to; ++i) {
            // Every 1024th sample; since Chunk is a multiple of 1024, each chunk also checks at
            // its first sample.
            if ((i & 1023) == 0) {
                if (CancelRequested(Control)) {
                    // A cancelled chunk returns without adding its samples to Done.
                    cancelled.store(true);
                    return;
                }
                // Another chunk failed earlier in sample order, so the rest of this one is not
                // needed; the samples already stored stay.
                if (i > firstFail.load(std::memory_order_relaxed)) break;
            }
            // CalckValue reads the sample index from Tag; the caller keeps Count within INT_MAX so
            // the cast is exact.
            program->Tag = static_cast<int>(i);
            double v;
            try {
                v = program->RunReal();
            } catch (...) {
                // Only the chunk's first failure is kept, since the loop breaks right after it.
                // The loop only ever lowers firstFail: it stops once the seen value is not above
                // i.
                results[c] = {i, std::current_exception()};
                std::size_t seen = firstFail.load();
                while (i < seen && !firstFail.compare_exchange_weak(seen, i)) {
                }
                break;
            }
            Store(i, v);
        }
        // i is the index the loop stopped at, so a failing sample is not counted as done.
        if (Control.Done) Control.Done->fetch_add(i - from, std::memory_order_relaxed);
    };
    // One chunk, or one thread: chunks run in order and stop at the first failure or cancel,
    // exactly as a single run over the samples would.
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
    // Chunks cover rising ranges and each keeps only its first failure, so the first chunk with an
    // error holds the lowest failing sample. Example: Count 20000 and a failure at sample 9000
    // give Points 9000, with samples 0 to 8999 stored.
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
    // The numbered names use consecutive codes so CalckValue can tell the groups apart with three
    // comparisons and take the source from the offset.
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

// Upper is the upper-cased name. "S3" gives 2, "ANGLE5" gives 14, "SQRT" gives 15 and "ANGLE_ZF"
// gives 21; "S6" or "S12" fall through to ncUnknown, and "SQRT" never matches the S prefix because
// its length is not 2.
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
    // 7 is the number of entries in names, in the order of the codes from ncSqrt on.
    for (int n = 0; n < 7; ++n)
        if (Upper == names[n]) return ncSqrt + n;
    return ncUnknown;
}

// EFormulaBox is caught in CalcNewChart and shown as an error box of its own, followed by the
// plain not-created warning.
[[noreturn]] void Box(const QString& Text) {
    throw EFormulaBox(Text);
}

// k is zero-based; the message counts sources from 1.
const TSourceChart& Slot(const TAChartAr& AChartAr, std::size_t k) {
    if (k >= AChartAr.size() || !AChartAr[k])
        throw Exception(QStringLiteral("Исходный график %1 не задан.").arg(k + 1));
    return *AChartAr[k];
}

std::size_t Point(const TSourceChart& Source, std::int64_t j) {
    // The negative test comes first, so the unsigned cast only sees indices of zero or more.
    if (j < 0 || static_cast<std::uint64_t>(j) >= Source.Count())
        throw Exception(QStringLiteral("Точка %1 вне графика.").arg(j));
    return static_cast<std::size_t>(j);
}

// True for no arguments at all.
bool AllNumeric(TFormulaArgs Args) {
    for (const TVariant& a : Args)
        if (!a.IsNumeric()) return false;
    return true;
}

// Ia + K·(Ia + Ib + Ic)/3 from V1 … V8 (moduli and angles of the three currents, real and imaginary K).
TCmplxValue LoopCurrent(const double* V) {
    // V[0] is not read here: it belongs to the caller's own formula.
    const TCmplxValue Ia = TCmplxValue::CreateByMA(V[1], V[2]);
    const TCmplxValue Ib = TCmplxValue::CreateByMA(V[3], V[4]);
    const TCmplxValue Ic = TCmplxValue::CreateByMA(V[5], V[6]);
    const TCmplxValue K = TCmplxValue::CreateByRI(V[7], V[8]);
    // L starts again from Ia's values, to become the sum of the three currents.
    TCmplxValue L = TCmplxValue::CreateByMA(V[1], V[2]);
    L.PlusValue(Ib);
    L.PlusValue(Ic);
    if (L.Modul == 0 || K.Modul == 0) {
        // A zero factor has no angle; the product is zero, not a sum with the no-value marker.
        L = TCmplxValue::CreateByRI(0, 0);
    } else {
        // K times the sum, divided by 3, in polar form: moduli multiplied, angles added.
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

void CheckIni(const TIniFile* Ini) {
    if (!Ini) throw Exception(QStringLiteral("Ini file not assigned"));
}

// The names of "key=value" lines: the text before the first "=" (none: empty), trimmed.
QSet<QString> LineNames(const QStringList& Lines) {
    // Example: " Ua =1" gives "Ua".
    QSet<QString> names;
    for (const QString& line : Lines) names.insert(TextBefore(line, QLatin1Char('=')).trimmed());
    return names;
}

// The keys of a section, trimmed: a name may hold "=" itself, so keys are taken as keys, not from lines.
QSet<QString> KeyNames(const TIniFile* Ini, const QString& Section) {
    QSet<QString> names;
    for (const QString& key : Ini->ReadSection(Section)) names.insert(key.trimmed());
    return names;
}

// Every view not named is hidden; both the set's names and the view ids are compared trimmed.
void ShowView(const QSet<QString>& Names, TAnalogViewList* AFrameList) {
    AFrameList->BeginUpdate();
    for (int i = 0; i < AFrameList->Count(); ++i)
        AFrameList->SetVisible(i, Names.contains(AFrameList->Info(i).ch_id.trimmed()));
    AFrameList->EndUpdate();
}

void ShowView(const QSet<QString>& Names, TDigitalViewList* DFrameList) {
    DFrameList->BeginUpdate();
    for (int i = 0; i < DFrameList->Count(); ++i)
        DFrameList->SetVisible(i, Names.contains(DFrameList->Name(i).trimmed()));
    DFrameList->EndUpdate();
}

} // namespace

// An empty result means the name is acceptable. The own-section test uses the trimmed name without
// case, so " aview " is taken too; '@' and ',' are looked for in the untrimmed name.
QString ChartNameProblem(const QString& Name) {
    const QString name = Name.trimmed();
    if (name.isEmpty()) return QStringLiteral("Имя графика не может быть пустым.");
    // The chart's section would replace one of the file's own.
    for (const QString& own : OwnSections)
        if (name.compare(own, Qt::CaseInsensitive) == 0)
            return QStringLiteral("Имя графика \"%1\" занято файлом шаблона; задайте другое имя.").arg(Name);
    // '@' ends the name in ChartInfoStr, ',' in the SourceChartName of a chart built on this one.
    if (Name.contains(QLatin1Char('@')) || Name.contains(QLatin1Char(',')))
        return QStringLiteral("Имя графика не может содержать символы \"@\" и \",\".");
    return QString();
}

// ---- Building a computed chart ----

bool TTamplate::CreateNewChart(const TAnalog& Analog, TFormulaProgram& Calculate, const QString& FormulaValue,
                               const QString& FormulaAngle, TXValues XValues, const TAddNewCht& AddNewCht,
                               const TShowMessage& ShowMessage, const TEvalControl& Control) {
    // A missing or failing add-chart callable throws before any evaluation.
    TNewChartView* view = AddNewCht ? AddNewCht(Analog) : nullptr;
    if (!view) throw Exception(QStringLiteral("Ошибка создания нового графика"));
    std::vector<TChartMessage> messages;
    const bool created =
        CalcNewChart(view->Data, Analog, Calculate, FormulaValue, FormulaAngle, XValues, messages, Control);
    for (const TChartMessage& m : messages)
        if (ShowMessage) ShowMessage(m);
    // Finish comes after every message, because the view's owner may destroy the view on it, as
    // TStoreViews does for a chart not created.
    view->Finish(created);
    return created;
}

bool TTamplate::CalcNewChart(TComputedChart& Chart, const TAnalog& Analog, TFormulaProgram& Calculate,
                             const QString& FormulaValue, const QString& FormulaAngle, TXValues XValues,
                             std::vector<TChartMessage>& Messages, const TEvalControl& Control) {
    std::exception_ptr failure;
    try {
        const std::size_t n = XValues.Count;
        // The sample index travels in the program's int Tag, so more samples could not be
        // addressed.
        if (n > static_cast<std::size_t>(INT_MAX))
            throw Exception(QStringLiteral("Слишком много точек для расчёта графика."));
        // D, ANGLE, LEFT and RIGHT pass this to the lazy series of the sources, so a stop also
        // reaches them.
        Calculate.Cancel = Control.Cancel;
        // What the chart may cost is known before it is computed: a run's instructions times the samples.
        std::uint64_t operations = 0;
        // The count adds up over both formulas, so the limit applies to the value and angle runs
        // together.
        const auto spend = [&] {
            operations += static_cast<std::uint64_t>(Calculate.Size()) * n;
            if (operations > MaxChartOperations)
                throw EFormulaLimit(
                    QStringLiteral("Формула слишком сложна для %1 отсчётов осцилограммы: расчёт "
                                   "графика занял бы %2 млн операций, допускается не более %3 "
                                   "млн.")
                        .arg(n)
                        .arg(operations / 1000000)
                        .arg(MaxChartOperations / 1000000));
        };

        // Size is taken after the formula is set, so each formula is charged by its own length.
        Calculate.SetFormula(FormulaValue);
        spend();
        TLoopResult r;
        {
            // The evaluation buffers live in this block and are released before the measurement
            // series are computed.
            std::vector<double> values(n);
            std::vector<std::uint8_t> gap(n);
            const double lo = Analog.min, hi = Analog.max;
            r = RunSamples(Calculate, n, Control, [&](std::size_t i, double v) {
                // A result outside [min, max] is stored as 0 and marked as a gap. Example: min
                // -100, max 100 and v 150 store 0 with a gap.
                const bool in = v >= lo && v <= hi; // NaN is out of range
                values[i] = in ? v : 0.0;
                gap[i] = !in;
            });
            // A cancelled run leaves Chart as it was and reports nothing.
            if (r.Cancelled) return false;
            std::vector<std::uint32_t> gapRows;
            // Only gaps among the evaluated points are kept, and the column holds just those
            // points.
            for (std::size_t i = 0; i < r.Points; ++i)
                if (gap[i]) gapRows.push_back(static_cast<std::uint32_t>(i));
            Chart.Points = r.Points;
            Chart.Column = TAnalogColumn(1.0, 0.0, Analog.min, Analog.max);
            Chart.Column.AssignValues(values.data(), r.Points);
            Chart.Column.SetGaps(gapRows);
        }
        // The error is raised only after the column holds every point before the failing one, so
        // Chart.Points shows how far the run got.
        if (r.Error) std::rethrow_exception(r.Error);

        // The series cover the whole column; the predicate lets a cancel stop them part way.
        ComputeMeasureSeries(
            XValues.TimeUs, Chart.Frequency, {{&Chart.Column, &Chart.Measure}}, mkCurrent1 | mkAngle,
            [&] { return !CancelRequested(Control); }, Control.Threads);
        if (CancelRequested(Control)) return false;
        // AfterLoad is set only here; until then TStoreViews gives no source for this chart.
        Chart.AfterLoad = true;

        // The same program is reused with the angle formula; an empty one keeps the measured
        // angles.
        if (!FormulaAngle.isEmpty()) {
            Calculate.SetFormula(FormulaAngle);
            spend();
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
    } catch (...) {
        failure = std::current_exception();
    }
    // A run stopped from outside failed only because it was stopped: nothing to tell.
    if (CancelRequested(Control)) return false;
    // Formula boxes, the operation limit and lack of memory get an error box before the warning;
    // any other Exception has its text placed under the warning, and an unknown exception gives
    // the bare warning. The specific handlers stand before Exception.
    QString reason;
    try {
        std::rethrow_exception(failure);
    } catch (const EFormulaBox& e) {
        Messages.push_back(ErrorBox(e.Text()));
    } catch (const EFormulaLimit& e) {
        Messages.push_back(ErrorBox(e.Message()));
    } catch (const std::bad_alloc&) {
        Messages.push_back(ErrorBox(QStringLiteral("Недостаточно памяти для расчёта графика.")));
    } catch (const Exception& e) {
        // The interpreter's own reason (a syntax error and where, an unknown name, a division by zero).
        reason = e.Message();
    } catch (...) {
    }
    // Every failure that was not a cancel ends with this warning.
    Messages.push_back(ChartNotCreated(reason));
    return false;
}

// The sample times and count come from source 1, and names in the formulas resolve against
// Sources.
bool TTamplate::CalcNewChart(TComputedChart& Chart, const TAnalog& Analog, const TAChartAr& Sources,
                             const QString& FormulaValue, const QString& FormulaAngle,
                             std::vector<TChartMessage>& Messages, const TEvalControl& Control) {
    // The sample times come from source 1: without it there is nothing to compute over.
    if (Sources.empty() || !Sources[0]) {
        Messages.push_back(ChartNotCreated());
        return false;
    }
    TFormulaProgram calculate;
    calculate.OnGetValue = [&Sources](TFormulaProgram* Sender, const TIdentifier& Identifier, TVariant& Value,
                                      TFormulaArgs Args, bool& Done) {
        CalckValue(Sources, Sender, Identifier, Value, Args, Done);
    };
    return CalcNewChart(Chart, Analog, calculate, FormulaValue, FormulaAngle,
                        {Sources[0]->Time(), Sources[0]->Count()}, Messages, Control);
}

// An is the next channel number after Count views: Count 12 gives 13. Unit, limits and PS come
// from source 1, and the scaling is the identity.
TAnalog NewChartInfo(const TAnalog& Source1, int Count, const QString& Name) {
    TAnalog analog;
    analog.An = static_cast<std::uint32_t>(Count + 1);
    analog.ch_id = Name;
    analog.uu = Source1.uu;
    analog.a = 1;
    analog.b = 0;
    analog.skew = 0;
    analog.min = Source1.min;
    analog.max = Source1.max;
    analog.primary = 1;
    analog.secondory = 1;
    analog.PS = Source1.PS;
    analog.ReservChanel = false;
    return analog;
}

// ---- Name resolution ----

void TTamplate::CalckValue(const TAChartAr& AChartAr, TFormulaProgram* Sender, const TIdentifier& Identifier,
                           TVariant& Value, TFormulaArgs Args, bool& Done) {
    // A negative Code means the name was not resolved yet. Every thread computes the same code for
    // the same text, so relaxed order is enough.
    int code = Identifier.Code.load(std::memory_order_relaxed);
    if (code < 0) {
        code = NameCode(Identifier.Text.toUpper());
        Identifier.Code.store(code, std::memory_order_relaxed);
    }
    if (!Sender) throw Exception(QStringLiteral("Sender not assigned"));
    // Tag holds the index of the sample being evaluated.
    const std::int64_t i = Sender->Tag;

    // Codes 0 to 4 are S1 to S5, and the next two tests take 5 to 9 and 10 to 14, so each test
    // only needs the upper bound.
    if (code <= ncS1 + 4) {
        const TSourceChart& s = Slot(AChartAr, static_cast<std::size_t>(code - ncS1));
        Value = TVariant::Real(s.Value(Point(s, i)));
        Done = true;
        return;
    }
    if (code <= ncD1 + 4) {
        const TSourceChart& s = Slot(AChartAr, static_cast<std::size_t>(code - ncD1));
        // The first read of a source's series may compute it, and raises EAbort when the program's
        // Cancel is set meanwhile.
        Value = TVariant::Real(s.Current1(Sender->Cancel)[Point(s, i)]);
        Done = true;
        return;
    }
    if (code <= ncAngle1 + 4) {
        const TSourceChart& s = Slot(AChartAr, static_cast<std::size_t>(code - ncAngle1));
        Value = TVariant::Real(s.Angle(Sender->Cancel)[Point(s, i)]);
        Done = true;
        return;
    }
    switch (code) {
    case ncSqrt: {
        if (Args.size() != 1 || !Args[0].IsNumeric())
            Box(QStringLiteral("Функция Sqrt может принимать только одно значение."));
        const double x = Args[0].AsReal();
        // A NaN argument fails this test and yields NaN.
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
        // Example with source 1 of 100 samples: at i = 3, LEFT("S2", 5) gives j = -2 and reads
        // point 0; at i = 98, RIGHT("D1", 5) gives j = 103 and reads point 99. The clamp uses
        // source 1's count, so a shorter named source can still raise the out-of-chart error.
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
        // Inside the range j is rounded to a point index; a value that gives no index raises the
        // offset error.
        if (!index) index = RoundHalfEven(j);
        if (!index) throw Exception(QStringLiteral("Недопустимое смещение точки."));
        // The digit picks the source: "S2" reads slot 1.
        const TSourceChart& s = Slot(AChartAr, static_cast<std::size_t>(name[1].unicode() - '1'));
        const std::size_t p = Point(s, *index);
        // S reads the sample value, D the first-harmonic series.
        Value = TVariant::Real(name[0] == QLatin1Char('S') ? s.Value(p) : s.Current1(Sender->Cancel)[p]);
        Done = true;
        return;
    }
    case ncDivNotNull: {
        if (Args.size() != 4 || !AllNumeric(Args))
            Box(QStringLiteral("Функция DivNotNull может принимать только четыре значения."));
        const double x = Args[0].AsReal(), y = Args[1].AsReal(), k = Args[2].AsReal();
        // A divisor below the limit returns the fourth argument as given: DivNotNull(10, 0.001,
        // 0.01, 0) gives 0, DivNotNull(10, 2, 0.01, 0) gives 5. With a limit of 0 or less, a
        // divisor of 0 passes the test and raises the division error.
        Value = y < k ? Args[3] : TVariant::Real(DivideChecked(x, y));
        Done = true;
        return;
    }
    case ncZF: {
        // A wrong count or a non-numeric argument returns without Done, leaving the name
        // unresolved by this handler.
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
        // NaN whenever the loop current has no angle or AngleTo360 gives NoValue; otherwise v[0]
        // minus the loop current's angle, brought into range by AngleTo360.
        double angle = std::numeric_limits<double>::quiet_NaN();
        if (L.Angle() != TCmplxValue::NoValue) {
            const double a = TCmplxValue::AngleTo360(v[0] - L.Angle());
            if (a != TCmplxValue::NoValue) angle = a;
        }
        Value = TVariant::Real(angle);
        Done = true;
        return;
    }
    // Unknown names are left without Done.
    default:
        return;
    }
}

// Resolves against the object's own source array, as the last PrepareSavedChart filled it.
void TTamplate::InpGetValue(TFormulaProgram* Sender, const TIdentifier& Identifier, TVariant& Value,
                            TFormulaArgs Args, bool& Done) {
    CalckValue(fAChartAr, Sender, Identifier, Value, Args, Done);
}

// ---- The template object ----

QString TamplateFileName(const QString& FileName) {
    // The name is kept only for an existing file with the exact suffix "cve"; any other name gets
    // ".cve" appended, so "rec.cfg" becomes "rec.cfg.cve".
    const QFileInfo info(FileName);
    return info.isFile() && info.suffix() == QLatin1String("cve") ? FileName
                                                                  : FileName + QStringLiteral(".cve");
}

TTamplate::TTamplate(const QString& FileName, std::optional<TEncoding> Encoding)
    : fFileName(FileName), fEncoding(Encoding) {
    // An empty name throws before the file is opened; Inp then resolves names through this
    // object's source array.
    if (FileName.isEmpty()) throw Exception(QStringLiteral("FileName is impty"));
    fIni = std::make_unique<TIniFile>(TamplateFileName(FileName), true);
    Inp.OnGetValue = [this](TFormulaProgram* Sender, const TIdentifier& Identifier, TVariant& Value,
                            TFormulaArgs Args,
                            bool& Done) { InpGetValue(Sender, Identifier, Value, Args, Done); };
}

TTamplate::~TTamplate() = default;

QString TTamplate::ForeignEncoding(const TIniFile* Ini) const {
    // An empty result means the file may be applied and written. Without an encoding of its own
    // the object treats every file as fitting; a written text that is not a known encoding counts
    // as foreign and is returned as written.
    if (!fEncoding || !Ini) return QString();
    const QString written = Ini->ReadString(SecRecord, KeyEncoding, QString()).trimmed();
    TEncoding encoding;
    // A file without the key was written before it existed: it is read as it always was.
    if (written.isEmpty() || (EncodingFromText(written, encoding, true) && encoding == *fEncoding))
        return QString();
    return written;
}

// Empty when the template can be applied, so a caller shows nothing.
QString TTamplate::ForeignEncodingHint() const {
    const QString written = ForeignEncoding();
    if (written.isEmpty()) return QString();
    return QStringLiteral("Шаблон «%1» записан для кодировки %2: он не применён и не изменяется. Откройте "
                          "осцилограмму в этой кодировке, чтобы применить его.")
        .arg(QFileInfo(fIni->FileName()).fileName(), written);
}

void TTamplate::Show(const TChartMessage& Message) {
    // Without a handler the message is dropped.
    if (OnMessage) OnMessage(Message);
}

// ---- Re-creating saved charts ----

void TTamplate::ApplyToRecord() {
    // Visibility first, then the charts; NextSavedChart applies the analog visibility again after
    // each new view is added.
    LoadAnalogChanelView();
    LoadDiscretChanelView();
    CreateSavedChart();
}

void TTamplate::CreateSavedChart() {
    CreateSavedChart(fIni.get());
}

void TTamplate::CreateSavedChart(TIniFile* Ini) {
    BeginSavedCharts(Ini);
    // A false NextSavedChart either skips one chart, its reason already shown, or ends the loop
    // after a template error.
    while (SavedChartsLeft()) {
        TSavedChartJob job;
        if (NextSavedChart(job))
            ComputeNow(*job.View, job.Chart.AnalogInfo, job.Sources, job.Chart.FormulaValue,
                       job.Chart.FormulaAngle);
    }
}

void TTamplate::CreateSavedChart(const QStringList& ChartsNameAr, const TAnalog& AnalogInfo,
                                 const QString& FormulaValue, const QString& FormulaAngle) {
    // A false result has already told the reason; no view is made then.
    if (!PrepareSavedChart(ChartsNameAr)) return;
    TNewChartView* view = fAddNewCht ? fAddNewCht(AnalogInfo) : nullptr;
    if (!view) throw Exception(QStringLiteral("Ошибка создания нового графика"));
    ComputeNow(*view, AnalogInfo, fAChartAr, FormulaValue, FormulaAngle);
}

// Messages are shown before Finish, as in CreateNewChart.
bool TTamplate::ComputeNow(TNewChartView& View, const TAnalog& Analog, const TAChartAr& Sources,
                           const QString& FormulaValue, const QString& FormulaAngle) {
    std::vector<TChartMessage> messages;
    const bool created =
        CalcNewChart(View.Data, Analog, Sources, FormulaValue, FormulaAngle, messages, Control);
    for (const TChartMessage& m : messages) Show(m);
    View.Finish(created);
    return created;
}

void TTamplate::BeginSavedCharts(TIniFile* Ini) {
    // The state is reset first, so a missing section or a file that does not fit leaves no jobs
    // from an earlier pass.
    fSavedLines.clear();
    fSavedNext = 0;
    fSavedIni = Ini;
    if (!Ini || !Ini->SectionExists(SecChartCreate) || !Fits(Ini)) return;
    const QStringList keys = Ini->ReadSection(SecChartCreate);
    if (keys.size() > MaxSavedCharts)
        Show(PlainMessage(QStringLiteral("В файле шаблона %1 графиков; восстанавливаются только первые %2.")
                              .arg(keys.size())
                              .arg(MaxSavedCharts)));
    // Each job keeps its ChartCreate key and the section that key names, in the order the file
    // lists them.
    for (const QString& key : keys.mid(0, MaxSavedCharts))
        fSavedLines.append({key, Ini->ReadString(SecChartCreate, key, QString())});
}

bool TTamplate::NextSavedChart(TSavedChartJob& Job) {
    if (!SavedChartsLeft()) return false;
    // The position moves on before reading, so a chart that fails is not tried again.
    const auto [key, section] = fSavedLines[fSavedNext++];
    try {
        if (!ReadSavedChart(fSavedIni, key, section, Job.Chart) || !PrepareSavedChart(Job.Chart.ChartsNameAr))
            return false;
        // The job keeps its own copy, because the next PrepareSavedChart replaces fAChartAr.
        Job.Sources = fAChartAr;
        Job.View = fAddNewCht ? fAddNewCht(Job.Chart.AnalogInfo) : nullptr;
        if (!Job.View) throw Exception(QStringLiteral("Ошибка создания нового графика"));
        // The saved visibility covers the computed charts too.
        LoadAnalogChanelView();
        return true;
    } catch (const Exception& e) {
        // An error of the template's own ends the re-creation, as it ends the loop that raised it.
        Show(ErrorBox(e.Message()));
        // Moving to the end makes SavedChartsLeft false.
        fSavedNext = fSavedLines.size();
        // A view already added is finished as not created, so its owner can drop it.
        if (Job.View) Job.View->Finish(false);
        Job.View = nullptr;
        return false;
    }
}

bool TTamplate::ReadSavedChart(TIniFile* Ini, const QString& Key, const QString& Section,
                               TSavedChart& Chart) {
    CheckIni(Ini);
    // SourceChartName is read only when the section exists, and ChartInfoStr only when there are
    // sources; any missing piece gives the plain not-created message.
    const QString sources = Ini->SectionExists(Section)
                                ? Ini->ReadString(Section, QStringLiteral("SourceChartName"), QString())
                                : QString();
    const QString info =
        sources.isEmpty() ? QString() : Ini->ReadString(Section, QStringLiteral("ChartInfoStr"), QString());
    if (Section.isEmpty() || info.isEmpty()) {
        Show(PlainMessage(QStringLiteral("График ") + Key + QStringLiteral(" не создан")));
        return false;
    }
    // ChartInfoStr is name@value@angle@, so "U0@S1+S2@@" splits into "U0", "S1+S2", "" and "";
    // padding to three parts lets shorter texts read as empty formulas.
    QStringList parts = info.split(QLatin1Char('@'));
    while (parts.size() < 3) parts.append(QString());
    // A chart that could not be saved again would make every later save of the record's visibility fail.
    if (const QString problem = ChartNameProblem(parts[0]); !problem.isEmpty()) {
        Show(PlainMessage(QStringLiteral("График ") + Key + QStringLiteral(" не создан") + QLatin1Char('\n') +
                          problem));
        return false;
    }
    Chart.Key = Key;
    // Empty entries are kept: "U1,,I1" leaves slot 2 empty, which PrepareSavedChart skips.
    Chart.ChartsNameAr = sources.split(QLatin1Char(','));
    Chart.FormulaValue = parts[1].trimmed();
    Chart.FormulaAngle = parts[2].trimmed();
    TAnalog& a = Chart.AnalogInfo;
    // The chart gets the next channel number after the current views; the name keeps its blanks
    // while the formulas are trimmed.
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
    // Only 1 reads as S; any other value, the default included, reads as P.
    a.PS = Ini->ReadInteger(Section, QStringLiteral("PS"), 0) == 1 ? TPS::S : TPS::P;
    a.ReservChanel = Ini->ReadInteger(Section, QStringLiteral("ReservChanel"), 0) != 0;
    return true;
}

bool TTamplate::PrepareSavedChart(const QStringList& ChartsNameAr) {
    // A split of an empty text gives one empty name, so the throw below fires only for an empty
    // list; a list of empty names passes with every slot null, and CalcNewChart then finds no
    // source 1 and warns.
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
        // Source may give nullptr, for a computed chart not yet evaluated; the slot stays empty
        // and Slot raises its error when a formula reads it.
        fAChartAr[static_cast<std::size_t>(k)] = fAFrameList->Source(view);
    }
    if (fAChartAr.empty()) throw Exception(QStringLiteral("Массив исходных графиков не заполнен"));
    return true;
}

int TTamplate::FindChart(const QString& ChartName) const {
    if (!fAFrameList) throw Exception(QStringLiteral("AFrameList not Assigned"));
    if (ChartName.isEmpty()) throw Exception(QStringLiteral("ChartName is empty"));
    return FindChart(*fAFrameList, ChartName);
}

// An exact match wins over a trimmed one; within each pass the first view in order wins.
int TTamplate::FindChart(const TAnalogViewList& Views, const QString& Name) {
    const int count = Views.Count();
    for (int i = 0; i < count; ++i)
        if (Views.Info(i).ch_id == Name) return i;
    const QString trimmed = Name.trimmed();
    for (int i = 0; i < count; ++i)
        if (Views.Info(i).ch_id.trimmed() == trimmed) return i;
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
    // Without the section, or for a file that does not fit, the views keep their current
    // visibility.
    if (!Ini->SectionExists(SecAView) || !Fits(Ini)) return;
    ShowView(KeyNames(Ini, SecAView), AFrameList);
}

void TTamplate::LoadAnalogChanelView(const QStringList& VisebleList, TAnalogViewList* AFrameList) {
    if (!AFrameList) throw Exception(QStringLiteral("Frame list not assigned"));
    // The lines are "name=value" texts; only the names count.
    ShowView(LineNames(VisebleList), AFrameList);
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

void TTamplate::WriteView(TIniFile* Ini, const QString& Section, const QStringList& Names) {
    CheckIni(Ini);
    TIniBatch batch(Ini);
    // A file written for another encoding keeps its names as they were.
    if (!Fits(Ini)) return;
    // The section is erased and written again, so names hidden since the last save drop out. Names
    // equal once trimmed become one key.
    batch.Check(Ini->EraseSection(Section));
    // Names are matched without the blanks around them, so they are kept without them, as they always
    // were; a name of blanks alone is kept as one blank, which the file can hold.
    for (const QString& name : Names) {
        const QString key = name.trimmed();
        batch.Check(
            Ini->WriteString(Section, key.isEmpty() ? QStringLiteral(" ") : key, QStringLiteral("1")));
    }
    // No visible channel is a choice too: the section stays, empty, or the record would open with every
    // channel shown. A key written and deleted again leaves it.
    if (Names.isEmpty()) {
        batch.Check(Ini->WriteString(Section, QStringLiteral("1"), QStringLiteral("1")));
        batch.Check(Ini->DeleteKey(Section, QStringLiteral("1")));
    }
    // The encoding is recorded so ForeignEncoding later knows which encoding the file was written
    // for.
    if (fEncoding) batch.Check(Ini->WriteString(SecRecord, KeyEncoding, EncodingText(*fEncoding)));
    batch.Commit();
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
    if (!Ini->SectionExists(SecDView) || !Fits(Ini)) return;
    ShowView(KeyNames(Ini, SecDView), DFrameList);
}

void TTamplate::LoadDiscretChanelView(const QStringList& VisebleList, TDigitalViewList* DFrameList) {
    if (!DFrameList) throw Exception(QStringLiteral("Frame list not assigned"));
    ShowView(LineNames(VisebleList), DFrameList);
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
    if (const QString problem = ChartNameProblem(AnalogInfo.ch_id); !problem.isEmpty())
        throw Exception(problem);
    // ChartInfoStr is split on '@' when read back, so a '@' in a formula would move the angle
    // formula's place.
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
    // Every check comes before any write, and a file written for another encoding throws before
    // anything is changed.
    CheckCreateChart(AnalogInfo, FormulaValue, FormulaAngle);
    const QString name = AnalogInfo.ch_id;
    const QLocale locale;
    auto real = [&](double Value) { return FloatToStr(Value, locale); };
    TIniBatch batch(Ini);
    if (const QString written = ForeignEncoding(Ini); !written.isEmpty())
        throw Exception(
            QStringLiteral("График не сохранён в файле шаблона: шаблон записан для кодировки %1. "
                           "Откройте осцилограмму в этой кодировке, чтобы сохранять в нём графики.")
                .arg(written));
    // The chart's section carries the untrimmed name, and erasing it first drops keys of an
    // earlier save of the same chart.
    batch.Check(Ini->WriteString(SecChartCreate, ChartPrefix + name, name));
    batch.Check(Ini->EraseSection(name));
    // The trailing '@' makes the read-back text split into four parts. Floats are written in the
    // default locale, limits as integers.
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
    if (fEncoding) batch.Check(Ini->WriteString(SecRecord, KeyEncoding, EncodingText(*fEncoding)));
    batch.Commit();
}
