#include "SymExec/SymExec/QuickFacts.h"

#include <algorithm>
#include <initializer_list>
#include <map>
#include <tuple>
#include <utility>
#include <vector>

#include "assertions/const_fold.h"
#include "assertions/expr_val.h"
#include "assertions/prop.h"
#include "assertions/type_infer.h"
#include "compiler/logic_type.h"
#include "semantics/env.h"
#include "semantics/nimbratype.h"

namespace {

using Wide = __int128;

// Far below the range of Wide: sums and products of two such stay exact.
constexpr Wide kLimit = Wide{1} << 100;
// Terms over more distinct atoms are left to the solver.
constexpr size_t kMaxAtoms = 32;

bool InRange(Wide v) { return v <= kLimit && v >= -kLimit; }

// a * b when both and the product stay within the limit.
bool Mul(Wide a, Wide b, Wide *out) {
  if (!InRange(a) || !InRange(b)) return false;
  Wide ma = a < 0 ? -a : a, mb = b < 0 ? -b : b;
  if (ma != 0 && mb > kLimit / ma) return false;
  *out = a * b;
  return true;
}

// c * atoms + constant; ok is false when the term is beyond this reading.
struct Linear {
  Wide constant = 0;
  std::vector<std::pair<const ExprVal *, Wide>> atoms;
  bool ok = true;

  void AddAtom(const ExprVal *atom, Wide coef) {
    for (auto &a : atoms) {
      if (ExprValEqual(a.first, atom)) {
        a.second += coef;
        if (!InRange(a.second)) ok = false;
        return;
      }
    }
    if (atoms.size() == kMaxAtoms) {
      ok = false;
      return;
    }
    atoms.emplace_back(atom, coef);
  }
  void DropZeros() {
    atoms.erase(std::remove_if(atoms.begin(), atoms.end(),
                               [](const std::pair<const ExprVal *, Wide> &a) { return a.second == 0; }),
                atoms.end());
  }
};

// The value of an integer literal, possibly negated.
bool SmallConst(const ExprVal *t, Wide *out) {
  Wide sign = 1;
  while (t != nullptr && t->tag == EXPR_VAL_UNOP && t->unop.op == EXPR_UNOP_NEG) {
    sign = -sign;
    t = t->unop.operand;
  }
  if (t == nullptr || t->tag != EXPR_VAL_CONST) return false;
  *out = sign * static_cast<Wide>(t->const_value);
  return true;
}

// Not read further: a term AddLinear takes as one atom.
bool IsAtom(const ExprVal *t) {
  return t->tag != EXPR_VAL_CONST && t->tag != EXPR_VAL_UNOP && t->tag != EXPR_VAL_BINOP;
}

// scale * term added into out. A loop over an explicit stack: a long sum is
// a deep tree.
void AddLinear(const ExprVal *term, Wide scale, Linear *out) {
  // Most sides of a fact are a constant or an atom: no stack for them.
  if (term != nullptr && InRange(scale) && IsAtom(term)) {
    out->AddAtom(term, scale);
    return;
  }
  Wide product = 0;
  if (term != nullptr && term->tag == EXPR_VAL_CONST &&
      Mul(scale, static_cast<Wide>(term->const_value), &product)) {
    out->constant += product;
    if (!InRange(out->constant)) out->ok = false;
    return;
  }
  std::vector<std::pair<const ExprVal *, Wide>> todo{{term, scale}};
  while (!todo.empty() && out->ok) {
    auto [t, m] = todo.back();
    todo.pop_back();
    if (t == nullptr || !InRange(m)) {
      out->ok = false;
      break;
    }
    Wide c = 0;
    Wide product = 0;
    if (t->tag == EXPR_VAL_CONST) {
      if (!Mul(m, static_cast<Wide>(t->const_value), &product)) {
        out->ok = false;
        break;
      }
      out->constant += product;
      if (!InRange(out->constant)) out->ok = false;
    } else if (t->tag == EXPR_VAL_UNOP && t->unop.op == EXPR_UNOP_NEG) {
      todo.emplace_back(t->unop.operand, -m);
    } else if (t->tag == EXPR_VAL_BINOP && t->binop.op == EXPR_BINOP_ADD) {
      todo.emplace_back(t->binop.right, m);
      todo.emplace_back(t->binop.left, m);
    } else if (t->tag == EXPR_VAL_BINOP && t->binop.op == EXPR_BINOP_SUB) {
      todo.emplace_back(t->binop.right, -m);
      todo.emplace_back(t->binop.left, m);
    } else if (t->tag == EXPR_VAL_BINOP && t->binop.op == EXPR_BINOP_MUL &&
               SmallConst(t->binop.left, &c)) {
      if (!Mul(m, c, &product)) out->ok = false;
      todo.emplace_back(t->binop.right, product);
    } else if (t->tag == EXPR_VAL_BINOP && t->binop.op == EXPR_BINOP_MUL &&
               SmallConst(t->binop.right, &c)) {
      if (!Mul(m, c, &product)) out->ok = false;
      todo.emplace_back(t->binop.left, product);
    } else {
      out->AddAtom(t, m);
    }
  }
}

// Whether leaves are integers, remembered for the few distinct leaves one
// list of facts has (inferring a type is most of the cost of reading a fact).
class IntegerLeaves {
 public:
  explicit IntegerLeaves(SymbolEnv *env) : env_(env) {}
  bool OverZ(const ExprVal *leaf) {
    for (const auto &[seen, z] : seen_) {
      if (ExprValEqual(seen, leaf)) return z;
    }
    Atype *type = ExprValInferTypeTop(leaf, env_);
    bool z = AtypeIsZ(type);
    AtypeRelease(type);
    if (seen_.size() < kRemembered) seen_.emplace_back(leaf, z);
    return z;
  }

 private:
  static constexpr size_t kRemembered = 8;
  SymbolEnv *env_;
  std::vector<std::pair<const ExprVal *, bool>> seen_;
};

// Whether a comparison is over Z. Rounding a bound, excluding a point and
// cancelling x - x hold there only: floating-point comparisons go to the
// solver. Both sides and every operand of an arithmetic chain have one type,
// so the leftmost leaf of the left side tells.
bool OverIntegers(const Prop *p, IntegerLeaves *leaves) {
  const ExprVal *leaf = p->compare.left;
  while (leaf != nullptr) {
    if (leaf->tag == EXPR_VAL_BINOP) {
      leaf = leaf->binop.left;
    } else if (leaf->tag == EXPR_VAL_UNOP && leaf->unop.op == EXPR_UNOP_NEG) {
      leaf = leaf->unop.operand;
    } else {
      break;
    }
  }
  if (leaf == nullptr) return false;
  if (leaf->tag == EXPR_VAL_CONST) return true;
  return leaves->OverZ(leaf);
}

// left - right of a comparison; not ok unless it is over Z.
Linear Difference(const Prop *p, IntegerLeaves *leaves) {
  Linear form;
  if (!OverIntegers(p, leaves)) {
    form.ok = false;
    return form;
  }
  AddLinear(p->compare.left, 1, &form);
  AddLinear(p->compare.right, -1, &form);
  form.DropZeros();
  return form;
}

bool Compare(Wide v, int32_t op) {
  switch (op) {
    case PROP_LE: return v <= 0;
    case PROP_GE: return v >= 0;
    case PROP_LT: return v < 0;
    case PROP_GT: return v > 0;
    case PROP_EQ: return v == 0;
    default: return v != 0;
  }
}

int32_t Flipped(int32_t op) {
  switch (op) {
    case PROP_LE: return PROP_GE;
    case PROP_GE: return PROP_LE;
    case PROP_LT: return PROP_GT;
    case PROP_GT: return PROP_LT;
    default: return op;
  }
}

// b > 0. A unit divisor, the common case, needs no wide division.
Wide FloorDiv(Wide a, Wide b) {
  if (b == 1) return a;
  Wide q = a / b;
  return (a % b != 0 && a < 0) ? q - 1 : q;
}
Wide CeilDiv(Wide a, Wide b) {
  if (b == 1) return a;
  Wide q = a / b;
  return (a % b != 0 && a > 0) ? q + 1 : q;
}

// The logic variable a term is, applied to nothing; null for any other term.
LogicVar *BareVariable(const ExprVal *t, SymbolEnv *env) {
  if (t == nullptr || t->tag != EXPR_VAL_APP || t->app.ref.kind != LOGIC_REF_FREE) return nullptr;
  if (!PolyTypeListIsEmpty(t->app.type_args) || !ExprValListIsEmpty(t->app.args)) return nullptr;
  return EnvFindLogicVarById(static_cast<int32_t>(t->app.ref.value), env);
}

// A variable that means nothing but its value: not a definition, an
// address, a projection or a separation predicate.
bool PlainVariable(const ExprVal *t, SymbolEnv *env) {
  LogicVar *v = BareVariable(t, env);
  if (v == nullptr || v->owner != nullptr) return false;
  return v->category == LOGIC_USER_EXISTS || v->category == LOGIC_GEN_EXISTS ||
         v->category == LOGIC_FORALL || v->category == LOGIC_FREE;
}

// What the facts say of one atom: an interval and points outside it.
struct AtomFacts {
  explicit AtomFacts(const ExprVal *a) : atom(a) {}
  const ExprVal *atom;
  bool has_lo = false, has_hi = false;
  Wide lo = 0, hi = 0;
  std::vector<Wide> excluded;
  bool empty = false;  // no integer satisfies c * atom == k

  void Lower(Wide v) {
    if (!has_lo || v > lo) lo = v;
    has_lo = true;
  }
  void Upper(Wide v) {
    if (!has_hi || v < hi) hi = v;
    has_hi = true;
  }
  // c * atom op k, c != 0.
  void Add(Wide c, int32_t op, Wide k) {
    if (c < 0) {
      c = -c;
      k = -k;
      op = Flipped(op);
    }
    switch (op) {
      case PROP_LE: Upper(FloorDiv(k, c)); break;
      case PROP_LT: Upper(CeilDiv(k, c) - 1); break;
      case PROP_GE: Lower(CeilDiv(k, c)); break;
      case PROP_GT: Lower(FloorDiv(k, c) + 1); break;
      case PROP_EQ:
        if (k % c != 0) {
          empty = true;
        } else {
          Lower(k / c);
          Upper(k / c);
        }
        break;
      default:
        if (k % c == 0) excluded.push_back(k / c);
        break;
    }
  }
  bool Excludes(Wide v) const { return std::find(excluded.begin(), excluded.end(), v) != excluded.end(); }
  // The excluded points within the bounds, sorted: the others say nothing
  // more (a chain x != 100, x != 101, ... above x < 100 is not sorted again
  // at every fact).
  std::vector<Wide> ExcludedWithin() const {
    std::vector<Wide> within;
    for (Wide v : excluded) {
      if ((!has_lo || v >= lo) && (!has_hi || v <= hi)) within.push_back(v);
    }
    std::sort(within.begin(), within.end());
    return within;
  }
  // Some integer meets every fact. An interval holding more points than are
  // excluded keeps one, with no need to find it (a chain x != k adds a
  // point per branch, and each branch asks).
  bool Satisfiable() const {
    if (empty || (has_lo && has_hi && lo > hi)) return false;
    if (!has_lo || !has_hi || hi - lo >= static_cast<Wide>(excluded.size())) return true;
    Wide value = 0;
    return Witness(&value);
  }
  // Some integer meets every fact; the witness in *value.
  bool Witness(Wide *value) const {
    if (empty || (has_lo && has_hi && lo > hi)) return false;
    std::vector<Wide> within = ExcludedWithin();
    auto out = [&within](Wide v) { return std::binary_search(within.begin(), within.end(), v); };
    Wide step = (!has_lo && has_hi) ? -1 : 1;
    Wide v = has_lo ? lo : (has_hi ? hi : 0);
    while (out(v)) v += step;
    if ((has_lo && v < lo) || (has_hi && v > hi)) return false;
    *value = v;
    return true;
  }
};

// The facts read as bounds of atoms; facts outside that reading are counted.
struct FactTable {
  IntegerLeaves leaves;
  std::vector<AtomFacts> atoms;
  bool contradiction = false;  // a fact false by itself, or an empty set
  int32_t unread = 0;          // facts of another shape

  AtomFacts *Find(const ExprVal *atom, bool make) {
    for (AtomFacts &a : atoms) {
      if (ExprValEqual(a.atom, atom)) return &a;
    }
    if (!make) return nullptr;
    atoms.emplace_back(atom);
    return &atoms.back();
  }

  void Read(const Prop *p) {
    if (p->tag == PROP_KIND_COMPARE) {
      ReadCompare(p);
      return;
    }
    std::vector<const Prop *> todo{p};
    while (!todo.empty()) {
      const Prop *q = todo.back();
      todo.pop_back();
      if (q->tag == PROP_KIND_TRUE) continue;
      if (q->tag == PROP_KIND_FALSE) {
        contradiction = true;
        continue;
      }
      if (q->tag == PROP_KIND_BINARY && q->binary.op == PROP_AND) {
        todo.push_back(q->binary.right);
        todo.push_back(q->binary.left);
        continue;
      }
      if (q->tag != PROP_KIND_COMPARE) {
        unread++;
        continue;
      }
      ReadCompare(q);
    }
  }

  void ReadCompare(const Prop *q) {
    // atom op k, the most common fact, read as the linear form atom - k
    // would be, without building it.
    const ExprVal *left = q->compare.left, *right = q->compare.right;
    if (left != nullptr && right != nullptr && IsAtom(left) && right->tag == EXPR_VAL_CONST) {
      if (leaves.OverZ(left)) {
        Find(left, true)->Add(1, q->compare.op, static_cast<Wide>(right->const_value));
      } else {
        unread++;
      }
      return;
    }
    Linear form = Difference(q, &leaves);
    if (!form.ok || form.atoms.size() > 1) {
      unread++;
    } else if (form.atoms.empty()) {
      if (!Compare(form.constant, q->compare.op)) contradiction = true;
    } else {
      Find(form.atoms[0].first, true)->Add(form.atoms[0].second, q->compare.op, -form.constant);
    }
  }

  // The facts of each list in turn, as if the lists were one.
  FactTable(std::initializer_list<const PropList *> lists, SymbolEnv *e) : leaves(e) {
    for (const PropList *facts : lists) {
      for (const PropList *f = facts; f != nullptr; f = f->next) {
        if (f->prop != nullptr) Read(f->prop);
      }
    }
  }

  bool Refuted() {
    if (contradiction) return true;
    for (AtomFacts &a : atoms) {
      if (a.empty || (a.has_lo && a.has_hi && a.lo > a.hi)) return true;
      // A small interval every point of which is excluded.
      if (a.has_lo && a.has_hi && a.hi - a.lo < static_cast<Wide>(a.excluded.size())) {
        std::vector<Wide> within = a.ExcludedWithin();
        bool all = true;
        for (Wide v = a.lo; v <= a.hi && all; v++) {
          all = std::binary_search(within.begin(), within.end(), v);
        }
        if (all) return true;
      }
    }
    return false;
  }

  // QuickFactsRefuted's answer on the facts read.
  int32_t Answer(SymbolEnv *env) {
    if (Refuted()) return QUICK_YES;
    if (unread != 0) return QUICK_UNKNOWN;
    return HasModel(env) ? QUICK_NO : QUICK_UNKNOWN;
  }

  // Every atom is a plain variable some value of which meets its facts.
  bool HasModel(SymbolEnv *env) {
    for (AtomFacts &a : atoms) {
      if (!PlainVariable(a.atom, env) || !a.Satisfiable()) return false;
    }
    return true;
  }

  // The least and greatest value of a linear form, when both are bounded.
  bool Range(const Linear &form, Wide *lo, Wide *hi) {
    Wide l = form.constant, h = form.constant;
    for (const auto &[atom, c] : form.atoms) {
      AtomFacts *a = Find(atom, false);
      if (a == nullptr || !a->has_lo || !a->has_hi) return false;
      Wide at_lo = 0, at_hi = 0;
      if (!Mul(c, a->lo, &at_lo) || !Mul(c, a->hi, &at_hi)) return false;
      l += c > 0 ? at_lo : at_hi;
      h += c > 0 ? at_hi : at_lo;
      if (!InRange(l) || !InRange(h)) return false;
    }
    *lo = l;
    *hi = h;
    return true;
  }
};

bool FollowsFrom(FactTable *table, const PropList *facts, const Prop *target) {
  for (const PropList *f = facts; f != nullptr; f = f->next) {
    if (f->prop != nullptr && PropositionCheckEqual(f->prop, target)) return true;
  }
  if (target->tag == PROP_KIND_TRUE) return true;
  if (target->tag != PROP_KIND_COMPARE) return false;
  Linear form = Difference(target, &table->leaves);
  if (!form.ok) return false;
  int32_t op = target->compare.op;
  if (form.atoms.empty()) return Compare(form.constant, op);
  if (op == PROP_NEQ && form.atoms.size() == 1) {
    // c * a + k != 0 holds where a's facts exclude -k / c.
    Wide c = form.atoms[0].second, k = -form.constant;
    if (k % c != 0) return true;
    AtomFacts *a = table->Find(form.atoms[0].first, false);
    if (a != nullptr && a->Excludes(k / c)) return true;
  }
  Wide lo = 0, hi = 0;
  if (!table->Range(form, &lo, &hi)) return false;
  switch (op) {
    case PROP_LE: return hi <= 0;
    case PROP_GE: return lo >= 0;
    case PROP_LT: return hi < 0;
    case PROP_GT: return lo > 0;
    case PROP_EQ: return lo == 0 && hi == 0;
    default: return hi < 0 || lo > 0;
  }
}

size_t Length(const PropList *list) {
  size_t n = 0;
  for (; list != nullptr; list = list->next) n++;
  return n;
}

// The first node of the longest run of targets that ends the list and says
// fact by fact what the facts' last ones say (null: none). A solve's frame
// ends its targets with the state's facts in their order, and each of those
// holds as the fact it repeats: checked in one walk, not one search each.
// A conjunction stays out of the run: it is checked part by part.
const PropList *RepeatedEnd(const PropList *facts, const PropList *targets) {
  size_t nf = Length(facts);
  size_t nt = Length(targets);
  for (; nf > nt; nf--) facts = facts->next;
  for (; nt > nf; nt--) targets = targets->next;
  const PropList *start = targets;
  for (; targets != nullptr; targets = targets->next, facts = facts->next) {
    const Prop *t = targets->prop;
    if (t == nullptr || (t->tag == PROP_KIND_BINARY && t->binary.op == PROP_AND) ||
        !PropositionCheckEqual(facts->prop, t)) {
      start = targets->next;
    }
  }
  return start;
}

// TargetsHold over the facts' table, already read.
int32_t TargetsHoldIn(FactTable *table, const PropList *facts, const PropList *targets,
                      bool from_refuted) {
  // Facts that contradict each other give every target.
  if (table->Refuted()) return from_refuted ? QUICK_YES : QUICK_UNKNOWN;
  const PropList *repeated = RepeatedEnd(facts, targets);
  for (const PropList *t = targets; t != repeated; t = t->next) {
    std::vector<const Prop *> todo{t->prop};
    while (!todo.empty()) {
      const Prop *p = todo.back();
      todo.pop_back();
      if (p == nullptr) return QUICK_UNKNOWN;
      if (p->tag == PROP_KIND_BINARY && p->binary.op == PROP_AND) {
        todo.push_back(p->binary.right);
        todo.push_back(p->binary.left);
        continue;
      }
      if (!FollowsFrom(table, facts, p)) return QUICK_UNKNOWN;
    }
  }
  return QUICK_YES;
}

}  // namespace

int32_t QuickFactsRefuted(const PropList *facts, SymbolEnv *env) {
  return QuickFactsRefuted(facts, nullptr, env);
}

int32_t QuickFactsRefuted(const PropList *front, const PropList *rest, SymbolEnv *env) {
  FactTable table({front, rest}, env);
  return table.Answer(env);
}

namespace {

// A search for integer values that make every fact true. The variables are
// taken in order; each tries the values its own bounds give and the ones
// that put a linear fact, whose other variables are set, on its boundary. A
// fact is evaluated, exactly as the constant folder would, once its last
// variable is set. The search is bounded: failing to find a model says
// nothing.
class ModelSearch {
 public:
  ModelSearch(const PropList *facts, SymbolEnv *env) : leaves_(env), env_(env) {
    for (const PropList *f = facts; f != nullptr && readable_; f = f->next) {
      if (f->prop != nullptr) Read(f->prop);
    }
  }

  bool Found() {
    if (!readable_) return false;
    // One level of the search per variable.
    if (vars_.size() > kMaxVariables) return false;
    for (Fact &fact : facts_) {
      if (fact.linear && fact.terms.size() == 1) {
        bounds_[fact.terms[0].first].Add(fact.terms[0].second, fact.op, -fact.constant);
      }
    }
    Order();
    values_.assign(vars_.size(), 0);
    budget_ = std::max<int64_t>(kBudget, 8 * static_cast<int64_t>(vars_.size()));
    // Closed facts are evaluated before any variable is set.
    for (const Fact &fact : facts_) {
      if (fact.last < 0 && !Holds(fact)) return false;
    }
    return Assign(0);
  }

 private:
  struct Fact {
    const Prop *compare;
    bool linear = false;  // terms and constant are its difference, over variables only
    std::vector<std::pair<int32_t, Wide>> terms;  // variable index, coefficient
    Wide constant = 0;
    int32_t op = PROP_EQ;
    std::vector<int32_t> vars;  // every variable it reads
    int32_t last = -1;  // the latest place of its variables in the order
  };

  static constexpr int64_t kBudget = 4096;  // values tried in one search, at least
  static constexpr size_t kMaxVariables = 1024;
  static constexpr int32_t kMaxDepth = 64;  // of a term the evaluator reads

  void Read(const Prop *p) {
    std::vector<const Prop *> todo{p};
    while (!todo.empty() && readable_) {
      const Prop *q = todo.back();
      todo.pop_back();
      if (q->tag == PROP_KIND_TRUE) continue;
      if (q->tag == PROP_KIND_BINARY && q->binary.op == PROP_AND) {
        todo.push_back(q->binary.right);
        todo.push_back(q->binary.left);
        continue;
      }
      if (q->tag != PROP_KIND_COMPARE || !OverIntegers(q, &leaves_)) {
        readable_ = false;
        break;
      }
      Fact fact;
      fact.compare = q;
      fact.op = q->compare.op;
      if (!Collect(q->compare.left, 0, &fact.vars) || !Collect(q->compare.right, 0, &fact.vars)) {
        readable_ = false;
        break;
      }
      Linear form;
      AddLinear(q->compare.left, 1, &form);
      AddLinear(q->compare.right, -1, &form);
      form.DropZeros();
      fact.linear = form.ok;
      for (const auto &[atom, c] : form.atoms) {
        fact.linear = fact.linear && PlainVariable(atom, env_);
        if (fact.linear) fact.terms.emplace_back(Index(atom), c);
      }
      fact.constant = form.constant;
      facts_.push_back(std::move(fact));
    }
  }

  // The variables of a term the evaluator reads, numbered; false for any
  // other term.
  bool Collect(const ExprVal *t, int32_t depth, std::vector<int32_t> *seen) {
    if (t == nullptr || depth > kMaxDepth) return false;
    switch (t->tag) {
      case EXPR_VAL_CONST:
        return true;
      case EXPR_VAL_UNOP:
        return t->unop.op == EXPR_UNOP_NEG && Collect(t->unop.operand, depth + 1, seen);
      case EXPR_VAL_BINOP:
        if (t->binop.op != EXPR_BINOP_ADD && t->binop.op != EXPR_BINOP_SUB &&
            t->binop.op != EXPR_BINOP_MUL && t->binop.op != EXPR_BINOP_DIV &&
            t->binop.op != EXPR_BINOP_MOD) {
          return false;
        }
        return Collect(t->binop.left, depth + 1, seen) && Collect(t->binop.right, depth + 1, seen);
      case EXPR_VAL_APP: {
        if (PlainVariable(t, env_)) {
          int32_t var = Index(t);
          if (std::find(seen->begin(), seen->end(), var) == seen->end()) seen->push_back(var);
          return true;
        }
        Wide k = 0;
        if (NamedConstant(t, &k)) return true;
        const ExprVal *value = nullptr;
        int32_t width = 0;
        bool is_signed = false;
        return LastBits(t, &value, &width, &is_signed) && Collect(value, depth + 1, seen);
      }
      default:
        return false;
    }
  }

  bool NamedConstant(const ExprVal *t, Wide *out) const {
    static const std::pair<const char *, Wide> kConstants[] = {
        {"INT_MAX", Wide{2147483647}},
        {"INT_MIN", -Wide{2147483648}},
        {"UINT_MAX", Wide{4294967295u}},
        {"INT64_MAX", Wide{INT64_MAX}},
        {"INT64_MIN", Wide{INT64_MIN}},
        {"UINT64_MAX", Wide{UINT64_MAX}},
    };
    if (!ExprValListIsEmpty(t->app.args)) return false;
    for (const auto &[name, value] : kConstants) {
      if (ExprValIsBuiltinApp(t, env_, name)) {
        *out = value;
        return true;
      }
    }
    return false;
  }

  // signed_last_nbits(value, width) or unsigned_last_nbits(value, width)
  // with a constant width of 1 to 64 bits.
  bool LastBits(const ExprVal *t, const ExprVal **value, int32_t *width, bool *is_signed) const {
    *is_signed = ExprValIsBuiltinApp(t, env_, "signed_last_nbits");
    if (!*is_signed && !ExprValIsBuiltinApp(t, env_, "unsigned_last_nbits")) return false;
    if (t->app.args == nullptr || t->app.args->head == nullptr ||
        t->app.args->head->next == nullptr || t->app.args->head->next->next != nullptr) {
      return false;
    }
    Wide w = 0;
    if (!SmallConst(t->app.args->head->next->value, &w) || w < 1 || w > 64) return false;
    *value = t->app.args->head->value;
    *width = static_cast<int32_t>(w);
    return true;
  }

  int32_t Index(const ExprVal *atom) {
    for (size_t i = 0; i < vars_.size(); i++) {
      if (ExprValEqual(vars_[i], atom)) return static_cast<int32_t>(i);
    }
    vars_.push_back(atom);
    bounds_.emplace_back(atom);
    return static_cast<int32_t>(vars_.size() - 1);
  }

  // The term's value under the variables set so far; false where the
  // folder would stop (a zero divisor) or the value leaves the exact range.
  bool Eval(const ExprVal *t, Wide *out) const {
    Wide a = 0, b = 0;
    switch (t->tag) {
      case EXPR_VAL_CONST:
        *out = static_cast<Wide>(t->const_value);
        return true;
      case EXPR_VAL_UNOP:
        if (!Eval(t->unop.operand, &a)) return false;
        *out = -a;
        return true;
      case EXPR_VAL_BINOP:
        if (!Eval(t->binop.left, &a) || !Eval(t->binop.right, &b)) return false;
        switch (t->binop.op) {
          case EXPR_BINOP_ADD: *out = a + b; break;
          case EXPR_BINOP_SUB: *out = a - b; break;
          case EXPR_BINOP_MUL:
            if (!Mul(a, b, out)) return false;
            break;
          // Both truncate toward zero, as the folder does.
          case EXPR_BINOP_DIV:
            if (b == 0) return false;
            *out = a / b;
            break;
          case EXPR_BINOP_MOD:
            if (b == 0) return false;
            *out = a % b;
            break;
          default: return false;
        }
        return InRange(*out);
      case EXPR_VAL_APP: {
        for (size_t i = 0; i < vars_.size(); i++) {
          if (ExprValEqual(vars_[i], t)) {
            *out = values_[i];
            return true;
          }
        }
        if (NamedConstant(t, out)) return true;
        const ExprVal *value = nullptr;
        int32_t width = 0;
        bool is_signed = false;
        if (!LastBits(t, &value, &width, &is_signed) || !Eval(value, &a)) return false;
        Wide modulus = Wide{1} << width;
        Wide r = a % modulus;
        if (r < 0) r += modulus;
        if (is_signed && r >= modulus / 2) r -= modulus;
        *out = r;
        return true;
      }
      default:
        return false;
    }
  }

  bool Holds(const Fact &fact) const {
    Wide left = 0, right = 0;
    return Eval(fact.compare->compare.left, &left) && Eval(fact.compare->compare.right, &right) &&
           Compare(left - right, fact.op);
  }

  std::vector<Wide> Candidates(int32_t var) const {
    const AtomFacts &own = bounds_[var];
    std::vector<Wide> values;
    Wide witness = 0;
    if (own.Witness(&witness)) values.push_back(witness);
    for (Wide v : {Wide{0}, Wide{1}, Wide{-1}}) values.push_back(v);
    if (own.has_lo) values.insert(values.end(), {own.lo, own.lo + 1});
    if (own.has_hi) values.insert(values.end(), {own.hi, own.hi - 1});
    if (own.has_lo && own.has_hi) values.push_back(own.lo + (own.hi - own.lo) / 2);
    for (const Fact &fact : facts_) {
      if (!fact.linear || fact.terms.size() < 2) continue;
      Wide c = 0;
      Wide rest = fact.constant;
      bool settled = true;
      for (const auto &[other, k] : fact.terms) {
        if (other == var) {
          c += k;
          continue;
        }
        Wide product = 0;
        if (place_[other] > place_[var] || !Mul(k, values_[other], &product)) settled = false;
        rest += product;
      }
      if (!settled || c == 0 || !InRange(rest)) continue;
      // c * var + rest on its boundary, and either side of it.
      Wide lo = c > 0 ? FloorDiv(-rest, c) : FloorDiv(rest, -c);
      values.insert(values.end(), {lo - 1, lo, lo + 1, lo + 2});
    }
    std::vector<Wide> kept;
    for (Wide v : values) {
      if (!InRange(v) || (own.has_lo && v < own.lo) || (own.has_hi && v > own.hi) ||
          own.Excludes(v) || std::find(kept.begin(), kept.end(), v) != kept.end()) {
        continue;
      }
      kept.push_back(v);
    }
    return kept;
  }

  // Bounded variables first, tightest first; then each variable that a
  // linear fact ties to those already placed, whose boundary it can take.
  void Order() {
    std::vector<int32_t> vars(vars_.size());
    for (size_t i = 0; i < vars.size(); i++) vars[i] = static_cast<int32_t>(i);
    auto bounded = [this](int32_t v) {
      return static_cast<int32_t>(bounds_[v].has_lo) + static_cast<int32_t>(bounds_[v].has_hi);
    };
    std::stable_sort(vars.begin(), vars.end(),
                     [&](int32_t a, int32_t b) { return bounded(a) > bounded(b); });
    place_.assign(vars_.size(), -1);
    order_.clear();
    auto put = [this](int32_t v) {
      place_[v] = static_cast<int32_t>(order_.size());
      order_.push_back(v);
    };
    for (int32_t v : vars) {
      if (bounded(v) == 2) put(v);
    }
    while (order_.size() < vars_.size()) {
      int32_t next = -1;
      for (const Fact &fact : facts_) {
        if (!fact.linear) continue;
        int32_t open = -1, count = 0;
        for (const auto &[v, c] : fact.terms) {
          if (place_[v] < 0) {
            open = v;
            count++;
          }
        }
        if (count == 1) {
          next = open;
          break;
        }
      }
      if (next < 0) {
        for (int32_t v : vars) {
          if (place_[v] < 0) {
            next = v;
            break;
          }
        }
      }
      put(next);
    }
    for (Fact &fact : facts_) {
      fact.last = -1;
      for (int32_t v : fact.vars) fact.last = std::max(fact.last, place_[v]);
    }
  }

  bool Assign(int32_t place) {
    if (place == static_cast<int32_t>(vars_.size())) return true;
    int32_t var = order_[place];
    for (Wide v : Candidates(var)) {
      if (++tried_ > budget_) return false;
      values_[var] = v;
      bool holds = true;
      for (const Fact &fact : facts_) {
        if (fact.last == place && !Holds(fact)) {
          holds = false;
          break;
        }
      }
      if (holds && Assign(place + 1)) return true;
      if (tried_ > budget_) return false;
    }
    return false;
  }

  IntegerLeaves leaves_;
  SymbolEnv *env_;
  bool readable_ = true;
  std::vector<const ExprVal *> vars_;
  std::vector<AtomFacts> bounds_;
  std::vector<Fact> facts_;
  std::vector<Wide> values_;
  std::vector<int32_t> order_;  // the variables in the order they are set
  std::vector<int32_t> place_;  // each variable's place in it
  int64_t tried_ = 0;
  int64_t budget_ = kBudget;
};

}  // namespace

int32_t QuickFactsHaveModel(const PropList *facts, SymbolEnv *env) {
  ModelSearch search(facts, env);
  return search.Found() ? 1 : 0;
}

namespace {

// The values of an integer storage type.
bool IntegerRange(const StoreCType *type, Wide *lo, Wide *hi) {
  auto bits = [lo, hi](int width, bool is_signed) {
    *lo = is_signed ? -(Wide{1} << (width - 1)) : 0;
    *hi = is_signed ? (Wide{1} << (width - 1)) - 1 : (Wide{1} << width) - 1;
    return true;
  };
  switch (type->kind) {
    case SCT_BOOL: *lo = 0; *hi = 1; return true;
    case SCT_I8: return bits(8, true);
    case SCT_U8: return bits(8, false);
    case SCT_I16: return bits(16, true);
    case SCT_U16: return bits(16, false);
    case SCT_I32: return bits(32, true);
    case SCT_U32: return bits(32, false);
    case SCT_I64: return bits(64, true);
    case SCT_U64: return bits(64, false);
    case SCT_VOID:
    case SCT_I128:
    case SCT_U128:
    case SCT_FLOAT:
    case SCT_DOUBLE:
    case SCT_LONGDOUBLE:
    case SCT_PTR:
    case SCT_STRUCT:
    case SCT_UNION:
    case SCT_ENUM:
    case SCT_ARRAY:
      return false;
  }
  return false;
}

// The address variable of a program object: its id in *id.
bool ObjectAddress(const ExprVal *t, SymbolEnv *env, int32_t *id) {
  LogicVar *v = BareVariable(t, env);
  if (v == nullptr || v->owner == nullptr) return false;
  *id = static_cast<int32_t>(t->app.ref.value);
  return true;
}

// The reading of a state whose facts the table read (changed: the cells'
// values gain their types' bounds).
QuickStateAnswer AnswerOf(FactTable &table, const SepList *cells, SymbolEnv *env) {
  QuickStateAnswer answer;
  answer.facts = table.Answer(env);
  if (answer.facts != QUICK_NO) return answer;
  std::vector<int32_t> objects;
  for (const SepList *c = cells; c != nullptr; c = c->next) {
    const Sep *cell = c->sep;
    const ExprVal *addr = nullptr;
    const StoreCType *type = nullptr;
    const ExprVal *value = nullptr;
    switch (static_cast<SepKind>(cell->tag)) {
      case SEP_DATA_AT:
        addr = cell->data_at.addr;
        type = cell->data_at.type;
        value = cell->data_at.value;
        break;
      case SEP_UNDEF_DATA_AT:
        addr = cell->undef_data_at.addr;
        type = cell->undef_data_at.type;
        break;
      case SEP_ARR:
      case SEP_PRED:
        return answer;
    }
    int32_t object = 0;
    Wide lo = 0, hi = 0;
    if (!ObjectAddress(addr, env, &object) || type == nullptr || !IntegerRange(type, &lo, &hi)) {
      return answer;
    }
    if (std::find(objects.begin(), objects.end(), object) != objects.end()) return answer;
    objects.push_back(object);
    if (value == nullptr) continue;
    Wide k = 0;
    if (SmallConst(value, &k)) {
      if (k < lo || k > hi) return answer;
      continue;
    }
    // Bounds more for the variable: the model must keep it in the type.
    if (!PlainVariable(value, env) || !table.leaves.OverZ(value)) return answer;
    AtomFacts *a = table.Find(value, true);
    a->Lower(lo);
    a->Upper(hi);
  }
  answer.model = table.HasModel(env);
  return answer;
}

}  // namespace

QuickStateAnswer QuickStateRead(const PropList *front, const PropList *rest, const SepList *cells,
                                SymbolEnv *env) {
  FactTable table({front, rest}, env);
  return AnswerOf(table, cells, env);
}

struct QuickStateReader::Base {
  FactTable table;
  const PropList *facts;
  const SepList *cells;
  SymbolEnv *env;
};

QuickStateReader::QuickStateReader(const PropList *facts, const SepList *cells, SymbolEnv *env)
    : base_(new Base{FactTable({facts}, env), facts, cells, env}) {}

QuickStateReader::~QuickStateReader() = default;

QuickStateAnswer QuickStateReader::With(const PropList *front) const {
  FactTable table = base_->table;
  for (const PropList *f = front; f != nullptr; f = f->next) {
    if (f->prop != nullptr) table.Read(f->prop);
  }
  return AnswerOf(table, base_->cells, base_->env);
}

int32_t QuickStateReader::TargetsHold(const PropList *targets) {
  return TargetsHoldIn(&base_->table, base_->facts, targets, true);
}

namespace {

int32_t TargetsHold(const PropList *facts, const PropList *targets, bool from_refuted,
                    SymbolEnv *env) {
  FactTable table({facts}, env);
  return TargetsHoldIn(&table, facts, targets, from_refuted);
}

}  // namespace

int32_t QuickTargetsHold(const PropList *facts, const PropList *targets, SymbolEnv *env) {
  return TargetsHold(facts, targets, true, env);
}

int32_t QuickTargetsFollow(const PropList *facts, const PropList *targets, SymbolEnv *env) {
  return TargetsHold(facts, targets, false, env);
}

PropList *QuickCondensed(const PropList *facts, SymbolEnv *env) {
  // The key a canonical fact is filed under: operator, constant, the
  // coefficients in order; the atoms are compared within a key.
  using Key = std::tuple<int32_t, Wide, std::vector<Wide>>;
  std::map<Key, std::vector<Linear>> seen;
  IntegerLeaves leaves(env);
  PropList *kept = nullptr;
  PropList **tail = &kept;
  for (const PropList *f = facts; f != nullptr; f = f->next) {
    const Prop *p = f->prop;
    bool again = false;
    if (p != nullptr && p->tag == PROP_KIND_COMPARE) {
      Linear form = Difference(p, &leaves);
      int32_t op = p->compare.op;
      if (form.ok) {
        // form >= 0 is -form <= 0, form > 0 is -form < 0.
        if (op == PROP_GE || op == PROP_GT) {
          op = op == PROP_GE ? PROP_LE : PROP_LT;
          form.constant = -form.constant;
          for (auto &a : form.atoms) a.second = -a.second;
        }
        std::vector<Wide> coefs;
        for (const auto &a : form.atoms) coefs.push_back(a.second);
        std::vector<Linear> &bucket = seen[Key{op, form.constant, coefs}];
        for (const Linear &other : bucket) {
          bool same = true;
          for (size_t i = 0; i < form.atoms.size() && same; i++) {
            same = ExprValEqual(form.atoms[i].first, other.atoms[i].first);
          }
          if (same) {
            again = true;
            break;
          }
        }
        if (!again) bucket.push_back(std::move(form));
      }
    }
    if (again) continue;
    *tail = PropListPrepend(PropDeepCopy(p), nullptr);
    tail = &(*tail)->next;
  }
  return kept;
}
