// wavelook-cli: the program's record reading and tools for batch work and for checking results. Each
// command lives in a uCmd*.cpp of its own and registers itself.

#include "uCliCommon.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Commands are listed by Order; each line of a multi-line Usage gets its own "wavelook-cli "
// prefix, and the text goes to stderr.
void PrintUsage() {
    std::vector<const TCliCommand*> commands;
    for (const TCliCommand& c : CliCommands()) commands.push_back(&c);
    std::sort(commands.begin(), commands.end(),
              [](const TCliCommand* a, const TCliCommand* b) { return a->Order < b->Order; });
    QString text = QStringLiteral("Использование:\n");
    for (const TCliCommand* c : commands)
        for (const QString& line : c->Usage.split(QLatin1Char('\n')))
            text += QStringLiteral("  wavelook-cli ") + line + QLatin1Char('\n');
    text += QStringLiteral("  wavelook-cli --version\n");
    text += CommonFileOptions;
    std::fputs(text.toUtf8().constData(), stderr);
}

} // namespace

int main(int argc, char** argv) {
    // Checked before any command lookup and only as the sole argument.
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("wavelook-cli %s (Qt %s)\n", WAVELOOK_VERSION, qVersion());
        return 0;
    }
    const TCliCommand* command = nullptr;
    // Exact name match; if two commands share a name, the later registered one wins.
    if (argc >= 2)
        for (const TCliCommand& c : CliCommands())
            if (c.Name == QString::fromLocal8Bit(argv[1])) command = &c;
    try {
        // An unknown or missing command takes the same path as rejected arguments: usage and
        // status 2.
        if (!command) throw EUsage();
        const TCliArgs args = ParseCliArgs(*command, argc, argv);
        return command->Run(args);
    } catch (const EUsage&) {
        PrintUsage();
        return 2;
    } catch (const Exception& e) {
        std::fprintf(stderr, "%s\n", e.Message().toUtf8().constData());
    } catch (const std::bad_alloc&) {
        std::fputs("Недостаточно памяти для загрузки записи.\n", stderr);
    }
    // Reached only after Exception or bad_alloc, each printed to stderr first.
    return 1;
}
