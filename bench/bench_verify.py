#!/usr/bin/env python3
"""Verification time of every function of the tool_verify corpus.

Runs `tool_verify --timing` over each case of the corpus ROUNDS times and
reports, per function, the median and the maximum of the times the tool
printed ("time NAME MS" on standard error), and the total of the medians.
Not a test: nothing here fails on a slow run.
"""
import argparse
import glob
import os
import statistics
import subprocess
import sys


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--tool", required=True, help="the tool_verify program")
    parser.add_argument("--corpus", required=True, help="the folder of NAME.c cases")
    parser.add_argument("--rounds", type=int, default=5)
    args = parser.parse_args()

    cases = sorted(glob.glob(os.path.join(args.corpus, "*.c")))
    if not cases:
        print("no cases in %s" % args.corpus, file=sys.stderr)
        return 1
    times = {}
    for _ in range(args.rounds):
        for case in cases:
            run = subprocess.run([args.tool, "--timing", os.path.basename(case)],
                                 cwd=os.path.dirname(case), capture_output=True, text=True)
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


if __name__ == "__main__":
    sys.exit(main())
