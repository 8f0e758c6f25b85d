/*
 * Decides whether target propositions follow from sources by reducing each target to two
 * satisfiability questions. Equalities found in the sources become an ordered substitution list,
 * which is applied to the working lists of sources and targets before both are translated for the
 * solver. PropEntail and PropTargetContradicts share these steps and end in SingleSmtPropCheck,
 * whose answers -1, 0 and 1 they turn into their own results. Answers persist between calls in a
 * cache keyed by the formulas and the solver's limits. Undecided implications gather in a
 * process-wide queue that is written to the dump file once and then emptied.
 */
#include "smt/entail.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>

#include "assertions/basic_format.h"
#include "assertions/expr_val.h"
#include "assertions/logic_ref.h"
#include "assertions/poly_type.h"
#include "assertions/prop.h"
#include "common/diag.h"
#include "common/file.h"
#include "common/memory.h"
#include "common/settings.h"
#include "smt/fme.h"
#include "smt/proof_check.h"
#include "smt/quant_inst.h"
#include "smt/smt_infra.h"
#include "smt/smt_preprocess.h"
#include "smt/smt_solver.h"

namespace {

// The queue of undecided checks. Plain pointers, so that no static
// destructor runs before the at-exit writer has read them.
SmtPropList *g_dump_head = nullptr;
// Address of the link that takes the next node: the head pointer while the queue is empty, else
// the last node's next field. It has to be reset together with the head, or an append would write
// into a freed node.
SmtPropList **g_dump_tail = &g_dump_head;
bool g_dump_registered = false;
// Set once the queue went to the file, so the exit handler leaves it alone.
bool g_dump_written = false;
SmtEntailCheckObserver g_observer = nullptr;

void Observe(const SmtProp *source, const SmtProp *target, int32_t answer) {
  if (g_observer != nullptr) g_observer(source, target, answer);
}

bool TraceOn() {
  // Just the first character decides: "01" counts as off, "yes" as on.
  const char *v = getenv("ORVO_DEBUG_SMT");
  return v != nullptr && v[0] != '\0' && v[0] != '0';
}

// Takes ownership of implication and appends it, so the file lists the checks in the order they
// were made.
void DumpQueue(SmtProp *implication) {
  SmtPropList *node = static_cast<SmtPropList *>(xmalloc(sizeof(SmtPropList)));
  node->prop = implication;
  node->next = nullptr;
  *g_dump_tail = node;
  g_dump_tail = &node->next;
}

void DumpClear() {
  SmtPropListFree(g_dump_head);
  g_dump_head = nullptr;
  g_dump_tail = &g_dump_head;
}

// ---- Answers already computed ------------------------------------------------------
//
// A verification asks the same pair again and again (a safety condition, then
// the same fact for the branch and the entailment reports); the answer
// depends only on the two formulas and the solver's limits, so it is kept
// under an exact key of both. Bounded: the table starts over when full.

constexpr size_t kCheckCacheLimit = 16384;
// Created when the first answer is stored. Being a plain pointer, it has no destructor that runs
// at exit.
std::unordered_map<std::string, int32_t> *g_check_cache = nullptr;

// A number takes eight raw bytes whatever its size, so neighbouring fields cannot run into each
// other. The native byte order and the address that CheckKey adds make a key meaningful inside the
// running process alone.
void KeyInt(std::string *key, uint64_t v) { key->append(reinterpret_cast<const char *>(&v), sizeof v); }

void KeyText(std::string *key, const char *text) {
  // The length goes first, so the names "ab", "c" and "a", "bc" give different keys. A null name
  // is written as UINT64_MAX, which keeps it apart from an empty one with length 0.
  size_t n = text != nullptr ? strlen(text) : 0;
  KeyInt(key, text != nullptr ? n : UINT64_MAX);
  if (n != 0) key->append(text, n);
}

// The fields a copy keeps (SmtTermCopy); false for a kind the solver does not know.
bool KeyTerm(std::string *key, const SmtTerm *t) {
  // Writes the tree in preorder, the kind first because it decides which fields follow. On false
  // the key is left half written and the caller has to drop it.
  if (t == nullptr) {
    KeyInt(key, 0);
    return true;
  }
  KeyInt(key, static_cast<uint64_t>(static_cast<uint32_t>(t->kind)));
  switch (static_cast<SmtTermKind>(t->kind)) {
    case SMT_LiaBTerm:
    case SMT_NiaBTerm:
      KeyInt(key, static_cast<uint32_t>(t->op));
      return KeyTerm(key, t->left) && KeyTerm(key, t->right);
    case SMT_LiaUTerm:
      KeyInt(key, static_cast<uint32_t>(t->op));
      return KeyTerm(key, t->left);
    case SMT_Fp32Term:
    case SMT_Fp64Term:
      KeyInt(key, static_cast<uint32_t>(t->op));
      if (!KeyTerm(key, t->left)) return false;
      // For a unary operation the right operand stays out of the key, whatever it holds.
      return SmtOpIsUnaryFp(t->op) || KeyTerm(key, t->right);
    case SMT_UFTerm:
      // A function term without its data or with a negative argument count cannot be keyed; the
      // check then runs without the cache.
      if (t->uf == nullptr || t->uf->count < 0) return false;
      KeyText(key, t->uf->name);
      // The count stands before the arguments, so the key shows where this call ends and the next
      // term begins.
      KeyInt(key, static_cast<uint32_t>(t->uf->count));
      for (int32_t i = 0; i < t->uf->count; i++) {
        if (!KeyTerm(key, t->uf->args[i])) return false;
      }
      return true;
    case SMT_ConstNum:
    case SMT_VarId:
      KeyInt(key, t->num);
      return true;
    case SMT_VarName:
      KeyText(key, t->name);
      return true;
  }
  return false;
}

// The fields a copy keeps (SmtPropCopy); false for a kind the solver does not know.
bool KeyProp(std::string *key, const SmtProp *p) {
  // Works like KeyTerm one level up: connectives recurse here, while comparisons hand both their
  // terms to KeyTerm. One unknown kind anywhere below makes the whole formula unfit for a key.
  if (p == nullptr) {
    KeyInt(key, 0);
    return true;
  }
  KeyInt(key, static_cast<uint64_t>(static_cast<uint32_t>(p->kind)));
  switch (static_cast<SmtPropKind>(p->kind)) {
    case SMTB_PROP:
      KeyInt(key, static_cast<uint32_t>(p->op));
      return KeyProp(key, p->prop1) && KeyProp(key, p->prop2);
    case SMTU_PROP:
      KeyInt(key, static_cast<uint32_t>(p->op));
      return KeyProp(key, p->prop1);
    case SMTAT_PROP_EQ:
    case SMTAT_PROP_LIA:
    case SMTAT_PROP_UF_EQ:
    case SMTAT_PROP_LIA_EQ:
    case SMTAT_PROP_NIA_EQ:
      KeyInt(key, static_cast<uint32_t>(p->op));
      return KeyTerm(key, p->term1) && KeyTerm(key, p->term2);
    case SMT_PROPVAR:
      KeyInt(key, static_cast<uint32_t>(p->var));
      return true;
    case SMTTF_PROP:
      KeyInt(key, p->tf);
      return true;
  }
  return false;
}

// The key of a check: the solver's limits, then both formulas. False when
// the check must not be kept (solver diagnostics on, or an unknown kind).
bool CheckKey(const SmtProp *source, const SmtProp *target, std::string *key) {
  // A cached answer would skip the solver and with it the output that diagnostics ask for, so the
  // pair is neither looked up nor stored.
  if (smt_diag_enabled()) return false;
  // The limits belong to the key because an answer of 1 may only mean that they were reached.
  // After fme_set_row_budget raises the budget, the same pair has to be asked anew.
  KeyInt(key, static_cast<uint32_t>(smt_solver_round_limit()));
  KeyInt(key, reinterpret_cast<uintptr_t>(smt_solver_theory_check()));
  KeyInt(key, fme_row_budget());
  return KeyProp(key, source) && KeyProp(key, target);
}

bool IsPlainVar(const ExprVal *e) {
  return e != nullptr && e->tag == EXPR_VAL_APP && e->app.ref.kind == LOGIC_REF_FREE &&
         PolyTypeListIsEmpty(e->app.type_args) && ExprValListIsEmpty(e->app.args);
}

// Meaningful only after IsPlainVar has accepted e, since it reads the application fields without
// looking at the tag.
int32_t VarId(const ExprVal *e) { return static_cast<int32_t>(e->app.ref.value); }

bool IsFloating(const ExprVal *e, SymbolEnv *env) {
  int32_t format = 0;
  return ExprValFpFormat(e, env, nullptr, &format) == 1;
}

// Each equality gets one pass, in list order, and sees what the earlier ones left. With x -> y + 1
// followed by y -> 3, x < 5 turns into y + 1 < 5 and then 3 + 1 < 5. In the opposite order the y
// brought in for x would stay.
void ApplyEqs(Prop **slot, const SubstEqList *eqs, SymbolEnv *env, int32_t under) {
  for (const SubstEq *q = eqs->head; q != nullptr; q = q->next) {
    *slot = SmtEqSubstProp(*slot, q->pattern, q->replacement, env, under);
  }
}

void ApplyEqsList(PropList *list, const SubstEqList *eqs, SymbolEnv *env) {
  for (PropList *n = list; n != nullptr; n = n->next) ApplyEqs(&n->prop, eqs, env, 1);
}

// Makes the form in which a target is reported in the residual. Passing 0 leaves quantifier bodies
// as they were, unlike ApplyEqsList, which may enter them.
Prop *SubstitutedCopy(const Prop *p, const SubstEqList *eqs, SymbolEnv *env) {
  Prop *copy = PropDeepCopy(p);
  ApplyEqs(&copy, eqs, env, 0);
  return copy;
}

// ---- Antisymmetry ---------------------------------------------------------------

struct LeqPair {
  // The node stands for the fact a <= b and owns copies of both terms.
  ExprVal *a;
  ExprVal *b;
  LeqPair *next;
};

bool IsEqBetween(const Prop *p, const ExprVal *a, const ExprVal *b) {
  if (p == nullptr || p->tag != PROP_KIND_COMPARE || p->compare.op != PROP_EQ) return false;
  return (ExprValEqual(p->compare.left, a) && ExprValEqual(p->compare.right, b)) ||
         (ExprValEqual(p->compare.left, b) && ExprValEqual(p->compare.right, a));
}

// Records a <= b and, when b <= a is on record already, puts a == b in front of *list. After x <=
// y, the fact y <= x adds y == x, unless the list holds that equality in either orientation.
void LeqPairAdd(LeqPair **pairs, const ExprVal *a, const ExprVal *b, PropList **list) {
  for (const LeqPair *q = *pairs; q != nullptr; q = q->next) {
    if (!ExprValEqual(q->a, b) || !ExprValEqual(q->b, a)) continue;
    bool present = false;
    for (const PropList *n = *list; n != nullptr && !present; n = n->next) {
      present = IsEqBetween(n->prop, a, b);
    }
    if (!present) {
      *list = PropListPrepend(PropNewCompare(PROP_EQ, ExprValDeepCopy(a), ExprValDeepCopy(b)), *list);
    }
    // Pairs are stored without duplicates, so no second opposite one can follow.
    break;
  }
  LeqPair **tail = pairs;
  for (; *tail != nullptr; tail = &(*tail)->next) {
    if (ExprValEqual((*tail)->a, a) && ExprValEqual((*tail)->b, b)) return;
  }
  LeqPair *node = static_cast<LeqPair *>(xmalloc(sizeof(LeqPair)));
  node->a = ExprValDeepCopy(a);
  node->b = ExprValDeepCopy(b);
  node->next = nullptr;
  *tail = node;
}

// Goes down through conjunctions only, because a comparison under another connective need not hold
// by itself. x >= y is stored as y <= x, so LeqPairAdd deals with a single direction.
void PropCollectLeqPairs(const Prop *p, LeqPair **pairs, PropList **list) {
  if (p == nullptr) return;
  if (p->tag == PROP_KIND_BINARY && p->binary.op == PROP_AND) {
    PropCollectLeqPairs(p->binary.left, pairs, list);
    PropCollectLeqPairs(p->binary.right, pairs, list);
    return;
  }
  if (p->tag != PROP_KIND_COMPARE) return;
  if (p->compare.op == PROP_LE) LeqPairAdd(pairs, p->compare.left, p->compare.right, list);
  if (p->compare.op == PROP_GE) LeqPairAdd(pairs, p->compare.right, p->compare.left, list);
}

void LeqPairsFree(LeqPair *pairs) {
  while (pairs != nullptr) {
    LeqPair *next = pairs->next;
    ExprValFree(pairs->a);
    ExprValFree(pairs->b);
    free(pairs);
    pairs = next;
  }
}

PropList *Single(const Prop *p) { return PropListPrepend(PropDeepCopy(p), nullptr); }

void TracePrintSmt(const SmtProp *p) {
  if (p == nullptr) {
    fputs("(no SMT form)", stdout);
    return;
  }
  SmtPropPrintStdout(p);
}

}  // namespace

// ---- Substitutions ------------------------------------------------------------------

void SubstEqListInit(SubstEqList *list) {
  // The tail of an empty list points into the list object itself. The object must therefore not be
  // copied or moved by value: an append to the copy would write through the old one.
  list->head = nullptr;
  list->tail = &list->head;
}

void SubstEqListFree(SubstEqList *list) {
  SubstEq *q = list->head;
  while (q != nullptr) {
    SubstEq *next = q->next;
    ExprValFree(q->pattern);
    ExprValFree(q->replacement);
    free(q);
    q = next;
  }
  SubstEqListInit(list);
}

// Accepts what may stand as a replacement: constants, names without arguments, and unary and
// binary operations built from them. 3 + x passes; one indexed element or floating constant
// anywhere below makes the whole expression fail.
int32_t ExprValIsPlainArith(const ExprVal *e) {
  if (e == nullptr) return 0;
  switch (static_cast<ExprValTag>(e->tag)) {
    case EXPR_VAL_CONST:
    case EXPR_VAL_TIME_COST:
      return 1;
    case EXPR_VAL_APP:
      return PolyTypeListIsEmpty(e->app.type_args) && ExprValListIsEmpty(e->app.args) ? 1 : 0;
    case EXPR_VAL_UNOP:
      return ExprValIsPlainArith(e->unop.operand);
    case EXPR_VAL_BINOP:
      return ExprValIsPlainArith(e->binop.left) && ExprValIsPlainArith(e->binop.right) ? 1 : 0;
    case EXPR_VAL_FLOAT_CONST:
    case EXPR_VAL_REAL_LIT:
    case EXPR_VAL_SIZEOF:
    case EXPR_VAL_FIELD_ADDR:
    case EXPR_VAL_PTR_OFFSET:
    case EXPR_VAL_INDEX:
    case EXPR_VAL_STRING_LIT:
      return 0;
  }
  return 0;
}

void SubstEqListAdd(SubstEqList *list, const ExprVal *pattern, const ExprVal *replacement) {
  if (pattern == nullptr || replacement == nullptr) return;
  if (ExprValEqual(pattern, replacement)) return;
  if (ExprValIsPlainArith(replacement) == 0) return;
  // With x -> x + 1 each application would bring the pattern back and make the term grow, so a
  // replacement that mentions its pattern is refused.
  if (ExprValContains(replacement, pattern)) return;
  // The first equality for a pattern wins, and a later one is not lost: with x == 3 and then x ==
  // 4 the list keeps x -> 3, and the second source reaches the solver as 3 == 4.
  for (const SubstEq *q = list->head; q != nullptr; q = q->next) {
    if (ExprValEqual(q->pattern, pattern)) return;
  }
  SubstEq *node = static_cast<SubstEq *>(xmalloc(sizeof(SubstEq)));
  node->pattern = ExprValDeepCopy(pattern);
  node->replacement = ExprValDeepCopy(replacement);
  node->next = nullptr;
  *list->tail = node;
  list->tail = &node->next;
}

void PropCollectSubstEqs(const Prop *p, SubstEqList *list, SymbolEnv *env) {
  if (p == nullptr) return;
  if (p->tag == PROP_KIND_BINARY && p->binary.op == PROP_AND) {
    PropCollectSubstEqs(p->binary.left, list, env);
    PropCollectSubstEqs(p->binary.right, list, env);
    return;
  }
  if (p->tag != PROP_KIND_COMPARE || p->compare.op != PROP_EQ) return;
  const ExprVal *l = p->compare.left;
  const ExprVal *r = p->compare.right;
  // IEEE equality is not Leibniz equality (+0 == -0, but 1/+0 != 1/-0).
  if (IsFloating(l, env) || IsFloating(r, env)) return;
  // The four flags choose a direction: a plain variable gives way to arithmetic, and an expression
  // that is not plain arithmetic, such as an indexed element, gives way to one that is. When both
  // sides are compound arithmetic (x + 1 == y + 2), or neither side is plain arithmetic, no
  // substitution arises and the equality stays an ordinary source.
  bool lv = IsPlainVar(l);
  bool rv = IsPlainVar(r);
  bool lp = ExprValIsPlainArith(l) == 1;
  bool rp = ExprValIsPlainArith(r) == 1;
  if (lv && rv) {
    if (VarId(l) == VarId(r)) return;
    // The larger id gives way to the smaller, whichever side it stands on: x7 == x3 and x3 == x7
    // both yield x7 -> x3. Two variables can therefore not be rewritten into each other in turn.
    if (VarId(l) > VarId(r)) SubstEqListAdd(list, l, r);
    else SubstEqListAdd(list, r, l);
  } else if (lv && rp) {
    SubstEqListAdd(list, l, r);
  } else if (rv && lp) {
    SubstEqListAdd(list, r, l);
  } else if (lp && !rp) {
    SubstEqListAdd(list, r, l);
  } else if (rp && !lp) {
    SubstEqListAdd(list, l, r);
  }
}

ExprVal *SmtEqSubstExprExact(ExprVal *e, const ExprVal *pattern, const ExprVal *replacement,
                             SymbolEnv *env) {
  if (e == nullptr || pattern == nullptr || replacement == nullptr) return e;
  // A match frees the old node and returns a fresh copy, so the caller has to store the result in
  // the place it took e from. The copy is not searched again during this application.
  if (ExprValEqual(e, pattern)) {
    ExprValFree(e);
    return ExprValDeepCopy(replacement);
  }
  // A list element can be an index node or another form that ExprValZnthParts takes apart. The two
  // are compared by list and index, so an equality given in one form also rewrites the other.
  const ExprVal *list = nullptr;
  const ExprVal *index = nullptr;
  bool matches = false;
  if (e->tag == EXPR_VAL_INDEX && ExprValZnthParts(pattern, env, nullptr, &list, &index) == 1) {
    matches = ExprValEqual(e->index.list, list) && ExprValEqual(e->index.index, index);
  } else if (pattern->tag == EXPR_VAL_INDEX && ExprValZnthParts(e, env, nullptr, &list, &index) == 1) {
    matches = ExprValEqual(pattern->index.list, list) && ExprValEqual(pattern->index.index, index);
  }
  if (matches) {
    ExprValFree(e);
    return ExprValDeepCopy(replacement);
  }
  // A tag beyond the last known one stops here, before the child walk has to interpret the node.
  if (e->tag > EXPR_VAL_STRING_LIT) {
    FatalSymexecError("SmtEqSubstExprExact: unknown expression tag %d", static_cast<int32_t>(e->tag));
  }
  ExprValChildWalk walk = ExprValVisitChildren(
      e, [&](ExprVal *&child) { child = SmtEqSubstExprExact(child, pattern, replacement, env); });
  // The arguments of an application sit in a list of their own. The nodes keep their places and
  // just their values are exchanged.
  if (walk == EXPR_VAL_WALK_APP && e->app.args != nullptr) {
    for (ExprValListNode *n = e->app.args->head; n != nullptr; n = n->next) {
      n->value = SmtEqSubstExprExact(n->value, pattern, replacement, env);
    }
  }
  return e;
}

Prop *SmtEqSubstProp(Prop *p, const ExprVal *pattern, const ExprVal *replacement, SymbolEnv *env,
                     int32_t under_binders) {
  if (p == nullptr) return p;
  switch (static_cast<PropKind>(p->tag)) {
    case PROP_KIND_TRUE:
    case PROP_KIND_FALSE:
      return p;
    case PROP_KIND_UNARY:
      p->unary.operand = SmtEqSubstProp(p->unary.operand, pattern, replacement, env, under_binders);
      return p;
    case PROP_KIND_BINARY:
      p->binary.left = SmtEqSubstProp(p->binary.left, pattern, replacement, env, under_binders);
      p->binary.right = SmtEqSubstProp(p->binary.right, pattern, replacement, env, under_binders);
      return p;
    case PROP_KIND_PTR:
      p->ptr.term = SmtEqSubstExprExact(p->ptr.term, pattern, replacement, env);
      return p;
    case PROP_KIND_COMPARE:
      p->compare.left = SmtEqSubstExprExact(p->compare.left, pattern, replacement, env);
      p->compare.right = SmtEqSubstExprExact(p->compare.right, pattern, replacement, env);
      return p;
    case PROP_KIND_QUANT: {
      // Inside the body the bound variable means something else than outside. If the pattern or
      // the replacement mentions it, a rewrite would mix the two meanings, so the body is left
      // alone.
      if (under_binders != 1) return p;
      ExprVal *bound = QuantBoundVarNew();
      bool clash = ExprValContains(pattern, bound) || ExprValContains(replacement, bound);
      ExprValFree(bound);
      if (!clash) p->quant.body = SmtEqSubstProp(p->quant.body, pattern, replacement, env, 1);
      return p;
    }
    case PROP_KIND_PRED:
      if (p->pred.args != nullptr) {
        for (ExprValListNode *n = p->pred.args->head; n != nullptr; n = n->next) {
          n->value = SmtEqSubstExprExact(n->value, pattern, replacement, env);
        }
      }
      return p;
  }
  FatalSymexecError("SmtEqSubstProp: unknown proposition type %d", static_cast<int32_t>(p->tag));
}

// ---- Sources and targets -------------------------------------------------------------

SmtProp *PropEntailSourceConj(const PropList *sources, const PropList *extra,
                              const SubstEqList *eqs, SymbolEnv *env, SmtQuantRegistry *registry) {
  // The order matters. Instances are made first so that the substitutions reach them too, and
  // opposite inequalities are looked for after the substitutions, when more terms have become
  // equal. With z -> y, the sources y <= x and x <= z turn into y <= x and x <= y, which yield x
  // == y.
  PropList *list = PropListInstantiateLindex(sources, extra, env);
  ApplyEqsList(list, eqs, env);
  LeqPair *pairs = nullptr;
  const PropList *original = list;  // the equalities found go in front of it
  for (const PropList *n = original; n != nullptr; n = n->next) {
    PropCollectLeqPairs(n->prop, &pairs, &list);
  }
  LeqPairsFree(pairs);
  SmtPropList *translated = PropListTransSmtPropList(list, env, registry);
  PropListFree(list);
  // A source without SMT form is left out alone; the rest still counts.
  SmtPropList *kept = nullptr;
  SmtPropList **tail = &kept;
  // Moves the translated propositions into a list without gaps. Clearing n->prop hands the
  // proposition over, so that freeing the old list cannot touch it.
  for (SmtPropList *n = translated; n != nullptr; n = n->next) {
    if (n->prop == nullptr) continue;
    SmtPropList *node = static_cast<SmtPropList *>(xmalloc(sizeof(SmtPropList)));
    node->prop = n->prop;
    node->next = nullptr;
    n->prop = nullptr;
    *tail = node;
    tail = &node->next;
  }
  SmtPropListFree(translated);
  SmtProp *conj = SmtPropListConj(kept);
  SmtPropListFree(kept);
  return conj;
}

PropList *PropEntailExpandTarget(const PropList *targets, const PropList *sources,
                                 const SubstEqList *eqs, SymbolEnv *env) {
  PropList *t = PropListDeepCopy(targets);
  ApplyEqsList(t, eqs, env);
  // A quantifier counts only at the top of a target; one nested under a connective does not start
  // the matching.
  bool quantified = false;
  for (const PropList *n = t; n != nullptr && !quantified; n = n->next) {
    quantified = n->prop != nullptr && n->prop->tag == PROP_KIND_QUANT && n->prop->quant.op == PROP_FORALL;
  }
  if (!quantified) return t;
  PropList *s = PropListDeepCopy(sources);
  ApplyEqsList(s, eqs, env);
  PropList *r = ForallTargetsMatchSources(t, s, env);
  // Matching builds new targets, so the substitutions run once more to bring them into the same
  // form as the source conjunction.
  ApplyEqsList(r, eqs, env);
  PropListFree(t);
  PropListFree(s);
  return r;
}

// ---- The checks ------------------------------------------------------------------------

int32_t SingleSmtPropCheck(const SmtProp *source, const SmtProp *target) {
  // Two questions settle a pair: if source and target cannot hold together the answer is -1,
  // otherwise if the implication cannot fail it is 0, otherwise 1. For the source x == 1 the
  // target x == 2 gives -1, x < 3 gives 0 and y == 0 gives 1. An inconsistent source passes both
  // tests, and -1 wins because it is looked at first.
  if (source == nullptr || target == nullptr) return 1;
  SmtProp *s = prop_simplify(source);
  SmtProp *t = prop_simplify(target);
  auto is_const = [](const SmtProp *p, uint8_t tf) { return p->kind == SMTTF_PROP && p->tf == tf; };
  // 2 marks that no shortcut applies. A true target over a source that is not constant still goes
  // to the solver, because the source may be inconsistent by itself; PropTargetContradicts relies
  // on getting -1 then.
  int32_t shortcut = 2;
  if (is_const(s, 0)) shortcut = -1;
  else if (is_const(s, 1) && is_const(t, 1)) shortcut = 0;
  else if (is_const(t, 0)) shortcut = -1;
  if (shortcut != 2) {
    SmtPropFree(s);
    SmtPropFree(t);
    return shortcut;
  }
  std::string key;
  bool keep = CheckKey(s, t, &key);
  if (keep && g_check_cache != nullptr) {
    auto found = g_check_cache->find(key);
    if (found != g_check_cache->end()) {
      SmtPropFree(s);
      SmtPropFree(t);
      return found->second;
    }
  }
  // b is built from copies before a takes over s and t themselves, so freeing a and b releases
  // everything.
  SmtProp *b = SmtPropNot(SmtPropBin(SMT_IMPLY, SmtPropCopy(s), SmtPropCopy(t)));
  SmtProp *a = SmtPropBin(SMT_AND, s, t);
  int ra = smt_solver(a, 1);
  int rb = smt_solver(b, 1);
  SmtPropFree(a);
  SmtPropFree(b);
  // An error in either run returns ahead of the store below, so the pair is put to the solver
  // again next time.
  if (ra == -2 || rb == -2) {
    smt_diag_printf("SingleSmtPropCheck: internal solver error, return unknown\n");
    return 1;
  }
  // A solver result of 0 is read as "no model exists".
  int32_t answer = ra == 0 ? -1 : rb == 0 ? 0 : 1;
  if (keep) {
    if (g_check_cache == nullptr) g_check_cache = new std::unordered_map<std::string, int32_t>();
    // Clearing comes before the insertion, so the table does not grow past kCheckCacheLimit
    // entries.
    if (g_check_cache->size() >= kCheckCacheLimit) g_check_cache->clear();
    g_check_cache->emplace(std::move(key), answer);
  }
  return answer;
}

SmtProofResult *SingleSmtPropCheckProof(const SmtProp *source, const SmtProp *target) {
  // No simplification first: the proof starts from the formula as given.
  SmtProp *a = SmtPropBin(SMT_AND, SmtPropCopy(source), SmtPropCopy(target));
  SmtProp *b = SmtPropNot(SmtPropBin(SMT_IMPLY, SmtPropCopy(source), SmtPropCopy(target)));
  SmtProofResult *ra = smt_proof_check(a);
  smt_diag_printf("check1 res:%d\n", ra->status);
  SmtProofResult *rb = smt_proof_check(b);
  smt_diag_printf("check2 res:%d\n", rb->status);
  SmtPropFree(a);
  SmtPropFree(b);
  if (ra->status == 0) {
    SmtProofResultFree(rb);
    ra->status = -1;
    return ra;
  }
  SmtProofResultFree(ra);
  if (rb->status == 0) return rb;
  SmtProofResultFree(rb);
  auto *unknown = static_cast<SmtProofResult *>(xmalloc(sizeof(SmtProofResult)));
  memset(static_cast<void *>(unknown), 0, sizeof(*unknown));
  unknown->status = 1;
  return unknown;
}

void SmtPropListCheckDebug(const SmtPropList *targets, const SmtPropList *sources) {
  if (targets == nullptr || targets->prop == nullptr) {
    puts("Success");
    return;
  }
  SmtProp *source = SmtPropListConj(sources);
  std::string letters;
  bool failed = false;
  for (const SmtPropList *t = targets; t != nullptr && t->prop != nullptr && !failed; t = t->next) {
    int32_t answer = SingleSmtPropCheck(source, t->prop);
    if (answer == -1) failed = true;
    else letters += answer == 0 ? 'T' : 'F';
  }
  SmtPropFree(source);
  puts(failed ? "Fail" : letters.c_str());
}

int32_t SmtPropListCountNonNull(const SmtPropList *list) {
  int32_t count = 0;
  for (; list != nullptr; list = list->next) {
    if (list->prop != nullptr) count++;
  }
  return count;
}

PropEntailResult *PropEntail(const PropList *sources, const PropList *targets, SymbolEnv *env) {
  SmtQuantRegistry registry;
  SmtQuantRegistryInit(&registry);
  if (TraceOn()) {
    fputs("\n[ORVO_DEBUG_SMT] PropEntail input source props:\n", stdout);
    PrintPropListBasic(const_cast<PropList *>(sources), env);
    fputs("[ORVO_DEBUG_SMT] PropEntail input target props:\n", stdout);
    PrintPropListBasic(const_cast<PropList *>(targets), env);
    fputs("\n", stdout);
  }
  SubstEqList eqs;
  SubstEqListInit(&eqs);
  // All sources are scanned before the first one is translated, since an equality in the last
  // source also rewrites the first.
  for (const PropList *n = sources; n != nullptr; n = n->next) PropCollectSubstEqs(n->prop, &eqs, env);
  SmtProp *source = PropEntailSourceConj(sources, nullptr, &eqs, env, &registry);
  PropEntailResult *result = static_cast<PropEntailResult *>(xmalloc(sizeof(PropEntailResult)));
  result->status = 1;
  result->residual = nullptr;
  // Each target is expanded and judged alone. One undecided proposition of its expansion makes the
  // target undecided, and one refuted proposition makes it refuted.
  for (const PropList *t = targets; t != nullptr; t = t->next) {
    PropList *one = Single(t->prop);
    PropList *expanded = PropEntailExpandTarget(one, sources, &eqs, env);
    PropListFree(one);
    bool undecided = false;
    bool refuted = false;
    for (const PropList *x = expanded; x != nullptr && !refuted; x = x->next) {
      SmtProp *target = PropTransSmtProp(x->prop, env, nullptr, &registry);
      PropList *xs = Single(x->prop);
      int32_t h = PropListHasLindex(xs);
      // A target that reads list elements needs the quantified sources instantiated at its
      // positions, so it gets a conjunction of its own. Other targets share source, which has to
      // survive the loop; that is why the loop frees own and not s.
      SmtProp *own = h == 1 ? PropEntailSourceConj(sources, xs, &eqs, env, &registry) : nullptr;
      PropListFree(xs);
      const SmtProp *s = own != nullptr ? own : source;
      // A target without SMT form is undecided; the solver is not asked.
      int32_t f = SingleSmtPropCheck(s, target);
      Observe(s, target, f);
      if (TraceOn()) {
        printf("\n[ORVO_DEBUG_SMT] Checking target prop (target_has_lindex=%d):\n", h);
        PrintPropBasic(x->prop, env);
        fputs("\n[ORVO_DEBUG_SMT] Source SMT:\n", stdout);
        TracePrintSmt(s);
        fputs("\n[ORVO_DEBUG_SMT] Target SMT:\n", stdout);
        TracePrintSmt(target);
        printf("\n[ORVO_DEBUG_SMT] SingleSmtPropCheck flag=%d (-1 false, 0 proved, 1 unknown)\n", f);
      }
      if (f == 1) {
        undecided = true;
        if (ParasSmtUnknownDumpPath != nullptr && target != nullptr) {
          // The queue outlives this loop, while s and target may be freed just below, so it gets
          // copies.
          DumpQueue(SmtPropBin(SMT_IMPLY, SmtPropCopy(s), SmtPropCopy(target)));
        }
      }
      SmtPropFree(own);
      SmtPropFree(target);
      if (f == -1) refuted = true;
    }
    PropListFree(expanded);
    if (refuted) {
      // One refuted target settles the entailment: the undecided ones gathered so far are dropped
      // and later ones are not looked at.
      PropListFree(result->residual);
      result->status = -1;
      result->residual = PropListPrepend(SubstitutedCopy(t->prop, &eqs, env), nullptr);
      break;
    }
    if (undecided) {
      // The residual gets the target itself with the substitutions applied, not the propositions
      // it was expanded to, and gets it once however many of them stayed undecided.
      result->residual = PropListPrepend(SubstitutedCopy(t->prop, &eqs, env), result->residual);
    }
  }
  // Up to here status is 1 or -1; undecided targets show in the residual alone.
  if (result->status != -1) result->status = result->residual == nullptr ? 1 : 0;
  SmtPropFree(source);
  SubstEqListFree(&eqs);
  SmtQuantRegistryFree(&registry);
  return result;
}

void PropEntailResultFree(PropEntailResult *result) {
  if (result == nullptr) return;
  PropListFree(result->residual);
  free(result);
}

int32_t PropTargetContradicts(const PropList *sources, const PropList *targets, SymbolEnv *env) {
  SmtQuantRegistry registry;
  SmtQuantRegistryInit(&registry);
  SubstEqList eqs;
  SubstEqListInit(&eqs);
  for (const PropList *n = sources; n != nullptr; n = n->next) PropCollectSubstEqs(n->prop, &eqs, env);
  SmtProp *source = PropEntailSourceConj(sources, nullptr, &eqs, env, &registry);
  int32_t answer = 0;
  // A check against the constant true gives -1 only when the sources contradict themselves.
  // Without this test inconsistent sources would seem to refute whatever target is asked.
  SmtProp *truth = SmtPropConst(true);
  int32_t alone = SingleSmtPropCheck(source, truth);
  Observe(source, truth, alone);
  bool consistent = alone != -1;
  SmtPropFree(truth);
  if (consistent) {
    // The targets are expanded together, since the first refuted proposition decides the answer
    // whichever target it came from. Undecided ones are not queued for the dump.
    PropList *expanded = PropEntailExpandTarget(targets, sources, &eqs, env);
    for (const PropList *x = expanded; x != nullptr && answer == 0; x = x->next) {
      PropList *xs = Single(x->prop);
      int32_t h = PropListHasLindex(xs);
      SmtProp *own = h == 1 ? PropEntailSourceConj(sources, xs, &eqs, env, &registry) : nullptr;
      PropListFree(xs);
      SmtProp *target = PropTransSmtProp(x->prop, env, nullptr, &registry);
      int32_t c = SingleSmtPropCheck(own != nullptr ? own : source, target);
      Observe(own != nullptr ? own : source, target, c);
      SmtPropFree(own);
      SmtPropFree(target);
      if (c == -1) answer = 1;
    }
    PropListFree(expanded);
  }
  SmtPropFree(source);
  SubstEqListFree(&eqs);
  SmtQuantRegistryFree(&registry);
  return answer;
}

// ---- The dump of undecided checks ---------------------------------------------------------

bool SmtUnknownDumpWrite() {
  if (g_dump_written) return true;
  // Set before the file is opened, so a failed attempt is not repeated at exit. Without a path the
  // queue is just emptied and the call reports success.
  g_dump_written = true;
  bool written = true;
  if (ParasSmtUnknownDumpPath != nullptr) {
    FILE *file = PathFopenRegular(ParasSmtUnknownDumpPath, "w");
    if (file != nullptr) {
      // An errno left over from earlier work must not pass for the cause of a failure here.
      errno = 0;
      for (const SmtPropList *n = g_dump_head; n != nullptr; n = n->next) {
        SmtPropPrint(n->prop, file);
        fputs(n->next != nullptr ? " /\\\n" : "\n", file);
      }
      // The error flag has to be read while the stream is open. fclose writes out what is still
      // buffered, so its failure counts as well.
      const bool failed = ferror(file) != 0;
      if (fclose(file) != 0 || failed) {
        errno = FileFailureErrno();
        written = false;
      }
    } else {
      written = false;
    }
  }
  DumpClear();
  return written;
}

void SmtUnknownDumpRegister() {
  if (g_dump_registered) return;
  g_dump_registered = true;
  // A handler given to atexit cannot be withdrawn, so g_dump_registered stays set even after
  // SmtUnknownDumpReset.
  atexit([] { SmtUnknownDumpWrite(); });
}

int32_t SmtUnknownDumpQueued() {
  int32_t count = 0;
  for (const SmtPropList *n = g_dump_head; n != nullptr; n = n->next) count++;
  return count;
}

void SmtUnknownDumpReset() {
  DumpClear();
  g_dump_written = false;
  g_observer = nullptr;
}

void SmtCheckCacheReset() {
  delete g_check_cache;
  // The next stored answer tests this pointer to decide whether a new table is needed.
  g_check_cache = nullptr;
}

void SmtEntailSetCheckObserver(SmtEntailCheckObserver observer) { g_observer = observer; }

bool SmtEntailChecksObserved() {
  return g_observer != nullptr || ParasSmtUnknownDumpPath != nullptr || TraceOn();
}
