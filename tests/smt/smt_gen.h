// Seeded random formulas over the fragments the solver claims, shaped like
// the verifier's checks: a handful of variables, up to about twenty atoms,
// atoms reused so that contradictions occur, integer constants leaning to
// 0, +-1 and the limit windows the bridge writes with SMT_INT*_MAX, float
// constants leaning to the edges of binary32 and binary64. The same seed
// gives the same formula on every machine (own generator, no library
// distributions).
#pragma once

#include <gmp.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "smt/smt_term.h"

// bounds: conjunctions of bounds, points and excluded points of one or two
// integer variables (the facts of a chain of tests of one variable), at
// times behind a negated disjunction or implication, now and then with one
// part of another shape. ops: comparisons over x % d, x / d and x & m
// (Omod, Odiv, Oand) and bounds of their operands, d and m mostly small
// constants, at times 0, negative, a limit or a variable.
enum SmtFragment {
  kFragProp,
  kFragLia,
  kFragUf,
  kFragUflia,
  kFragNia,
  kFragFp32,
  kFragFp64,
  kFragFpConv,
  kFragBounds,
  kFragOps,
  kFragCount
};

inline const char *SmtFragmentName(int f) {
  static const char *kNames[] = {"prop", "lia", "uf", "uflia", "nia", "fp32", "fp64", "fpconv", "bounds", "ops"};
  return f >= 0 && f < kFragCount ? kNames[f] : "?";
}

inline int SmtFragmentByName(const std::string &name) {
  for (int f = 0; f < kFragCount; f++) {
    if (name == SmtFragmentName(f)) return f;
  }
  return -1;
}

struct SmtGenParams {
  int vars = 4;        // variables per sort
  int max_atoms = 20;  // atom occurrences in the formula: 1 .. max_atoms
  // Some constant multiples become nested products of constants that each
  // fit 32 bits but together reach past 2^63 (off: the same formulas as
  // before for every seed).
  bool wide_products = false;
};

namespace smtgen {

// The exact decimal of mant * 2^exp2, moved by eps units of the fifth
// digit after its last one when eps is not 0.
inline std::string Dyadic(uint64_t mant, long exp2, int eps = 0) {
  mpz_t n;
  mpz_init_set_ui(n, mant);
  size_t frac = 0;
  if (exp2 >= 0) {
    mpz_mul_2exp(n, n, static_cast<unsigned long>(exp2));
  } else {
    mpz_t f;
    mpz_init(f);
    mpz_ui_pow_ui(f, 5, static_cast<unsigned long>(-exp2));
    mpz_mul(n, n, f);
    mpz_clear(f);
    frac = static_cast<size_t>(-exp2);
  }
  if (eps != 0) {
    mpz_mul_ui(n, n, 100000);
    if (eps > 0) mpz_add_ui(n, n, static_cast<unsigned long>(eps));
    else mpz_sub_ui(n, n, static_cast<unsigned long>(-eps));
    frac += 5;
  }
  std::vector<char> buf(mpz_sizeinbase(n, 10) + 2);
  mpz_get_str(buf.data(), 10, n);
  mpz_clear(n);
  std::string d(buf.data());
  if (d.size() <= frac) d.insert(0, frac - d.size() + 1, '0');
  std::string ip = d.substr(0, d.size() - frac);
  std::string fp = frac == 0 ? "0" : d.substr(d.size() - frac);
  return ip + "." + fp;
}

inline void AddAround(std::vector<std::string> *v, uint64_t mant, long exp2) {
  v->push_back(Dyadic(mant, exp2));
  v->push_back(Dyadic(mant, exp2, 1));
  v->push_back(Dyadic(mant, exp2, -1));
}

// Literal texts of real2float32 (f32) or real2float64.
inline const std::vector<std::string> &FloatTexts(bool f32) {
  static const std::vector<std::string> kTexts[2] = {
      [] {
        std::vector<std::string> v = {"0.0", "1.0", "0.5", "0.1", "1.5", "2.0", "0.0000000001",
                                      "10000000000000000000000000000000.0", "inf", "nan"};
        v.push_back(Dyadic((1ull << 53) - 1, 971));  // DBL_MAX
        v.push_back(Dyadic((1ull << 53) - 2, 971));
        AddAround(&v, (1ull << 54) - 1, 970);  // midpoint above DBL_MAX
        v.push_back(Dyadic(1, -1074));          // least subnormal
        AddAround(&v, 1, -1075);
        v.push_back(Dyadic(1, -1022));  // least normal
        AddAround(&v, (1ull << 53) + 1, -53);
        v.push_back(Dyadic(1ull << 53, 0));
        AddAround(&v, (1ull << 53) + 1, 0);
        v.push_back(Dyadic((1ull << 24) - 1, 104));  // FLT_MAX
        return v;
      }(),
      [] {
        std::vector<std::string> v = {"0.0", "1.0", "0.5", "0.1", "1.5", "2.0", "0.0000000001",
                                      "10000000000000000000000000000000.0", "inf", "nan",
                                      "1.00000005960464477551"};
        v.push_back(Dyadic((1ull << 24) - 1, 104));  // FLT_MAX
        v.push_back(Dyadic((1ull << 24) - 2, 104));
        AddAround(&v, (1ull << 25) - 1, 103);  // midpoint above FLT_MAX
        v.push_back(Dyadic(1, -149));           // least subnormal
        AddAround(&v, 1, -150);
        v.push_back(Dyadic((1ull << 23) - 1, -149));  // greatest subnormal
        v.push_back(Dyadic(1, -126));
        AddAround(&v, (1ull << 24) + 1, -24);
        v.push_back(Dyadic(1ull << 24, 0));
        AddAround(&v, (1ull << 24) + 1, 0);
        return v;
      }()};
  return kTexts[f32 ? 1 : 0];
}

class Gen {
 public:
  Gen(uint64_t seed, const SmtGenParams &params) : state_(seed), params_(params) {}

  uint64_t Next() {
    uint64_t z = (state_ += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
  }
  int Below(int n) { return n <= 1 ? 0 : static_cast<int>(Next() % static_cast<uint64_t>(n)); }
  bool Chance(int percent) { return Below(100) < percent; }

  SmtProp *Formula(int fragment) {
    if (fragment == kFragBounds) return BoundsFormula();
    int occurrences = 1 + Below(params_.max_atoms);
    int distinct = 1 + Below(occurrences < 3 ? occurrences : occurrences * 2 / 3 + 1);
    std::vector<SmtPropOwner> atoms;
    for (int i = 0; i < distinct; i++) atoms.emplace_back(Atom(fragment));
    std::vector<SmtPropOwner> pool;
    for (int i = 0; i < occurrences; i++) {
      SmtProp *a = SmtPropCopy(atoms[static_cast<size_t>(Below(distinct))].get());
      pool.emplace_back(Chance(25) ? SmtPropNot(a) : a);
    }
    return JoinAll(&pool, [this](SmtProp *l, SmtProp *r) {
      int c = Below(100);
      int32_t op = c < 45 ? SMT_AND : c < 75 ? SMT_OR : c < 90 ? SMT_IMPLY : SMT_IFF;
      SmtProp *p = SmtPropBin(op, l, r);
      return Chance(10) ? SmtPropNot(p) : p;
    });
  }

 private:
  uint64_t state_;
  SmtGenParams params_;
  bool odd_coefficient_ = false;  // bounds: coefficient 2 allowed in this formula

  // Joins two parts picked at random, again and again, until one is left.
  template <typename Join>
  SmtProp *JoinAll(std::vector<SmtPropOwner> *parts, Join join) {
    while (parts->size() > 1) {
      size_t i = static_cast<size_t>(Below(static_cast<int>(parts->size())));
      SmtProp *l = (*parts)[i].release();
      parts->erase(parts->begin() + static_cast<long>(i));
      size_t j = static_cast<size_t>(Below(static_cast<int>(parts->size())));
      SmtProp *r = (*parts)[j].release();
      (*parts)[j].reset(join(l, r));
    }
    return (*parts)[0].release();
  }

  std::string Name(const char *prefix) { return prefix + std::to_string(1 + Below(params_.vars)); }

  // --- Integers ---

  static SmtTerm *Limit(const char *name, uint64_t times, int64_t delta, bool plain) {
    SmtTerm *t = SmtTermVar(name);
    if (times == 2) t = SmtTermBin(SMT_LiaBTerm, SMT_MULT, t, SmtTermConst(2));
    if (plain) return t;
    if (delta >= 0) return SmtTermBin(SMT_LiaBTerm, SMT_ADD, t, SmtTermConst(static_cast<uint64_t>(delta)));
    return SmtTermBin(SMT_LiaBTerm, SMT_MINUS, t, SmtTermConst(static_cast<uint64_t>(-delta)));
  }

  // The term the bridge writes for the constant v.
  static SmtTerm *Window(uint64_t v) {
    struct W {
      uint64_t limit;
      const char *name;
      uint64_t times;
    };
    static const W kWindows[] = {
        {32767, "SMT_INT16_MAX", 1},
        {2147483647ull, "SMT_INT32_MAX", 1},
        {9223372036854775807ull, "SMT_INT64_MAX", 1},
        {65534, "SMT_INT16_MAX", 2},
        {4294967294ull, "SMT_INT32_MAX", 2},
    };
    if (v == 127) return SmtTermVar("SMT_INT8_MAX");
    if (v == 18446744073709551614ull) return Limit("SMT_INT64_MAX", 2, 0, true);
    if (v == 18446744073709551615ull) return Limit("SMT_INT64_MAX", 2, 1, false);
    if (v >= 18446744073709551515ull) return Limit("SMT_INT64_MAX", 2, -static_cast<int64_t>(18446744073709551614ull - v), false);
    for (const W &w : kWindows) {
      if (v >= w.limit && v - w.limit <= 100) return Limit(w.name, w.times, static_cast<int64_t>(v - w.limit), false);
      if (v < w.limit && w.limit - v <= 100) return Limit(w.name, w.times, -static_cast<int64_t>(w.limit - v), false);
    }
    return SmtTermConst(v);
  }

  uint64_t IntValue() {
    static const uint64_t kLimits[] = {32767, 65534, 2147483647ull, 4294967294ull, 9223372036854775807ull};
    int c = Below(100);
    if (c < 30) return 0;
    if (c < 50) return 1;
    if (c < 60) return 2 + static_cast<uint64_t>(Below(9));
    if (c < 65) return 127;
    if (c < 70) return 18446744073709551615ull;
    uint64_t limit = kLimits[Below(5)];
    int d = Below(201) - 100;
    return d >= 0 ? limit + static_cast<uint64_t>(d) : limit - static_cast<uint64_t>(-d);
  }

  SmtTerm *IntConst() {
    if (Chance(8)) return SmtTermNew(SMT_LiaUTerm, SMT_NEG, 0, nullptr, nullptr, SmtTermConst(1), nullptr);
    uint64_t v = IntValue();
    return Chance(75) ? Window(v) : SmtTermConst(v);
  }

  SmtTerm *App(int depth, bool lia) {
    int arity = 1 + Below(3);
    std::string name = "f" + std::to_string(arity);
    if (Chance(15)) {
      arity = 0;
      name = "c0";
    }
    SmtTermList *args = nullptr;
    for (int i = 0; i < arity; i++) args = SmtListAppend(args, IntTerm(depth - 1, lia, true, false));
    return SmtTermApp(SmtUFAppFromList(name.c_str(), args));
  }

  // k1 * (k2 * (... * x)) with two to four 32-bit constants; 1708606335 *
  // 16843009 * 641 is 2^64 - 1, 65536^4 is 2^64.
  SmtTerm *WideProduct() {
    static const uint64_t kFactors[] = {641, 65536, 16843009, 1708606335, 2147483647, 3};
    SmtTerm *t = SmtTermVar(Name("x").c_str());
    int count = 2 + Below(3);
    for (int k = 0; k < count; k++)
      t = SmtTermBin(SMT_LiaBTerm, SMT_MULT, SmtTermConst(kFactors[Below(6)]), t);
    return t;
  }

  // An integer term; lia allows arithmetic, uf applications, nia products
  // of variables.
  SmtTerm *IntTerm(int depth, bool lia, bool uf, bool nia) {
    int c = Below(100);
    if (depth <= 0 || c < 35) {
      if (uf && !lia) return Chance(60) ? SmtTermVar(Name("x").c_str()) : App(0, false);
      return Chance(65) ? SmtTermVar(Name("x").c_str()) : IntConst();
    }
    if (uf && (c < 60 || !lia)) return App(depth, lia);
    if (nia && c < 75) {
      SmtTerm *l = Chance(70) ? SmtTermVar(Name("x").c_str()) : IntTerm(depth - 1, lia, uf, nia);
      return SmtTermBin(SMT_LiaBTerm, SMT_MULT, l, SmtTermVar(Name("x").c_str()));
    }
    if (c < 70 && params_.wide_products && Chance(50)) return WideProduct();
    if (c < 70) return SmtTermBin(SMT_LiaBTerm, SMT_MULT, SmtTermConst(2 + static_cast<uint64_t>(Below(3))),
                                  SmtTermVar(Name("x").c_str()));
    if (c < 78) return SmtTermNew(SMT_LiaUTerm, SMT_NEG, 0, nullptr, nullptr, IntTerm(depth - 1, lia, uf, nia), nullptr);
    SmtTerm *l = IntTerm(depth - 1, lia, uf, nia);
    return SmtTermBin(SMT_LiaBTerm, Chance(60) ? SMT_ADD : SMT_MINUS, l, IntTerm(depth - 1, lia, uf, nia));
  }

  SmtProp *IntAtom(bool lia, bool uf, bool nia) {
    SmtTerm *l = IntTerm(2, lia, uf, nia);
    SmtTerm *r = IntTerm(lia ? 1 + Below(2) : 2, lia, uf, nia);
    int c = Below(100);
    if (!lia || c < 40) return SmtPropAtom(SMTAT_PROP_EQ, SMT_EQ, l, r);
    static const int32_t kOps[] = {SMT_LE, SMT_LT, SMT_GE, SMT_GT};
    return SmtPropAtom(SMTAT_PROP_LIA, kOps[Below(4)], l, r);
  }

  // --- Operators with a constant operand ---

  SmtTerm *SmallSigned(int hi) {
    SmtTerm *k = SmtTermConst(static_cast<uint64_t>(Below(hi + 1)));
    return Chance(25) ? SmtTermNew(SMT_LiaUTerm, SMT_NEG, 0, nullptr, nullptr, k, nullptr) : k;
  }

  // The divisor or mask of an operator.
  SmtTerm *OpOperand() {
    static const uint64_t kMasks[] = {1, 3, 4, 5, 6, 7, 8, 12, 15, 255, 65535, 4294967295ull, 18446744073709551615ull};
    int c = Below(100);
    if (c < 45) return SmtTermConst(1 + static_cast<uint64_t>(Below(8)));
    if (c < 65) return Window(kMasks[Below(13)]);
    if (c < 72) return SmtTermConst(0);
    if (c < 80) return SmtTermNew(SMT_LiaUTerm, SMT_NEG, 0, nullptr, nullptr, SmtTermConst(1 + static_cast<uint64_t>(Below(4))), nullptr);
    if (c < 88) return Window(IntValue());
    return SmtTermVar(Name("x").c_str());
  }

  SmtTerm *OpTerm(int depth) {
    static const char *kOps[] = {"Omod", "Odiv", "Oand"};
    const char *op = kOps[Below(3)];
    SmtTerm *x = depth > 0 && Chance(25) ? OpTerm(depth - 1)
                 : Chance(70)            ? SmtTermVar(Name("x").c_str())
                                         : IntTerm(1, true, false, false);
    SmtTerm *k = OpOperand();
    if (op[1] == 'a' && Chance(20)) std::swap(x, k);
    return SmtTermApp(SmtUFAppNew(op, 2, x, k));
  }

  SmtProp *OpsAtom() {
    static const int32_t kOps[] = {SMT_LE, SMT_LT, SMT_GE, SMT_GT, SMT_EQ};
    int32_t op = kOps[Below(5)];
    int32_t kind = op == SMT_EQ ? SMTAT_PROP_EQ : SMTAT_PROP_LIA;
    if (Chance(35)) {  // a bound of an operand
      return SmtPropAtom(kind, op, SmtTermVar(Name("x").c_str()), SmallSigned(8));
    }
    SmtTerm *l = OpTerm(1);
    if (Chance(20)) l = SmtTermBin(SMT_LiaBTerm, SMT_MULT, SmtTermConst(2 + static_cast<uint64_t>(Below(3))), l);
    if (Chance(20)) l = SmtTermBin(SMT_LiaBTerm, Chance(50) ? SMT_ADD : SMT_MINUS, l, SmtTermVar(Name("x").c_str()));
    SmtTerm *r = Chance(60) ? SmallSigned(9) : Chance(50) ? OpTerm(0) : SmtTermVar(Name("x").c_str());
    return SmtPropAtom(kind, op, l, r);
  }

  // --- One-variable bounds ---

  // The term of an integer constant (negative ones negated), in a window
  // form of the bridge at times.
  SmtTerm *SignedConst(__int128 v) {
    if (v < 0) return SmtTermNew(SMT_LiaUTerm, SMT_NEG, 0, nullptr, nullptr, SignedConst(-v), nullptr);
    const __int128 top = static_cast<__int128>(UINT64_MAX);
    if (v > top) return SmtTermBin(SMT_LiaBTerm, SMT_ADD, SignedConst(top), SignedConst(v - top));
    uint64_t u = static_cast<uint64_t>(v);
    return Chance(60) ? Window(u) : SmtTermConst(u);
  }

  // x op v, written in one of the shapes with coefficient 1 or -1 (or, now
  // and then, 2) that mean the same.
  SmtProp *Compare(const std::string &x, int32_t op, __int128 v) {
    static const int32_t kMirror[] = {SMT_GE, SMT_GT, SMT_LE, SMT_LT, SMT_EQ};  // a op b is b mirror(op) a
    int32_t kind = op == SMT_EQ ? SMTAT_PROP_EQ : SMTAT_PROP_LIA;
    int c = Below(100);
    SmtTerm *var = SmtTermVar(x.c_str());
    if (c < 35) return SmtPropAtom(kind, op, var, SignedConst(v));
    if (c < 55) return SmtPropAtom(kind, kMirror[op - SMT_LE], SignedConst(v), var);
    if (c < 70) {  // (x - k) op (v - k), or (x + k) op (v + k)
      __int128 k = 1 + Below(3);
      bool add = Chance(50);
      SmtTerm *l = SmtTermBin(SMT_LiaBTerm, add ? SMT_ADD : SMT_MINUS, var, SmtTermConst(static_cast<uint64_t>(k)));
      return SmtPropAtom(kind, op, l, SignedConst(add ? v + k : v - k));
    }
    if (c < 82) {  // (-x) mirror(op) (-v)
      SmtTerm *l = SmtTermNew(SMT_LiaUTerm, SMT_NEG, 0, nullptr, nullptr, var, nullptr);
      return SmtPropAtom(kind, kMirror[op - SMT_LE], l, SignedConst(-v));
    }
    if (c < 92 || !odd_coefficient_) {  // ((x + x) - x) op v
      SmtTerm *twice = SmtTermBin(SMT_LiaBTerm, SMT_ADD, var, SmtTermVar(x.c_str()));
      SmtTerm *l = SmtTermBin(SMT_LiaBTerm, SMT_MINUS, twice, SmtTermVar(x.c_str()));
      return SmtPropAtom(kind, op, l, SignedConst(v));
    }
    // (2 * x) op (2 * v): another coefficient.
    SmtTerm *l = SmtTermBin(SMT_LiaBTerm, SMT_MULT, SmtTermConst(2), var);
    return SmtPropAtom(kind, op, l, SignedConst(2 * v));
  }

  // x >= lo (upper false) or x <= hi (upper true), strict or negated at times.
  SmtProp *Bound(const std::string &x, bool upper, __int128 v) {
    switch (Below(4)) {
      case 0: return Compare(x, upper ? SMT_LE : SMT_GE, v);
      case 1: return Compare(x, upper ? SMT_LT : SMT_GT, upper ? v + 1 : v - 1);
      case 2: return SmtPropNot(Compare(x, upper ? SMT_GT : SMT_LT, v));
      default: return SmtPropNot(Compare(x, upper ? SMT_GE : SMT_LE, upper ? v + 1 : v - 1));
    }
  }

  SmtProp *BoundsFormula() {
    static const __int128 kBases[] = {0,
                                      5,
                                      127,
                                      32767,
                                      2147483647,
                                      4294967294,
                                      9223372036854775807,
                                      static_cast<__int128>(18446744073709551615ull),
                                      -1,
                                      -2147483648ll,
                                      -static_cast<__int128>(9223372036854775807) - 1};
    // Most formulas hold nothing but one-variable literals; a few have a
    // coefficient 2 or a disjunction somewhere.
    odd_coefficient_ = Chance(8);
    bool disjunction = Chance(6);
    std::vector<SmtPropOwner> parts;
    int vars = 1 + Below(2);
    for (int i = 0; i < vars; i++) {
      std::string x = "x" + std::to_string(i + 1);
      __int128 lo = kBases[Below(11)] + Below(5) - 2;
      __int128 hi = lo + Below(7) - 1;  // at times empty
      if (Chance(85)) parts.emplace_back(Bound(x, false, lo));
      if (Chance(85)) parts.emplace_back(Bound(x, true, hi));
      if (Chance(20)) parts.emplace_back(Bound(x, Chance(50), Chance(50) ? lo : hi));  // twice
      int points = Below(static_cast<int>(hi - lo) + 4);
      for (int k = 0; k < points; k++) {
        __int128 p = lo - 1 + Below(static_cast<int>(hi - lo) + 3);
        parts.emplace_back(Chance(90) ? SmtPropNot(Compare(x, SMT_EQ, p)) : Compare(x, SMT_EQ, p));
      }
    }
    if (Chance(6)) {  // a part of another shape
      SmtProp *other = SmtPropAtom(SMTAT_PROP_LIA, SMT_LE, SmtTermVar("x1"), SmtTermVar("x2"));
      parts.emplace_back(Chance(50) ? other : SmtPropBin(SMT_OR, other, SmtPropNot(SmtPropCopy(other))));
    }
    if (parts.empty()) parts.emplace_back(Bound("x1", false, 0));
    return JoinAll(&parts, [this, disjunction](SmtProp *l, SmtProp *r) {
      int c = Below(100);
      if (c < 70) return SmtPropBin(SMT_AND, l, r);
      if (c < 82) return SmtPropNot(SmtPropBin(SMT_OR, SmtPropNot(l), SmtPropNot(r)));  // not (not l or not r)
      if (c < 95 || !disjunction) return SmtPropNot(SmtPropBin(SMT_IMPLY, l, SmtPropNot(r)));  // not (l -> not r)
      return SmtPropBin(SMT_OR, l, r);
    });
  }

  // --- Floating point ---

  SmtTerm *FpLeaf(bool f32, bool conv) {
    int c = Below(100);
    const char *lit = f32 ? "real2float32" : "real2float64";
    if (c < 40) return SmtTermVar(Name(Chance(80) ? (f32 ? "y" : "z") : "x").c_str());
    if (c < 75) {
      const std::vector<std::string> &texts = FloatTexts(f32);
      return SmtTermApp(SmtUFAppNew(lit, 1, SmtTermVar(texts[static_cast<size_t>(Below(static_cast<int>(texts.size())))].c_str())));
    }
    if (c < 83) {
      const char *names[] = {"FLOAT32_MAX", "FLOAT32_MIN", "FLOAT64_MAX", "FLOAT64_MIN"};
      return SmtTermVar(names[(f32 ? 0 : 2) + Below(2)]);
    }
    if (c < 90 || !conv) {
      static const uint64_t kInts[] = {0, 1, 2, 16777216, 16777217, 9007199254740993ull,
                                       (1ull << 60) + (1ull << 36) + 1};
      return SmtTermConst(kInts[Below(7)]);
    }
    if (!f32 && Chance(50)) return SmtTermApp(SmtUFAppNew("fp32_to_fp64", 1, FpTerm(true, 1, conv)));
    SmtTerm *i = Chance(30) ? SmtTermConst(IntValue()) : IntTerm(1, true, false, false);
    // NOTE: the conversion of a bare constant means the constant itself in
    // an fp context, and prints as one; its negation keeps the conversion.
    if (i->kind == SMT_ConstNum) i = SmtTermNew(SMT_LiaUTerm, SMT_NEG, 0, nullptr, nullptr, i, nullptr);
    return SmtTermApp(SmtUFAppNew(f32 ? "Z_to_fp32" : "Z_to_fp64", 1, i));
  }

  SmtTerm *FpTerm(bool f32, int depth, bool conv) {
    int c = Below(100);
    int32_t kind = f32 ? SMT_Fp32Term : SMT_Fp64Term;
    if (depth <= 0 || c < 40) return FpLeaf(f32, conv);
    if (c < 55) {
      int32_t op = f32 ? (Chance(60) ? SMT_FP32_NEG : SMT_FP32_ABS)
                       : (Chance(50) ? SMT_FP64_NEG : Chance(50) ? SMT_FP64_ABS : SMT_FP64_SQRT);
      return SmtTermNew(kind, op, 0, nullptr, nullptr, FpTerm(f32, depth - 1, conv), nullptr);
    }
    int32_t op = (f32 ? SMT_FP32_ADD : SMT_FP64_ADD) + Below(4);
    SmtTerm *l = FpTerm(f32, depth - 1, conv);
    return SmtTermBin(kind, op, l, FpTerm(f32, depth - 1, conv));
  }

  SmtProp *FpAtom(bool f32, bool conv) {
    SmtTerm *l = FpTerm(f32, 2, conv);
    SmtTerm *r = FpTerm(f32, 1, conv);
    int k = Below(5);
    int32_t op = (f32 ? SMT_FP32_LE : SMT_FP64_LE) + k;
    return SmtPropAtom(k == 4 ? SMTAT_PROP_EQ : SMTAT_PROP_LIA, op, l, r);
  }

  SmtProp *Atom(int fragment) {
    switch (fragment) {
      case kFragProp:
        return SmtPropAtom(SMTAT_PROP_EQ, SMT_EQ, SmtTermVar(Name("b").c_str()), SmtTermVar("true"));
      case kFragLia: return IntAtom(true, false, false);
      case kFragUf: return IntAtom(false, true, false);
      case kFragUflia: return IntAtom(true, Chance(70), false);
      case kFragNia: return IntAtom(true, false, true);
      case kFragFp32: return FpAtom(true, false);
      case kFragFp64: return FpAtom(false, false);
      case kFragOps: return OpsAtom();
      case kFragFpConv: {
        int c = Below(100);
        if (c < 25) return IntAtom(true, false, false);
        return FpAtom(c < 60, true);
      }
    }
    return SmtPropConst(true);
  }
};

}  // namespace smtgen

// The formula of one fragment for a seed.
inline SmtProp *SmtGenerate(int fragment, uint64_t seed, const SmtGenParams &params = SmtGenParams()) {
  return smtgen::Gen(seed, params).Formula(fragment);
}

// The seed of formula `index` of a run with `seed`, so that one formula of a
// long run can be made again alone.
inline uint64_t SmtGenSeed(uint64_t seed, int fragment, uint64_t index) {
  uint64_t z = seed * 0x9e3779b97f4a7c15ull ^ (static_cast<uint64_t>(fragment) << 56) ^ index;
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
  return z ^ (z >> 31);
}
