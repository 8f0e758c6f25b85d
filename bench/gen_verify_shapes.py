#!/usr/bin/env python3
"""Annotated C functions of one shape at a chosen size, for `make bench-verify`.

Each shape is one provable function whose size grows with N (statements,
nesting depth, cases, conjuncts, terms); the `copies` shapes are N renamed
copies of one small corpus function in one file. Same arguments, same bytes.

  gen_verify_shapes.py SHAPE N            # the C text on standard output
  gen_verify_shapes.py --list             # the shapes, one a line
"""
import sys

HEAD = "// expect: proved\n"


def function(name, params, require, ensure, body, ret="int", pre=""):
    return "%s%s%s %s(%s)\n  /*@ %s\n      Ensure %s */\n{\n%s}\n" % (
        HEAD, pre, ret, name, params, require, ensure, "".join("  %s\n" % s for s in body))


def straight(n):
    body = ["int y = x;"]
    body += ["y = y + 1;" if k % 2 == 0 else "y = y - 1;" for k in range(n)]
    body += ["return y;"]
    return function("straight", "int x", "Require 0 <= x && x < 100",
                    "__return == x || __return == x + 1", body)


def nested(n):
    body = ["int y = 0;"] + ["%sif (x)" % (" " * k) for k in range(n)]
    body += [" " * n + "y = 1;", "return y;"]
    return function("nested", "int x", "Require 0 <= x && x < 100",
                    "0 <= __return && __return <= 1", body)


def elseif(n, branch="y = %d;"):
    body = ["int y = 0;", "if (x == 0) " + branch % 0]
    body += ["else if (x == %d) %s" % (k, branch % k) for k in range(1, n)]
    body += ["else " + branch % n, "return y;"]
    return function("elseif", "int x", "Require 0 <= x && x < 100000",
                    "0 <= __return && __return <= %d" % n, body)


def elseif_locals(n):
    # Each branch declares a local: a store through the entailment service
    # per case, on a path whose facts grow with its place in the chain.
    return elseif(n, "{ int t = %d; y = t; }")


def switch(n):
    body = ["int y = 0;", "switch (x) {"]
    for k in range(n):
        body += ["case %d: y = %d; break;" % (k, k)]
    body += ["default: y = %d;" % n, "}", "return y;"]
    return function("choose", "int x", "Require 0 <= x && x < 100000",
                    "0 <= __return && __return <= %d" % n, body)


def and_chain(n):
    cond = " && ".join("x != %d" % (k + 100) for k in range(n))
    body = ["int y = 0;", "if (%s) y = 1;" % cond, "return y;"]
    return function("all_differ", "int x", "Require 0 <= x && x < 100",
                    "__return == 1", body)


def or_chain(n):
    cond = " || ".join("x == %d" % (k + 100) for k in range(n))
    body = ["int y = 0;", "if (%s) y = 1;" % cond, "return y;"]
    return function("any_equal", "int x", "Require 0 <= x && x < 100",
                    "__return == 0", body)


def invariant(n):
    inv = " && ".join(["0 <= i", "i <= n", "n == n@pre", "n < 100"] +
                      ["i + %d <= n + %d" % (k, k) for k in range(1, n - 3)])
    body = ["int i = 0;", "/*@ Inv Assert %s */" % inv, "while (i < n) {",
            "  i = i + 1;", "}", "return i;"]
    return function("walk", "int n", "Require 0 <= n && n < 100", "__return == n", body)


STRUCT = "struct point {\n  int x;\n  int y;\n};\n\n"


def struct_copy(n):
    body = ["*dst = *src;" if k % 2 == 0 else "*src = *dst;" for k in range(n)]
    return function("copy", "struct point *dst, struct point *src",
                    "With a b c d\n      Require src->x == a && src->y == b && "
                    "dst->x == c && dst->y == d",
                    "src->x == a && src->y == b && dst->x == a && dst->y == b",
                    body, ret="void", pre=STRUCT)


def sum_terms(n):
    body = ["return %s;" % " + ".join(["x"] * n)]
    return function("times", "int x", "Require 0 <= x && x < 100",
                    "__return == %d * x" % n, body)


def sum_zero(n):
    # Steps that leave the value as it is: each step's overflow bound is
    # built from the value so far, so a value that grew with the chain would
    # make memory square in n.
    body = ["return x%s;" % (" + 0" * (n - 1))]
    return function("plus_zero", "int x", "Require 0 <= x && x < 100", "__return == x", body)


def product_one(n):
    body = ["return x%s;" % (" * 1" * (n - 1))]
    return function("times_one", "int x", "Require 0 <= x && x < 100", "__return == x", body)


def copies_add(n):
    out = [HEAD]
    for k in range(n):
        out.append("int add_%d(int x, int y)\n"
                   "  /*@ Require 0 <= x && x < 100 && 0 <= y && y < 100\n"
                   "      Ensure __return == x + y */\n"
                   "{\n  int z = x + y;\n  return z;\n}\n\n" % k)
    return "".join(out)


def copies_count(n):
    out = [HEAD]
    for k in range(n):
        out.append(
            "int count_%d(int *a, int n)\n"
            "  /*@ With (l : list Z)\n"
            "      Require 0 <= n && n < 1000 && IntArray::full(a, n, l)\n"
            "      Ensure __return == n && IntArray::full(a, n, l) */\n"
            "{\n  int i = 0;\n  int c = 0;\n"
            "  /*@ Inv Assert 0 <= i && i <= n && n == n@pre && a == a@pre && n < 1000 && "
            "c == i && IntArray::full(a, n, l) */\n"
            "  while (i < n) {\n    int v = a[i];\n    c = c + 1;\n    i = i + 1;\n  }\n"
            "  return c;\n}\n\n" % k)
    return "".join(out)


SHAPES = {
    "straight": straight, "nested": nested, "elseif": elseif, "elseif-locals": elseif_locals,
    "switch": switch,
    "and": and_chain, "or": or_chain, "invariant": invariant, "struct": struct_copy,
    "sum": sum_terms, "sum-zero": sum_zero, "product-one": product_one,
    "copies-add": copies_add, "copies-count": copies_count,
}


def main():
    if sys.argv[1:] == ["--list"]:
        print("\n".join(SHAPES))
        return 0
    if len(sys.argv) != 3 or sys.argv[1] not in SHAPES or not sys.argv[2].isdigit():
        print("usage: gen_verify_shapes.py SHAPE N | --list (shapes: %s)" % ", ".join(SHAPES),
              file=sys.stderr)
        return 2
    n = int(sys.argv[2])
    if n < 1 or (sys.argv[1] == "invariant" and n < 4):
        print("gen_verify_shapes: N is too small for %s" % sys.argv[1], file=sys.stderr)
        return 2
    sys.stdout.write(SHAPES[sys.argv[1]](n))
    return 0


if __name__ == "__main__":
    sys.exit(main())
