#!/usr/bin/env python3
"""The SMT corpus of `make smt-bench`: what the verifier's corpus asks the solver.

Runs `tool_verify --smt-check-dump` over every case of the tool_verify corpus
(with the options of its "// args:" line) and writes the questions its
entailment checks put to the solver, one implication a line. Each formula's
variables are renamed x_1, x_2, ... in order of appearance, so that the same
question asked under other symbol ids is kept once; then the cases take
turns, in name order, until LIMIT formulas are chosen, so that every case is
heard. The output is the same for the same corpus and tool.
"""
import argparse
import glob
import os
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from bench_verify import case_args  # noqa: E402

VARIABLE = re.compile(r"\bx_[0-9]+\b")


def canonical(line):
    names = {}

    def rename(match):
        return names.setdefault(match.group(0), "x_%d" % (len(names) + 1))

    return VARIABLE.sub(rename, line.strip())


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--tool", required=True, help="the tool_verify program")
    parser.add_argument("--cases", required=True, help="the folder of NAME.c cases")
    parser.add_argument("--out", required=True, help="the corpus file to write")
    parser.add_argument("--limit", type=int, default=300)
    args = parser.parse_args()

    cases = sorted(glob.glob(os.path.join(args.cases, "*.c")))
    if not cases:
        print("no cases in %s" % args.cases, file=sys.stderr)
        return 1
    seen = set()
    per_case = []
    with tempfile.TemporaryDirectory() as scratch:
        for case in cases:
            dump = os.path.join(scratch, os.path.basename(case) + ".smt")
            subprocess.run([args.tool, "--smt-check-dump", dump] + case_args(case) +
                           [os.path.basename(case)],
                           cwd=os.path.dirname(case), capture_output=True, timeout=600)
            formulas = []
            if os.path.exists(dump):
                with open(dump) as f:
                    for line in f:
                        text = canonical(line)
                        if text and text not in seen:
                            seen.add(text)
                            formulas.append(text)
            per_case.append(formulas)
    chosen = []
    turn = 0
    while len(chosen) < args.limit and any(turn < len(f) for f in per_case):
        for formulas in per_case:
            if turn < len(formulas) and len(chosen) < args.limit:
                chosen.append(formulas[turn])
        turn += 1
    with open(args.out, "w") as out:
        for text in chosen:
            out.write(text + "\n")
    print("%d formulas of %d distinct from %d cases written to %s" %
          (len(chosen), len(seen), len(cases), args.out))
    return 0


if __name__ == "__main__":
    sys.exit(main())
