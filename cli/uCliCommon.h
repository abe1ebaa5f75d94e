#pragma once
// What every wavelook-cli command shares: its registration, its arguments, loading a record as the
// program does, and writing the JSON result.

#include "uComTradeFile.h"
#include "uGlobal.h"
#include "uJsonWriter.h"
#include "uSampleStore.h"

#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

// The parsed command line of one command: the record file, "--name value" options and "--name" flags.
struct TCliArgs {
    QString File;
    TEncoding Encoding = TEncoding::Windows;
    // "--extended": extended reading, which also allows "--encoding utf8|gbk|latin1".
    bool Extended = false;
    QMap<QString, QString> Values;
    QSet<QString> Flags;
    // The files and folders of a command that takes many (TakesPaths).
    QStringList Paths;

    // How to read the record, for commands that open it through the document.
    TLoadOptions LoadOptions() const { return TLoadOptions(Encoding, Extended); }
    bool Has(const QString& Name) const { return Values.contains(Name) || Flags.contains(Name); }
    QString Value(const QString& Name, const QString& Default = QString()) const {
        return Values.value(Name, Default);
    }
};

struct TCliCommand {
    QString Name;
    // The usage line(s) after "wavelook-cli ", in Russian like the rest of the program's texts.
    QString Usage;
    // Options that take a value and flags that do not, without the leading "--".
    QStringList ValueOptions;
    QStringList FlagOptions;
    // Commands that read a record take a file argument, "--encoding" and "--extended".
    bool TakesFile = true;
    // A command over many files and folders takes them all as arguments instead.
    bool TakesPaths = false;
    // Position in the usage text.
    int Order = 100;
    // The exit status; a failure raises Exception with the program's own message.
    std::function<int(const TCliArgs&)> Run;
};

// Every command registers itself from its own source file.
std::vector<TCliCommand>& CliCommands();
struct TCliRegistrar {
    explicit TCliRegistrar(TCliCommand Command);
};

// Rejected arguments: the caller prints the usage and exits with status 2.
class EUsage : public std::exception {};

// The options every command with a record file takes, for the usage text.
extern const QString CommonFileOptions;

// Parses argv[2..] for Command; raises EUsage on anything the command does not take.
TCliArgs ParseCliArgs(const TCliCommand& Command, int argc, char** argv);
// A real number written with '.'; raises EUsage otherwise.
double CliReal(const TCliArgs& Args, const QString& Name);

// The same steps, in the same order and with the same messages, as opening the record in a window. The
// rows are read only when Data is set, on Threads worker threads (0: one per core).
void LoadRecord(const TCliArgs& Args, bool Data, TCfgFile& Cfg, TSampleStore& Store, int Threads = 0);

// The row nearest to TimeMs (milliseconds from the trigger), as a click on a chart finds it; raises the
// message for a record without rows.
std::size_t CliNearestRow(const TSampleStore& Store, double TimeMs);

void WriteJson(const TJsonWriter& Json);
