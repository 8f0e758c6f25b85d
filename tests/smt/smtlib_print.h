// Prints an SmtProp as an SMT-LIB 2 script, with the meaning the solver must
// be sound for.
//
// Non-floating terms are Int; applications are functions Int^n -> Int; the
// limit variables SMT_INT8_MAX .. SMT_INT64_MAX and FLOAT32_MAX ..
// FLOAT64_MIN are defined constants; floating point is IEEE binary32/64 with
// round to nearest even. A variable used at several sorts gets one symbol per
// sort (the solver keeps separate nodes per theory too): x, x@f32, x@f64;
// an application of f with k arguments is f@k; the variable "true" is
// orvo@true. What the solver treats as opaque (a term in a context of another
// sort, an unreadable literal text) is a fresh constant, one per distinct key
// text, so that two occurrences of one atom still mean the same thing.
//
// The applications Omod, Odiv and Oand of two arguments are the assertion
// language's operators, which the solver knows facts of: Odiv@2 and Omod@2
// are defined as the quotient and remainder of a division that truncates
// toward zero (x / 0 is 0 and x % 0 is x, as in Coq's Z.quot and Z.rem),
// and Oand@2 as the bitwise and of two's complement integers wherever one
// argument equals a constant mask of the formula in [0, 2^64) (bit by bit,
// with Euclidean div and mod), an uninterpreted orvo@and elsewhere.
//
// Not printed (the printer fails with a message): SMT_DIV (nothing produces
// it and its rounding is unspecified), tan, numbered variables and
// propositional variables (made by preprocessing only).
#pragma once

#include <gmp.h>

#include <cctype>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "smt/smt_preprocess.h"
#include "smt/smt_solver_data.h"
#include "smt/smt_term.h"

// The parts of a printed formula: the declarations and definitions in order
// of first use, and the asserted formula.
struct SmtLibText {
  std::string decls;
  std::string assertion;

  // A whole script.
  std::string Script() const {
    return "(set-logic ALL)\n" + decls + "(assert " + assertion + ")\n(check-sat)\n";
  }
};

namespace smtlib {

enum Sort { kInt, kF32, kF64 };

// The exact largest finite binary32 and binary64 values, as decimals.
inline const char *kFlt32MaxText = "340282346638528859811704183484516925440.0";
inline const char *kFlt64MaxText =
    "179769313486231570814527423731704356798070567525844996598917476803157260780028538760589558632"
    "766878171540458953514382464234321326889464182768467546703537516986049910576551282076245490090"
    "389328944075868508455133942304583236903222948165808559332123348274797826204144723168738177180"
    "919299881250404026184124858368.0";

// Words SMT-LIB gives a meaning; a variable of such a name gets a sort suffix.
inline bool IsSmtLibWord(const std::string &s) {
  static const std::set<std::string> kWords = {
      "true", "false", "and", "or", "not", "xor", "ite", "let", "forall", "exists", "distinct",
      "par", "as", "_", "!", "NUMERAL", "DECIMAL", "STRING", "abs", "div", "mod", "to_real",
      "to_int", "is_int", "fp", "RNE", "RNA", "RTP", "RTN", "RTZ", "Int", "Real", "Bool",
      "Float32", "Float64", "Float16", "Float128", "FloatingPoint", "RoundingMode", "BitVec",
      "Array", "select", "store", "roundNearestTiesToEven", "roundNearestTiesToAway",
      "roundTowardPositive", "roundTowardNegative", "roundTowardZero", "set-logic", "assert"};
  return kWords.count(s) != 0 || s.compare(0, 3, "fp.") == 0 || s.compare(0, 3, "bv") == 0;
}

// A name the solver can use as it stands: its key texts cannot run into
// another term's.
inline bool IsSafeName(const std::string &s) {
  if (s.empty()) return false;
  unsigned char c0 = static_cast<unsigned char>(s[0]);
  if (!isalpha(c0) && s[0] != '_' && s[0] != '$') return false;
  for (char c : s) {
    unsigned char u = static_cast<unsigned char>(c);
    if (!isalnum(u) && c != '_' && c != '$' && c != '.') return false;
  }
  return true;
}

// An SMT-LIB symbol for the text, quoted when it is not a simple symbol.
// Empty when it cannot be written at all.
inline std::string Symbol(const std::string &s) {
  bool simple = !s.empty() && !isdigit(static_cast<unsigned char>(s[0]));
  for (char c : s) {
    unsigned char u = static_cast<unsigned char>(c);
    if (!isalnum(u) && strchr("~!@$%^&*_-+=<>.?/", c) == nullptr) simple = false;
  }
  if (simple) return s;
  if (s.find('|') != std::string::npos || s.find('\\') != std::string::npos) return "";
  return "|" + s + "|";
}

// The exact value of a decimal text as a plain SMT-LIB decimal "I.F" with a
// sign flag; false when the text is not [+-]digits[.digits][e[+-]digits] or
// its exponent is out of all proportion.
inline bool ExactDecimal(const std::string &text, bool *negative, std::string *out) {
  size_t i = 0;
  *negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) *negative = text[i++] == '-';
  std::string digits;
  long point = -1;
  bool any = false;
  for (; i < text.size(); i++) {
    char c = text[i];
    if (isdigit(static_cast<unsigned char>(c))) {
      digits += c;
      any = true;
    } else if (c == '.' && point < 0) {
      point = static_cast<long>(digits.size());
    } else {
      break;
    }
  }
  if (!any) return false;
  if (point < 0) point = static_cast<long>(digits.size());
  long exponent = 0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    i++;
    bool neg = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) neg = text[i++] == '-';
    if (i >= text.size()) return false;
    for (; i < text.size() && isdigit(static_cast<unsigned char>(text[i])); i++) {
      exponent = exponent * 10 + (text[i] - '0');
      if (exponent > 100000) return false;
    }
    if (neg) exponent = -exponent;
  }
  if (i != text.size()) return false;
  point += exponent;
  if (point < 0) {
    digits.insert(0, static_cast<size_t>(-point), '0');
    point = 0;
  }
  while (static_cast<long>(digits.size()) < point) digits += '0';
  std::string ip = digits.substr(0, static_cast<size_t>(point));
  std::string fp = digits.substr(static_cast<size_t>(point));
  size_t nz = ip.find_first_not_of('0');
  ip = nz == std::string::npos ? "0" : ip.substr(nz);
  if (fp.empty()) fp = "0";
  *out = ip + "." + fp;
  return true;
}

class Printer {
 public:
  bool Print(const SmtProp *p, SmtLibText *out, std::string *error) {
    std::string a;
    if (!Prop(p, &a)) {
      if (error != nullptr) *error = error_;
      return false;
    }
    out->decls = decls_;
    if (uses_and_) out->decls += "(define-fun Oand@2 ((a Int) (b Int)) Int " + AndBody(and_masks_) + ")\n";
    out->assertion = a;
    return true;
  }

  // The bodies of the definitions of Odiv@2 and Omod@2 (over a and b), and
  // of Oand@2 for the masks of a formula; the reader compares them.
  static std::string DivisionBody(const std::string &name) {
    const std::string q = "(div (abs a) (abs b))";
    if (name == "Odiv") return "(ite (= b 0) 0 (ite (= (< a 0) (< b 0)) " + q + " (- " + q + ")))";
    const std::string r = "(mod (abs a) (abs b))";
    return "(ite (= b 0) a (ite (< a 0) (- " + r + ") " + r + "))";
  }
  static std::string Pow2(int i) {
    mpz_t p;
    mpz_init(p);
    mpz_ui_pow_ui(p, 2, static_cast<unsigned long>(i));
    std::vector<char> buf(mpz_sizeinbase(p, 10) + 2);
    mpz_get_str(buf.data(), 10, p);
    mpz_clear(p);
    return buf.data();
  }

  // x & m for a constant m >= 0: x mod 2^k when m is 2^k - 1, else the sum
  // of the bits of x that m keeps (bit i of x is floor(x / 2^i) mod 2 for
  // every x, negative ones included).
  static std::string MaskedBits(const std::string &x, uint64_t m) {
    if (m == 0) return "0";
    int k = 64 - __builtin_clzll(m);
    if (k == 64 ? m == ~0ull : m == (1ull << k) - 1) return "(mod " + x + " " + Pow2(k) + ")";
    std::string sum;
    for (int i = 0; i < 64; i++) {
      if ((m >> i & 1) == 0) continue;
      std::string bit = i == 0 ? "(mod " + x + " 2)" : "(* " + Pow2(i) + " (mod (div " + x + " " + Pow2(i) + ") 2))";
      sum = sum.empty() ? bit : "(+ " + sum + " " + bit + ")";
    }
    return sum;
  }

  static std::string AndBody(const std::set<uint64_t> &masks) {
    std::string body = "(orvo@and a b)";
    for (auto m = masks.rbegin(); m != masks.rend(); ++m) {
      std::string k = std::to_string(static_cast<unsigned long long>(*m));
      body = "(ite (= b " + k + ") " + MaskedBits("a", *m) + " (ite (= a " + k + ") " + MaskedBits("b", *m) +
             " " + body + "))";
    }
    return body;
  }

 private:
  std::string decls_;
  std::set<std::string> declared_;
  std::map<std::string, std::string> opaque_;
  std::string error_;
  bool uses_and_ = false;
  std::set<uint64_t> and_masks_;

  // A ground integer operand in [0, 2^64) as a mask.
  static bool Mask(const SmtTerm *t, uint64_t *m) {
    mpz_t v;
    mpz_init(v);
    bool ok = smt_term_int_value(t, v) && mpz_sgn(v) >= 0 && mpz_sizeinbase(v, 2) <= 64;
    if (ok) {
      *m = 0;
      mpz_export(m, nullptr, -1, sizeof(uint64_t), 0, 0, v);
    }
    mpz_clear(v);
    return ok;
  }

  bool Fail(const std::string &what) {
    if (error_.empty()) error_ = what;
    return false;
  }

  void Declare(const std::string &sym, const std::string &decl) {
    if (declared_.insert(sym).second) decls_ += decl + "\n";
  }

  static const char *SortName(Sort s) { return s == kInt ? "Int" : s == kF32 ? "Float32" : "Float64"; }
  static const char *ToFp(Sort s) { return s == kF32 ? "(_ to_fp 8 24)" : "(_ to_fp 11 53)"; }
  static const char *Suffix(Sort s) { return s == kF32 ? "@f32" : "@f64"; }

  // A fresh constant of the sort for a term the solver does not interpret
  // in this context, one per distinct key text.
  bool Opaque(const SmtTerm *t, Sort s, std::string *out) {
    char *text = SmtTermToString(t);
    std::string key = std::string(SortName(s)) + " " + text;
    free(text);
    auto it = opaque_.find(key);
    if (it == opaque_.end()) {
      std::string sym = "orvo@o" + std::to_string(opaque_.size() + 1);
      it = opaque_.emplace(key, sym).first;
      Declare(sym, "(declare-const " + sym + " " + SortName(s) + ")");
    }
    *out = it->second;
    return true;
  }

  bool Var(const std::string &name, Sort s, std::string *out) {
    static const struct {
      const char *name;
      Sort sort;
      const char *value;
    } kDefined[] = {
        {"SMT_INT8_MAX", kInt, "127"},
        {"SMT_INT16_MAX", kInt, "32767"},
        {"SMT_INT32_MAX", kInt, "2147483647"},
        {"SMT_INT64_MAX", kInt, "9223372036854775807"},
    };
    if (s == kInt && name == "true") {
      *out = "orvo@true";
      Declare(*out, "(declare-const orvo@true Int)");
      return true;
    }
    for (const auto &d : kDefined) {
      if (d.sort == s && name == d.name) {
        *out = name;
        Declare(name, std::string("(define-fun ") + name + " () Int " + d.value + ")");
        return true;
      }
    }
    if (s != kInt) {
      bool max32 = s == kF32 && (name == "FLOAT32_MAX" || name == "FLOAT32_MIN");
      bool max64 = s == kF64 && (name == "FLOAT64_MAX" || name == "FLOAT64_MIN");
      if (max32 || max64) {
        *out = name + Suffix(s);
        Declare(*out, "(define-fun " + *out + " () " + SortName(s) + " " + LimitBody(name) + ")");
        return true;
      }
    }
    // NOTE: '@' separates the sort suffix; a name holding one could take
    // another name's symbol.
    if (name.find('@') != std::string::npos) return Fail("name " + name + " cannot be printed");
    std::string base = name;
    if (s == kInt && IsSmtLibWord(name)) base += "@int";
    if (s != kInt) base += Suffix(s);
    std::string sym = Symbol(base);
    if (sym.empty()) return Fail("name " + name + " cannot be printed");
    *out = sym;
    Declare(sym, "(declare-const " + sym + " " + SortName(s) + ")");
    return true;
  }

  // The body of the definition of a floating limit; the reader compares it.
 public:
  static std::string LimitBody(const std::string &name) {
    bool f32 = name.compare(0, 7, "FLOAT32") == 0;
    std::string v = f32 ? kFlt32MaxText : kFlt64MaxText;
    if (name.size() > 4 && name.compare(name.size() - 4, 4, "_MIN") == 0) v = "(- " + v + ")";
    return std::string("(") + (f32 ? "(_ to_fp 8 24)" : "(_ to_fp 11 53)") + " RNE " + v + ")";
  }

 private:
  // The literal of a real2float text; false (with nothing written) when the
  // solver cannot read the text and treats the term as opaque.
  static bool Literal(const std::string &text, Sort s, std::string *out) {
    const char *eb = s == kF32 ? " 8 24)" : " 11 53)";
    std::string t = text;
    bool neg = false;
    std::string body = t;
    if (!body.empty() && (body[0] == '+' || body[0] == '-')) {
      neg = body[0] == '-';
      body = body.substr(1);
    }
    std::string lower;
    for (char c : body) lower += static_cast<char>(tolower(static_cast<unsigned char>(c)));
    if (lower == "inf" || lower == "infinity") {
      *out = std::string(neg ? "(_ -oo" : "(_ +oo") + eb;
      return true;
    }
    if (lower == "nan") {
      *out = std::string("(_ NaN") + eb;
      return true;
    }
    std::string dec;
    if (!ExactDecimal(text, &neg, &dec)) return false;
    *out = std::string("(") + (s == kF32 ? "(_ to_fp 8 24)" : "(_ to_fp 11 53)") + " RNE " +
           (neg ? "(- " + dec + ")" : dec) + ")";
    return true;
  }

  bool Args(const SmtTerm *t, Sort s, int n, std::string *out) {
    for (int i = 0; i < n; i++) {
      std::string a;
      if (!Term(i == 0 ? t->left : t->right, s, &a)) return false;
      *out += " " + a;
    }
    *out += ")";
    return true;
  }

  bool Args2(const SmtUFApp *uf, std::string *out) {
    for (int32_t i = 0; i < 2; i++) {
      std::string a;
      if (!Term(uf->args[i], kInt, &a)) return false;
      *out += " " + a;
    }
    *out += ")";
    return true;
  }

  bool IntTerm(const SmtTerm *t, std::string *out) {
    switch (t->kind) {
      case SMT_ConstNum: *out = std::to_string(static_cast<unsigned long long>(t->num)); return true;
      case SMT_VarName: return Var(t->name, kInt, out);
      case SMT_VarId: return Fail("numbered variables are not printed");
      case SMT_LiaBTerm:
      case SMT_NiaBTerm:
        if (t->op == SMT_DIV) return Fail("SMT_DIV is not printed");
        if (t->op != SMT_ADD && t->op != SMT_MINUS && t->op != SMT_MULT) return Fail("invalid integer operator");
        *out = t->op == SMT_ADD ? "(+" : t->op == SMT_MINUS ? "(-" : "(*";
        return Args(t, kInt, 2, out);
      case SMT_LiaUTerm:
        if (t->op != SMT_NEG) return Fail("invalid integer operator");
        *out = "(-";
        return Args(t, kInt, 1, out);
      case SMT_UFTerm: {
        const SmtUFApp *uf = t->uf;
        std::string op = uf->name;
        if (uf->count == 2 && (op == "Odiv" || op == "Omod" || op == "Oand")) {
          if (op == "Oand") {
            uses_and_ = true;
            Declare("orvo@and", "(declare-fun orvo@and (Int Int) Int)");
            for (int32_t i = 0; i < 2; i++) {
              uint64_t m = 0;
              if (Mask(uf->args[i], &m)) and_masks_.insert(m);
            }
          } else {
            Declare(op + "@2", "(define-fun " + op + "@2 ((a Int) (b Int)) Int " + DivisionBody(op) + ")");
          }
          *out = "(" + op + "@2";
          return Args2(uf, out);
        }
        if (strchr(uf->name, '@') != nullptr) return Fail(std::string("name ") + uf->name + " cannot be printed");
        std::string base = std::string(uf->name) + "@" + std::to_string(uf->count);
        std::string sym = Symbol(base);
        if (sym.empty()) return Fail(std::string("name ") + uf->name + " cannot be printed");
        std::string decl = "(declare-fun " + sym + " (";
        for (int32_t i = 0; i < uf->count; i++) decl += i == 0 ? "Int" : " Int";
        Declare(sym, decl + ") Int)");
        if (uf->count == 0) {
          *out = sym;
          return true;
        }
        *out = "(" + sym;
        for (int32_t i = 0; i < uf->count; i++) {
          std::string a;
          if (!Term(uf->args[i], kInt, &a)) return false;
          *out += " " + a;
        }
        *out += ")";
        return true;
      }
      case SMT_Fp32Term:
      case SMT_Fp64Term: return Opaque(t, kInt, out);
    }
    return Fail("invalid term kind " + std::to_string(t->kind));
  }

  bool FpTerm(const SmtTerm *t, Sort s, std::string *out) {
    int32_t own = s == kF32 ? SMT_Fp32Term : SMT_Fp64Term;
    if (t->kind == own) {
      int32_t op = t->op;
      if (op == SMT_FP32_TAN || op == SMT_FP64_TAN) return Fail("tan is not printed");
      if (s == kF32 && op >= SMT_FP32_ADD && op <= SMT_FP32_DIV) op += 4;
      else if (s == kF32 && op >= SMT_FP64_ADD && op <= SMT_FP64_DIV) op = 0;
      static const char *kBinary[] = {"(fp.add RNE", "(fp.sub RNE", "(fp.mul RNE", "(fp.div RNE"};
      if (op >= SMT_FP64_ADD && op <= SMT_FP64_DIV) {
        *out = kBinary[op - SMT_FP64_ADD];
        return Args(t, s, 2, out);
      }
      bool f32 = s == kF32;
      if (op == (f32 ? SMT_FP32_NEG : SMT_FP64_NEG)) *out = "(fp.neg";
      else if (op == (f32 ? SMT_FP32_ABS : SMT_FP64_ABS)) *out = "(fp.abs";
      else if (!f32 && op == SMT_FP64_SQRT) *out = "(fp.sqrt RNE";
      else return Opaque(t, s, out);
      return Args(t, s, 1, out);
    }
    switch (t->kind) {
      case SMT_ConstNum:
        *out = std::string("(") + ToFp(s) + " RNE (to_real " +
               std::to_string(static_cast<unsigned long long>(t->num)) + "))";
        return true;
      case SMT_VarName: return Var(t->name, s, out);
      case SMT_UFTerm: {
        const SmtUFApp *uf = t->uf;
        std::string name = uf->name;
        if (uf->count != 1) return Opaque(t, s, out);
        const SmtTerm *a = uf->args[0];
        if (name == (s == kF32 ? "real2float32" : "real2float64")) {
          if (a->kind != SMT_VarName || !Literal(a->name, s, out)) return Opaque(t, s, out);
          return true;
        }
        if (name == (s == kF32 ? "Z_to_fp32" : "Z_to_fp64")) {
          std::string i;
          if (!Term(a, kInt, &i)) return false;
          *out = std::string("(") + ToFp(s) + " RNE (to_real " + i + "))";
          return true;
        }
        if (s == kF64 && name == "fp32_to_fp64") {
          std::string f;
          if (!Term(a, kF32, &f)) return false;
          *out = "((_ to_fp 11 53) RNE " + f + ")";
          return true;
        }
        return Opaque(t, s, out);
      }
      default: return Opaque(t, s, out);
    }
  }

  bool Term(const SmtTerm *t, Sort s, std::string *out) {
    if (t == nullptr) return Fail("missing term");
    return s == kInt ? IntTerm(t, out) : FpTerm(t, s, out);
  }

  // The sort of an atom: its operator, else the floating class of a side.
  static Sort AtomSort(const SmtProp *p) {
    if (p->op >= SMT_FP32_LE && p->op <= SMT_FP32_EQ) return kF32;
    if (p->op >= SMT_FP64_LE && p->op <= SMT_FP64_EQ) return kF64;
    int c = term_fp_class(p->term1);
    if (c == 0) c = term_fp_class(p->term2);
    return c == 2 ? kF32 : c == 3 ? kF64 : kInt;
  }

  bool Atom(const SmtProp *p, std::string *out) {
    Sort s = AtomSort(p);
    int32_t op = p->op;
    if (op >= SMT_FP32_LE && op <= SMT_FP32_EQ) op -= 5;
    if (op >= SMT_FP64_LE && op <= SMT_FP64_EQ) op -= 10;
    if (op < SMT_LE || op > SMT_EQ) return Fail("invalid atom operator " + std::to_string(p->op));
    if (p->kind == SMTAT_PROP_LIA && op == SMT_EQ) return Fail("equality in an ordering atom");
    if (p->kind != SMTAT_PROP_LIA && op != SMT_EQ) return Fail("ordering in an equality atom");
    static const char *kInts[] = {"(<=", "(<", "(>=", "(>", "(="};
    static const char *kFps[] = {"(fp.leq", "(fp.lt", "(fp.geq", "(fp.gt", "(fp.eq"};
    std::string l, r;
    if (!Term(p->term1, s, &l) || !Term(p->term2, s, &r)) return false;
    *out = std::string(s == kInt ? kInts[op - SMT_LE] : kFps[op - SMT_LE]) + " " + l + " " + r + ")";
    return true;
  }

  bool Prop(const SmtProp *p, std::string *out) {
    if (p == nullptr) return Fail("missing proposition");
    switch (p->kind) {
      case SMTB_PROP: {
        static const char *kOps[] = {"(and", "(or", "(=>", "(="};
        if (p->op < SMT_AND || p->op > SMT_IFF) return Fail("invalid connective");
        std::string l, r;
        if (!Prop(p->prop1, &l) || !Prop(p->prop2, &r)) return false;
        *out = std::string(kOps[p->op - SMT_AND]) + " " + l + " " + r + ")";
        return true;
      }
      case SMTU_PROP: {
        std::string o;
        if (!Prop(p->prop1, &o)) return false;
        *out = "(not " + o + ")";
        return true;
      }
      case SMTAT_PROP_EQ:
      case SMTAT_PROP_LIA:
      case SMTAT_PROP_UF_EQ:
      case SMTAT_PROP_LIA_EQ:
      case SMTAT_PROP_NIA_EQ: return Atom(p, out);
      case SMT_PROPVAR: return Fail("propositional variables are not printed");
      case SMTTF_PROP: *out = p->tf == 1 ? "true" : "false"; return true;
    }
    return Fail("invalid proposition kind " + std::to_string(p->kind));
  }
};

}  // namespace smtlib

// Prints p; false with a message in *error when some part of p is not
// printed.
inline bool SmtLibPrint(const SmtProp *p, SmtLibText *out, std::string *error = nullptr) {
  return smtlib::Printer().Print(p, out, error);
}
