// The formula language: grammar, values, errors, bounds, and the unknown-name event as handlers see it.

#include "uFormula.h"
#include "uTestRegistry.h"

#include <QtTest>

#include <cmath>

namespace {

// Names a test program knows: X is 10, LEN('text') the text's length, TWICE(n) 2n, CAT gives 'ab'.
void TestNames(TFormulaProgram* Sender, const TIdentifier& Identifier, TVariant& Value, TFormulaArgs Args,
               bool& Done) {
    // Upper-casing makes the lookup case-blind, so "x * X" asks for X twice and gives 100.
    const QString name = Identifier.Text.toUpper();
    if (name == QLatin1String("X")) {
        Value = TVariant::Integer(10);
    } else if (name == QLatin1String("LEN") && Args.size() == 1 && Args[0].IsString()) {
        // Counts characters after the doubled quote is undone: 'it''s' becomes it's, giving 4.
        Value = TVariant::Integer(Args[0].AsString().size());
    } else if (name == QLatin1String("TWICE") && Args.size() == 1 && Args[0].IsNumeric()) {
        // The result is a real even for integer input, so Twice(X + 1) yields 22.0.
        Value = TVariant::Real(2 * Args[0].AsReal());
    } else if (name == QLatin1String("CAT")) {
        // The text passes through Sender->Keep before it is wrapped; "Cat + Cat" joins to four
        // characters, so Len gives 4.
        Value = TVariant::String(Sender->Keep(QStringLiteral("ab")));
    } else {
        // Done stays false here, and the tests expect that to end the run with an error, as for "Y
        // + 1".
        return;
    }
    Done = true;
}

// The formula's value, or the error's kind: "syntax", "limit", "run".
QString Evaluate(const QString& Formula, double& Value) {
    // A fresh program for each call, so no table row sees another row's state.
    TFormulaProgram program;
    program.OnGetValue = TestNames;
    try {
        // Compiling happens here, so every "syntax" and "limit" case fails before any name is
        // asked for.
        program.SetSource(TFormulaProgram::ProgramText(Formula));
    } catch (const EFormulaLimit&) {
        return QStringLiteral("limit");
    } catch (const EFormulaError&) {
        return QStringLiteral("syntax");
    }
    try {
        // RunReal also fails on a string result, which is why "'5'" gives "run".
        Value = program.RunReal();
    } catch (const EFormulaError&) {
        return QStringLiteral("run");
    }
    // An empty string means success, with Value set.
    return QString();
}

} // namespace

// Table-driven checks of values and error kinds through Evaluate and TestNames, then direct checks
// of the event, cloning and failed compiles.
class TestFormula : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void values_data() {
        QTest::addColumn<QString>("formula");
        QTest::addColumn<double>("value");
        QTest::newRow("precedence") << "1 + 2 * 3" << 7.0;
        QTest::newRow("parentheses") << "(1 + 2) * 3" << 9.0;
        // Subtraction groups to the left: (10 - 4) - 3 is 3, not 10 - 1 = 9.
        QTest::newRow("left to right") << "10 - 4 - 3" << 3.0;
        QTest::newRow("division left to right") << "24 / 4 / 2" << 3.0;
        // Dividing integers still gives a real: 7/2 is 3.5.
        QTest::newRow("real division") << "7/2" << 3.5;
        QTest::newRow("unary minus first") << "-2 * 3" << -6.0;
        QTest::newRow("unary minus after operator") << "2 * -3" << -6.0;
        QTest::newRow("double minus") << "--2" << 2.0;
        QTest::newRow("unary plus") << "+5 - -5" << 10.0;
        QTest::newRow("minus of a group") << "-(1 + 2)" << -3.0;
        QTest::newRow("real literal") << "1.5e2 + 0.25" << 150.25;
        // A leading $ marks hexadecimal: $10 is 16.
        QTest::newRow("hexadecimal") << "$10" << 16.0;
        QTest::newRow("name, any case") << "x * X" << 100.0;
        QTest::newRow("call") << "Twice(X + 1)" << 22.0;
        QTest::newRow("string argument with quote") << "Len('it''s')" << 4.0;
        QTest::newRow("strings joined") << "Len('ab' + 'cde')" << 5.0;
        QTest::newRow("string from the event") << "Len(Cat + Cat)" << 4.0;
        QTest::newRow("comments") << "1 {one} + (* two *) 2 // three" << 3.0;
        // ProgramText wraps this as "result := 1; result := result * 5;", so result is first 1 and
        // then 5.
        QTest::newRow("statements") << "1; result := result * 5" << 5.0;
        // The Int64 maximum plus one leaves the integer range and goes on as the real 2^63.
        QTest::newRow("integer overflow turns real") << "9223372036854775807 + 1" << 9223372036854775808.0;
        // Too large for 64 bits, the literal is read as the nearest double; QCOMPARE on doubles
        // compares fuzzily.
        QTest::newRow("literal beyond 64 bits") << "123456789012345678901234567890" << 1.2345678901234568e29;
        // 10000 terms in 19999 characters: a flat chain stays within the length bound, unlike the
        // 80001 characters of "too long".
        QTest::newRow("long flat sum") << QString("1" + QString("+1").repeated(9999)) << 10000.0;
    }
    void values() {
        QFETCH(QString, formula);
        QFETCH(double, value);
        double v = 0;
        QCOMPARE(Evaluate(formula, v), QString());
        QCOMPARE(v, value);
    }

    void errors_data() {
        QTest::addColumn<QString>("formula");
        QTest::addColumn<QString>("error");
        // Wrapped by ProgramText this becomes "result := ;", which has no expression.
        QTest::newRow("empty") << ""
                               << "syntax";
        QTest::newRow("dangling operator") << "1 +"
                                           << "syntax";
        QTest::newRow("open parenthesis") << "(1 + 2"
                                          << "syntax";
        QTest::newRow("extra parenthesis") << "1 + 2)"
                                           << "syntax";
        QTest::newRow("two values") << "1 2"
                                    << "syntax";
        QTest::newRow("open string") << "Len('abc)"
                                     << "syntax";
        // The blanks leave the point standing alone between two numbers.
        QTest::newRow("lone decimal point") << "1 . 5"
                                            << "syntax";
        // The first end closes the wrapped program, so everything after it is surplus text.
        QTest::newRow("text after end") << "1; end; begin result := 2"
                                        << "syntax";
        QTest::newRow("NUL byte") << QString("1 +") + QChar(0) + "2"
                                  << "syntax";
        // A name in non-Latin letters is rejected at compile time.
        QTest::newRow("Cyrillic name") << QStringLiteral("Ток") << "syntax";
        // A literal beyond the double range fails at compile time rather than giving an infinity.
        QTest::newRow("literal beyond the reals") << "1e999"
                                                  << "syntax";
        // X is 10, so the divisor is zero; this is only found while running.
        QTest::newRow("division by zero") << "1 / (X - 10)"
                                          << "run";
        // Dividing by a real zero also fails instead of giving an infinity.
        QTest::newRow("real division by zero") << "0.5 / 0.0"
                                               << "run";
        QTest::newRow("unknown name") << "Y + 1"
                                      << "run";
        QTest::newRow("known name, wrong arguments") << "Twice('a')"
                                                     << "run";
        // Strings may appear inside a formula but not as its final value.
        QTest::newRow("string result") << "'5'"
                                       << "run";
        QTest::newRow("string in arithmetic") << "'a' * 2"
                                              << "run";
        QTest::newRow("minus string") << "-'a'"
                                      << "run";
        // 300 levels exceed the depth bound, while 200 pass in nestingWithinTheBound.
        QTest::newRow("nested too deeply") << QString(300, '(') + "1" + QString(300, ')') << "limit";
        // Even 100000 levels are reported as a limit, the same as 300.
        QTest::newRow("10^5 parentheses") << QString(100000, '(') + "1" + QString(100000, ')') << "limit";
        // Prefix signs count toward the same depth as parentheses, and so do nested calls below.
        QTest::newRow("signs nested too deeply") << QString(300, '-') + "1"
                                                 << "limit";
        QTest::newRow("calls nested too deeply")
            << QString("Twice(").repeated(300) + "1" + QString(300, ')') << "limit";
        // 40001 terms make 80001 characters, past the length bound.
        QTest::newRow("too long") << QString("1" + QString("+1").repeated(40000)) << "limit";
    }
    void errors() {
        QFETCH(QString, formula);
        QFETCH(QString, error);
        double v = 0;
        QCOMPARE(Evaluate(formula, v), error);
    }

    void nestingWithinTheBound() {
        double v = 0;
        // 200 levels are accepted, so the depth bound lies between 200 and 300.
        QCOMPARE(Evaluate(QString(200, '(') + "1" + QString(200, ')'), v), QString());
        QCOMPARE(v, 1.0);
    }

    void programText() {
        // The expression becomes one result assignment between begin and end, with CR separators.
        QCOMPARE(TFormulaProgram::ProgramText("S1*2"), QString("begin\rresult := S1*2;\rend;"));
    }

    void eventSeesSenderNameAndEvaluatedArguments() {
        TFormulaProgram program;
        program.Tag = 7;
        struct TCall {
            TFormulaProgram* Sender;
            QString Name;
            QList<QVariant> Args;
            bool DonePreset;
        };
        QList<TCall> calls;
        // The handler answers every name with the sender's Tag and records what it was given.
        program.OnGetValue = [&](TFormulaProgram* Sender, const TIdentifier& Identifier, TVariant& Value,
                                 TFormulaArgs Args, bool& Done) {
            QList<QVariant> args;
            for (const TVariant& a : Args)
                args.append(a.IsString() ? QVariant(a.AsString()) : QVariant(a.AsReal()));
            // Done is stored as it arrives, to show that each call starts with it false.
            calls.append({Sender, Identifier.Text, args, Done});
            Value = TVariant::Integer(Sender->Tag);
            Done = true;
        };
        program.SetSource(TFormulaProgram::ProgramText("sqrt(1 + 1, 'x', Tag) + n"));
        // Tag, sqrt and n are each answered with 7, so sqrt(...) + n is 7 + 7 = 14.
        QCOMPARE(program.RunReal(), 14.0);
        QCOMPARE(calls.size(), 3);
        // Arguments are evaluated first, in order; names are given as written.
        QCOMPARE(calls[0].Name, QString("Tag"));
        QVERIFY(calls[0].Args.isEmpty());
        QCOMPARE(calls[1].Name, QString("sqrt"));
        // Arguments arrive already evaluated: 1 + 1 as 2.0 and Tag as 7.0.
        QCOMPARE(calls[1].Args, (QList<QVariant>{2.0, QString("x"), 7.0}));
        QCOMPARE(calls[2].Name, QString("n"));
        for (const TCall& c : calls) {
            QCOMPARE(c.Sender, &program);
            QVERIFY(!c.DonePreset);
        }
        // Every run asks again: nothing is kept from one run to the next.
        program.Tag = 1;
        // With Tag 1 the three answers give 1 + 1 = 2, and three more calls are recorded.
        QCOMPARE(program.RunReal(), 2.0);
        QCOMPARE(calls.size(), 6);
    }

    void eventExceptionEndsTheRun() {
        TFormulaProgram program;
        program.OnGetValue = [](TFormulaProgram*, const TIdentifier&, TVariant&, TFormulaArgs, bool&) {
            // An exception from the event leaves Run as the same type with the same text.
            throw EFormulaBox(QStringLiteral("box"));
        };
        program.SetSource(TFormulaProgram::ProgramText("1 + A"));
        try {
            program.Run();
            QFAIL("no exception");
        } catch (const EFormulaBox& e) {
            QCOMPARE(e.Text(), QString("box"));
        }
    }

    void cloneSharesCodeNotTag() {
        TFormulaProgram program;
        program.OnGetValue = [](TFormulaProgram* Sender, const TIdentifier&, TVariant& Value, TFormulaArgs,
                                bool& Done) {
            Value = TVariant::Integer(Sender->Tag);
            Done = true;
        };
        program.SetSource(TFormulaProgram::ProgramText("T * 2"));
        // The clone keeps the handler and the compiled code but reads its own Tag through Sender.
        const std::unique_ptr<TFormulaProgram> clone = program.Clone();
        clone->Tag = 21;
        program.Tag = 1;
        // T is answered with the clone's Tag 21, giving 42, while the original's Tag 1 gives 2.
        QCOMPARE(clone->RunReal(), 42.0);
        QCOMPARE(program.RunReal(), 2.0);
    }

    void failedCompileLeavesNoCode() {
        TFormulaProgram program;
        program.OnGetValue = TestNames;
        program.SetSource(TFormulaProgram::ProgramText("X"));
        QVERIFY_THROWS_EXCEPTION(EFormulaError, program.SetSource(TFormulaProgram::ProgramText("X +")));
        // The failed SetSource also dropped the code compiled from "X", so Run throws instead of
        // evaluating it.
        QVERIFY_THROWS_EXCEPTION(EFormulaError, program.Run());
    }
};

WAVELOOK_REGISTER_TEST(TestFormula)
#include "tst_formula.moc"
