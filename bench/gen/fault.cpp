// wavelook-gen fault: a fault on a transmission line fed from both ends, as the relay at the sending end
// records it. The circuit is solved in phasors: two sources behind their impedances, a line of length L
// with positive- and zero-sequence impedances per kilometre, a load flow before the fault, and a fault of
// any type at d km through a fault resistance. The fault current follows from the Thevenin impedance
// matrix of the fault point; the relay's currents and voltages from the current division of each
// sequence network. Steady state before and after the inception, without the decaying offset, so the
// phasors a full period after the inception are exactly the circuit's.

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

int RunFault(const std::vector<std::string>& args);

namespace {

using Cx = std::complex<double>;
using Vec3 = std::array<Cx, 3>;
using Mat3 = std::array<Vec3, 3>;

constexpr const char* kFaultUsage =
    "Usage:\n"
    "  wavelook-gen fault OUTDIR --name NAME --distance KM [options]\n"
    "      Write OUTDIR/NAME.cfg and OUTDIR/NAME.dat: a fault at KM kilometres from the relay on a line fed\n"
    "      from both ends, as the relay records it: UA, UB, UC (kV), IA, IB, IC and 3I0 (A), bay W1,\n"
    "      50 Hz, 100 ms before the fault (the trigger) and 200 ms of fault, steady state throughout.\n"
    "      Options (impedances R,X in ohms):\n"
    "        --type AG|BG|CG|AB|BC|CA|ABG|BCG|CAG|ABC   fault type (default AG)\n"
    "        --length KM       line length (default 100)\n"
    "        --z1 R,X          positive-sequence impedance per km (default 0.12,0.4)\n"
    "        --z0 R,X          zero-sequence impedance per km (default 0.3,1.2)\n"
    "        --rf OHM          fault resistance (default 0: a bolted fault)\n"
    "        --rate HZ         samples per second (default 2000)\n"
    "        --load DEG        angle of the sending source ahead of the receiving one (default 10)\n"
    "      The sources: 110 kV behind 1+10j ohm (zero sequence 2+20j) at the relay's end and 0.98 of it\n"
    "      behind 2+20j ohm (4+40j) at the far end.\n";

const double kPi = 3.14159265358979323846;
const Cx kA = std::polar(1.0, 2 * kPi / 3); // a = e^{j120°}

struct FaultCase {
    std::string type = "AG";
    double distance = -1, length = 100, rf = 0, load = 10;
    Cx z1{0.12, 0.4}, z0{0.3, 1.2};
    int rate = 2000;
};

// Phase quantities from sequence ones (0, 1, 2) and back.
Vec3 toPhases(const Vec3& s) {
    return {s[0] + s[1] + s[2], s[0] + kA * kA * s[1] + kA * s[2], s[0] + kA * s[1] + kA * kA * s[2]};
}
Vec3 toSequences(const Vec3& p) {
    return {(p[0] + p[1] + p[2]) / 3.0, (p[0] + kA * p[1] + kA * kA * p[2]) / 3.0,
            (p[0] + kA * kA * p[1] + kA * p[2]) / 3.0};
}

// Solves M·x = b by Gaussian elimination with partial pivoting.
Vec3 solve(Mat3 m, Vec3 b) {
    for (int c = 0; c < 3; ++c) {
        int pivot = c;
        for (int r = c + 1; r < 3; ++r)
            if (std::abs(m[r][c]) > std::abs(m[pivot][c])) pivot = r;
        std::swap(m[c], m[pivot]);
        std::swap(b[c], b[pivot]);
        for (int r = c + 1; r < 3; ++r) {
            const Cx f = m[r][c] / m[c][c];
            for (int k = c; k < 3; ++k) m[r][k] -= f * m[c][k];
            b[r] -= f * b[c];
        }
    }
    Vec3 x;
    for (int r = 2; r >= 0; --r) {
        Cx s = b[r];
        for (int k = r + 1; k < 3; ++k) s -= m[r][k] * x[k];
        x[r] = s / m[r][r];
    }
    return x;
}

// The admittance between the phases and earth at the fault point. A bolted fault is a micro-ohm one.
Mat3 faultAdmittance(const std::string& type, double rf) {
    const double y = 1.0 / std::max(rf, 1e-6);
    Mat3 m{};
    bool phase[3] = {false, false, false};
    for (char c : type)
        if (c >= 'A' && c <= 'C') phase[c - 'A'] = true;
    const bool earth = type.back() == 'G';
    const int count = int(phase[0]) + int(phase[1]) + int(phase[2]);
    for (int p = 0; p < 3; ++p) {
        if (!phase[p]) continue;
        if (earth) {
            m[p][p] += y;
            continue;
        }
        // Phases joined through Rf each to a common point that is not earthed.
        for (int q = 0; q < 3; ++q)
            if (phase[q]) m[p][q] += (p == q ? y : 0.0) - y / count;
    }
    return m;
}

struct Phasors {
    Vec3 u, i; // relay voltages (V) and currents (A), RMS
};

void solveCase(const FaultCase& f, Phasors& pre, Phasors& fault) {
    const double e = 110e3 / std::sqrt(3.0);
    const Cx es = std::polar(e, f.load * kPi / 180), er = 0.98 * e;
    const Vec3 zs{Cx(2, 20), Cx(1, 10), Cx(1, 10)}, zr{Cx(4, 40), Cx(2, 20), Cx(2, 20)};
    const Vec3 zl{f.z0 * f.length, f.z1 * f.length, f.z1 * f.length};
    const double m = f.distance / f.length;
    Vec3 zm, zn, zth;
    for (int k = 0; k < 3; ++k) {
        zm[k] = zs[k] + m * zl[k];
        zn[k] = zr[k] + (1 - m) * zl[k];
        zth[k] = zm[k] * zn[k] / (zm[k] + zn[k]);
    }
    // The load flow: positive sequence only.
    const Cx load = (es - er) / (zs[1] + zl[1] + zr[1]);
    const Vec3 iPre{0.0, load, 0.0}, uPre{0.0, es - zs[1] * load, 0.0};
    const Vec3 uFault{0.0, es - zm[1] * load, 0.0};
    // The fault point's Thevenin matrix in phases: each column is the phase answer to a unit injection.
    Mat3 z;
    for (int c = 0; c < 3; ++c) {
        Vec3 unit{};
        unit[c] = 1.0;
        Vec3 s = toSequences(unit);
        for (int k = 0; k < 3; ++k) s[k] *= zth[k];
        const Vec3 col = toPhases(s);
        for (int r = 0; r < 3; ++r) z[r][c] = col[r];
    }
    // The fault draws If = Y·(Vpre − Z·If): (1 + Y·Z)·If = Y·Vpre.
    const Mat3 y = faultAdmittance(f.type, f.rf);
    const Vec3 vPre = toPhases(uFault);
    Mat3 lhs{};
    Vec3 rhs{};
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            lhs[r][c] = r == c ? 1.0 : 0.0;
            for (int k = 0; k < 3; ++k) lhs[r][c] += y[r][k] * z[k][c];
        }
        for (int k = 0; k < 3; ++k) rhs[r] += y[r][k] * vPre[k];
    }
    const Vec3 iFault = toSequences(solve(lhs, rhs));
    Vec3 iRelay, uRelay;
    for (int k = 0; k < 3; ++k) {
        const Cx delta = iFault[k] * zn[k] / (zm[k] + zn[k]);
        iRelay[k] = iPre[k] + delta;
        uRelay[k] = uPre[k] - zs[k] * delta;
    }
    pre = {toPhases(uPre), toPhases(iPre)};
    fault = {toPhases(uRelay), toPhases(iRelay)};
}

Cx parseComplex(const std::string& s, const std::string& option) {
    const auto comma = s.find(',');
    if (comma == std::string::npos) throw std::invalid_argument(option + " needs R,X");
    return {std::stod(s.substr(0, comma)), std::stod(s.substr(comma + 1))};
}

void write(const std::filesystem::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    out.close();
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::string real(double v) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.9g", v);
    return buf;
}

void makeFault(const std::filesystem::path& dir, const std::string& name, const FaultCase& f) {
    Phasors pre, fault;
    solveCase(f, pre, fault);
    const int rows = f.rate * 3 / 10, inception = f.rate / 10;
    struct Channel {
        const char* id;
        const char* ph;
        const char* unit;
        double scale; // volts or amperes per unit written
        Cx before, after;
        double primary, secondary;
    };
    std::vector<Channel> channels;
    const char* const phases[3] = {"A", "B", "C"};
    const char* const uIds[3] = {"UA", "UB", "UC"};
    const char* const iIds[3] = {"IA", "IB", "IC"};
    for (int p = 0; p < 3; ++p)
        channels.push_back({uIds[p], phases[p], "kV", 1e3, pre.u[p], fault.u[p], 110000, 100});
    for (int p = 0; p < 3; ++p)
        channels.push_back({iIds[p], phases[p], "A", 1, pre.i[p], fault.i[p], 1000, 1});
    channels.push_back(
        {"3I0", "N", "A", 1, pre.i[0] + pre.i[1] + pre.i[2], fault.i[0] + fault.i[1] + fault.i[2], 1000, 1});
    // A multiplier that writes the largest peak as about 30000 counts.
    std::vector<double> multiplier;
    for (const Channel& c : channels) {
        const double peak = std::sqrt(2.0) * std::max(std::abs(c.before), std::abs(c.after)) / c.scale;
        multiplier.push_back(peak > 0 ? peak / 30000 : 1.0);
    }
    std::string dat;
    for (int r = 0; r < rows; ++r) {
        const double t = double(r) / f.rate;
        const long long us = static_cast<long long>(std::llround(t * 1e6));
        dat += std::to_string(r + 1) + "," + std::to_string(us);
        for (std::size_t c = 0; c < channels.size(); ++c) {
            const Cx x = r < inception ? channels[c].before : channels[c].after;
            // x(t) = √2·|X|·sin(ωt + arg X): the phasor is the sine's amplitude and phase.
            const double v = std::sqrt(2.0) * std::abs(x) * std::sin(2 * kPi * 50 * t + std::arg(x));
            dat += "," + std::to_string(std::llround(v / channels[c].scale / multiplier[c]));
        }
        dat += "\r\n";
    }
    std::string cfg = "Fault " + f.type + " at " + real(f.distance) + " km,wavelook-gen,1999\r\n";
    cfg += std::to_string(channels.size()) + "," + std::to_string(channels.size()) + "A,0D\r\n";
    for (std::size_t c = 0; c < channels.size(); ++c)
        cfg += std::to_string(c + 1) + "," + channels[c].id + "," + channels[c].ph + ",W1," +
               channels[c].unit + "," + real(multiplier[c]) + ",0,0,-32767,32767," +
               real(channels[c].primary) + "," + real(channels[c].secondary) + ",P\r\n";
    cfg += "50\r\n1\r\n" + std::to_string(f.rate) + "," + std::to_string(rows) + "\r\n";
    cfg += "01/06/2024,12:00:00.000000\r\n01/06/2024,12:00:00.100000\r\nASCII\r\n1\r\n";
    write(dir / (name + ".dat"), dat);
    write(dir / (name + ".cfg"), cfg);
}

} // namespace

int RunFault(const std::vector<std::string>& args) {
    for (const std::string& a : args)
        if (a == "--help" || a == "-h") {
            std::fputs(kFaultUsage, stdout);
            return 0;
        }
    if (args.size() < 2 || args[1].starts_with("--")) throw std::invalid_argument("'fault' needs OUTDIR");
    FaultCase f;
    std::string name;
    static const char* const types[] = {"AG", "BG", "CG", "AB", "BC", "CA", "ABG", "BCG", "CAG", "ABC"};
    for (std::size_t i = 2; i < args.size(); i += 2) {
        if (i + 1 >= args.size()) throw std::invalid_argument(args[i] + " needs a value");
        const std::string& o = args[i];
        const std::string& v = args[i + 1];
        if (o == "--name")
            name = v;
        else if (o == "--distance")
            f.distance = std::stod(v);
        else if (o == "--length")
            f.length = std::stod(v);
        else if (o == "--rf")
            f.rf = std::stod(v);
        else if (o == "--load")
            f.load = std::stod(v);
        else if (o == "--rate")
            f.rate = std::stoi(v);
        else if (o == "--z1")
            f.z1 = parseComplex(v, o);
        else if (o == "--z0")
            f.z0 = parseComplex(v, o);
        else if (o == "--type" && std::find(std::begin(types), std::end(types), v) != std::end(types))
            f.type = v;
        else
            throw std::invalid_argument("unknown option '" + o + " " + v + "'");
    }
    if (name.empty() || name.find_first_of("/\\") != std::string::npos)
        throw std::invalid_argument("'fault' needs --name NAME");
    if (!(f.length > 0) || !(f.distance >= 0) || f.distance > f.length || !(f.rf >= 0) || f.rate < 200 ||
        f.rate > 100000)
        throw std::invalid_argument(
            "'fault' needs 0 <= --distance <= --length, --rf >= 0, 200 <= --rate <= 100000");
    std::filesystem::create_directories(args[1]);
    makeFault(args[1], name, f);
    return 0;
}
