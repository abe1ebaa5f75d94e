#pragma once
// The formula language: a small Pascal-like program ("begin result := F; end;") compiled once to a stack
// code and run once per sample. It knows no names of its own: every name goes to the unknown-name event,
// which either gives a value or leaves the name unknown, and then the run fails.

#include "uGlobal.h"

#include <QString>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <span>
#include <vector>

class TFormulaProgram;

// A value of the language: a number (integral or real) or a string. Trivially copied: a string value
// points to text kept by the program (its literals, or texts kept for the current run).
class TVariant {
public:
    enum TKind : std::uint8_t { vkEmpty, vkInteger, vkReal, vkString };

    TVariant() = default;
    static TVariant Integer(std::int64_t Value) {
        TVariant v;
        v.fKind = vkInteger;
        v.fInteger = Value;
        return v;
    }
    static TVariant Real(double Value) {
        TVariant v;
        v.fKind = vkReal;
        v.fReal = Value;
        return v;
    }
    // Text must outlive the value (see TFormulaProgram::Keep).
    static TVariant String(const QString* Text) {
        TVariant v;
        v.fKind = vkString;
        v.fString = Text;
        return v;
    }

    TKind Kind() const { return fKind; }
    bool IsEmpty() const { return fKind == vkEmpty; }
    bool IsNumeric() const { return fKind == vkInteger || fKind == vkReal; }
    bool IsString() const { return fKind == vkString; }
    // Numbers only.
    double AsReal() const { return fKind == vkInteger ? static_cast<double>(fInteger) : fReal; }
    std::int64_t AsInteger() const { return fInteger; }
    // Strings only.
    const QString& AsString() const { return *fString; }

private:
    TKind fKind = vkEmpty;
    union {
        std::int64_t fInteger = 0;
        double fReal;
        const QString* fString;
    };
};

// The evaluated arguments of one name, in order; empty for a plain name.
using TFormulaArgs = std::span<const TVariant>;

// One name as written at one place of a formula. A handler may keep in Code what it made of the name:
// the same text always gets the same answer, so a table is searched once per place, not once per run.
struct TIdentifier {
    explicit TIdentifier(QString AText) : Text(std::move(AText)) {}
    QString Text;
    mutable std::atomic<int> Code{-1};
    operator const QString&() const { return Text; }
};

// The unknown-name event: Value and Done (preset to false) are set by a handler that knows the name.
using TGetValueEvent = std::function<void(TFormulaProgram* Sender, const TIdentifier& Identifier,
                                          TVariant& Value, TFormulaArgs Args, bool& Done)>;

// An error of the interpreter itself: a syntax error, an unknown name, a wrong operand, a division by zero,
// a result that is no number.
class EFormulaError : public Exception {
public:
    using Exception::Exception;
};

// A formula beyond what the interpreter takes (too long, nested too deeply); its text is for the user.
class EFormulaLimit : public EFormulaError {
public:
    using EFormulaError::EFormulaError;
};

// A box for the user raised from inside an event: the run ends and whoever started it shows the text
// (the handler's "box, then silent abort").
class EFormulaBox : public EAbort {
public:
    explicit EFormulaBox(QString Text) : fText(std::move(Text)) {}
    const QString& Text() const { return fText; }

private:
    QString fText;
};

// Bounds that keep any text a user or a file gives within time and memory.
constexpr int MaxFormulaDepth = 256;
constexpr qsizetype MaxFormulaLength = 65536;
// Instructions one computed chart may execute over all its samples (value and angle formula together):
// seconds of work (about six on one core of 2.6 GHz), whatever a template file asks for.
constexpr std::uint64_t MaxChartOperations = 1'000'000'000;

// The interpreter program object: a compiled text, run any number of times.
class TFormulaProgram {
public:
    TFormulaProgram() = default;
    TFormulaProgram(const TFormulaProgram&) = delete;
    TFormulaProgram& operator=(const TFormulaProgram&) = delete;

    // The per-run context of the caller (the sample index); the event reads it from its Sender.
    int Tag = 0;
    TGetValueEvent OnGetValue;
    // Set when the evaluation is to stop: work an event starts for a run (a series computed on first use)
    // looks at it.
    const std::atomic<bool>* Cancel = nullptr;

    // Compiles Text; raises EFormulaError on a syntax error (EFormulaLimit beyond the bounds). On failure
    // the program keeps no code and every run fails.
    void SetSource(const QString& Text);
    // SetSource of the program text that runs formula F, with positions in its messages counted in F.
    void SetFormula(const QString& F);
    const QString& Source() const { return fSource; }
    // Instructions a run executes at most: what a run costs.
    std::size_t Size() const;

    // Evaluates the program once: the value last assigned to result. String values stay valid until the
    // next run. Raises EFormulaError, and lets every exception of the event through.
    TVariant Run();
    // Run, then the result as a real number; a string or no result is an EFormulaError.
    double RunReal();

    // Another program object over the same compiled code and event, with a tag of its own: one per thread
    // when samples are evaluated in parallel (the event must then be safe to call from several threads).
    std::unique_ptr<TFormulaProgram> Clone() const;

    // Keeps Text until the next run and returns where it stays: for events that give string values.
    const QString* Keep(QString Text);

    // The program text that runs formula F: "begin" CR "result := " F ";" CR "end;".
    static QString ProgramText(const QString& F);

    struct TCode;

private:
    void Compile(const QString& Text, qsizetype Offset);

    QString fSource;
    std::shared_ptr<const TCode> fCode;
    std::vector<TVariant> fStack;
    std::deque<QString> fKept;
};
