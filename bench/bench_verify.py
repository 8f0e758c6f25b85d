#!/usr/bin/env python3
"""Verification time of tool_verify: the corpus, generated shapes, many copies.

corpus (default): runs `tool_verify --timing` over each case of the corpus
ROUNDS times (with the options of the case's "// args:" line) and reports,
per function, the median and the maximum of the times the tool printed
("time NAME MS" on standard error), and the total of the medians.

--shapes: one function of each generated shape (gen_verify_shapes.py) at
growing sizes; per size the user CPU seconds, the peak memory and the growth
exponent from the size before (log of the time ratio over log of the size
ratio), per shape the exponent from the first to the last size measured.

--copies: one file holding N renamed copies of a small function; per N the
user CPU seconds per function, its ratio to the figure at the smallest N and
the peak memory.

Each figure is the median of ROUNDS runs. Not a test: nothing here fails on
a slow run; a run past the time bound is printed as such and ends the rows of
its shape.
"""
import argparse
import glob
import math
import os
import signal
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import gen_verify_shapes  # noqa: E402

# Sizes per shape: statements, nesting depth, cases, conjuncts or terms.
SHAPE_SIZES = {
    "straight": [100, 300, 1000],
    "nested": [100, 300, 1000],
    "elseif": [30, 100, 300],
    "elseif-locals": [30, 100, 300, 1000],
    "switch": [30, 100, 300],
    "and": [100, 300, 1000],
    "or": [100, 300, 1000],
    "invariant": [100, 300, 1000],
    "struct": [100, 300, 1000],
    "sum": [100, 1000, 10000],
    "sum-zero": [1000, 2000, 4000],
    "product-one": [1000, 2000, 4000],
}
COPY_SIZES = [10, 100, 1000, 3000]


def case_args(path):
    """The options of a case's "// args: " line among its first three."""
    with open(path) as f:
        for _ in range(3):
            line = f.readline()
            if line.startswith("// args: "):
                return line[len("// args: "):].split()
    return []


# A child forked from this script starts its peak memory at the script's own
# size (the kernel counts what the child held before exec), which hides every
# peak below about 12 MB. GNU time forks the tool from a process of a megabyte
# or two and reports the tool's own peak; without it the figures keep that floor.
TIME_PROGRAM = "/usr/bin/time" if os.access("/usr/bin/time", os.X_OK) else None


def measured(argv, cwd, timeout):
    """(user seconds, peak KiB, stdout) of one run, or None past the bound."""
    peak_file = os.path.join(cwd, ".bench_peak")
    if TIME_PROGRAM is not None:
        argv = [TIME_PROGRAM, "-f", "%M", "-o", peak_file] + argv
    pid = os.fork()
    if pid == 0:
        try:
            os.setpgid(0, 0)  # a run past the bound is killed with what it started
            os.chdir(cwd)
            fd = os.open(os.devnull, os.O_WRONLY)
            os.dup2(fd, 2)
            out = os.open(os.path.join(cwd, ".bench_out"), os.O_WRONLY | os.O_CREAT | os.O_TRUNC)
            os.dup2(out, 1)
            os.execv(argv[0], argv)
        finally:
            os._exit(127)
    deadline = time.monotonic() + timeout
    while True:
        done, status, usage = os.wait4(pid, os.WNOHANG)
        if done == pid:
            break
        if time.monotonic() > deadline:
            os.killpg(pid, signal.SIGKILL)
            os.wait4(pid, 0)
            return None
        time.sleep(0.01)
    with open(os.path.join(cwd, ".bench_out")) as f:
        text = f.read()
    os.unlink(os.path.join(cwd, ".bench_out"))
    peak = usage.ru_maxrss
    if TIME_PROGRAM is not None:
        # The tool's own peak; the user time above already counts the tool,
        # which GNU time waited for.
        with open(peak_file) as f:
            peak = int(f.read().split()[-1])
        os.unlink(peak_file)
    return usage.ru_utime, peak, text


def median_run(argv, cwd, rounds, timeout):
    """Median user seconds and peak KiB over rounds, the last output; None past the bound."""
    times, peaks, text = [], [], ""
    for _ in range(rounds):
        r = measured(argv, cwd, timeout)
        if r is None:
            return None
        times.append(r[0])
        peaks.append(r[1])
        text = r[2]
    return statistics.median(times), statistics.median(peaks), text


def verdict(text):
    for line in text.splitlines():
        if line.startswith("RESULT: "):
            return line[len("RESULT: "):]
    return "no result"


def corpus(args):
    cases = sorted(glob.glob(os.path.join(args.corpus, "*.c")))
    if not cases:
        print("no cases in %s" % args.corpus, file=sys.stderr)
        return 1
    times = {}
    for _ in range(args.rounds):
        for case in cases:
            argv = [args.tool] + case_args(case) + ["--timing", os.path.basename(case)]
            run = subprocess.run(argv, cwd=os.path.dirname(case), capture_output=True, text=True)
            for line in run.stderr.splitlines():
                fields = line.split()
                if len(fields) == 3 and fields[0] == "time":
                    key = "%s:%s" % (os.path.basename(case), fields[1])
                    times.setdefault(key, []).append(int(fields[2]))
    if not times:
        print("no function was verified (every case skipped or failed)")
        return 0
    width = max(len(k) for k in times)
    print("%-*s %10s %10s" % (width, "function", "median ms", "max ms"))
    total = 0.0
    for key in sorted(times):
        median = statistics.median(times[key])
        total += median
        print("%-*s %10.1f %10d" % (width, key, median, max(times[key])))
    print("%-*s %10.1f" % (width, "total (medians)", total))
    return 0


def exponent(n0, t0, n1, t1):
    if t0 <= 0 or t1 <= 0:
        return float("nan")
    return math.log(t1 / t0) / math.log(n1 / n0)


def peak_note():
    if TIME_PROGRAM is None:
        print("(peak MB: without /usr/bin/time (package time) a peak below this script's "
              "own size, about 12 MB, reads as that size)")


def shapes(args, work):
    names = args.only.split(",") if args.only else list(SHAPE_SIZES)
    peak_note()
    print("shape       N      user s    peak MB   exponent  result")
    for name in names:
        rows = []
        for n in SHAPE_SIZES[name]:
            path = os.path.join(work, "%s_%d.c" % (name, n))
            with open(path, "w") as f:
                f.write(gen_verify_shapes.SHAPES[name](n))
            r = median_run([args.tool, os.path.basename(path)], work, args.rounds, args.timeout)
            if r is None:
                print("%-9s %6d  > %.0f s (stopped)" % (name, n, args.timeout))
                break
            t, peak, text = r
            e = exponent(rows[-1][0], rows[-1][1], n, t) if rows else None
            rows.append((n, t, peak))
            print("%-9s %6d  %9.2f  %9.1f  %9s  %s" % (
                name, n, t, peak / 1024.0, "" if e is None else "%.2f" % e, verdict(text)))
        if len(rows) >= 2:
            print("%-9s overall exponent %d..%d: %.2f (peak memory %.2f)" % (
                name, rows[0][0], rows[-1][0],
                exponent(rows[0][0], rows[0][1], rows[-1][0], rows[-1][1]),
                exponent(rows[0][0], rows[0][2], rows[-1][0], rows[-1][2])))
    return 0


def copies(args, work):
    peak_note()
    print("function  copies   user s   ms/function  vs first   peak MB  result")
    for name in ("add", "count"):
        first = None
        for n in COPY_SIZES:
            path = os.path.join(work, "copies_%s_%d.c" % (name, n))
            with open(path, "w") as f:
                f.write(gen_verify_shapes.SHAPES["copies-" + name](n))
            r = median_run([args.tool, os.path.basename(path)], work, args.rounds, args.timeout)
            if r is None:
                print("%-8s %7d  > %.0f s (stopped)" % (name, n, args.timeout))
                break
            t, peak, text = r
            per = 1000.0 * t / n
            if first is None:
                first = per
            print("%-8s %7d  %7.2f  %11.3f  %8.2fx  %8.1f  %s" % (
                name, n, t, per, per / first if first > 0 else float("nan"), peak / 1024.0,
                verdict(text)))
    return 0


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--tool", required=True, help="the tool_verify program")
    parser.add_argument("--corpus", help="the folder of NAME.c cases")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--shapes", action="store_true", help="the generated shapes")
    parser.add_argument("--copies", action="store_true", help="N copies of one function")
    parser.add_argument("--only", help="comma-separated shapes (with --shapes)")
    parser.add_argument("--timeout", type=float, default=300.0,
                        help="seconds one run may take (default 300)")
    args = parser.parse_args()
    args.tool = os.path.abspath(args.tool)
    if not args.shapes and not args.copies:
        if args.corpus is None:
            parser.error("--corpus is needed without --shapes or --copies")
        return corpus(args)
    with tempfile.TemporaryDirectory(prefix="bench_verify_") as work:
        status = 0
        if args.shapes:
            status |= shapes(args, work)
        if args.copies:
            status |= copies(args, work)
        return status


if __name__ == "__main__":
    sys.exit(main())
