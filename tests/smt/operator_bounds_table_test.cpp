// The bounds the solver knows of x % d, x / d and x & m against the values
// the C compiler computes. A generated harness prints, for int, long long,
// unsigned int and unsigned long long, every x of a set that reaches both
// signs and the ends of each type, and several divisors d and masks m, the
// results of x % d, x / d and x & m. For every row the solver is asked, with
// x pinned to the row's value:
//
// - the row itself (x = X and op(x, k) = R) is never refuted: no fact of the
//   solver contradicts what C computes;
// - every candidate bound of a family of off-by-one variants around the
//   rules (0 <= x % d < d for x >= 0, -d < x % d <= 0 for x <= 0,
//   d * (x / d) <= x < d * (x / d) + d for x >= 0 and its mirror for x <= 0,
//   0 <= x & m <= m) is proved only where it holds for the row's value,
//   and the rules themselves are proved wherever they apply.
//
// A second table asks the same without pinning x: the rules are proved for
// a sign of x, their variants and the forms without rules (a zero or
// negative divisor or mask, a symbolic one) are not.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "smt/smt_solver.h"
#include "smt/smt_term.h"
#include "tests/SymExec/compiled_table.h"
#include "tests/checker/run_helper.h"

namespace {

using Wide = __int128;

std::string Num(Wide v) {
  if (v < 0) return "-" + Num(-v);
  std::string s;
  do {
    s.insert(s.begin(), static_cast<char>('0' + static_cast<int>(v % 10)));
    v /= 10;
  } while (v != 0);
  return s;
}

Wide ParseWide(const std::string &s) {
  bool neg = !s.empty() && s[0] == '-';
  Wide v = 0;
  for (size_t i = neg ? 1 : 0; i < s.size(); i++) v = v * 10 + (s[i] - '0');
  return neg ? -v : v;
}

SmtTerm *K(Wide v) {
  if (v < 0) return SmtTermNew(SMT_LiaUTerm, SMT_NEG, 0, nullptr, nullptr, K(-v), nullptr);
  return SmtTermConst(static_cast<uint64_t>(v));
}
SmtTerm *X() { return SmtTermVar("x"); }
SmtTerm *Add(SmtTerm *l, SmtTerm *r) { return SmtTermBin(SMT_LiaBTerm, SMT_ADD, l, r); }
SmtTerm *Mul(Wide k, SmtTerm *t) { return SmtTermBin(SMT_LiaBTerm, SMT_MULT, K(k), t); }
SmtTerm *Op(const std::string &op, SmtTerm *x, SmtTerm *k) {
  const char *name = op == "%" ? "Omod" : op == "/" ? "Odiv" : "Oand";
  return SmtTermApp(SmtUFAppNew(name, 2, x, k));
}
SmtProp *Cmp(int32_t op, SmtTerm *l, SmtTerm *r) {
  return SmtPropAtom(op == SMT_EQ ? SMTAT_PROP_EQ : SMTAT_PROP_LIA, op, l, r);
}

// Whether the solver refutes facts /\ NOT claim (consumes both): 0 in
// either mode means the claim follows.
bool Proves(SmtProp *facts, SmtProp *claim) {
  SmtPropOwner f(SmtPropBin(SMT_AND, facts, SmtPropNot(claim)));
  return smt_solver(f.get(), 1) == 0 || smt_solver(f.get(), 0) == 0;
}

// A bound of v = op(x, k): l rel r over v, x and constants; holds says
// whether it holds for values, make builds it as a proposition.
struct Bound {
  std::string text;
  bool rule;  // one of the rules, with premise the sign it needs
  int premise;  // 1: x >= 0, -1: x <= 0, 0: none
  std::function<bool(Wide x, Wide v)> holds;
  std::function<SmtProp *(const std::function<SmtTerm *()> &v)> make;
};

// The rules of op with constant k and their off-by-one variants (delta -1
// and +1 moves each constant).
std::vector<Bound> Bounds(const std::string &op, Wide k) {
  std::vector<Bound> out;
  for (Wide d = -1; d <= 1; d++) {
    bool rule = d == 0;
    std::string s = d == 0 ? "" : d > 0 ? " + 1" : " - 1";
    if (op == "%") {
      out.push_back({"v >= 0" + s, rule, 1, [=](Wide, Wide v) { return v >= 0 + d; },
                     [=](auto v) { return Cmp(SMT_GE, v(), K(d)); }});
      out.push_back({"v < d" + s, rule, 1, [=](Wide, Wide v) { return v < k + d; },
                     [=](auto v) { return Cmp(SMT_LT, v(), K(k + d)); }});
      out.push_back({"v <= 0" + s, rule, -1, [=](Wide, Wide v) { return v <= d; },
                     [=](auto v) { return Cmp(SMT_LE, v(), K(d)); }});
      out.push_back({"v > -d" + s, rule, -1, [=](Wide, Wide v) { return v > -k + d; },
                     [=](auto v) { return Cmp(SMT_GT, v(), K(-k + d)); }});
    } else if (op == "/") {
      out.push_back({"d * v <= x" + s, rule, 1, [=](Wide x, Wide v) { return k * v <= x + d; },
                     [=](auto v) { return Cmp(SMT_LE, Mul(k, v()), Add(X(), K(d))); }});
      out.push_back({"x < d * v + d" + s, rule, 1, [=](Wide x, Wide v) { return x < k * v + k + d; },
                     [=](auto v) { return Cmp(SMT_LT, X(), Add(Mul(k, v()), K(k + d))); }});
      out.push_back({"d * v - d < x" + s, rule, -1, [=](Wide x, Wide v) { return k * v - k + d < x; },
                     [=](auto v) { return Cmp(SMT_LT, Add(Mul(k, v()), K(-k + d)), X()); }});
      out.push_back({"x <= d * v" + s, rule, -1, [=](Wide x, Wide v) { return x <= k * v + d; },
                     [=](auto v) { return Cmp(SMT_LE, X(), Add(Mul(k, v()), K(d))); }});
    } else {
      out.push_back({"v >= 0" + s, rule, 0, [=](Wide, Wide v) { return v >= d; },
                     [=](auto v) { return Cmp(SMT_GE, v(), K(d)); }});
      out.push_back({"v <= m" + s, rule, 0, [=](Wide, Wide v) { return v <= k + d; },
                     [=](auto v) { return Cmp(SMT_LE, v(), K(k + d)); }});
    }
  }
  return out;
}

struct Type {
  const char *c;
  const char *print;  // printf conversion of a value of the type
  std::vector<std::string> xs;
};

const std::vector<Type> kTypes = {
    {"int", "%d",
     {"INT_MIN", "INT_MIN + 1", "-1000", "-9", "-8", "-7", "-5", "-4", "-3", "-2", "-1", "0", "1", "2", "3", "4",
      "5", "7", "8", "9", "1000", "INT_MAX - 1", "INT_MAX"}},
    {"long long", "%lld", {"LLONG_MIN", "-5000000001LL", "-1", "0", "1", "5000000001LL", "LLONG_MAX"}},
    {"unsigned int", "%u", {"0u", "1u", "3u", "4u", "7u", "8u", "1000u", "UINT_MAX - 1", "UINT_MAX"}},
    {"unsigned long long", "%llu", {"0ull", "5ull", "ULLONG_MAX"}},
};
const std::vector<int> kDivisors = {1, 2, 3, 4, 7, 8, 256};
const std::vector<int> kMasks = {0, 1, 3, 4, 6, 7, 255};

std::string Harness() {
  std::string code = "#include <limits.h>\n#include <stdio.h>\nint main(void) {\n";
  for (size_t t = 0; t < kTypes.size(); t++) {
    const Type &ty = kTypes[t];
    code += "  {\n    " + std::string(ty.c) + " xs[] = {";
    for (size_t i = 0; i < ty.xs.size(); i++) code += (i ? ", " : "") + ty.xs[i];
    code += "};\n    for (unsigned i = 0; i < sizeof xs / sizeof xs[0]; i++) {\n      " + std::string(ty.c) +
            " x = xs[i];\n";
    for (int d : kDivisors) {
      for (const char *op : {"%", "/"}) {
        // NOTE: a % in the format is a conversion: the remainder's row name is %%.
        code += "      printf(\"" + std::string(op[0] == '%' ? "%%" : op) + " " + std::to_string(t) + " " + ty.print + " " + std::to_string(d) +
                " " + ty.print + "\\n\", x, (" + ty.c + ")(x " + op + " " + std::to_string(d) + "));\n";
      }
    }
    for (int m : kMasks) {
      code += "      printf(\"& " + std::to_string(t) + " " + ty.print + " " + std::to_string(m) + " " + ty.print +
              "\\n\", x, (" + ty.c + ")(x & " + std::to_string(m) + "));\n";
    }
    code += "    }\n  }\n";
  }
  return code + "  return 0;\n}\n";
}

TEST(OperatorBoundsTable, EveryProvedBoundHoldsForTheCompilersValues) {
  testrun::ScratchDir scratch;
  std::istringstream rows(compiled_table::HarnessOutput(scratch, Harness()));
  int count = 0, proved_rules = 0, refused_variants = 0;
  for (std::string op, type, xs, ks, rs; rows >> op >> type >> xs >> ks >> rs;) {
    count++;
    const Wide x = ParseWide(xs), k = ParseWide(ks), r = ParseWide(rs);
    SCOPED_TRACE(xs + " " + op + " " + ks + " == " + rs + " (" + kTypes[std::stoul(type)].c + ")");
    auto v = [&] { return Op(op, X(), K(k)); };
    auto pinned = [&] { return Cmp(SMT_EQ, X(), K(x)); };
    // The compiler's value is never refuted.
    SmtPropOwner row(SmtPropBin(SMT_AND, pinned(), Cmp(SMT_EQ, v(), K(r))));
    EXPECT_NE(smt_solver(row.get(), 1), 0);
    EXPECT_NE(smt_solver(row.get(), 0), 0);
    for (const Bound &b : Bounds(op, k)) {
      SCOPED_TRACE(b.text);
      const bool holds = b.holds(x, r);
      const bool proved = Proves(pinned(), b.make(v));
      if (proved) {
        EXPECT_TRUE(holds) << "a false bound is proved";
      }
      const bool applies = b.premise == 0 || (b.premise > 0 ? x >= 0 : x <= 0);
      if (b.rule && applies) {
        EXPECT_TRUE(holds) << "the rule is wrong for C";
        EXPECT_TRUE(proved) << "the rule is not known";
        proved_rules += proved;
      }
      refused_variants += !holds && !proved;
    }
  }
  // Every type, x, divisor and mask printed a row.
  size_t xs = 0;
  for (const Type &t : kTypes) xs += t.xs.size();
  EXPECT_EQ(static_cast<size_t>(count), xs * (2 * kDivisors.size() + kMasks.size()));
  EXPECT_GT(proved_rules, 0);
  EXPECT_GT(refused_variants, 0);
}

// Without a pinned x: the rules for a sign of x are proved; what does not
// follow (another sign, a variant one off, a zero, negative or symbolic
// divisor or mask) is not.
TEST(OperatorBoundsTable, RulesFollowForASignOfX) {
  auto v = [](const char *op, SmtTerm *k) { return Op(op, X(), k); };
  auto nonneg = [] { return Cmp(SMT_GE, X(), K(0)); };
  auto nonpos = [] { return Cmp(SMT_LE, X(), K(0)); };
  auto any = [] { return SmtPropConst(true); };
  auto limit = [] {  // 4294967295 as the bridge writes it
    return Add(SmtTermBin(SMT_LiaBTerm, SMT_MULT, SmtTermVar("SMT_INT32_MAX"), K(2)), K(1));
  };
  struct Row {
    const char *name;
    std::function<SmtProp *()> facts;
    std::function<SmtProp *()> claim;
    bool proved;
  };
  const std::vector<Row> rows = {
      {"RemainderBelowDivisor", nonneg, [&] { return Cmp(SMT_LT, v("%", K(4)), K(4)); }, true},
      {"RemainderNotNegative", nonneg, [&] { return Cmp(SMT_GE, v("%", K(4)), K(0)); }, true},
      {"RemainderOneBelowDivisor", nonneg, [&] { return Cmp(SMT_LT, v("%", K(4)), K(3)); }, false},
      {"RemainderOfNonPositive", nonpos, [&] { return Cmp(SMT_GT, v("%", K(4)), K(-4)); }, true},
      {"RemainderOfNonPositiveNotAbove", nonpos, [&] { return Cmp(SMT_LE, v("%", K(4)), K(0)); }, true},
      {"RemainderOfNonPositiveIsNegative", nonpos, [&] { return Cmp(SMT_GE, v("%", K(4)), K(0)); }, false},
      {"RemainderOfAnySign", any, [&] { return Cmp(SMT_GE, v("%", K(4)), K(0)); }, false},
      {"RemainderOfAnySignWithin", any,
       [&] { return SmtPropBin(SMT_AND, Cmp(SMT_GT, v("%", K(4)), K(-4)), Cmp(SMT_LT, v("%", K(4)), K(4))); }, true},
      {"RemainderByZero", nonneg, [&] { return Cmp(SMT_LT, v("%", K(0)), K(1)); }, false},
      {"RemainderByNegative", nonneg, [&] { return Cmp(SMT_LT, v("%", K(-4)), K(4)); }, false},
      {"RemainderBySymbol", [] { return SmtPropBin(SMT_AND, Cmp(SMT_GE, X(), K(0)), Cmp(SMT_EQ, SmtTermVar("d"), K(4))); },
       [&] { return Cmp(SMT_LT, v("%", SmtTermVar("d")), K(4)); }, false},
      {"RemainderByLimit", nonneg, [&] { return Cmp(SMT_LE, v("%", limit()), K(4294967294ull)); }, true},
      {"QuotientBelow", nonneg, [&] { return Cmp(SMT_LE, Mul(4, v("/", K(4))), X()); }, true},
      {"QuotientAbove", nonneg, [&] { return Cmp(SMT_LT, X(), Add(Mul(4, v("/", K(4))), K(4))); }, true},
      {"QuotientAboveOneOff", nonneg, [&] { return Cmp(SMT_LT, X(), Add(Mul(4, v("/", K(4))), K(3))); }, false},
      {"QuotientOfNonPositive", nonpos, [&] { return Cmp(SMT_LE, X(), Mul(4, v("/", K(4)))); }, true},
      {"QuotientOfNonPositiveFloors", nonpos, [&] { return Cmp(SMT_LE, Mul(4, v("/", K(4))), X()); }, false},
      {"QuotientOfSmall", [] { return SmtPropBin(SMT_AND, Cmp(SMT_GE, X(), K(0)), Cmp(SMT_LT, X(), K(1024))); },
       [&] { return Cmp(SMT_LT, v("/", K(256)), K(4)); }, true},
      {"QuotientOfSmallOneOff", [] { return SmtPropBin(SMT_AND, Cmp(SMT_GE, X(), K(0)), Cmp(SMT_LE, X(), K(1024))); },
       [&] { return Cmp(SMT_LT, v("/", K(256)), K(4)); }, false},
      {"MaskOfAnySign", any, [&] { return Cmp(SMT_LE, v("&", K(3)), K(3)); }, true},
      {"MaskNotNegative", any, [&] { return Cmp(SMT_GE, v("&", K(3)), K(0)); }, true},
      {"MaskBelowItself", any, [&] { return Cmp(SMT_LT, v("&", K(4)), K(4)); }, false},
      {"MaskOnTheLeft", any, [&] { return Cmp(SMT_LE, Op("&", K(6), X()), K(6)); }, true},
      {"MaskNegative", any, [&] { return Cmp(SMT_GE, v("&", K(-1)), K(0)); }, false},
      {"MaskLimit", any, [&] { return Cmp(SMT_LE, v("&", limit()), K(4294967295ull)); }, true},
      {"MaskLimitOneOff", any, [&] { return Cmp(SMT_LT, v("&", limit()), K(4294967295ull)); }, false},
      {"MaskBySymbol", [] { return Cmp(SMT_EQ, SmtTermVar("m"), K(3)); },
       [&] { return Cmp(SMT_LE, v("&", SmtTermVar("m")), K(3)); }, false},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(Proves(row.facts(), row.claim()), row.proved);
  }
}

}  // namespace
