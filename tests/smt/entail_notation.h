// A small prefix notation for logic terms and propositions, built with the
// term and proposition constructors, for the entailment tests and the
// tool_entail driver.
//
// Types:   Z nat bool fp32 fp64 fp128 real Prop (list T) (-> A B ... R)
// Terms:   123  1.5f 2.0 3.0L (fp32, fp64, fp128 constants)  name
//          (+ a b) (- a b) (* a b) (/ a b) (% a b) (& a b) (| a b) (^ a b)
//          (<< a b) (>> a b) (neg a) (~ a) (! a) (idx l i) (time_cost)
//          (str TEXT) (real TEXT) (f :T ... args...) for a declared or
//          prelude function f, with optional type arguments :Z :fp32 ...
// Props:   true false (not p) (and p q ...) (or p q ...) (=> p q) (<=> p q)
//          (<= a b) (>= a b) (< a b) (> a b) (== a b) (!= a b) (cmp OP a b)
//          (forall i T p) (exists i T p) (isnull t) (notnull t) (maybenull t)
//          (P :T ... args...) or P for a predicate.
// Names are looked up among the binders in scope, then the declarations
// made here (var, fun), then the environment (the prelude).
#pragma once

#include <cstdlib>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "assertions/binder.h"
#include "assertions/expr_val.h"
#include "assertions/poly_type.h"
#include "assertions/prop.h"
#include "compiler/logic_type.h"
#include "compiler/real_lit.h"
#include "semantics/env.h"

namespace entail_notation {

// A node is either an atom, with its text in atom, or, when list is true, a list whose parts are
// in items. The text (f x) gives a list of the two atoms f and x. An empty list () parses, but
// Type, Term and Formula all throw on it.
struct Sx {
  bool list = false;
  std::string atom;
  std::vector<Sx> items;
};

// Each parenthesis is a token of its own and other text runs on to the next blank or parenthesis,
// so "(f x)" gives four tokens. There is no quoting, hence the TEXT of (str TEXT) cannot hold a
// blank or a parenthesis.
inline std::vector<std::string> Tokens(const std::string &text) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < text.size()) {
    char c = text[i];
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      i++;
    } else if (c == '(' || c == ')') {
      out.emplace_back(1, c);
      i++;
    } else {
      size_t j = i;
      while (j < text.size() && text[j] != ' ' && text[j] != '\t' && text[j] != '\n' && text[j] != '(' &&
             text[j] != ')') {
        j++;
      }
      out.push_back(text.substr(i, j - i));
      i = j;
    }
  }
  return out;
}

// Recursive descent over the tokens: on return *pos stands just past the expression read, which is
// how the loop below finds the next item and ParseOne finds leftover text.
inline Sx ParseSx(const std::vector<std::string> &tokens, size_t *pos) {
  if (*pos >= tokens.size()) throw std::runtime_error("unexpected end of input");
  const std::string &t = tokens[(*pos)++];
  if (t == ")") throw std::runtime_error("unexpected ')'");
  Sx sx;
  if (t != "(") {
    sx.atom = t;
    return sx;
  }
  sx.list = true;
  while (true) {
    if (*pos >= tokens.size()) throw std::runtime_error("missing ')'");
    if (tokens[*pos] == ")") {
      (*pos)++;
      return sx;
    }
    sx.items.push_back(ParseSx(tokens, pos));
  }
}

// Exactly one expression is allowed. Blank text fails in ParseSx for lack of a token, and "x y"
// fails here because pos stops at 1 of 2.
inline Sx ParseOne(const std::string &text) {
  std::vector<std::string> tokens = Tokens(text);
  size_t pos = 0;
  Sx sx = ParseSx(tokens, &pos);
  if (pos != tokens.size()) throw std::runtime_error("trailing text after expression");
  return sx;
}

// Turns notation text into types, terms and formulas over an environment that it borrows and must
// not outlive. The text overloads parse first and then call the Sx overloads, which recurse; bad
// input is reported as std::runtime_error.
class Builder {
 public:
  explicit Builder(SymbolEnv *env) : env_(env) {}

  SymbolEnv *Env() { return env_; }

  // Declares a logic symbol of that type (text in the type notation).
  int32_t Declare(const std::string &name, const std::string &type, LogicVarCategory category) {
    // The type is parsed before the symbol is made, so a bad type throws without adding anything
    // to the environment.
    CoreType *core = Type(ParseOne(type));
    LogicVar *var = EnvNewLogicVar(category, name.c_str(), env_);
    LogicVarTypeSetMono(var, core);
    // Declaring a name again overwrites the entry, and later lookups then find the newer symbol.
    declared_[name] = var->id;
    return var->id;
  }
  int32_t IdOf(const std::string &name) { return Lookup(name); }
  const std::map<std::string, int32_t> &Declared() const { return declared_; }

  ExprVal *Term(const std::string &text) { return Term(ParseOne(text)); }
  Prop *Formula(const std::string &text) { return Formula(ParseOne(text)); }

  CoreType *Type(const Sx &sx) {
    if (!sx.list) {
      // The numbers are the ids under which CoreTypeNewFreeRef refers to the built-in types; they
      // have to agree with the environment's own numbering.
      static const std::map<std::string, uint32_t> kIds = {
          {"Z", 1}, {"nat", 2}, {"bool", 3}, {"Prop", 6}, {"fp32", 10}, {"fp64", 11}, {"fp128", 12}, {"real", 13}};
      auto it = kIds.find(sx.atom);
      if (it == kIds.end()) throw std::runtime_error("unknown type " + sx.atom);
      return CoreTypeNewFreeRef(it->second);
    }
    if (sx.items.size() == 2 && Head(sx) == "list") {
      return CoreTypeNewApp(CoreTypeNewFreeRef(4), Type(sx.items[1]));
    }
    if (sx.items.size() >= 3 && Head(sx) == "->") {
      CoreType *result = Type(sx.items.back());
      // Arrows nest to the right, so the loop runs from the last parameter back to the first. For
      // (-> A B R) k takes the values 2 and 1, giving B -> R and then A -> (B -> R); item 0, the
      // arrow itself, is not reached.
      for (size_t k = sx.items.size() - 1; k-- > 1;) result = CoreTypeNewArrow(Type(sx.items[k]), result);
      return result;
    }
    throw std::runtime_error("bad type");
  }

  // Built-in heads are tried first, so a declared function spelled like one of them cannot be
  // applied through this notation. What remains is an application, whose argument count is not
  // checked here; tests use that to build ill-formed calls.
  ExprVal *Term(const Sx &sx) {
    if (!sx.list) return Atom(sx.atom);
    std::string head = Head(sx);
    static const std::map<std::string, int32_t> kBinops = {
        {"+", EXPR_BINOP_ADD}, {"-", EXPR_BINOP_SUB}, {"*", EXPR_BINOP_MUL}, {"/", EXPR_BINOP_DIV},
        {"%", EXPR_BINOP_MOD}, {"&", EXPR_BINOP_AND}, {"|", EXPR_BINOP_OR},  {"^", EXPR_BINOP_XOR},
        {"<<", EXPR_BINOP_SHL}, {">>", EXPR_BINOP_SHR}};
    static const std::map<std::string, int32_t> kUnops = {
        {"neg", EXPR_UNOP_NEG}, {"~", EXPR_UNOP_BNOT}, {"!", EXPR_UNOP_NOT}};
    auto b = kBinops.find(head);
    if (b != kBinops.end()) {
      Arity(sx, 2);
      // The left operand is built in its own statement because C++ does not fix the order in which
      // call arguments are evaluated.
      ExprVal *l = Term(sx.items[1]);
      return ExprValNewBinop(b->second, l, Term(sx.items[2]));
    }
    auto u = kUnops.find(head);
    if (u != kUnops.end()) {
      Arity(sx, 1);
      return ExprValNewUnop(u->second, Term(sx.items[1]));
    }
    if (head == "idx") {
      Arity(sx, 2);
      ExprVal *l = Term(sx.items[1]);
      return ExprValNewIndex(l, Term(sx.items[2]));
    }
    if (head == "time_cost") return ExprValNewTimeCost();
    if (head == "str") {
      Arity(sx, 1);
      return ExprValNewStringLit(sx.items[1].atom.c_str());
    }
    if (head == "real") {
      Arity(sx, 1);
      return ExprValNewRealLit(RealLitNew(sx.items[1].atom.c_str()));
    }
    PolyTypeList *types = PolyTypeListNew();
    ExprValList *args = ExprValListNew();
    Arguments(sx, types, args);
    return ExprValNewApp(Lookup(head), types, args);
  }

  Prop *Formula(const Sx &sx) {
    if (!sx.list) {
      if (sx.atom == "true") return PropNewTrue();
      if (sx.atom == "false") return PropNewFalse();
      return PropNewPred(Lookup(sx.atom), PolyTypeListNew(), ExprValListNew());
    }
    std::string head = Head(sx);
    static const std::map<std::string, int32_t> kConnectives = {
        {"and", PROP_AND}, {"or", PROP_OR}, {"=>", PROP_IMPLY}, {"<=>", PROP_IFF}};
    static const std::map<std::string, int32_t> kCompare = {{"<=", PROP_LE}, {">=", PROP_GE}, {"<", PROP_LT},
                                                            {">", PROP_GT},  {"==", PROP_EQ}, {"!=", PROP_NEQ}};
    static const std::map<std::string, int32_t> kPtr = {
        {"isnull", PROP_IS_NULL}, {"notnull", PROP_NOT_NULL}, {"maybenull", PROP_MAYBE_NULL}};
    auto c = kConnectives.find(head);
    if (c != kConnectives.end()) {
      if (sx.items.size() < 3) throw std::runtime_error(head + " needs two operands or more");
      Prop *p = Formula(sx.items[1]);
      // Folds to the left: (and p q r) becomes (p and q) and r. The same holds for =>, so (=> p q
      // r) means (p => q) => r and a right-nested implication must be written out.
      for (size_t k = 2; k < sx.items.size(); k++) p = PropNewBinop(c->second, p, Formula(sx.items[k]));
      return p;
    }
    if (head == "not") {
      Arity(sx, 1);
      return PropNewUnop(PROP_NOT, Formula(sx.items[1]));
    }
    auto k = kCompare.find(head);
    if (k != kCompare.end()) {
      Arity(sx, 2);
      ExprVal *l = Term(sx.items[1]);
      return PropNewCompare(k->second, l, Term(sx.items[2]));
    }
    if (head == "cmp") {
      Arity(sx, 3);
      ExprVal *l = Term(sx.items[2]);
      // The operator is given as a raw number, which lets a test build a comparison with an
      // operator that kCompare does not list, such as (cmp 9 x y).
      return PropNewCompare(atoi(sx.items[1].atom.c_str()), l, Term(sx.items[3]));
    }
    auto p = kPtr.find(head);
    if (p != kPtr.end()) {
      Arity(sx, 1);
      return PropNewPtrTest(p->second, Term(sx.items[1]));
    }
    if (head == "ptr") {
      Arity(sx, 2);
      return PropNewPtrTest(atoi(sx.items[1].atom.c_str()), Term(sx.items[2]));
    }
    if (head == "forall" || head == "exists") {
      Arity(sx, 3);
      const std::string &name = sx.items[1].atom;
      CoreType *type = Type(sx.items[2]);
      LogicVar *var = EnvNewLogicVar(LOGIC_FORALL, name.c_str(), env_);
      // Two owners need the type: the variable gets the extra reference taken here, and the
      // quantifier node built below gets the original one.
      LogicVarTypeSetMono(var, CoreTypeRetain(type));
      int32_t id = var->id;
      // The binder is pushed after its type is read and before its body, so only the body can see
      // it.
      bound_.emplace_back(name, id);
      Prop *body = nullptr;
      try {
        body = Formula(sx.items[3]);
      } catch (...) {
        // Without this pop a failed body would leave the name bound, and later formulas from the
        // same Builder would resolve it to a dead binder.
        bound_.pop_back();
        CoreTypeRelease(type);
        throw;
      }
      bound_.pop_back();
      return PropNewQuant(head == "forall" ? PROP_FORALL : PROP_EXISTS, id, name.c_str(), type, body);
    }
    PolyTypeList *types = PolyTypeListNew();
    ExprValList *args = ExprValListNew();
    Arguments(sx, types, args);
    return PropNewPred(Lookup(head), types, args);
  }

 private:
  SymbolEnv *env_;
  std::map<std::string, int32_t> declared_;
  // A stack of the quantifier binders around the formula being read, innermost last; it is empty
  // again once the outermost quantifier is done or has thrown.
  std::vector<std::pair<std::string, int32_t>> bound_;

  static std::string Head(const Sx &sx) {
    if (sx.items.empty() || sx.items[0].list) throw std::runtime_error("a list must start with a name");
    return sx.items[0].atom;
  }
  // The head counts as an item, hence n + 1. Callers have been through Head first, so items[0]
  // exists and is an atom.
  static void Arity(const Sx &sx, size_t n) {
    if (sx.items.size() != n + 1) {
      throw std::runtime_error(sx.items[0].atom + " takes " + std::to_string(n) + " operands");
    }
  }

  int32_t Lookup(const std::string &name) {
    // Searched from the innermost binder outwards, so in (forall i Z (exists i Z (P i))) the i of
    // P is the one bound by exists.
    for (auto it = bound_.rbegin(); it != bound_.rend(); ++it) {
      if (it->first == name) return it->second;
    }
    auto d = declared_.find(name);
    if (d != declared_.end()) return d->second;
    LogicVar *var = EnvLookupLogicVar(name.c_str(), env_);
    if (var == nullptr) throw std::runtime_error("unknown name " + name);
    return var->id;
  }

  // Type and term arguments go to separate lists, so (f 1 :Z 2) builds the same as (f :Z 1 2).
  // Only a type written as one atom can be passed, since the tokenizer splits ":(list Z)" at the
  // parenthesis; a lone ":" is read as a term.
  void Arguments(const Sx &sx, PolyTypeList *types, ExprValList *args) {
    for (size_t k = 1; k < sx.items.size(); k++) {
      const Sx &item = sx.items[k];
      if (!item.list && item.atom.size() > 1 && item.atom[0] == ':') {
        Sx type;
        type.atom = item.atom.substr(1);
        CoreType *core = Type(type);
        PolyTypeListAppend(PolyTypeFromCoreType(core), types);
        CoreTypeRelease(core);
      } else {
        ExprValListAppend(Term(item), args);
      }
    }
  }

  ExprVal *Atom(const std::string &a) {
    if (a.empty()) throw std::runtime_error("empty atom");
    // Only a leading digit makes a number, so -1 is looked up as a name and a negative constant is
    // written (neg 1). All digits give an integer, capped by strtoull at the largest unsigned
    // value; text such as 1.5f goes to the float reader.
    if (a[0] >= '0' && a[0] <= '9') {
      if (a.find_first_not_of("0123456789") == std::string::npos) {
        return ExprValNewConst(strtoull(a.c_str(), nullptr, 10));
      }
      FloatValue value;
      FloatValueFromText(&value, a.c_str());
      return ExprValNewFloatConst(&value);
    }
    return ExprValNewVar(Lookup(a));
  }
};

}  // namespace entail_notation
