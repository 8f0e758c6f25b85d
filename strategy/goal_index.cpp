// The goal index of the rule search: chains of slots by kind and by address
// key, built once per goal and kept in step with the actions that erase and
// add atoms, and the memory of failed tries that rests on them.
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

#include <algorithm>
#include <cstring>
#include <vector>

#include "assertions/assertion.h"
#include "assertions/expr_val.h"
#include "assertions/mapping.h"
#include "assertions/prop.h"
#include "common/diag.h"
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

// What chains an atom is kept in.
enum ChainKind : int32_t {
  CHAIN_TAG = 0,
  CHAIN_KIND = 1,
  CHAIN_ADDRESS = 2,  // kind and address key
  CHAIN_BASE = 3,     // kind and base key of a pointer-offset address
  CHAIN_ALL = 4,      // every atom of the list
  CHAIN_WHOLE = 5,    // whole-proposition key, the source's propositions only
  kChainKinds = 6,
};

// The chains of one kind over the slots of one list: a table of chains, each
// the slots whose key falls in its bucket, in list order and doubly linked.
// Keys that share a bucket share a chain, which only adds candidates. A slot
// that leaves keeps its next link, to the slot that followed it then: new
// slots only ever come first, so next links from a dead slot pass every live
// slot after it, in order.
struct Chains {
  std::vector<int32_t> head;    // per bucket: the first slot, -1 for none
  std::vector<int32_t> next;    // per slot, -1 at the end
  std::vector<int32_t> prev;    // per slot, -1 at the front
  std::vector<uint64_t> key;    // per slot
  std::vector<uint8_t> member;  // per slot: whether in a chain of this kind
  uint64_t mask = 0;

  void Reset(size_t buckets) {
    head.assign(buckets, -1);
    mask = buckets - 1;
    next.clear();
    prev.clear();
    key.clear();
    member.clear();
  }
  void Grow(size_t slots) {
    next.resize(slots, -1);
    prev.resize(slots, -1);
    key.resize(slots, 0);
    member.resize(slots, 0);
  }
  void PushFront(uint64_t k, int32_t s) {
    const size_t i = static_cast<size_t>(s);
    int32_t &first = head[k & mask];
    next[i] = first;
    prev[i] = -1;
    key[i] = k;
    member[i] = 1;
    if (first >= 0) prev[static_cast<size_t>(first)] = s;
    first = s;
  }
  void Unlink(int32_t s) {
    const size_t i = static_cast<size_t>(s);
    if (!member[i]) return;
    const int32_t p = prev[i];
    const int32_t n = next[i];
    if (p >= 0) {
      next[static_cast<size_t>(p)] = n;
    } else {
      head[key[i] & mask] = n;
    }
    if (n >= 0) prev[static_cast<size_t>(n)] = p;
    member[i] = 0;
  }
  StrategyGoalCandidates Find(uint64_t k) const {
    return StrategyGoalCandidates{head[k & mask], next.data()};
  }
};

struct AtomList {
  std::vector<void *> atoms;  // per slot
  std::vector<uint8_t> live;  // per slot
  size_t liveCount = 0;
  Chains chains[kChainKinds];
};

constexpr size_t kLists = 4;
constexpr size_t kSourceProps = 0;

size_t ListIndex(int32_t left, int32_t side) {
  return static_cast<size_t>((left ? 0 : 2) + (side == STRATEGY_LIB_SPATIAL ? 1 : 0));
}

size_t BucketsFor(size_t atoms) {
  size_t buckets = 16;
  while (buckets < 2 * atoms) buckets *= 2;
  return buckets;
}

// ---- Remembered tries ------------------------------------------------------------

// Additions are counted in buckets of their (list, tag), (list, kind) and
// (list, any atom) keys; a rule's failed tries rest on the buckets of its
// patterns. Keys that share a bucket only forget a try more often.
constexpr size_t kCounterBuckets = 4096;
constexpr uint64_t kAnyAtom = 0x1f83d9abfb41bd6bULL;

uint16_t CounterBucket(size_t list, uint64_t key) {
  return static_cast<uint16_t>(Mix(Mix(kKindSeed, list), key) & (kCounterBuckets - 1));
}

// The counter bucket of the atoms a pattern of a group may match.
uint16_t PatternCounterBucket(int32_t left, const StrategyLibPattern *pattern) {
  const size_t list = ListIndex(left, pattern->side);
  if (pattern->side == STRATEGY_LIB_SPATIAL ? pattern->sep == nullptr : pattern->prop == nullptr) {
    return CounterBucket(list, kAnyAtom);
  }
  const PatternKeys keys = pattern->side == STRATEGY_LIB_SPATIAL ? SepPatternKeys(pattern->sep)
                                                                 : PropPatternKeys(pattern->prop);
  return CounterBucket(list, keys.key);
}

constexpr int32_t kMaxReads = 16;        // patterns of a rule the memory follows
constexpr int32_t kMaxAlternatives = 8;  // alternatives of its first group
constexpr int32_t kFromFirst = -2;

// What one rule's failed tries rest on, and where its last try stopped.
struct RuleMemo {
  const StrategyLibRule *rule = nullptr;
  uint64_t epoch = 0;  // the index's when made; from another epoch the entry is free
  uint64_t stamp = 0;
  uint16_t counters[kMaxReads] = {};
  int32_t resume[kMaxAlternatives] = {};  // slot, -1 none, kFromFirst
  int32_t reads = 0;
  bool absence = false;     // has absence checks
  bool entailment = false;  // asks the entailment service about the source
  bool usable = false;
  bool failed = false;  // the whole last try failed
};

}  // namespace

struct StrategyGoalIndex {
  const Assertion *source = nullptr;
  const Assertion *target = nullptr;
  AtomList lists[kLists];  // source props, source atoms, target props, target atoms
  std::vector<StrategyGoalChange> changes;
  // Never reset: a memo only compares sums of them.
  uint64_t added[kCounterBuckets] = {};
  uint64_t sourcePropsErased = 0;
  // Memos by rule (open addressing); a new epoch frees them all.
  uint64_t epoch = 1;
  std::vector<RuleMemo> memos;
  size_t memoCount = 0;
  RuleMemo *current = nullptr;  // the memo of the try under way
};

namespace {

// Frees every memo at once.
void NewEpoch(StrategyGoalIndex *index) {
  index->epoch++;
  index->memoCount = 0;
  index->current = nullptr;
}

// One index is kept between solves, so that its arrays are not made anew
// for every goal.
struct SpareIndex {
  StrategyGoalIndex *index = nullptr;
  ~SpareIndex() { delete index; }
} g_spare;

void LinkSlot(AtomList *l, size_t list, int32_t s) {
  const size_t i = static_cast<size_t>(s);
  const bool spatial = list % 2 == 1;
  const AtomKeys keys = spatial ? SepKeys(static_cast<const Sep *>(l->atoms[i]))
                                : PropKeys(static_cast<const Prop *>(l->atoms[i]));
  l->chains[CHAIN_TAG].PushFront(keys.tag, s);
  l->chains[CHAIN_KIND].PushFront(keys.kind, s);
  l->chains[CHAIN_ALL].PushFront(0, s);
  if (keys.hasAddress) {
    l->chains[CHAIN_ADDRESS].PushFront(Mix(keys.kind, TermKey(keys.address, kKeyDepth)), s);
    if (keys.address != nullptr && keys.address->tag == EXPR_VAL_PTR_OFFSET) {
      l->chains[CHAIN_BASE].PushFront(
          Mix(keys.kind, TermKey(keys.address->ptr_offset.base, kKeyDepth)), s);
    }
  }
  if (list == kSourceProps) {
    l->chains[CHAIN_WHOLE].PushFront(PropKey(static_cast<const Prop *>(l->atoms[i]), kKeyDepth), s);
  }
}

int32_t AppendSlot(AtomList *l, void *atom) {
  const int32_t s = static_cast<int32_t>(l->atoms.size());
  l->atoms.push_back(atom);
  l->live.push_back(1);
  l->liveCount++;
  for (Chains &c : l->chains) c.Grow(l->atoms.size());
  return s;
}

// Links the live slots again in tables fit for their number; the dead ones
// leave every chain, so no remembered try may rest on them any more.
void Rechain(StrategyGoalIndex *index, size_t list) {
  AtomList &l = index->lists[list];
  std::vector<int32_t> order;
  const StrategyGoalCandidates all = l.chains[CHAIN_ALL].Find(0);
  for (int32_t s = all.first; s >= 0; s = all.next[s]) order.push_back(s);
  const size_t buckets = BucketsFor(order.size());
  for (Chains &c : l.chains) {
    std::fill(c.member.begin(), c.member.end(), 0);
    std::fill(c.next.begin(), c.next.end(), -1);
    c.head.assign(buckets, -1);
    c.mask = buckets - 1;
  }
  for (size_t k = order.size(); k-- > 0;) LinkSlot(&l, list, order[k]);
  NewEpoch(index);
}

void CountAddition(StrategyGoalIndex *index, size_t list, const void *atom) {
  const AtomKeys keys = list % 2 == 1 ? SepKeys(static_cast<const Sep *>(atom))
                                      : PropKeys(static_cast<const Prop *>(atom));
  index->added[CounterBucket(list, keys.tag)]++;
  if (keys.kind != keys.tag) index->added[CounterBucket(list, keys.kind)]++;
  index->added[CounterBucket(list, kAnyAtom)]++;
}

uint64_t Stamp(const StrategyGoalIndex *index, const RuleMemo &memo) {
  uint64_t stamp = 0;
  for (int32_t i = 0; i < memo.reads; i++) stamp += index->added[memo.counters[i]];
  if (memo.absence || memo.entailment) stamp += index->sourcePropsErased;
  return stamp;
}

void MakeMemo(StrategyGoalIndex *index, RuleMemo *memo, const StrategyLibRule *rule,
              bool (*checksQuiet)()) {
  *memo = RuleMemo{};
  memo->rule = rule;
  memo->epoch = index->epoch;
  memo->usable = true;
  for (const StrategyLibPatternGroup *g = rule->groups; g != nullptr; g = g->next) {
    int32_t alternatives = 0;
    for (const StrategyLibPatternList *alt = g->patterns; alt != nullptr; alt = alt->next) {
      alternatives++;
      if (memo->reads == kMaxReads) {
        memo->usable = false;
        continue;
      }
      memo->counters[memo->reads++] = PatternCounterBucket(g->left, alt->pattern);
    }
    if (g == rule->groups && alternatives > kMaxAlternatives) memo->usable = false;
  }
  for (const StrategyLibCheckList *c = rule->checks; c != nullptr; c = c->next) {
    if (c->check->kind == STRATEGY_CHECK_ABSENSE) memo->absence = true;
    if (c->check->kind == STRATEGY_CHECK_INFER) memo->entailment = true;
  }
  // A substitution rests on an equality the source's propositions give.
  for (const StrategyLibActionList *a = rule->actions; a != nullptr; a = a->next) {
    if (a->action->kind == STRATEGY_ACTION_SUBSTITUTE) memo->entailment = true;
  }
  if (memo->entailment) {
    if (memo->reads < kMaxReads) {
      memo->counters[memo->reads++] = CounterBucket(kSourceProps, kAnyAtom);
    } else {
      memo->usable = false;
    }
    if (!checksQuiet()) memo->usable = false;
  }
  memo->stamp = Stamp(index, *memo);
  for (int32_t &r : memo->resume) r = kFromFirst;
}

size_t MemoHome(const StrategyLibRule *rule, size_t mask) {
  return static_cast<size_t>(Mix(0, reinterpret_cast<uintptr_t>(rule))) & mask;
}

// The memo of rule in this epoch, made when there is none.
RuleMemo *FindMemo(StrategyGoalIndex *index, const StrategyLibRule *rule, bool (*checksQuiet)()) {
  if (2 * (index->memoCount + 1) > index->memos.size()) {
    std::vector<RuleMemo> old;
    old.swap(index->memos);
    index->memos.assign(old.empty() ? 64 : 2 * old.size(), RuleMemo{});
    index->memoCount = 0;
    const size_t mask = index->memos.size() - 1;
    for (const RuleMemo &m : old) {
      if (m.epoch != index->epoch) continue;
      size_t i = MemoHome(m.rule, mask);
      while (index->memos[i].epoch == index->epoch) i = (i + 1) & mask;
      index->memos[i] = m;
      index->memoCount++;
    }
  }
  const size_t mask = index->memos.size() - 1;
  size_t i = MemoHome(rule, mask);
  while (index->memos[i].epoch == index->epoch) {
    if (index->memos[i].rule == rule) return &index->memos[i];
    i = (i + 1) & mask;
  }
  MakeMemo(index, &index->memos[i], rule, checksQuiet);
  index->memoCount++;
  return &index->memos[i];
}

}  // namespace

StrategyGoalIndex *StrategyGoalIndexNew() {
  StrategyGoalIndex *index = g_spare.index;
  g_spare.index = nullptr;
  return index != nullptr ? index : new StrategyGoalIndex();
}

void StrategyGoalIndexFree(StrategyGoalIndex *index) {
  if (index == nullptr) return;
  StrategyGoalIndexClear(index);
  if (g_spare.index == nullptr) {
    g_spare.index = index;
  } else {
    delete index;
  }
}

void StrategyGoalIndexClear(StrategyGoalIndex *index) {
  index->source = nullptr;
  index->target = nullptr;
  for (AtomList &list : index->lists) {
    list.atoms.clear();
    list.live.clear();
    list.liveCount = 0;
  }
  index->changes.clear();
  NewEpoch(index);
}

void StrategyGoalIndexBuild(StrategyGoalIndex *index, Assertion *source, Assertion *target) {
  StrategyGoalIndexClear(index);
  for (int32_t left : {1, 0}) {
    const Assertion *a = left ? source : target;
    for (int32_t side : {STRATEGY_LIB_PURE, STRATEGY_LIB_SPATIAL}) {
      const size_t list = ListIndex(left, side);
      AtomList &l = index->lists[list];
      if (side == STRATEGY_LIB_PURE) {
        for (PropList *p = a->prop_list; p != nullptr; p = p->next) l.atoms.push_back(p->prop);
      } else {
        for (SepList *s = a->sep_list; s != nullptr; s = s->next) l.atoms.push_back(s->sep);
      }
      const size_t n = l.atoms.size();
      l.live.assign(n, 1);
      l.liveCount = n;
      for (Chains &c : l.chains) {
        c.Reset(BucketsFor(n));
        c.Grow(n);
      }
      // Slot k is position k; linked last first, so that chains keep list order.
      for (size_t k = n; k-- > 0;) LinkSlot(&l, list, static_cast<int32_t>(k));
    }
  }
  index->source = source;
  index->target = target;
}

bool StrategyGoalIndexIsFor(const StrategyGoalIndex *index, const Assertion *source,
                            const Assertion *target) {
  return index->source != nullptr && index->source == source && index->target == target;
}

void StrategyGoalIndexAtomAdded(StrategyGoalIndex *index, int32_t left, int32_t side, void *atom) {
  const size_t list = ListIndex(left, side);
  AtomList &l = index->lists[list];
  const int32_t s = AppendSlot(&l, atom);
  LinkSlot(&l, list, s);
  // Rechain takes the live slots from the chain of all atoms: the new one
  // must be in it already.
  if (l.liveCount > l.chains[CHAIN_ALL].head.size()) Rechain(index, list);
  CountAddition(index, list, atom);
  index->changes.push_back(StrategyGoalChange{left, side, true, s, atom});
}

void StrategyGoalIndexAtomErased(StrategyGoalIndex *index, int32_t left, int32_t side, int32_t slot,
                                 const void *atom) {
  const size_t list = ListIndex(left, side);
  AtomList &l = index->lists[list];
  const size_t i = static_cast<size_t>(slot);
  if (i >= l.atoms.size() || l.atoms[i] != atom || !l.live[i]) {
    FatalInternalError("goal index: an erased atom is not the one of its slot");
  }
  l.live[i] = 0;
  l.liveCount--;
  for (Chains &c : l.chains) c.Unlink(slot);
  if (list == kSourceProps) index->sourcePropsErased++;
  index->changes.push_back(StrategyGoalChange{left, side, false, slot, atom});
}

const StrategyGoalChange *StrategyGoalIndexChanges(const StrategyGoalIndex *index, size_t *count) {
  *count = index->changes.size();
  return index->changes.data();
}

void StrategyGoalIndexForgetChanges(StrategyGoalIndex *index) { index->changes.clear(); }

void *StrategyGoalIndexAtom(const StrategyGoalIndex *index, int32_t left, int32_t side,
                            size_t k) {
  return index->lists[ListIndex(left, side)].atoms[k];
}

StrategyGoalCandidates StrategyGoalIndexCandidates(StrategyGoalIndex *index, int32_t left,
                                                   const StrategyLibPattern *pattern,
                                                   const charMapping *bindings) {
  const bool spatial = pattern->side == STRATEGY_LIB_SPATIAL;
  const AtomList &list = index->lists[ListIndex(left, pattern->side)];
  if (spatial ? pattern->sep == nullptr : pattern->prop == nullptr) {
    return list.chains[CHAIN_ALL].Find(0);
  }
  const PatternKeys keys = spatial ? SepPatternKeys(pattern->sep) : PropPatternKeys(pattern->prop);
  if (keys.tagOnly) return list.chains[CHAIN_TAG].Find(keys.key);
  uint64_t address = 0;
  if (keys.hasAddress && PatternKey(keys.address, bindings, kKeyDepth, &address)) {
    return list.chains[CHAIN_ADDRESS].Find(Mix(keys.key, address));
  }
  if (keys.hasAddress && keys.address != nullptr && keys.address->kind == PEXPR_POINTER_OFFSET &&
      PatternKey(keys.address->pointer_offset.pointer, bindings, kKeyDepth, &address)) {
    return list.chains[CHAIN_BASE].Find(Mix(keys.key, address));
  }
  return list.chains[CHAIN_KIND].Find(keys.key);
}

bool StrategyGoalIndexSourceHasProp(StrategyGoalIndex *index, const Prop *prop) {
  const AtomList &list = index->lists[kSourceProps];
  const StrategyGoalCandidates chain = list.chains[CHAIN_WHOLE].Find(PropKey(prop, kKeyDepth));
  for (int32_t k = chain.first; k >= 0; k = chain.next[k]) {
    if (PropositionCheckEqual(static_cast<const Prop *>(list.atoms[static_cast<size_t>(k)]),
                              prop)) {
      return true;
    }
  }
  return false;
}

StrategyGoalMemo StrategyGoalIndexRuleBegin(StrategyGoalIndex *index, const StrategyLibRule *rule,
                                            bool (*checksQuiet)()) {
  index->current = nullptr;
  if (rule->groups == nullptr) return STRATEGY_GOAL_MEMO_OFF;
  RuleMemo *memo = FindMemo(index, rule, checksQuiet);
  if (!memo->usable) return STRATEGY_GOAL_MEMO_OFF;
  const uint64_t stamp = Stamp(index, *memo);
  if (stamp != memo->stamp) {
    memo->stamp = stamp;
    memo->failed = false;
    for (int32_t &r : memo->resume) r = kFromFirst;
  }
  index->current = memo;
  return memo->failed ? STRATEGY_GOAL_MEMO_FAILS : STRATEGY_GOAL_MEMO_ON;
}

namespace {

RuleMemo *Current(StrategyGoalIndex *index, const StrategyLibRule *rule) {
  RuleMemo *memo = index->current;
  if (memo == nullptr || memo->rule != rule || memo->epoch != index->epoch) {
    FatalInternalError("goal index: no try of this rule is under way");
  }
  return memo;
}

}  // namespace

int32_t StrategyGoalIndexRuleResume(StrategyGoalIndex *index, const StrategyLibRule *rule,
                                    int32_t alt, int32_t side, StrategyGoalCandidates chain) {
  const RuleMemo *memo = Current(index, rule);
  int32_t s = memo->resume[alt];
  if (s == kFromFirst) return chain.first;
  const AtomList &list = index->lists[ListIndex(rule->groups->left, side)];
  while (s >= 0 && !list.live[static_cast<size_t>(s)]) s = chain.next[s];
  return s;
}

void StrategyGoalIndexRuleStopped(StrategyGoalIndex *index, const StrategyLibRule *rule,
                                  int32_t alt, int32_t slot) {
  Current(index, rule)->resume[alt] = slot;
}

void StrategyGoalIndexRuleFailed(StrategyGoalIndex *index, const StrategyLibRule *rule) {
  Current(index, rule)->failed = true;
}
