// Reads an SMT-LIB 2 subset into an SmtProp: everything the printer of
// smtlib_print.h writes, and the common forms of hand-written files.
//
// declare-const and declare-fun over Int, Bool, Float32 and Float64 (other
// sorts read as Int; a Bool variable b is the atom b = true); define-fun is
// inlined, let expanded; n-ary and, or, + and * nest to the left, chained
// comparisons split, distinct is pairwise, a Boolean ite becomes connectives,
// a negative literal is SMT_NEG. The asserted formulas are joined by
// SMT_AND. Literals of 2^64 or more, push/pop, quantifiers and everything
// else outside the subset are refused with a message.
//
// NOTE: a declared name that the solver also uses itself (SMT_INT8_MAX,
// FLOAT32_MAX, "true", v_a1, the conversion names), or whose key texts could
// run into another term's ("a=", "=b"), or that another declaration already
// took, is renamed (u$1, u$2, ...), so that a valid file never changes
// meaning. The printer's own forms map back: x@f32 is the fp32 side of x,
// f@2 the binary application f, orvo@true the variable "true", and the
// definitions of the limits the printer writes are the solver's limits.
#pragma once

#include <gmp.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <functional>
#include <cstring>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "smt/smt_term.h"
#include "tests/smt/smtlib_print.h"

namespace smtlib {

// One parsed expression: a list uses items, every other kind uses text. Since the bars of a quoted
// symbol are dropped, |x| and x compare equal, as SMT-LIB wants.
struct Sexp {
  enum Kind { kSymbol, kNumeral, kDecimal, kString, kKeyword, kBinary, kList } kind = kList;
  std::string text;  // atoms: the token (a quoted symbol without its bars)
  std::vector<Sexp> items;

  bool IsSymbol(const char *s) const { return kind == kSymbol && text == s; }
  bool IsList() const { return kind == kList; }
};

// Thrown for input outside the subset; SmtLibRead turns it into a null result and a message.
struct ReadError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The exact decimal text of a finite double ("I.F", sign included).
inline std::string DoubleDecimal(double v) {
  // Zero is handled apart from the scaling below. The sign of -0.0 shows only through signbit,
  // because -0.0 < 0 is false.
  if (v == 0) return std::signbit(v) ? "-0.0" : "0.0";
  int e = 0;
  // frexp returns m in [0.5, 1), so m * 2^53 is an integer below 2^53 for every nonzero finite
  // double, subnormal ones included. The caller has to filter out infinities and NaN.
  double m = frexp(fabs(v), &e);
  // fabs(v) = mant * 2^(e - 53) with an integer mant.
  uint64_t mant = static_cast<uint64_t>(ldexp(m, 53));
  long exp2 = e - 53;
  mpz_t num;
  mpz_init(num);
  mpz_import(num, 1, 1, sizeof(mant), 0, 0, &mant);
  size_t frac = 0;
  if (exp2 >= 0) {
    mpz_mul_2exp(num, num, static_cast<unsigned long>(exp2));
  } else {
    // mant / 2^k = mant * 5^k / 10^k.
    mpz_t five;
    mpz_init(five);
    // k is -exp2, and the last k digits of the product lie behind the decimal point. For 0.5, mant
    // is 2^52 and k is 53, so the product is 5 * 10^52.
    mpz_ui_pow_ui(five, 5, static_cast<unsigned long>(-exp2));
    mpz_mul(num, num, five);
    mpz_clear(five);
    frac = static_cast<size_t>(-exp2);
  }
  // Given a null buffer, GMP allocates the string itself, so it has to go back through GMP's own
  // free function with its allocated size, strlen + 1.
  char *s = mpz_get_str(nullptr, 10, num);
  std::string digits(s);
  void (*freefunc)(void *, size_t);
  mp_get_memory_functions(nullptr, nullptr, &freefunc);
  freefunc(s, strlen(s) + 1);
  mpz_clear(num);
  // Pads with zeros so that at least one digit stays before the point. For 0.5 there are 53 digits
  // and frac is 53, so one zero goes in front: ip becomes "0" and fp a 5 with 52 zeros, which the
  // loop below trims to "5".
  if (digits.size() <= frac) digits.insert(0, frac - digits.size() + 1, '0');
  std::string ip = digits.substr(0, digits.size() - frac);
  std::string fp = frac == 0 ? "0" : digits.substr(digits.size() - frac);
  while (fp.size() > 1 && fp.back() == '0') fp.pop_back();
  return std::string(v < 0 ? "-" : "") + ip + "." + fp;
}

// Works in two passes: the whole text is parsed into Sexps, then the commands run in order,
// filling decls_ and building the formulas. A let name or a macro parameter is bound to an
// expression with its environment and is built anew at each use, because every node of the result
// owns its children. One object serves one Read: position, names and budget are not reset.
class Reader {
 public:
  // The caller owns the returned proposition. text_ points at the caller's string and the bindings
  // point into commands, so both have to stay alive and unmoved while formulas are built.
  SmtProp *Read(const std::string &text) {
    text_ = &text;
    std::vector<Sexp> commands;
    SkipSpace();
    while (pos_ < text.size()) {
      commands.push_back(ParseSexp(0));
      SkipSpace();
    }
    // Frees the assertions built so far when a later command throws.
    SmtPropOwner result;
    for (const Sexp &c : commands) {
      if (!c.IsList() || c.items.empty() || c.items[0].kind != Sexp::kSymbol) {
        throw ReadError("a command must be a parenthesised list");
      }
      const std::string &cmd = c.items[0].text;
      // These commands add nothing to the formula. check-sat ends nothing either: a later assert
      // still joins the same conjunction.
      if (cmd == "set-logic" || cmd == "set-info" || cmd == "set-option" || cmd == "check-sat" ||
          cmd == "exit" || cmd == "get-model" || cmd == "get-value" || cmd == "get-info" ||
          cmd == "echo" || cmd == "declare-sort" || cmd == "get-assertions") {
        continue;
      }
      if (cmd == "push" || cmd == "pop") throw ReadError("push and pop are not supported");
      if (cmd == "declare-const") {
        Need(c, 3, "declare-const");
        Declare(c.items[1], {}, c.items[2]);
      } else if (cmd == "declare-fun") {
        Need(c, 4, "declare-fun");
        if (!c.items[2].IsList()) throw ReadError("declare-fun needs a list of argument sorts");
        Declare(c.items[1], c.items[2].items, c.items[3]);
      } else if (cmd == "define-fun") {
        Need(c, 5, "define-fun");
        Define(c);
      } else if (cmd == "assert") {
        Need(c, 2, "assert");
        // No let name or parameter is in scope at the top level, hence the null environment. p is
        // built before result is released, so a throw inside Prop leaves the earlier assertions
        // owned.
        SmtProp *p = Prop(c.items[1], nullptr);
        result.reset(result == nullptr ? p : SmtPropBin(SMT_AND, result.release(), p));
      } else {
        throw ReadError("unsupported command: " + cmd);
      }
    }
    // With no assertion the conjunction is empty, which is true.
    return result != nullptr ? result.release() : SmtPropConst(true);
  }

 private:
  // ParseSort never yields kReal or kRm; they arise only as sorts of expressions, such as a
  // decimal or RNE. kRm also serves as a mark in Decl::args for an application without arguments.
  enum RSort { kBool, kIntS, kReal, kF32S, kF64S, kRm };
  // Namespaces of solver names: integer-side variables (Bool ones too),
  // fp32 variables, fp64 variables, applications by argument count.
  enum Space { kIntVar, kF32Var, kF64Var, kApp };

  struct Frame;
  using Env = std::shared_ptr<Frame>;
  // An expression together with the environment it was written in, so that its names keep their
  // meaning when it is expanded below an inner let. expr is not owned.
  struct Bound {
    const Sexp *expr;
    Env env;
  };
  // The bindings of one let or one macro call. Frames refer only outwards, to their parent and to
  // the environments of their bindings, so the shared pointers form no cycle.
  struct Frame {
    std::map<std::string, Bound> names;
    Env parent;
  };
  // A macro is expanded at each use through params and body and gets no solver name; for any other
  // entry, name is what the solver sees.
  struct Decl {
    bool macro = false;
    RSort sort = kIntS;
    std::vector<RSort> args;
    std::string name;  // solver name (declarations)
    // Definitions: parameters and body.
    std::vector<std::string> params;
    const Sexp *body = nullptr;
  };

  const std::string *text_ = nullptr;
  size_t pos_ = 0;
  std::map<std::string, Decl> decls_;
  // Pairs of space and solver name already in use. x as an fp32 variable and x as an fp64 variable
  // are two entries and do not clash.
  std::set<std::pair<int, std::string>> taken_;
  // Decl::body points at these, and unique_ptr keeps each body at a fixed address when the vector
  // grows.
  std::vector<std::unique_ptr<Sexp>> kept_;  // bodies of definitions
  int rename_ = 0;
  // Expansion can grow exponentially: nineteen let levels that each use the previous name twice
  // ask for 2^19 = 524288 copies, which is beyond this limit. Each call of Prop or Term spends
  // one.
  long budget_ = 500000;  // terms and propositions built, let and define-fun expanded
  // The nesting of SortOf, Prop and Term taken together. It is counted apart from the parser's
  // depth because expanding let and define-fun can nest deeper than the text does.
  int depth_ = 0;

  static constexpr int kMaxDepth = 1000;

  // The count includes the command word: (declare-const x Int) has three items.
  static void Need(const Sexp &c, size_t n, const char *what) {
    if (c.items.size() != n) throw ReadError(std::string("malformed ") + what);
  }

  // --- Parsing ---

  void SkipSpace() {
    const std::string &s = *text_;
    while (pos_ < s.size()) {
      if (isspace(static_cast<unsigned char>(s[pos_]))) {
        pos_++;
      } else if (s[pos_] == ';') {
        while (pos_ < s.size() && s[pos_] != '\n') pos_++;
      } else {
        break;
      }
    }
  }

  // Reads one expression from pos_ and leaves pos_ just behind it. The depth limit bounds the
  // recursion, and with it the use of the stack.
  Sexp ParseSexp(int depth) {
    if (depth > kMaxDepth) throw ReadError("nesting deeper than 1000 levels");
    const std::string &s = *text_;
    SkipSpace();
    if (pos_ >= s.size()) throw ReadError("unexpected end of input");
    Sexp e;
    char c = s[pos_];
    if (c == '(') {
      pos_++;
      e.kind = Sexp::kList;
      for (;;) {
        SkipSpace();
        if (pos_ >= s.size()) throw ReadError("missing ')'");
        if (s[pos_] == ')') {
          pos_++;
          return e;
        }
        e.items.push_back(ParseSexp(depth + 1));
      }
    }
    if (c == ')') throw ReadError("unexpected ')'");
    if (c == '|') {
      size_t end = s.find('|', pos_ + 1);
      if (end == std::string::npos) throw ReadError("unterminated quoted symbol");
      e.kind = Sexp::kSymbol;
      e.text = s.substr(pos_ + 1, end - pos_ - 1);
      pos_ = end + 1;
      return e;
    }
    if (c == '"') {
      e.kind = Sexp::kString;
      pos_++;
      for (;;) {
        if (pos_ >= s.size()) throw ReadError("unterminated string");
        if (s[pos_] == '"') {
          // A doubled quote inside a string stands for one quote character and does not end the
          // string.
          if (pos_ + 1 < s.size() && s[pos_ + 1] == '"') {
            e.text += '"';
            pos_ += 2;
            continue;
          }
          pos_++;
          return e;
        }
        e.text += s[pos_++];
      }
    }
    size_t start = pos_;
    while (pos_ < s.size() && !isspace(static_cast<unsigned char>(s[pos_])) &&
           strchr("()|\";", s[pos_]) == nullptr) {
      pos_++;
    }
    e.text = s.substr(start, pos_ - start);
    // Numerals have neither a sign nor leading zeros, so -5 and 007 become symbols here; a
    // negative number has to be written (- 5).
    static const std::regex kNumeral("0|[1-9][0-9]*");
    static const std::regex kDecimal("(0|[1-9][0-9]*)\\.[0-9]+");
    if (std::regex_match(e.text, kNumeral)) e.kind = Sexp::kNumeral;
    else if (std::regex_match(e.text, kDecimal)) e.kind = Sexp::kDecimal;
    else if (e.text[0] == ':') e.kind = Sexp::kKeyword;
    else if (e.text[0] == '#') e.kind = Sexp::kBinary;
    else e.kind = Sexp::kSymbol;
    return e;
  }

  // Puts exactly one space between items, so texts that differ only in layout or line comments
  // render alike. Recognising the printer's definitions depends on this.
  static std::string Render(const Sexp &e) {
    if (!e.IsList()) return e.text;
    std::string r = "(";
    for (size_t i = 0; i < e.items.size(); i++) r += (i == 0 ? "" : " ") + Render(e.items[i]);
    return r + ")";
  }

  // --- Declarations ---

  static RSort ParseSort(const Sexp &s) {
    if (s.IsSymbol("Bool")) return kBool;
    if (s.IsSymbol("Float32")) return kF32S;
    if (s.IsSymbol("Float64")) return kF64S;
    // (_ FloatingPoint 8 24) is the long form of Float32, and (_ FloatingPoint 11 53) that of
    // Float64.
    if (s.IsList() && s.items.size() == 4 && s.items[0].IsSymbol("_") &&
        s.items[1].IsSymbol("FloatingPoint")) {
      if (s.items[2].text == "8" && s.items[3].text == "24") return kF32S;
      if (s.items[2].text == "11" && s.items[3].text == "53") return kF64S;
    }
    return kIntS;
  }

  // The numerals n of the parts (= b n) of e, as masks.
  static void AndMasks(const Sexp &e, std::set<uint64_t> *masks) {
    if (!e.IsList()) return;
    if (e.items.size() == 3 && e.items[0].IsSymbol("=") && e.items[1].IsSymbol("b") &&
        e.items[2].kind == Sexp::kNumeral) {
      // strtoull tells overflow from a genuine maximum only through errno, so it is cleared first.
      // A numeral of 2^64 or more is left out, and the body rebuilt from the masks then differs
      // from the one in the file.
      errno = 0;
      char *end = nullptr;
      unsigned long long m = strtoull(e.items[2].text.c_str(), &end, 10);
      if (errno == 0 && *end == '\0') masks->insert(m);
      return;
    }
    for (const Sexp &i : e.items) AndMasks(i, masks);
  }

  // Whether c is (define-fun op@2 ((a Int) (b Int)) Int BODY) with the body
  // the printer writes for the operator op.
  static bool IsOperatorDefinition(const Sexp &c, const std::string &op) {
    // The bodies are compared as text, so the parameters have to be called a and b as the printer
    // has them.
    if (c.items[1].text != op + "@2" || Render(c.items[2]) != "((a Int) (b Int))") return false;
    std::string body = Render(c.items[4]);
    if (op == "Odiv" || op == "Omod") return body == Printer::DivisionBody(op);
    if (op != "Oand") return false;
    // The masks vary from formula to formula, so they are collected from the body and the body is
    // rebuilt from them; only equality shows that the rest of the definition is the printer's too.
    std::set<uint64_t> masks;
    AndMasks(c.items[4], &masks);
    return body == Printer::AndBody(masks);
  }

  static bool ReservedBySolver(const std::string &b) {
    static const std::set<std::string> kNames = {
        "SMT_INT8_MAX", "SMT_INT16_MAX", "SMT_INT32_MAX", "SMT_INT64_MAX", "FLOAT32_MAX",
        "FLOAT32_MIN",  "FLOAT64_MAX",   "FLOAT64_MIN",   "true",          "real2float32",
        "real2float64", "real2float128", "Z_to_fp32",     "Z_to_fp64",     "fp32_to_fp64",
        "TT",           "FF",            "Odiv",          "Omod",          "Oand"};
    // The whole name has to match: v_a1 is reserved, v_a1x is not.
    static const std::regex kGenerated("(v_a|f_e|VAR_|P)[0-9]+");
    return kNames.count(b) != 0 || std::regex_match(b, kGenerated);
  }

  // Skips names already taken in the space. The caller enters the result in taken_, which also
  // makes a later declaration of u$1 in the file get another name.
  std::string Fresh(int space) {
    for (;;) {
      std::string n = "u$" + std::to_string(++rename_);
      if (taken_.count({space, n}) == 0) return n;
    }
  }

  // Gives a declared symbol its solver name. Sort and argument count decide the space and the
  // suffix to expect; x@f32 of sort Float32 becomes x among the fp32 variables, and f@2 with two
  // arguments becomes f. A symbol that does not fit gets a fresh name, so declarations are never
  // merged.
  void Declare(const Sexp &name, const std::vector<Sexp> &args, const Sexp &sort) {
    if (name.kind != Sexp::kSymbol) throw ReadError("a declared name must be a symbol");
    if (decls_.count(name.text) != 0) throw ReadError("name declared twice: " + name.text);
    if (name.text == "true" || name.text == "false") throw ReadError("name reserved by SMT-LIB: " + name.text);
    Decl d;
    d.sort = ParseSort(sort);
    for (const Sexp &a : args) d.args.push_back(ParseSort(a));
    const std::string &sym = name.text;
    int space;
    std::string suffix;
    if (!d.args.empty()) {
      // The argument count is part of the space, so f with two arguments (kApp + 2) and f with
      // three (kApp + 3) are kept apart.
      space = kApp + static_cast<int>(d.args.size());
      suffix = std::to_string(d.args.size());
    } else if (d.sort == kF32S) {
      space = kF32Var, suffix = "f32";
    } else if (d.sort == kF64S) {
      space = kF64Var, suffix = "f64";
    } else {
      // The printer adds "@int" to integer variables named like an SMT-LIB word, so and@int reads
      // back as "and". A Bool has no suffix; one whose name holds an '@' is renamed.
      space = kIntVar, suffix = d.sort == kIntS ? "int" : "";
    }
    std::string base = sym;
    bool ok = true;
    // The last '@' separates the suffix. If the base still holds another one, IsSafeName rejects
    // it.
    size_t at = sym.rfind('@');
    if (sym == "orvo@true" && space == kIntVar && d.sort == kIntS) {
      base = "true";
    } else if (at != std::string::npos) {
      std::string suf = sym.substr(at + 1);
      base = sym.substr(0, at);
      if (d.args.empty() && d.sort == kIntS && suf == "0") {
        space = kApp;  // a nullary application
      } else if (suf != suffix || suffix.empty()) {
        ok = false;
      }
      ok = ok && IsSafeName(base) && !ReservedBySolver(base);
    } else {
      ok = IsSafeName(base) && !ReservedBySolver(base);
    }
    // The first declaration to claim a name keeps it: after y of sort Float32, a declaration of
    // y@f32 also asks for y and gets a fresh name instead.
    if (!ok || taken_.count({space, base}) != 0) base = Fresh(space);
    taken_.insert({space, base});
    d.name = base;
    // The mark makes args non-empty, so that Term builds an application for f@0 and not a plain
    // variable.
    if (space == kApp && d.args.empty()) d.args.push_back(kRm);  // marks nullary application
    decls_[sym] = d;
  }

  // A definition ends in one of three ways: as one of the solver's limit variables, as one of its
  // operators, or as a macro. The first two need the printer's exact text and a solver name that
  // is still free.
  void Define(const Sexp &c) {
    const Sexp &name = c.items[1];
    if (name.kind != Sexp::kSymbol) throw ReadError("a defined name must be a symbol");
    if (decls_.count(name.text) != 0) throw ReadError("name declared twice: " + name.text);
    if (name.text == "true" || name.text == "false") throw ReadError("name reserved by SMT-LIB: " + name.text);
    if (!c.items[2].IsList()) throw ReadError("define-fun needs a parameter list");
    Decl d;
    d.sort = ParseSort(c.items[3]);
    // The limits as the printer defines them are the solver's own.
    if (c.items[2].items.empty()) {
      static const struct {
        const char *sym, *name;
        RSort sort;
        int space;
      } kLimits[] = {
          {"SMT_INT8_MAX", "SMT_INT8_MAX", kIntS, kIntVar},
          {"SMT_INT16_MAX", "SMT_INT16_MAX", kIntS, kIntVar},
          {"SMT_INT32_MAX", "SMT_INT32_MAX", kIntS, kIntVar},
          {"SMT_INT64_MAX", "SMT_INT64_MAX", kIntS, kIntVar},
          {"FLOAT32_MAX@f32", "FLOAT32_MAX", kF32S, kF32Var},
          {"FLOAT32_MIN@f32", "FLOAT32_MIN", kF32S, kF32Var},
          {"FLOAT64_MAX@f64", "FLOAT64_MAX", kF64S, kF64Var},
          {"FLOAT64_MIN@f64", "FLOAT64_MIN", kF64S, kF64Var},
      };
      // The first four rows of kLimits pair with these values by index, so both tables have to
      // keep the same order.
      static const char *kValues[] = {"127", "32767", "2147483647", "9223372036854775807"};
      for (size_t i = 0; i < sizeof(kLimits) / sizeof(kLimits[0]); i++) {
        const auto &l = kLimits[i];
        // A mismatch is no error; the definition just becomes a macro. SMT_INT8_MAX defined as 126
        // is then expanded to 126 and does not take on the solver's 127.
        if (name.text != l.sym || d.sort != l.sort || taken_.count({l.space, l.name}) != 0) continue;
        std::string want = i < 4 ? kValues[i] : Printer::LimitBody(l.name);
        if (Render(c.items[4]) != want) continue;
        taken_.insert({l.space, l.name});
        d.name = l.name;
        decls_[name.text] = d;
        return;
      }
    }
    // The printer's definitions of the operators are the solver's operators.
    std::string op = name.text.size() > 2 ? name.text.substr(0, name.text.size() - 2) : "";
    if (d.sort == kIntS && IsOperatorDefinition(c, op) && taken_.count({kApp + 2, op}) == 0) {
      taken_.insert({kApp + 2, op});
      d.name = op;
      d.args = {kIntS, kIntS};
      decls_[name.text] = d;
      return;
    }
    d.macro = true;
    for (const Sexp &p : c.items[2].items) {
      if (!p.IsList() || p.items.size() != 2 || p.items[0].kind != Sexp::kSymbol) {
        throw ReadError("malformed parameter of define-fun");
      }
      d.params.push_back(p.items[0].text);
      d.args.push_back(ParseSort(p.items[1]));
    }
    kept_.push_back(std::make_unique<Sexp>(c.items[4]));
    d.body = kept_.back().get();
    decls_[name.text] = d;
  }

  // --- Environments and sorts ---

  static const Bound *Lookup(const Env &env, const std::string &s) {
    // Goes from the innermost frame outwards, so an inner binding hides an outer one of the same
    // name.
    for (Frame *f = env.get(); f != nullptr; f = f->parent.get()) {
      auto it = f->names.find(s);
      if (it != f->names.end()) return &it->second;
    }
    return nullptr;
  }

  const Decl *FindDecl(const std::string &s) const {
    auto it = decls_.find(s);
    return it == decls_.end() ? nullptr : &it->second;
  }

  Env LetEnv(const Sexp &e, const Env &env) {
    if (e.items.size() != 3 || !e.items[1].IsList()) throw ReadError("malformed let");
    Env inner = std::make_shared<Frame>();
    inner->parent = env;
    for (const Sexp &b : e.items[1].items) {
      if (!b.IsList() || b.items.size() != 2 || b.items[0].kind != Sexp::kSymbol) {
        throw ReadError("malformed let binding");
      }
      // The bound expression keeps env, not inner, because the bindings of one let do not see each
      // other: (let ((x y) (y x)) ...) swaps the two names.
      inner->names[b.items[0].text] = Bound{&b.items[1], env};
    }
    return inner;
  }

  Env MacroEnv(const Decl &d, const Sexp &e, const Env &env) {
    size_t n = e.IsList() ? e.items.size() - 1 : 0;
    if (n != d.params.size()) throw ReadError("wrong number of arguments to a defined function");
    Env inner = std::make_shared<Frame>();
    // Arguments keep the caller's environment, but the new frame gets no parent: a body sees its
    // parameters and the global names, not the let names around the call.
    for (size_t i = 0; i < n; i++) inner->names[d.params[i]] = Bound{&e.items[i + 1], env};
    return inner;
  }

  static RSort FpSortOfIndices(const Sexp &e) {
    // e is (_ name eb sb)
    if (e.items.size() == 4 && e.items[2].text == "8" && e.items[3].text == "24") return kF32S;
    if (e.items.size() == 4 && e.items[2].text == "11" && e.items[3].text == "53") return kF64S;
    throw ReadError("unsupported floating-point format " + Render(e));
  }

  // Finds the sort without building anything, since Term has to be told the sort in advance.
  // Operands are not checked here: (+ x y) takes the sort of x, and a y of another sort is refused
  // when Term reaches it.
  RSort SortOf(const Sexp &e, const Env &env) {
    if (++depth_ > kMaxDepth * 4) throw ReadError("formula nested too deeply");
    // The destructor lowers depth_ on every return and also when an exception passes through.
    struct Leave {
      int *d;
      ~Leave() { --*d; }
    } leave{&depth_};
    switch (e.kind) {
      case Sexp::kNumeral: return kIntS;
      case Sexp::kDecimal: return kReal;
      case Sexp::kSymbol: {
        if (const Bound *b = Lookup(env, e.text)) return SortOf(*b->expr, b->env);
        if (e.text == "true" || e.text == "false") return kBool;
        if (e.text == "RNE" || e.text == "roundNearestTiesToEven") return kRm;
        const Decl *d = FindDecl(e.text);
        if (d == nullptr) throw ReadError("unknown name: " + e.text);
        return d->sort;
      }
      case Sexp::kList: break;
      default: throw ReadError("unsupported term: " + e.text);
    }
    if (e.items.empty()) throw ReadError("empty list");
    const Sexp &h = e.items[0];
    // Here the head is itself a list, as in ((_ to_fp 8 24) RNE x).
    if (h.IsList() && h.items.size() >= 2 && h.items[0].IsSymbol("_") && h.items[1].IsSymbol("to_fp")) {
      return FpSortOfIndices(h);
    }
    if (h.kind != Sexp::kSymbol) throw ReadError("unsupported term: " + Render(e));
    const std::string &f = h.text;
    if (f == "_" && e.items.size() == 4) return FpSortOfIndices(e);
    static const std::set<std::string> kBools = {"not", "and", "or", "=>", "xor", "=", "distinct",
                                                 "<=", "<", ">=", ">", "fp.eq", "fp.leq", "fp.lt",
                                                 "fp.geq", "fp.gt", "forall", "exists",
                                                 "fp.isNaN", "fp.isZero", "fp.isInfinite"};
    // The set also holds operators that Prop does not build, such as fp.isNaN and the quantifiers;
    // they count as Bool here and are refused there.
    if (kBools.count(f) != 0) return kBool;
    if (e.items.size() < 2) throw ReadError("unsupported term: " + Render(e));
    // The sort is that of the first branch, at index 2. The index is guarded because the number of
    // arguments has not been checked yet.
    if (f == "ite") return SortOf(e.items[2 < e.items.size() ? 2 : 1], env);
    if (f == "let") return SortOf(e.items.back(), LetEnv(e, env));
    if (f == "!") return SortOf(e.items[1], env);
    if (f == "+" || f == "-" || f == "*") return SortOf(e.items[1], env);
    if (f == "/" || f == "to_real") return kReal;
    if (f == "fp") {
      // The exponent field includes its "#b" prefix: 2 + 8 = 10 characters for Float32, 2 + 11 =
      // 13 for Float64.
      if (e.items.size() == 4 && e.items[2].text.size() == 10) return kF32S;
      if (e.items.size() == 4 && e.items[2].text.size() == 13) return kF64S;
      throw ReadError("unsupported floating-point literal " + Render(e));
    }
    if (f == "fp.neg" || f == "fp.abs") return SortOf(e.items[1], env);
    // Operators such as fp.add have the rounding mode at index 1, so the first operand is at index
    // 2. fp.neg and fp.abs take no rounding mode and are handled above.
    if (f.compare(0, 3, "fp.") == 0 && e.items.size() >= 3) return SortOf(e.items[2], env);
    if (const Decl *d = FindDecl(f)) return d->sort;
    throw ReadError("unsupported operator: " + f);
  }

  void Spend() {
    if (--budget_ < 0) throw ReadError("formula too large after expanding let and define-fun");
  }

  // --- Propositions ---

  SmtProp *Chain(const Sexp &e, const Env &env, const std::function<SmtProp *(const Sexp &, const Sexp &)> &pair) {
    if (e.items.size() < 3) throw ReadError("too few arguments: " + Render(e));
    SmtPropOwner r;
    // (<= a b c) becomes a <= b and b <= c. The inner operand is built twice, once for each atom.
    for (size_t i = 1; i + 1 < e.items.size(); i++) {
      SmtProp *p = pair(e.items[i], e.items[i + 1]);
      r.reset(r == nullptr ? p : SmtPropBin(SMT_AND, r.release(), p));
    }
    (void)env;
    return r.release();
  }

  // Builds one atom. iop is the integer operator even for fp.eq, fp.lt and the like, and fp tells
  // the two families apart.
  SmtProp *Compare(int32_t iop, const Sexp &a, const Sexp &b, const Env &env, bool fp) {
    RSort s = SortOf(a, env);
    RSort t = SortOf(b, env);
    if (s != t) throw ReadError("operands of different sorts: " + Render(a) + " and " + Render(b));
    if (s == kBool) {
      if (iop != SMT_EQ || fp) throw ReadError("ordering of Boolean values");
      SmtPropOwner l(Prop(a, env));
      return SmtPropBin(SMT_IFF, l.release(), Prop(b, env));
    }
    int32_t op = iop;
    if (fp) {
      if (s != kF32S && s != kF64S) throw ReadError("floating-point comparison of other values");
      // The fp32 comparison codes lie five above the integer ones and the fp64 codes ten above, in
      // the same order; the printer subtracts the same offsets.
      op += s == kF32S ? 5 : 10;
    } else if (s == kF32S || s == kF64S) {
      // On floating-point terms = means identity: NaN = NaN holds, while fp.eq of two NaNs is
      // false. It is therefore refused and not read as fp.eq.
      throw ReadError("= between floating-point terms is not supported");
    } else if (s != kIntS) {
      throw ReadError("comparison of real or other values is not supported");
    }
    SmtTermOwner l(Term(a, env, s));
    SmtTermOwner r(Term(b, env, s));
    // Equalities and orderings need different atom kinds whatever their sort; the printer rejects
    // an atom that pairs them otherwise.
    int32_t kind = op == SMT_EQ || op == SMT_FP32_EQ || op == SMT_FP64_EQ ? SMTAT_PROP_EQ : SMTAT_PROP_LIA;
    return SmtPropAtom(kind, op, l.release(), r.release());
  }

  SmtProp *Prop(const Sexp &e, const Env &env) {
    Spend();
    if (++depth_ > kMaxDepth * 4) throw ReadError("formula nested too deeply");
    struct Leave {
      int *d;
      ~Leave() { --*d; }
    } leave{&depth_};
    if (e.kind == Sexp::kSymbol) {
      // The bound expression is built in its own environment, not in the one where the name is
      // used.
      if (const Bound *b = Lookup(env, e.text)) return Prop(*b->expr, b->env);
      if (e.text == "true") return SmtPropConst(true);
      if (e.text == "false") return SmtPropConst(false);
      const Decl *d = FindDecl(e.text);
      if (d == nullptr) throw ReadError("unknown name: " + e.text);
      if (d->sort != kBool) throw ReadError("not a formula: " + e.text);
      if (d->macro) {
        if (!d->params.empty()) throw ReadError("defined function used without arguments: " + e.text);
        return Prop(*d->body, nullptr);
      }
      // A Bool entry with arguments was used as a bare symbol; App then throws on the argument
      // count.
      if (!d->args.empty()) return BoolApp(*d, e, env);
      return SmtPropAtom(SMTAT_PROP_EQ, SMT_EQ, SmtTermVar(d->name.c_str()), SmtTermVar("true"));
    }
    if (!e.IsList() || e.items.empty()) throw ReadError("not a formula: " + Render(e));
    const Sexp &h = e.items[0];
    if (h.kind != Sexp::kSymbol) throw ReadError("not a formula: " + Render(e));
    const std::string &f = h.text;
    size_t n = e.items.size() - 1;
    if (f == "not") {
      if (n != 1) throw ReadError("not takes one argument");
      return SmtPropNot(Prop(e.items[1], env));
    }
    if (f == "and" || f == "or") {
      int32_t op = f == "and" ? SMT_AND : SMT_OR;
      // An empty and is true and an empty or is false, the neutral value of each.
      if (n == 0) return SmtPropConst(op == SMT_AND);
      SmtPropOwner r(Prop(e.items[1], env));
      for (size_t i = 2; i <= n; i++) {
        // p is built before r is released, so r still frees its part if Prop throws. The loops for
        // => and xor keep the same order.
        SmtProp *p = Prop(e.items[i], env);
        r.reset(SmtPropBin(op, r.release(), p));
      }
      return r.release();
    }
    if (f == "=>") {
      if (n < 2) throw ReadError("=> takes two or more arguments");
      SmtPropOwner r(Prop(e.items[n], env));
      // Folds from the right: (=> a b c) is a => (b => c). The index is unsigned, but the test
      // ends the loop at 0 before it could wrap.
      for (size_t i = n - 1; i >= 1; i--) {
        SmtProp *p = Prop(e.items[i], env);
        r.reset(SmtPropBin(SMT_IMPLY, p, r.release()));
      }
      return r.release();
    }
    if (f == "xor") {
      if (n < 2) throw ReadError("xor takes two or more arguments");
      SmtPropOwner r(Prop(e.items[1], env));
      for (size_t i = 2; i <= n; i++) {
        SmtProp *p = Prop(e.items[i], env);
        // a xor b is built as not (a iff b), nested to the left.
        r.reset(SmtPropNot(SmtPropBin(SMT_IFF, r.release(), p)));
      }
      return r.release();
    }
    static const std::map<std::string, std::pair<int32_t, bool>> kCompare = {
        {"=", {SMT_EQ, false}},       {"<=", {SMT_LE, false}},     {"<", {SMT_LT, false}},
        {">=", {SMT_GE, false}},      {">", {SMT_GT, false}},      {"fp.eq", {SMT_EQ, true}},
        {"fp.leq", {SMT_LE, true}},   {"fp.lt", {SMT_LT, true}},   {"fp.geq", {SMT_GE, true}},
        {"fp.gt", {SMT_GT, true}}};
    auto cmp = kCompare.find(f);
    if (cmp != kCompare.end()) {
      return Chain(e, env, [&](const Sexp &a, const Sexp &b) {
        return Compare(cmp->second.first, a, b, env, cmp->second.second);
      });
    }
    if (f == "distinct") {
      if (n < 2) throw ReadError("distinct takes two or more arguments");
      SmtPropOwner r;
      for (size_t i = 1; i <= n; i++) {
        // Starting at i + 1 takes each pair once, so three operands give three disequalities.
        for (size_t j = i + 1; j <= n; j++) {
          SmtProp *p = SmtPropNot(Compare(SMT_EQ, e.items[i], e.items[j], env, false));
          r.reset(r == nullptr ? p : SmtPropBin(SMT_AND, r.release(), p));
        }
      }
      return r.release();
    }
    if (f == "ite") {
      if (n != 3) throw ReadError("ite takes three arguments");
      SmtPropOwner c(Prop(e.items[1], env));
      SmtPropOwner a(Prop(e.items[2], env));
      SmtPropOwner b(Prop(e.items[3], env));
      // The condition is needed in both (c => a) and (not c => b), and each of them owns its
      // parts. The copy has to be made before c is released.
      SmtProp *c2 = SmtPropCopy(c.get());
      SmtProp *then = SmtPropBin(SMT_IMPLY, c.release(), a.release());
      SmtProp *other = SmtPropBin(SMT_IMPLY, SmtPropNot(c2), b.release());
      return SmtPropBin(SMT_AND, then, other);
    }
    if (f == "let") return Prop(e.items.back(), LetEnv(e, env));
    if (f == "!") {
      if (n < 1) throw ReadError("malformed annotation");
      return Prop(e.items[1], env);
    }
    if (f == "forall" || f == "exists") throw ReadError("quantifiers are not supported");
    const Decl *d = FindDecl(f);
    if (d == nullptr) throw ReadError("unsupported operator: " + f);
    if (d->sort != kBool) throw ReadError("not a formula: " + Render(e));
    if (d->macro) return Prop(*d->body, MacroEnv(*d, e, env));
    return BoolApp(*d, e, env);
  }

  // A Boolean function p(args) is the atom p(args) = true.
  SmtProp *BoolApp(const Decl &d, const Sexp &e, const Env &env) {
    SmtTermOwner app(App(d, e, env));
    return SmtPropAtom(SMTAT_PROP_EQ, SMT_EQ, app.release(), SmtTermVar("true"));
  }

  SmtTerm *App(const Decl &d, const Sexp &e, const Env &env) {
    // For a nullary application the kRm mark is not an argument, so it is kept out of the count
    // check.
    bool nullary = d.args.size() == 1 && d.args[0] == kRm;
    size_t n = e.IsList() ? e.items.size() - 1 : 0;
    if (!nullary && n != d.args.size()) throw ReadError("wrong number of arguments: " + Render(e));
    SmtTermList *list = nullptr;
    // Holds the address of list, not its value, so it frees whatever has been appended when a
    // later argument throws. Setting list to null below disarms it once the nodes are handed on to
    // the application.
    struct ListOwner {
      SmtTermList **l;
      ~ListOwner() {
        for (SmtTermList *x = *l; x != nullptr;) {
          SmtTermList *next = x->next;
          SmtTermFree(x->term);
          free(x);
          x = next;
        }
      }
    } owner{&list};
    for (size_t i = 1; i <= n; i++) {
      // Each argument is built in its own sort, so a function may take floating-point arguments
      // whatever the declaration says; only Bool, real and rounding-mode arguments are refused.
      RSort s = SortOf(e.items[i], env);
      if (s == kBool || s == kReal || s == kRm) throw ReadError("unsupported argument: " + Render(e.items[i]));
      list = SmtListAppend(list, Term(e.items[i], env, s));
    }
    SmtTermList *taken = list;
    list = nullptr;
    return SmtTermApp(SmtUFAppFromList(d.name.c_str(), taken));
  }

  // --- Terms ---

  static uint64_t Numeral(const std::string &t) {
    uint64_t v = 0;
    for (char c : t) {
      uint64_t d = static_cast<uint64_t>(c - '0');
      // Tests before multiplying, so v never wraps. For 18446744073709551615 the last step has v =
      // 1844674407370955161 and d = 5, and the bound is that same v, so it passes; with d = 6 the
      // bound is one less and it throws.
      if (v > (UINT64_MAX - d) / 10) throw ReadError("integer literal " + t + " is 2^64 or more");
      v = v * 10 + d;
    }
    return v;
  }

  static bool IsRne(const Sexp &e) {
    return e.IsSymbol("RNE") || e.IsSymbol("roundNearestTiesToEven");
  }

  SmtTerm *Nest(int32_t kind, int32_t op, const Sexp &e, const Env &env, RSort s, size_t from) {
    // Nests to the left from the operand at index from: (- a b c) becomes (a - b) - c.
    SmtTermOwner r(Term(e.items[from], env, s));
    for (size_t i = from + 1; i < e.items.size(); i++) {
      SmtTerm *t = Term(e.items[i], env, s);
      r.reset(SmtTermBin(kind, op, r.release(), t));
    }
    return r.release();
  }

  static SmtTerm *Literal(RSort s, const std::string &text) {
    // The solver's form of a literal is an application to a variable whose name is the number's
    // text: 0.5 as a Float32 is real2float32(0.5).
    return SmtTermApp(SmtUFAppNew(s == kF32S ? "real2float32" : "real2float64", 1, SmtTermVar(text.c_str())));
  }

  // The term of a real value under to_fp: a decimal, its negation or a
  // numeral.
  static bool RealText(const Sexp &e, std::string *out) {
    if (e.kind == Sexp::kDecimal || e.kind == Sexp::kNumeral) {
      *out = e.text;
      return true;
    }
    // The sign goes into the text, so (- 0.5) gives "-0.5" and no negation node.
    if (e.IsList() && e.items.size() == 2 && e.items[0].IsSymbol("-") &&
        (e.items[1].kind == Sexp::kDecimal || e.items[1].kind == Sexp::kNumeral)) {
      *out = "-" + e.items[1].text;
      return true;
    }
    return false;
  }

  SmtTerm *ToFp(RSort s, const Sexp &e, const Env &env) {
    if (e.items.size() != 3 || !IsRne(e.items[1])) {
      throw ReadError("to_fp needs the rounding mode RNE: " + Render(e));
    }
    const Sexp &x = e.items[2];
    std::string text;
    if (RealText(x, &text)) return Literal(s, text);
    if (x.IsList() && x.items.size() == 2 && x.items[0].IsSymbol("to_real")) {
      const Sexp &i = x.items[1];
      // The printer writes an integer constant in a floating-point context as to_real of a
      // numeral, so that form reads back as the plain constant. Other integer terms go through
      // Z_to_fp32 or Z_to_fp64.
      if (i.kind == Sexp::kNumeral) return SmtTermConst(Numeral(i.text));
      if (SortOf(i, env) != kIntS) throw ReadError("to_real of a non-integer: " + Render(x));
      return SmtTermApp(SmtUFAppNew(s == kF32S ? "Z_to_fp32" : "Z_to_fp64", 1, Term(i, env, kIntS)));
    }
    RSort from = SortOf(x, env);
    // Widening is the one conversion between the two formats that is accepted; Float64 to Float32
    // ends in the error below.
    if (s == kF64S && from == kF32S) return SmtTermApp(SmtUFAppNew("fp32_to_fp64", 1, Term(x, env, kF32S)));
    throw ReadError("unsupported conversion: " + Render(e));
  }

  // (fp #b.. #b.. #b..) as the exact decimal of its value.
  SmtTerm *FpLiteral(RSort s, const Sexp &e) {
    std::string bits;
    for (size_t i = 1; i < e.items.size(); i++) {
      const std::string &t = e.items[i].text;
      if (e.items[i].kind != Sexp::kBinary || t.size() < 3 || t[1] != 'b') {
        throw ReadError("unsupported floating-point literal " + Render(e));
      }
      bits += t.substr(2);
    }
    size_t width = s == kF32S ? 32 : 64;
    // Sign, exponent and significand together have to fill the format: 1 + 8 + 23 = 32 bits or 1 +
    // 11 + 52 = 64.
    if (bits.size() != width) throw ReadError("unsupported floating-point literal " + Render(e));
    uint64_t w = 0;
    for (char c : bits) w = (w << 1) | (c == '1' ? 1 : 0);
    double v;
    if (s == kF32S) {
      uint32_t u = static_cast<uint32_t>(w);
      float fv;
      memcpy(&fv, &u, sizeof fv);
      // Widening float to double is exact, so DoubleDecimal gives the exact value of a Float32
      // literal as well.
      v = fv;
    } else {
      memcpy(&v, &w, sizeof v);
    }
    if (std::isnan(v)) return Literal(s, "nan");
    if (std::isinf(v)) return Literal(s, v > 0 ? "inf" : "-inf");
    // Negative zero and negative numbers become a negation node over a positive literal, while
    // minus infinity above keeps its sign in the text.
    if (v == 0 && std::signbit(v)) {
      return SmtTermNew(s == kF32S ? SMT_Fp32Term : SMT_Fp64Term, s == kF32S ? SMT_FP32_NEG : SMT_FP64_NEG,
                        0, nullptr, nullptr, Literal(s, "0.0"), nullptr);
    }
    std::string t = DoubleDecimal(v);
    if (t[0] == '-') {
      return SmtTermNew(s == kF32S ? SMT_Fp32Term : SMT_Fp64Term, s == kF32S ? SMT_FP32_NEG : SMT_FP64_NEG,
                        0, nullptr, nullptr, Literal(s, t.substr(1)), nullptr);
    }
    return Literal(s, t);
  }

  // s is the sort the context needs. A term of another sort is refused; no conversion is ever put
  // in.
  SmtTerm *Term(const Sexp &e, const Env &env, RSort s) {
    Spend();
    if (++depth_ > kMaxDepth * 4) throw ReadError("formula nested too deeply");
    struct Leave {
      int *d;
      ~Leave() { --*d; }
    } leave{&depth_};
    bool fp = s == kF32S || s == kF64S;
    // In a floating-point context a bare numeral does not match here and is refused below; it has
    // to stand inside to_fp.
    if (e.kind == Sexp::kNumeral && s == kIntS) return SmtTermConst(Numeral(e.text));
    if (e.kind == Sexp::kSymbol) {
      if (const Bound *b = Lookup(env, e.text)) return Term(*b->expr, b->env, s);
      const Decl *d = FindDecl(e.text);
      if (d == nullptr) throw ReadError("unknown name: " + e.text);
      if (d->sort != s) throw ReadError("name of another sort: " + e.text);
      if (d->macro) {
        if (!d->params.empty()) throw ReadError("defined function used without arguments: " + e.text);
        return Term(*d->body, nullptr, s);
      }
      if (!d->args.empty()) return App(*d, e, env);
      return SmtTermVar(d->name.c_str());
    }
    if (!e.IsList() || e.items.empty()) throw ReadError("unsupported term: " + Render(e));
    const Sexp &h = e.items[0];
    size_t n = e.items.size() - 1;
    if (h.IsList() && h.items.size() >= 2 && h.items[0].IsSymbol("_") && h.items[1].IsSymbol("to_fp")) {
      if (FpSortOfIndices(h) != s) throw ReadError("conversion to another sort: " + Render(e));
      return ToFp(s, e, env);
    }
    if (h.kind != Sexp::kSymbol) throw ReadError("unsupported term: " + Render(e));
    const std::string &f = h.text;
    if (f == "let") return Term(e.items.back(), LetEnv(e, env), s);
    if (f == "!" && n >= 1) return Term(e.items[1], env, s);
    if (f == "ite") throw ReadError("ite on terms is not supported");
    if (!fp && s == kIntS) {
      // Constants are unsigned, so (- 5) becomes SMT_NEG over the constant 5.
      if (f == "-" && n == 1) return SmtTermNew(SMT_LiaUTerm, SMT_NEG, 0, nullptr, nullptr, Term(e.items[1], env, s), nullptr);
      if ((f == "+" || f == "-" || f == "*") && n >= 2) {
        int32_t op = f == "+" ? SMT_ADD : f == "-" ? SMT_MINUS : SMT_MULT;
        return Nest(SMT_LiaBTerm, op, e, env, s, 1);
      }
    }
    if (fp) {
      int32_t kind = s == kF32S ? SMT_Fp32Term : SMT_Fp64Term;
      // The table below holds the fp32 codes, and the fp64 ones lie four above: fp.add on Float64
      // is SMT_FP32_ADD + 4. The printer uses the same distance.
      int32_t shift = s == kF32S ? 0 : 4;
      if (f == "_" && n == 3) {
        if (FpSortOfIndices(e) != s) throw ReadError("constant of another sort: " + Render(e));
        const std::string &c = e.items[1].text;
        if (c == "+oo") return Literal(s, "inf");
        if (c == "-oo") return Literal(s, "-inf");
        if (c == "NaN") return Literal(s, "nan");
        if (c == "+zero") return Literal(s, "0.0");
        if (c == "-zero") {
          return SmtTermNew(kind, s == kF32S ? SMT_FP32_NEG : SMT_FP64_NEG, 0, nullptr, nullptr,
                            Literal(s, "0.0"), nullptr);
        }
        throw ReadError("unsupported constant: " + Render(e));
      }
      if (f == "fp" && n == 3) return FpLiteral(s, e);
      static const std::map<std::string, int32_t> kBinary = {
          {"fp.add", SMT_FP32_ADD}, {"fp.sub", SMT_FP32_SUB}, {"fp.mul", SMT_FP32_MUL}, {"fp.div", SMT_FP32_DIV}};
      auto b = kBinary.find(f);
      if (b != kBinary.end()) {
        if (n != 3 || !IsRne(e.items[1])) throw ReadError(f + " needs the rounding mode RNE and two operands");
        SmtTermOwner l(Term(e.items[2], env, s));
        return SmtTermBin(kind, b->second + shift, l.release(), Term(e.items[3], env, s));
      }
      if ((f == "fp.neg" || f == "fp.abs") && n == 1) {
        int32_t op = f == "fp.neg" ? (s == kF32S ? SMT_FP32_NEG : SMT_FP64_NEG)
                                   : (s == kF32S ? SMT_FP32_ABS : SMT_FP64_ABS);
        return SmtTermNew(kind, op, 0, nullptr, nullptr, Term(e.items[1], env, s), nullptr);
      }
      // Only Float64 has a square root operator here; on Float32 the name falls through to the
      // lookup of declared functions.
      if (f == "fp.sqrt" && s == kF64S) {
        if (n != 2 || !IsRne(e.items[1])) throw ReadError("fp.sqrt needs the rounding mode RNE");
        return SmtTermNew(kind, SMT_FP64_SQRT, 0, nullptr, nullptr, Term(e.items[2], env, s), nullptr);
      }
    }
    const Decl *d = FindDecl(f);
    if (d == nullptr) throw ReadError("unsupported operator: " + f);
    if (d->sort != s) throw ReadError("function of another sort: " + f);
    if (d->macro) return Term(*d->body, MacroEnv(*d, e, env), s);
    return App(*d, e, env);
  }
};

}  // namespace smtlib

// New proposition read from SMT-LIB text; null with a message in *error when
// the text is outside the subset.
inline SmtProp *SmtLibRead(const std::string &text, std::string *error = nullptr) {
  try {
    // Each call gets a new Reader, so no names or budget carry over. Only ReadError becomes a
    // message; other exceptions, such as std::bad_alloc, pass through to the caller.
    return smtlib::Reader().Read(text);
  } catch (const smtlib::ReadError &e) {
    if (error != nullptr) *error = e.what();
    return nullptr;
  }
}
