// wavelook-gen: writes synthetic COMTRADE records.
//
//   sample   the bundled demo record: a phase-A-to-earth fault on a 110 kV line;
//   bench    large records for timing the parser and the charts;
//   variant  small records in every form that extended reading takes, with values known in advance.
//
// Every byte of the output depends only on the arguments: the noise comes from a fixed-seed xorshift
// generator and the waveforms from our own sine and exponential built on plain IEEE arithmetic (the
// project compiles with -ffp-contract=off), so no libm or standard-library distribution can change it.

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

// run hands it the whole argument list, with "fault" still at index 0, before any --help scan, and
// returns its value as the exit status.
int RunFault(const std::vector<std::string>& args); // fault.cpp

namespace {

// Printed whole by run when --help or -h appears in a non-fault command line; the variant formulas
// here are the ones variantRaw and makeVariant compute, so a record can be checked by hand.
constexpr const char* kUsage =
    "Usage:\n"
    "  wavelook-gen sample OUTDIR\n"
    "      Write OUTDIR/sample.cfg and OUTDIR/sample.dat: a phase-A-to-earth fault on a 110 kV line\n"
    "      (8 analog and 3 digital channels, 50 Hz, 2000 Hz sampling, 900 rows, trigger at 100 ms).\n"
    "  wavelook-gen bench OUTDIR --rows N [--name NAME] [--type ascii|binary]\n"
    "      Write OUTDIR/NAME.cfg and OUTDIR/NAME.dat (NAME defaults to bench_N, bench_N_binary for\n"
    "      BINARY): 32 analog and 64 digital channels, 50 Hz, 10 kHz sampling, N rows (about 290\n"
    "      bytes each in ASCII, 80 in BINARY), trigger 100 ms after the first sample.\n"
    "  wavelook-gen variant OUTDIR --name NAME [options]\n"
    "      Write one record of a form that extended reading takes, with values anyone can compute:\n"
    "        analog channel c (0-based) at row r (0-based) holds the raw value\n"
    "          v = (7r + 13c) mod 2000 - 1000, times 1000 for BINARY32, divided by 4 for FLOAT32,\n"
    "          scaled by a = c + 0.5 and b = c - 1; valid range -900..900 (x1000, /4 alike);\n"
    "        digital channel d at row r holds ((r div (d + 3)) mod 2) xor (d mod 2);\n"
    "        with --missing, the value of channel c at row r is missing where (r + c) mod 11 = 3\n"
    "          (an empty field, -32768, -2147483648 or NaN by the data file type).\n"
    "      Options:\n"
    "        --type ascii|binary|binary32|float32  data file type (default ascii)\n"
    "        --ft TEXT           the data file type as the file writes it (default upper case)\n"
    "        --rev YEAR          1991 (no year, 10-field analog and 3-field status lines, no\n"
    "                            multiplier line), 1999 (default), 2013 (nanosecond dates, time\n"
    "                            code lines) or any other year written as given\n"
    "        --analog N          analog channels (default 3)\n"
    "        --digital N         status channels (default 20)\n"
    "        --rates S:E,...     rate lines samp:endsamp (default 1000:ROWS)\n"
    "        --stamps N:MULT     nrates 0: row r has the time stamp r*N and timemult MULT\n"
    "        --rows N            rows written, more or fewer than the last endsamp (default it)\n"
    "        --trigger-us N      trigger N microseconds after the first sample (default 100000)\n"
    "        --missing           missing values as above\n"
    "        --no-stamps         empty time-stamp fields (ASCII) or 0xFFFFFFFF (binary)\n"
    "        --scramble          sample numbers out of order\n"
    "        --lenient           blanks around fields, empty units of channel 1, real limits\n"
    "                            (-900.5, 9.005e2), extra empty fields, blanks after the counts,\n"
    "                            status numbers continuing the analog ones, 4-field status lines,\n"
    "                            trailing blank lines and SUB bytes (in an ASCII data file too)\n"
    "        --cff               one NAME.cff file (CFG, INF, HDR and DAT sections)\n"
    "      Forms that depart from the standard (extended reading tolerates and reports each):\n"
    "        --blank-lines       an empty line after every data row (ASCII)\n"
    "        --padding sub|nul   the data file ends with a SUB byte or NUL bytes up to a multiple\n"
    "                            of 512 (ASCII)\n"
    "        --cfg-padding       SUB bytes and blanks after the last configuration line\n"
    "        --no-timemult       no time multiplier line\n"
    "        --status no-y|text-y  status lines Dn,ch_id,ph,ccbm without the normal state, or\n"
    "                            with the text \"open\" there (read as 0)\n"
    "        --analog-shift      an extra empty field after ccbm in every analog line (14 fields)\n"
    "        --total-letter      the total channel count written with a letter (\"23A,3A,20D\")\n"
    "        --minus utf8|windows|gbk  minus signs of the configuration and the data rows written\n"
    "                            as U+2212/U+2013 in UTF-8, as windows-1251's en dash, or as GBK's\n"
    "                            en dash/fullwidth minus (read the record in that encoding)\n"
    "        --fraction N        N digits (0 to 9) of the seconds' fraction in the dates, cut off\n"
    "        --run-together      seconds and microseconds without the dot (\"10:22:31400000.000\")\n"
    "        --two-digit-year    dates dd/mm/yy\n"
    "        --month-first       dates mm/dd/yyyy\n"
    "        --trigger-date 1970|zero|far  the trigger date 01/01/1970, 00/00/0000 or two hours\n"
    "                            after the first sample (read as the first sample's time)\n"
    "        --trailing-bytes N  N bytes after the last whole row (binary types)\n"
    "        --ph-underscore     every analog channel with the phase \"_\"\n"
    "        --first-number N    sample numbers from N (default 1)\n"
    "        --no-cfg            the data file alone\n"
    "        --both              a NAME.cff and the NAME.cfg/NAME.dat pair with the same record\n"
    "        --ext-case upper|mixed  extensions .CFG/.DAT (.CFF) or .Cfg/.Dat (.Cff)\n"
    "        --loose-cff-headers .cff section headers with two dashes or without colons\n"
    "  wavelook-gen fault OUTDIR --name NAME --distance KM [options]  (see wavelook-gen fault --help)\n"
    "  wavelook-gen --help\n"
    "      Print this text.\n"
    "\n"
    "Records have CRLF line ends; OUTDIR is created when missing.\n"
    "The output is byte-for-byte the same on every machine.\n"
    "Exit status: 0 on success, 2 on bad arguments or a write error.\n";

// Thrown for bad command lines; main catches it ahead of std::exception so only these errors get
// the pointer to --help, while both kinds exit with status 2.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// ---------------------------------------------------------------------------------------------
// Deterministic numbers

// xorshift64*: tiny, fast and defined bit for bit, unlike the standard distributions.
class Rng {
public:
    // A zero state would stay zero under the xorshift steps, so a zero seed is replaced by a fixed
    // nonzero one.
    explicit Rng(std::uint64_t seed) : s_(seed ? seed : 0x9E3779B97F4A7C15ull) {}
    // Three shift-xor steps advance the state; the multiply only mixes the returned value and is
    // never stored back.
    std::uint64_t next() {
        s_ ^= s_ >> 12;
        s_ ^= s_ << 25;
        s_ ^= s_ >> 27;
        return s_ * 0x2545F4914F6CDD1Dull;
    }
    // Uniform in [0, 1), exact: 53 random bits scaled by a power of two.
    double uniform() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
    // Roughly normal with unit deviation: four uniforms summed (mean 2, variance 1/3).
    double gauss() { return (uniform() + uniform() + uniform() + uniform() - 2.0) * 1.7320508075688772; }

private:
    // The whole generator state: the same seed and the same sequence of calls give the same
    // numbers, so adding, dropping or reordering a draw shifts every later value of a record.
    std::uint64_t s_;
};

constexpr double kPi = 3.14159265358979323846;

// Taylor series on [-pi/4, pi/4]; the error is far below one count of any channel.
double sinPoly(double r) {
    // Horner form of r - r^3/3! + ... - r^15/15!, the coefficients being reciprocal factorials,
    // evaluated from the highest term down.
    const double r2 = r * r;
    double p = -1.0 / 1307674368000.0;
    p = p * r2 + 1.0 / 6227020800.0;
    p = p * r2 - 1.0 / 39916800.0;
    p = p * r2 + 1.0 / 362880.0;
    p = p * r2 - 1.0 / 5040.0;
    p = p * r2 + 1.0 / 120.0;
    p = p * r2 - 1.0 / 6.0;
    return r + r * r2 * p;
}

double cosPoly(double r) {
    // Horner form of 1 - r^2/2! + ... + r^16/16!, the cosine partner of sinPoly on the same
    // interval.
    const double r2 = r * r;
    double p = 1.0 / 20922789888000.0;
    p = p * r2 - 1.0 / 87178291200.0;
    p = p * r2 + 1.0 / 479001600.0;
    p = p * r2 - 1.0 / 3628800.0;
    p = p * r2 + 1.0 / 40320.0;
    p = p * r2 - 1.0 / 720.0;
    p = p * r2 + 1.0 / 24.0;
    p = p * r2 - 0.5;
    return 1.0 + r2 * p;
}

// sin(2*pi*turns). Angles are kept in turns so that whole periods drop out exactly.
double sinTurns(double turns) {
    // Drops whole turns: x lies in [0, 1) for negative inputs too, so -0.25 becomes 0.75.
    const double x = turns - std::floor(turns);
    // q is the nearest quarter turn, 0 to 4; q = 4 wraps to case 0 through the & 3, which holds
    // because a full turn changes nothing.
    const double q = std::floor(x * 4.0 + 0.5);
    // The remainder in radians lies in [-pi/4, pi/4]. Example: turns 0.3 gives 4x = 1.2, q = 1, r
    // = 0.314, and case 1 returns cos(0.314) = 0.951, which is sin(108 degrees).
    const double r = (x * 4.0 - q) * (kPi / 2.0);
    // Each quadrant turns sin(a + k*pi/2) into plus or minus sin or cos of the remainder.
    switch (static_cast<int>(q) & 3) {
    case 0:
        return sinPoly(r);
    case 1:
        return cosPoly(r);
    case 2:
        return -sinPoly(r);
    default:
        return -cosPoly(r);
    }
}

// exp(x) for the moderate arguments of decaying offsets and ringing.
double expDet(double x) {
    constexpr double kLn2 = 0.69314718055994530942;
    // k is x/ln2 rounded, so x = k*ln2 + r and exp(x) = 2^k * exp(r).
    const double k = std::floor(x / kLn2 + 0.5);
    const double r = x - k * kLn2; // |r| <= ln2/2: fourteen Taylor terms are plenty
    double p = 1.0;
    // After the loop p = 1 + r + r^2/2! + ... + r^14/14!, built from the innermost term outward.
    for (int n = 14; n >= 1; --n) p = 1.0 + r / n * p;
    // ldexp scales by 2^k exactly, so only the series rounds. Example: x = -1 gives k = -1, r =
    // -0.307, p = 0.736, halved to 0.368.
    return std::ldexp(p, static_cast<int>(k));
}

int toCount(double value, double multiplier) {
    // Rounds half away from zero to whole counts of the multiplier: 3.1 A at 0.25 A per count is
    // 12.4, written as 12.
    const double c = std::round(value / multiplier);
    // Clamped symmetrically to the -32767..32767 limits that writeCfg declares for every analog
    // channel.
    if (c > 32767.0) return 32767;
    if (c < -32767.0) return -32767;
    return static_cast<int>(c);
}

// ---------------------------------------------------------------------------------------------
// Output

// One output file with a large buffer; rows are formatted straight into it.
class OutFile {
public:
    // Eight MiB are gathered before each fwrite; kRowRoom is the most a caller may format past
    // cursor() before calling advance.
    static constexpr std::size_t kBlock = std::size_t{8} << 20;
    static constexpr std::size_t kRowRoom = 4096;

    // The buffer is one row room larger than the block, and advance keeps used_ below kBlock, so
    // more than kRowRoom bytes are always free at cursor().
    explicit OutFile(std::filesystem::path path) : path_(std::move(path)), buf_(kBlock + kRowRoom) {
        // Binary mode keeps CRLF exactly as written on every platform.
        f_ = std::fopen(path_.string().c_str(), "wb");
        // fail reads errno for its message; a throw here leaves f_ null, so the destructor removes
        // nothing.
        if (!f_) fail("cannot create");
    }
    OutFile(const OutFile&) = delete;
    OutFile& operator=(const OutFile&) = delete;
    // f_ is still set only if close was never reached, as when an exception unwinds through a
    // writer, so the partial file is deleted.
    ~OutFile() {
        if (f_) {
            // Only reached when writing failed half-way: leave no truncated record behind.
            std::fclose(f_);
            std::error_code ec;
            std::filesystem::remove(path_, ec);
        }
    }

    // Room for at least kRowRoom more bytes.
    char* cursor() { return buf_.data() + used_; }
    // Takes the end of what the caller formatted at cursor(); reaching kBlock flushes everything
    // gathered so far.
    void advance(char* end) {
        used_ = static_cast<std::size_t>(end - buf_.data());
        if (used_ >= kBlock) flush();
    }
    // Copies text of any length in pieces of at most kRowRoom, each fitting the room cursor()
    // provides.
    void write(std::string_view s) {
        for (std::size_t pos = 0; pos < s.size();) {
            const std::size_t n = std::min(s.size() - pos, kRowRoom);
            std::memcpy(cursor(), s.data() + pos, n);
            advance(cursor() + n);
            pos += n;
        }
    }
    // Call once after the last write; f_ is cleared before fclose, so the destructor neither
    // closes the stream twice nor removes a finished file.
    void close() {
        flush();
        FILE* f = f_;
        f_ = nullptr;
        // fclose also flushes the stdio buffer, so a write error may first show here; the file is
        // then removed and the error thrown.
        if (std::fclose(f) != 0) {
            std::error_code ec;
            std::filesystem::remove(path_, ec);
            fail("cannot write");
        }
    }

private:
    void flush() {
        // A short fwrite throws with used_ unchanged and f_ still open, and the destructor then
        // removes the file.
        if (used_ && std::fwrite(buf_.data(), 1, used_, f_) != used_) fail("cannot write");
        used_ = 0;
    }
    [[noreturn]] void fail(const char* what) const {
        // errno is saved first because building the message may change it.
        const int err = errno;
        throw std::runtime_error(std::string(what) + " " + path_.string() + ": " + std::strerror(err));
    }

    std::filesystem::path path_;
    // Null before opening and after close; the destructor takes a non-null value as the sign of an
    // unfinished file.
    FILE* f_ = nullptr;
    std::vector<char> buf_;
    // Bytes waiting in buf_, below kBlock between calls.
    std::size_t used_ = 0;
};

// Writes the decimal digits of v at p and returns their end, with no terminator; 24 bytes cover
// any long long with its sign.
char* putInt(char* p, long long v) {
    return std::to_chars(p, p + 24, v).ptr;
}

// The low Bytes bytes of v, least significant first.
char* putLE(char* p, std::uint64_t v, int Bytes) {
    // Bytes go from least to most significant whatever the machine's byte order: putLE(p, 0x1234,
    // 2) writes 0x34 then 0x12.
    for (int i = 0; i < Bytes; ++i) *p++ = static_cast<char>((v >> (8 * i)) & 0xFF);
    return p;
}

// One analog channel for writeCfg: multiplier is text so the .cfg shows it exactly as given;
// primary and secondary are written as the ratio fields.
struct AnalogDef {
    std::string id, ph, ccbm, unit, multiplier;
    int primary = 1, secondary = 1;
};

// One status channel; normal fills the last field of its line.
struct DigitalDef {
    std::string id, ccbm;
    int normal = 0;
};

// Writes the .cfg: 13-field analog lines, 5-field digital lines, one sampling rate. Callers write it
// after the .dat, so a failed run leaves no header promising rows that are not there.
void writeCfg(const std::filesystem::path& path, std::string_view station, std::string_view device,
              const std::vector<AnalogDef>& analogs, const std::vector<DigitalDef>& digitals, int rate,
              long long rows, std::string_view firstStamp, std::string_view triggerStamp,
              std::string_view fileType = "ASCII") {
    // The whole header is built in memory, so the file is opened only once its text is complete.
    std::string s;
    auto line = [&s](const std::string& l) { s += l + "\r\n"; };
    // The revision is fixed at 1999, the form the 13-field analog lines, 5-field status lines and
    // trailing multiplier line below follow.
    line(std::string(station) + "," + std::string(device) + ",1999");
    // Total, analog and digital counts, e.g. 11,8A,3D for the sample record.
    line(std::to_string(analogs.size() + digitals.size()) + "," + std::to_string(analogs.size()) + "A," +
         std::to_string(digitals.size()) + "D");
    // Numbering restarts at 1 for each group; after the multiplier come offset 0, skew 0, limits
    // -32767 and 32767, the ratio, and P for primary values.
    int n = 1;
    for (const AnalogDef& a : analogs)
        line(std::to_string(n++) + "," + a.id + "," + a.ph + "," + a.ccbm + "," + a.unit + "," +
             a.multiplier + ",0,0,-32767,32767," + std::to_string(a.primary) + "," +
             std::to_string(a.secondary) + ",P");
    n = 1;
    for (const DigitalDef& d : digitals)
        line(std::to_string(n++) + "," + d.id + ",," + d.ccbm + "," + std::to_string(d.normal));
    // Line frequency 50 Hz, one sampling rate ending at rows, the two dates, the file type and a
    // time multiplier of 1.
    line("50");
    line("1");
    line(std::to_string(rate) + "," + std::to_string(rows));
    line(std::string(firstStamp));
    line(std::string(triggerStamp));
    line(std::string(fileType));
    line("1");
    // Both callers write the data file first, so if this write fails the .dat is already on disk
    // without a header.
    OutFile out(path);
    out.write(s);
    out.close();
}

// ---------------------------------------------------------------------------------------------
// sample: phase-A-to-earth fault on a 110 kV line, busbar voltage transformers

void makeSample(const std::filesystem::path& dir) {
    constexpr int kRate = 2000;
    constexpr int kRows = 900;                  // 450 ms
    constexpr int kFault = 200;                 // inception, 100 ms: the trigger
    constexpr int kPickup = kFault + 20;        // +10 ms
    constexpr int kTrip = kFault + 120;         // +60 ms
    // 540 samples, 270 ms after the first sample; each current stops only at its first zero after
    // this.
    constexpr int kOpen = kTrip + 220;          // breaker contacts part 110 ms after the trip command
    // 0.025 turns per sample: 40 samples make one 50 Hz cycle.
    constexpr double kPerSample = 50.0 / kRate; // turns of 50 Hz per sample
    // The steady fault peak of 2450*sqrt(2) = 3465 A is 13859 counts; even with a decaying offset
    // of about that size the total stays under 32767.
    constexpr double kCurrentLsb = 0.25;        // A per count: the fault peak with offset stays in range
    // uPeak is 89.8 kV, about 17960 counts at this step.
    constexpr double kVoltageLsb = 0.005;       // kV per count

    const double uPeak = 110.0 / std::sqrt(3.0) * std::sqrt(2.0); // kV, phase to earth
    const double loadPeak = 180.0 * std::sqrt(2.0);               // A
    const double faultPeak = 2450.0 * std::sqrt(2.0);             // A
    const double tau = 0.045;                                     // s, X/R of about 14
    const double ua0 = 30.0 / 360.0; // UA angle at the first sample and, five cycles on, at inception
    // Phase angles in turns for A, B and C; the balance factors make the phases slightly unequal,
    // so the residual channels are not zero before the fault.
    const double shift[3] = {0.0, -1.0 / 3.0, 1.0 / 3.0};
    const double uBalance[3] = {1.0, 0.997, 1.004};
    const double iBalance[3] = {1.0, 1.02, 0.985};

    auto deg = [](double d) { return d / 360.0; };
    // Angle of sample k in turns; 200 samples are five whole cycles, so UA is at 30 degrees both
    // at k = 0 and at inception.
    auto cycle = [&](int k) { return k * kPerSample + ua0; };
    // Busbar voltage with a touch of 5th harmonic; `scale` lifts it a little once the load is gone.
    auto uHealthy = [&](int p, int k, double scale) {
        const double a = cycle(k) + shift[p];
        return scale * uBalance[p] * uPeak * (sinTurns(a) + 0.012 * sinTurns(5.0 * a + deg(40.0)));
    };
    // Load current lags its phase voltage by 18 degrees.
    auto iLoad = [&](int p, int k) {
        return iBalance[p] * loadPeak * sinTurns(cycle(k) + shift[p] - deg(18.0));
    };
    auto iFaultSteady = [&](int p, int k) {
        // Fault current lags the UA angle by 78 degrees; only phase A carries all of it.
        const double fault = faultPeak * sinTurns(cycle(k) - deg(78.0));
        if (p == 0) return fault;
        return 0.95 * iLoad(p, k) + 0.03 * fault; // healthy phases carry load plus a little zero sequence
    };
    auto uFault = [&](int p, int k) {
        // Phase A falls to 32 percent while B and C rise slightly, each turned by a few degrees.
        static constexpr double kMag[3] = {0.32, 1.06, 1.05};
        static constexpr double kShift[3] = {-6.0, -3.0, 4.0};
        double u = kMag[p] * uBalance[p] * uPeak * sinTurns(cycle(k) + shift[p] + deg(kShift[p]));
        if (p == 0) { // the collapse rings briefly
            const double t = (k - kFault) / double(kRate);
            // Ringing at 350 Hz with a 3 ms time constant, 6 percent of uPeak at inception; t is
            // zero at the fault sample.
            u += 0.06 * uPeak * expDet(-t / 0.003) * sinTurns(350.0 * t);
        }
        return u;
    };

    std::vector<AnalogDef> analogs;
    const char* names[] = {"IA", "IB", "IC", "3I0", "UA", "UB", "UC", "3U0"};
    const char* phases[] = {"A", "B", "C", "N"};
    // Indices 0 to 3 are currents and 4 to 7 voltages, phases[i % 4] giving A, B, C, N to both
    // groups; currents use 600:1 at 0.25 A per count, voltages 110000:100 at 0.005 kV.
    for (int i = 0; i < 8; ++i) {
        const bool current = i < 4;
        analogs.push_back({names[i], phases[i % 4], "L-101", current ? "A" : "kV", current ? "0.25" : "0.005",
                           current ? 600 : 110000, current ? 1 : 100});
    }
    const std::vector<DigitalDef> digitals = {
        {"Pickup", "L-101", 0}, {"Trip", "L-101", 0}, {"CB open", "L-101", 0}};

    // A fixed seed, so the noise is the same each run; the order of gauss calls below is part of
    // the output.
    Rng rng(20240315);
    OutFile out(dir / "sample.dat");
    // prev holds each phase's current before any zeroing, so the sign test compares the unforced
    // waveform.
    double prev[3] = {0, 0, 0};
    bool open[3] = {false, false, false};
    int clearedAt = -1; // sample at which phase A stopped conducting: the fault is gone
    for (int k = 0; k < kRows; ++k) {
        const double t = (k - kFault) / double(kRate);
        double i[3], u[3];
        for (int p = 0; p < 3; ++p) {
            if (k < kFault) {
                i[p] = iLoad(p, k);
            } else {
                // At k = kFault the exponential is 1 and the current equals iLoad, so the waveform
                // is continuous; the difference then decays with tau.
                const double offset = iLoad(p, kFault) - iFaultSteady(p, kFault);
                i[p] = iFaultSteady(p, k) + offset * expDet(-t / tau);
            }
            // Each pole interrupts at its first current zero after the contacts part.
            if (k >= kOpen && !open[p] && (i[p] == 0.0 || (i[p] > 0.0) != (prev[p] > 0.0))) {
                open[p] = true;
                if (p == 0) clearedAt = k;
            }
            prev[p] = i[p];
            // Forced to zero after prev is stored, so prev keeps the unforced value.
            if (open[p]) i[p] = 0.0;
        }
        // Faulted voltages last until phase A has opened, then the healthy form returns with scale
        // 1.01.
        for (int p = 0; p < 3; ++p) {
            if (k < kFault)
                u[p] = uHealthy(p, k, 1.0);
            else if (clearedAt < 0)
                u[p] = uFault(p, k);
            else
                u[p] = uHealthy(p, k, 1.01);
        }
        int counts[8];
        for (int p = 0; p < 3; ++p) {
            // Open phases get 0.08 A of noise against 0.5 A, so interrupted currents read as near
            // zero.
            counts[p] = toCount(i[p] + (open[p] ? 0.08 : 0.5) * rng.gauss(), kCurrentLsb);
            counts[4 + p] = toCount(u[p] + 0.03 * rng.gauss(), kVoltageLsb);
        }
        // The residuals are the phase sums with noise of their own, drawn after the per-phase
        // values, so they match IA+IB+IC only within noise.
        counts[3] = toCount(i[0] + i[1] + i[2] + 0.5 * rng.gauss(), kCurrentLsb);
        counts[7] = toCount(u[0] + u[1] + u[2] + 0.04 * rng.gauss(), kVoltageLsb);
        // Both stay set while clearedAt < 0; after phase A clears, pickup drops 40 samples later
        // and trip 50 samples later.
        const bool pickup = k >= kPickup && (clearedAt < 0 || k < clearedAt + 40); // resets 20 ms after
        const bool trip = k >= kTrip && (clearedAt < 0 || k < clearedAt + 50);     // held 25 ms after

        // One ASCII row formatted in place: number from 1, time stamp, eight counts and three
        // status bits, far under kRowRoom.
        char* p = out.cursor();
        p = putInt(p, k + 1);
        *p++ = ',';
        // Multiplied in long long before dividing, so k = 3 gives 3000000 / 2000 = 1500 us.
        p = putInt(p, static_cast<long long>(k) * 1000000 / kRate);
        for (int c : counts) {
            *p++ = ',';
            p = putInt(p, c);
        }
        // Same order as the digitals list; the third, CB open, is set from kOpen on.
        for (bool d : {pickup, trip, k >= kOpen}) {
            *p++ = ',';
            *p++ = d ? '1' : '0';
        }
        *p++ = '\r';
        *p++ = '\n';
        out.advance(p);
    }
    // Data first, header second, as writeCfg expects.
    out.close();
    // Rate and row count must agree with the loop; the trigger 100 ms after the first sample is
    // kFault at 2000 Hz.
    writeCfg(dir / "sample.cfg", "PS 110kV Severnaya", "REL-670 L1", analogs, digitals, kRate, kRows,
             "15/03/2024,10:22:31.400000", "15/03/2024,10:22:31.500000");
}

// ---------------------------------------------------------------------------------------------
// bench: 4 bays x 8 analog channels, 64 rarely changing digital channels, 10 kHz

void makeBench(const std::filesystem::path& dir, const std::string& name, long long rows, bool binary) {
    constexpr int kRate = 10000;
    constexpr int kPeriod = kRate / 50; // samples per 50 Hz cycle: waveforms are tabulated per cycle
    constexpr int kBays = 4;
    // Four bays of the eight kKinds channels make 32 analogs; the digitals are four groups of 16,
    // one per bay name.
    constexpr int kAnalogs = 32;
    constexpr int kDigitals = 64;

    // Amplitudes in counts, chosen so that an average row is close to 290 bytes.
    struct Kind {
        const char* id;
        const char* ph;
        bool current;
        double amplitude, h3, h5; // fundamental in counts; harmonics as fractions of it
        int noise;                // half-width of the uniform noise in counts
    };
    // Per-bay order IA, IB, IC, 3I0, UA, UB, UC, 3U0; the row size kUsage states rests on these
    // amplitudes, so changing them changes the bytes per row.
    static constexpr Kind kKinds[8] = {
        {"IA", "A", true, 620.0, 0.04, 0.025, 3},    {"IB", "B", true, 580.0, 0.035, 0.03, 3},
        {"IC", "C", true, 640.0, 0.045, 0.02, 3},    {"3I0", "N", true, 30.0, 0.3, 0.05, 2},
        {"UA", "A", false, 6400.0, 0.01, 0.015, 6},  {"UB", "B", false, 6350.0, 0.012, 0.014, 6},
        {"UC", "C", false, 6450.0, 0.009, 0.016, 6}, {"3U0", "N", false, 60.0, 0.2, 0.1, 3},
    };
    // Amplitude factor per bay; bay 2 at 1.7 gives the widest numbers.
    static constexpr double kBayScale[kBays] = {1.0, 0.55, 1.7, 0.8};
    // Indexed by (c % 8) % 4: phases A, B, C get 0, -1/3 and +1/3 turn, the N channels 0.13.
    const double shift[4] = {0.0, -1.0 / 3.0, 1.0 / 3.0, 0.13};

    std::vector<AnalogDef> analogs;
    // One cycle of rounded counts per channel; every row reuses it, so the signal repeats exactly
    // every 200 samples and only the noise differs.
    std::vector<std::vector<int>> table(kAnalogs, std::vector<int>(kPeriod));
    std::vector<int> noise(kAnalogs);
    for (int c = 0; c < kAnalogs; ++c) {
        const int bay = c / 8;
        const Kind& kind = kKinds[c % 8];
        const std::string ccbm = std::string("L") + std::to_string(bay + 1);
        // Channel ids like L3 UA; currents at 0.1 A per count and 1000:1, voltages at 0.01 kV and
        // 110000:100.
        analogs.push_back({ccbm + " " + kind.id, kind.ph, ccbm, kind.current ? "A" : "kV",
                           kind.current ? "0.1" : "0.01", kind.current ? 1000 : 110000,
                           kind.current ? 1 : 100});
        const double amplitude = kind.amplitude * kBayScale[bay];
        // Currents lag their voltages by 10 degrees in bay 0 up to 31 in bay 3, and each bay is
        // turned a further 0.05 turn.
        const double phase =
            shift[(c % 8) % 4] + (kind.current ? -(10.0 + 7.0 * bay) / 360.0 : 0.0) + 0.05 * bay;
        for (int k = 0; k < kPeriod; ++k) {
            const double a = double(k) / kPeriod + phase;
            const double v = amplitude * (sinTurns(a) + kind.h3 * sinTurns(3.0 * a + 0.1 * bay) +
                                          kind.h5 * sinTurns(5.0 * a + 0.27));
            // Rounded once here; the largest, UC in bay 2, peaks near 11300 counts, well inside
            // int16 for the BINARY form.
            table[c][k] = static_cast<int>(std::round(v));
        }
        noise[c] = kind.noise;
    }

    std::vector<DigitalDef> digitals;
    // Ids L1 DI1 to L4 DI16; every sixteenth channel (d % 16 == 15) has normal state 1 and starts
    // at 1.
    for (int d = 0; d < kDigitals; ++d)
        digitals.push_back(
            {std::string("L") + std::to_string(d / 16 + 1) + " DI" + std::to_string(d % 16 + 1),
             std::string("L") + std::to_string(d / 16 + 1), d % 16 == 15 ? 1 : 0});

    // A few state changes per digital channel, at fixed pseudo-random rows.
    Rng rng(0xC0FFEEull + static_cast<std::uint64_t>(rows));
    // A row at which one status channel flips.
    struct Toggle {
        long long row;
        int channel;
    };
    std::vector<Toggle> toggles;
    // The status part of an ASCII row, kept ready: a comma and a digit per channel, then CRLF, 130
    // bytes; flips change the digits in place and binary rows read them back as bits.
    char digitalText[kDigitals * 2 + 2];
    for (int d = 0; d < kDigitals; ++d) {
        digitalText[2 * d] = ',';
        digitalText[2 * d + 1] = digitals[d].normal ? '1' : '0';
        // Two to five flips per channel, at rows taken modulo rows; two that hit the same row and
        // channel cancel. These draws precede all noise draws, so changing them shifts every noise
        // value.
        const int changes = 2 + static_cast<int>(rng.next() % 4);
        for (int j = 0; j < changes; ++j)
            toggles.push_back({static_cast<long long>(rng.next() % static_cast<std::uint64_t>(rows)), d});
    }
    digitalText[kDigitals * 2] = '\r';
    digitalText[kDigitals * 2 + 1] = '\n';
    // Sorted by row, then channel, so one forward index applies them in order.
    std::sort(toggles.begin(), toggles.end(), [](const Toggle& a, const Toggle& b) {
        return a.row != b.row ? a.row < b.row : a.channel < b.channel;
    });

    OutFile out(dir / (name + ".dat"));
    std::size_t nextToggle = 0;
    // Position within the tabulated cycle, wrapping at kPeriod.
    int inCycle = 0;
    for (long long k = 0; k < rows; ++k) {
        // Flips due at row k are applied before row k is written, so the change shows in that row.
        for (; nextToggle < toggles.size() && toggles[nextToggle].row == k; ++nextToggle) {
            char& bit = digitalText[2 * toggles[nextToggle].channel + 1];
            bit = bit == '0' ? '1' : '0';
        }
        if (binary) {
            // The same samples as little-endian BINARY rows: number, stamp, 32 int16, 4 status words.
            char* p = out.cursor();
            // 80 bytes a row: number from 1, a stamp of 100 us per row, 32 int16 counts and 4
            // status words.
            p = putLE(p, static_cast<std::uint32_t>(k + 1), 4);
            p = putLE(p, static_cast<std::uint32_t>(k * (1000000 / kRate)), 4);
            std::uint64_t bits = 0;
            for (int c = 0; c < kAnalogs; ++c) {
                // One 64-bit draw serves four channels at 16 bits each; the ASCII path draws the
                // same way, so ASCII and BINARY records with the same rows hold the same values.
                if ((c & 3) == 0) bits = rng.next();
                const int span = 2 * noise[c] + 1;
                // Maps 16 bits to -noise..noise: noise 3 gives span 7, and bits of value 10 give
                // 10 % 7 - 3 = 0.
                const int n = static_cast<int>((bits & 0xFFFF) % static_cast<unsigned>(span)) - noise[c];
                bits >>= 16;
                // The uint16_t cast keeps the two's-complement pattern of negative counts.
                p = putLE(p, static_cast<std::uint16_t>(table[c][inCycle] + n), 2);
            }
            for (int w = 0; w < kDigitals / 16; ++w) {
                unsigned word = 0;
                for (int b = 0; b < 16; ++b)
                    if (digitalText[2 * (16 * w + b) + 1] == '1') word |= 1u << b;
                p = putLE(p, word, 2);
            }
            out.advance(p);
            // The wrap is repeated here because continue skips the ASCII path's own.
            if (++inCycle == kPeriod) inCycle = 0;
            continue;
        }
        char* p = out.cursor();
        p = putInt(p, k + 1);
        *p++ = ',';
        // At 10 kHz, row k = 12345 gets number 12346 and stamp 1234500.
        p = putInt(p, k * (1000000 / kRate));
        std::uint64_t bits = 0;
        for (int c = 0; c < kAnalogs; ++c) {
            if ((c & 3) == 0) bits = rng.next();
            const int span = 2 * noise[c] + 1;
            const int n = static_cast<int>((bits & 0xFFFF) % static_cast<unsigned>(span)) - noise[c];
            bits >>= 16;
            *p++ = ',';
            p = putInt(p, table[c][inCycle] + n);
        }
        // The prepared status text already ends the row with CRLF.
        std::memcpy(p, digitalText, sizeof digitalText);
        out.advance(p + sizeof digitalText);
        if (++inCycle == kPeriod) inCycle = 0;
    }
    // Closing flushes the last partial block; only then is the header written.
    out.close();
    // 100 ms after 10:22:31.400000 on a day above 12, so day-first dates read one way only.
    writeCfg(dir / (name + ".cfg"), "PS 110kV Severnaya", "Bench recorder", analogs, digitals, kRate, rows,
             "15/03/2024,10:22:31.400000", "15/03/2024,10:22:31.500000", binary ? "BINARY" : "ASCII");
}

// ---------------------------------------------------------------------------------------------
// variant: the forms of record that extended reading takes, with values known in advance

enum class DataType { Ascii, Binary, Binary32, Float32 };

// One samp:endsamp line of the .cfg.
struct Rate {
    long long samp, endsamp;
};

// Every variant option as run fills it; makeVariant takes a copy and completes rows and rates
// itself.
struct Variant {
    DataType type = DataType::Ascii;
    std::string ft; // as written; empty: the type's name in upper case
    int rev = 1999;
    int analogs = 3, digitals = 20;
    std::vector<Rate> rates;
    // Set by --stamps: nrates 0, stamps of r*stampStep, and timemult written in place of 1.
    bool stamps = false;
    long long stampStep = 0;
    std::string timemult = "1";
    // -1 until given; makeVariant then takes the last endsamp, or 100 without rates.
    long long rows = -1;
    long long triggerUs = 100000;
    bool missing = false, noStamps = false, scramble = false, lenient = false, cff = false;
    // Departures from the standard.
    bool blankLines = false, cfgPadding = false, noTimemult = false, analogShift = false, totalLetter = false;
    bool runTogether = false, twoDigitYear = false, monthFirst = false, phUnderscore = false, noCfg = false;
    bool both = false, looseCff = false;
    // Empty when the option is absent, otherwise one of the values parseChoice allows.
    std::string padding, status, minus, triggerDate, extCase;
    int fraction = -1; // digits; -1: 6, or 9 for the 2013 revision
    long long trailingBytes = 0;
    // Number of the first row; --scramble permutes the numbers from here up.
    long long firstNumber = 1;
};

// A minus sign as the --minus form writes it; Alternate picks the form's second character.
std::string minusSign(const std::string& form, bool alternate) {
    // Forms other than these three fall through to the plain '-'; windows has a single form, so
    // alternate does not change it.
    if (form == "utf8") return alternate ? "\xE2\x80\x93" : "\xE2\x88\x92";
    if (form == "windows") return "\x96";
    if (form == "gbk") return alternate ? "\xA3\xAD" : "\xA8\x43";
    return "-";
}

// Number text with its minus sign in the --minus form.
std::string withMinus(std::string text, const std::string& form, bool alternate = false) {
    // Only a leading '-' is replaced, so positive text stays as is.
    if (!form.empty() && !text.empty() && text[0] == '-') text = minusSign(form, alternate) + text.substr(1);
    return text;
}

// The raw value of analog channel c at row r before the type's scaling.
long long variantRaw(long long r, int c) {
    // Example: r = 2, c = 1 gives (14 + 13) % 2000 - 1000 = -973. Results run from -1000 to 999,
    // so some lie outside the declared -900..900 range.
    return (7 * r + 13 * c) % 2000 - 1000;
}

// hh:mm:ss and a fraction of Digits digits (cut off, or padded with zeros past 6) for a time of day in
// microseconds; RunTogether leaves out the dot and ends with ".000".
std::string timeOfDay(long long us, int digits, bool runTogether = false) {
    char hms[32], fraction[32];
    // Whole seconds; hours are taken mod 100 so their field keeps two digits.
    const long long s = us / 1000000;
    std::snprintf(hms, sizeof hms, "%02lld:%02lld:%02lld", s / 3600 % 100, s / 60 % 60, s % 60);
    // Nine fraction digits, six of microseconds and three zeros, so digits 7 to 9 read as zeros:
    // 400000 us gives 400000000, cut to 400 for three digits.
    std::snprintf(fraction, sizeof fraction, "%06lld000", us % 1000000);
    // This form keeps all six microsecond digits whatever Digits says.
    if (runTogether) return std::string(hms) + std::string(fraction, 6) + ".000";
    // Digits 0 writes no dot at all.
    return digits == 0 ? std::string(hms) : std::string(hms) + "." + std::string(fraction, digits);
}

void makeVariant(const std::filesystem::path& dir, const std::string& name, Variant v) {
    // The 1991 form has no year on the first line, no ratio fields, no multiplier line, and
    // month-first dates with a two-digit year.
    const bool r1991 = v.rev == 1991;
    // An explicit --rows wins even when it differs from the last endsamp.
    if (v.rows < 0) v.rows = v.rates.empty() ? 100 : v.rates.back().endsamp;
    // Without rates or stamps, one 1000 Hz rate ends at rows, matching the 1000 us stamps the rows
    // get.
    if (v.rates.empty() && !v.stamps) v.rates.push_back({1000, v.rows});
    const std::string ft = !v.ft.empty()                  ? v.ft
                           : v.type == DataType::Ascii    ? "ASCII"
                           : v.type == DataType::Binary   ? "BINARY"
                           : v.type == DataType::Binary32 ? "BINARY32"
                                                          : "FLOAT32";
    // The valid range, and as the lenient form writes it (reals just outside the whole limits).
    const char* limits[4][2] = {{"-900", "900"}, {"-900", "900"}, {"-900000", "900000"}, {"-225", "225"}};
    // Each real lies half a value step beyond the whole limit, once with a point and once in
    // exponent form.
    const char* realLimits[4][2] = {
        {"-900.5", "9.005e2"}, {"-900.5", "9.005e2"}, {"-900000.5", "9.000005e5"}, {"-225.125", "2.25125e2"}};
    const int t = static_cast<int>(v.type);
    const std::string& m = v.minus;

    std::string cfg;
    // Empty unless --lenient, so field() changes nothing in the strict forms.
    const std::string b = v.lenient ? " " : ""; // blanks around fields
    auto line = [&cfg](const std::string& l) { cfg += l + "\r\n"; };
    auto field = [&b](const std::string& f) { return b + f + b; };
    // 1991 writes only station and device; other revisions add the year as given.
    line(field("Variant station") + "," + field("Variant device") +
         (r1991 ? "" : "," + field(std::to_string(v.rev))));
    // 23,3A,20D by default, 23A,3A,20D with --total-letter; lenient adds a blank after 3A and two
    // at the line's end.
    line(std::to_string(v.analogs + v.digitals) + (v.totalLetter ? "A" : "") + "," +
         std::to_string(v.analogs) + "A" + b + "," + std::to_string(v.digitals) + "D" +
         (v.lenient ? "  " : ""));
    static const char* phases[] = {"A", "B", "C"};
    for (int c = 0; c < v.analogs; ++c) {
        char a[32];
        // The factor a = c + 0.5 with one decimal; b = c - 1, so channel 0 has b = -1 and gets the
        // minus form.
        std::snprintf(a, sizeof a, "%.1f", c + 0.5);
        // Appended piece by piece: chains of + on temporaries trip GCC 12's -Wrestrict at -O3.
        std::vector<std::string> fields = {field(std::to_string(c + 1)),
                                           field(std::string("A") + std::to_string(c + 1)),
                                           field(v.phUnderscore ? "_" : phases[c % 3]), field("L1")};
        if (v.analogShift) fields.emplace_back(); // the extra empty field after ccbm
        // Lenient leaves channel 1's unit empty and the skew a single blank; the minus form
        // touches only b and the lower limit.
        for (const std::string& f : {field(v.lenient && c == 1 ? "" : "A"), std::string(a),
                                     withMinus(std::to_string(c - 1), m), std::string(v.lenient ? " " : "0"),
                                     field(withMinus(v.lenient ? realLimits[t][0] : limits[t][0], m)),
                                     field(v.lenient ? realLimits[t][1] : limits[t][1])})
            fields.push_back(f);
        std::string l;
        // The address test finds the first field even when several fields share its text.
        for (const std::string& f : fields) {
            if (&f != &fields.front()) l += ',';
            l += f;
        }
        // Other revisions add primary 1, secondary 1 and P for 13 fields, 14 with --analog-shift.
        if (!r1991) l += ",1,1," + field("P");
        if (v.lenient) l += ",";
        line(l);
    }
    for (int d = 0; d < v.digitals; ++d) {
        // Lenient numbering continues from the analogs, e.g. 4 to 23 with 3 analogs.
        const std::string n = std::to_string(v.lenient ? v.analogs + d + 1 : d + 1);
        const std::string id = std::string("D") + std::to_string(d + 1);
        // First match wins, so no-y and text-y override 1991 and lenient; 1991 writes three
        // fields, lenient four padded ones and a trailing empty field.
        if (v.status == "no-y")
            line(n + "," + id + ",A,L1");
        else if (v.status == "text-y")
            line(n + "," + id + ",A,L1,open");
        else if (r1991)
            line(n + "," + id + ",0");
        else if (v.lenient)
            line(field(n) + "," + field(id) + "," + field("A") + "," + field("0") + ",");
        else
            line(n + "," + id + ",,L1,0");
    }
    line("50");
    // With stamps, nrates is 0 and the single rate line reads 0 with endsamp rows.
    if (v.stamps) {
        line("0");
        line("0," + std::to_string(v.rows));
    } else {
        line(std::to_string(v.rates.size()));
        for (const Rate& r : v.rates)
            line(field(std::to_string(r.samp)) + "," + field(std::to_string(r.endsamp)));
    }
    // 10:22:31.4 as microseconds of the day.
    constexpr long long firstUs = (10LL * 3600 + 22 * 60 + 31) * 1000000 + 400000;
    // --fraction if given, else 9 for the 2013 revision and 6 otherwise.
    const int digits = v.fraction >= 0 ? v.fraction : v.rev == 2013 ? 9 : 6;
    // 1991 or --month-first writes month first; 1991 or --two-digit-year writes two year digits.
    const std::string date = r1991 || v.monthFirst ? (v.twoDigitYear || r1991 ? "03/15/24," : "03/15/2024,")
                             : v.twoDigitYear      ? "15/03/24,"
                                                   : "15/03/2024,";
    line(date + timeOfDay(firstUs, digits, v.runTogether));
    // Only the default trigger follows --run-together and --trigger-us; 1970 and zero use
    // midnight, far two hours after the first sample.
    if (v.triggerDate == "1970")
        line("01/01/1970," + timeOfDay(0, digits));
    else if (v.triggerDate == "zero")
        line("00/00/0000," + timeOfDay(0, digits));
    else if (v.triggerDate == "far")
        line(date + timeOfDay(firstUs + 2 * 3600 * 1000000LL, digits));
    else
        line(date + timeOfDay(firstUs + v.triggerUs, digits, v.runTogether));
    line(ft);
    // Written for every revision but 1991 unless --no-timemult; with stamps it holds the MULT text
    // as given.
    if (!r1991 && !v.noTimemult) line(v.stamps ? v.timemult : "1");
    // The 2013 revision adds two fixed time code lines after the multiplier.
    if (v.rev == 2013) {
        line("+3,+3");
        line("B,3");
    }
    // Lenient tail: an empty line, a line holding one blank, then a SUB byte.
    if (v.lenient) cfg += "\r\n \r\n\x1a";
    if (v.cfgPadding) {
        // Drops the final CRLF so the blanks and SUBs sit on the last line itself.
        cfg.resize(cfg.size() - 2); // the padding follows the last line's text
        cfg += "  \x1a\x1a   \x1a";
    }

    std::string dat;
    // The data is built whole in memory; its byte count goes into the .cff DAT header.
    for (long long r = 0; r < v.rows; ++r) {
        // Scramble maps r to (7r + 3) mod rows: with 5 rows from number 1 the numbers are 4, 1, 3,
        // 5, 2.
        const long long number = (v.scramble ? (r * 7 + 3) % v.rows : r) + v.firstNumber;
        // r*1000 us without --stamps, whatever the rate lines say.
        const long long stamp = v.stamps ? r * v.stampStep : r * 1000;
        if (v.type == DataType::Ascii) {
            dat += std::to_string(number) + ",";
            // --no-stamps leaves the field empty, giving rows like 1,,-1000,...
            if (!v.noStamps) dat += field(std::to_string(stamp));
            // A missing value is an empty field, one blank in the lenient form; odd rows use the
            // minus form's alternate character.
            for (int c = 0; c < v.analogs; ++c)
                dat += "," + (v.missing && (r + c) % 11 == 3
                                  ? b
                                  : field(withMinus(std::to_string(variantRaw(r, c)), m, r % 2 == 1)));
            // Channel 0 reads 0 on rows 0 to 2 and 1 on rows 3 to 5; channel 1, inverted, reads 1
            // on rows 0 to 3.
            for (int d = 0; d < v.digitals; ++d)
                dat += std::string(",") + static_cast<char>('0' + (((r / (d + 3)) % 2) ^ (d % 2)));
            // --blank-lines adds an empty line after each row.
            dat += v.blankLines ? "\r\n\r\n" : "\r\n";
            continue;
        }
        // A binary row is at most 8 + 200*4 + 13*2 = 834 bytes under the channel limits run
        // enforces.
        char row[4096];
        char* p = putLE(row, static_cast<std::uint64_t>(number), 4);
        // The stamp is cut to 32 bits; --no-stamps writes all ones.
        p = putLE(p, v.noStamps ? 0xFFFFFFFFull : static_cast<std::uint64_t>(stamp), 4);
        for (int c = 0; c < v.analogs; ++c) {
            const bool missing = v.missing && (r + c) % 11 == 3;
            const long long raw = variantRaw(r, c);
            if (v.type == DataType::Float32) {
                // Raw / 4 is exact in float for these integers: -973 becomes -243.25; missing
                // values are a quiet NaN.
                const float f =
                    missing ? std::numeric_limits<float>::quiet_NaN() : static_cast<float>(raw) / 4;
                std::uint32_t bits;
                // memcpy takes the float's bit pattern so putLE can write it as a little-endian
                // 32-bit word.
                std::memcpy(&bits, &f, 4);
                p = putLE(p, bits, 4);
            } else if (v.type == DataType::Binary32) {
                // Times 1000 stays within int32; the uint32 cast keeps INT32_MIN's pattern for
                // missing values.
                p = putLE(p, static_cast<std::uint32_t>(missing ? INT32_MIN : raw * 1000), 4);
            } else {
                // The int16 forms store the raw value; INT16_MIN marks missing.
                p = putLE(p, static_cast<std::uint16_t>(missing ? INT16_MIN : raw), 2);
            }
        }
        // One word per started group of 16 channels: 20 channels make two words, bits 4 to 15 of
        // the second left zero.
        for (int w = 0; w < (v.digitals + 15) / 16; ++w) {
            unsigned word = 0;
            for (int d = 16 * w; d < std::min(v.digitals, 16 * w + 16); ++d)
                if (((r / (d + 3)) % 2) ^ (d % 2)) word |= 1u << (d - 16 * w);
            p = putLE(p, word, 2);
        }
        // Only the bytes written for this row are appended.
        dat.append(row, p);
    }
    // Lenient ASCII data ends in blank lines and two SUB bytes.
    if (v.lenient && v.type == DataType::Ascii) dat += "\r\n\r\n\x1a\x1a";
    // Trailing filler applies to binary types only; --padding applies to ASCII only.
    if (v.type != DataType::Ascii) dat.append(static_cast<std::size_t>(v.trailingBytes), '\xAB');
    if (v.type == DataType::Ascii && v.padding == "sub") dat += "\x1a";
    // Up to the next multiple of 512: 700 bytes get 324 NUL bytes, making 1024.
    if (v.type == DataType::Ascii && v.padding == "nul") dat.append(512 - dat.size() % 512, '\0');

    // upper capitalises every letter, mixed only the first, otherwise lower case; the arithmetic
    // assumes lower-case input.
    auto extension = [&v](std::string e) {
        const std::size_t upper = v.extCase == "upper" ? e.size() : v.extCase == "mixed" ? 1 : 0;
        for (std::size_t i = 0; i < upper; ++i) e[i] = static_cast<char>(e[i] - 'a' + 'A');
        return "." + e;
    };
    if (v.cff || v.both) {
        // The loose form: colons left out and two dashes, as some writers have them.
        auto header = [&v](const std::string& type, const std::string& size) {
            // Strict headers read like --- file type: DAT BINARY: 1234 ---, the size part only
            // when one is passed.
            if (!v.looseCff) return "--- file type: " + type + (size.empty() ? "" : ": " + size) + " ---\r\n";
            if (type == "CFG") return std::string("--- file type CFG ---\r\n");
            if (type == "INF") return std::string("-- file type: INF --\r\n");
            if (type == "HDR") return std::string("--file type HDR--\r\n");
            return "-- file type " + type + (size.empty() ? "" : " " + size) + " --\r\n";
        };
        std::string all = header("CFG", "") + cfg + header("INF", "") +
                          "[Public Record_Information]\r\nSource=wavelook-gen\r\n" + header("HDR", "") +
                          "Synthetic record\r\n";
        // ASCII DAT sections carry no size; binary ones carry dat.size(), the byte count of the
        // section that follows.
        all += v.type == DataType::Ascii ? header("DAT ASCII", "")
                                         : header("DAT " + ft, std::to_string(dat.size()));
        all += dat;
        OutFile out(dir / (name + extension("cff")));
        out.write(all);
        out.close();
        // With --both the same cfg and dat text also go out as a pair below.
        if (!v.both) return;
    }
    // The data file comes before the .cfg, and --no-cfg stops after it.
    OutFile data(dir / (name + extension("dat")));
    data.write(dat);
    data.close();
    if (v.noCfg) return;
    OutFile conf(dir / (name + extension("cfg")));
    conf.write(cfg);
    conf.close();
}

// ---------------------------------------------------------------------------------------------

long long parseRows(std::string_view s) {
    long long v = 0;
    // from_chars must consume the whole string, so '+', blanks and trailing text are rejected.
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // Ten-digit timestamps at 10 kHz cap a record at 10^8 rows.
    if (ec != std::errc() || end != s.data() + s.size() || v < 1 || v > 100000000)
        throw UsageError("--rows needs a whole number from 1 to 100000000, got '" + std::string(s) + "'");
    return v;
}

void checkName(const std::string& name) {
    // Rejects . and .. and any name holding a slash or backslash.
    if (name == "." || name == ".." || name.find_first_of("/\\") != std::string::npos)
        throw UsageError("--name must be a plain file name, got '" + name + "'");
}

long long parseNumber(std::string_view s, long long lo, long long hi, const std::string& option) {
    // Whole string, within [lo, hi] inclusive; the message names the option and the range.
    long long v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size() || v < lo || v > hi)
        throw UsageError(option + " needs a whole number from " + std::to_string(lo) + " to " +
                         std::to_string(hi) + ", got '" + std::string(s) + "'");
    return v;
}

std::string parseChoice(const std::string& s, std::initializer_list<const char*> choices,
                        const std::string& option) {
    // Returns the input on a match; the error lists all choices, e.g. --padding is sub|nul.
    std::string all;
    for (const char* c : choices) {
        if (s == c) return s;
        all += (all.empty() ? "" : "|") + std::string(c);
    }
    throw UsageError(option + " is " + all + ", got '" + s + "'");
}

DataType parseType(const std::string& s) {
    if (s == "ascii") return DataType::Ascii;
    if (s == "binary") return DataType::Binary;
    if (s == "binary32") return DataType::Binary32;
    if (s == "float32") return DataType::Float32;
    throw UsageError("--type is ascii, binary, binary32 or float32, got '" + s + "'");
}

std::vector<Rate> parseRates(const std::string& s) {
    std::vector<Rate> rates;
    std::size_t from = 0;
    // Items split at commas: 1000:50,4000:150 gives two rates; an empty list or trailing comma
    // yields an item without a colon and throws.
    while (from <= s.size()) {
        const std::size_t comma = std::min(s.find(',', from), s.size());
        const std::string item = s.substr(from, comma - from);
        const std::size_t colon = item.find(':');
        if (colon == std::string::npos) throw UsageError("--rates needs samp:endsamp pairs, got '" + s + "'");
        // samp from 0 to 10^7, endsamp from 0 to 10^8.
        rates.push_back({parseNumber(item.substr(0, colon), 0, 10000000, "--rates"),
                         parseNumber(item.substr(colon + 1), 0, 100000000, "--rates")});
        from = comma + 1;
    }
    return rates;
}

void parseStamps(const std::string& s, Variant& v) {
    const std::size_t colon = s.find(':');
    if (colon == std::string::npos) throw UsageError("--stamps needs N:MULT, got '" + s + "'");
    v.stampStep = parseNumber(s.substr(0, colon), 0, 1000000000, "--stamps");
    // MULT stays as typed so the .cfg repeats it verbatim, but it must parse as a positive number;
    // NaN fails too.
    v.timemult = s.substr(colon + 1);
    double m = 0;
    const auto [end, ec] = std::from_chars(v.timemult.data(), v.timemult.data() + v.timemult.size(), m);
    if (ec != std::errc() || end != v.timemult.data() + v.timemult.size() || !(m > 0))
        throw UsageError("--stamps needs a positive multiplier, got '" + v.timemult + "'");
    v.stamps = true;
}

std::filesystem::path prepareDir(const std::string& dir) {
    std::error_code ec;
    // An existing folder is fine; the error code catches creation failures, is_directory a path
    // that is a file.
    std::filesystem::create_directories(dir, ec);
    if (ec || !std::filesystem::is_directory(dir))
        throw std::runtime_error("cannot use output folder " + dir + (ec ? ": " + ec.message() : ""));
    return dir;
}

int run(const std::vector<std::string>& args) {
    // Routed before the --help scan, so fault --help reaches RunFault.
    if (!args.empty() && args[0] == "fault") return RunFault(args);
    // --help or -h anywhere else wins over all other arguments.
    for (const std::string& a : args)
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
    if (args.empty()) throw UsageError("missing command");
    const std::string& command = args[0];
    if (command == "sample") {
        if (args.size() != 2) throw UsageError("'sample' takes exactly one argument, OUTDIR");
        makeSample(prepareDir(args[1]));
        return 0;
    }
    if (command == "bench") {
        if (args.size() < 2 || args[1].starts_with("--")) throw UsageError("'bench' needs OUTDIR");
        long long rows = 0;
        std::string name;
        bool binary = false;
        // Options come in name/value pairs; --type allows only ascii and binary here, others fall
        // to the unknown-option error.
        for (std::size_t i = 2; i < args.size(); i += 2) {
            if (i + 1 >= args.size()) throw UsageError(args[i] + " needs a value");
            if (args[i] == "--rows")
                rows = parseRows(args[i + 1]);
            else if (args[i] == "--name")
                name = args[i + 1];
            else if (args[i] == "--type" && (args[i + 1] == "ascii" || args[i + 1] == "binary"))
                binary = args[i + 1] == "binary";
            else
                throw UsageError("unknown option '" + args[i] + " " + args[i + 1] + "'");
        }
        // parseRows never yields 0, so 0 means --rows was not given.
        if (rows == 0) throw UsageError("'bench' needs --rows N");
        // e.g. bench_1000, or bench_1000_binary.
        if (name.empty()) name = "bench_" + std::to_string(rows) + (binary ? "_binary" : "");
        checkName(name);
        makeBench(prepareDir(args[1]), name, rows, binary);
        return 0;
    }
    if (command == "variant") {
        if (args.size() < 2 || args[1].starts_with("--")) throw UsageError("'variant' needs OUTDIR");
        Variant v;
        std::string name;
        for (std::size_t i = 2; i < args.size(); ++i) {
            const std::string& o = args[i];
            // Switches without a value map to their Variant field; anything else needs a following
            // value.
            bool* flag = o == "--missing"             ? &v.missing
                         : o == "--no-stamps"         ? &v.noStamps
                         : o == "--scramble"          ? &v.scramble
                         : o == "--lenient"           ? &v.lenient
                         : o == "--cff"               ? &v.cff
                         : o == "--blank-lines"       ? &v.blankLines
                         : o == "--cfg-padding"       ? &v.cfgPadding
                         : o == "--no-timemult"       ? &v.noTimemult
                         : o == "--analog-shift"      ? &v.analogShift
                         : o == "--total-letter"      ? &v.totalLetter
                         : o == "--run-together"      ? &v.runTogether
                         : o == "--two-digit-year"    ? &v.twoDigitYear
                         : o == "--month-first"       ? &v.monthFirst
                         : o == "--ph-underscore"     ? &v.phUnderscore
                         : o == "--no-cfg"            ? &v.noCfg
                         : o == "--both"              ? &v.both
                         : o == "--loose-cff-headers" ? &v.looseCff
                                                      : nullptr;
            if (flag) {
                *flag = true;
                continue;
            }
            if (i + 1 >= args.size()) throw UsageError(o + " needs a value");
            // Takes the value and skips it in the loop.
            const std::string& value = args[++i];
            // A repeated option overwrites the earlier value; with both --stamps and --rates,
            // --stamps decides the rate lines and --rates only the default row count.
            if (o == "--name")
                name = value;
            else if (o == "--type")
                v.type = parseType(value);
            else if (o == "--ft")
                v.ft = value;
            else if (o == "--rev")
                v.rev = static_cast<int>(parseNumber(value, 0, 9999, o));
            else if (o == "--analog")
                v.analogs = static_cast<int>(parseNumber(value, 0, 200, o));
            else if (o == "--digital")
                v.digitals = static_cast<int>(parseNumber(value, 0, 200, o));
            else if (o == "--rates")
                v.rates = parseRates(value);
            else if (o == "--stamps")
                parseStamps(value, v);
            else if (o == "--rows")
                v.rows = parseNumber(value, 0, 100000000, o);
            else if (o == "--trigger-us")
                v.triggerUs = parseNumber(value, 0, 86400000000LL, o);
            else if (o == "--padding")
                v.padding = parseChoice(value, {"sub", "nul"}, o);
            else if (o == "--status")
                v.status = parseChoice(value, {"no-y", "text-y"}, o);
            else if (o == "--minus")
                v.minus = parseChoice(value, {"utf8", "windows", "gbk"}, o);
            else if (o == "--trigger-date")
                v.triggerDate = parseChoice(value, {"1970", "zero", "far"}, o);
            else if (o == "--ext-case")
                v.extCase = parseChoice(value, {"upper", "mixed"}, o);
            else if (o == "--fraction")
                v.fraction = static_cast<int>(parseNumber(value, 0, 9, o));
            else if (o == "--trailing-bytes")
                v.trailingBytes = parseNumber(value, 0, 4095, o);
            else if (o == "--first-number")
                v.firstNumber = parseNumber(value, 0, 1000000000, o);
            else
                throw UsageError("unknown option '" + o + "'");
        }
        // Variant has no default name.
        if (name.empty()) throw UsageError("'variant' needs --name NAME");
        checkName(name);
        makeVariant(prepareDir(args[1]), name, v);
        return 0;
    }
    throw UsageError("unknown command '" + command + "'");
}

} // namespace

int main(int argc, char** argv) {
    try {
        // Everything after the program name becomes run's argument list.
        return run(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const UsageError& e) {
        std::fprintf(stderr, "wavelook-gen: %s\nRun 'wavelook-gen --help' for usage.\n", e.what());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "wavelook-gen: %s\n", e.what());
    }
    // Only reached after an error; every failure exits with 2, as kUsage states.
    return 2;
}
