#!/usr/bin/env python3
"""Speed of varnel's worker and checker against `gcc -fsyntax-only`, and the
growth of the semantic pipeline (tool_semcheck) on generated hostile programs.

Generates annotated C corpora, runs each measurement paired with its gcc
counterpart (alternating, so both see the same machine state), and prints
ratios, growth exponents and peak memory. Not part of the tests: timings
depend on the machine.

  bench.py --varnel build/release/varnel [--semcheck build/release/tests/tool_semcheck]
           [--out DIR] [--repeat N] [--quick] [--pin CPU] [--only SECTIONS]
           [--shape-lines N,N] [--gen-corpus GEN] [--baseline OTHER_VARNEL]

With --baseline, the shape section runs another build's worker on the same
units, alternating with this one and gcc: the last column is this worker's
user time over the other's (below 1: faster). For example, against gcc and an
earlier build, on the 800,000-line unit of the shared generator:

  bench.py --varnel build/release/varnel --only shape --shape-lines 800000 \
      --gen-corpus ../shared/bench/gen-corpus.py --repeat 9 --pin 1 \
      --baseline /tmp/earlier/build/release/varnel
"""
import argparse
import math
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

import semantic_bench
from paired_runs import alternate, median

FUNCTION = """typedef int t{u}_{i};
int f{u}_{i}(int a, int b)
  /*@ Require 0 <= a && a < 100
      Ensure 0 <= __return */
{{
  t{u}_{i} x = a;
  int y = b + 1;
  if (x > y) {{
    int z = x - y;
    return z;
  }}
  return x + y;
}}
"""
FUNCTION_LINES = FUNCTION.count("\n")

PROTOTYPE = """int f{u}_{i}(int a, int b)
  /*@ Require 0 <= a && a < 100
      Ensure 0 <= __return */
  ;
"""


def write(path, text):
    with open(path, "w") as f:
        f.write(text)


def one_unit(path, lines):
    n = max(1, lines // FUNCTION_LINES)
    write(path, "".join(FUNCTION.format(u=0, i=i) for i in range(n)))
    return n * FUNCTION_LINES


def folder(path, units, functions=40):
    os.makedirs(path, exist_ok=True)
    for u in range(units):
        header = "".join(PROTOTYPE.format(u=u, i=i) for i in range(functions))
        write(os.path.join(path, "u%04d.h" % u),
              "#ifndef U%04d_H\n#define U%04d_H\n%s#endif\n" % (u, u, header))
        body = "".join(FUNCTION.format(u=u, i=i) for i in range(functions))
        write(os.path.join(path, "u%04d.c" % u), '#include "u%04d.h"\n%s' % (u, body))


def empty_units(path, count):
    os.makedirs(path, exist_ok=True)
    for u in range(count):
        write(os.path.join(path, "e%03d.c" % u), "/* empty */\n")


class Run:
    def __init__(self, wall, cpu, self_cpu, rss_kib, status):
        self.wall, self.cpu, self.self_cpu, self.rss_kib, self.status = wall, cpu, self_cpu, rss_kib, status


def run(argv, pin=None):
    """Runs argv; wall time, CPU time of it and its children, its own CPU
    time (without children), peak RSS."""
    def pin_child():
        if pin is not None:
            os.sched_setaffinity(0, {pin})
    start = time.perf_counter()
    p = subprocess.Popen(argv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                         preexec_fn=pin_child if pin is not None else None)
    # Wait without reaping, so that the process's own CPU time can still be read.
    os.waitid(os.P_PID, p.pid, os.WEXITED | os.WNOWAIT)
    self_cpu = 0.0
    try:
        with open("/proc/%d/stat" % p.pid) as f:
            fields = f.read().rsplit(")", 1)[1].split()
        tick = os.sysconf("SC_CLK_TCK")
        self_cpu = (int(fields[11]) + int(fields[12])) / tick
    except OSError:
        pass
    _, status, usage = os.wait4(p.pid, 0)
    wall = time.perf_counter() - start
    p.returncode = status
    return Run(wall, usage.ru_utime + usage.ru_stime, self_cpu, usage.ru_maxrss, status)


def paired(a, b, repeat):
    """Runs a and b alternately; the median of each, and the median ratio."""
    ra, rb = alternate(a, b, repeat)
    ratios = [x.wall / y.wall if y.wall > 0 else float("inf") for x, y in zip(ra, rb)]
    return ra, rb, statistics.median(ratios), median(ra, "wall"), median(rb, "wall")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--varnel", required=True)
    ap.add_argument("--gcc", default="gcc")
    ap.add_argument("--out", default=None, help="corpus folder (default: a temporary one)")
    ap.add_argument("--repeat", type=int, default=3)
    ap.add_argument("--quick", action="store_true", help="smaller corpora, for a smoke run")
    ap.add_argument("--only", default="units,shape,folders,empty,big,semantic,corpus",
                    help="comma-separated sections to run: units, shape, folders, empty, big, "
                         "semantic, corpus")
    ap.add_argument("--semcheck", default=None,
                    help="tests/tool_semcheck of the same build (semantic and corpus sections)")
    ap.add_argument("--gen-corpus", default=SHAPE_GENERATOR,
                    help="the corpus generator of the shape section and of the realistic "
                         "unit of the corpus section")
    ap.add_argument("--baseline", default=None,
                    help="another build's varnel, run alongside in the shape section")
    ap.add_argument("--shape-lines", default=None,
                    help="comma-separated unit sizes of the shape section "
                         "(default 100000,400000,1600000)")
    ap.add_argument("--pin", type=int, default=None,
                    help="CPU to pin single-process runs to (best on a quiet machine)")
    args = ap.parse_args()
    varnel = os.path.abspath(args.varnel)
    out = args.out or tempfile.mkdtemp(prefix="varnel-bench-")
    os.makedirs(out, exist_ok=True)
    pin = args.pin
    sizes = [2000, 10000, 40000] if args.quick else [20000, 100000, 400000]
    folders = [10, 50] if args.quick else [10, 50, 200, 500]
    print("varnel: %s" % varnel)
    print("corpora: %s" % out)
    print()

    sections = set(args.only.split(","))
    record = os.path.join(out, "records")
    if "units" in sections:
        single_units(args, varnel, out, sizes, pin)
    if "shape" in sections:
        shape_sizes = ([int(n) for n in args.shape_lines.split(",")] if args.shape_lines else
                       [10000, 40000] if args.quick else [100000, 400000, 1600000])
        shape_units(args, varnel, out, shape_sizes, pin)
    if "folders" in sections:
        folder_runs(args, varnel, out, folders)
    if "empty" in sections:
        start_up(args, varnel, out, record)
    semcheck = os.path.abspath(args.semcheck) if args.semcheck else None
    if "semantic" in sections and semcheck:
        semantic_bench.semantic_growth(semcheck, out, args.repeat)
    if "corpus" in sections and semcheck:
        semantic_bench.corpus_units(semcheck, args.gcc, out, args.repeat, args.quick,
                                    os.path.abspath(args.gen_corpus))
    if "semantic" in sections and semcheck:
        macro_bounds(semcheck, varnel, out, record)
    status = big_file(varnel, out, record) if "big" in sections else 0
    if args.out is None:
        shutil.rmtree(out)
    sys.exit(status)


def single_units(args, varnel, out, sizes, pin):
    # One unit of each size: the worker against gcc -fsyntax-only.
    where = "pinned to CPU %d" % pin if pin is not None else "not pinned"
    print("== one unit: worker / gcc -fsyntax-only (%s, median of %d) ==" % (where, args.repeat))
    print("%10s %10s %10s %8s %10s %10s %8s %14s %14s" % (
        "lines", "worker s", "gcc s", "ratio", "worker cpu", "gcc cpu", "cpu ratio",
        "worker MiB/10k", "gcc MiB/10k"))
    times = {}
    for lines in sizes:
        unit = os.path.join(out, "unit_%d.c" % lines)
        real = one_unit(unit, lines)
        record = os.path.join(out, "records")
        ra, rb, ratio, wa, wb = paired(
            lambda: run([varnel, "--scan-unit", unit, record, out], pin),
            lambda: run([args.gcc, "-fsyntax-only", unit], pin), args.repeat)
        if any(r.status != 0 for r in ra):
            print("worker failed on %s" % unit)
            sys.exit(1)
        rss_w = max(r.rss_kib for r in ra) / 1024 / (real / 10000)
        rss_g = max(r.rss_kib for r in rb) / 1024 / (real / 10000)
        ca = statistics.median(r.cpu for r in ra)
        cb = statistics.median(r.cpu for r in rb)
        times[lines] = (wa, wb, ca, cb)
        print("%10d %10.3f %10.3f %8.2f %10.3f %10.3f %8.2f %14.2f %14.2f" % (
            real, wa, wb, ratio, ca, cb, ca / cb, rss_w, rss_g))
    a, b = sizes[-2], sizes[-1]
    exp_w = math.log(times[b][0] / times[a][0]) / math.log(b / a)
    exp_g = math.log(times[b][1] / times[a][1]) / math.log(b / a)
    print("growth exponent %d -> %d lines: worker %.2f, gcc %.2f (wall)" % (a, b, exp_w, exp_g))
    exp_w = math.log(times[b][2] / times[a][2]) / math.log(b / a)
    exp_g = math.log(times[b][3] / times[a][3]) / math.log(b / a)
    print("growth exponent %d -> %d lines: worker %.2f, gcc %.2f (cpu)" % (a, b, exp_w, exp_g))
    print()

    # Allocation churn of the worker on the middle unit, counted by a
    # preloaded shim around malloc and free.
    shim = os.path.join(out, "alloc_count.so")
    source = os.path.join(os.path.dirname(os.path.abspath(__file__)), "alloc_count.c")
    if subprocess.run([args.gcc, "-O2", "-shared", "-fPIC", "-o", shim, source, "-ldl"]).returncode == 0:
        lines = sizes[1]
        unit = os.path.join(out, "unit_%d.c" % lines)
        p = subprocess.run([varnel, "--scan-unit", unit, os.path.join(out, "records"), out],
                           env=dict(os.environ, LD_PRELOAD=shim), stdout=subprocess.DEVNULL,
                           stderr=subprocess.PIPE, text=True)
        counts = p.stderr.strip().splitlines()[-1].split() if p.stderr.strip() else []
        if len(counts) == 4:
            allocations, frees = int(counts[1]), int(counts[3])
            print("allocation churn on %d lines: %d allocations, %d frees (%.1f frees per line)" %
                  (lines, allocations, frees, frees / lines))
    print()


# ---- Realistic units: the worker on generated annotated C of a real project's
# shape (bench/gen_shape.py: headers, macros, conditional compilation, loops
# with invariants, switch, goto, calls with where-annotations, named and
# derived specifications) against gcc -fsyntax-only with the same include
# folder, beside the template above.
SHAPE_GENERATOR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "gen_shape.py")


def run_user(argv, pin, launcher):
    """Runs argv: (user CPU s, system CPU s, peak RSS MiB, exit status). Through
    the small C launcher when it could be built: a direct child of Python starts
    from Python's own peak memory."""
    if launcher is not None:
        pinning = ["-c", str(pin)] if pin is not None else []
        p = subprocess.run([launcher] + pinning + argv, stdout=subprocess.DEVNULL,
                           stderr=subprocess.PIPE, text=True)
        fields = p.stderr.split()
        if p.returncode == 0 and len(fields) == 5 and fields[0] == "usage":
            return float(fields[1]), float(fields[2]), int(fields[3]) / 1024, int(fields[4])
        return 0.0, 0.0, 0.0, 1
    p = subprocess.Popen(argv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                         preexec_fn=(lambda: os.sched_setaffinity(0, {pin}))
                         if pin is not None else None)
    _, status, usage = os.wait4(p.pid, 0)
    return usage.ru_utime, usage.ru_stime, usage.ru_maxrss / 1024, status


def shape_units(args, varnel, out, sizes, pin):
    # User CPU time, the worker and gcc alternating (and, with --baseline,
    # another build of the worker: the same unit, the same run).
    launcher = os.path.join(out, "run_usage")
    source = os.path.join(os.path.dirname(os.path.abspath(__file__)), "run_usage.c")
    if subprocess.run([args.gcc, "-O2", "-o", launcher, source]).returncode != 0:
        launcher = None
    baseline = os.path.abspath(args.baseline) if args.baseline else None
    where = "pinned to CPU %d" % pin if pin is not None else "not pinned"
    print("== one realistic unit (%s --seed 1): worker / gcc -fsyntax-only "
          "(%s, median of %d) ==" % (os.path.basename(args.gen_corpus), where, args.repeat))
    if baseline:
        print("baseline worker: %s" % baseline)
    print("%10s %11s %9s %10s %11s %9s %11s %8s" % (
        "lines", "worker user", "gcc user", "user ratio", "worker sys", "gcc sys",
        "worker MiB", "gcc MiB") + (" %13s %14s" % ("baseline user", "worker/baseln")
                                   if baseline else ""))
    user = []  # (lines, worker user s, gcc user s) per size
    for lines in sizes:
        path = os.path.join(out, "shape_%d" % lines)
        if os.path.exists(path):
            shutil.rmtree(path)
        subprocess.run([sys.executable, args.gen_corpus, "--out", path, "--one-unit", "--lines",
                        str(lines), "--seed", "1"], check=True, stdout=subprocess.DEVNULL)
        unit = sorted(os.path.join(dp, f) for dp, _, fs in os.walk(path) for f in fs
                      if f.endswith(".c"))[0]
        record = os.path.join(out, "records")
        commands = [[varnel, "--scan-unit", unit, record, path],
                    [args.gcc, "-fsyntax-only", "-I", path, unit]]
        if baseline:
            commands.append([baseline, "--scan-unit", unit, record, path])
        runs = [[] for _ in commands]
        for _ in range(args.repeat):
            for command, kept in zip(commands, runs):
                kept.append(run_user(command, pin, launcher))
        worker, gcc = runs[0], runs[1]
        if any(r[3] != 0 for kept in runs for r in kept):
            print("a worker or gcc failed on %s" % unit)
            sys.exit(1)
        real = sum(1 for _ in open(unit))
        row = "%10d %11.3f %9.3f %10.2f %11.3f %9.3f %11.1f %8.1f" % (
            real, median(worker, 0), median(gcc, 0), median(worker, 0) / max(median(gcc, 0), 1e-6),
            median(worker, 1), median(gcc, 1), max(r[2] for r in worker), max(r[2] for r in gcc))
        if baseline:
            base = median(runs[2], 0)
            row += " %13.3f %14.3f" % (base, median(worker, 0) / max(base, 1e-6))
        print(row)
        user.append((real, median(worker, 0), median(gcc, 0)))
    # The worker must stay linear where gcc does: the exponent of user time
    # between each size and the next.
    for (a, wa, ga), (b, wb, gb) in zip(user, user[1:]):
        if min(wa, wb, ga, gb) > 0:
            print("growth exponent %d -> %d lines (user): worker %.2f, gcc %.2f" % (
                a, b, math.log(wb / wa) / math.log(b / a), math.log(gb / ga) / math.log(b / a)))
    print()
# ---- end of the realistic units


def folder_runs(args, varnel, out, folders):
    # Folders: varnel (all workers, the checker) against a sequential gcc loop.
    print("== folders of units with 40 functions: varnel / sequential gcc loop (median of %d) ==" % args.repeat)
    print("%7s %8s %10s %10s %8s %10s %10s %8s %14s" % (
        "units", "records", "varnel s", "gcc s", "ratio", "varnel cpu", "gcc cpu", "cpu ratio",
        "checker CPU s"))
    for units in folders:
        path = os.path.join(out, "folder_%d" % units)
        if os.path.exists(path):
            shutil.rmtree(path)
        folder(path, units)
        sources = sorted(os.path.join(path, f) for f in os.listdir(path) if f.endswith(".c"))
        def gcc_loop():
            total = Run(0, 0, 0, 0, 0)
            start = time.perf_counter()
            for s in sources:
                r = run([args.gcc, "-fsyntax-only", s])
                total.cpu += r.cpu
                total.rss_kib = max(total.rss_kib, r.rss_kib)
            total.wall = time.perf_counter() - start
            return total
        ra, rb, ratio, wa, wb = paired(lambda: run([varnel, path]), gcc_loop, args.repeat)
        if any(r.status != 0 for r in ra):
            print("varnel did not pass on %s" % path)
            sys.exit(1)
        checker_cpu = statistics.median(r.self_cpu for r in ra)
        ca = statistics.median(r.cpu for r in ra)
        cb = statistics.median(r.cpu for r in rb)
        print("%7d %8d %10.3f %10.3f %8.2f %10.3f %10.3f %8.2f %14.3f" % (
            units, units * 160, wa, wb, ratio, ca, cb, ca / cb, checker_cpu))
    print()


def start_up(args, varnel, out, record):
    # Start-up: empty units through the worker against /bin/true.
    pin = args.pin
    path = os.path.join(out, "empty")
    empty_units(path, 100)
    units = sorted(os.path.join(path, f) for f in os.listdir(path))
    def workers():
        start = time.perf_counter()
        for u in units:
            run([varnel, "--scan-unit", u, record], pin)
        return Run(time.perf_counter() - start, 0, 0, 0, 0)
    def trues():
        start = time.perf_counter()
        for _ in units:
            run(["/bin/true"], pin)
        return Run(time.perf_counter() - start, 0, 0, 0, 0)
    ra, rb, ratio, wa, wb = paired(workers, trues, args.repeat)
    print("== 100 empty units: worker / /bin/true ==")
    print("worker %.3f s (%.2f ms per unit), /bin/true %.3f s, ratio %.2f" % (wa, wa * 10, wb, ratio))
    print()


def tenfold_macros(decl, stmt):
    text = "#define M0 %s\n" % stmt
    for i in range(1, 10):
        text += "#define M%d%s\n" % (i, " M%d" % (i - 1) * 10)
    return text + "int f(void) { %s M9 return 0; }\n" % decl


def macro_bounds(semcheck, varnel, out, record):
    # Ten levels of tenfold macros end at the expansion bounds: statements at
    # the token bound, statements copying a 60,000-byte string literal at the
    # text bound. The semantic check keeps a function's statements until its
    # end, so its peak memory is what the bounds cap (goal: under 500 MiB);
    # the worker keeps none.
    cases = [
        ("statements (token bound)", tenfold_macros("int x = 0;", "x++;")),
        ("long literals (text bound)",
         tenfold_macros("char *p;", 'p = "%s";' % ("a" * 60000))),
    ]
    print("== macro expansion bounds: status, seconds, peak MiB ==")
    for name, text in cases:
        path = os.path.join(out, "macros_%s.c" % name.split()[0])
        write(path, text)
        a = run([semcheck, "--specs", path])
        b = run([varnel, "--scan-unit", path, record])
        print("%-27s tool_semcheck exit %d %.2f s %.0f MiB   worker exit %d %.2f s %.0f MiB" % (
            name, os.waitstatus_to_exitcode(a.status), a.wall, a.rss_kib / 1024,
            os.waitstatus_to_exitcode(b.status), b.wall, b.rss_kib / 1024))
    print()

def big_file(varnel, out, record):
    # A file of 1,200,000 declarations parses (more items than the parser's
    # stack could ever hold when every item stayed on it).
    big = os.path.join(out, "declarations.c")
    write(big, "".join("int v%d;\n" % i for i in range(1200000)))
    r = run([varnel, "--scan-unit", big, record])
    print("== 1,200,000 declarations: worker status %d, %.2f s, %.1f MiB peak ==" %
          (r.status, r.wall, r.rss_kib / 1024))
    return 0 if r.status == 0 else 1


if __name__ == "__main__":
    main()
