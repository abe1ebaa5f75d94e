#!/usr/bin/env python3
"""Records written by `wavelook-cli export` read in python-comtrade, a peer library used as a black box.

A generated record and a part of it exported to ASCII and to BINARY COMTRADE must give python-comtrade the
same values (to half the written step) and the same times relative to the trigger as the generated record
itself. Skips (exit status 77) where python-comtrade is not installed.

Usage: pycomtrade_roundtrip.py WAVELOOK_CLI WAVELOOK_GEN
"""

import os
import subprocess
import sys
import tempfile

try:
    import comtrade  # python-comtrade
except ImportError:
    print("python-comtrade is not installed: skipped")
    sys.exit(77)


def load(cfg):
    rec = comtrade.Comtrade()
    rec.load(cfg, cfg[:-4] + ".dat")
    return rec


def steps(cfg):
    """The multiplier a of every analog channel, as the configuration file writes it."""
    with open(cfg, encoding="cp1251") as f:
        lines = f.read().splitlines()
    analogs = int(lines[1].split(",")[1][:-1])
    return [abs(float(lines[2 + i].split(",")[5])) for i in range(analogs)]


def main():
    cli, gen = sys.argv[1], sys.argv[2]
    failures = []
    with tempfile.TemporaryDirectory() as d:
        subprocess.run([gen, "variant", d, "--name", "src", "--analog", "4", "--digital", "5", "--rows", "600",
                        "--trigger-us", "250000"], check=True)
        source = load(os.path.join(d, "src.cfg"))
        first, last = 150, 449  # rows of the span, 1 kHz: -100 ms .. +199 ms around the trigger
        t0 = source.time[first] - source.trigger_time
        t1 = source.time[last] - source.trigger_time
        for name, extra in (("ascii", []), ("binary", ["--binary"])):
            out = os.path.join(d, name + ".cfg")
            # Half a sample beyond either end, so rounding of the times cannot drop the end rows.
            subprocess.run([cli, "export", os.path.join(d, "src.cfg"), "--out", out,
                            "--from", repr(t0 * 1000 - 0.5), "--to", repr(t1 * 1000 + 0.5)] + extra,
                           check=True, stdout=subprocess.DEVNULL)
            rec = load(out)
            step = steps(out)
            if rec.analog_count != source.analog_count or len(rec.time) != last - first + 1:
                failures.append(f"{name}: {rec.analog_count} channels, {len(rec.time)} rows")
                continue
            for r in range(len(rec.time)):
                t = rec.time[r] - rec.trigger_time
                s = source.time[first + r] - source.trigger_time
                if abs(t - s) > 1e-6:
                    failures.append(f"{name}: row {r} at {t} s, expected {s} s")
                    break
            for c in range(source.analog_count):
                for r in range(len(rec.time)):
                    v, w = source.analog[c][first + r], rec.analog[c][r]
                    if abs(v - w) > step[c] / 2 * (1 + 1e-9) + 1e-9 * abs(v):
                        failures.append(f"{name}: channel {c}, row {r}: {w}, expected {v}")
                        break
            for c in range(source.digital_count):
                if list(rec.digital[c]) != list(source.digital[c][first:last + 1]):
                    failures.append(f"{name}: digital channel {c} differs")
    for f in failures:
        print(f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
