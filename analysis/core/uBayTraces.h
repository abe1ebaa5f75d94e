#pragma once
// The computed traces of a bay: |U1|, |U2|, |3U0|, |I1|, |I2|, |3I0|, the three-phase P and Q and the loop
// impedances |Z| for every sample of the record, shown as charts beside the channels.

#include "uLoops.h"
#include "uSampleStore.h"

#include <QString>

#include <atomic>
#include <functional>
#include <optional>
#include <vector>

enum TTraceKind : int {
    tkU1,
    tkU2,
    tk3U0,
    tkI1,
    tkI2,
    tk3I0,
    tkP,
    tkQ,
    tkZAB,
    tkZBC,
    tkZCA,
    tkZAG,
    tkZBG,
    tkZCG
};
constexpr int TraceKindCount = 14;

// The name kept in the template file: "U1", "U2", "3U0", "I1", "I2", "3I0", "P", "Q", "ZAB" … "ZCG".
QString TraceKey(TTraceKind Kind);
std::optional<TTraceKind> TraceFromKey(const QString& Key);
// What the chart's caption says: "|U1|", "P", "|Z AB|" …
QString TraceCaption(TTraceKind Kind);
// "В", "А", "Вт", "вар", "Ом".
QString TraceUnit(TTraceKind Kind);
// The unit a trace is shown in: the base unit with the decimal prefix that brings its largest value
// LargestAbs into [1, 1000) ("кВ", "МВт", "мОм" …), within the prefixes usual for the quantity. Values
// divided by Divisor are in Unit.
struct TTraceUnit {
    QString Unit;
    double Divisor = 1.0;
};
TTraceUnit TraceUnitFor(TTraceKind Kind, double LargestAbs);

// The chart's channel name: the caption and the bay's name.
QString TraceName(TTraceKind Kind, const QString& Bay);
// The bay has every channel the trace reads.
bool TraceAvailable(const TBay& Bay, TTraceKind Kind);

// The trace's value from the bay's phasors at one sample; nothing when a channel it reads has no value.
std::optional<double> TraceValue(TTraceKind Kind, const TBayPhasors& At, TPhasor K0);

// Every sample of the record for each of Kinds into Out (one buffer per kind, NaN where there is no
// value), on worker threads with Tick on the calling thread as RunParallel calls it; false when Cancel
// was set (Out is then incomplete).
bool ComputeBayTraces(const TBayReader& Reader, const std::vector<TTraceKind>& Kinds, TPhasor K0,
                      std::vector<TColumnBuffer<double>>& Out, const std::function<void()>& Tick = {},
                      const std::atomic<bool>* Cancel = nullptr, int Threads = 0);
