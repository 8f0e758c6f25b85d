#!/usr/bin/env python3
"""The semantic pipeline (tests/tool_semcheck, which the verifier shares) on
generated input: the growth on hostile programs and one large unit with its
contracts on the definitions against `gcc -fsyntax-only`.

bench.py runs both sections; on its own:

  semantic_bench.py --semcheck build/release/tests/tool_semcheck [--repeat N] [--quick]
                    [--only growth,corpus] [--out DIR] [--gen-corpus GENERATOR]

The unit generator needs nothing outside the repository: it writes a project
of the usual shape (a shared header with typedefs, an enum, a struct and
macros; a module header with prototypes without contracts; the module's .c
with unit-local types, file-scope data and functions, each definition with
its own contract: if/else chains, while, for and do-while loops with
invariants, switch, struct initializers, arrays behind pointers, With
binders, data_at and array predicates). Beside it, a unit of realistic shape
from bench/gen_shape.py, or from any generator with the same options given
with --gen-corpus.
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

from paired_runs import alternate, median


SHAPE_GENERATOR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "gen_shape.py")


def write(path, text):
    os.makedirs(os.path.dirname(path) or ".", exist_ok=True)
    with open(path, "w") as f:
        f.write(text)


def run(argv):
    """CPU time (user and system), wall time, peak RSS in KiB and status."""
    start = time.perf_counter()
    p = subprocess.Popen(argv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(p.pid, 0)
    return (usage.ru_utime + usage.ru_stime, time.perf_counter() - start, usage.ru_maxrss,
            status)


# ---- Growth on hostile programs -------------------------------------------------------

def flat_structs(n):
    return "".join("struct s%d { int x; int y; };\n" % i for i in range(n))


def nested_structs(n):
    opening = "".join("struct s%d { " % i for i in range(n))
    closing = "".join("} m%d; " % i for i in reversed(range(n)))
    return opening + "int x; " + closing.rstrip() + "\n"


def else_if_chain(n):
    body = "".join("  else if (x == %d) return %d;\n" % (i, i) for i in range(1, n))
    return "int f(int x) {\n  if (x == 0) return 0;\n" + body + "  return -1;\n}\n"


def with_binders(n):
    names = " ".join(["x"] * n)
    return ("int g(int v) /*@ With {A} (v0 : A) (%s f : A -> Z) Require f(v0) == v "
            "Ensure __return == v */;\n" % names)


def macro_chain(n):
    """A0 expands to A1, ..., An to 1: every expansion stays open to the end."""
    defines = "".join("#define A%d A%d\n" % (i, i + 1) for i in range(n))
    return defines + "#define A%d 1\nint a = A0;\n" % n


# Each else nests one statement level, and statements nest at most 10,000
# levels with the function's own: the longest chain accepted has 9,999 ifs,
# which stands for the 10,000 row.
GROWTH_CASES = [
    ("flat structs", flat_structs, [500, 1000, 2000]),
    ("nested structs", nested_structs, [50, 100, 200]),
    ("else-if chain", else_if_chain, [2500, 5000, 9999]),
    ("With binders", with_binders, [500, 1000, 2000]),
    ("macro chain", macro_chain, [25000, 50000, 100000]),
]


def semantic_growth(semcheck, out, repeat):
    """CPU time of tool_semcheck --specs, the median of the repeats; the
    exponent is fitted from the smallest to the largest n. Returns 1 when a
    run failed."""
    print("== semantic pipeline growth: tool_semcheck --specs (cpu s, median of %d) ==" % repeat)
    status = 0
    for name, make, sizes in GROWTH_CASES:
        cpu = []
        for n in sizes:
            path = os.path.join(out, "sem_%s_%d.c" % (name.replace(" ", "_"), n))
            write(path, make(n))
            runs = [run([semcheck, "--specs", path]) for _ in range(repeat)]
            if any(r[3] != 0 for r in runs):
                print("tool_semcheck failed on %s" % path)
                status = 1
            cpu.append((statistics.median(r[0] for r in runs), max(r[2] for r in runs) / 1024))
        growth = math.log(max(cpu[-1][0], 1e-3) / max(cpu[0][0], 1e-3)) / math.log(
            sizes[-1] / sizes[0])
        print("%-15s %s  exponent %.2f" % (name, "  ".join(
            "n=%d %.3f s %.0f MiB" % (n, c, m) for n, (c, m) in zip(sizes, cpu)), growth))
    print()
    return status


# ---- One large unit with its contracts on the definitions -----------------------------

PROJ_H = """#ifndef PROJ_COMMON_H
#define PROJ_COMMON_H

#define PROJ_LEVEL 2
#define PROJ_SEED 5381u
#define PROJ_MIN2(a, b) ((a) < (b) ? (a) : (b))
#define PROJ_MAX2(a, b) ((a) > (b) ? (a) : (b))

typedef int proj_i32;
typedef unsigned int proj_u32;
typedef long long proj_i64;

enum proj_status { PROJ_OK, PROJ_ERR_RANGE = -1, PROJ_ERR_EMPTY = -2 };

struct proj_range {
    int lo;
    int hi;
};

typedef struct proj_range proj_range_t;

void proj_log_event(int code);

#endif
"""

MODULE_H = """#ifndef {M}_H
#define {M}_H

#include "common/proj.h"

#define {M}_CAP 16
#define {M}_MASK 0x3ffu

struct {m}_point {{
    int x;
    int y;
}};

typedef struct {m}_buf {{
    int len, cap;
    int items[{M}_CAP];
}} {m}_buf_t;

extern int {m}_ticks;

{prototypes}
#endif
"""

MODULE_C_HEAD = """#include "{m}.h"

#if PROJ_LEVEL >= 2
#define {M}_STEP 2
#else
#define {M}_STEP 1
#endif

typedef int {m}_count_t;
enum {m}_phase {{ {M}_PHASE_IDLE, {M}_PHASE_RUN = 3, {M}_PHASE_DONE }};

int {m}_ticks = 0;

static int {m}_table[8] = {{ 28, 40, 41, 18, 12, 37, 30, 47 }};

"""

# Function templates: the prototype, then the definition (the same head with
# its contract and body). {f} is the function's name.
TEMPLATES = [
    ("int {f}(int x, int y)", """
    /*@ Require emp
        Ensure (__return == x || __return == y) && __return <= x && __return <= y */
{{
    if (x <= y) {{
        return x;
    }} else {{
        return y;
    }}
}}
"""),
    ("int {f}(unsigned int v)", """
    /*@ Require emp Ensure 1 <= __return && __return <= 32 */
{{
    int cnt = 0;
    do {{
        cnt++;
        v /= 8u;
    }}
    /*@ Inv 0 <= cnt && cnt <= 32 */
    while (v != 0u);
    return cnt;
}}
"""),
    ("int {f}(int i)", """
    /*@ Require 0 <= i && i <= INT_MAX Ensure 0 <= __return && __return <= 100 */
{{
    int k = i % 8;
    if (k < 0)
        k = k + 8;
    return {m}_table[k] * {M}_STEP;
}}
"""),
    ("unsigned int {f}(unsigned int a, unsigned int b)", """
    /*@ Require a > 0 || b > 0 Ensure __return > 0 */
{{
    unsigned int t;
    /*@ Inv a >= 0 && b >= 0 */
    while (b != 0u) {{
        t = a % b;
        a = b;
        b = t;
    }}
    return a;
}}
"""),
    ("int {f}(int a, int b)", """
    /*@ Require 0 <= a && 0 < b
        Ensure exists q, a == q * b + __return && 0 <= __return && __return < b */
{{
    int q = 0;
    int r = a;
    //@ Inv 0 <= q && 0 <= r && a == q * b + r
    while (r >= b) {{
        r -= b;
        q++;
    }}
    if (q < 0)
        return -1;
    return r;
}}
"""),
    ("int {f}(int ph, int ready)", """
    /*@ Require emp Ensure 0 <= __return && __return <= 4 */
{{
    switch (ph) {{
    case {M}_PHASE_IDLE:
        return {M}_PHASE_RUN;
    case {M}_PHASE_RUN:
        if (ready)
            return {M}_PHASE_DONE;
        return {M}_PHASE_RUN;
    default:
        break;
    }}
    return {M}_PHASE_IDLE;
}}
"""),
    ("int {f}(int x, int y)", """
    /*@ Require -1000 <= x && x <= 1000 && -1000 <= y && y <= 1000
        Ensure 0 <= __return && __return <= 2001 */
{{
    struct {m}_point o = {{ .x = 0, .y = 0 }};
    int dx = x - o.x;
    int dy = y - o.y;
    if (dx < 0)
        dx = -dx;
    if (dy < 0)
        dy = -dy;
    return dx + dy;
}}
"""),
    ("proj_u32 {f}(const unsigned char *s, int n)", """
    /*@ With (contents : list Z)
        Require 0 <= n && n <= {M}_CAP && UCharArray::full(s, n, contents)
        Ensure 0 <= __return && UCharArray::full(s, n, contents) */
{{
    proj_u32 h = PROJ_SEED;
    int i;
    /*@ Inv 0 <= i && i <= n && UCharArray::full(s, n, contents) */
    for (i = 0; i < n; i++) {{
        h = (h * 31u) + (proj_u32)(s[i] & 127);
    }}
    return h & {M}_MASK;
}}
"""),
    ("void {f}(int *a, int n, int v)", """
    /*@ Require 0 <= n && n <= {M}_CAP && IntArray::undef_full(a, n)
        Ensure IntArray::full(a, n, repeat_Z(v, n)) */
{{
    int i = 0;
    /*@ Inv
          0 <= i && i <= n && IntArray::seg(a, 0, i, repeat_Z(v, i)) * IntArray::undef_seg(a, i, n) */
    while (i < n) {{
        a[i] = v;
        i = i + 1;
    }}
}}
"""),
    ("int {f}(const struct {m}_point *p, const struct {m}_point *q)", """
    /*@ With (px py qx qy : Z)
        Require data_at(&(p->x), int, px) * data_at(&(p->y), int, py) * data_at(&(q->x), int, qx) * data_at(&(q->y), int, qy) && -1000 <= px && px <= 1000 && -1000 <= py && py <= 1000 && -1000 <= qx && qx <= 1000 && -1000 <= qy && qy <= 1000
        Ensure data_at(&(p->x), int, px) * data_at(&(p->y), int, py) * data_at(&(q->x), int, qx) * data_at(&(q->y), int, qy) */
{{
    return p->x * q->y - p->y * q->x;
}}
"""),
    ("proj_u32 {f}(proj_u32 a, proj_u32 b)", """
    /*@ Require 0 <= a && 0 <= b Ensure 0 <= __return */
{{
    proj_u32 h = a;
    h ^= b;
    h = (h << 5) | (h >> 27);
    h *= 2654435761u;
    h += PROJ_SEED;
    h &= ~({M}_MASK);
    return h;
}}
"""),
    ("int {f}(int x)", """
    /*@ Require INT_MIN < x Ensure 0 <= __return && (__return == x || __return == -x) */
{{
    int r;
    if (x < 0)
        r = -x;
    else
        r = x;
    return x < 0 ? -x : r;
}}
"""),
    ("long long {f}(int a, int b)", """
    /*@ Require -65536 <= a && a <= 65536 && -65536 <= b && b <= 65536
        Ensure __return == a * b || __return == -(a * b) */
{{
    long long w = (long long)a * (long long)b;
    if (w < 0)
        w = -w;
    return w;
}}
"""),
    ("int {f}(proj_u32 v)", """
    /*@ Require emp Ensure 0 <= __return && __return <= 32 && emp */
{{
    {m}_count_t bits = 0;
    /*@ Inv 0 <= bits && bits <= 32 */
    while (v != 0u) {{
        bits += (int)(v & 1u);
        v >>= 1;
    }}
    return bits;
}}
"""),
    ("int {f}(int x, int y)", """
    /*@ Require emp
        Ensure (__return == x || __return == y) && __return >= x && __return >= y */
{{
    return PROJ_MAX2(x, y);
}}
"""),
]


def spec_unit(root, lines, module="mod000"):
    """Writes the project under root (common/proj.h, src/<module>.h and .c)
    with about `lines` lines in the .c file; returns the .c file's path."""
    m, M = module, module.upper()
    heads, bodies = [], []
    total = MODULE_C_HEAD.count("\n") + 1
    i = 0
    while total < lines:
        head, body = TEMPLATES[i % len(TEMPLATES)]
        name = "%s_f%d" % (m, i)
        heads.append(head.format(f=name, m=m, M=M) + ";\n")
        text = head.format(f=name, m=m, M=M) + body.format(m=m, M=M) + "\n"
        bodies.append(text)
        total += text.count("\n")
        i += 1
    write(os.path.join(root, "common", "proj.h"), PROJ_H)
    write(os.path.join(root, "src", m + ".h"),
          MODULE_H.format(m=m, M=M, prototypes="\n".join(heads)))
    unit = os.path.join(root, "src", m + ".c")
    write(unit, MODULE_C_HEAD.format(m=m, M=M) + "".join(bodies))
    return unit


def generated_unit(generator, root, lines):
    """Runs a corpus generator (bench/gen_shape.py, or any generator with
    the same options) for one unit with the contracts on the definitions;
    returns the path of its .c file."""
    subprocess.run([sys.executable, generator, "--out", root, "--one-unit", "--lines", str(lines),
                    "--specs-on-definitions"], check=True, stdout=subprocess.DEVNULL)
    return sorted(os.path.join(dp, f) for dp, _, fs in os.walk(root) for f in fs
                  if f.endswith(".c"))[0]


def corpus_units(semcheck, gcc, out, repeat, quick=False, generator=None):
    """One unit of each size, from the template and, with a generator, of
    realistic shape: tool_semcheck --specs against gcc -fsyntax-only, CPU
    time and peak memory, runs alternating. Returns 1 when a run failed."""
    sizes = [10000, 40000] if quick else [100000, 400000]
    print("== one unit, contracts on the definitions: tool_semcheck --specs / gcc "
          "-fsyntax-only (median of %d) ==" % repeat)
    print("%-10s %10s %12s %10s %8s %12s %10s %8s" % (
        "unit", "lines", "semcheck s", "gcc s", "ratio", "semcheck MiB", "gcc MiB", "ratio"))
    sources = [("template", None)]
    if generator is not None:
        sources.append((os.path.splitext(os.path.basename(generator))[0], generator))
    status = 0
    for label, gen in sources:
        for lines in sizes:
            root = os.path.join(out, "unit_%s_%d" % (label, lines))
            if os.path.exists(root):
                shutil.rmtree(root)
            unit = spec_unit(root, lines) if gen is None else generated_unit(gen, root, lines)
            ra, rb = alternate(lambda: run([semcheck, "--specs", unit, root]),
                               lambda: run([gcc, "-fsyntax-only", "-I", root, unit]), repeat)
            if any(r[3] != 0 for r in ra + rb):
                print("a run failed on %s" % unit)
                status = 1
            ca = median(ra, 0)
            cb = median(rb, 0)
            ma = max(r[2] for r in ra) / 1024
            mb = max(r[2] for r in rb) / 1024
            real = sum(1 for _ in open(unit))
            print("%-10s %10d %12.3f %10.3f %8.2f %12.1f %10.1f %8.2f" % (
                label, real, ca, cb, ca / cb, ma, mb, ma / mb))
    print()
    return status


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--semcheck", required=True)
    ap.add_argument("--gcc", default="gcc")
    ap.add_argument("--out", default=None, help="scratch folder (default: a temporary one)")
    ap.add_argument("--repeat", type=int, default=3)
    ap.add_argument("--quick", action="store_true", help="smaller units, for a smoke run")
    ap.add_argument("--only", default="growth,corpus", help="growth, corpus or both")
    ap.add_argument("--gen-corpus", default=SHAPE_GENERATOR,
                    help="generator of the realistic unit beside the template one")
    args = ap.parse_args()
    out = args.out or tempfile.mkdtemp(prefix="semantic-bench-")
    semcheck = os.path.abspath(args.semcheck)
    sections = set(args.only.split(","))
    status = 0
    if "growth" in sections:
        status |= semantic_growth(semcheck, out, args.repeat)
    if "corpus" in sections:
        status |= corpus_units(semcheck, args.gcc, out, args.repeat, args.quick,
                               os.path.abspath(args.gen_corpus))
    if args.out is None:
        shutil.rmtree(out)
    sys.exit(status)


if __name__ == "__main__":
    main()
