/*
 * Compiles formula text in one pass into a flat stack code and runs it any number of times.
 * TCompiler reads tokens on demand through Next, and its recursive-descent parser emits
 * instructions straight into a TCode while tracking the stack height, so the run can size its
 * stack once. SetSource and SetFormula both go through Compile, which installs the code only after
 * the whole text compiled. Run walks the instructions over a stack owned by the program object and
 * hands every name to OnGetValue with its evaluated arguments. The compiled code is shared
 * read-only by a program and its clones; the stack and the kept texts belong to each object.
 */
#include "uFormula.h"

#include "uFormat.h"

#include <charconv>
#include <limits>

namespace {

// opConst, opLoadResult and opName each push one value (opName first pops its B arguments);
// opStoreResult and the binary operators pop one; opNeg works in place.
enum TOp : std::uint8_t { opConst, opName, opLoadResult, opStoreResult, opNeg, opAdd, opSub, opMul, opDiv };

// A indexes Constants for opConst and Names for opName; B is used by opName only.
struct TInstr {
    TOp Op;
    std::uint32_t A = 0; // constant or name index
    std::uint32_t B = 0; // argument count of a name
};

// tkEnd marks the end of the text, while tkEnd_ is the keyword "end".
enum TTokenKind { tkEnd, tkNumber, tkString, tkName, tkBegin, tkEnd_, tkResult, tkSymbol };

struct TToken {
    TTokenKind Kind = tkEnd;
    qsizetype Pos = 0;
    QString Text;   // names, strings, symbols
    TVariant Value; // numbers
};

bool IsNameStart(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '_';
}

bool IsDigit(QChar c) {
    return c.unicode() >= '0' && c.unicode() <= '9';
}

bool IsNamePart(QChar c) {
    return IsNameStart(c) || IsDigit(c);
}

bool IsHexDigit(QChar c) {
    const char16_t u = c.unicode();
    return IsDigit(c) || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F');
}

} // namespace

// Strings and Names are deques so that earlier elements keep their addresses as more are pushed:
// string constants hold pointers into Strings. MaxStack is the highest stack height the emitted
// code reaches.
struct TFormulaProgram::TCode {
    std::vector<TInstr> Code;
    std::vector<TVariant> Constants;
    std::deque<QString> Strings;
    std::deque<TIdentifier> Names;
    std::size_t MaxStack = 0;
};

namespace {

// Tokenizer and recursive-descent parser emitting the stack code in one pass.
class TCompiler {
public:
    // Offset: where the text the user wrote starts; positions in messages count from there.
    TCompiler(const QString& Text, TFormulaProgram::TCode& Code, qsizetype Offset = 0)
        : fText(Text), fCode(Code), fOffset(Offset) {}

    // The grammar is "begin", statements, "end", an optional ';' and then nothing more. For
    // example, "begin result := 1;; result := result*2 end" compiles, because empty statements are
    // skipped.
    void Compile() {
        Next();
        Expect(tkBegin, "begin");
        // Statements separated by ';' (empty ones allowed) up to "end".
        while (fTok.Kind != tkEnd_) {
            if (fTok.Kind == tkSymbol && fTok.Text == QLatin1String(";")) {
                Next();
                continue;
            }
            Statement();
            if (fTok.Kind == tkSymbol && fTok.Text == QLatin1String(";")) {
                Next();
            } else if (fTok.Kind != tkEnd_) {
                Fail(QStringLiteral("ожидается \";\" или \"end\""));
            }
        }
        // This consumes "end"; any text after it other than a single ';' is an error.
        Next();
        if (fTok.Kind == tkSymbol && fTok.Text == QLatin1String(";")) Next();
        if (fTok.Kind != tkEnd) Fail(QStringLiteral("лишний текст после \"end\""));
    }

private:
    [[noreturn]] void Fail(const QString& What) const { FailAt(fTok.Pos, What); }

    // Positions are reported 1-based and counted from fOffset, clamped at 0. For example,
    // SetFormula("1+") gives an offset of 16; the ';' after F sits at 18, so the message says
    // position 3.
    [[noreturn]] void FailAt(qsizetype Pos, const QString& What) const {
        throw EFormulaError(QStringLiteral("Синтаксическая ошибка в позиции %1: %2.")
                                .arg(std::max<qsizetype>(Pos - fOffset, 0) + 1)
                                .arg(What));
    }

    void Expect(TTokenKind Kind, const char* What) {
        if (fTok.Kind != Kind) Fail(QStringLiteral("ожидается \"%1\"").arg(QLatin1String(What)));
        Next();
    }

    bool IsSymbol(const char* Symbol) const {
        return fTok.Kind == tkSymbol && fTok.Text == QLatin1String(Symbol);
    }

    // Only "result := expression" is a statement; opStoreResult pops the value into the run's
    // result.
    void Statement() {
        if (fTok.Kind != tkResult) Fail(QStringLiteral("ожидается \"result :=\""));
        Next();
        if (!IsSymbol(":=")) Fail(QStringLiteral("ожидается \":=\""));
        Next();
        Expression();
        Emit(opStoreResult);
    }

    // Every nested expression, sign and call goes one level deeper; the bound keeps the parser's and the
    // code's stack small whatever the text.
    struct TLevel {
        // Each level is counted on entry and given back by the destructor, which also runs when an
        // exception unwinds. Exceeding MaxFormulaDepth raises EFormulaLimit rather than
        // EFormulaError.
        explicit TLevel(TCompiler& C) : fC(C) {
            if (++fC.fDepth > MaxFormulaDepth)
                throw EFormulaLimit(QStringLiteral("Формула вложена слишком глубоко: допускается не более %1 "
                                                   "уровней скобок, вызовов функций и знаков.")
                                        .arg(MaxFormulaDepth));
        }
        ~TLevel() { --fC.fDepth; }
        TCompiler& fC;
    };

    // Expression calls Term, and Term calls Unary, so '+' and '-' bind weakest and associate left.
    // For example, "1-2-3" emits 1 2 sub 3 sub, which gives -4.
    void Expression() {
        TLevel level(*this);
        Term();
        while (IsSymbol("+") || IsSymbol("-")) {
            const TOp op = fTok.Text == QLatin1String("+") ? opAdd : opSub;
            Next();
            Term();
            Emit(op);
        }
    }

    void Term() {
        Unary();
        while (IsSymbol("*") || IsSymbol("/")) {
            const TOp op = fTok.Text == QLatin1String("*") ? opMul : opDiv;
            Next();
            Unary();
            Emit(op);
        }
    }

    // A sign binds tighter than '*' and '/', so "-2*3" is (-2)*3. A '+' sign emits nothing. Each
    // sign adds a level, so a long run of signs reaches the depth bound.
    void Unary() {
        if (IsSymbol("-") || IsSymbol("+")) {
            const bool negate = fTok.Text == QLatin1String("-");
            TLevel level(*this);
            Next();
            Unary();
            if (negate) Emit(opNeg);
            return;
        }
        Primary();
    }

    void Primary() {
        switch (fTok.Kind) {
        case tkNumber:
            EmitConst(fTok.Value);
            Next();
            return;
        case tkString:
            // The constant points at the deque element; later push_backs do not move it.
            fCode.Strings.push_back(fTok.Text);
            EmitConst(TVariant::String(&fCode.Strings.back()));
            Next();
            return;
        // Reading result as an operand is allowed by the syntax, but the run fails if no value has
        // been stored yet.
        case tkResult:
            Emit(opLoadResult);
            Next();
            return;
        case tkName:
            Name();
            return;
        case tkSymbol:
            if (IsSymbol("(")) {
                Next();
                Expression();
                if (!IsSymbol(")")) Fail(QStringLiteral("ожидается \")\""));
                Next();
                return;
            }
            break;
        default:
            break;
        }
        Fail(fTok.Kind == tkEnd ? QStringLiteral("неожиданный конец текста")
                                : QStringLiteral("ожидается число, строка, имя или \"(\""));
    }

    // A bare name and "name()" both compile with a count of 0. Each occurrence gets its own
    // TIdentifier, so a handler's cached Code is kept per place in the text.
    void Name() {
        const QString name = fTok.Text;
        Next();
        std::uint32_t count = 0;
        if (IsSymbol("(")) {
            Next();
            if (!IsSymbol(")")) {
                for (;;) {
                    Expression();
                    ++count;
                    if (!IsSymbol(",")) break;
                    Next();
                }
                if (!IsSymbol(")")) Fail(QStringLiteral("ожидается \",\" или \")\""));
            }
            Next();
        }
        fCode.Names.emplace_back(name);
        // The arguments are already on the stack in written order, the first one deepest.
        Emit(opName, static_cast<std::uint32_t>(fCode.Names.size() - 1), count);
    }

    void EmitConst(const TVariant& Value) {
        fCode.Constants.push_back(Value);
        Emit(opConst, static_cast<std::uint32_t>(fCode.Constants.size() - 1));
    }

    // fHeight follows the stack effect of each instruction. For example, "f(1,2)+3" runs the
    // height through 1, 2, 1 (f), 2, 1 (add) and 0 (store), so MaxStack is 2.
    void Emit(TOp Op, std::uint32_t A = 0, std::uint32_t B = 0) {
        fCode.Code.push_back({Op, A, B});
        switch (Op) {
        case opConst:
        case opLoadResult:
            ++fHeight;
            break;
        case opName:
            // The B arguments were emitted before this instruction, so fHeight is at least B here
            // and the unsigned arithmetic does not wrap.
            fHeight = fHeight - B + 1;
            break;
        case opStoreResult:
        case opAdd:
        case opSub:
        case opMul:
        case opDiv:
            --fHeight;
            break;
        case opNeg:
            break;
        }
        fCode.MaxStack = std::max(fCode.MaxStack, fHeight);
    }

    // Past the end this returns a null QChar. It matches none of the characters tested, so
    // lookahead needs no bounds checks.
    QChar At(qsizetype i) const { return i < fText.size() ? fText[i] : QChar(); }

    // This skips blanks and comments written as "{…}", "(*…*)" and "//" to the end of the line. It
    // loops because blanks and comments may alternate.
    void SkipBlanksAndComments() {
        for (;;) {
            while (fPos < fText.size() &&
                   (fText[fPos] == QLatin1Char(' ') || fText[fPos] == QLatin1Char('\t') ||
                    fText[fPos] == QLatin1Char('\r') || fText[fPos] == QLatin1Char('\n')))
                ++fPos;
            if (At(fPos) == QLatin1Char('{')) {
                const qsizetype close = fText.indexOf(QLatin1Char('}'), fPos + 1);
                if (close < 0) FailAt(fPos, QStringLiteral("незакрытый комментарий"));
                fPos = close + 1;
            } else if (At(fPos) == QLatin1Char('(') && At(fPos + 1) == QLatin1Char('*')) {
                const qsizetype close = fText.indexOf(QLatin1String("*)"), fPos + 2);
                if (close < 0) FailAt(fPos, QStringLiteral("незакрытый комментарий"));
                fPos = close + 2;
            } else if (At(fPos) == QLatin1Char('/') && At(fPos + 1) == QLatin1Char('/')) {
                while (fPos < fText.size() && fText[fPos] != QLatin1Char('\r') &&
                       fText[fPos] != QLatin1Char('\n'))
                    ++fPos;
            } else {
                return;
            }
        }
    }

    // A name is an ASCII letter or '_' followed by letters, digits or '_'. The checks run in
    // order: names, numbers, strings, then symbols.
    void Next() {
        SkipBlanksAndComments();
        fTok = TToken();
        fTok.Pos = fPos;
        if (fPos >= fText.size()) return;
        const QChar c = fText[fPos];
        if (IsNameStart(c)) {
            const qsizetype start = fPos;
            while (fPos < fText.size() && IsNamePart(fText[fPos])) ++fPos;
            fTok.Text = fText.mid(start, fPos - start);
            const QString lower = fTok.Text.toLower();
            // Keywords are matched case-insensitively ("BEGIN" or "Result"), and other names keep
            // their written case in Text.
            fTok.Kind = lower == QLatin1String("begin")    ? tkBegin
                        : lower == QLatin1String("end")    ? tkEnd_
                        : lower == QLatin1String("result") ? tkResult
                                                           : tkName;
            return;
        }
        // '$' starts a hex number only when a hex digit follows; otherwise it falls through to the
        // invalid-character error.
        if (IsDigit(c) || (c == QLatin1Char('$') && IsHexDigit(At(fPos + 1)))) {
            Number();
            return;
        }
        if (c == QLatin1Char('\'')) {
            String();
            return;
        }
        fTok.Kind = tkSymbol;
        if (c == QLatin1Char(':') && At(fPos + 1) == QLatin1Char('=')) {
            fTok.Text = QStringLiteral(":=");
            fPos += 2;
            return;
        }
        if (QStringView(u"+-*/(),;").contains(c)) {
            fTok.Text = QString(c);
            ++fPos;
            return;
        }
        // Control characters are reported by their code instead of being shown raw.
        FailAt(fPos, c.unicode() < 32
                         ? QStringLiteral("недопустимый управляющий символ с кодом %1").arg(c.unicode())
                         : QStringLiteral("недопустимый символ \"%1\"").arg(c));
    }

    void Number() {
        const qsizetype start = fPos;
        fTok.Kind = tkNumber;
        if (fText[fPos] == QLatin1Char('$')) {
            ++fPos;
            std::uint64_t v = 0;
            while (IsHexDigit(At(fPos))) {
                const int d = QStringView(u"0123456789abcdef").indexOf(fText[fPos].toLower());
                // The check runs before the shift: a value above max>>4 would lose bits when
                // multiplied by 16, so a 17th significant hex digit is out of range.
                if (v > (std::numeric_limits<std::uint64_t>::max() >> 4))
                    FailAt(start, QStringLiteral("число вне допустимого диапазона"));
                v = v * 16 + static_cast<std::uint64_t>(d);
                ++fPos;
            }
            // Sixteen hex digits wrap to a negative integer, so "$FFFFFFFFFFFFFFFF" becomes -1.
            fTok.Value = TVariant::Integer(static_cast<std::int64_t>(v));
            return;
        }
        bool real = false;
        while (IsDigit(At(fPos))) ++fPos;
        // A '.' is part of the number only when a digit follows it. In "1.", the '.' is left
        // behind and becomes an invalid-symbol error.
        if (At(fPos) == QLatin1Char('.') && IsDigit(At(fPos + 1))) {
            real = true;
            ++fPos;
            while (IsDigit(At(fPos))) ++fPos;
        }
        // An exponent needs a digit after the 'e' or after its sign. In "2e", the 'e' is left to
        // be read as a name.
        if ((At(fPos) == QLatin1Char('e') || At(fPos) == QLatin1Char('E')) &&
            (IsDigit(At(fPos + 1)) ||
             ((At(fPos + 1) == QLatin1Char('+') || At(fPos + 1) == QLatin1Char('-')) &&
              IsDigit(At(fPos + 2))))) {
            real = true;
            // This skips the 'e' together with either the sign or the first digit.
            fPos += 2;
            while (IsDigit(At(fPos))) ++fPos;
        }
        const QByteArray text = fText.mid(start, fPos - start).toLatin1();
        // A decimal integer that does not fit in int64, such as 9223372036854775808, is not an
        // error here: it falls through and is parsed as a real.
        if (!real) {
            std::int64_t v = 0;
            const auto [end, ec] = std::from_chars(text.constData(), text.constData() + text.size(), v);
            if (ec == std::errc() && end == text.constData() + text.size()) {
                fTok.Value = TVariant::Integer(v);
                return;
            }
        }
        double v = 0.0;
        if (!TryParseReal(text.constData(), text.constData() + text.size(), '.', v))
            FailAt(start, QStringLiteral("число вне допустимого диапазона"));
        fTok.Value = TVariant::Real(v);
    }

    // A string lives within one line and ends at its quote; a doubled quote stands for one quote,
    // so 'it''s' reads as it's.
    void String() {
        const qsizetype start = fPos;
        fTok.Kind = tkString;
        ++fPos;
        QString text;
        for (;;) {
            if (fPos >= fText.size() || fText[fPos] == QLatin1Char('\r') || fText[fPos] == QLatin1Char('\n'))
                FailAt(start, QStringLiteral("незакрытая строка"));
            if (fText[fPos] == QLatin1Char('\'')) {
                if (At(fPos + 1) != QLatin1Char('\'')) break;
                ++fPos; // '' stands for one quote
            }
            text += fText[fPos++];
        }
        ++fPos;
        fTok.Text = text;
    }

    const QString& fText;
    TFormulaProgram::TCode& fCode;
    qsizetype fOffset;
    qsizetype fPos = 0;
    TToken fTok;
    int fDepth = 0;
    std::size_t fHeight = 0;
};

[[noreturn]] void OperandError() {
    throw EFormulaError(QStringLiteral("Недопустимый тип операнда."));
}

} // namespace

namespace {

// Its length is the Offset used by SetFormula, so message positions count within F.
const QString ProgramHead = QStringLiteral("begin\rresult := ");

} // namespace

QString TFormulaProgram::ProgramText(const QString& F) {
    return ProgramHead + F + QStringLiteral(";\rend;");
}

void TFormulaProgram::SetSource(const QString& Text) {
    Compile(Text, 0);
}

void TFormulaProgram::SetFormula(const QString& F) {
    Compile(ProgramText(F), ProgramHead.size());
}

// fCode is cleared before anything can throw, so a failed compile leaves no code and Run reports
// "not compiled". The length bound applies to the whole program text, head included.
void TFormulaProgram::Compile(const QString& Text, qsizetype Offset) {
    fSource = Text;
    fCode.reset();
    if (Text.size() > MaxFormulaLength)
        throw EFormulaLimit(QStringLiteral("Формула слишком длинная: допускается не более %1 символов.")
                                .arg(MaxFormulaLength));
    auto code = std::make_shared<TCode>();
    TCompiler(Text, *code, Offset).Compile();
    fCode = std::move(code);
}

std::size_t TFormulaProgram::Size() const {
    return fCode ? fCode->Code.size() : 0;
}

// The code is shared, not copied; the clone starts with an empty stack and no kept texts, and it
// shares the Cancel flag.
std::unique_ptr<TFormulaProgram> TFormulaProgram::Clone() const {
    auto p = std::make_unique<TFormulaProgram>();
    p->Tag = Tag;
    p->OnGetValue = OnGetValue;
    p->Cancel = Cancel;
    p->fSource = fSource;
    p->fCode = fCode;
    return p;
}

// Pointers returned earlier stay valid as more texts are kept, because deque push_back does not
// move elements.
const QString* TFormulaProgram::Keep(QString Text) {
    fKept.push_back(std::move(Text));
    return &fKept.back();
}

// The stack only grows, to the code's MaxStack, so indexing by sp needs no further checks.
TVariant TFormulaProgram::Run() {
    if (!fCode) throw EFormulaError(QStringLiteral("Программа не скомпилирована."));
    // Texts kept by the previous run are released here, which ends the validity of string values
    // that run returned.
    if (!fKept.empty()) fKept.clear();
    const TCode& code = *fCode;
    if (fStack.size() < code.MaxStack) fStack.resize(code.MaxStack);
    TVariant* st = fStack.data();
    std::size_t sp = 0;
    TVariant result;
    for (const TInstr& in : code.Code) {
        switch (in.Op) {
        case opConst:
            st[sp++] = code.Constants[in.A];
            break;
        case opName: {
            const TIdentifier& id = code.Names[in.A];
            const std::size_t argc = in.B;
            TVariant value;
            bool done = false;
            // The handler sees the top argc slots as its arguments. Its value then replaces them,
            // so the stack drops by argc-1.
            if (OnGetValue) OnGetValue(this, id, value, TFormulaArgs(st + sp - argc, argc), done);
            if (!done) throw EFormulaError(QStringLiteral("Неизвестное имя \"%1\".").arg(id.Text));
            sp -= argc;
            st[sp++] = value;
            break;
        }
        case opLoadResult:
            if (result.IsEmpty()) throw EFormulaError(QStringLiteral("Значение result ещё не задано."));
            st[sp++] = result;
            break;
        case opStoreResult:
            result = st[--sp];
            break;
        case opNeg: {
            TVariant& a = st[sp - 1];
            // Negating INT64_MIN would overflow, so it goes the real path: -(-9223372036854775808)
            // gives the real 9.223372036854776e18.
            if (a.Kind() == TVariant::vkInteger && a.AsInteger() != std::numeric_limits<std::int64_t>::min())
                a = TVariant::Integer(-a.AsInteger());
            else if (a.IsNumeric())
                a = TVariant::Real(-a.AsReal());
            else
                OperandError();
            break;
        }
        default: {
            const TVariant b = st[--sp];
            TVariant& a = st[sp - 1];
            // Two integers stay integral for '+', '-' and '*' unless the operation overflows; then
            // the operation is redone in doubles. Division is always real, so 7/2 gives 3.5 and
            // 6/3 gives the real 2.
            if (a.Kind() == TVariant::vkInteger && b.Kind() == TVariant::vkInteger && in.Op != opDiv) {
                std::int64_t r;
                const std::int64_t x = a.AsInteger(), y = b.AsInteger();
                const bool overflow = in.Op == opAdd   ? __builtin_add_overflow(x, y, &r)
                                      : in.Op == opSub ? __builtin_sub_overflow(x, y, &r)
                                                       : __builtin_mul_overflow(x, y, &r);
                if (!overflow) {
                    a = TVariant::Integer(r);
                    break;
                }
            }
            if (a.IsNumeric() && b.IsNumeric()) {
                const double x = a.AsReal(), y = b.AsReal();
                switch (in.Op) {
                case opAdd:
                    a = TVariant::Real(x + y);
                    break;
                case opSub:
                    a = TVariant::Real(x - y);
                    break;
                case opMul:
                    a = TVariant::Real(x * y);
                    break;
                default:
                    // This catches both integer and real zero divisors, -0.0 included.
                    if (y == 0) throw EFormulaError(QStringLiteral("Деление на ноль."));
                    a = TVariant::Real(x / y);
                    break;
                }
            } else if (in.Op == opAdd && a.IsString() && b.IsString()) {
                a = TVariant::String(Keep(a.AsString() + b.AsString()));
            } else {
                OperandError();
            }
            break;
        }
        }
    }
    // This is reached by a program whose statements are all empty, such as "begin end".
    if (result.IsEmpty()) throw EFormulaError(QStringLiteral("Значение result не задано."));
    return result;
}

// Integer results are converted to double here.
double TFormulaProgram::RunReal() {
    const TVariant v = Run();
    if (!v.IsNumeric()) throw EFormulaError(QStringLiteral("Результат формулы не является числом."));
    return v.AsReal();
}
