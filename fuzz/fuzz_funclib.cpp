// The function library as the settings file keeps it: any stored text unscrambles to a library or is
// refused; a library scrambles and unscrambles to itself; its lines split into functions and back.

#include "uFuncInfo.h"
#include "uFuzzTools.h"

#include <QByteArray>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(Data), qsizetype(Size));

    // The input as the stored value FuncList.
    const QString stored = QString::fromLatin1(bytes);
    if (const std::optional<QString> text = UnscrambleFuncList(stored)) {
        FuzzCheck(ScrambleFuncList(*text) == stored.toLower(), "a stored library does not scramble back");
        for (const QString& line : FuncListLines(*text)) {
            const TFuncInfo info = LineToFuncInfo(line);
            FuzzCheck(LineToFuncInfo(FuncInfoToLine(info)) == info, "a function does not survive its line");
            FuzzCheck(FuncNameOf(line) == info.FuncName, "two readings of a name");
        }
    }

    // The input as the library's text, as the dialog keeps it.
    const QString text = QString::fromUtf8(bytes);
    FuzzCheck(UnscrambleFuncList(ScrambleFuncList(text)) == text, "a library does not unscramble to itself");
    const QStringList lines = FuncListLines(text);
    FuzzCheck(FuncListLines(FuncListText(lines)) == lines, "the library's lines change when stored");
    for (const QString& line : lines) {
        FuzzCheck(!line.contains(QLatin1Char('\r')) && !line.contains(QLatin1Char('\n')),
                  "a line break in a line");
        const QString memo = MemoToLine(line);
        FuzzCheck(memo == line.trimmed(), "one line's memo text is not its trimmed text");
    }
    return 0;
}
