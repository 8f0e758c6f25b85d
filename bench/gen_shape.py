#!/usr/bin/env python3
"""Seeded generator of one realistic annotated C unit for `make bench`.

The benchmark's own template repeats one small function; this unit has the
shape of real annotated code instead: a shared header (typedefs, an enum, a
struct, object- and function-like macros, an Extern Coq declaration), a module
header (macros, enums, a typedef'd struct with an array field, an extern
global, prototypes carrying the contracts, some with a derived specification)
and the unit itself (#if/#else and #ifdef choices, a local typedef and enum,
file-scope data, static helpers, public functions). Bodies mix if/else chains,
for/while/do-while loops with `Inv` annotations, switch with fallthrough,
break/continue, goto, ?:, casts, member and array access, initializers and
calls with `where` annotations; contracts are named, derived or name-only
references to the header's text. Every file is clean under
`gcc -fsyntax-only -I OUT`.

  gen_shape.py --out DIR [--lines N] [--seed S] [--specs-on-definitions]

DIR must be missing or empty; it receives common/proj.h, src/mod.h and
src/mod.c (the unit, about N lines). Same arguments, same bytes. The last line
printed gives the files, lines and functions written.
"""
import argparse
import os
import random
import sys

COMMON = """/* proj.h: shared definitions (generated, seed {seed}). */
#ifndef PROJ_H
#define PROJ_H

#define PROJ_LEVEL 2
#define PROJ_SEED 5381u
#define PROJ_MIN(a, b) ((a) < (b) ? (a) : (b))
#define PROJ_MAX(a, b) ((a) > (b) ? (a) : (b))

typedef int proj_i32;
typedef unsigned int proj_u32;
typedef long long proj_i64;

enum proj_status {{
    PROJ_OK,
    PROJ_ERR_RANGE = -1,
    PROJ_ERR_FULL = -3,
}};

struct proj_range {{
    int lo;
    int hi;
}};

typedef struct proj_range proj_range_t;

/*@ Extern Coq (sum_Z max_Z : list Z -> Z) */

void proj_log_event(int code);

#endif
"""

HEADER_TOP = """/* mod.h: interface of the generated module (seed {seed}). */
#ifndef MOD_H
#define MOD_H

#include "common/proj.h"

#define MOD_CAP {cap}
#define MOD_MASK 0xffu
#define MOD_LIMIT (MOD_CAP * 4)

enum mod_mode {{
    MOD_OFF,
    MOD_LOW = 2,
    MOD_HIGH = 4,
    MOD_FAULT = -1,
    MOD_DEFAULT = MOD_LOW
}};

struct mod_point {{
    int x;
    int y;
}};

typedef struct mod_buf {{
    int len, cap;
    int items[MOD_CAP];
}} mod_buf_t;

typedef enum mod_mode mod_mode_t;

extern int mod_ticks;
"""

SOURCE_TOP = """/* mod.c: the generated module (seed {seed}). */
#include "mod.h"

#if PROJ_LEVEL >= 2
#define MOD_STEP 2
#else
#define MOD_STEP 1
#endif

#ifdef PROJ_TRACE
#define MOD_TRACE(code) proj_log_event(code)
#else
#define MOD_TRACE(code)
#endif

typedef int mod_count_t;
enum mod_phase {{ MOD_IDLE, MOD_RUN = 3, MOD_DONE }};

int mod_ticks = 0;
static int mod_table[8] = {{ 1, 2, 3, 5, 8, 13, 21, 34 }};
"""

NAMES = ["exact", "full", "basic", "strong"]
DERIVED = ["weak", "safe", "loose"]


class Unit:
    def __init__(self, seed, specs_on_definitions):
        self.rng = random.Random("bench-shape:%d" % seed)
        self.on_definitions = specs_on_definitions
        self.header = []   # prototypes
        self.source = []   # definitions
        self.count = 0
        self.sums = []     # (name, list binder) of array sums a caller may use
        self.clamps = []   # names of clamp functions

    def name(self, verb):
        self.count += 1
        return "mod_%s_%d" % (verb, self.count)

    def inv(self, text, ind="    "):
        if self.rng.random() < 0.25:
            return [ind + "//@ Inv " + text]
        return [ind + "/*@ Inv " + text + " */"]

    def contract(self, req, ens, with_, weak, static):
        """The header's and the definition's annotation lines."""
        r = self.rng
        parts = ([("With " + with_)] if with_ else []) + ["Require " + req, "Ensure " + ens]
        name = r.choice(NAMES) if r.random() < 0.4 else None
        full = ["    /*@" + (" " + name if name else "")] + ["        " + p for p in parts]
        full[-1] += " */"
        derived = []
        if name and weak and r.random() < 0.5:
            derived = ["    /*@ %s <= %s" % (r.choice(DERIVED), name)]
            derived += ["        " + p for p in ([("With " + with_)] if with_ else [])]
            derived += ["        Require " + weak[0], "        Ensure " + weak[1] + " */"]
        if static or self.on_definitions:
            return [], full + derived
        definition = full + (derived if r.random() < 0.3 else [])
        if name and r.random() < 0.35:
            # A name-only reference to the header's text.
            definition = ["    /*@ %s */" % name] + definition[len(full):]
        return full + derived, definition

    def emit(self, ret, name, params, req, ens, body, with_=None, weak=None, static=False):
        header, definition = self.contract(req, ens, with_, weak, static)
        sig = "%s%s%s(%s)" % (ret, "" if ret.endswith("*") else " ", name, params)
        if not static:
            self.header += ["", sig] + header
            self.header[-1] += ";"
        self.source += [("static " if static else "") + sig] + definition + ["{"] + body + [
            "}", ""]

    # ---- function templates ------------------------------------------------------------
    def clamp(self):
        r = self.rng
        n = self.name("clamp")
        if r.random() < 0.5:
            body = ["    if (v < lo) {", "        return lo;", "    } else if (v > hi) {",
                    "        return hi;", "    }", "    return v;"]
        else:
            body = ["    int r = v;", "    if (r < lo)", "        r = lo;", "    if (r > hi)",
                    "        r = hi;", "    return r;"]
        self.emit("int", n, "int v, int lo, int hi", "lo <= hi",
                  "lo <= __return && __return <= hi", body,
                  weak=("lo <= hi", "__return <= hi"))
        self.clamps.append(n)

    def sum(self):
        r = self.rng
        n = self.name("sum")
        l = r.choice(["l", "xs", "vals"])
        arr = "IntArray::full(a, n, %s)" % l
        op = r.choice(["+=", "^=", "|="])
        iv = r.choice(["i", "j", "k"])
        if r.random() < 0.6:
            body = ["    int %s;" % iv, "    int s = 0;"] + self.inv(
                "0 <= %s && %s <= n && %s" % (iv, iv, arr)) + [
                "    for (%s = 0; %s < n; %s++) {" % (iv, iv, iv),
                "        s %s a[%s];" % (op, iv), "    }", "    return s;"]
        else:
            body = ["    int %s = 0;" % iv, "    int s = 0;"] + self.inv(
                "0 <= %s && %s <= n && %s" % (iv, iv, arr)) + [
                "    while (%s < n) {" % iv, "        s %s a[%s];" % (op, iv),
                "        %s = %s + 1;" % (iv, iv), "    }", "    return s;"]
        self.emit("int", n, "const int *a, int n", "0 <= n && n <= MOD_CAP && " + arr, arr,
                  body, with_="(%s : list Z)" % l, weak=("0 <= n && " + arr, arr))
        self.sums.append((n, l))

    def find(self):
        r = self.rng
        n = self.name("find")
        arr = "IntArray::full(a, n, l)"
        if r.random() < 0.5:
            body = ["    int i;", "    int r = -1;"] + self.inv(
                "0 <= i && i <= n && r == -1 && " + arr) + [
                "    for (i = 0; i < n; i++) {", "        if (a[i] == key) {",
                "            r = i;", "            goto done;", "        }", "    }",
                "done:", "    return r;"]
        else:
            body = ["    int i = n - 1;"] + self.inv("-1 <= i && i < n && " + arr) + [
                "    while (i >= 0) {", "        if (a[i] == key)", "            break;",
                "        i--;", "    }", "    return i;"]
        self.emit("int", n, "const int *a, int n, int key", "0 <= n && n <= MOD_CAP && " + arr,
                  "-1 <= __return && __return < n && " + arr, body, with_="l",
                  weak=("0 <= n && " + arr, "__return < n && " + arr))

    def count_below(self):
        n = self.name("count")
        arr = "IntArray::full(a, n, l)"
        body = ["    int i;", "    mod_count_t c = 0;"] + self.inv(
            "0 <= i && i <= n && 0 <= c && c <= i && " + arr) + [
            "    for (i = 0; i < n; i++) {", "        if (a[i] < 0)", "            continue;",
            "        if (a[i] > lim) {", "            break;", "        }", "        c++;",
            "    }", "    return c;"]
        self.emit("int", n, "const int *a, int n, int lim", "0 <= n && n <= MOD_CAP && " + arr,
                  "0 <= __return && __return <= n && " + arr, body, with_="(l : list Z)")

    def digits(self):
        n = self.name("digits")
        body = ["    int d = 0;", "    do {", "        d++;", "        v /= 10u;", "    }"]
        body += self.inv("0 <= d && d <= 32")
        body += ["    while (v != 0u);", "    return d;"]
        self.emit("int", n, "unsigned int v", "emp", "1 <= __return && __return <= 32", body,
                  static=self.rng.random() < 0.3)

    def weight(self):
        n = self.name("weight")
        w = self.rng.sample([0, 1, 2, 3, 5, 8], 4)
        body = ["    int w;", "    switch (m) {", "    case MOD_OFF:", "        w = %d;" % w[0],
                "        break;", "    case MOD_LOW:", "        w = %d;" % w[1], "        break;",
                "    case MOD_HIGH:", "    case MOD_FAULT:", "        w = %d;" % w[2],
                "        break;", "    default:", "        w = %d;" % w[3], "        break;",
                "    }", "    MOD_TRACE(w);", "    return w;"]
        self.emit("int", n, "enum mod_mode m", "emp", "0 <= __return && __return <= 8", body)

    def move(self):
        n = self.name("move")
        pre = ("data_at(&(p->x), int, x0) * data_at(field_addr(p, y), int, y0) && "
               "-1000 <= x0 && x0 <= 1000 && -1000 <= y0 && y0 <= 1000")
        post = "data_at(&(p->x), int, x0 + dx) * data_at(field_addr(p, y), int, y0 + dy)"
        body = ["    p->x = p->x + dx;", "    p->y += dy;"]
        self.emit("void", n, "struct mod_point *p, int dx, int dy",
                  pre + " && -10 <= dx && dx <= 10 && -10 <= dy && dy <= 10", post, body,
                  with_="x0 y0")

    def push(self):
        n = self.name("push")
        body = ["    if (b->len >= MOD_CAP) {", "        return PROJ_ERR_FULL;", "    }",
                "    b->items[b->len] = v;", "    b->len = b->len + 1;", "    mod_ticks++;",
                "    return PROJ_OK;"]
        self.emit("int", n, "mod_buf_t *b, int v",
                  "data_at(&(b->len), int, n0) && 0 <= n0 && n0 <= MOD_CAP",
                  "__return == 0 || __return == -3", body, with_="(n0 : Z)")

    def table(self):
        n = self.name("table")
        body = ["    proj_u32 h = PROJ_SEED;", "    int i;"] + self.inv("0 <= i && i <= 8") + [
            "    for (i = 0; i < 8; i++) {",
            "        h = ((h << 5) + h) ^ (proj_u32)mod_table[i];", "    }",
            "    return (k & 7) < 4 ? h & MOD_MASK : (proj_u32)mod_table[k & 7];"]
        self.emit("proj_u32", n, "int k", "0 <= k", "0 <= __return", body,
                  static=self.rng.random() < 0.3)

    def origin(self):
        n = self.name("origin")
        init = self.rng.choice(["{ 0, 0 }", "{ .x = 0, .y = 0 }", "{ .y = 1 }"])
        body = ["    struct mod_point o = %s;" % init, "    int dx = x - o.x;",
                "    int dy = y - o.y;", "    if (dx < 0)", "        dx = -dx;",
                "    if (dy < 0)", "        dy = -dy;", "    return PROJ_MAX(dx, dy);"]
        self.emit("int", n, "int x, int y", "-1000 <= x && x <= 1000 && -1000 <= y && y <= 1000",
                  "0 <= __return && __return <= 2001", body)

    def score(self):
        if not self.sums or not self.clamps:
            return self.sum()
        r = self.rng
        s, l = r.choice(self.sums)
        c = r.choice(self.clamps)
        n = self.name("score")
        arr = "IntArray::full(a, n, %s)" % l
        body = ["    int s;", "    s = %s(a, n) /*@ where %s = %s */;" % (s, l, l),
                "    if (s < lo)", "        return lo;", "    return %s(s, lo, hi);" % c]
        self.emit("int", n, "const int *a, int n, int lo, int hi",
                  "0 <= n && n <= MOD_CAP && lo <= hi && " + arr,
                  "lo <= __return && __return <= hi && " + arr, body, with_="(%s : list Z)" % l)

    def allpos(self):
        n = self.name("all_positive")
        arr = "IntArray::full(a, n, l)"
        body = ["    int i = 0;"] + self.inv("0 <= i && i <= n && " + arr) + [
            "    while (i < n) {", "        if (a[i] <= 0)", "            return 0;",
            "        i++;", "    }", "    return 1;"]
        ens = (arr + " && (__return == 1 => forall (k : Z), 0 <= k && k < n => "
               "Znth(k, l, 0) > 0)")
        self.emit("int", n, "const int *a, int n", "0 <= n && n <= MOD_CAP && " + arr, ens,
                  body, with_="l")

    def divide(self):
        n = self.name("quot")
        body = ["    int q = 0;", "    int r = a;"] + self.inv(
            "0 <= q && 0 <= r && a == q * b + r") + [
            "    while (r >= b) {", "        r -= b;", "        q++;", "    }", "    return q;"]
        self.emit("int", n, "int a, int b", "0 <= a && 0 < b",
                  "exists rem, a == __return * b + rem && 0 <= rem && rem < b", body,
                  weak=("0 <= a && 0 < b", "0 <= __return && __return <= a"))

    TEMPLATES = [("clamp", 2), ("sum", 4), ("find", 3), ("count_below", 3), ("digits", 2),
                 ("weight", 2), ("move", 2), ("push", 2), ("table", 2), ("origin", 2),
                 ("score", 3), ("allpos", 2), ("divide", 2)]

    def build(self, lines):
        self.clamp()
        total = sum(w for _, w in self.TEMPLATES)
        while len(self.source) < lines:
            x = self.rng.uniform(0, total)
            for method, weight in self.TEMPLATES:
                x -= weight
                if x <= 0:
                    break
            getattr(self, method)()


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text)
    return text.count("\n")


def main():
    ap = argparse.ArgumentParser(description="One realistic annotated C unit for make bench.")
    ap.add_argument("--out", required=True, help="output folder (missing or empty)")
    ap.add_argument("--lines", type=int, default=20000, help="approximate lines of the unit")
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--one-unit", action="store_true", help="accepted; the unit is always one")
    ap.add_argument("--specs-on-definitions", action="store_true",
                    help="each contract once, on the definition; prototypes carry none")
    a = ap.parse_args()
    if a.lines < 1:
        ap.error("--lines must be positive")
    if os.path.exists(a.out) and (not os.path.isdir(a.out) or os.listdir(a.out)):
        sys.exit("gen_shape: %s exists and is not an empty folder" % a.out)
    unit = Unit(a.seed, a.specs_on_definitions)
    top = SOURCE_TOP.format(seed=a.seed)
    unit.build(max(1, a.lines - top.count("\n")))
    lines = write(os.path.join(a.out, "common", "proj.h"), COMMON.format(seed=a.seed))
    lines += write(os.path.join(a.out, "src", "mod.h"),
                   HEADER_TOP.format(seed=a.seed, cap=64) + "\n".join(unit.header) +
                   "\n\n#endif\n")
    lines += write(os.path.join(a.out, "src", "mod.c"), top + "\n" + "\n".join(unit.source))
    print("gen_shape: 3 files, %d lines in %s (%d functions, seed %d)" %
          (lines, a.out, unit.count, a.seed))


if __name__ == "__main__":
    main()
