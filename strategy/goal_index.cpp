// The goal index of the rule search: buckets of positions by kind and by
// address key, built once per goal and asked once per group and candidate
// list.
//
// Every key is a function of parts that structural equality compares (a
// term's tag, constants, operators, variable references, operands and
// arguments; types are left out), cut off below a fixed depth so that a
// deep term costs no more than a shallow one and recursion stays bounded.
// A pattern gets a key only where it matches nothing but terms of that key,
// and only where a candidate of another key fails before any part of the
// match that could stop the process: the addresses come first in the
// match of their atom, after nothing but the tag, the predicate and (for
// predicates) type arguments without indexed families or inference
// variables.
#include "strategy/goal_index.h"

#include <cstring>
#include <vector>

#include "assertions/assertion.h"
#include "assertions/expr_val.h"
#include "assertions/mapping.h"
#include "assertions/prop.h"
#include "strategy/pattern.h"
#include "strategy/strategy_lib.h"

namespace {

constexpr int32_t kKeyDepth = 8;
constexpr uint64_t kNullKey = 0x6a09e667f3bcc908ULL;
constexpr uint64_t kDeepKey = 0xbb67ae8584caa73bULL;
constexpr uint64_t kTermSeed = 0x3c6ef372fe94f82bULL;
constexpr uint64_t kPropSeed = 0xa54ff53a5f1d36f1ULL;
constexpr uint64_t kKindSeed = 0x510e527fade682d1ULL;
// Marks a reference to a bound variable: no pattern key carries it.
constexpr uint64_t kBoundRef = 1ULL << 40;

uint64_t Mix(uint64_t h, uint64_t x) {
  x += 0x9e3779b97f4a7c15ULL;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
  x ^= x >> 31;
  return (h ^ x) * 0x100000001b3ULL + (h >> 29);
}

uint64_t TextKey(const char *text) {
  uint64_t h = 0xcbf29ce484222325ULL;
  for (const char *c = text != nullptr ? text : ""; *c != '\0'; ++c) {
    h = (h ^ static_cast<unsigned char>(*c)) * 0x100000001b3ULL;
  }
  return h;
}

// The reference as LogicVarRefEqual compares it.
uint64_t RefKey(const LogicVarRef &ref) {
  if (ref.kind == LOGIC_REF_FREE) return static_cast<uint32_t>(ref.value);
  return Mix(kBoundRef, ref.value);
}

uint64_t Op(int32_t op) { return static_cast<uint32_t>(op); }

uint64_t TermKey(const ExprVal *term, int32_t depth);

uint64_t ArgsKey(uint64_t h, const ExprValList *args, int32_t depth) {
  uint64_t n = 0;
  for (const ExprValListNode *a = args != nullptr ? args->head : nullptr; a != nullptr;
       a = a->next, n++) {
    h = Mix(h, TermKey(a->value, depth));
  }
  return Mix(h, n);
}

uint64_t TermKey(const ExprVal *term, int32_t depth) {
  if (term == nullptr) return kNullKey;
  if (depth == 0) return kDeepKey;
  const int32_t d = depth - 1;
  uint64_t h = Mix(kTermSeed, term->tag);
  switch (static_cast<ExprValTag>(term->tag)) {
    case EXPR_VAL_CONST:
      return Mix(h, term->const_value);
    case EXPR_VAL_FLOAT_CONST:
    case EXPR_VAL_REAL_LIT:
    case EXPR_VAL_SIZEOF:
    case EXPR_VAL_TIME_COST:
      return h;
    case EXPR_VAL_FIELD_ADDR:
      return Mix(Mix(h, Op(term->field_addr.field_id)), TermKey(term->field_addr.base, d));
    case EXPR_VAL_PTR_OFFSET:
      return Mix(Mix(h, TermKey(term->ptr_offset.base, d)), TermKey(term->ptr_offset.index, d));
    case EXPR_VAL_UNOP:
      return Mix(Mix(h, Op(term->unop.op)), TermKey(term->unop.operand, d));
    case EXPR_VAL_BINOP:
      return Mix(Mix(Mix(h, Op(term->binop.op)), TermKey(term->binop.left, d)),
                 TermKey(term->binop.right, d));
    case EXPR_VAL_APP:
      return ArgsKey(Mix(Mix(h, term->app.ref.kind), RefKey(term->app.ref)), term->app.args, d);
    case EXPR_VAL_INDEX:
      return Mix(Mix(h, TermKey(term->index.list, d)), TermKey(term->index.index, d));
    case EXPR_VAL_STRING_LIT:
      return Mix(h, TextKey(term->string_text));
  }
  // Equality holds such a term equal to itself only.
  return Mix(h, reinterpret_cast<uintptr_t>(term));
}

uint64_t PropKey(const Prop *prop, int32_t depth) {
  if (prop == nullptr) return kNullKey;
  if (depth == 0) return kDeepKey;
  const int32_t d = depth - 1;
  uint64_t h = Mix(kPropSeed, prop->tag);
  switch (static_cast<PropKind>(prop->tag)) {
    case PROP_KIND_TRUE:
    case PROP_KIND_FALSE:
      return h;
    case PROP_KIND_UNARY:
      return Mix(Mix(h, Op(prop->unary.op)), PropKey(prop->unary.operand, d));
    case PROP_KIND_BINARY:
      return Mix(Mix(Mix(h, Op(prop->binary.op)), PropKey(prop->binary.left, d)),
                 PropKey(prop->binary.right, d));
    case PROP_KIND_PTR:
      return Mix(Mix(h, Op(prop->ptr.op)), TermKey(prop->ptr.term, kKeyDepth));
    case PROP_KIND_COMPARE:
      return Mix(Mix(Mix(h, Op(prop->compare.op)), TermKey(prop->compare.left, kKeyDepth)),
                 TermKey(prop->compare.right, kKeyDepth));
    case PROP_KIND_QUANT:
      return Mix(Mix(h, Op(prop->quant.op)), PropKey(prop->quant.body, d));
    case PROP_KIND_PRED:
      return ArgsKey(Mix(Mix(h, prop->pred.ref.kind), RefKey(prop->pred.ref)), prop->pred.args,
                     kKeyDepth);
  }
  return Mix(h, reinterpret_cast<uintptr_t>(prop));
}

// ---- Patterns ------------------------------------------------------------------

// Type patterns whose match can only succeed or fail: no indexed family (an
// argument that does not reduce is fatal) and no inference variable.
bool TypesSafe(const PatternPolyTypeList *types);

bool TypeSafe(const PatternPolyType *type) {
  if (type == nullptr) return true;
  switch (static_cast<PatternPolyTypeKind>(type->kind)) {
    case PPT_VAR:
    case PPT_CONST:
      return true;
    case PPT_APP:
      return type->app == nullptr || TypesSafe(type->app->args);
    case PPT_ARROW:
      return type->arrow == nullptr || (TypeSafe(type->arrow->from) && TypeSafe(type->arrow->to));
    case PPT_INDEXED:
    case PPT_UVAR:
      return false;
  }
  return false;
}

bool TypesSafe(const PatternPolyTypeList *types) {
  for (; types != nullptr; types = types->next) {
    if (!TypeSafe(types->head)) return false;
  }
  return true;
}

// The key every term the pattern matches under bindings has; false when
// there is none to tell (a variable not bound yet, a name, a field).
bool PatternKey(const PatternExpr *pattern, const charMapping *bindings, int32_t depth,
                uint64_t *key);

bool PatternArgsKey(uint64_t h, const PatternExprList *args, const charMapping *bindings,
                    int32_t depth, uint64_t *key) {
  uint64_t n = 0;
  for (; args != nullptr; args = args->next, n++) {
    uint64_t k = 0;
    if (!PatternKey(args->head, bindings, depth, &k)) return false;
    h = Mix(h, k);
  }
  *key = Mix(h, n);
  return true;
}

bool PatternKey(const PatternExpr *pattern, const charMapping *bindings, int32_t depth,
                uint64_t *key) {
  if (pattern == nullptr) {
    *key = kNullKey;
    return true;
  }
  // A pattern matches only a term that is there.
  if (depth == 0) {
    *key = kDeepKey;
    return true;
  }
  const int32_t d = depth - 1;
  uint64_t a = 0;
  uint64_t b = 0;
  switch (static_cast<PatternExprKind>(pattern->kind)) {
    case PEXPR_CONST:
      *key = Mix(Mix(kTermSeed, EXPR_VAL_CONST), pattern->value);
      return true;
    case PEXPR_PATTERN_VAR:
    case PEXPR_EXISTS_VAR:
    case PEXPR_ATOM_VAR: {
      const MappingValue *bound = charMappingFind(pattern->name, bindings);
      if (bound == nullptr || bound->tag != MAPPING_VALUE_EXPR_VAL) return false;
      *key = TermKey(static_cast<const ExprVal *>(bound->payload), depth);
      return true;
    }
    case PEXPR_BINOP:
      if (!PatternKey(pattern->binop.left, bindings, d, &a) ||
          !PatternKey(pattern->binop.right, bindings, d, &b)) {
        return false;
      }
      *key = Mix(Mix(Mix(Mix(kTermSeed, EXPR_VAL_BINOP), Op(pattern->binop.op)), a), b);
      return true;
    case PEXPR_UNOP:
      if (!PatternKey(pattern->unop.operand, bindings, d, &a)) return false;
      *key = Mix(Mix(Mix(kTermSeed, EXPR_VAL_UNOP), Op(pattern->unop.op)), a);
      return true;
    case PEXPR_INDEX:
      if (!PatternKey(pattern->index.list, bindings, d, &a) ||
          !PatternKey(pattern->index.index, bindings, d, &b)) {
        return false;
      }
      *key = Mix(Mix(Mix(kTermSeed, EXPR_VAL_INDEX), a), b);
      return true;
    case PEXPR_APP:
      if (!TypesSafe(pattern->app.types)) return false;
      return PatternArgsKey(Mix(Mix(Mix(kTermSeed, EXPR_VAL_APP), LOGIC_REF_FREE),
                                static_cast<uint32_t>(pattern->app.id)),
                            pattern->app.args, bindings, d, key);
    case PEXPR_SIZEOF:
      *key = Mix(kTermSeed, EXPR_VAL_SIZEOF);
      return true;
    case PEXPR_POINTER_OFFSET:
      if (!PatternKey(pattern->pointer_offset.pointer, bindings, d, &a) ||
          !PatternKey(pattern->pointer_offset.index, bindings, d, &b)) {
        return false;
      }
      *key = Mix(Mix(Mix(kTermSeed, EXPR_VAL_PTR_OFFSET), a), b);
      return true;
    case PEXPR_STRING:
      if (pattern->name == nullptr) return false;
      *key = Mix(Mix(kTermSeed, EXPR_VAL_STRING_LIT), TextKey(pattern->name));
      return true;
    case PEXPR_NAME:
    case PEXPR_FIELD_ADDR:
    case PEXPR_VAR_APP:
      return false;
  }
  return false;
}

// ---- Atoms ---------------------------------------------------------------------

uint64_t KindKey(uint64_t side, uint64_t tag, uint64_t detail) {
  return Mix(Mix(Mix(kKindSeed, side), tag), detail);
}

// What the buckets of one atom are made of: its kind, its tag alone, and
// the address with, for a pointer offset, its base.
struct AtomKeys {
  uint64_t tag;
  uint64_t kind;
  bool hasAddress;
  const ExprVal *address;  // may be null, as a term slot may
};

bool HasArgs(const ExprValList *args) { return args != nullptr && args->head != nullptr; }

const ExprVal *FirstArg(const ExprValList *args) { return HasArgs(args) ? args->head->value : nullptr; }

AtomKeys SepKeys(const Sep *sep) {
  const uint64_t side = STRATEGY_LIB_SPATIAL;
  switch (static_cast<SepKind>(sep->tag)) {
    case SEP_DATA_AT:
      return {KindKey(side, sep->tag, 0), KindKey(side, sep->tag, 0), true, sep->data_at.addr};
    case SEP_UNDEF_DATA_AT:
      return {KindKey(side, sep->tag, 0), KindKey(side, sep->tag, 0), true,
              sep->undef_data_at.addr};
    case SEP_ARR:
      return {KindKey(side, sep->tag, 0), KindKey(side, sep->tag, 0), true, sep->arr.addr};
    case SEP_PRED:
      return {KindKey(side, sep->tag, 0), KindKey(side, sep->tag, RefKey(sep->pred.ref)),
              HasArgs(sep->pred.args), FirstArg(sep->pred.args)};
  }
  return {KindKey(side, sep->tag, 0), KindKey(side, sep->tag, 0), false, nullptr};
}

AtomKeys PropKeys(const Prop *prop) {
  const uint64_t side = STRATEGY_LIB_PURE;
  const uint64_t tag = KindKey(side, prop->tag, 0);
  switch (static_cast<PropKind>(prop->tag)) {
    case PROP_KIND_TRUE:
    case PROP_KIND_FALSE:
      return {tag, tag, false, nullptr};
    case PROP_KIND_UNARY:
      return {tag, KindKey(side, prop->tag, Op(prop->unary.op)), false, nullptr};
    case PROP_KIND_BINARY:
      return {tag, KindKey(side, prop->tag, Op(prop->binary.op)), false, nullptr};
    case PROP_KIND_PTR:
      return {tag, KindKey(side, prop->tag, Op(prop->ptr.op)), true, prop->ptr.term};
    case PROP_KIND_COMPARE:
      return {tag, KindKey(side, prop->tag, Op(prop->compare.op)), true, prop->compare.left};
    case PROP_KIND_QUANT:
      return {tag, KindKey(side, prop->tag, Op(prop->quant.op)), false, nullptr};
    case PROP_KIND_PRED:
      return {tag, KindKey(side, prop->tag, RefKey(prop->pred.ref)), HasArgs(prop->pred.args),
              FirstArg(prop->pred.args)};
  }
  return {tag, tag, false, nullptr};
}

// What a pattern asks of an atom: a tag alone (any kind of it), or a kind
// with possibly the address pattern and whether it may be keyed.
struct PatternKeys {
  bool tagOnly;
  uint64_t key;                // the tag key or the kind key
  bool hasAddress;             // whether to key on the address
  const PatternExpr *address;  // may be null, as a pattern slot may
};

PatternKeys SepPatternKeys(const PatternSep *p) {
  const uint64_t side = STRATEGY_LIB_SPATIAL;
  switch (static_cast<PatternSepKind>(p->kind)) {
    case PSEP_DATA_AT:
      return {false, KindKey(side, SEP_DATA_AT, 0), true, p->data_at.addr};
    case PSEP_UNDEF_DATA_AT:
      return {false, KindKey(side, SEP_UNDEF_DATA_AT, 0), true, p->undef_data_at.addr};
    case PSEP_ARR:
      return {false, KindKey(side, SEP_ARR, 0), true, p->arr.addr};
    case PSEP_PRED:
      return {false, KindKey(side, SEP_PRED, static_cast<uint32_t>(p->pred.id)),
              TypesSafe(p->pred.types) && p->pred.args != nullptr,
              p->pred.args != nullptr ? p->pred.args->head : nullptr};
    case PSEP_VAR_PRED:
      return {true, KindKey(side, SEP_PRED, 0), false, nullptr};
  }
  return {true, 0, false, nullptr};
}

PatternKeys PropPatternKeys(const PatternProp *p) {
  const uint64_t side = STRATEGY_LIB_PURE;
  switch (static_cast<PatternPropKind>(p->kind)) {
    case PPROP_TRUE:
      return {false, KindKey(side, PROP_KIND_TRUE, 0), false, nullptr};
    case PPROP_FALSE:
      return {false, KindKey(side, PROP_KIND_FALSE, 0), false, nullptr};
    case PPROP_UNARY:
      return {false, KindKey(side, PROP_KIND_UNARY, Op(p->unary.op)), false, nullptr};
    case PPROP_BINARY:
      return {false, KindKey(side, PROP_KIND_BINARY, Op(p->binary.op)), false, nullptr};
    case PPROP_PTR_TEST:
      return {false, KindKey(side, PROP_KIND_PTR, Op(p->ptr_test.op)), true, p->ptr_test.expr};
    case PPROP_COMPARE:
      return {false, KindKey(side, PROP_KIND_COMPARE, Op(p->compare.op)), true, p->compare.left};
    case PPROP_PRED:
      return {false, KindKey(side, PROP_KIND_PRED, static_cast<uint32_t>(p->pred.id)),
              TypesSafe(p->pred.types) && p->pred.args != nullptr,
              p->pred.args != nullptr ? p->pred.args->head : nullptr};
    case PPROP_VAR_PRED:
      return {true, KindKey(side, PROP_KIND_PRED, 0), false, nullptr};
  }
  return {true, 0, false, nullptr};
}

// Positions by key: a table of chains, each chain the positions whose key
// falls in its slot, ascending. Keys that share a slot share a chain, which
// only adds candidates. The arrays are kept from one goal to the next.
struct Chains {
  std::vector<int32_t> head;  // per slot: the first position, -1 for none
  std::vector<int32_t> next;  // per position: the next one of its chain, -1 at the end
  uint64_t mask = 0;

  void Reset(size_t positions) {
    size_t slots = 16;
    while (slots < 2 * positions) slots *= 2;
    head.assign(slots, -1);
    next.assign(positions, -1);
    mask = slots - 1;
  }
  // Called for positions in descending order, so that chains ascend.
  void Add(uint64_t key, int32_t k) {
    int32_t &first = head[key & mask];
    next[static_cast<size_t>(k)] = first;
    first = k;
  }
  StrategyGoalCandidates Find(uint64_t key) const {
    return StrategyGoalCandidates{head[key & mask], next.data()};
  }
};

struct AtomList {
  std::vector<void *> atoms;
  bool built = false;  // the chains below, made at the first question
  Chains byTag;
  Chains byKind;
  Chains byAddress;  // kind and address key
  Chains byBase;     // kind and base key of a pointer-offset address
};

size_t ListIndex(int32_t left, int32_t side) {
  return static_cast<size_t>((left ? 0 : 2) + (side == STRATEGY_LIB_SPATIAL ? 1 : 0));
}

// Lists this short are scanned: the chains would cost more than they save.
constexpr size_t kShortList = 8;

void BuildChains(AtomList *list, bool spatial) {
  const size_t n = list->atoms.size();
  list->byTag.Reset(n);
  list->byKind.Reset(n);
  list->byAddress.Reset(n);
  list->byBase.Reset(n);
  for (size_t i = n; i-- > 0;) {
    const int32_t k = static_cast<int32_t>(i);
    const AtomKeys keys = spatial ? SepKeys(static_cast<const Sep *>(list->atoms[i]))
                                  : PropKeys(static_cast<const Prop *>(list->atoms[i]));
    list->byTag.Add(keys.tag, k);
    list->byKind.Add(keys.kind, k);
    if (!keys.hasAddress) continue;
    list->byAddress.Add(Mix(keys.kind, TermKey(keys.address, kKeyDepth)), k);
    if (keys.address != nullptr && keys.address->tag == EXPR_VAL_PTR_OFFSET) {
      list->byBase.Add(Mix(keys.kind, TermKey(keys.address->ptr_offset.base, kKeyDepth)), k);
    }
  }
  list->built = true;
}

}  // namespace

struct StrategyGoalIndex {
  const Assertion *source = nullptr;
  const Assertion *target = nullptr;
  AtomList lists[4];  // source props, source atoms, target props, target atoms
  bool sourcePropsBuilt = false;
  Chains sourceProps;  // whole-proposition key
};

StrategyGoalIndex *StrategyGoalIndexNew() { return new StrategyGoalIndex(); }

void StrategyGoalIndexFree(StrategyGoalIndex *index) { delete index; }

void StrategyGoalIndexClear(StrategyGoalIndex *index) {
  index->source = nullptr;
  index->target = nullptr;
  for (AtomList &list : index->lists) {
    list.atoms.clear();
    list.built = false;
  }
  index->sourcePropsBuilt = false;
}

void StrategyGoalIndexBuild(StrategyGoalIndex *index, Assertion *source, Assertion *target) {
  StrategyGoalIndexClear(index);
  for (int32_t left : {1, 0}) {
    const Assertion *a = left ? source : target;
    std::vector<void *> &props = index->lists[ListIndex(left, STRATEGY_LIB_PURE)].atoms;
    for (PropList *p = a->prop_list; p != nullptr; p = p->next) props.push_back(p->prop);
    std::vector<void *> &seps = index->lists[ListIndex(left, STRATEGY_LIB_SPATIAL)].atoms;
    for (SepList *s = a->sep_list; s != nullptr; s = s->next) seps.push_back(s->sep);
  }
  index->source = source;
  index->target = target;
}

bool StrategyGoalIndexIsFor(const StrategyGoalIndex *index, const Assertion *source,
                            const Assertion *target) {
  return index->source != nullptr && index->source == source && index->target == target;
}

size_t StrategyGoalIndexCount(const StrategyGoalIndex *index, int32_t left, int32_t side) {
  return index->lists[ListIndex(left, side)].atoms.size();
}

void *StrategyGoalIndexAtom(const StrategyGoalIndex *index, int32_t left, int32_t side,
                            size_t k) {
  return index->lists[ListIndex(left, side)].atoms[k];
}

bool StrategyGoalIndexCandidates(StrategyGoalIndex *index, int32_t left,
                                 const StrategyLibPattern *pattern, const charMapping *bindings,
                                 StrategyGoalCandidates *candidates) {
  const bool spatial = pattern->side == STRATEGY_LIB_SPATIAL;
  if (spatial ? pattern->sep == nullptr : pattern->prop == nullptr) return false;
  AtomList &list = index->lists[ListIndex(left, pattern->side)];
  if (list.atoms.size() < kShortList) return false;
  if (!list.built) BuildChains(&list, spatial);
  const PatternKeys keys = spatial ? SepPatternKeys(pattern->sep) : PropPatternKeys(pattern->prop);
  if (keys.tagOnly) {
    *candidates = list.byTag.Find(keys.key);
    return true;
  }
  uint64_t address = 0;
  if (keys.hasAddress && PatternKey(keys.address, bindings, kKeyDepth, &address)) {
    *candidates = list.byAddress.Find(Mix(keys.key, address));
  } else if (keys.hasAddress && keys.address != nullptr &&
             keys.address->kind == PEXPR_POINTER_OFFSET &&
             PatternKey(keys.address->pointer_offset.pointer, bindings, kKeyDepth, &address)) {
    *candidates = list.byBase.Find(Mix(keys.key, address));
  } else {
    *candidates = list.byKind.Find(keys.key);
  }
  return true;
}

bool StrategyGoalIndexSourceHasProp(StrategyGoalIndex *index, const Prop *prop) {
  const std::vector<void *> &props = index->lists[ListIndex(1, STRATEGY_LIB_PURE)].atoms;
  if (props.size() < kShortList) {
    for (const void *p : props) {
      if (PropositionCheckEqual(static_cast<const Prop *>(p), prop)) return true;
    }
    return false;
  }
  if (!index->sourcePropsBuilt) {
    index->sourceProps.Reset(props.size());
    for (size_t i = props.size(); i-- > 0;) {
      index->sourceProps.Add(PropKey(static_cast<const Prop *>(props[i]), kKeyDepth),
                             static_cast<int32_t>(i));
    }
    index->sourcePropsBuilt = true;
  }
  const StrategyGoalCandidates chain = index->sourceProps.Find(PropKey(prop, kKeyDepth));
  for (int32_t k = chain.first; k >= 0; k = chain.next[k]) {
    if (PropositionCheckEqual(static_cast<const Prop *>(props[static_cast<size_t>(k)]), prop)) {
      return true;
    }
  }
  return false;
}
