// The entailment service against the reference solvers: generated source
// lists and one target each, in the notation of entail_notation.h, and an
// SMT-LIB printer of that notation that shares nothing with the service's
// translation (it prints what the propositions mean: integers, an
// uninterpreted function and predicate, list elements as an uninterpreted
// Znth over an uninterpreted list sort, l[i] as Znth i l 0, IEEE comparisons
// of binary32 variables).
//
// A PropEntail answer "proved" claims that S /\ ~T is unsatisfiable, an
// answer "refuted" that S /\ T is: both are put to z3 and cvc5, and a claim
// that no oracle confirms, even with a longer time, is a failure.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "assertions/prop.h"
#include "smt/entail.h"
#include "tests/smt/entail_notation.h"
#include "tests/smt/oracle_confirm.h"

namespace entail_gen {

struct Case {
  std::vector<std::string> sources;
  std::string target;
};

// The symbols every case may use; Declare puts them into a Builder.
inline void Declare(entail_notation::Builder *b) {
  for (const char *v : {"x", "y", "z", "n"}) b->Declare(v, "Z", LOGIC_FREE);
  for (const char *v : {"s", "t"}) b->Declare(v, "fp32", LOGIC_FREE);
  b->Declare("l", "(list Z)", LOGIC_FREE);
  b->Declare("f", "(-> Z Z)", LOGIC_EXTERN);
  b->Declare("P", "(-> Z Prop)", LOGIC_EXTERN);
}

class Generator {
 public:
  // operators: terms x % d, x / d and x & m as well (d and m mostly small
  // constants), and bounds of their operands.
  explicit Generator(uint64_t seed, bool operators = false) : rng_(seed), operators_(operators) {}

  Case Next() {
    Case c;
    int n = Pick(1, 4);
    for (int i = 0; i < n; i++) c.sources.push_back(Source());
    c.target = Target();
    return c;
  }

 private:
  std::mt19937_64 rng_;
  bool operators_;

  int Pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  template <typename T>
  const T &One(const std::vector<T> &v) {
    return v[static_cast<size_t>(Pick(0, static_cast<int>(v.size()) - 1))];
  }

  std::string Var() { return One<std::string>({"x", "y", "z", "n"}); }
  std::string Const() { return std::to_string(Pick(0, 3)); }
  std::string Elem(const std::string &i) {
    switch (Pick(0, 2)) {
      case 0:
        return "(idx l " + i + ")";
      case 1:
        return "(Znth :Z " + i + " l 0)";
      default:
        return "(Znth :Z " + i + " l 1)";
    }
  }
  std::string Operator(int depth) {
    std::string x = depth < 1 && Pick(0, 3) == 0 ? Operator(depth + 1) : Pick(0, 2) == 0 ? Term(depth + 1) : Var();
    std::string k = Pick(0, 5) == 0 ? One<std::string>({"0", "(neg 3)", "255", "4294967295", Var()})
                                    : std::to_string(Pick(1, 8));
    switch (Pick(0, 2)) {
      case 0:
        return "(% " + x + " " + k + ")";
      case 1:
        return "(/ " + x + " " + k + ")";
      default: {
        std::string m = Pick(0, 2) == 0 ? One<std::string>({"0", "6", "255", "4294967295"}) : std::to_string(Pick(1, 8));
        return Pick(0, 4) == 0 ? "(& " + m + " " + x + ")" : "(& " + x + " " + m + ")";
      }
    }
  }
  std::string Term(int depth = 0) {
    if (operators_ && depth == 0 && Pick(0, 2) == 0) return Operator(0);
    switch (Pick(0, depth > 0 ? 3 : 7)) {
      case 0:
      case 1:
        return Var();
      case 2:
        return Const();
      case 3:
        return Elem(Var());
      case 4:
        return "(+ " + Term(depth + 1) + " " + Const() + ")";
      case 5:
        return "(- " + Term(depth + 1) + " " + Term(depth + 1) + ")";
      case 6:
        return "(f " + Term(depth + 1) + ")";
      default:
        return Elem("(+ " + Var() + " 1)");
    }
  }
  std::string Compare(const std::string &a, const std::string &b) {
    return "(" + One<std::string>({"<=", ">=", "<", ">", "==", "!="}) + " " + a + " " + b + ")";
  }
  std::string Atom() {
    if (operators_ && Pick(0, 3) == 0) {
      return "(" + One<std::string>({"<=", ">=", "<", ">", "=="}) + " " + Var() + " " +
             One<std::string>({"0", "(neg 1)", "4", "(neg 9)"}) + ")";
    }
    switch (Pick(0, 9)) {
      case 0:
        return "(== " + Var() + " " + Term() + ")";
      case 1:
        return "(== " + Term() + " " + Var() + ")";
      case 2:
        return "(<= " + Var() + " " + Var() + ")";
      case 3:
        return "(>= " + Var() + " " + Var() + ")";
      case 4:
        return "(P " + Term() + ")";
      case 5:
        return Compare(One<std::string>({"s", "t"}), One<std::string>({"s", "t"}));
      default:
        return Compare(Term(), Term());
    }
  }
  // A range [lo, hi) over the bound i, shifted or not.
  std::string Range(int shift) {
    std::string lo = shift == 0 ? "0" : std::to_string(shift);
    return "(and (<= " + lo + " i) (< i " +
           (shift == 0 ? "n" : "(+ n " + std::to_string(shift) + ")") + "))";
  }
  std::string Body(bool shifted) {
    std::string at = shifted ? "(- i 1)" : "i";
    switch (Pick(0, 2)) {
      case 0:
        return "(>= (idx l " + at + ") " + Const() + ")";
      case 1:
        return "(P " + at + ")";
      default:
        return "(== (Znth :Z " + at + " l 0) " + Const() + ")";
    }
  }
  std::string Quantified(bool target) {
    int shift = target && Pick(0, 1) == 1 ? 1 : 0;
    std::string body = Body(shift == 1);
    if (!target && Pick(0, 5) == 0) return "(exists i Z (and " + Range(0) + " " + body + "))";
    return "(forall i Z (=> " + Range(shift) + " " + body + "))";
  }
  std::string Source() {
    switch (Pick(0, 7)) {
      case 0:
        return Quantified(false);
      case 1:
        return "(and " + Atom() + " " + Atom() + ")";
      default:
        return Atom();
    }
  }
  std::string Target() {
    switch (Pick(0, 5)) {
      case 0:
        return Quantified(true);
      case 1:
        return "(P " + Var() + ")";
      default:
        return Atom();
    }
  }
};

// ---- The test's own SMT-LIB reading of the notation ----

class Printer {
 public:
  // Sorts of the declared names (Declare above).
  Printer() {
    for (const char *v : {"x", "y", "z", "n"}) sorts_[v] = "Int";
    for (const char *v : {"s", "t"}) sorts_[v] = "(_ FloatingPoint 8 24)";
    sorts_["l"] = "L";
  }

  // The conjunction of the sources with the target (negated or not).
  SmtLibText Claim(const Case &c, bool negate_target) {
    used_.clear();
    std::string conj = "(and true";
    for (const std::string &s : c.sources) conj += " " + Prop(entail_notation::ParseOne(s), {});
    std::string t = Prop(entail_notation::ParseOne(c.target), {});
    conj += negate_target ? " (not " + t + "))" : " " + t + ")";
    SmtLibText text;
    text.decls =
        "(declare-sort L 0)\n(declare-fun Znth (Int L Int) Int)\n(declare-fun f (Int) Int)\n"
        "(declare-fun P (Int) Bool)\n";
    for (const std::string &v : used_)
      text.decls += "(declare-fun " + v + " () " + sorts_.at(v) + ")\n";
    text.assertion = conj;
    return text;
  }

 private:
  using Sx = entail_notation::Sx;
  std::map<std::string, std::string> sorts_;
  std::set<std::string> used_;

  static const std::string &Head(const Sx &sx) { return sx.items.at(0).atom; }

  bool IsFloat(const Sx &sx, const std::set<std::string> &bound) {
    return !sx.list && bound.count(sx.atom) == 0 && sorts_.count(sx.atom) != 0 &&
           sorts_[sx.atom][0] == '(';
  }

  std::string Term(const Sx &sx, const std::set<std::string> &bound) {
    if (!sx.list) {
      const std::string &a = sx.atom;
      if (a[0] >= '0' && a[0] <= '9') return a;
      if (bound.count(a) != 0) return "b_" + a;
      if (sorts_.count(a) == 0) throw std::runtime_error("no sort for " + a);
      used_.insert(a);
      return a;
    }
    const std::string &h = Head(sx);
    if (h == "+" || h == "-" || h == "*")
      return "(" + h + " " + Term(sx.items[1], bound) + " " + Term(sx.items[2], bound) + ")";
    if (h == "neg") return "(- " + Term(sx.items[1], bound) + ")";
    if (h == "f") return "(f " + Term(sx.items[1], bound) + ")";
    // Truncating quotient and remainder (x / 0 is 0, x % 0 is x) and the and
    // of two's complement integers, with a constant mask.
    if (h == "/" || h == "%") {
      return "(let ((a " + Term(sx.items[1], bound) + ") (b " + Term(sx.items[2], bound) + ")) " +
             smtlib::Printer::DivisionBody(h == "/" ? "Odiv" : "Omod") + ")";
    }
    if (h == "&") {
      for (int side = 1; side <= 2; side++) {
        const Sx &m = sx.items[static_cast<size_t>(side)];
        if (m.list || m.atom.empty() || m.atom[0] < '0' || m.atom[0] > '9') continue;
        return smtlib::Printer::MaskedBits(Term(sx.items[static_cast<size_t>(3 - side)], bound),
                                           std::stoull(m.atom));
      }
      throw std::runtime_error("no SMT-LIB form for & without a constant mask");
    }
    if (h == "idx")
      return "(Znth " + Term(sx.items[2], bound) + " " + Term(sx.items[1], bound) + " 0)";
    if (h == "Znth") {  // (Znth :Z i l d)
      return "(Znth " + Term(sx.items[2], bound) + " " + Term(sx.items[3], bound) + " " +
             Term(sx.items[4], bound) + ")";
    }
    throw std::runtime_error("no SMT-LIB form for the term " + h);
  }

  std::string Prop(const Sx &sx, const std::set<std::string> &bound) {
    if (!sx.list) {
      if (sx.atom == "true" || sx.atom == "false") return sx.atom;
      throw std::runtime_error("no SMT-LIB form for " + sx.atom);
    }
    const std::string &h = Head(sx);
    static const std::map<std::string, std::string> kConn = {
        {"and", "and"}, {"or", "or"}, {"=>", "=>"}, {"<=>", "="}};
    auto c = kConn.find(h);
    if (c != kConn.end()) {
      std::string out = "(" + c->second;
      for (size_t k = 1; k < sx.items.size(); k++) out += " " + Prop(sx.items[k], bound);
      return out + ")";
    }
    if (h == "not") return "(not " + Prop(sx.items[1], bound) + ")";
    if (h == "P") return "(P " + Term(sx.items[1], bound) + ")";
    if (h == "forall" || h == "exists") {
      std::set<std::string> inner = bound;
      inner.insert(sx.items[1].atom);
      return "(" + h + " ((b_" + sx.items[1].atom + " Int)) " + Prop(sx.items[3], inner) + ")";
    }
    static const std::map<std::string, std::pair<std::string, std::string>> kCmp = {
        {"<=", {"<=", "fp.leq"}}, {">=", {">=", "fp.geq"}}, {"<", {"<", "fp.lt"}},
        {">", {">", "fp.gt"}},    {"==", {"=", "fp.eq"}},   {"!=", {"=", "fp.eq"}}};
    auto k = kCmp.find(h);
    if (k != kCmp.end()) {
      bool fp = IsFloat(sx.items[1], bound) || IsFloat(sx.items[2], bound);
      std::string atom = "(" + (fp ? k->second.second : k->second.first) + " " +
                         Term(sx.items[1], bound) + " " + Term(sx.items[2], bound) + ")";
      return h == "!=" ? "(not " + atom + ")" : atom;
    }
    throw std::runtime_error("no SMT-LIB form for the proposition " + h);
  }
};

struct Stats {
  int entailments = 0;
  int answers[3] = {0, 0, 0};  // refuted, undecided, proved
  int confirmed = 0;
  int unconfirmed = 0;  // failures too
  int disagree = 0;     // set aside
  int failures = 0;
};

// Runs one case through PropEntail and, for a decided answer, the oracles.
// A failure is appended to log with the case and the claim.
inline void CheckCase(const Case &c, SymbolEnv *env, entail_notation::Builder *b,
                      UnsatConfirmer *oracles, const std::string &label, Stats *stats,
                      std::string *log) {
  stats->entailments++;
  PropList *sources = nullptr;
  for (auto it = c.sources.rbegin(); it != c.sources.rend(); ++it)
    sources = PropListPrepend(b->Formula(*it), sources);
  PropList *targets = PropListPrepend(b->Formula(c.target), nullptr);
  PropEntailResult *r = PropEntail(sources, targets, env);
  int status = r->status;
  PropEntailResultFree(r);
  PropListFree(sources);
  PropListFree(targets);
  stats->answers[status == -1 ? 0 : status == 0 ? 1 : 2]++;
  if (status == 0) return;
  Printer printer;
  SmtLibText text = printer.Claim(c, status == 1);
  std::string answers;
  ConfirmVerdict v = oracles->Confirm(text, nullptr, &answers);
  if (v == kConfirmDisagree) {
    stats->disagree++;
    return;
  }
  if (v == kConfirmUnsat) {
    stats->confirmed++;
    return;
  }
  if (v == kConfirmUndecided) stats->unconfirmed++;
  stats->failures++;
  std::string what = status == 1 ? "proved" : "refuted";
  *log += "FAIL " + label + ": PropEntail " + what + " the target but " +
          (v == kConfirmSat ? "an oracle found a model of " : "no oracle decided ") +
          (status == 1 ? "S /\\ ~T" : "S /\\ T") + " (" + answers + ")\n";
  for (const std::string &s : c.sources) *log += "  source " + s + "\n";
  *log += "  target " + c.target + "\n  SMT-LIB:\n" + text.Script();
}

inline void PrintStats(FILE *out, const Stats &s) {
  fprintf(out,
          "entailments %d  proved %d  refuted %d  undecided %d  decided %d  confirmed %d  "
          "unconfirmed %d  "
          "disagree %d  disagreements-with-us %d\n",
          s.entailments, s.answers[2], s.answers[0], s.answers[1], s.answers[0] + s.answers[2],
          s.confirmed, s.unconfirmed, s.disagree, s.failures);
}

}  // namespace entail_gen
