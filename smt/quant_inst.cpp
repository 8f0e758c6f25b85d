/*
 * Replaces universally quantified propositions by concrete ones in three independent ways. One
 * gathers the element accesses l[k] of some propositions and opens quantified implications at
 * those positions. Another pairs quantified targets with quantified sources by peeling
 * implications and comparing normalised bounds, so that a range one position longer becomes the
 * source plus one instance. The last asks the solver whether a range condition can hold and then
 * keeps the instances at the ends of the range. Propositions are deep-copied before they are
 * opened, which leaves the inputs unchanged.
 */
#include "smt/quant_inst.h"

#include <cstdlib>
#include <vector>

#include "assertions/const_fold.h"
#include "assertions/expr_val.h"
#include "assertions/logic_ref.h"
#include "assertions/nameless.h"
#include "assertions/poly_type.h"
#include "assertions/prop.h"
#include "common/diag.h"
#include "common/memory.h"
#include "compiler/logic_type.h"
#include "smt/prop_translate.h"
#include "smt/smt_solver.h"

namespace {

constexpr uint32_t kAtypeZ = 1;

// A fresh bound reference of index 0; the caller frees it.
bool PairPresent(const LindexPairList *pairs, const ExprVal *list, const ExprVal *index) {
  for (; pairs != nullptr; pairs = pairs->next) {
    if (ExprValEqual(pairs->list, list) && ExprValEqual(pairs->index, index)) return true;
  }
  return false;
}

// Callers must go on with the returned head: a new node, or the old head when the pair was already
// there. Because the node holds copies, the quantifier case can free its inner list after adding
// from it.
LindexPairList *PairAdd(LindexPairList *pairs, const ExprVal *list, const ExprVal *index) {
  if (PairPresent(pairs, list, index)) return pairs;
  LindexPairList *node = static_cast<LindexPairList *>(xmalloc(sizeof(LindexPairList)));
  node->list = ExprValDeepCopy(list);
  node->index = ExprValDeepCopy(index);
  node->next = pairs;
  return node;
}

bool IsForall(const Prop *p) {
  return p != nullptr && p->tag == PROP_KIND_QUANT && p->quant.op == PROP_FORALL;
}

// Only quantifiers over Z are instantiated: an element position is an integer.
bool IsForallOverZ(const Prop *p) {
  if (!IsForall(p)) return false;
  const CoreType *type = p->quant.binder.type;
  return type != nullptr && type->tag == CORE_TYPE_FREE_REF && type->free.id == kAtypeZ;
}

bool IsImply(const Prop *p) {
  return p != nullptr && p->tag == PROP_KIND_BINARY && p->binary.op == PROP_IMPLY;
}

bool IsAnd(const Prop *p) {
  return p != nullptr && p->tag == PROP_KIND_BINARY && p->binary.op == PROP_AND;
}

ExprVal *PlusOne(const ExprVal *e) {
  return ExprValNewBinop(EXPR_BINOP_ADD, ExprValDeepCopy(e), ExprValNewConst(1));
}

ExprVal *MinusOne(const ExprVal *e) {
  return ExprValNewBinop(EXPR_BINOP_SUB, ExprValDeepCopy(e), ExprValNewConst(1));
}

// Takes over e and frees it, so a freshly built term can be passed in directly.
ExprVal *Simplified(ExprVal *e, SymbolEnv *env) {
  ExprVal *s = ExprValSimplify(e, env);
  ExprValFree(e);
  return s;
}

// Which side of a comparison is the bound variable: 1 left, 2 right, 0 neither
// or both.
int32_t BoundSide(const Prop *c, const ExprVal *bound) {
  // A comparison such as i < i matches on both sides and gives 0, as it bounds nothing.
  bool left = ExprValEqual(c->compare.left, bound);
  bool right = ExprValEqual(c->compare.right, bound);
  if (left == right) return 0;
  return left ? 1 : 2;
}

// tail_slot must be the empty end of the list, since its content is overwritten. Returning the
// node lets the caller move on to &node->next and keep the input order without walking the list.
PropList *Append(PropList **tail_slot, Prop *p) {
  PropList *node = PropListPrepend(p, nullptr);
  *tail_slot = node;
  return node;
}

}  // namespace

ExprVal *QuantBoundVarNew() {
  LogicVarRef ref;
  LogicVarRefOfIndex(&ref, 0);
  return ExprValNewRefApp(ref, PolyTypeListNew(), ExprValListNew());
}

LindexPairList *ExprValCollectLindexPairs(const ExprVal *e, LindexPairList *pairs) {
  if (e == nullptr) return pairs;
  switch (static_cast<ExprValTag>(e->tag)) {
    case EXPR_VAL_INDEX:
      // The outer access goes in first, then those nested in it: l[m[k]] adds (l, m[k]) and then
      // (m, k). Bound references are not filtered here; the quantifier case of
      // PropCollectLindexPairs does that.
      pairs = PairAdd(pairs, e->index.list, e->index.index);
      pairs = ExprValCollectLindexPairs(e->index.list, pairs);
      return ExprValCollectLindexPairs(e->index.index, pairs);
    case EXPR_VAL_FIELD_ADDR:
      return ExprValCollectLindexPairs(e->field_addr.base, pairs);
    case EXPR_VAL_PTR_OFFSET:
      pairs = ExprValCollectLindexPairs(e->ptr_offset.base, pairs);
      return ExprValCollectLindexPairs(e->ptr_offset.index, pairs);
    case EXPR_VAL_UNOP:
      return ExprValCollectLindexPairs(e->unop.operand, pairs);
    case EXPR_VAL_BINOP:
      pairs = ExprValCollectLindexPairs(e->binop.left, pairs);
      return ExprValCollectLindexPairs(e->binop.right, pairs);
    case EXPR_VAL_APP:
      for (const ExprValListNode *n = e->app.args->head; n != nullptr; n = n->next) {
        pairs = ExprValCollectLindexPairs(n->value, pairs);
      }
      return pairs;
    case EXPR_VAL_CONST:
    case EXPR_VAL_FLOAT_CONST:
    case EXPR_VAL_REAL_LIT:
    case EXPR_VAL_SIZEOF:
    case EXPR_VAL_TIME_COST:
    case EXPR_VAL_STRING_LIT:
      return pairs;
  }
  FatalInternalError("ExprValCollectLindexPairs: unknown ExprVal tag %u", e->tag);
}

LindexPairList *PropCollectLindexPairs(const Prop *p, LindexPairList *pairs) {
  if (p == nullptr) return pairs;
  switch (static_cast<PropKind>(p->tag)) {
    case PROP_KIND_TRUE:
    case PROP_KIND_FALSE:
      return pairs;
    case PROP_KIND_UNARY:
      return PropCollectLindexPairs(p->unary.operand, pairs);
    case PROP_KIND_BINARY:
      pairs = PropCollectLindexPairs(p->binary.left, pairs);
      return PropCollectLindexPairs(p->binary.right, pairs);
    case PROP_KIND_PTR:
      return ExprValCollectLindexPairs(p->ptr.term, pairs);
    case PROP_KIND_COMPARE:
      pairs = ExprValCollectLindexPairs(p->compare.left, pairs);
      return ExprValCollectLindexPairs(p->compare.right, pairs);
    case PROP_KIND_PRED:
      for (const ExprValListNode *n = p->pred.args->head; n != nullptr; n = n->next) {
        pairs = ExprValCollectLindexPairs(n->value, pairs);
      }
      return pairs;
    case PROP_KIND_QUANT: {
      // An access through the quantifier's own variable names no position.
      LindexPairList *inner = PropCollectLindexPairs(p->quant.body, nullptr);
      // The body's pairs sit in a list of their own, so the filter leaves the pairs already held
      // alone. For forall i, l[i] = m[3] the pair (m, 3) is passed on and (l, i) is dropped.
      for (const LindexPairList *q = inner; q != nullptr; q = q->next) {
        if (ExprValIsLocallyClosed(q->list) && ExprValIsLocallyClosed(q->index)) {
          pairs = PairAdd(pairs, q->list, q->index);
        }
      }
      LindexPairListFree(inner);
      return pairs;
    }
  }
  FatalInternalError("PropCollectLindexPairs: unknown Prop tag %u", p->tag);
}

void LindexPairListFree(LindexPairList *pairs) {
  while (pairs != nullptr) {
    LindexPairList *next = pairs->next;
    ExprValFree(pairs->list);
    ExprValFree(pairs->index);
    free(pairs);
    pairs = next;
  }
}

// Accesses made through a bound variable do not count: a list holding just forall i, l[i] = 0
// gives 0.
int32_t PropListHasLindex(const PropList *list) {
  LindexPairList *pairs = nullptr;
  for (; list != nullptr; list = list->next) pairs = PropCollectLindexPairs(list->prop, pairs);
  int32_t found = pairs != nullptr ? 1 : 0;
  LindexPairListFree(pairs);
  return found;
}

PropList *PropListInstantiateLindex(const PropList *sources, const PropList *extra,
                                    SymbolEnv *env) {
  (void)env;
  LindexPairList *pairs = nullptr;
  // Positions come from extra alone; an access made in sources starts no instance.
  for (const PropList *e = extra; e != nullptr; e = e->next) {
    pairs = PropCollectLindexPairs(e->prop, pairs);
  }
  PropList *copy = PropListDeepCopy(sources);
  PropList *instances = nullptr;
  for (const PropList *s = sources; s != nullptr; s = s->next) {
    const Prop *p = s->prop;
    if (!IsForallOverZ(p) || !IsImply(p->quant.body)) continue;
    const Prop *cond = p->quant.body->binary.left;
    const Prop *concl = p->quant.body->binary.right;
    for (const LindexPairList *q = pairs; q != nullptr; q = q->next) {
      // The index takes the variable's place outside the quantifier, so it may not hold a loose
      // bound reference itself.
      if (!ExprValIsLocallyClosed(q->index)) continue;
      Prop *c = PropOpen(PropDeepCopy(cond), q->index);
      Prop *b = PropOpen(PropDeepCopy(concl), q->index);
      ExprVal *access = ExprValNewIndex(ExprValDeepCopy(q->list), ExprValDeepCopy(q->index));
      // Drops positions of unrelated lists. With the conclusion l[i] = 0, the pair (l, 3) gives
      // l[3] = 0, which contains l[3], and is kept; the pair (m, 3) gives the same l[3] = 0, where
      // m[3] does not occur, and both halves are freed.
      bool mentioned = Used_ExprVal_in_Prop(b, access);
      ExprValFree(access);
      if (mentioned) {
        instances = PropListPrepend(PropNewBinop(PROP_IMPLY, c, b), instances);
      } else {
        PropFree(c);
        PropFree(b);
      }
    }
  }
  LindexPairListFree(pairs);
  return PropListConcatDedup(copy, instances);
}

PropList *ForallTargetsMatchSources(const PropList *targets, const PropList *sources,
                                    SymbolEnv *env) {
  PropList *result = nullptr;
  PropList **tail = &result;
  for (const PropList *t = targets; t != nullptr; t = t->next) {
    ForallMatch match = {nullptr, nullptr};
    if (IsForallOverZ(t->prop) && sources != nullptr) {
      // The scan goes on after a shifted match, because a later exact one replaces it.
      for (const PropList *s = sources; s != nullptr; s = s->next) {
        ForallSourceMatch(s->prop, t->prop, &match, env);
      }
    }
    const Prop *kept = match.source != nullptr ? match.source : t->prop;
    tail = &Append(tail, PropDeepCopy(kept))->next;
    // A shift implies that the target is a quantifier over Z, so its body can be read. Source 0 <=
    // i < n -> l[i] = 0 and target 0 <= i < n + 1 -> l[i] = 0 yield the source and then 0 <= n < n
    // + 1 -> l[n] = 0, which together cover the target's range.
    if (match.shift != nullptr) {
      Prop *instance = PropOpen(PropDeepCopy(t->prop->quant.body), match.shift);
      tail = &Append(tail, instance)->next;
      ExprValFree(match.shift);
    }
  }
  return result;
}

int32_t ForallSourceMatch(const Prop *source, const Prop *target, ForallMatch *match,
                          SymbolEnv *env) {
  int32_t recorded = 0;
  // Conjuncts left before right, without recursion: sources can be long
  // conjunctions.
  std::vector<const Prop *> todo;
  todo.push_back(source);
  while (!todo.empty()) {
    if (match->source != nullptr && match->shift == nullptr) break;  // exact match found
    const Prop *q = todo.back();
    todo.pop_back();
    if (q == nullptr) continue;
    if (IsAnd(q)) {
      // The stack is last in, first out, so the left conjunct is pushed last to be looked at
      // first. Among shifted matches the first one found wins.
      todo.push_back(q->binary.right);
      todo.push_back(q->binary.left);
      continue;
    }
    if (!IsForallOverZ(q)) continue;
    const Prop *a = q->quant.body;
    // target is read as a quantifier without a test, so callers check it with IsForallOverZ first.
    const Prop *b = target->quant.body;
    ExprVal *shift = nullptr;
    bool reached = PropositionCheckEqual(a, b);
    // Peels matching conditions off nested implications: for C1 -> C2 -> B both conditions go
    // through ForallCondMatch, and what remains is compared again. All rounds share shift, so a
    // second moved bound makes the match fail.
    while (!reached && IsImply(a) && IsImply(b) &&
           ForallCondMatch(a->binary.left, b->binary.left, &shift, env) != 0) {
      a = a->binary.right;
      b = b->binary.right;
      reached = PropositionCheckEqual(a, b);
    }
    if (!reached) {
      ExprValFree(shift);
      continue;
    }
    // No shift also covers bounds that are written differently but mean the same, such as i <= n
    // against i < n + 1.
    if (shift == nullptr) {
      ExprValFree(match->shift);
      match->source = q;
      match->shift = nullptr;
      recorded = 1;
    } else if (ExprValIsLocallyClosed(shift) && match->source == nullptr) {
      // match takes over the shift here. It will be used outside the quantifier, hence the test
      // for loose bound references.
      match->source = q;
      match->shift = shift;
      recorded = 1;
    } else {
      ExprValFree(shift);
    }
  }
  return recorded;
}

// a is the source side and b the target side; swapping them changes the answer. Conjunctions must
// have the same shape: left parts are matched by recursion, right parts by the loop. *shift may be
// set even when the answer is 0, so the caller has to free it in both cases.
int32_t ForallCondMatch(const Prop *a, const Prop *b, ExprVal **shift, SymbolEnv *env) {
  while (!PropositionCheckEqual(a, b)) {
    if (a == nullptr || b == nullptr) return 0;
    if (IsAnd(a) && IsAnd(b)) {
      if (ForallCondMatch(a->binary.left, b->binary.left, shift, env) == 0) return 0;
      a = a->binary.right;
      b = b->binary.right;
      continue;
    }
    int32_t ku = 0;
    int32_t kw = 0;
    ExprVal *u = ForallCondBound(a, &ku, env);
    ExprVal *w = ForallCondBound(b, &kw, env);
    int32_t answer = 0;
    if (u != nullptr && w != nullptr && ku == kw) {
      if (ExprValEqual(u, w)) {
        answer = 1;
      } else if (*shift == nullptr) {
        // Tries one step outwards from the source bound. Source i < 5 and target i < 6 give u = 5,
        // stepped = 6 and shift 5; source i >= 1 and target i >= 0 give u = 1, stepped = 0 and
        // shift 0. A target with the shorter range does not match.
        ExprVal *stepped = ForallBoundStep(u, ku, env);
        if (ExprValEqual(stepped, w)) {
          // The new position: the old exclusive upper bound, or the new lower one.
          *shift = ExprValDeepCopy(ku == 1 ? u : w);
          answer = 1;
        }
        ExprValFree(stepped);
      }
    }
    ExprValFree(u);
    ExprValFree(w);
    return answer;
  }
  return 1;
}

ExprVal *ForallCondBound(const Prop *c, int32_t *kind, SymbolEnv *env) {
  *kind = 0;
  if (c == nullptr || c->tag != PROP_KIND_COMPARE) return nullptr;
  ExprVal *bound = QuantBoundVarNew();
  int32_t side = BoundSide(c, bound);
  const ExprVal *e = side == 1 ? c->compare.right : c->compare.left;
  // A limit that contains the variable itself, as in i < i + 1, is refused because it moves with
  // i.
  bool usable = side != 0 && !ExprValContains(e, bound);
  ExprValFree(bound);
  if (!usable) return nullptr;
  bool left = side == 1;  // i op e
  ExprVal *value = nullptr;
  // Brings both notations of a limit to one value, so that ForallCondMatch can compare them as
  // terms: i <= 4 and i < 5 both give 5 with kind 1, 3 < i and i >= 4 both give 4 with kind -1.
  switch (static_cast<PropCompareOp>(c->compare.op)) {
    case PROP_LE:  // i <= e : upper e + 1; e <= i : lower e
      *kind = left ? 1 : -1;
      value = left ? PlusOne(e) : ExprValDeepCopy(e);
      break;
    case PROP_LT:  // i < e : upper e; e < i : lower e + 1
      *kind = left ? 1 : -1;
      value = left ? ExprValDeepCopy(e) : PlusOne(e);
      break;
    case PROP_GE:  // i >= e : lower e; e >= i : upper e + 1
      *kind = left ? -1 : 1;
      value = left ? ExprValDeepCopy(e) : PlusOne(e);
      break;
    case PROP_GT:  // i > e : lower e + 1; e > i : upper e
      *kind = left ? -1 : 1;
      value = left ? PlusOne(e) : ExprValDeepCopy(e);
      break;
    case PROP_EQ:
    case PROP_NEQ:
      return nullptr;
  }
  if (value == nullptr) FatalInternalError("ForallCondBound: unknown comparison %d", c->compare.op);
  return Simplified(value, env);
}

ExprVal *ForallBoundStep(const ExprVal *value, int32_t kind, SymbolEnv *env) {
  if (kind > 0) return Simplified(PlusOne(value), env);
  if (kind < 0) return Simplified(MinusOne(value), env);
  return ExprValSimplify(value, env);
}

// whole and conclusion pass through the recursion unchanged while part walks down the
// conjunctions. For 0 <= i && i < n the comparisons give the values 0 and n - 1, hence one
// instance at each. Keeping whole as the premise makes an instance hold trivially when the range
// is empty: with n = 0 the premise at 0 contains 0 < 0.
Prop *ForallBoundaryInstances(const Prop *whole, const Prop *part, const Prop *conclusion) {
  if (part == nullptr) FatalSymexecError("Forall prop has empty condition");
  ExprVal *bound = QuantBoundVarNew();
  bool mentions = Used_ExprVal_in_Prop(part, bound);
  int32_t side = part->tag == PROP_KIND_COMPARE ? BoundSide(part, bound) : 0;
  ExprValFree(bound);
  if (!mentions) return PropNewTrue();
  if (IsAnd(part)) {
    Prop *left = ForallBoundaryInstances(whole, part->binary.left, conclusion);
    Prop *right = ForallBoundaryInstances(whole, part->binary.right, conclusion);
    return PropNewBinop(PROP_AND, left, right);
  }
  // No value can be read off when the variable sits inside a larger term, as in i + 1 < n, or when
  // part is not a comparison.
  if (side == 0) return PropNewTrue();
  bool left = side == 1;  // i op e
  const ExprVal *e = left ? part->compare.right : part->compare.left;
  ExprVal *v = nullptr;
  switch (static_cast<PropCompareOp>(part->compare.op)) {
    case PROP_LE:
    case PROP_GE:
      v = ExprValDeepCopy(e);
      break;
    case PROP_LT:  // i < e : e - 1; e < i : e + 1
      v = left ? MinusOne(e) : PlusOne(e);
      break;
    case PROP_GT:  // i > e : e + 1; e > i : e - 1
      v = left ? PlusOne(e) : MinusOne(e);
      break;
    case PROP_EQ:
    case PROP_NEQ:
      return PropNewTrue();
  }
  if (v == nullptr) {
    FatalInternalError("ForallBoundaryInstances: unknown comparison %d", part->compare.op);
  }
  // Also catches a limit that contains the variable itself, which no earlier test excludes.
  if (!ExprValIsLocallyClosed(v)) {
    ExprValFree(v);
    return PropNewTrue();
  }
  Prop *c = PropOpen(PropDeepCopy(whole), v);
  Prop *b = PropOpen(PropDeepCopy(conclusion), v);
  ExprValFree(v);
  return PropNewBinop(PROP_IMPLY, c, b);
}

PropList *PropListForallToBoundaryInstances(const PropList *list, SymbolEnv *env) {
  PropList *result = nullptr;
  PropList **tail = &result;
  for (; list != nullptr; list = list->next) {
    const Prop *p = list->prop;
    if (!IsForall(p) || !IsImply(p->quant.body)) {
      tail = &Append(tail, PropDeepCopy(p))->next;
      continue;
    }
    const Prop *cond = p->quant.body->binary.left;
    LexicalScope frame;
    // Gives the translation a binding for the variable that cond refers to by index once it is
    // taken out of its quantifier.
    LexicalScopeInitTerm(&frame, &p->quant.binder, nullptr);
    SmtQuantRegistry registry;
    SmtQuantRegistryInit(&registry);
    SmtProp *c = PropTransSmtProp(cond, env, &frame, &registry);
    // A condition without solver form is kept, as if satisfiable.
    int answer = c != nullptr ? smt_solver_mode0(c) : 1;
    SmtPropFree(c);
    SmtQuantRegistryFree(&registry);
    // An unsatisfiable condition makes the implication true for every value, so leaving it out
    // loses nothing.
    if (answer == 0) continue;
    tail = &Append(tail, ForallBoundaryInstances(cond, cond, p->quant.body->binary.right))->next;
  }
  return result;
}
