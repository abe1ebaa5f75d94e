// wavelook-cli batch: one line per record found under the given folders and files. The records are read
// by worker processes (this program again, "batch --worker"), one record at a time each, so a record that
// hangs its reader or ends it costs only its own line: the worker is killed or replaced and the batch
// goes on.

#include "uCliCommon.h"
#include "uCsvWriter.h"
#include "uEncodingHint.h"
#include "uExportText.h"
#include "uFormat.h"
#include "uLoops.h"
#include "uMeasure.h"
#include "uParallel.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <optional>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

using TClock = std::chrono::steady_clock;
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

struct TBatchOptions {
    // "auto": Windows, or the other code page when the encoding hint points to it.
    bool AutoEncoding = true;
    TEncoding Encoding = TEncoding::Windows;
    bool Extended = false;
    int Jobs = 1;
    // Reader threads of one worker: the cores left to it by the others.
    int ReadThreads = 1;
    double TimeoutS = 120.0;
    bool Csv = false;
    QString Out;
};

// ---------------------------------------------------------------------------------------------------
// What one line says of a record.

// The largest or lowest first-harmonic RMS of one kind of channel, in amperes or volts.
struct TExtreme {
    QString Channel;
    double Value = NaN;
    double TimeMs = NaN;
};

struct TRecordLine {
    QString Path;
    // "ok", "refused" (the reader's message), "timeout" or "crashed" (the worker's end).
    QString Status;
    QString Message;
    std::optional<TEncoding> Encoding;
    const TCfgFile* Cfg = nullptr;
    const TSampleStore* Store = nullptr;
    TExtreme MaxCurrent, MinVoltage;
    TFaultReport Fault;
};

// The columns of a line in their order; the JSON line has the same keys.
const char* const Columns[] = {"path",
                               "status",
                               "message",
                               "encoding",
                               "station_name",
                               "rec_dev_id",
                               "rev_year",
                               "ft",
                               "TT",
                               "a",
                               "D",
                               "freq",
                               "rates",
                               "rows",
                               "start",
                               "trigger",
                               "duration_ms",
                               "max_current_channel",
                               "max_current_a",
                               "max_current_time_ms",
                               "min_voltage_channel",
                               "min_voltage_v",
                               "min_voltage_time_ms",
                               "fault_bay",
                               "fault_type",
                               "fault_time_ms",
                               "fault_loop",
                               "fault_reactance_km",
                               "fault_reactance_percent",
                               "fault_takagi_km",
                               "fault_takagi_percent"};

void WriteExtreme(TJsonWriter& Json, const char* Channel, const char* Value, const char* Time,
                  const TExtreme& E) {
    if (E.Channel.isEmpty()) {
        Json.Null(Channel);
        Json.Null(Value);
        Json.Null(Time);
        return;
    }
    Json.String(Channel, E.Channel);
    Json.Number(Value, E.Value);
    Json.Number(Time, E.TimeMs);
}

void OptionalNumber(TJsonWriter& Json, const char* Key, std::optional<double> Value) {
    if (Value)
        Json.Number(Key, *Value);
    else
        Json.Null(Key);
}

// The bay the fault is told in, its type and loop one period after the first pickup, and with line data
// the distance by both methods.
void WriteFault(TJsonWriter& Json, const TFaultReport& F) {
    if (F.Bay.isEmpty())
        Json.Null("fault_bay");
    else
        Json.String("fault_bay", F.Bay);
    if (F.Type.isEmpty()) {
        Json.Null("fault_type");
        Json.Null("fault_time_ms");
    } else {
        Json.String("fault_type", F.Type);
        Json.Number("fault_time_ms", F.TimeMs);
    }
    if (F.Loop)
        Json.String("fault_loop", LoopName(*F.Loop));
    else
        Json.Null("fault_loop");
    OptionalNumber(Json, "fault_reactance_km", F.ReactanceKm);
    OptionalNumber(Json, "fault_reactance_percent", F.ReactancePercent);
    OptionalNumber(Json, "fault_takagi_km", F.TakagiKm);
    OptionalNumber(Json, "fault_takagi_percent", F.TakagiPercent);
}

// One JSON line with every column; what the record did not give is null.
std::string LineText(const TRecordLine& L) {
    TJsonWriter json(true);
    json.BeginObject();
    json.String("path", L.Path);
    json.String("status", L.Status);
    if (L.Message.isEmpty())
        json.Null("message");
    else
        json.String("message", L.Message);
    if (L.Encoding)
        json.String("encoding", EncodingText(*L.Encoding));
    else
        json.Null("encoding");
    const TCfgFile* cfg = L.Cfg;
    if (cfg) {
        json.String("station_name", cfg->station_name);
        json.String("rec_dev_id", cfg->rec_dev_id);
        json.Integer("rev_year", cfg->rev_year);
        json.String("ft", cfg->ft);
        json.Integer("TT", cfg->TT);
        json.Integer("a", cfg->a);
        json.Integer("D", cfg->D);
        json.Number("freq", cfg->freq);
        json.BeginArray("rates");
        const std::vector<TRate> one = {TRate{cfg->samp, cfg->endsamp}};
        for (const TRate& rate : cfg->rates.empty() ? one : cfg->rates) {
            json.BeginObject();
            json.Number("samp", rate.samp);
            json.Integer("endsamp", rate.endsamp);
            json.EndObject();
        }
        json.EndArray();
    } else {
        for (const char* key :
             {"station_name", "rec_dev_id", "rev_year", "ft", "TT", "a", "D", "freq", "rates"})
            json.Null(key);
    }
    const TSampleStore* store = L.Store;
    if (cfg && store) {
        const std::size_t rows = store->Rows();
        json.Integer("rows", static_cast<std::int64_t>(rows));
        const QString textFormat = QStringLiteral("yyyy-mm-dd hh:nn:ss.zzz");
        json.String("start", FormatDateTime(textFormat, cfg->dt_First, u'-', u':'));
        json.String("trigger", FormatDateTime(textFormat, cfg->dt_Trigger, u'-', u':'));
        json.Number("duration_ms", rows == 0 ? 0.0 : (store->Time[rows - 1] - store->Time[0]) / 1000.0);
    } else {
        for (const char* key : {"rows", "start", "trigger", "duration_ms"}) json.Null(key);
    }
    WriteExtreme(json, "max_current_channel", "max_current_a", "max_current_time_ms", L.MaxCurrent);
    WriteExtreme(json, "min_voltage_channel", "min_voltage_v", "min_voltage_time_ms", L.MinVoltage);
    WriteFault(json, L.Fault);
    json.EndObject();
    return json.Text();
}

// ---------------------------------------------------------------------------------------------------
// Reading and measuring one record (in a worker).

// A phase voltage or current (not a residual) by the bays' rules.
bool HasPhase(const TAnalog& Channel) {
    const int slot = ChannelSlot(Channel);
    return slot >= bsUa && slot <= bsIc;
}

// The largest RMS current and the lowest RMS voltage (first harmonic, the cursor's measurement) over
// every sample where a measurement can be formed, of the phase channels (of every channel of the kind
// when none has a phase: a residual or unused channel would always be the lowest voltage), channels in
// parallel, each in blocks so the memory does not grow with the record.
void FindExtremes(const TCfgFile& Cfg, const TSampleStore& Store, int Threads, TExtreme& MaxCurrent,
                  TExtreme& MinVoltage) {
    struct TChannel {
        std::size_t Index;
        TQuantity Kind;
        double Factor;
        double Value = NaN;
        std::size_t Row = 0;
    };
    std::vector<TChannel> channels;
    bool phased[3] = {};
    for (std::size_t c = 0; c < Store.Analog.size() && c < Cfg.AnalogChenel.size(); ++c) {
        const TUnit unit = UnitOf(Cfg.AnalogChenel[c].uu);
        if (unit.Kind == TQuantity::Other) continue;
        channels.push_back({c, unit.Kind, unit.Scale});
        phased[static_cast<int>(unit.Kind)] =
            phased[static_cast<int>(unit.Kind)] || HasPhase(Cfg.AnalogChenel[c]);
    }
    std::erase_if(channels, [&](const TChannel& Ch) {
        return phased[static_cast<int>(Ch.Kind)] && !HasPhase(Cfg.AnalogChenel[Ch.Index]);
    });
    const std::size_t rows = Store.Rows();
    RunParallel(channels.size(), Threads, [&](std::size_t k) {
        TChannel& ch = channels[k];
        const TCurrentCalc calc(Store.Time.data(), Store.Analog[ch.Index], Cfg.freq);
        constexpr std::size_t Block = 8192;
        std::vector<double> rms(std::min(Block, rows));
        double* const out[5] = {rms.data(), nullptr, nullptr, nullptr, nullptr};
        for (std::size_t from = 0; from < rows; from += Block) {
            const std::size_t to = std::min(rows, from + Block);
            calc.FillSeries(from, to, out);
            for (std::size_t i = from; i < to; ++i) {
                const double v = rms[i - from];
                if (std::isnan(v)) continue;
                const bool better = ch.Kind == TQuantity::Current ? !(v <= ch.Value) : !(v >= ch.Value);
                if (better) {
                    ch.Value = v;
                    ch.Row = i;
                }
            }
        }
    });
    for (const TChannel& ch : channels) {
        if (std::isnan(ch.Value)) continue;
        const double value = ch.Value * ch.Factor;
        TExtreme& e = ch.Kind == TQuantity::Current ? MaxCurrent : MinVoltage;
        const bool better = ch.Kind == TQuantity::Current ? !(value <= e.Value) : !(value >= e.Value);
        if (!better) continue;
        e.Channel = Cfg.AnalogChenel[ch.Index].ch_id;
        e.Value = value;
        e.TimeMs = Store.Time[ch.Row] / 1000.0;
    }
}

std::string DescribeRecord(const QString& Path, const TBatchOptions& Options) {
    TCliArgs args;
    args.File = Path;
    args.Extended = Options.Extended;
    args.Encoding = Options.Encoding;
    TRecordLine line;
    line.Path = Path;
    TCfgFile cfg;
    TSampleStore store;
    try {
        if (Options.AutoEncoding) {
            // The configuration alone first: the hint needs its names, not the rows.
            TCfgFile names;
            TSampleStore none;
            LoadRecord(args, false, names, none);
            if (const std::optional<TEncoding> better = SuggestEncoding(names, args.Encoding))
                args.Encoding = *better;
        }
        line.Encoding = args.Encoding;
        LoadRecord(args, true, cfg, store, Options.ReadThreads);
        FindExtremes(cfg, store, Options.ReadThreads, line.MaxCurrent, line.MinVoltage);
        QString base;
        ChekFile(Path, base);
        line.Fault = RecordFault(cfg, store, base, args.Encoding);
        line.Status = QStringLiteral("ok");
        line.Cfg = &cfg;
        line.Store = &store;
    } catch (const Exception& e) {
        line.Status = QStringLiteral("refused");
        line.Message = e.Message();
    } catch (const std::bad_alloc&) {
        line.Status = QStringLiteral("refused");
        line.Message = QStringLiteral("Недостаточно памяти для загрузки записи.");
    }
    return LineText(line);
}

// Reads NUL-ended record paths on standard input and answers each with its line on standard output.
int RunWorker(const TBatchOptions& Options) {
    // A coordinator that is killed takes its workers with it.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    std::string path;
    for (int ch; (ch = std::getchar()) != EOF;) {
        if (ch != 0) {
            path += static_cast<char>(ch);
            continue;
        }
        const std::string text = DescribeRecord(QFile::decodeName(QByteArray::fromStdString(path)), Options);
        if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0)
            return 1;
        path.clear();
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------------
// Finding the records.

bool IsRecordName(const QString& Name) {
    return Name.endsWith(QLatin1String(".cfg"), Qt::CaseInsensitive) ||
           Name.endsWith(QLatin1String(".cff"), Qt::CaseInsensitive);
}

// Every record file under the folders (recursively, without following links to folders, in name order
// per folder given) and every file named; a path named twice is read once. A named path that does not
// exist stays in the list: its line then says so.
QStringList FindRecords(const QStringList& Paths, bool Progress) {
    QStringList records;
    QSet<QString> seen;
    auto add = [&](const QString& Path) {
        const QString key = QFileInfo(Path).absoluteFilePath();
        if (seen.contains(key)) return;
        seen.insert(key);
        records.append(Path);
        if (Progress && records.size() % 1000 == 0)
            std::fprintf(stderr, "\rПоиск записей: %lld\x1b[K", static_cast<long long>(records.size()));
    };
    for (const QString& path : Paths) {
        if (!QFileInfo(path).isDir()) {
            add(path);
            continue;
        }
        QStringList found;
        // System entries too: a FIFO or a device named like a record gets its refusal line.
        QDirIterator it(path, QDir::Files | QDir::System | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            if (IsRecordName(it.fileName())) found.append(file);
        }
        std::sort(found.begin(), found.end());
        for (const QString& file : found) add(file);
    }
    if (Progress && records.size() >= 1000) std::fputs("\r\x1b[K", stderr);
    return records;
}

// ---------------------------------------------------------------------------------------------------
// The coordinator: worker processes, the time limit, the output in record order.

volatile std::sig_atomic_t gInterrupted = 0;
void OnInterrupt(int) {
    gInterrupted = 1;
}

std::string CsvHeader() {
    std::string header;
    for (const char* column : Columns) header += std::string(header.empty() ? "" : ",") + column;
    return header + "\r\n";
}

// The JSON line's values in the columns' order; the rates as "samp:endsamp" joined by ";".
std::string CsvRow(const QJsonObject& Line) {
    std::string row;
    bool first = true;
    for (const char* column : Columns) {
        if (!first) row += ',';
        first = false;
        const QJsonValue v = Line.value(QLatin1String(column));
        if (v.isString()) {
            row += CsvField(v.toString(), u',').toStdString();
        } else if (v.isDouble()) {
            row += RealText(v.toDouble());
        } else if (v.isArray()) {
            std::string rates;
            for (const QJsonValue& rate : v.toArray()) {
                if (!rates.empty()) rates += ';';
                rates += RealText(rate[QLatin1String("samp")].toDouble()) + ':' +
                         RealText(rate[QLatin1String("endsamp")].toDouble());
            }
            row += rates;
        }
    }
    return row + "\r\n";
}

// Where the lines go: standard output as they come, or a file that replaces FILE only when the batch is
// over (an earlier result stays whole until then), or a device or FIFO written as it is.
class TOutput {
public:
    explicit TOutput(const QString& FileName) {
        if (FileName.isEmpty()) return;
        const QFileInfo info(FileName);
        if (!info.exists() || info.isFile()) {
            fFile = std::make_unique<TOutputFile>(FileName);
            return;
        }
        fDevice = std::make_unique<QFile>(FileName);
        if (!fDevice->open(QIODevice::WriteOnly)) Fail(fDevice->fileName(), fDevice->errorString());
    }
    void Write(const std::string& Text) {
        if (fFile) {
            fFile->Write(Text);
        } else if (fDevice) {
            if (fDevice->write(Text.data(), static_cast<qint64>(Text.size())) !=
                static_cast<qint64>(Text.size()))
                Fail(fDevice->fileName(), fDevice->errorString());
        } else if (std::fwrite(Text.data(), 1, Text.size(), stdout) != Text.size() ||
                   std::fflush(stdout) != 0) {
            Fail(QStringLiteral("stdout"), QString::fromLocal8Bit(std::strerror(errno)));
        }
    }
    void Commit() {
        if (fFile) fFile->Commit();
    }

private:
    [[noreturn]] static void Fail(const QString& Name, const QString& Reason) {
        throw Exception(QStringLiteral("Не удалось записать файл «%1»: %2").arg(Name, Reason));
    }
    std::unique_ptr<TOutputFile> fFile;
    std::unique_ptr<QFile> fDevice;
};

struct TWorker {
    pid_t Pid = -1;
    int In = -1;  // its standard input: record paths
    int Out = -1; // its standard output: lines
    std::string Buffer;
    // The record it reads, and until when it may.
    std::optional<std::size_t> Record;
    TClock::time_point Deadline;
};

class TBatch {
public:
    TBatch(const TBatchOptions& Options, QStringList Records)
        : fOptions(Options), fRecords(std::move(Records)), fOutput(Options.Out) {}
    // Returns the exit status: 0, or 130 when interrupted (what was read by then is written).
    int Run();

private:
    void Spawn(TWorker& W);
    void Stop(TWorker& W, bool Kill);
    // Waits for the killed workers that have ended by now.
    void Reap();
    void Dispatch(TWorker& W, std::size_t Record);
    // Reads what W wrote; a whole line ends its record.
    void Receive(TWorker& W);
    void Finish(std::size_t Record, std::string Line, const QString& Status);
    // The line of a record whose worker gave no answer.
    void Failed(std::size_t Record, const QString& Status, const QString& Message);
    void Emit();
    void ShowProgress(bool Last);

    TBatchOptions fOptions;
    QStringList fRecords;
    TOutput fOutput;
    std::vector<std::string> fWorkerArgs;
    std::vector<TWorker> fWorkers;
    std::vector<pid_t> fKilled;
    std::size_t fNext = 0;                     // the next record to hand out
    std::size_t fEmitted = 0;                  // lines written, in record order
    std::map<std::size_t, std::string> fReady; // lines waiting for the ones before them
    std::size_t fDone = 0, fRefused = 0, fFailed = 0;
    TClock::time_point fStart = TClock::now(), fLastProgress;
    bool fProgress = isatty(STDERR_FILENO) != 0;
};

void TBatch::Spawn(TWorker& W) {
    int toWorker[2], fromWorker[2];
    if (pipe2(toWorker, O_CLOEXEC) != 0) throw Exception(QStringLiteral("Не удалось создать канал."));
    if (pipe2(fromWorker, O_CLOEXEC) != 0) {
        close(toWorker[0]);
        close(toWorker[1]);
        throw Exception(QStringLiteral("Не удалось создать канал."));
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toWorker[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fromWorker[1], STDOUT_FILENO);
    // Its own process group, so Ctrl+C reaches the coordinator alone, which then writes what is done; the
    // signals the coordinator handles or ignores act by default there.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setpgroup(&attr, 0);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int s : {SIGPIPE, SIGINT, SIGTERM}) sigaddset(&defaults, s);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF);
    std::vector<char*> argv;
    for (std::string& a : fWorkerArgs) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int error = posix_spawn(&W.Pid, argv[0], &actions, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    close(toWorker[0]);
    close(fromWorker[1]);
    if (error != 0) {
        close(toWorker[1]);
        close(fromWorker[0]);
        W.Pid = -1;
        throw Exception(
            QStringLiteral("Не удалось запустить процесс чтения записей %1: %2")
                .arg(QString::fromLocal8Bit(argv[0]), QString::fromLocal8Bit(std::strerror(error))));
    }
    W.In = toWorker[1];
    W.Out = fromWorker[0];
    W.Buffer.clear();
    W.Record.reset();
}

void TBatch::Stop(TWorker& W, bool Kill) {
    if (W.Pid < 0) return;
    close(W.In);
    close(W.Out);
    if (Kill) {
        // A reader stuck in the kernel (a dead network mount) dies only when its call returns: it is reaped
        // later, never waited for.
        // The whole process group: what the worker started goes with it.
        kill(-W.Pid, SIGKILL);
        fKilled.push_back(W.Pid);
    } else {
        // An idle worker ends on the end of its input.
        while (waitpid(W.Pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    W.Pid = -1;
    W.Record.reset();
}

void TBatch::Reap() {
    std::erase_if(fKilled, [](pid_t Pid) { return waitpid(Pid, nullptr, WNOHANG) != 0; });
}

void TBatch::Dispatch(TWorker& W, std::size_t Record) {
    QByteArray path = QFile::encodeName(fRecords[static_cast<qsizetype>(Record)]);
    path.append('\0');
    // A worker that ended on its own since its last record is replaced once; one that cannot take a path
    // from a fresh start is a failure of the batch, not of the record.
    for (int attempt = 0;; ++attempt) {
        qsizetype written = 0;
        while (written < path.size()) {
            const ssize_t n =
                write(W.In, path.constData() + written, static_cast<std::size_t>(path.size() - written));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            written += n;
        }
        if (written == path.size()) break;
        Stop(W, true);
        if (attempt > 0) throw Exception(QStringLiteral("Процесс чтения записей не принимает работу."));
        Spawn(W);
    }
    W.Record = Record;
    W.Deadline = TClock::now() + std::chrono::duration_cast<TClock::duration>(
                                     std::chrono::duration<double>(fOptions.TimeoutS));
}

void TBatch::Finish(std::size_t Record, std::string Line, const QString& Status) {
    ++fDone;
    if (Status == QLatin1String("refused")) ++fRefused;
    if (Status == QLatin1String("timeout") || Status == QLatin1String("crashed")) ++fFailed;
    fReady.emplace(Record, std::move(Line));
    Emit();
}

void TBatch::Failed(std::size_t Record, const QString& Status, const QString& Message) {
    TRecordLine line;
    line.Path = fRecords[static_cast<qsizetype>(Record)];
    line.Status = Status;
    line.Message = Message;
    std::string text = LineText(line);
    if (fOptions.Csv) text = CsvRow(QJsonDocument::fromJson(QByteArray::fromStdString(text)).object());
    Finish(Record, std::move(text), Status);
}

void TBatch::Receive(TWorker& W) {
    char buf[65536];
    ssize_t n;
    while ((n = read(W.Out, buf, sizeof buf)) < 0 && errno == EINTR) {
    }
    if (n > 0) {
        W.Buffer.append(buf, static_cast<std::size_t>(n));
        const std::size_t end = W.Buffer.find('\n');
        if (end == std::string::npos) return;
        std::string text = W.Buffer.substr(0, end + 1);
        W.Buffer.erase(0, end + 1);
        const std::size_t record = *W.Record;
        W.Record.reset();
        const QJsonObject line = QJsonDocument::fromJson(QByteArray::fromStdString(text)).object();
        if (line.value(QLatin1String("path")).toString() != fRecords[static_cast<qsizetype>(record)]) {
            Stop(W, true);
            Failed(record, QStringLiteral("crashed"),
                   QStringLiteral("Процесс чтения записи ответил не по форме."));
            return;
        }
        Finish(record, fOptions.Csv ? CsvRow(line) : std::move(text),
               line.value(QLatin1String("status")).toString());
        return;
    }
    // The worker ended in the middle of the record.
    const std::size_t record = *W.Record;
    W.Record.reset();
    const pid_t pid = W.Pid;
    close(W.In);
    close(W.Out);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    W.Pid = -1;
    QString message;
    if (WIFSIGNALED(status))
        message = QStringLiteral("Чтение записи завершилось аварийно (сигнал %1: %2).")
                      .arg(WTERMSIG(status))
                      .arg(QString::fromLocal8Bit(strsignal(WTERMSIG(status))));
    else
        message =
            QStringLiteral("Чтение записи завершилось аварийно (код выхода %1).").arg(WEXITSTATUS(status));
    Failed(record, QStringLiteral("crashed"), message);
}

void TBatch::Emit() {
    for (auto it = fReady.find(fEmitted); it != fReady.end(); it = fReady.find(fEmitted)) {
        fOutput.Write(it->second);
        fReady.erase(it);
        ++fEmitted;
    }
}

void TBatch::ShowProgress(bool Last) {
    if (!fProgress) return;
    const TClock::time_point now = TClock::now();
    if (!Last && now - fLastProgress < std::chrono::milliseconds(200)) return;
    fLastProgress = now;
    const double elapsed = std::chrono::duration<double>(now - fStart).count();
    auto clock = [](double Seconds) {
        const long long s = std::llround(Seconds);
        return QStringLiteral("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
    };
    const qsizetype total = fRecords.size();
    QString text = QStringLiteral("\rЗаписи: %1 из %2 (%3 %), отказов: %4, сбоев: %5, прошло %6")
                       .arg(fDone)
                       .arg(total)
                       .arg(total ? 100 * static_cast<long long>(fDone) / total : 100)
                       .arg(fRefused)
                       .arg(fFailed)
                       .arg(clock(elapsed));
    if (!Last && fDone > 0)
        text += QStringLiteral(", осталось ~%1")
                    .arg(clock(elapsed / static_cast<double>(fDone) *
                               static_cast<double>(total - static_cast<qsizetype>(fDone))));
    text += QStringLiteral("\x1b[K");
    if (Last) text += QLatin1Char('\n');
    std::fputs(text.toUtf8().constData(), stderr);
}

int TBatch::Run() {
    // The worker is this program again (or, for tests, the program the environment names).
    QByteArray exe = qgetenv("WAVELOOK_BATCH_WORKER");
    if (exe.isEmpty()) {
        char self[4096];
        const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
        if (n <= 0) throw Exception(QStringLiteral("Не удалось найти файл программы."));
        exe = QByteArray(self, n);
    }
    fWorkerArgs = {exe.toStdString(),
                   "batch",
                   "--worker",
                   "--threads",
                   std::to_string(fOptions.ReadThreads),
                   "--encoding",
                   fOptions.AutoEncoding ? std::string("auto")
                                         : EncodingText(fOptions.Encoding).toStdString()};
    if (fOptions.Extended) fWorkerArgs.push_back("--extended");

    struct sigaction interrupt = {}, oldInt = {}, oldTerm = {}, oldPipe = {}, ignore = {};
    interrupt.sa_handler = OnInterrupt; // without SA_RESTART: poll returns at once
    sigaction(SIGINT, &interrupt, &oldInt);
    sigaction(SIGTERM, &interrupt, &oldTerm);
    ignore.sa_handler = SIG_IGN; // a worker that ends is seen on its pipe, not as a signal
    sigaction(SIGPIPE, &ignore, &oldPipe);
    struct TRestore {
        struct sigaction *Int, *Term, *Pipe;
        ~TRestore() {
            sigaction(SIGINT, Int, nullptr);
            sigaction(SIGTERM, Term, nullptr);
            sigaction(SIGPIPE, Pipe, nullptr);
        }
    } restore{&oldInt, &oldTerm, &oldPipe};

    if (fOptions.Csv) fOutput.Write(CsvHeader());
    const std::size_t total = static_cast<std::size_t>(fRecords.size());
    fWorkers.resize(std::min<std::size_t>(static_cast<std::size_t>(fOptions.Jobs), total));
    try {
        while (fDone < total && !gInterrupted) {
            for (TWorker& w : fWorkers) {
                if (w.Record || fNext >= total) continue;
                if (w.Pid < 0) Spawn(w);
                Dispatch(w, fNext++);
            }
            std::vector<pollfd> fds;
            std::vector<TWorker*> polled;
            TClock::time_point wake = TClock::now() + std::chrono::milliseconds(fProgress ? 200 : 1000);
            for (TWorker& w : fWorkers)
                if (w.Record) {
                    fds.push_back({w.Out, POLLIN, 0});
                    polled.push_back(&w);
                    wake = std::min(wake, w.Deadline);
                }
            const auto waitMs = std::chrono::ceil<std::chrono::milliseconds>(wake - TClock::now()).count();
            const int ready = poll(fds.data(), fds.size(), static_cast<int>(std::max<long long>(0, waitMs)));
            if (ready < 0 && errno != EINTR)
                throw Exception(QStringLiteral("Ошибка ожидания процессов чтения."));
            for (std::size_t k = 0; ready > 0 && k < fds.size(); ++k)
                if (fds[k].revents != 0) Receive(*polled[k]);
            const TClock::time_point now = TClock::now();
            for (TWorker& w : fWorkers)
                if (w.Record && now >= w.Deadline) {
                    const std::size_t record = *w.Record;
                    Stop(w, true);
                    Failed(record, QStringLiteral("timeout"),
                           QStringLiteral("Чтение записи прервано: дольше %1 с.").arg(fOptions.TimeoutS));
                }
            Reap();
            ShowProgress(false);
        }
    } catch (...) {
        for (TWorker& w : fWorkers) Stop(w, true);
        throw;
    }
    for (TWorker& w : fWorkers) Stop(w, gInterrupted != 0);
    // Killed workers have a moment to end; one that cannot is left to the system.
    for (int k = 0; k < 50 && !fKilled.empty(); ++k) {
        Reap();
        if (!fKilled.empty()) usleep(20000);
    }
    // What was read before an interruption is kept, in record order, without the records not read.
    if (gInterrupted)
        for (auto& [record, line] : fReady) fOutput.Write(line);
    fOutput.Commit();
    ShowProgress(true);
    if (gInterrupted) {
        std::fprintf(stderr, "Прервано: прочитано записей %zu из %zu.\n", fDone, total);
        return 130;
    }
    return 0;
}

int Batch(const TCliArgs& Args) {
    TBatchOptions options;
    if (Args.Has(QStringLiteral("worker"))) {
        options.Extended = Args.Has(QStringLiteral("extended"));
        const QString encoding = Args.Value(QStringLiteral("encoding"), QStringLiteral("auto"));
        options.AutoEncoding = encoding == QLatin1String("auto");
        if (!options.AutoEncoding && !EncodingFromText(encoding, options.Encoding, options.Extended))
            throw EUsage();
        options.ReadThreads = std::max(1, Args.Value(QStringLiteral("threads")).toInt());
        return RunWorker(options);
    }
    if (Args.Paths.isEmpty()) throw EUsage();
    options.Extended = Args.Has(QStringLiteral("extended"));
    const QString encoding = Args.Value(QStringLiteral("encoding"), QStringLiteral("auto"));
    options.AutoEncoding = encoding.compare(QLatin1String("auto"), Qt::CaseInsensitive) == 0;
    if (!options.AutoEncoding && !EncodingFromText(encoding, options.Encoding, options.Extended))
        throw EUsage();
    const int cores = DefaultThreads();
    options.Jobs = cores;
    if (Args.Has(QStringLiteral("jobs"))) {
        bool ok = false;
        options.Jobs = Args.Value(QStringLiteral("jobs")).toInt(&ok);
        if (!ok || options.Jobs < 1 || options.Jobs > 1024) throw EUsage();
    }
    options.ReadThreads = std::max(1, cores / options.Jobs);
    if (Args.Has(QStringLiteral("timeout"))) {
        options.TimeoutS = CliReal(Args, QStringLiteral("timeout"));
        if (!(options.TimeoutS > 0 && options.TimeoutS < 1e7)) throw EUsage();
    }
    const QString format = Args.Value(QStringLiteral("format"), QStringLiteral("jsonl"));
    if (format != QLatin1String("jsonl") && format != QLatin1String("csv")) throw EUsage();
    options.Csv = format == QLatin1String("csv");
    options.Out = Args.Value(QStringLiteral("out"));

    const bool progress = isatty(STDERR_FILENO) != 0;
    const QStringList records = FindRecords(Args.Paths, progress);
    if (records.isEmpty()) std::fputs("Записи не найдены.\n", stderr);
    TBatch batch(options, records);
    return batch.Run();
}

const TCliRegistrar Registrar(
    {.Name = QStringLiteral("batch"),
     .Usage = QStringLiteral("batch ПАПКА|ФАЙЛ… [--jobs N] [--format jsonl|csv] [--out ФАЙЛ] [--timeout С] "
                             "[--encoding auto|windows|cp866] [--extended]"),
     .ValueOptions = {QStringLiteral("jobs"), QStringLiteral("format"), QStringLiteral("out"),
                      QStringLiteral("timeout"), QStringLiteral("encoding"), QStringLiteral("threads")},
     .FlagOptions = {QStringLiteral("extended"), QStringLiteral("worker")},
     .TakesFile = false,
     .TakesPaths = true,
     .Order = 80,
     .Run = Batch});

} // namespace
