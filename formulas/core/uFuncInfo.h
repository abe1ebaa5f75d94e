#pragma once
// The function library of the chart-creation dialog: one saved function per text line, and the scrambled
// form in which the library is kept in the settings file.

#include <QString>
#include <QStringList>

#include <optional>

// One saved function: a name, a value formula, an optional angle formula and a free description.
struct TFuncInfo {
    QString FuncName;
    QString FormulaValue;
    QString FormulaAngle;
    QString FormulaDescription;
    bool operator==(const TFuncInfo&) const = default;
};

// A memo's text as one line: each line without its surrounding blanks, joined by single blanks.
QString MemoToLine(const QString& Text);
// FuncName '@' FormulaValue '@' FormulaAngle '@' FormulaDescription, the fields as given.
QString FuncInfoToLine(const TFuncInfo& Info);
// The inverse: the first three fields end at the first three '@', the description is the rest (and may
// hold '@' itself). A line without '@' has an empty name.
TFuncInfo LineToFuncInfo(const QString& Line);
// The name of a library line: its text before the first '@' (empty without one).
QString FuncNameOf(const QString& Line);
// The position of the first line named exactly Name (case-sensitive), or -1.
qsizetype FindFunc(const QStringList& List, const QString& Name);

// The library as this instance changed it (Mine, from Base as it was read) laid over the library as the
// settings file holds it now (Theirs, which another instance of the program may have changed meanwhile):
// Theirs without the functions deleted from Base, with the functions added or edited in Mine in place (new
// ones at the end). Functions are told apart by name.
QStringList MergeFuncLists(const QStringList& Base, const QStringList& Mine, const QStringList& Theirs);

// The library's text: every line ended by CR LF.
QString FuncListText(const QStringList& List);
// The lines of a library text (CR LF, LF or CR end a line; a last line needs no end).
QStringList FuncListLines(const QString& Text);

// The key the stored library is scrambled with: stored libraries read back only with the key that wrote them.
inline constexpr char FuncListKey[] = "Wlfn";
// Text as UTF-8, each byte XORed with the key's byte at the same position modulo its length, written as two
// lowercase hexadecimal digits.
QString ScrambleFuncList(const QString& Text);
// The inverse, reading hexadecimal digits of either case; nothing when Hex is not such a text (odd length,
// another character, or bytes that are no UTF-8).
std::optional<QString> UnscrambleFuncList(const QString& Hex);
