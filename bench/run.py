#!/usr/bin/env python3
"""Runs the benchmarks of one build folder and prints the ratios.

Every ratio is ours divided by the other's, both taken in the same run: the
paint benchmarks are repeated in random interleaving and compared by their
medians, and start-up alternates the program and the bare Qt peer, taking the
median of the rounds' ratios.
"""

import json
import os
import statistics
import subprocess
import sys
import time

STARTUP_ROUNDS = 21
PAINT_CASES = ["default", "fhd_step1", "uhd_step1", "uhd_step5"]


def run_paint(build):
    out = os.path.join(build, "bench", "paint_bench.json")
    subprocess.run(
        [
            os.path.join(build, "bench", "paint_bench"),
            "--benchmark_repetitions=9",
            "--benchmark_enable_random_interleaving=true",
            "--benchmark_min_time=0.05",
            "--benchmark_out=" + out,
            "--benchmark_out_format=json",
        ],
        check=True,
    )
    with open(out) as f:
        runs = json.load(f)["benchmarks"]
    times = {}
    for run in runs:
        if run.get("run_type") != "iteration":
            continue
        times.setdefault(run["run_name"], []).append(run["real_time"] * unit_ns(run["time_unit"]))
    return {name: statistics.median(t) for name, t in times.items()}


def unit_ns(unit):
    return {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}[unit]


def start_once(program):
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    started = time.monotonic_ns()
    child = subprocess.Popen([program], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env)
    line = child.stdout.readline().decode()
    _, status, usage = os.wait4(child.pid, 0)
    child.stdout.close()
    if not line.startswith("painted ") or status != 0:
        raise SystemExit(f"{program}: no first paint reported (status {status})")
    return int(line.split()[1]) - started, usage.ru_maxrss


def run_startup(build):
    ours = os.path.join(build, "bench", "startup_gridsnap")
    bare = os.path.join(build, "bench", "startup_bare_qt")
    # One start of each first, so that neither pays for a cold file cache.
    start_once(ours)
    start_once(bare)
    samples = {ours: [], bare: []}
    for _ in range(STARTUP_ROUNDS):
        for program in (ours, bare):
            samples[program].append(start_once(program))
    result = {}
    for name, program in (("gridsnap", ours), ("bare_qt", bare)):
        result[name] = (
            statistics.median(t for t, _ in samples[program]),
            statistics.median(m for _, m in samples[program]),
        )
    # Each round starts the two back to back, so the ratio of a round sees
    # the same load on the machine; the median of those is the ratio.
    pairs = list(zip(samples[ours], samples[bare]))
    result["time_ratio"] = statistics.median(o[0] / b[0] for o, b in pairs)
    result["memory_ratio"] = statistics.median(o[1] / b[1] for o, b in pairs)
    return result


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build-bench"
    paint = run_paint(build)
    startup = run_startup(build)

    print()
    print(f"{'case':<12} {'paint us':>10} {'fill us':>10} {'qpainter us':>12}")
    for case in PAINT_CASES:
        p, f, q = (paint.get(f"{b}/{case}") for b in ("BM_PaintFigure", "BM_Fill", "BM_QPainterFigure"))
        print(f"{case:<12} {p / 1e3:>10.1f} {f / 1e3:>10.1f} {q / 1e3 if q else float('nan'):>12.1f}")
    for name in ("BM_SavePointFile", "BM_StrToInt"):
        print(f"{name:<18} {paint[name] / 1e3:>10.2f} us")
    for name in ("gridsnap", "bare_qt"):
        t, m = startup[name]
        print(f"start-up {name:<9} {t / 1e6:>8.1f} ms to first paint, peak {m / 1024:.1f} MiB")
    print()

    ratios = []
    for case in PAINT_CASES:
        ratios.append((f"paint_{case}_vs_fill", paint[f"BM_PaintFigure/{case}"] / paint[f"BM_Fill/{case}"]))
    for case in ("default", "uhd_step1"):
        q = paint.get(f"BM_QPainterFigure/{case}")
        if q:
            ratios.append((f"paint_{case}_vs_qpainter", paint[f"BM_PaintFigure/{case}"] / q))
    ratios.append(("startup_vs_bare_qt", startup["time_ratio"]))
    ratios.append(("peak_memory_vs_bare_qt", startup["memory_ratio"]))
    for name, value in ratios:
        print(f"ratio {name} {value:.3f}")


if __name__ == "__main__":
    main()
