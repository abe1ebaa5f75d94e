/*
 * Shared machinery for the command-line tool: a registry that commands fill from static
 * registrars, argument parsing against each command's declared options, real-number parsing with
 * '.' decimals, record loading, nearest-row lookup, and JSON output to stdout. ParseCliArgs
 * produces the TCliArgs every other helper reads.
 */
#include "uCliCommon.h"

#include "uFormat.h"
#include "uRecord.h"
#include "uTimeBase.h"

#include <QLocale>

#include <cstdio>
#include <limits>

const QString CommonFileOptions = QStringLiteral(
    "Для команд с ФАЙЛОМ:\n"
    "  --encoding windows|cp866  кодировка файла конфигурации\n"
    "  --extended                расширенное чтение: COMTRADE 1991–2013, BINARY, BINARY32, FLOAT32,\n"
    "                            несколько частот дискретизации, файлы .cff; кодировки также\n"
    "                            utf8|gbk|latin1\n");

std::vector<TCliCommand>& CliCommands() {
    // A function-local static, so registrars in other files' static initializers can add to it
    // whatever order those files initialize in.
    static std::vector<TCliCommand> commands;
    return commands;
}

TCliRegistrar::TCliRegistrar(TCliCommand Command) {
    CliCommands().push_back(std::move(Command));
}

TCliArgs ParseCliArgs(const TCliCommand& Command, int argc, char** argv) {
    TCliArgs args;
    // Starts at 2: argv[1] is the command name.
    for (int i = 2; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg.startsWith(QLatin1String("--"))) {
            const QString name = arg.mid(2);
            // Flags are matched first, so a name in both lists counts as a flag.
            if (Command.FlagOptions.contains(name)) {
                args.Flags.insert(name);
            } else if (Command.TakesFile && name == QLatin1String("extended")) {
                args.Extended = true;
            } else if (Command.ValueOptions.contains(name) ||
                       (Command.TakesFile && name == QLatin1String("encoding"))) {
                // A value option needs a following argument, and giving it twice is refused.
                if (++i >= argc || args.Values.contains(name)) throw EUsage();
                args.Values.insert(name, QString::fromLocal8Bit(argv[i]));
            } else {
                throw EUsage();
            }
        } else if (Command.TakesPaths) {
            args.Paths.append(arg);
        } else if (Command.TakesFile && args.File.isEmpty()) {
            args.File = arg;
        } else {
            throw EUsage();
        }
    }
    if (Command.TakesFile) {
        if (args.File.isEmpty()) throw EUsage();
        // Checked after the loop, so --extended counts wherever it stands relative to --encoding.
        if (args.Values.contains(QStringLiteral("encoding")) &&
            !EncodingFromText(args.Values.value(QStringLiteral("encoding")), args.Encoding, args.Extended))
            throw EUsage();
    }
    return args;
}

double CliReal(const TCliArgs& Args, const QString& Name) {
    const QByteArray text = Args.Value(Name).toUtf8();
    double value = 0.0;
    if (!TryParseReal(text.constData(), text.constData() + text.size(), '.', value)) throw EUsage();
    return value;
}

std::size_t CliNearestRow(const TSampleStore& Store, double TimeMs) {
    const double inf = std::numeric_limits<double>::infinity();
    const std::ptrdiff_t index =
        NearestPoint(Store.Time.data(), Store.Rows(), Store.TimeSorted, TimeMs, -inf, inf);
    if (index < 0) throw Exception(QStringLiteral("В записи нет ни одного отсчёта."));
    return static_cast<std::size_t>(index);
}

void LoadRecord(const TCliArgs& Args, bool Data, TCfgFile& Cfg, TSampleStore& Store, int Threads) {
    TReadOptions options;
    options.Threads = Threads;
    const QString point = QLocale().decimalPoint();
    // Only a single ASCII decimal point from the locale is used; otherwise the read options keep
    // their own separator.
    if (point.size() == 1 && point[0].unicode() < 128)
        options.DigitalDecimalSeparator = static_cast<char>(point[0].unicode());
    ReadRecord(Args.File, Args.LoadOptions(), Data, Cfg, Store, {}, options);
}

void WriteJson(const TJsonWriter& Json) {
    std::fwrite(Json.Text().data(), 1, Json.Text().size(), stdout);
}
