#include "uCliCommon.h"

#include "uDataReader.h"
#include "uFormat.h"
#include "uTimeBase.h"

#include <QLocale>

#include <cstdio>

std::vector<TCliCommand>& CliCommands() {
    static std::vector<TCliCommand> commands;
    return commands;
}

TCliRegistrar::TCliRegistrar(TCliCommand Command) {
    CliCommands().push_back(std::move(Command));
}

TCliArgs ParseCliArgs(const TCliCommand& Command, int argc, char** argv) {
    TCliArgs args;
    for (int i = 2; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg.startsWith(QLatin1String("--"))) {
            const QString name = arg.mid(2);
            if (Command.FlagOptions.contains(name)) {
                args.Flags.insert(name);
            } else if (Command.ValueOptions.contains(name) ||
                       (Command.TakesFile && name == QLatin1String("encoding"))) {
                if (++i >= argc || args.Values.contains(name)) throw EUsage();
                args.Values.insert(name, QString::fromLocal8Bit(argv[i]));
            } else {
                throw EUsage();
            }
        } else if (Command.TakesFile && args.File.isEmpty()) {
            args.File = arg;
        } else {
            throw EUsage();
        }
    }
    if (Command.TakesFile) {
        if (args.File.isEmpty()) throw EUsage();
        if (args.Values.contains(QStringLiteral("encoding")) &&
            !EncodingFromText(args.Values.value(QStringLiteral("encoding")), args.Encoding))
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

void LoadRecord(const TCliArgs& Args, bool Data, TCfgFile& Cfg, TSampleStore& Store) {
    QString basePath;
    if (!ChekFile(Args.File, basePath))
        throw Exception(QStringLiteral(
            "Ошибка открытия файла. Файла с таким именем и расширение .dat или .cfg не существует."));
    LoadCfgFile(basePath + QStringLiteral(".cfg"), Args.Encoding, Cfg);
    if (!Data) return;
    TRateTime timeBase;
    try {
        timeBase.CreateTimeLine(Cfg.nrates, Cfg.samp, Cfg.timemult, Cfg.dt_First, Cfg.dt_Trigger);
    } catch (const Exception& e) {
        throw Exception(QStringLiteral("Ошибка создания оси времени. ") + e.Message());
    }
    TReadOptions options;
    const QString point = QLocale().decimalPoint();
    if (point.size() == 1 && point[0].unicode() < 128)
        options.DigitalDecimalSeparator = static_cast<char>(point[0].unicode());
    ReadDataFile(FindRecordFile(basePath, QStringLiteral("dat")), Cfg, timeBase, Store, {}, options);
}

void WriteJson(const TJsonWriter& Json) {
    std::fwrite(Json.Text().data(), 1, Json.Text().size(), stdout);
}
